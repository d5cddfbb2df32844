/*
 * Finds and reads the files of skins. Path helpers join a skin name and a suffix inside the Skin
 * folder of an install folder. The listing and name helpers turn a folder's normal files into skin
 * names and list items. The readers open descriptions and pictures through OpenRegularFile, so
 * only regular files are read. A lookup that can fail returns an empty optional.
 */
#include "main/SkinFolder.h"

#include "platform/codepage/AnsiCodePage.h"
#include "platform/files/RegularFile.h"
#include "platform/ui/Process.h"
#include "shared/FileNames.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

namespace kvo::skins {
namespace {

// Hidden files (a leading "." on Linux) and special files (sockets, pipes, devices, broken links) are
// left out, as the system's listing leaves out hidden and system files.
constexpr QDir::Filters NormalFiles = QDir::Files | QDir::NoDotAndDotDot;

QString SkinFile(const QString& name, const QString& suffix, const QString& installFolder) {
    // For example, name "blue" with ".skn" gives the Skin folder's path plus "blue.skn", with the
    // platform's separators.
    return QDir::toNativeSeparators(QDir(SkinFolderPath(installFolder)).filePath(name + suffix));
}

} // namespace

QString SkinFolderPath(const QString& installFolder) {
    // An empty install folder falls back to ui::InstallFolder().
    const QString folder = installFolder.isEmpty() ? ui::InstallFolder() : installFolder;
    return QDir::toNativeSeparators(QDir(folder).filePath(kvo::SkinFolder));
}

QString PicturePath(const QString& name, const QString& installFolder) {
    return SkinFile(name, PictureSuffix, installFolder);
}

QString ThumbnailPath(const QString& name, const QString& installFolder) {
    return SkinFile(name, ThumbnailSuffix, installFolder);
}

QString DescriptionPath(const QString& name, const QString& installFolder) {
    return SkinFile(name, DescriptionSuffix, installFolder);
}

std::optional<QStringList> ListNormalFiles(const QString& folder) {
    const QFileInfo info(folder);
    // A folder must be readable and searchable to be listed. Otherwise the result is nullopt
    // rather than an empty list, so callers can tell a missing folder from an empty one.
    if (!info.isDir() || !info.isReadable() || !info.isExecutable())
        return std::nullopt;
    QStringList names;
    // No sort flag is given, so names come in the file system's order.
    QDirIterator it(folder, NormalFiles);
    while (it.hasNext()) {
        it.next();
        names.append(it.fileName());
    }
    return names;
}

bool IsNormalFile(const QString& path) {
    const QFileInfo info(path);
    return info.exists() && info.isFile() && !info.isHidden();
}

std::optional<QString> SkinNameOf(const QString& fileName) {
    // The match is case-sensitive, so "blue.SKN" is not a skin.
    if (!fileName.endsWith(PictureSuffix, Qt::CaseSensitive))
        return std::nullopt;
    // "blue.skn" has 8 characters; dropping the 4 of ".skn" gives "blue". A bare ".skn" gives an
    // empty name.
    return fileName.left(fileName.size() - PictureSuffix.size());
}

QStringList SkinNames(const QStringList& fileNames) {
    QStringList names;
    for (const QString& fileName : fileNames) {
        if (const auto name = SkinNameOf(fileName))
            names.append(*name);
    }
    return names;
}

QString ItemText(const QString& name) {
    return ItemPrefix + name;
}

QString NameFromItem(const QString& item) {
    // Drops as many leading characters as ItemPrefix has, without checking that they match, so it
    // undoes ItemText exactly.
    return item.mid(ItemPrefix.size());
}

QString DecodeDescription(const QByteArray& bytes) {
    return codepage::FromAnsi(bytes);
}

std::optional<QString> ReadDescription(const QString& path) {
    const std::unique_ptr<QFile> file = files::OpenRegularFile(path);
    if (!file)
        return std::nullopt;
    // At most DescriptionReadLimit bytes are read, so a longer file is cut at that point.
    const QByteArray bytes = file->read(DescriptionReadLimit);
    // A read error gives nullopt instead of partly read text.
    if (file->error() != QFileDevice::NoError)
        return std::nullopt;
    return DecodeDescription(bytes);
}

std::optional<QImage> LoadPicture(const QString& path) {
    // An empty path means no picture and yields a null QImage, which is kept distinct from the
    // nullopt of a failure.
    if (path.isEmpty())
        return QImage();
    const std::unique_ptr<QFile> file = files::OpenRegularFile(path);
    if (!file)
        return std::nullopt;
    // The extension marks the role of a skin file, not its format, so the format is read from the content.
    QImageReader reader(file.get());
    reader.setDecideFormatFromContent(true);
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return image;
}

QString SkinPageUrl(const QString& host) {
    if (host.isEmpty())
        return {};
    return QStringLiteral("http://") + host + SkinPagePath;
}

} // namespace kvo::skins
