#include "platform/files/RegularFile.h"

#include <cerrno>
#include <unistd.h>

namespace kvo::files {
namespace {

std::unique_ptr<QFile> FileOn(int folderFd, const QString& name, FollowLinks follow) {
    const QByteArray native = QFile::encodeName(name);
    if (native.isEmpty()) {
        errno = ENOENT;
        return nullptr;
    }
    const int fd = OpenRegularFd(folderFd, native.constData(), follow);
    if (fd < 0)
        return nullptr;
    auto file = std::make_unique<QFile>();
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        errno = EIO;
        return nullptr;
    }
    return file;
}

} // namespace

std::unique_ptr<QFile> OpenRegularFile(const QString& path) {
    return FileOn(AT_FDCWD, path, FollowLinks::Yes);
}

std::unique_ptr<QFile> OpenRegularFileAt(int folderFd, const QString& name) {
    return FileOn(folderFd, name, FollowLinks::No);
}

} // namespace kvo::files
