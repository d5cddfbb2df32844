#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace kvo::test {

// A real FTP server (Debian's pyftpdlib, run by /usr/bin/python3) on port 21 of a random address in
// 127.0.0.0/8, serving one folder read-only to one user with a random password. It stops when the
// object goes away.
class FtpServer {
public:
    struct Options {
        // Close the client's connections after this many bytes of a download (negative: never).
        qint64 dropAfterBytes = -1;
        // Accept connections but never say a word.
        bool silent = false;
        // Send downloads at no more than this many bytes a second (0: as fast as it goes).
        qint64 bytesPerSecond = 0;
        // Refuse the SIZE command, so a client learns a file's size only from what arrives.
        bool hideSize = false;
        // Answer the first download request only once a file exists at this path (empty: at once), so
        // a test can act while the client waits for its first file.
        QString holdFirstUntil{};
    };

    explicit FtpServer(const QString& rootFolder, Options options);
    explicit FtpServer(const QString& rootFolder) : FtpServer(rootFolder, Options{}) {}
    ~FtpServer();
    FtpServer(const FtpServer&) = delete;
    FtpServer& operator=(const FtpServer&) = delete;

    // Starts the server; waits a bounded time for it to listen. False when it could not start.
    bool Start();

    QString Host() const { return host_; }
    QString User() const { return user_; }
    QString Password() const { return password_; }
    // Sets the user's password (a random word unless set) for the next Start().
    void SetPassword(const QString& password) { password_ = password; }

    // The commands the server has received so far, e.g. "USER kvo", "RETR /a/b"; a password is
    // recorded as "PASS" alone.
    QStringList Commands();
    // Just the RETR arguments, in order.
    QStringList RetrievedPaths();

    // Why Start() failed, for the test's failure message.
    QString LastError() const { return lastError_; }

private:
    bool StartOn(const QString& host);
    void ReadOutput();

    QString root_;
    Options options_;
    QString host_;
    QString user_;
    QString password_;
    QTemporaryDir secrets_;
    QProcess process_;
    QByteArray pending_;
    QStringList commands_;
    QString lastError_;
    bool addressTaken_ = false; // the last start ended at once: its address was in use
};

} // namespace kvo::test
