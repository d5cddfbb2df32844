#pragma once

#include <QString>

namespace kvo {

// Settings of a deployment, read from deployment.ini in the install folder. None of them is built into
// a program; a missing file or key reads as empty, and the feature that needs it then fails the way a
// failed fetch does.
struct Deployment {
    QString webHost;          // [update] web_host: host or host:port of the version pages and AD.htm
    QString ftpHost;          // [update] ftp_host
    QString ftpUser;          // [update] ftp_user
    QString ftpPassword;      // [update] ftp_password: never logged or shown
    QString publisherKey;     // [update] publisher_key: minisign public key string
    QString skinDownloadHost; // [skin] download_host

    // A deployment file is a few lines; one larger than this is not read at all.
    static constexpr qint64 MaxFileSize = 64 * 1024;

    // Reads deployment.ini of the given folder (the install folder when empty). Each value is taken as
    // written up to the end of its line, blanks around it dropped; double quotes around a value keep
    // its blanks and are taken off. Nothing inside a value is a comment or an escape. Only a regular
    // file (or a link to one) of at most MaxFileSize bytes is read: a pipe, a folder, a device or a
    // larger file there reads as a missing file, at once, and so does a file whose reading fails.
    static Deployment Load(const QString& installFolder = QString());

    // "http://" + web host + "/wexdal/Kvo/" + page name; empty when no web host is configured.
    QString VersionPageUrl(const QString& pageName) const;
};

} // namespace kvo
