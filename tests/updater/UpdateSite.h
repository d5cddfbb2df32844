#pragma once

#include "tests/support/FtpServer.h"
#include "tests/support/HttpServer.h"
#include "tests/support/TestEnvironment.h"
#include "tests/updater/TestPublisher.h"

#include <QMap>
#include <QTemporaryDir>
#include <QWidget>

#include <memory>

namespace kvo::test {

// The wizard's page with that object name among the top-level windows; null while it is not loaded.
QWidget* LoadedPage(const QString& name);
// Whether that page is loaded and shown.
bool PageVisible(const QString& name);

// A whole update site for the wizard: version pages on a real HTTP server, signed components on a
// real FTP server, a fresh publisher key, and an install folder with an old Main.exe, Data.dll,
// Updater.exe and Restart.exe whose deployment.ini points at both servers.
class UpdateSite {
public:
    explicit UpdateSite(FtpServer::Options ftpOptions = {}, const QString& installSubfolder = QString());

    // Empty when everything runs; otherwise what failed.
    QString Error() const { return error_; }

    void SetPages(const QString& main, const QString& data, const QString& updater);
    // Signs the payload for the component and puts it on the FTP server; returns the signed bytes.
    QByteArray Publish(const QString& component, const QByteArray& payload);
    // Puts a sparse file of `size` bytes, zeros but for a short start, under the component's name on
    // the FTP server; it takes next to no room on disk.
    bool PublishSparse(const QString& component, qint64 size);
    // The new program file published for each component.
    static QByteArray NewPayload(const QString& component);
    // Puts the component's new program, signed, in UpdateFiles as the download page would have left it.
    void PutSignedDownload(const QString& component);
    static QByteArray OldPayload(const QString& component);

    // Replaces the FTP server by one with other options on the same files, and points deployment.ini at
    // it. False (Error() tells why) when it does not start.
    bool RestartFtp(FtpServer::Options options);

    // Writes deployment.ini; the key defaults to the publisher's.
    void WriteDeployment(const QString& publisherKey);
    void WriteDeployment() { WriteDeployment(publisher_.PublicKey()); }

    QString InstallFolder() const { return installFolder_; }
    QString InstallPath(const QString& name) const;
    // Every file under the install folder (the test's settings store aside), relative path -> bytes.
    QMap<QString, QByteArray> Snapshot() const;
    QByteArray Read(const QString& name) const;

    TempInstall& Install() { return install_; }
    TestPublisher& Publisher() { return publisher_; }
    FtpServer& Ftp() { return *ftp_; }
    HttpServer& Http() { return *http_; }

private:
    TempInstall install_;
    QString installFolder_;
    TestPublisher publisher_;
    QTemporaryDir webRoot_;
    QTemporaryDir ftpRoot_;
    std::unique_ptr<HttpServer> http_;
    std::unique_ptr<FtpServer> ftp_;
    QString error_;
};

} // namespace kvo::test
