#include "platform/files/RegularFile.h"

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <QFileInfo>
#endif

namespace kvo::files {

#ifdef Q_OS_UNIX

std::unique_ptr<QFile> OpenRegularFile(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    struct stat named {};
    if (native.isEmpty() || ::stat(native.constData(), &named) != 0 || !S_ISREG(named.st_mode))
        return nullptr;
    // The path may have been replaced since: open without waiting, and look at what was opened.
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    auto file = std::make_unique<QFile>();
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return nullptr;
    }
    return file;
}

#else

std::unique_ptr<QFile> OpenRegularFile(const QString& path) {
    if (!QFileInfo(path).isFile())
        return nullptr;
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::ReadOnly))
        return nullptr;
    return file;
}

#endif

} // namespace kvo::files
