#include "platform/files/RegularFd.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace kvo::files {
namespace {

// The errno for a kind that is no regular file.
int RefusalFor(mode_t mode) {
    return S_ISDIR(mode) ? EISDIR : EINVAL;
}

int Refuse(int error) {
    errno = error;
    return -1;
}

// Closes a descriptor that is given up, keeping the errno that says why.
int CloseAndRefuse(int fd, int error) {
    ::close(fd);
    return Refuse(error);
}

} // namespace

EntryKind KindAt(int folderFd, const char* name) {
    struct stat entry {};
    if (::fstatat(folderFd, name, &entry, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? EntryKind::None : EntryKind::Unknown;
    if (S_ISREG(entry.st_mode))
        return EntryKind::File;
    if (S_ISDIR(entry.st_mode))
        return EntryKind::Folder;
    return EntryKind::Other;
}

int OpenRegularFd(int folderFd, const char* name, FollowLinks follow) {
    const bool noFollow = follow == FollowLinks::No;
    if (name == nullptr || (noFollow && std::strchr(name, '/') != nullptr))
        return Refuse(EINVAL);

    // The look first, so that a device is never opened (opening one may act on it) and a link is
    // refused by name.
    struct stat named {};
    if (::fstatat(folderFd, name, &named, noFollow ? AT_SYMLINK_NOFOLLOW : 0) != 0)
        return -1;
    if (S_ISLNK(named.st_mode))
        return Refuse(ELOOP);
    if (!S_ISREG(named.st_mode))
        return Refuse(RefusalFor(named.st_mode));

    // The name may stand for something else by now: open without waiting on a pipe, without taking a
    // terminal, without following a link when asked not to, and decide on what was opened.
    const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (noFollow ? O_NOFOLLOW : 0);
    const int fd = ::openat(folderFd, name, flags);
    if (fd < 0)
        return -1;
    struct stat opened {};
    if (::fstat(fd, &opened) != 0)
        return CloseAndRefuse(fd, errno);
    if (!S_ISREG(opened.st_mode))
        return CloseAndRefuse(fd, RefusalFor(opened.st_mode));
    // Reads of a regular file never wait anyway; the callers get an ordinary blocking descriptor.
    const int status = ::fcntl(fd, F_GETFL);
    if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0)
        return CloseAndRefuse(fd, errno);
    return fd;
}

} // namespace kvo::files
