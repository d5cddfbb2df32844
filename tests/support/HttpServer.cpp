/*
 * The constructor starts the serving script under python3, drawing loopback addresses until a
 * start succeeds, a server fails without exiting, or five attempts are used up. TryStart waits for
 * a "ready" line on standard output. address_ is set only on success, and IsRunning, Host and Url
 * build on it.
 */
#include "tests/support/HttpServer.h"

#include <QRandomGenerator>

namespace kvo::test {
namespace {

constexpr int kStartAttempts = 5;
// The same bound as the user walks give their update host: python's start on a busy machine.
constexpr int kReadyWaitMs = 60000;
constexpr int kStopWaitMs = 5000;

QString ServeScript() {
    return QStringLiteral(KVO_TEST_SUPPORT_DIR "/http_serve.py");
}

} // namespace

QString RandomLoopbackAddress() {
    auto* random = QRandomGenerator::global();
    for (;;) {
        const int b = random->bounded(256);
        const int c = random->bounded(256);
        const int d = random->bounded(1, 255);
        if (b == 0 && c == 0 && d == 1)
            continue;
        return QStringLiteral("127.%1.%2.%3").arg(b).arg(c).arg(d);
    }
}

HttpServer::HttpServer(const QString& folder, int port) : folder_(folder), port_(port) {
    process_.setProgram(QStringLiteral("/usr/bin/python3"));
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    // A taken address (another test's server) only costs another draw; a server that is still
    // starting when the bound ends has had its time.
    for (int attempt = 0; attempt < kStartAttempts; ++attempt) {
        // Stops on success, and also after a failure in which the server had not exited, since
        // addressTaken_ is then false.
        if (TryStart(RandomLoopbackAddress()) || !addressTaken_)
            return;
    }
}

HttpServer::~HttpServer() {
    Stop();
}

bool HttpServer::TryStart(const QString& address) {
    // Python's -u keeps standard output unbuffered, so the ready line reaches the pipe as soon as
    // the script prints it.
    process_.setArguments({QStringLiteral("-u"), ServeScript(), address, QString::number(port_), folder_});
    process_.start();
    if (!process_.waitForStarted(kReadyWaitMs)) {
        error_ = QStringLiteral("cannot start /usr/bin/python3: ") + process_.errorString();
        return false;
    }
    QByteArray output;
    addressTaken_ = false;
    while (!output.contains("ready\n")) {
        // Each wait gets the full 60 s anew, so a server that trickles out output can keep this
        // loop going past one bound.
        if (process_.state() != QProcess::Running || !process_.waitForReadyRead(kReadyWaitMs)) {
            addressTaken_ = process_.state() != QProcess::Running;
            if (!addressTaken_) {
                error_ = QStringLiteral("HTTP server gave no sign of life");
                Stop();
            } else {
                process_.waitForFinished(kStopWaitMs);
                // After an exit, the script's standard error becomes the error text.
                error_ = QString::fromLocal8Bit(process_.readAllStandardError()).trimmed();
            }
            return false;
        }
        output += process_.readAllStandardOutput();
    }
    address_ = address;
    error_.clear();
    return true;
}

bool HttpServer::IsRunning() const {
    return !address_.isEmpty() && process_.state() == QProcess::Running;
}

QString HttpServer::Host() const {
    return port_ == 80 ? address_ : address_ + QLatin1Char(':') + QString::number(port_);
}

QString HttpServer::Url(const QString& path) const {
    return QStringLiteral("http://") + Host() + path;
}

void HttpServer::Stop() {
    if (process_.state() == QProcess::NotRunning)
        return;
    // Asks the process to end with terminate first, and kills it only if it has not ended within 5
    // s.
    process_.terminate();
    if (!process_.waitForFinished(kStopWaitMs)) {
        process_.kill();
        process_.waitForFinished(kStopWaitMs);
    }
}

} // namespace kvo::test
