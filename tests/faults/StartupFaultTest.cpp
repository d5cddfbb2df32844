// Main with a settings store it cannot read, a pipe as its deployment file, and skins whose pictures
// are huge or broken. Main starts as with no settings (or no deployment) at all, and a picture either
// shows or is refused with the selector's message; nothing crashes or hangs.
#include "main/SkinLayout.h"
#include "main/frmADs.h"
#include "main/frmMain.h"
#include "main/frmSkinSel.h"
#include "main/modADisplay.h"
#include "main/modCacher.h"
#include "platform/settings/Settings.h"
#include "shared/FileNames.h"
#include "tests/main/StartedMain.h"
#include "tests/support/DeviceNode.h"
#include "tests/support/FifoTrap.h"

#include <QAction>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QSettings>
#include <QtEndian>
#include <QtTest>
#include <cerrno>
#include <cstring>
#include <memory>

using kvo::frmMain;
using kvo::frmSkinSel;
using kvo::test::StartedMain;
using kvo::ui::MsgIcon;

namespace {

// What a start-up leaves that the settings decide.
struct StartState {
    QString tag;
    bool skinEnabled;
    QSize clientSize;
    QImage picture;
    QStringList messages;
    bool operator==(const StartState&) const = default;
};

StartState StateOf(const StartedMain& main) {
    QStringList messages;
    for (const auto& call : main.startupMessages)
        messages << call.title + QLatin1Char('|') + call.text;
    return {main.window->Skin()->Tag(), kvo::SkinEnabled, main.window->size(),
            main.window->Image1()->pixmap().toImage(), messages};
}

void WriteStore(const QByteArray& bytes) {
    const QString path = kvo::settings::SettingsFilePath(QStringLiteral("kvo"));
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write the settings store");
}

// A whole picture of 20000 x 20000 pixels, one bit each, so that the file stays small.
QByteArray HugePng() {
    QImage image(20000, 20000, QImage::Format_Mono);
    image.fill(1);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        qFatal("cannot write the huge picture");
    return bytes;
}

// A bitmap header that claims 20000 x 20000 pixels of 24 bits (1.2 GB), with no pixels behind it.
QByteArray HugeBmpHeader() {
    QByteArray bytes(54, '\0');
    bytes[0] = 'B';
    bytes[1] = 'M';
    qToLittleEndian<quint32>(54u + 20000u * 60000u, bytes.data() + 2);
    qToLittleEndian<quint32>(54, bytes.data() + 10);
    qToLittleEndian<quint32>(40, bytes.data() + 14);
    qToLittleEndian<qint32>(20000, bytes.data() + 18);
    qToLittleEndian<qint32>(20000, bytes.data() + 22);
    qToLittleEndian<quint16>(1, bytes.data() + 26);
    qToLittleEndian<quint16>(24, bytes.data() + 28);
    return bytes;
}

QByteArray TruncatedJpeg() {
    QImage image(636, 536, QImage::Format_RGB32);
    image.fill(QColor(30, 144, 255));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "JPEG", 90))
        qFatal("cannot write the JPEG picture");
    return bytes.left(bytes.size() / 3);
}

} // namespace

class StartupFaultTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() {
        if (frmSkinSel* selector = frmSkinSel::Instance())
            delete selector;
        QDir::setCurrent(QDir::tempPath());
    }

    void unreadableSettingsStartWithDefaults_data() {
        QTest::addColumn<QString>("fault");
        QTest::newRow("a folder in place of the store") << QStringLiteral("folder");
        QTest::newRow("binary garbage") << QStringLiteral("garbage");
        QTest::newRow("cut off in the middle of a key") << QStringLiteral("cut");
    }

    void unreadableSettingsStartWithDefaults() {
        QFETCH(QString, fault);
        StartState defaults;
        {
            StartedMain main;
            defaults = StateOf(main);
        }
        StartedMain main([&] {
            if (fault == QLatin1String("folder")) {
                QVERIFY(QDir().mkpath(kvo::settings::SettingsFilePath(QStringLiteral("kvo")) + "/inside"));
            } else if (fault == QLatin1String("garbage")) {
                QByteArray garbage;
                for (int i = 0; i < 4096; ++i)
                    garbage.append(char((i * 131 + 7) % 256));
                WriteStore(garbage);
            } else {
                WriteStore("[skin]\nena");
            }
        });
        QVERIFY(main.window);
        QVERIFY(main.window->isVisible());
        QCOMPARE(StateOf(main), defaults);
    }

    // A pipe that nobody writes to as deployment.ini: Main starts as it does without the file, at
    // once, with the advertisement window first or without it. (Without the opener's check the start
    // waits in the pipe until the trap opens it after its bound, and the trap tells.)
    void aPipeAsDeploymentStartsAsWithoutOne_data() {
        QTest::addColumn<float>("adDraw");
        QTest::addColumn<bool>("adShown");
        QTest::newRow("main window first") << 0.5f << false;
        QTest::newRow("advertisement window first") << 0.15f << true;
    }

    void aPipeAsDeploymentStartsAsWithoutOne() {
        QFETCH(float, adDraw);
        QFETCH(bool, adShown);
        struct Start {
            QStringList messages;
            bool mainVisible;
            bool adsVisible;
        };
        const auto startMain = [adDraw](bool pipe) {
            kvo::test::TempInstall install;
            kvo::test::SeamRecorder seams;
            std::unique_ptr<kvo::test::FifoTrap> trap;
            if (pipe)
                trap = std::make_unique<kvo::test::FifoTrap>(install.Path(kvo::DeploymentFile));
            kvo::SetAdDrawForTesting([adDraw] { return adDraw; });
            std::unique_ptr<frmMain> window(frmMain::Start());
            kvo::SetAdDrawForTesting({});
            Start start;
            for (const auto& call : seams.messages)
                start.messages << call.title + QLatin1Char('|') + call.text;
            start.mainVisible = window->isVisible();
            start.adsVisible = kvo::frmADs::Instance() && kvo::frmADs::Instance()->isVisible();
            delete kvo::frmADs::Instance();
            if (trap)
                [&] {
                    QVERIFY2(!trap->WasSprung(), "the start waited on the pipe");
                }();
            return start;
        };
        const Start withoutFile = startMain(false);
        const Start withPipe = startMain(true);
        QVERIFY(!QTest::currentTestFailed());
        // Without a deployment there is no update host: the check reports its error, and the window
        // (or the advertisement window before it) opens.
        QCOMPARE(withoutFile.messages, QStringList{QStringLiteral("出现错误|更新检测错误,Err470")});
        QCOMPARE(withPipe.messages, withoutFile.messages);
        QCOMPARE(withPipe.mainVisible, !adShown);
        QCOMPARE(withPipe.adsVisible, adShown);
        QCOMPARE(withoutFile.mainVisible, withPipe.mainVisible);
        QCOMPARE(withoutFile.adsVisible, withPipe.adsVisible);
    }

    // kvo-settings/kvo.ini as a pipe that nobody writes to, a link to a device node, a folder, or a link
    // to a store kept elsewhere (a dotfiles folder). Main's window, or the advertisement window before
    // it, comes up at once in each case (without the opener's check the start waits in the pipe until
    // the trap opens it after its bound, and the trap tells). Main's first-start setting cannot be
    // saved where nothing but a regular file stands: the save fails, Main goes on, and the pipe, the
    // node and the folder stay as they were. Through the link, the store is read (its skin setting
    // switches the skin layout on) and written (the first-start setting lands in the linked file), and
    // the link stays a link.
    void aSettingsStoreOfAnyKindStartsMain_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<float>("adDraw");
        QTest::addColumn<bool>("adShown");
        for (const char* kind : {"pipe", "link to a device node", "folder", "link to a regular file"}) {
            QTest::addRow("%s, main window first", kind) << QString::fromLatin1(kind) << 0.5f << false;
            QTest::addRow("%s, advertisement window first", kind)
                << QString::fromLatin1(kind) << 0.15f << true;
        }
    }

    void aSettingsStoreOfAnyKindStartsMain() {
        QFETCH(QString, kind);
        QFETCH(float, adDraw);
        QFETCH(bool, adShown);
        kvo::test::TempInstall install;
        kvo::test::SeamRecorder seams;
        const QString store = kvo::settings::SettingsFilePath(QStringLiteral("kvo"));
        QVERIFY(QDir().mkpath(QFileInfo(store).path()));
        // What the link leads to lies outside the store's folder, in the test's own folder.
        const QString elsewhere = install.Path(QStringLiteral("elsewhere"));
        const bool linked = kind.startsWith(QLatin1String("link"));
        const QString thing = linked ? elsewhere : store;
        std::unique_ptr<kvo::test::FifoTrap> trap;
        if (kind == QLatin1String("pipe")) {
            trap = std::make_unique<kvo::test::FifoTrap>(store);
            QVERIFY(trap->IsMade());
        } else if (kind == QLatin1String("link to a device node")) {
            if (!kvo::test::MakeDeviceNode(elsewhere)) {
                QCOMPARE(errno, EPERM);
                QSKIP("no device node may be made here (no right to mknod)");
            }
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(store));
        } else {
            install.WriteFile(QStringLiteral("elsewhere"), "[skin]\nenable=1\n");
        }
        if (linked)
            QVERIFY(QFile::link(elsewhere, store));
        const kvo::test::NodeState before = kvo::test::NodeStateAt(thing);

        kvo::SetAdDrawForTesting([adDraw] { return adDraw; });
        std::unique_ptr<frmMain> window(frmMain::Start());
        kvo::SetAdDrawForTesting({});
        const bool mainVisible = window->isVisible();
        const bool adsVisible = kvo::frmADs::Instance() && kvo::frmADs::Instance()->isVisible();
        delete kvo::frmADs::Instance();
        const QString skinTag = window->Skin()->Tag();
        window.reset();

        QCOMPARE(mainVisible, !adShown);
        QCOMPARE(adsVisible, adShown);
        if (trap)
            QVERIFY2(!trap->WasSprung(), "the start waited on the pipe");
        if (linked) {
            QVERIFY(QFileInfo(store).isSymLink());
            QCOMPARE(QFileInfo(store).symLinkTarget(), elsewhere);
        }
        if (kind == QLatin1String("link to a regular file")) {
            QCOMPARE(skinTag, kvo::SkinOnTag);
            QSettings linkedStore(elsewhere, QSettings::IniFormat);
            QCOMPARE(linkedStore.value(QStringLiteral("ver/ver")), QVariant(QStringLiteral("1")));
            QCOMPARE(linkedStore.value(QStringLiteral("skin/enable")), QVariant(QStringLiteral("1")));
        } else {
            QCOMPARE(kvo::test::NodeStateAt(thing), before);
            QCOMPARE(skinTag, QString());
        }
        QCOMPARE(QDir(QFileInfo(store).path())
                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("kvo.ini")});
    }

    // The stored skin is restored at start-up without a message: a picture that cannot be loaded
    // leaves the skin layout on with an empty background.
    void storedHugeSkinStartsWithEmptyBackground() {
        StartedMain main([] {
            const QString picture = QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).filePath("../Skin/Big.skn");
            QDir().mkpath(QFileInfo(picture).path());
            QFile file(picture);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(HugePng());
            file.close();
            QVERIFY(kvo::settings::SaveSetting("kvo", "skin", "enable", "1"));
            QVERIFY(
                kvo::settings::SaveSetting("kvo", "skin", "skinpic", QFileInfo(picture).absoluteFilePath()));
        });
        QVERIFY(main.window->isVisible());
        QVERIFY(kvo::SkinEnabled);
        QVERIFY(main.window->Image1()->pixmap().isNull());
    }

    void hugeOrBrokenSkinPictures_data() {
        QTest::addColumn<QByteArray>("picture");
        QTest::addColumn<bool>("shows");
        QTest::addColumn<QSize>("size");
        // Beyond what the picture loader allocates: refused like any picture it cannot read.
        QTest::newRow("20000 x 20000 pixels") << HugePng() << false << QSize();
        QTest::newRow("header of 20000 x 20000 pixels, no pixels") << HugeBmpHeader() << false << QSize();
        QTest::newRow("truncated JPEG") << TruncatedJpeg() << true << QSize(636, 536);
    }

    void hugeOrBrokenSkinPictures() {
        QFETCH(QByteArray, picture);
        QFETCH(bool, shows);
        QFETCH(QSize, size);
        StartedMain main;
        main.install.WriteFile(QStringLiteral("Skin/Big.skn"), picture);
        main.window->m8()->trigger();
        QVERIFY(kvo::SkinEnabled);
        main.window->m9()->trigger();
        frmSkinSel* selector = frmSkinSel::Instance();
        QVERIFY(selector);
        auto* list = selector->findChild<QListWidget*>(QStringLiteral("List"));
        QVERIFY(list);
        const QList<QListWidgetItem*> items =
            list->findItems(QStringLiteral("【皮肤】:Big"), Qt::MatchExactly);
        QCOMPARE(items.size(), 1);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(items.first()).center());
        const qint64 before = main.window->Image1()->pixmap().cacheKey();

        main.seams.messages.clear();
        QTest::mouseClick(selector->findChild<QPushButton*>(QStringLiteral("Command1")), Qt::LeftButton);
        QCOMPARE(main.seams.messages.size(), 1);
        if (shows) {
            QCOMPARE(main.seams.messages[0].text, QStringLiteral("已经成功更新皮肤"));
            QCOMPARE(main.seams.messages[0].icon, MsgIcon::Information);
            QCOMPARE(main.window->Image1()->pixmap().size(), size);
        } else {
            QCOMPARE(main.seams.messages[0].text, QStringLiteral("加载皮肤失败!"));
            QCOMPARE(main.seams.messages[0].icon, MsgIcon::Critical);
            QCOMPARE(main.window->Image1()->pixmap().cacheKey(), before);
        }
        // The window still paints.
        main.window->repaint();
    }
};

QTEST_MAIN(StartupFaultTest)
#include "StartupFaultTest.moc"
