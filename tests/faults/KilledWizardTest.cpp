// A wizard killed at a step of its update (a power cut, a logout) leaves an install folder from which
// the next update runs: every program whole, under the staged wizard's name nothing or the whole new
// wizard (so that the restart launcher never installs one that cannot start), and nothing of the killed
// run left once the next update is done. The killed wizard is this test program started again: as a
// child it runs the whole wizard against the parent's servers and install folder and kills itself at
// the step the parent names.
#include "Launcher/UpdaterSwap.h"
#include "Updater/Pages.h"
#include "Updater/UpdateInstaller.h"
#include "Updater/frmStep1.h"
#include "Updater/frmStep3.h"
#include "Updater/frmStep4.h"
#include "Updater/modCacher.h"
#include "platform/files/NewFile.h"
#include "platform/inet/Inet.h"
#include "platform/ui/Process.h"
#include "tests/updater/ScopedStepObserver.h"
#include "tests/updater/UpdateSite.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QPushButton>
#include <QtTest>

#include <csignal>

using namespace kvo::updater;
using kvo::files::EntryKind;
using kvo::test::FtpServer;
using kvo::test::LoadedPage;
using kvo::test::PageVisible;
using kvo::test::ScopedStepObserver;
using kvo::test::SeamRecorder;
using kvo::test::UpdateSite;

namespace {

constexpr int FlowWaitMs = 60000;
// In the child: where it kills itself, "<step>:<program file>" or "download" (the first download, once
// its first bytes arrive); and the install folder.
constexpr char StopVariable[] = "KVO_KILLED_WIZARD_STOP";
constexpr char FolderVariable[] = "KVO_KILLED_WIZARD_FOLDER";
const QString Main = QStringLiteral("Main.exe");
const QString Data = QStringLiteral("Data.dll");
const QString Updr = QStringLiteral("Updater.exe");

const QMap<QString, InstallStep>& Steps() {
    static const QMap<QString, InstallStep> steps{
        {QStringLiteral("StagedCopyMade"), InstallStep::StagedCopyMade},
        {QStringLiteral("StagedCopyWritten"), InstallStep::StagedCopyWritten},
        {QStringLiteral("StagedCopyNamed"), InstallStep::StagedCopyNamed},
        {QStringLiteral("DownloadDeleted"), InstallStep::DownloadDeleted},
        {QStringLiteral("ReplacementDue"), InstallStep::ReplacementDue},
        {QStringLiteral("Replaced"), InstallStep::Replaced},
    };
    return steps;
}

// A wizard that starts: a script that ends with its own exit code.
QByteArray WizardScript(int exitCode) {
    return "#!/bin/sh\nexit " + QByteArray::number(exitCode) + "\n";
}
constexpr int OldWizardExit = 3;
constexpr int NewWizardExit = 4;

// From the wizard's start to the download page, then "立即安装"; `beforeDownloads` runs just before.
// Returns when the install page has been loaded or the wizard has ended.
bool RunWizard(SeamRecorder& seams, const std::function<void()>& beforeDownloads = {}) {
    StartWizard();
    QTest::mouseClick(Step1().findChild<QPushButton*>(QStringLiteral("Command1")), Qt::LeftButton);
    if (!QTest::qWaitFor([&] { return PageVisible(QStringLiteral("frmStep3")) || seams.endCount > 0; },
                         FlowWaitMs) ||
        seams.endCount > 0)
        return false;
    if (beforeDownloads)
        beforeDownloads();
    QTest::mouseClick(Step3().findChild<QPushButton*>(QStringLiteral("btnSetup")), Qt::LeftButton);
    return QTest::qWaitFor(
        [&] { return seams.endCount > 0 || (LoadedPage(QStringLiteral("frmStep4")) && Step4().Installed()); },
        FlowWaitMs);
}

// The child: the whole wizard, killed at the named step; it returns only when it was not.
int RunKilledWizard() {
    const QStringList stop = qEnvironmentVariable(StopVariable).split(QLatin1Char(':'));
    kvo::ui::SetInstallFolderForTesting(qEnvironmentVariable(FolderVariable));
    SeamRecorder seams;
    ScopedStepObserver observer([&](InstallStep step, const Component& component) {
        if (stop.size() == 2 && Steps().value(stop[0]) == step && component.installedFile == stop[1])
            ::raise(SIGKILL);
    });
    RunWizard(seams, [&] {
        if (stop == QStringList{QStringLiteral("download")})
            QObject::connect(Step3().findChild<kvo::inet::Inet*>(QStringLiteral("FTP")),
                             &kvo::inet::Inet::StateChanged, [](int state) {
                                 if (state == kvo::inet::icReceivingResponse)
                                     ::raise(SIGKILL);
                             });
    });
    std::fprintf(stderr, "the wizard was not stopped at %s; %d messages%s%s\n",
                 qPrintable(stop.join(QLatin1Char(':'))), int(seams.messages.size()),
                 seams.messages.isEmpty() ? "" : ", the first: ",
                 seams.messages.isEmpty() ? "" : qPrintable(seams.messages[0].text));
    UnloadAllPages();
    return 3;
}

} // namespace

class KilledWizardTest : public QObject {
    Q_OBJECT

private slots:
    void init() { modCacher::Reset(); }
    void cleanup() {
        UnloadAllPages();
        modCacher::Reset();
    }

