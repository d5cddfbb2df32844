// Runs EndProgramProbe (a program that ends through kvo::ui::EndProgram and RunProgram) in each of its
// modes and checks the end from outside: exit code 0, no close handler, nothing shown after the end,
// the application destroyed (the clipboard hand-over) and no static destructor.

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTest>

// Each slot starts the probe in one mode and checks it from outside, through the exit status, exit
// code and lines on standard output.
class EndProgramTest : public QObject {
    Q_OBJECT

    struct Run {
        bool finished = false;
        QProcess::ExitStatus status = QProcess::CrashExit;
        int code = -1;
        QStringList lines;
    };

    // Starts the probe from this test's own folder on the offscreen platform, so no display is
    // needed, and blocks until it ends. A probe still running after 60 s is killed and returned as
    // not finished.
    static Run RunProbe(const QString& mode) {
        QProcess probe;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        probe.setProcessEnvironment(environment);
        // The probe's standard error goes to this process's own, so only the probe's Report lines
        // are read back.
        probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        probe.start(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("EndProgramProbe")),
                    {mode});
        Run run;
        // A bound against a hang, not a measure of speed.
        run.finished = probe.waitForFinished(60000);
        if (!run.finished) {
            probe.kill();
            probe.waitForFinished(10000);
        }
        run.status = probe.exitStatus();
        run.code = probe.exitCode();
        // Report ends every line with a newline, and skipping empty parts drops the piece after
        // the last one.
        run.lines = QString::fromUtf8(probe.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        return run;
    }

    static void ExpectCleanEnd(const Run& run) {
        QVERIFY2(run.finished, "the probe did not end");
        QCOMPARE(run.status, QProcess::NormalExit);
        QCOMPARE(run.code, 0);
        QVERIFY(!run.lines.contains(QStringLiteral("close handler ran")));
        QVERIFY(!run.lines.contains(QStringLiteral("window shown after the end")));
        QVERIFY(!run.lines.contains(QStringLiteral("static destructor ran")));
    }

private slots:
    void endingFromAHandlerDestroysTheApplicationAndExitsWithZero() {
        const Run run = RunProbe(QStringLiteral("handler"));
        ExpectCleanEnd(run);
        const QStringList expected = {
            QStringLiteral("ending from a handler"),
            QStringLiteral("handler returned"),
            QStringLiteral("box after the end answered cancel"),
            QStringLiteral("application destroyed"),
        };
        // The lines must match in this order: the box asked after the end answers cancel, and the
        // application is destroyed only after the handler has returned.
        QCOMPARE(run.lines, expected);
    }

    void endingInsideAMessageBoxEndsItsLoopAndShowsNoOtherBox() {
        const Run run = RunProbe(QStringLiteral("modal"));
        ExpectCleanEnd(run);
        const QStringList expected = {
            QStringLiteral("ending inside a message box"),
            QStringLiteral("message box returned"),
            QStringLiteral("box after the end answered cancel"),
            QStringLiteral("application destroyed"),
        };
        QCOMPARE(run.lines, expected);
    }

    void endingBeforeTheEventLoopEndsAtOnce() {
        const Run run = RunProbe(QStringLiteral("startup"));
        ExpectCleanEnd(run);
        // The probe reports only this line, with no "start-up went on" and no "application
        // destroyed", so the end at start-up never returns to the caller.
        QCOMPARE(run.lines, QStringList{QStringLiteral("ending at start-up")});
    }
};

QTEST_GUILESS_MAIN(EndProgramTest)
#include "EndProgramTest.moc"
