// The update wizard with a pipe that nobody writes to as deployment.ini: its check page goes on as it
// does without the file (no update host, so error 9901), at once. (Without the opener's check the page
// waits in the pipe until the trap opens it after its bound, and the trap tells.)
#include "Updater/Pages.h"
#include "Updater/frmStep2.h"
#include "shared/FileNames.h"
#include "tests/support/FifoTrap.h"
#include "tests/support/TestEnvironment.h"

#include <QtTest>
#include <memory>

using kvo::test::FifoTrap;
using kvo::test::SeamRecorder;
using kvo::test::TempInstall;

class WizardDeploymentFaultTest : public QObject {
    Q_OBJECT

private:
    // The messages of the check page, from its load until its first message.
    static QStringList CheckMessages(bool pipe) {
        TempInstall install;
        SeamRecorder seams;
        std::unique_ptr<FifoTrap> trap;
        if (pipe)
            trap = std::make_unique<FifoTrap>(install.Path(kvo::DeploymentFile));
        kvo::updater::Step2().show();
        [&] {
            QTRY_VERIFY_WITH_TIMEOUT(!seams.messages.isEmpty(), 60000);
        }();
        kvo::updater::UnloadAllPages();
        if (trap)
            [&] {
                QVERIFY2(!trap->WasSprung(), "the check waited on the pipe");
            }();
        QStringList messages;
        for (const auto& call : seams.messages)
            messages << call.title + QLatin1Char('|') + call.text;
        return messages;
    }

private slots:
    void aPipeAsDeploymentChecksAsWithoutOne() {
        const QStringList withoutFile = CheckMessages(false);
        const QStringList withPipe = CheckMessages(true);
        QVERIFY(!QTest::currentTestFailed());
        QCOMPARE(withoutFile,
                 QStringList{QStringLiteral("Error.9901|网络更新出现错误! <? ERRORNum.9901 ?>")});
        QCOMPARE(withPipe, withoutFile);
    }
};

QTEST_MAIN(WizardDeploymentFaultTest)
#include "WizardDeploymentFaultTest.moc"