    void nextUpdateRunsAfterAKilledOne_data() {
        QTest::addColumn<QString>("stop");
        // Where the file system makes no unnamed files, what is being written has a temporary name.
        QTest::addColumn<bool>("namedOnly");
        QTest::newRow("download halfway, named only") << QStringLiteral("download") << true;
        QTest::newRow("Upd_Updater.exe made, named only")
            << QStringLiteral("StagedCopyMade:Updater.exe") << true;
        QTest::newRow("Upd_Updater.exe written, named only")
            << QStringLiteral("StagedCopyWritten:Updater.exe") << true;
        QTest::newRow("Upd_Updater.exe written, unnamed")
            << QStringLiteral("StagedCopyWritten:Updater.exe") << false;
        QTest::newRow("Upd_Updater.exe named") << QStringLiteral("StagedCopyNamed:Updater.exe") << true;
        QTest::newRow("Upd_Data.dll written, named only")
            << QStringLiteral("StagedCopyWritten:Data.dll") << true;
        QTest::newRow("before Main.exe is replaced") << QStringLiteral("ReplacementDue:Main.exe") << true;
        QTest::newRow("after Main.exe is replaced") << QStringLiteral("Replaced:Main.exe") << true;
    }

    void nextUpdateRunsAfterAKilledOne() {
        QFETCH(QString, stop);
        QFETCH(bool, namedOnly);
        const bool inDownload = stop == QLatin1String("download");

        // Killed at its first bytes, the first download is far from its end at this rate.
        FtpServer::Options options;
        if (inDownload)
            options.bytesPerSecond = 4096;
        UpdateSite site(options);
        QVERIFY2(site.Error().isEmpty(), qPrintable(site.Error()));
        site.SetPages(QStringLiteral("OK 1.0.0 build 1"), QStringLiteral("OK 1.0.0 build 1"),
                      QStringLiteral("OK 1.0.0 build 1"));
        site.Publish(Main, UpdateSite::NewPayload(Main));
        site.Publish(Data, UpdateSite::NewPayload(Data));
        site.Publish(Updr, WizardScript(NewWizardExit));
        site.Install().WriteFile(Updr, WizardScript(OldWizardExit)); // keeps its mode, 0755

        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(StopVariable), stop);
        environment.insert(QString::fromLatin1(FolderVariable), site.InstallFolder());
        if (namedOnly)
            environment.insert(QString::fromLatin1(kvo::files::NamedOnlyVariable), QStringLiteral("1"));
        else
            environment.remove(QString::fromLatin1(kvo::files::NamedOnlyVariable));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), QStringList());
        QTRY_VERIFY_WITH_TIMEOUT(child.state() == QProcess::NotRunning, 2 * FlowWaitMs);
        // Killed, by itself at the step, and by nothing else.
        QVERIFY2(child.exitStatus() == QProcess::CrashExit && child.exitCode() == SIGKILL,
                 child.readAll().constData());

        // What the killed wizard left: every program whole, old or new.
        for (const QString& program : {Main, Data}) {
            const QByteArray now = site.Read(program);
            QVERIFY2(now == UpdateSite::OldPayload(program) || now == UpdateSite::NewPayload(program),
                     qPrintable(program));
        }
        if (inDownload)
            QVERIFY(!QFile::exists(site.InstallPath(QStringLiteral("UpdateFiles/Upd_Main.exe"))));
        // Under the staged wizard's name nothing, or the whole new wizard ready to start.
        const QString staged = site.InstallPath(QStringLiteral("Upd_Updater.exe"));
        const EntryKind stagedKind = kvo::files::KindAt(AT_FDCWD, QFile::encodeName(staged).constData());
        QVERIFY(stagedKind == EntryKind::None || stagedKind == EntryKind::File);
        if (stagedKind == EntryKind::File) {
            QCOMPARE(site.Read(QStringLiteral("Upd_Updater.exe")), WizardScript(NewWizardExit));
            QVERIFY(QFile::permissions(staged) & QFile::ExeOwner);
        }
        // The restart launcher's turn: the wizard it leaves starts.
        kvo::launcher::SwapStagedUpdater(site.InstallFolder());
        QProcess wizard;
        wizard.start(site.InstallPath(Updr), QStringList());
        QVERIFY2(wizard.waitForFinished(FlowWaitMs), qPrintable(wizard.errorString()));
        QCOMPARE(wizard.exitStatus(), QProcess::NormalExit);
        QVERIFY2(wizard.exitCode() == OldWizardExit || wizard.exitCode() == NewWizardExit,
                 qPrintable(QString::number(wizard.exitCode())));

        // The next update, not killed, installs everything.
        if (inDownload)
            QVERIFY2(site.RestartFtp({}), qPrintable(site.Error()));
        SeamRecorder seams;
        QVERIFY(RunWizard(seams));
        QVERIFY2(seams.messages.isEmpty(),
                 seams.messages.isEmpty() ? "" : qPrintable(seams.messages[0].text));
        QVERIFY(site.Read(Main) == UpdateSite::NewPayload(Main));
        QVERIFY(site.Read(Data) == UpdateSite::NewPayload(Data));
        QCOMPARE(site.Read(QStringLiteral("Upd_Updater.exe")), WizardScript(NewWizardExit));
        // Nothing of the killed run is left: no file under a temporary name, no staged copy, and
        // UpdateFiles is gone.
        QStringList temporary =
            QDir(site.InstallFolder())
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
                .filter(QString::fromLatin1(kvo::files::TemporaryPrefix));
        QCOMPARE(temporary, QStringList());
        QVERIFY(!QFile::exists(site.InstallPath(QStringLiteral("Upd_Main.exe"))));
        QVERIFY(!QFile::exists(site.InstallPath(QStringLiteral("Upd_Data.dll"))));
        QVERIFY(!QFileInfo::exists(site.InstallPath(QStringLiteral("UpdateFiles"))));
    }
};

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    if (qEnvironmentVariableIsSet(StopVariable))
        return RunKilledWizard();
    KilledWizardTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "KilledWizardTest.moc"
