#include "platform/settings/Settings.h"

#include "platform/files/BoundedRead.h"
#include "platform/files/FolderHandle.h"
#include "platform/files/NewFile.h"
#include "platform/files/RegularFd.h"
#include "platform/settings/IniText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace kvo::settings {
namespace {

// The store holds a few short settings; a file far larger is none of ours and is not read into memory.
constexpr std::int64_t MaxStoreSize = 1024 * 1024;
// How many links in a row a save follows from the store's name, as many as the system does.
constexpr int MaxLinksFollowed = 40;
// The permission bits a store keeps from the file it replaces.
constexpr mode_t KeptModeBits = 0777;

QString ConfigFolder() {
    const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!xdg.isEmpty())
        return xdg;
    return QDir::home().filePath(QStringLiteral(".config"));
}

QString KeyPath(const QString& section, const QString& key) {
    return section + QLatin1Char('/') + key;
}

// The store as it stands: its text (empty when there is none yet) and, for a file, its mode.
struct StoredText {
    QByteArray text;
    std::optional<mode_t> mode;
};

// Reads the store from an open regular file, up to its bound. Nothing when a read fails or the file
// is beyond the bound.
std::optional<StoredText> ReadOpenStore(int fd) {
    struct stat info {};
    std::optional<QByteArray> text;
    if (::fstat(fd, &info) == 0)
        text = files::ReadUpTo<QByteArray>(fd, MaxStoreSize);
    ::close(fd);
    if (!text || text->size() > MaxStoreSize)
        return std::nullopt;
    return StoredText{*text, info.st_mode & KeptModeBits};
}

// The file a save writes for the store's name: the name itself when a regular file or nothing stands
// there, and where a link leads (through any links that follow) when one does, as an editor writes
// through a link to a dotfiles folder. Nothing when a pipe, a device, a folder or anything else but a
// regular file stands at the end, which a save must not replace.
std::optional<QString> SaveTarget(const QString& path) {
    QString current = path;
    for (int followed = 0; followed <= MaxLinksFollowed; ++followed) {
        const QByteArray native = QFile::encodeName(current);
        struct stat entry {};
        if (::lstat(native.constData(), &entry) != 0)
            return errno == ENOENT ? std::optional<QString>(current) : std::nullopt;
        if (S_ISREG(entry.st_mode))
            return current;
        if (!S_ISLNK(entry.st_mode))
            return std::nullopt;
        char target[PATH_MAX];
        const ssize_t length = ::readlink(native.constData(), target, sizeof target);
        if (length <= 0 || std::size_t(length) == sizeof target)
            return std::nullopt;
        // A relative link leads from its own folder; the system resolves the rest of the way.
        const QString next = QFile::decodeName(QByteArray(target, length));
        current = QDir::isAbsolutePath(next) ? next : QFileInfo(current).path() + QLatin1Char('/') + next;
    }
    return std::nullopt;
}

} // namespace

QString SettingsFilePath(const QString& app) {
    return QDir(ConfigFolder()).filePath(QStringLiteral("kvo-settings/") + app + QStringLiteral(".ini"));
}

QString GetSetting(const QString& app, const QString& section, const QString& key) {
    // A pipe, a device or a folder under the name is refused without waiting on it or opening it, and
    // reads, like a store that cannot be read, as no settings.
    const int fd = files::OpenRegularFd(AT_FDCWD, QFile::encodeName(SettingsFilePath(app)).constData(),
                                        files::FollowLinks::Yes);
    const std::optional<StoredText> stored = fd >= 0 ? ReadOpenStore(fd) : std::nullopt;
    if (!stored)
        return {};
    const QVariant value = IniText::Parse(stored->text).Value(KeyPath(section, key));
    // A value written by hand with commas reads back as a list; join it the way it was written.
    if (value.userType() == QMetaType::QStringList)
        return value.toStringList().join(QStringLiteral(", "));
    return value.toString();
}

bool SaveSetting(const QString& app, const QString& section, const QString& key, const QString& value) {
    const QString path = SettingsFilePath(app);
    // The first setting of a user makes the store's folder.
    if (!QDir().mkpath(QFileInfo(path).path()))
        return false;
    const std::optional<QString> target = SaveTarget(path);
    if (!target)
        return false;
    const QFileInfo where(*target);
    const files::FolderHandle folder = files::FolderHandle::Open(where.path());
    if (!folder.IsOpen())
        return false;
    const QByteArray name = QFile::encodeName(where.fileName());

    // The other settings of the file are kept, so a store that cannot be read is not replaced.
    std::optional<StoredText> stored;
    const int fd = files::OpenRegularFd(folder.Fd(), name.constData(), files::FollowLinks::No);
    if (fd >= 0)
        stored = ReadOpenStore(fd);
    else if (errno == ENOENT)
        stored = StoredText{};
    if (!stored)
        return false;
    IniText store = IniText::Parse(stored->text);
    store.SetValue(KeyPath(section, key), value);
    const QByteArray text = store.Text();

    // Written whole with the mode the file had (a new one gets the ordinary mode), and renamed over the
    // file only if a regular file or nothing still stands there. Only a swap in the instant between this
    // last look and the rename escapes it, which takes the right to write that folder anyway.
    files::NewFile file;
    if (!file.Open(folder.Fd(), name.toStdString(), stored->mode) ||
        !file.Write(text.constData(), std::size_t(text.size())))
        return false;
    const files::EntryKind standing = files::KindAt(folder.Fd(), name.constData());
    if (standing != files::EntryKind::None && standing != files::EntryKind::File)
        return false;
    return file.Commit();
}

} // namespace kvo::settings
