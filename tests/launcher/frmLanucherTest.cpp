// The launcher's window: the swap two seconds after it opens, the message after it, and the end.
#include "Launcher/frmLanucher.h"
#include "Launcher/UpdaterSwap.h"
#include "platform/ui/FitText.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Twips.h"
#include "tests/launcher/WizardFiles.h"
#include "tests/support/FifoTrap.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using kvo::launcher::frmLanucher;
using kvo::launcher::StagedUpdaterExe;
using kvo::test::ModeOf;
using kvo::test::Read;
using kvo::test::SeamRecorder;
using kvo::test::TempInstall;
using kvo::test::WriteProgram;
using kvo::ui::MsgIcon;

namespace {

constexpr int TickWaitMs = 10000;
const QString Installed = QStringLiteral("线上更新软件已经更新!");
const QString NotReplaced =
    QStringLiteral("无法用Upd_Updater.exe替换更新程序Updater.exe,原来的更新程序保持不变.");

// What can stand under the staged name when the launcher's timer fires.
enum class Staged {
    WholeProgram,    // as the wizard stages it: its own file, some bytes, startable
    PrivateFile,     // 0600: a copy that never got its mode
    EmptyFile,       // no bytes, though startable
    LinkToProgram,   // a link to a startable program elsewhere
    EmptyFolder,     // a folder with nothing in it
    Pipe,            // a FIFO nobody writes to
    SecondName,      // a second (hard) name of a startable program elsewhere
    SetUserIdProgram // would run with its owner's rights
};

} // namespace
Q_DECLARE_METATYPE(Staged)

class frmLanucherTest : public QObject {
    Q_OBJECT
private slots:
    void hasItsDesign();
    void swapsAfterTheTimerThenTellsAndEnds();
    void messageComesAfterTheSwapAndOnlyOnce();
    void withoutStagedWizardKeepsUpdaterAndTells();
    void aLinkStagedIsNotInstalledAndTells();
    void installsOnlyAWholeStartableProgram_data();
    void installsOnlyAWholeStartableProgram();
};

