/*
 * Looks at, removes and creates entries without following symbolic links, using std::filesystem
 * with error codes so that nothing throws; both removal and creation decide by KindOf.
 */
#include "Updater/LinkSafeFiles.h"

#include <QFile>

#include <filesystem>
#include <system_error>

namespace kvo::updater {
namespace {

namespace fs = std::filesystem;

fs::path NativePath(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

} // namespace

EntryKind KindOf(const QString& path) {
    std::error_code error;
    // symlink_status looks at a link itself; a look that fails reports none, so an unreadable
    // entry also counts as EntryKind::None.
    const fs::file_status status = fs::symlink_status(NativePath(path), error);
    switch (status.type()) {
    case fs::file_type::not_found:
    case fs::file_type::none:
        return EntryKind::None;
    case fs::file_type::regular:
        return EntryKind::File;
    case fs::file_type::directory:
        return EntryKind::Folder;
    default:
        return EntryKind::Other;
    }
}

bool RemoveUnlessFolder(const QString& path) {
    const EntryKind kind = KindOf(path);
    // A real folder is never deleted here, and an empty name counts as success.
    if (kind == EntryKind::None || kind == EntryKind::Folder)
        return true;
    // remove() unlinks the name itself; for a link that is the link, never what it points to.
    std::error_code error;
    fs::remove(NativePath(path), error);
    if (error)
        qWarning("Update: cannot remove %s: %s", qUtf8Printable(path), error.message().c_str());
    return !error;
}

bool MakeRealFolder(const QString& path) {
    if (KindOf(path) == EntryKind::Folder)
        return true;
    if (!RemoveUnlessFolder(path))
        return false;
    std::error_code error;
    fs::create_directory(NativePath(path), error);
    if (error) {
        qWarning("Update: cannot create the folder %s: %s", qUtf8Printable(path), error.message().c_str());
        return false;
    }
    // The final look confirms that a real folder stands there now, not only that creation reported
    // no error.
    return KindOf(path) == EntryKind::Folder;
}

} // namespace kvo::updater
