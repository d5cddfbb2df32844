/*
 * Runs the FTP script under python3 as a child process on a random loopback address and learns its
 * state only from its standard output. Start() draws addresses and calls StartOn, which writes the
 * password file, builds the arguments and waits for a "READY" line. Later, Commands() and
 * RetrievedPaths() go through ReadOutput, which turns "CMD " lines into recorded commands.
 * pending_ carries bytes from one read to the next, so a line split across two reads is still seen
 * whole. The destructor kills a process that still runs.
 */
#include "tests/support/FtpServer.h"

#include "tests/support/HttpServer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>

namespace kvo::test {
namespace {

// How many addresses Start() draws before it gives up.
constexpr int StartAttempts = 5;
// The same bound as the user walks give their update host: python's start on a busy machine.
constexpr int ReadyWaitMs = 60000;

// Each character is drawn on its own from the 57 in the alphabet below.
QString RandomWord(int length) {
    static const QString letters =
        QStringLiteral("abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789");
    QString word;
    for (int i = 0; i < length; ++i)
        word += letters.at(QRandomGenerator::global()->bounded(letters.size()));
    return word;
}

QString ScriptPath() {
    return QDir(QStringLiteral(KVO_TEST_SUPPORT_DIR)).filePath(QStringLiteral("ftp_server.py"));
}

} // namespace

FtpServer::FtpServer(const QString& rootFolder, Options options)
    : root_(rootFolder), options_(options), user_(QStringLiteral("kvo") + RandomWord(4)),
      password_(RandomWord(16)) {
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    // The server's standard error is thrown away; only standard output is read.
    process_.setStandardErrorFile(QProcess::nullDevice());
}

FtpServer::~FtpServer() {
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

bool FtpServer::Start() {
    // Only a server that ended at once, its address taken, is worth another address; one that is
    // still starting when the bound ends has had its time.
    for (int attempt = 0; attempt < StartAttempts; ++attempt) {
        if (StartOn(RandomLoopbackAddress()))
            return true;
        // When the last wait ended with the server still running, addressTaken_ is false and
        // Start() gives up at once; only a server that exited during its wait earns another draw.
        if (!addressTaken_)
            return false;
    }
    return false;
}

bool FtpServer::StartOn(const QString& host) {
    if (!secrets_.isValid()) {
        lastError_ = QStringLiteral("no temporary folder for the password file");
        return false;
    }
    // The password reaches the script through a file in the object's own temporary folder, not as
    // an argument. The file is rewritten on each start, so a SetPassword before Start() takes
    // effect.
    const QString passwordFile = secrets_.filePath(QStringLiteral("password"));
    QFile file(passwordFile);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        lastError_ = QStringLiteral("cannot write the password file");
        return false;
    }
    file.write(password_.toUtf8());
    file.close();

    QStringList args{ScriptPath(), QStringLiteral("--host"), host, QStringLiteral("--port"),
                     QStringLiteral("21")};
    // A silent server gets no root, user or password, only the address and port.
    if (options_.silent) {
        args << QStringLiteral("--silent");
    } else {
        args << QStringLiteral("--root") << root_ << QStringLiteral("--user") << user_
             << QStringLiteral("--password-file") << passwordFile;
        if (options_.dropAfterBytes >= 0)
            args << QStringLiteral("--drop-after") << QString::number(options_.dropAfterBytes);
        if (options_.bytesPerSecond > 0)
            args << QStringLiteral("--rate") << QString::number(options_.bytesPerSecond);
        if (options_.hideSize)
            args << QStringLiteral("--hide-size");
        if (!options_.holdFirstUntil.isEmpty())
            args << QStringLiteral("--hold-first") << options_.holdFirstUntil;
    }
    // Output and commands of an earlier run are dropped, so the new server's record starts empty.
    pending_.clear();
    commands_.clear();
    process_.start(QStringLiteral("/usr/bin/python3"), args);
    if (!process_.waitForStarted(ReadyWaitMs)) {
        lastError_ = QStringLiteral("python3 did not start: ") + process_.errorString();
        return false;
    }
    const QDeadlineTimer deadline(ReadyWaitMs);
    addressTaken_ = false;
    while (!deadline.hasExpired()) {
        // If the wait fails and the process is gone, the script has exited; that is counted as a
        // taken address, which makes Start() try another. If the process is still alive, the wait
        // simply ran out.
        if (!process_.waitForReadyRead(int(deadline.remainingTime()))) {
            addressTaken_ = process_.state() != QProcess::Running;
            break;
        }
        pending_ += process_.readAllStandardOutput();
        if (pending_.contains("READY\n")) {
            // Everything up to and including "READY\n" (6 bytes) is dropped, and bytes after it
            // stay in pending_ for ReadOutput. For example, "x\nREADY\nCMD USER kvo\n" keeps "CMD
            // USER kvo\n".
            pending_.remove(0, pending_.indexOf("READY\n") + 6);
            host_ = host;
            return true;
        }
    }
    lastError_ = QStringLiteral("the FTP server did not come up on ") + host;
    process_.kill();
    process_.waitForFinished(5000);
    return false;
}

void FtpServer::ReadOutput() {
    // The server prints each command before it acts on it, so what a finished transfer caused is in
    // the pipe by now; the short wait only picks it up.
    process_.waitForReadyRead(100);
    pending_ += process_.readAllStandardOutput();
    int end;
    // Only whole lines are taken; an unfinished last line stays in pending_ for the next call.
    // Lines without the "CMD " prefix are dropped.
    while ((end = pending_.indexOf('\n')) >= 0) {
        const QString line = QString::fromUtf8(pending_.left(end));
        pending_.remove(0, end + 1);
        if (line.startsWith(QStringLiteral("CMD ")))
            commands_ << line.mid(4);
    }
}

QStringList FtpServer::Commands() {
    ReadOutput();
    return commands_;
}

QStringList FtpServer::RetrievedPaths() {
    QStringList paths;
    // Matches "RETR " in any case and keeps what follows its five characters; for example, "retr
    // /a/b" gives "/a/b".
    for (const QString& command : Commands()) {
        if (command.startsWith(QStringLiteral("RETR "), Qt::CaseInsensitive))
            paths << command.mid(5);
    }
    return paths;
}

} // namespace kvo::test
