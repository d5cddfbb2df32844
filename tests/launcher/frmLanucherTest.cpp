// The launcher's window: the swap two seconds after it opens, the message after it, and the end.
#include "Launcher/frmLanucher.h"
#include "Launcher/UpdaterSwap.h"
#include "platform/ui/FitText.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Twips.h"
#include "tests/support/TestEnvironment.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTimer>
#include <QtTest>

using kvo::launcher::frmLanucher;
using kvo::launcher::StagedUpdaterExe;
using kvo::test::SeamRecorder;
using kvo::test::TempInstall;
using kvo::ui::MsgIcon;

namespace {

constexpr int TickWaitMs = 10000;

QByteArray Read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

class frmLanucherTest : public QObject {
    Q_OBJECT
private slots:
    void hasItsDesign();
    void swapsAfterTheTimerThenTellsAndEnds();
    void messageComesAfterTheSwapAndOnlyOnce();
    void withoutStagedWizardKeepsUpdaterAndTells();
    void aLinkStagedIsNotInstalledAndTells();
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
    install.WriteFile(StagedUpdaterExe, "new wizard");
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
    install.WriteFile(StagedUpdaterExe, "new wizard");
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

QTEST_MAIN(frmLanucherTest)
#include "frmLanucherTest.moc"
