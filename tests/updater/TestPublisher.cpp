/*
 * Creates a passwordless minisign key pair in a temporary folder when the object is built, then
 * signs payloads by running the release-signing tool at KVO_SIGN_RELEASE with that key. Every
 * external tool goes through Run, which merges the tool's output into one channel so a failure
 * message includes whatever it printed. Any failure stores its reason in error_ and returns early.
 * IsValid therefore reports on the key setup and on any Sign call that failed later. Each Sign
 * call writes its payload to a newly numbered file, so an earlier call's files stay in place.
 */
#include "tests/updater/TestPublisher.h"

#include <QFile>
#include <QProcess>

namespace kvo::test {
namespace {

// Each tool run gets at most 30 seconds. If it has not finished by then, Run treats it as a
// failure.
constexpr int ToolWaitMs = 30000;

bool Run(const QString& program, const QStringList& arguments, QString& error) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    // Standard input is the null device, so a tool that tries to read input gets end of file at
    // once instead of waiting out the timeout.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(program, arguments);
    // A run succeeds only if it finished in time, ended normally rather than crashing, and
    // returned exit code 0.
    if (!process.waitForFinished(ToolWaitMs) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        // The message joins the program name, QProcess's error text and all the merged output, so
        // a failing tool explains itself in the test log.
        error = program + QStringLiteral(" failed: ") + process.errorString() + QLatin1Char(' ') +
                QString::fromLocal8Bit(process.readAll());
        return false;
    }
    return true;
}

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    // An unreadable file gives an empty array, and callers handle that the same way as an empty
    // file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TestPublisher::TestPublisher() {
    if (!folder_.isValid()) {
        error_ = QStringLiteral("no temporary folder");
        return;
    }
    // minisign -G generates a key pair and -W skips the password; -p and -s name the public and
    // secret key files in the temporary folder.
    if (!Run(QStringLiteral("minisign"),
             {QStringLiteral("-G"), QStringLiteral("-W"), QStringLiteral("-p"),
              folder_.filePath(QStringLiteral("key.pub")), QStringLiteral("-s"),
              folder_.filePath(QStringLiteral("key.sec"))},
             error_))
        return;
    // The second line of minisign's public key file holds the key string; the first line is its
    // comment line.
    const QList<QByteArray> lines = ReadAll(folder_.filePath(QStringLiteral("key.pub"))).split('\n');
    if (lines.size() < 2) {
        error_ = QStringLiteral("minisign wrote no public key");
        return;
    }
    publicKey_ = QString::fromLatin1(lines[1].trimmed());
}

QByteArray TestPublisher::Sign(const QByteArray& payload, const QString& component) {
    // Pre-increment gives file1, file2 and so on, one stem per call. The signed output is written
    // next to it with a .signed suffix.
    const QString stem = folder_.filePath(QStringLiteral("file%1").arg(++signedCount_));
    QFile in(stem);
    // A short write fails just like a failed open, so a partly written payload is never signed.
    if (!in.open(QIODevice::WriteOnly) || in.write(payload) != payload.size()) {
        error_ = QStringLiteral("cannot write the payload");
        return {};
    }
    // The file is closed before the tool runs so that all payload bytes are on disk when the tool
    // reads them.
    in.close();
    if (!Run(QStringLiteral(KVO_SIGN_RELEASE),
             {QStringLiteral("-s"), folder_.filePath(QStringLiteral("key.sec")), QStringLiteral("-p"),
              folder_.filePath(QStringLiteral("key.pub")), QStringLiteral("-c"), component,
              QStringLiteral("-m"), stem, QStringLiteral("-o"), stem + QStringLiteral(".signed")},
             error_))
        return {};
    return ReadAll(stem + QStringLiteral(".signed"));
}

} // namespace kvo::test
