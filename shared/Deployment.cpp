#include "shared/Deployment.h"

#include "platform/files/BoundedRead.h"
#include "platform/files/RegularFile.h"
#include "platform/ui/Process.h"
#include "shared/FileNames.h"

#include <QDir>
#include <QFile>
#include <QHash>

#include <cstring>
#include <memory>
#include <optional>

namespace kvo {
namespace {

// deployment.ini is read line by line, each value as written. A value is everything after the first
// "=" of its line, blanks at both ends dropped; one pair of double quotes around it is taken off and
// keeps what is inside exactly, blanks at its ends included. Nothing else is special: ";", "#", "=",
// "\", "," and quotes inside a value are part of it, so a password needs no escaping. A line whose first
// non-blank character is ";" or "#" is a comment; there are no comments behind a value.
QString Unquoted(const QString& value) {
    if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
        return value.mid(1, value.size() - 2);
    return value;
}

// The file's bytes; nothing when no regular file stands under the name, it is larger than any
// deployment file is, or reading it fails. A pipe, a folder or a device there reads as a missing file,
// without waiting on it; a file beyond the limit, or one whose read failed part way, is not cut at some
// byte (which could cut a value short) but read as missing.
std::optional<QByteArray> ReadBounded(const QString& path) {
    const std::unique_ptr<QFile> file = files::OpenRegularFile(path);
    if (!file)
        return std::nullopt;
    std::optional<QByteArray> bytes = files::ReadUpTo<QByteArray>(file->handle(), Deployment::MaxFileSize);
    if (!bytes) {
        qWarning("%s could not be read (%s) and counts as missing", qUtf8Printable(path),
                 std::strerror(errno));
        return std::nullopt;
    }
    if (bytes->size() > Deployment::MaxFileSize) {
        qWarning("%s is larger than %lld bytes and is not read", qUtf8Printable(path),
                 static_cast<long long>(Deployment::MaxFileSize));
        return std::nullopt;
    }
    return bytes;
}

// "section/key" -> value; a key given twice keeps its last value.
QHash<QString, QString> ReadIni(const QString& path) {
    QHash<QString, QString> values;
    std::optional<QByteArray> read = ReadBounded(path);
    if (!read)
        return values;
    QByteArray bytes = std::move(*read);
    if (bytes.startsWith("\xEF\xBB\xBF")) // the byte order mark that Windows editors write
        bytes.remove(0, 3);
    QString section;
    for (const QString& rawLine : QString::fromUtf8(bytes).split(QLatin1Char('\n'))) {
        const QString line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            section = line.mid(1, line.size() - 2).trimmed();
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals <= 0)
            continue;
        const QString key = line.left(equals).trimmed();
        values.insert(section + QLatin1Char('/') + key, Unquoted(line.mid(equals + 1).trimmed()));
    }
    return values;
}

} // namespace

Deployment Deployment::Load(const QString& installFolder) {
    const QString folder = installFolder.isEmpty() ? ui::InstallFolder() : installFolder;
    const QHash<QString, QString> ini = ReadIni(QDir(folder).filePath(DeploymentFile));
    Deployment d;
    d.webHost = ini.value(QStringLiteral("update/web_host"));
    d.ftpHost = ini.value(QStringLiteral("update/ftp_host"));
    d.ftpUser = ini.value(QStringLiteral("update/ftp_user"));
    d.ftpPassword = ini.value(QStringLiteral("update/ftp_password"));
    d.publisherKey = ini.value(QStringLiteral("update/publisher_key"));
    d.skinDownloadHost = ini.value(QStringLiteral("skin/download_host"));
    return d;
}

QString Deployment::VersionPageUrl(const QString& pageName) const {
    if (webHost.isEmpty())
        return {};
    return QStringLiteral("http://") + webHost + VersionPageFolder + pageName;
}

} // namespace kvo
