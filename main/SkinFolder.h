#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>
#include <optional>

namespace kvo::skins {

// A skin N is the picture N.skn in the folder Skin of the install folder, with an optional thumbnail
// N_pic.snp and an optional description N_con.snc (text in code page 936).
inline const QString ItemPrefix = QStringLiteral("【皮肤】:");
inline const QString PictureSuffix = QStringLiteral(".skn");
inline const QString ThumbnailSuffix = QStringLiteral("_pic.snp");
inline const QString DescriptionSuffix = QStringLiteral("_con.snc");

// The folder Skin of the given install folder (the running program's when empty).
QString SkinFolderPath(const QString& installFolder = QString());
QString PicturePath(const QString& name, const QString& installFolder = QString());
QString ThumbnailPath(const QString& name, const QString& installFolder = QString());
QString DescriptionPath(const QString& name, const QString& installFolder = QString());

// Names of the normal files of a folder (no folders, no hidden or special files), in the order in which
// the file system returns them. Empty optional when the folder is missing or cannot be read.
std::optional<QStringList> ListNormalFiles(const QString& folder);

// Whether a path names a normal file by the listing's rule.
bool IsNormalFile(const QString& path);

// N of a file name that ends exactly (case-sensitively) in ".skn"; empty optional otherwise.
std::optional<QString> SkinNameOf(const QString& fileName);

// The skins among file names, in the given order.
QStringList SkinNames(const QStringList& fileNames);

// The list item of a skin, and the skin of a list item (the item without its five-character prefix).
QString ItemText(const QString& name);
QString NameFromItem(const QString& item);

// The text of a description file's bytes, decoded from code page 936.
QString DecodeDescription(const QByteArray& bytes);

// A description is read up to this many bytes, so that a huge file cannot hold up the selector; a real
// description is a few lines.
constexpr qint64 DescriptionReadLimit = 64 * 1024;

// Reads a regular description file, up to DescriptionReadLimit bytes; empty optional when it is no
// regular file or cannot be read.
std::optional<QString> ReadDescription(const QString& path);

// Loads a picture by its content, whatever its extension. An empty path gives an empty picture; a missing
// file, one that is no regular file (a pipe, a device, a folder) and one that is no picture give an
// empty optional.
std::optional<QImage> LoadPicture(const QString& path);

// The skin download page on the given host ("http://" + host + "/entry/5296327/"); empty when no host is
// configured.
QString SkinPageUrl(const QString& host);

} // namespace kvo::skins
