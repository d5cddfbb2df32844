#include "platform/inet/DownloadFile.h"

#include "platform/files/Descriptor.h"

#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kvo::inet {
namespace {

// Enough tries that only a folder that refuses every name ends them.
constexpr int NameAttempts = 64;
// Read and write for everyone before the umask, as a file made by any ordinary program.
constexpr mode_t NewFileMode = 0666;

QByteArray TemporaryName(const QByteArray& name) {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray temporary = name + '.';
    for (int i = 0; i < 6; ++i)
        temporary += letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)];
    return temporary;
}

} // namespace

DownloadFile::~DownloadFile() {
    Cancel();
    if (folderFd_ >= 0)
        ::close(folderFd_);
}

bool DownloadFile::Fail() {
    if (error_ == 0)
        error_ = errno != 0 ? errno : EIO;
    return false;
}

bool DownloadFile::Open(int folderFd, const QByteArray& name) {
    folderFd_ = folderFd;
    name_ = name;
    if (folderFd_ < 0 || name.isEmpty() || name.contains('/') || name == "." || name == "..") {
        errno = EINVAL;
        return Fail();
    }
    // Unnamed until it is complete: a transfer that breaks, or a process that dies, leaves no file.
    fd_ = ::openat(folderFd_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, NewFileMode);
    if (fd_ >= 0)
        return true;
    // A file system without unnamed files: a temporary name that nothing stood under before.
    for (int attempt = 0; attempt < NameAttempts; ++attempt) {
        const QByteArray temporary = TemporaryName(name_);
        fd_ = ::openat(folderFd_, temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                       NewFileMode);
        if (fd_ >= 0) {
            temporaryName_ = temporary;
            return true;
        }
        if (errno != EEXIST)
            break;
    }
    return Fail();
}

bool DownloadFile::Write(const char* data, qint64 size) {
    if (fd_ < 0 || error_ != 0)
        return false;
    return files::WriteAll(fd_, data, std::size_t(size)) || Fail();
}

bool DownloadFile::NameUnnamedFile() {
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd_);
    for (int attempt = 0; attempt < NameAttempts; ++attempt) {
        const QByteArray temporary = TemporaryName(name_);
        int linked =
            ::linkat(AT_FDCWD, self.constData(), folderFd_, temporary.constData(), AT_SYMLINK_FOLLOW);
        // Without /proc the open file itself is linked, which needs more rights than a user may have.
        if (linked != 0 && errno == ENOENT)
            linked = ::linkat(fd_, "", folderFd_, temporary.constData(), AT_EMPTY_PATH);
        if (linked == 0) {
            temporaryName_ = temporary;
            return true;
        }
        if (errno != EEXIST)
            break;
    }
    return Fail();
}

bool DownloadFile::Commit() {
    if (fd_ < 0 || error_ != 0)
        return false;
    // On the disk before it has its name: after a power cut the name holds the whole file or nothing.
    if (::fsync(fd_) != 0 || (temporaryName_.isEmpty() && !NameUnnamedFile()) ||
        ::renameat(folderFd_, temporaryName_.constData(), folderFd_, name_.constData()) != 0) {
        Fail();
        Cancel();
        return false;
    }
    temporaryName_.clear();
    ::close(fd_);
    fd_ = -1;
    return true;
}

void DownloadFile::Cancel() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temporaryName_.isEmpty()) {
        ::unlinkat(folderFd_, temporaryName_.constData(), 0);
        temporaryName_.clear();
    }
}

} // namespace kvo::inet
