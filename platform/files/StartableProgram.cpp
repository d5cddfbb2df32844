#include "platform/files/StartableProgram.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kvo::files {

const char* DescribeProgramFault(ProgramFault fault) {
    switch (fault) {
    case ProgramFault::None:
        return "a whole, startable program";
    case ProgramFault::Gone:
        return "gone";
    case ProgramFault::NoRegularFile:
        return "no regular file";
    case ProgramFault::OtherNames:
        return "a file with other names elsewhere";
    case ProgramFault::NotExecutable:
        return "not executable by its owner";
    case ProgramFault::SetsIds:
        return "set to run with its owner's or group's rights";
    case ProgramFault::Empty:
        return "empty";
    case ProgramFault::TooLarge:
        return "larger than any program";
    case ProgramFault::LookFailed:
        return "cannot be looked at";
    }
    return "?";
}

HeldProgram::~HeldProgram() {
    if (fd_ >= 0)
        ::close(fd_);
}

HeldProgram::HeldProgram(HeldProgram&& other) noexcept : fd_(other.fd_), identity_(other.identity_) {
    other.fd_ = -1;
}

HeldProgram& HeldProgram::operator=(HeldProgram&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = other.fd_;
        identity_ = other.identity_;
        other.fd_ = -1;
    }
    return *this;
}

HeldProgram HeldProgram::Open(int folderFd, const char* name) {
    HeldProgram held;
    if (name == nullptr || *name == '\0' || std::strchr(name, '/') != nullptr) {
        errno = EINVAL;
        return held;
    }
    // A handle to the entry itself (O_PATH): a link is not followed, and nothing is opened for reading,
    // so a pipe is never waited on.
    held.fd_ = ::openat(folderFd, name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
    struct stat info {};
    if (held.fd_ >= 0 && ::fstat(held.fd_, &info) != 0) {
        const int error = errno;
        ::close(held.fd_);
        held.fd_ = -1;
        errno = error;
    }
    if (held.fd_ >= 0)
        held.identity_ = {info.st_dev, info.st_ino};
    return held;
}

ProgramFault HeldProgram::Fault(std::int64_t maxSize) const {
    struct stat info {};
    if (fd_ < 0 || ::fstat(fd_, &info) != 0)
        return ProgramFault::LookFailed;
    if (!S_ISREG(info.st_mode))
        return ProgramFault::NoRegularFile;
    if (info.st_nlink == 0)
        return ProgramFault::Gone;
    if (info.st_nlink != 1)
        return ProgramFault::OtherNames;
    if (!(info.st_mode & S_IXUSR))
        return ProgramFault::NotExecutable;
    if (info.st_mode & (S_ISUID | S_ISGID))
        return ProgramFault::SetsIds;
    if (info.st_size <= 0)
        return ProgramFault::Empty;
    if (info.st_size > maxSize)
        return ProgramFault::TooLarge;
    return ProgramFault::None;
}

bool HeldProgram::StandsAt(int folderFd, const char* name) const {
    struct stat entry {};
    return fd_ >= 0 && ::fstatat(folderFd, name, &entry, AT_SYMLINK_NOFOLLOW) == 0 &&
           FileIdentity{entry.st_dev, entry.st_ino} == identity_;
}

} // namespace kvo::files
