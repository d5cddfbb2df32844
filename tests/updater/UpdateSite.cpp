/*
 * Builds a complete update setup for the wizard tests: an install folder seeded with old component
 * files, a test publisher, an HTTP root for the version pages and an FTP root whose
 * Quorlen/Update/KVO folder holds signed releases. The constructor stops at the first failure and
 * keeps its reason in error_, so the server pointers may be null afterwards; tests check Error()
 * before using the site. deployment.ini is written last from the running servers' host and login,
 * and written again when the FTP server is replaced, so it always names the server now running.
 * Snapshot and Read let tests compare the install folder before and after a wizard run.
 */
#include "tests/updater/UpdateSite.h"

#include "platform/ui/Process.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace kvo::test {

// Searches only top-level widgets, by object name. The first match wins, and null means no such
// page is loaded.
QWidget* LoadedPage(const QString& name) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == name)
            return widget;
    }
    return nullptr;
}

bool PageVisible(const QString& name) {
    // A page counts as visible only if it is loaded and shown. An unloaded page is simply not
    // visible.
    QWidget* page = LoadedPage(name);
    return page && page->isVisible();
}
namespace {

bool WriteBytes(const QString& path, const QByteArray& bytes) {
    // Parent folders are created first, so callers can write nested paths such as
    // wexdal/Kvo/VerMain.htm in one call. If mkpath fails, the open below fails too.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // Truncate makes a rewrite replace the old content completely rather than leave its tail
    // behind.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

} // namespace

UpdateSite::UpdateSite(FtpServer::Options ftpOptions, const QString& installSubfolder) {
    // An empty subfolder installs into TempInstall's own folder. Otherwise the install goes into a
    // path below it, for example one with blanks in its name.
    installFolder_ = installSubfolder.isEmpty() ? install_.Folder() : install_.Path(installSubfolder);
    QDir().mkpath(installFolder_);
    // Points the UI layer's idea of the install folder here, so the wizard reads and writes this
    // folder.
    ui::SetInstallFolderForTesting(installFolder_);
    for (const QString& name : {QStringLiteral("Main.exe"), QStringLiteral("Data.dll"),
                                QStringLiteral("Updater.exe"), QStringLiteral("Restart.exe")}) {
        // Each of the four files starts with its old payload, for example "old Main.exe", which
        // tests later compare against.
        WriteBytes(InstallPath(name), OldPayload(name));
        // The owner may read, write and run the file; group and others may read and run it. This
        // lets tests check that replaced programs stay executable.
        QFile::setPermissions(InstallPath(name), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                     QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                                     QFile::ExeOther);
    }

    // The install folder is seeded before the publisher is checked, so even a site that failed
    // here has its old program files.
    if (!publisher_.IsValid()) {
        error_ = publisher_.Error();
        return;
    }
    http_ = std::make_unique<HttpServer>(webRoot_.path());
    if (!http_->IsRunning()) {
        error_ = QStringLiteral("HTTP server: ") + http_->Error();
        return;
    }
    // The FTP release folder is created before the server starts, so Publish can write into it at
    // once.
    QDir().mkpath(ftpRoot_.filePath(QStringLiteral("Quorlen/Update/KVO")));
    ftp_ = std::make_unique<FtpServer>(ftpRoot_.path(), ftpOptions);
    if (!ftp_->Start()) {
        error_ = QStringLiteral("FTP server: ") + ftp_->LastError();
        return;
    }
    WriteDeployment();
}

// The three version pages sit under wexdal/Kvo on the HTTP root, each written as UTF-8 text.
void UpdateSite::SetPages(const QString& main, const QString& data, const QString& updater) {
    const QDir folder(webRoot_.filePath(QStringLiteral("wexdal/Kvo")));
    WriteBytes(folder.filePath(QStringLiteral("VerMain.htm")), main.toUtf8());
    WriteBytes(folder.filePath(QStringLiteral("VerData.htm")), data.toUtf8());
    WriteBytes(folder.filePath(QStringLiteral("VerUpdr.htm")), updater.toUtf8());
}

QByteArray UpdateSite::NewPayload(const QString& component) {
    // The payload is a readable tag followed by 200000 bytes, where byte i is (7i + name length)
    // mod 256. Because 7 and 256 share no factor, all 256 values occur. For Main.exe, whose name
    // has 8 characters, the first bytes are 8, 15, 22 and so on.
    QByteArray bytes = "new " + component.toLatin1() + " ";
    for (int i = 0; i < 200000; ++i)
        bytes.append(char((i * 7 + component.size()) % 256)); // every byte value, CR and LF included
    return bytes;
}

QByteArray UpdateSite::OldPayload(const QString& component) {
    // Far shorter than the new payload, so an old file and a new file can never compare equal.
    return "old " + component.toLatin1();
}

void UpdateSite::PutSignedDownload(const QString& component) {
    // Puts the signed release where the download page leaves it, under UpdateFiles/Upd_ plus the
    // component name, without involving any server.
    install_.WriteFile(QStringLiteral("UpdateFiles/Upd_") + component,
                       publisher_.Sign(NewPayload(component), component));
}

QByteArray UpdateSite::Publish(const QString& component, const QByteArray& payload) {
    const QByteArray release = publisher_.Sign(payload, component);
    // A signing failure is recorded in error_, but the empty release is still written, so the
    // server then offers an empty file under that name.
    if (release.isEmpty())
        error_ = publisher_.Error();
    WriteBytes(ftpRoot_.filePath(QStringLiteral("Quorlen/Update/KVO/") + component), release);
    return release;
}

bool UpdateSite::PublishSparse(const QString& component, qint64 size) {
    QFile file(ftpRoot_.filePath(QStringLiteral("Quorlen/Update/KVO/") + component));
    // Writes a short header that is not a release, then uses resize to extend the file with zeros
    // up to size. On file systems that support holes, the zeros take no disk blocks.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write("MZ not a release") > 0 &&
           file.resize(size);
}

bool UpdateSite::RestartFtp(FtpServer::Options options) {
    // Assigning the new server destroys the old one. The new server serves the same ftpRoot_, so
    // files published earlier are still there.
    ftp_ = std::make_unique<FtpServer>(ftpRoot_.path(), options);
    if (!ftp_->Start()) {
        error_ = QStringLiteral("FTP server: ") + ftp_->LastError();
        return false;
    }
    WriteDeployment();
    return true;
}

void UpdateSite::WriteDeployment(const QString& publisherKey) {
    // Each host or login field is left empty while its server does not exist, as happens after a
    // failed constructor.
    QString ini = QStringLiteral("[update]\nweb_host=%1\nftp_host=%2\nftp_user=%3\nftp_password=%4\n")
                      .arg(http_ ? http_->Host() : QString(), ftp_ ? ftp_->Host() : QString(),
                           ftp_ ? ftp_->User() : QString(), ftp_ ? ftp_->Password() : QString());
    // A null key leaves out the publisher_key line altogether, while an empty but non-null key
    // writes the line with no value.
    if (!publisherKey.isNull())
        ini += QStringLiteral("publisher_key=%1\n").arg(publisherKey);
    WriteBytes(InstallPath(QStringLiteral("deployment.ini")), ini.toUtf8());
}

QString UpdateSite::InstallPath(const QString& name) const {
    return QDir(installFolder_).filePath(name);
}

QMap<QString, QByteArray> UpdateSite::Snapshot() const {
    QMap<QString, QByteArray> files;
    const QDir root(installFolder_);
    // Hidden and system files are included and subfolders are walked, so a stray file anywhere
    // shows up when two snapshots are compared.
    QDirIterator it(installFolder_, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Files under TempInstall's config folder are skipped, so settings written there do not
        // count as changes to the install.
        if (path.startsWith(install_.ConfigFolder() + QLatin1Char('/')))
            continue;
        QFile file(path);
        // Keys are paths relative to the install folder, for example UpdateFiles/Upd_Main.exe. An
        // unreadable file is recorded as "?" so that it still appears in the map.
        files.insert(root.relativeFilePath(path),
                     file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("?"));
    }
    return files;
}

QByteArray UpdateSite::Read(const QString& name) const {
    QFile file(InstallPath(name));
    // A missing or unreadable file reads as "<missing>", and tests compare against that marker
    // directly.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace kvo::test
