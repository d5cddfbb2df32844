#include "platform/files/FolderHandle.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace kvo::files {
namespace {

constexpr int FolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK;
// Rounds of remove-and-make for a sub-folder whose name others change at the same time.
constexpr int ChildAttempts = 4;

} // namespace

FolderHandle::~FolderHandle() {
    if (fd_ >= 0)
        ::close(fd_);
}

FolderHandle::FolderHandle(FolderHandle&& other) noexcept : fd_(other.fd_), path_(std::move(other.path_)) {
    other.fd_ = -1;
}

FolderHandle& FolderHandle::operator=(FolderHandle&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = other.fd_;
        path_ = std::move(other.path_);
        other.fd_ = -1;
    }
    return *this;
}

QByteArray FolderHandle::Native(const QString& name) {
    return QFile::encodeName(name);
}

FolderHandle FolderHandle::Open(const QString& path) {
    const int fd = ::open(Native(path).constData(), FolderFlags);
    return fd >= 0 ? FolderHandle(fd, path) : FolderHandle();
}

FolderHandle FolderHandle::OpenChild(const QString& name, bool create) const {
    const QByteArray native = Native(name);
    for (int attempt = 0; attempt < ChildAttempts; ++attempt) {
        const int fd = ::openat(fd_, native.constData(), FolderFlags | O_NOFOLLOW);
        if (fd >= 0)
            return FolderHandle(fd, PathOf(name));
        if (!create)
            return {};
        if (errno == ENOENT) {
            if (::mkdirat(fd_, native.constData(), 0777) != 0 && errno != EEXIST)
                return {};
        } else if (errno == ELOOP || errno == ENOTDIR) {
            // A link (to a folder or anywhere) or a file: removed as itself, never followed.
            if (::unlinkat(fd_, native.constData(), 0) != 0 && errno != ENOENT)
                return {};
        } else {
            return {};
        }
    }
    return {};
}

QString FolderHandle::PathOf(const QString& name) const {
    return QDir::toNativeSeparators(QDir(path_).filePath(name));
}

EntryKind FolderHandle::KindOf(const QString& name) const {
    return KindAt(fd_, Native(name).constData());
}

bool FolderHandle::Holds(const QString& name, const FolderHandle& other) const {
    struct stat entry {};
    struct stat held {};
    return ::fstatat(fd_, Native(name).constData(), &entry, AT_SYMLINK_NOFOLLOW) == 0 &&
           ::fstat(other.fd_, &held) == 0 && entry.st_dev == held.st_dev && entry.st_ino == held.st_ino;
}

bool FolderHandle::Clear(const QString& name) const {
    switch (KindOf(name)) {
    case EntryKind::None:
        return true;
    case EntryKind::Unknown:
        return false;
    case EntryKind::Folder:
        // Removes nothing but an empty folder.
        return ::unlinkat(fd_, Native(name).constData(), AT_REMOVEDIR) == 0 || errno == ENOENT;
    default:
        return ::unlinkat(fd_, Native(name).constData(), 0) == 0 || errno == ENOENT;
    }
}

bool FolderHandle::RemoveEmptyFolder(const QString& name) const {
    switch (KindOf(name)) {
    case EntryKind::Folder:
        // Removes nothing but an empty folder; a link under the name is no folder (ENOTDIR).
        return ::unlinkat(fd_, Native(name).constData(), AT_REMOVEDIR) == 0 || errno == ENOENT;
    case EntryKind::Unknown:
        return false;
    default:
        return true;
    }
}

int FolderHandle::OpenRegularFile(const QString& name) const {
    return OpenRegularFd(fd_, Native(name).constData(), FollowLinks::No);
}

bool FolderHandle::Rename(const QString& from, const QString& to) const {
    return ::renameat(fd_, Native(from).constData(), fd_, Native(to).constData()) == 0;
}

bool FolderHandle::Sync() const {
    return ::fsync(fd_) == 0;
}

} // namespace kvo::files
