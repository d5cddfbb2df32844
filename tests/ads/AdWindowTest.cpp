// The advertisement window against real pages from a loopback HTTP server, in a real Qt WebEngine
// browser; clicks are DOM clicks on links inside the page.
#include "main/adbrowser/AdBrowserPage.h"
#include "main/frmADs.h"
#include "main/frmMain.h"
#include "main/modADisplay.h"
#include "tests/support/HttpServer.h"
#include "tests/support/TestEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWebEngineView>
#include <QtTest>

using kvo::frmADs;

namespace {

// Every wait for the browser is bounded by this.
constexpr int BrowserWaitMs = 30000;

const QByteArray PlainPage = R"(<html><body>
<a id="first" href="second.htm">advertisement</a>
</body></html>)";
const QByteArray SecondPage = R"(<html><body>
<a id="second" href="third.htm">more</a>
</body></html>)";
const QByteArray ThirdPage = "<html><body>thank you</body></html>";
const QByteArray FramedPage = R"(<html><body>
<iframe id="frame" src="frame.htm"></iframe>
</body></html>)";
const QByteArray FramePage = R"(<html><body>
<a id="inner" href="third.htm">advertisement in a frame</a>
</body></html>)";

// Records, on the window it watches, whether another window was visible when this one was shown.
class ShowWatcher : public QObject {
public:
    ShowWatcher(QWidget* watched, QPointer<QWidget>* other) : other_(other) {
        watched->installEventFilter(this);
    }
    int shows = 0;
    bool otherVisibleAtShow = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            ++shows;
            otherVisibleAtShow = !other_->isNull() && (*other_)->isVisible();
        }
        return false;
    }

private:
    QPointer<QWidget>* other_;
};

// An install folder whose deployment names a loopback web host that serves the given pages under
// /wexdal/Kvo/.
struct AdSite {
    explicit AdSite(const QList<QPair<QString, QByteArray>>& pages) {
        QDir(site.path()).mkpath(QStringLiteral("wexdal/Kvo"));
        for (const auto& [name, content] : pages) {
            QFile page(site.filePath(QStringLiteral("wexdal/Kvo/") + name));
            if (page.open(QIODevice::WriteOnly))
                page.write(content);
        }
        server = std::make_unique<kvo::test::HttpServer>(site.path());
        install.WriteFile(QStringLiteral("deployment.ini"),
                          "[update]\nweb_host=" + server->Host().toUtf8() + "\n");
    }
    QTemporaryDir site;
    kvo::test::TempInstall install;
    std::unique_ptr<kvo::test::HttpServer> server;
};

QPushButton* Continue(frmADs* ads) {
    return ads->findChild<QPushButton*>(QStringLiteral("Command1"));
}

void Click(frmADs* ads, const QString& script) {
    ads->AD()->page()->runJavaScript(script);
}

void DeleteClosedWindows() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

class AdWindowTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() {
        if (frmADs* left = frmADs::Instance())
            left->close();
        DeleteClosedWindows();
    }

    void designState() {
        kvo::test::TempInstall install;
        QWidget mainWindow;
        frmADs* ads = frmADs::ShowWindow(&mainWindow);
        QCOMPARE(ads->windowTitle(), u"帮助我们"_qs);
        QCOMPARE(
            ads->findChild<QLabel*>(QStringLiteral("Label1"))->text(),
            u"Vexlo文字转换工具是一款受到众多网友欢迎的软件.为了完善和继续开发我们的软件,希望您能点击下面的广告来支持赞助我们!我们将会免费带给你更好的软件!"_qs);
        QLabel* label1 = ads->findChild<QLabel*>(QStringLiteral("Label1"));
        QVERIFY(label1->heightForWidth(label1->width()) <= label1->height()); // the whole text shows
        QCOMPARE(ads->findChild<QLabel*>(QStringLiteral("Label2"))->text(),
                 u"       请点击上面的广告以继续"_qs);
        QCOMPARE(Continue(ads)->text(), u"继  续"_qs);
        QVERIFY(!Continue(ads)->isEnabled());
        QVERIFY(ads->findChild<QWebEngineView*>(QStringLiteral("AD")));
        QCOMPARE(ads->minimumSize(), ads->maximumSize());
        QVERIFY(!(ads->windowFlags() & (Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint)));
        QVERIFY(ads->windowFlags() & Qt::WindowCloseButtonHint);
        QCOMPARE(ads->NavCount(), qint16(0));           // no web host configured: nothing to load
        QCOMPARE(frmADs::ShowWindow(&mainWindow), ads); // one instance
    }

    // The handlers alone, as the browser's events call them.
    void countingRules() {
        kvo::test::TempInstall install;
        QWidget mainWindow;
        frmADs* ads = frmADs::ShowWindow(&mainWindow);
        for (int navigations = 0; navigations < 3; ++navigations) {
            ads->AD_DocumentComplete();
            QVERIFY2(!Continue(ads)->isEnabled(), qPrintable(QString::number(navigations)));
            QVERIFY(!ads->AdClicked());
            ads->AD_BeforeNavigate2();
        }
        QCOMPARE(ads->NavCount(), qint16(3));
        QVERIFY(ads->AdClicked());
        QVERIFY(!Continue(ads)->isEnabled()); // the third navigation alone does not enable it
        ads->AD_DocumentComplete();
        QVERIFY(Continue(ads)->isEnabled());

        // Past the 16-bit range the count rests at its top; the window stays ready.
        for (int i = 0; i < 40000; ++i)
            ads->AD_BeforeNavigate2();
        QCOMPARE(ads->NavCount(), qint16(32767));
        QVERIFY(ads->AdClicked());
        QVERIFY(Continue(ads)->isEnabled());
    }

    void pageWithoutFramesNeedsTwoClicks() {
        AdSite site(
            {{u"AD.htm"_qs, PlainPage}, {u"second.htm"_qs, SecondPage}, {u"third.htm"_qs, ThirdPage}});
        QVERIFY2(site.server->IsRunning(), qPrintable(site.server->Error()));
        QWidget mainWindow;
        frmADs* ads = frmADs::ShowWindow(&mainWindow);
        QSignalSpy loads(ads->AD()->page(), &QWebEnginePage::loadFinished);
        QList<bool> enabledAtNavigation;
        QList<bool> clickedAtNavigation;
        connect(ads->AdPage(), &kvo::AdBrowserPage::BeforeNavigate2, this, [&] {
            enabledAtNavigation.append(Continue(ads)->isEnabled());
            clickedAtNavigation.append(ads->AdClicked());
        });

        QTRY_COMPARE_WITH_TIMEOUT(loads.count(), 1, BrowserWaitMs);
        QCOMPARE(loads.at(0).at(0).toBool(), true);
        QCOMPARE(ads->AD()->url(), QUrl(site.server->Url(u"/wexdal/Kvo/AD.htm"_qs)));
        QCOMPARE(ads->NavCount(), qint16(1));
        QVERIFY(!Continue(ads)->isEnabled());

        Click(ads, u"document.getElementById('first').click()"_qs);
        QTRY_COMPARE_WITH_TIMEOUT(loads.count(), 2, BrowserWaitMs);
        QCOMPARE(ads->NavCount(), qint16(2));
        QVERIFY(!ads->AdClicked());
        QVERIFY(!Continue(ads)->isEnabled());

        Click(ads, u"document.getElementById('second').click()"_qs);
        QTRY_VERIFY_WITH_TIMEOUT(Continue(ads)->isEnabled(), BrowserWaitMs);
        QCOMPARE(ads->NavCount(), qint16(3));
        QCOMPARE(ads->AD()->url(), QUrl(site.server->Url(u"/wexdal/Kvo/third.htm"_qs)));
        // At the moment the third navigation began the window was clicked but not yet ready.
        QCOMPARE(clickedAtNavigation, (QList<bool>{false, false, true}));
        QCOMPARE(enabledAtNavigation, (QList<bool>{false, false, false}));
    }

    void pageWithOneFrameNeedsOneClick() {
        AdSite site({{u"AD.htm"_qs, FramedPage}, {u"frame.htm"_qs, FramePage}, {u"third.htm"_qs, ThirdPage}});
        QVERIFY2(site.server->IsRunning(), qPrintable(site.server->Error()));
        QWidget mainWindow;
        frmADs* ads = frmADs::ShowWindow(&mainWindow);
        QSignalSpy loads(ads->AD()->page(), &QWebEnginePage::loadFinished);
        QSignalSpy completions(ads->AdPage(), &kvo::AdBrowserPage::DocumentComplete);

        QTRY_COMPARE_WITH_TIMEOUT(loads.count(), 1, BrowserWaitMs);
        QCOMPARE(ads->NavCount(), qint16(2)); // the page and its frame
        QVERIFY(!Continue(ads)->isEnabled());
        // The frame's document, the page's, and the page's load end.
        QTRY_VERIFY_WITH_TIMEOUT(completions.count() >= 3, BrowserWaitMs);
        const int completedAtLoad = completions.count();

        Click(ads, u"document.getElementById('frame').contentDocument.getElementById('inner').click()"_qs);
        QTRY_VERIFY_WITH_TIMEOUT(Continue(ads)->isEnabled(), BrowserWaitMs);
        QCOMPARE(ads->NavCount(), qint16(3));
        QVERIFY(completions.count() > completedAtLoad); // enabled by the frame's own completed document
        QCOMPARE(loads.count(), 1);                     // the main frame did not load again
    }

    void continueShowsMainWindowBeforeGoingAway() {
        kvo::test::TempInstall install;
        QWidget mainWindow;
        QPointer<QWidget> ads = frmADs::ShowWindow(&mainWindow);
        ShowWatcher watcher(&mainWindow, &ads);
        auto* window = static_cast<frmADs*>(ads.data());
        for (int i = 0; i < 3; ++i)
            window->AD_BeforeNavigate2();
        window->AD_DocumentComplete();
        QVERIFY(!mainWindow.isVisible());

        QTest::mouseClick(Continue(window), Qt::LeftButton);
        QVERIFY(mainWindow.isVisible());
        QCOMPARE(watcher.shows, 1);
        QVERIFY(watcher.otherVisibleAtShow); // shown while the advertisement window was still up
        QVERIFY(frmADs::Instance() == nullptr);
        DeleteClosedWindows();
        QVERIFY(ads.isNull()); // unloaded

        // The next one starts again from its design state.
        frmADs* again = frmADs::ShowWindow(&mainWindow);
        QCOMPARE(again->NavCount(), qint16(0));
        QVERIFY(!again->AdClicked());
        QVERIFY(!Continue(again)->isEnabled());
    }

    void closeBoxShowsMainWindow() {
        kvo::test::TempInstall install;
        QWidget mainWindow;
        QPointer<frmADs> ads = frmADs::ShowWindow(&mainWindow);
        QVERIFY(!Continue(ads)->isEnabled());
        QVERIFY(ads->close());
        QVERIFY(mainWindow.isVisible());
        QVERIFY(frmADs::Instance() == nullptr);
        DeleteClosedWindows();
        QVERIFY(ads.isNull());
    }

    // Start-up step 3 in the real main window: the gate's draw decides, the start-up goes on behind the
    // advertisement window, and "继  续" brings the main window up.
    void startupShowsAdvertisementAtOneTenthDraw_data() {
        QTest::addColumn<float>("draw");
        QTest::addColumn<bool>("advertisement");
        QTest::newRow("0.05") << 0.05f << false;
        QTest::newRow("0.15") << 0.15f << true;
        QTest::newRow("0.5") << 0.5f << false;
    }
    void startupShowsAdvertisementAtOneTenthDraw() {
        QFETCH(float, draw);
        QFETCH(bool, advertisement);
        kvo::test::TempInstall install;
        kvo::test::SeamRecorder seams;
        kvo::SetAdDrawForTesting([draw] { return draw; });
        std::unique_ptr<kvo::frmMain> window(kvo::frmMain::Start());
        kvo::SetAdDrawForTesting({});

        QVERIFY(!window->EndedByLoad());
        QCOMPARE(window->HiddenByLoad(), advertisement);
        QCOMPARE(window->isVisible(), !advertisement);
        QCOMPARE(frmADs::Instance() != nullptr, advertisement);
        // The update check (step 5) ran either way: without a web host it reports its error.
        QCOMPARE(seams.messages.size(), 1);
        if (!advertisement)
            return;

        frmADs* ads = frmADs::Instance();
        QVERIFY(ads->isVisible());
        for (int i = 0; i < 3; ++i)
            ads->AD_BeforeNavigate2();
        ads->AD_DocumentComplete();
        QTest::mouseClick(Continue(ads), Qt::LeftButton);
        QVERIFY(window->isVisible());
        QVERIFY(frmADs::Instance() == nullptr);
    }
};

int main(int argc, char* argv[]) {
    // The browser keeps its profile (cache, cookies) in folders of this run, not in the user's home.
    QTemporaryDir browserHome;
    qputenv("XDG_DATA_HOME", QFile::encodeName(browserHome.filePath(QStringLiteral("data"))));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(browserHome.filePath(QStringLiteral("cache"))));
    // The window loads the browser library of the build; each test's install folder is a fresh one.
    kvo::SetAdBrowserLibraryForTesting(qEnvironmentVariable("KVO_BIN_DIR") + u"/AdBrowser.dll"_qs);
    kvo::PrepareWebEngine();
    QApplication app(argc, argv);
    AdWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "AdWindowTest.moc"