void frmLanucherTest::hasItsDesign() {
    TempInstall install;
    SeamRecorder seams;
    frmLanucher window;
    QCOMPARE(window.windowTitle(), QStringLiteral("Launcher"));
    QVERIFY(window.windowFlags() & Qt::Tool);
    QVERIFY(!(window.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QCOMPARE(window.minimumSize(), QSize(250, 46));
    QCOMPARE(window.maximumSize(), QSize(250, 46));
    auto* label = window.findChild<QLabel*>(QStringLiteral("Label1"));
    QVERIFY(label);
    QCOMPARE(label->text(), QStringLiteral("Quorlen Product Restart Launcher  Powered By Quorlen"));
    // The label keeps its designed box, and the whole line fits in it, "Powered By Quorlen" included.
    QCOMPARE(label->geometry(), kvo::ui::TwipsRect(120, 240, 3510, 255));
    const QFontMetrics metrics = label->fontMetrics();
    QVERIFY2(
        metrics.horizontalAdvance(label->text()) <= label->contentsRect().width(),
        qPrintable(
            QStringLiteral("%1 > %2").arg(metrics.horizontalAdvance(label->text())).arg(label->width())));
    QVERIFY(metrics.height() <= label->contentsRect().height());
    QVERIFY(kvo::ui::TextFitsLabel(label));
    auto* timer = window.findChild<QTimer*>(QStringLiteral("Timer1"));
    QVERIFY(timer);
    QCOMPARE(timer->interval(), 2000);
    QVERIFY(timer->isActive());
}

void frmLanucherTest::swapsAfterTheTimerThenTellsAndEnds() {
    TempInstall install;
    install.WriteFile(QStringLiteral("Updater.exe"), "old wizard");
    QVERIFY(WriteProgram(install.Path(StagedUpdaterExe), "new wizard", 0755));
    SeamRecorder seams;
    frmLanucher window;
    window.show();

    QCOMPARE(Read(install.Path(QStringLiteral("Updater.exe"))), QByteArray("old wizard"));
    QTRY_COMPARE_WITH_TIMEOUT(seams.endCount, 1, TickWaitMs);

    QCOMPARE(Read(install.Path(QStringLiteral("Updater.exe"))), QByteArray("new wizard"));
    QVERIFY(!QFile::exists(install.Path(StagedUpdaterExe)));
    QCOMPARE(seams.messages.size(), 1);
    QCOMPARE(seams.messages[0].text, QStringLiteral("线上更新软件已经更新!"));
    QCOMPARE(seams.messages[0].title, QStringLiteral("VarroLauncher"));
    QCOMPARE(seams.messages[0].icon, MsgIcon::Information);
    QCOMPARE(seams.messages[0].buttons, kvo::ui::MsgButtons::Ok);
    QVERIFY(seams.startedPrograms.isEmpty());
}

void frmLanucherTest::messageComesAfterTheSwapAndOnlyOnce() {
    TempInstall install;
    install.WriteFile(QStringLiteral("Updater.exe"), "old wizard");
    QVERIFY(WriteProgram(install.Path(StagedUpdaterExe), "new wizard", 0755));
    SeamRecorder seams;
    frmLanucher window;
    auto* timer = window.findChild<QTimer*>(QStringLiteral("Timer1"));
    QVERIFY(timer);
    timer->setInterval(10);

    // While the message is open, events go on (as under a real modal box) for many timer intervals.
    QList<QByteArray> updaterWhileOpen;
    int messageCount = 0;
    kvo::ui::SetMessageBoxResponder([&](const kvo::ui::MessageBoxCall&) {
        ++messageCount;
        updaterWhileOpen << Read(install.Path(QStringLiteral("Updater.exe")));
        QTest::qWait(300);
        return kvo::ui::MsgResult::Ok;
    });
    window.show();
    QTRY_COMPARE_WITH_TIMEOUT(seams.endCount, 1, TickWaitMs);
    QTest::qWait(100);
    kvo::ui::SetMessageBoxResponder({});

    QCOMPARE(messageCount, 1);
    QCOMPARE(updaterWhileOpen, QList<QByteArray>{QByteArray("new wizard")});
    QCOMPARE(seams.endCount, 1);
}

void frmLanucherTest::withoutStagedWizardKeepsUpdaterAndTells() {
    TempInstall install;
    install.WriteFile(QStringLiteral("Updater.exe"), "old wizard");
    SeamRecorder seams;
    frmLanucher window;
    window.findChild<QTimer*>(QStringLiteral("Timer1"))->setInterval(10);
    window.show();
    QTRY_COMPARE_WITH_TIMEOUT(seams.endCount, 1, TickWaitMs);

    QCOMPARE(Read(install.Path(QStringLiteral("Updater.exe"))), QByteArray("old wizard"));
    QCOMPARE(seams.messages.size(), 1);
    QVERIFY(seams.messages[0].text.contains(QStringLiteral("Upd_Updater.exe")));
    QVERIFY(seams.messages[0].text != QStringLiteral("线上更新软件已经更新!"));
    QCOMPARE(seams.messages[0].title, QStringLiteral("VarroLauncher"));
}

// A link under the staged name is no new wizard: it goes, Updater.exe stays, and the user is told that
// nothing was replaced.
void frmLanucherTest::aLinkStagedIsNotInstalledAndTells() {
    TempInstall install;
    const QString target = install.WriteFile(QStringLiteral("elsewhere/wizard.exe"), "elsewhere");
    install.WriteFile(QStringLiteral("Updater.exe"), "old wizard");
    QVERIFY(QFile::link(target, install.Path(StagedUpdaterExe)));
    SeamRecorder seams;
    frmLanucher window;
    window.findChild<QTimer*>(QStringLiteral("Timer1"))->setInterval(10);
    window.show();
    QTRY_COMPARE_WITH_TIMEOUT(seams.endCount, 1, TickWaitMs);

    QVERIFY(!QFileInfo(install.Path(QStringLiteral("Updater.exe"))).isSymLink());
    QCOMPARE(Read(install.Path(QStringLiteral("Updater.exe"))), QByteArray("old wizard"));
    QVERIFY(!QFileInfo(install.Path(StagedUpdaterExe)).isSymLink());
    QCOMPARE(Read(target), QByteArray("elsewhere"));
    QCOMPARE(seams.messages.size(), 1);
    QCOMPARE(seams.messages[0].text,
             QStringLiteral("无法用Upd_Updater.exe替换更新程序Updater.exe,原来的更新程序保持不变."));
    QCOMPARE(seams.messages[0].icon, MsgIcon::Critical);
}

void frmLanucherTest::installsOnlyAWholeStartableProgram_data() {
    QTest::addColumn<Staged>("staged");
    QTest::addColumn<bool>("installs");
    QTest::newRow("whole 0755 program") << Staged::WholeProgram << true;
    QTest::newRow("0600 file") << Staged::PrivateFile << false;
    QTest::newRow("empty file") << Staged::EmptyFile << false;
    QTest::newRow("link to a program elsewhere") << Staged::LinkToProgram << false;
    QTest::newRow("empty folder") << Staged::EmptyFolder << false;
    QTest::newRow("pipe") << Staged::Pipe << false;
    QTest::newRow("second name of a program elsewhere") << Staged::SecondName << false;
    QTest::newRow("set-user-id program") << Staged::SetUserIdProgram << false;
}

// Only a whole program that can be started takes the name Updater.exe: anything else would leave an
// updater that does not start, and no later update could run. Refused, it goes (as itself: a link as a
// link, another name of it elsewhere stays), and Updater.exe stays what it was, still startable.
void frmLanucherTest::installsOnlyAWholeStartableProgram() {
    QFETCH(Staged, staged);
    QFETCH(bool, installs);
    TempInstall install;
    QTemporaryDir outside;
    QVERIFY(outside.isValid());
    const QString elsewhere = outside.filePath(QStringLiteral("wizard.exe"));
    QVERIFY(WriteProgram(elsewhere, "elsewhere", 0755));
    QVERIFY(WriteProgram(install.Path(QStringLiteral("Updater.exe")), "old wizard", 0755));
    const QString stagedPath = install.Path(StagedUpdaterExe);
    const QByteArray stagedNative = QFile::encodeName(stagedPath);
    std::unique_ptr<kvo::test::FifoTrap> pipe;
    switch (staged) {
    case Staged::WholeProgram:
        QVERIFY(WriteProgram(stagedPath, "new wizard", 0755));
        break;
    case Staged::PrivateFile:
        QVERIFY(WriteProgram(stagedPath, "new wizard", 0600));
        break;
    case Staged::EmptyFile:
        QVERIFY(WriteProgram(stagedPath, "", 0755));
        break;
    case Staged::LinkToProgram:
        QVERIFY(QFile::link(elsewhere, stagedPath));
        break;
    case Staged::EmptyFolder:
        QVERIFY(QDir().mkdir(stagedPath));
        break;
    case Staged::Pipe:
        pipe = std::make_unique<kvo::test::FifoTrap>(stagedPath);
        QVERIFY(pipe->IsMade());
        break;
    case Staged::SecondName:
        QCOMPARE(::link(QFile::encodeName(elsewhere).constData(), stagedNative.constData()), 0);
        break;
    case Staged::SetUserIdProgram:
        QVERIFY(WriteProgram(stagedPath, "new wizard", 04755));
        break;
    }
    SeamRecorder seams;
    frmLanucher window;
    window.findChild<QTimer*>(QStringLiteral("Timer1"))->setInterval(10);
    window.show();
    QTRY_COMPARE_WITH_TIMEOUT(seams.endCount, 1, TickWaitMs);

    const QString updater = install.Path(QStringLiteral("Updater.exe"));
    QCOMPARE(seams.messages.size(), 1);
    QCOMPARE(seams.messages[0].text, installs ? Installed : NotReplaced);
    QCOMPARE(seams.messages[0].icon, installs ? MsgIcon::Information : MsgIcon::Critical);
    QCOMPARE(Read(updater), installs ? QByteArray("new wizard") : QByteArray("old wizard"));
    QCOMPARE(ModeOf(updater), 0755);
    QCOMPARE(ModeOf(stagedPath), -1);
    QCOMPARE(Read(elsewhere), QByteArray("elsewhere"));
    QCOMPARE(ModeOf(elsewhere), 0755);
    if (pipe)
        QVERIFY2(!pipe->WasSprung(), "something waited on the pipe");
}

QTEST_MAIN(frmLanucherTest)
#include "frmLanucherTest.moc"
