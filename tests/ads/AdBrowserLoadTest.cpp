// Main loads the web engine only for the advertisement window: a start without it maps no web engine
// library into the process, a start with it loads AdBrowser.dll of the build (this program links neither,
// as Main.exe does not), and a window whose library is missing still opens and still leads on.
#include "main/AdBrowser.h"
#include "main/frmADs.h"
#include "main/frmMain.h"
#include "main/modADisplay.h"
#include "platform/ui/Twips.h"
#include "tests/support/TestEnvironment.h"

#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <memory>

using kvo::frmADs;

namespace {

// The shared libraries mapped into this process.
QStringList MappedLibraries() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return {};
    QStringList libraries;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const qsizetype slash = line.indexOf('/');
        if (slash >= 0)
            libraries.append(QString::fromUtf8(line.mid(slash)).section(QLatin1Char('/'), -1));
    }
    libraries.removeDuplicates();
    return libraries;
}

bool Mapped(const QString& library) {
    const QStringList libraries = MappedLibraries();
    return std::any_of(libraries.begin(), libraries.end(),
                       [&](const QString& name) { return name.startsWith(library); });
}

// Main started in a temporary install folder with the advertisement gate's draw given.
struct StartedWithDraw {
    explicit StartedWithDraw(float draw) {
        kvo::SetAdDrawForTesting([draw] { return draw; });
        window.reset(kvo::frmMain::Start());
        kvo::SetAdDrawForTesting({});
    }
    ~StartedWithDraw() {
        if (frmADs* ads = frmADs::Instance())
            ads->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    kvo::test::TempInstall install;
    kvo::test::SeamRecorder seams;
    std::unique_ptr<kvo::frmMain> window;
};

const QString BuildLibrary = qEnvironmentVariable("KVO_BIN_DIR") + QStringLiteral("/AdBrowser.dll");

} // namespace

class AdBrowserLoadTest : public QObject {
    Q_OBJECT

private slots:
    // First, while nothing has loaded the browser yet.
    void startWithoutAdvertisementLoadsNoWebEngine() {
        QVERIFY(!Mapped(QStringLiteral("libQt6WebEngine"))); // this program links none
        kvo::SetAdBrowserLibraryForTesting(BuildLibrary);
        StartedWithDraw main(0.5f);
        QVERIFY(main.window->isVisible());
        QVERIFY(frmADs::Instance() == nullptr);
        QVERIFY(!Mapped(QStringLiteral("AdBrowser.dll")));
        QVERIFY(!Mapped(QStringLiteral("libQt6WebEngine")));
    }

    void missingLibraryLeavesAnEmptyBoxAndTheCloseBox() {
        QTemporaryDir empty;
        kvo::SetAdBrowserLibraryForTesting(empty.filePath(QStringLiteral("AdBrowser.dll")));
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("^The advertisement cannot be shown")));
        StartedWithDraw main(0.15f);
        QPointer<frmADs> ads = frmADs::Instance();
        QVERIFY(ads && ads->isVisible());
        QVERIFY(!main.window->isVisible());
        QVERIFY(ads->AD() == nullptr);
        QWidget* box = ads->findChild<QWidget*>(QStringLiteral("AD"));
        QVERIFY(box);
        QCOMPARE(box->geometry(), kvo::ui::TwipsRect(120, 960, 3375, 2895));
        QVERIFY(!ads->findChild<QPushButton*>(QStringLiteral("Command1"))->isEnabled());
        QVERIFY(ads->close());
        QVERIFY(main.window->isVisible());
        QVERIFY(!Mapped(QStringLiteral("libQt6WebEngine")));
    }

    void advertisementStartLoadsTheBrowser() {
        kvo::SetAdBrowserLibraryForTesting(BuildLibrary);
        StartedWithDraw main(0.15f);
        frmADs* ads = frmADs::Instance();
        QVERIFY(ads && ads->isVisible());
        QVERIFY(ads->AD() != nullptr);
        QVERIFY(ads->AdPage() != nullptr);
        QWidget* control = ads->findChild<QWidget*>(QStringLiteral("AD"));
        QVERIFY(control);
        QVERIFY(control->inherits("QWebEngineView"));
        QCOMPARE(control->geometry(), kvo::ui::TwipsRect(120, 960, 3375, 2895));
        QVERIFY(Mapped(QStringLiteral("AdBrowser.dll")));
        QVERIFY(Mapped(QStringLiteral("libQt6WebEngineCore")));
    }
};

int main(int argc, char* argv[]) {
    // The browser keeps its profile (cache, cookies) in folders of this run, not in the user's home.
    QTemporaryDir browserHome;
    qputenv("XDG_DATA_HOME", QFile::encodeName(browserHome.filePath(QStringLiteral("data"))));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(browserHome.filePath(QStringLiteral("cache"))));
    kvo::PrepareWebEngine();
    QApplication app(argc, argv);
    AdBrowserLoadTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "AdBrowserLoadTest.moc"
