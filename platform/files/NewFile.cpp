#include "platform/files/NewFile.h"

#include "platform/files/Descriptor.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace kvo::files {
namespace {

// Enough tries that only a folder that refuses every name ends them.
constexpr int NameAttempts = 64;
// What a file is made with before it has its final mode: its owner's only.
constexpr mode_t PrivateMode = 0600;
// Read and write for everyone before the umask, as a file made by any ordinary program.
constexpr mode_t OrdinaryMode = 0666;

std::string TemporaryName(const std::string& name) {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, sizeof letters - 2);
    std::string temporary = TemporaryPrefix + name + '.';
    for (int i = 0; i < 6; ++i)
        temporary += letters[pick(random)];
    return temporary;
}

bool IsPlainName(const std::string& name) {
    return !name.empty() && name.find('/') == std::string::npos && name != "." && name != "..";
}

bool NamedOnly() {
    const char* value = std::getenv(NamedOnlyVariable);
    return value != nullptr && *value != '\0';
}

} // namespace

bool IsTemporaryName(const std::string& entry) {
    return entry.size() > sizeof TemporaryPrefix - 1 && entry.starts_with(TemporaryPrefix);
}

bool RemoveTemporaryFiles(int folderFd) {
    // A descriptor of its own, so that reading the folder moves no offset of the caller's.
    const int listFd = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0)
        return false;
    DIR* listing = ::fdopendir(listFd);
    if (listing == nullptr) {
        const int error = errno;
        ::close(listFd);
        errno = error;
        return false;
    }
    bool removedAll = true;
    int error = 0;
    errno = 0;
    while (const dirent* entry = ::readdir(listing)) {
        if (!IsTemporaryName(entry->d_name))
            continue;
        struct stat found {};
        if (::fstatat(folderFd, entry->d_name, &found, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT) {
                removedAll = false;
                error = errno;
            }
        } else if (S_ISREG(found.st_mode) && ::unlinkat(folderFd, entry->d_name, 0) != 0 && errno != ENOENT) {
            removedAll = false;
            error = errno;
        }
        errno = 0;
    }
    if (errno != 0) {
        removedAll = false;
        error = errno;
    }
    ::closedir(listing);
    errno = error;
    return removedAll;
}

NewFile::~NewFile() {
    Abandon();
}

bool NewFile::Fail() {
    if (error_ == 0)
        error_ = errno != 0 ? errno : EIO;
    return false;
}

bool NewFile::Open(int folderFd, const std::string& name, std::optional<mode_t> mode) {
    Abandon();
    folderFd_ = folderFd;
    name_ = name;
    mode_ = mode;
    error_ = 0;
    if (folderFd_ < 0 || !IsPlainName(name)) {
        errno = EINVAL;
        return Fail();
    }
    // A file with a mode of its own is its owner's alone until it gets it.
    const mode_t openMode = mode ? PrivateMode : OrdinaryMode;
    // Unnamed until it is complete: a write that breaks off, or a process that dies, leaves nothing.
    if (!NamedOnly())
        fd_ = ::openat(folderFd_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, openMode);
    // A file system without unnamed files: a temporary name that nothing stood under before.
    for (int attempt = 0; fd_ < 0 && attempt < NameAttempts; ++attempt) {
        const std::string temporary = TemporaryName(name_);
        fd_ = ::openat(folderFd_, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                       openMode);
        if (fd_ >= 0)
            temporaryName_ = temporary;
        else if (errno != EEXIST)
            break;
    }
    struct stat made {};
    if (fd_ < 0 || ::fstat(fd_, &made) != 0) {
        Fail();
        Abandon();
        return false;
    }
    identity_ = {made.st_dev, made.st_ino};
    return true;
}

bool NewFile::Write(const char* data, std::size_t size) {
    if (fd_ < 0 || error_ != 0)
        return false;
    return WriteAll(fd_, data, size) || Fail();
}

bool NewFile::NameUnnamedFile() {
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    for (int attempt = 0; attempt < NameAttempts; ++attempt) {
        const std::string temporary = TemporaryName(name_);
        int linked = ::linkat(AT_FDCWD, self.c_str(), folderFd_, temporary.c_str(), AT_SYMLINK_FOLLOW);
        // Without /proc the open file itself is linked, which needs more rights than a user may have.
        if (linked != 0 && errno == ENOENT)
            linked = ::linkat(fd_, "", folderFd_, temporary.c_str(), AT_EMPTY_PATH);
        if (linked == 0) {
            temporaryName_ = temporary;
            return true;
        }
        if (errno != EEXIST)
            break;
    }
    return false;
}

bool NewFile::Commit() {
    if (fd_ < 0 || error_ != 0)
        return false;
    // Mode and bytes on the disk before the file has its name: after a power cut or a kill the name
    // holds the whole file, as startable as it is meant to be, or what stood there before.
    const bool ready = (!mode_ || ::fchmod(fd_, *mode_) == 0) && ::fsync(fd_) == 0 &&
                       (!temporaryName_.empty() || NameUnnamedFile()) &&
                       ::renameat(folderFd_, temporaryName_.c_str(), folderFd_, name_.c_str()) == 0;
    if (!ready) {
        Fail();
        Abandon();
        return false;
    }
    temporaryName_.clear();
    CloseFile();
    // The rename itself on the disk as well.
    return ::fsync(folderFd_) == 0 || Fail();
}

void NewFile::CloseFile() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

void NewFile::Abandon() {
    const int error = errno;
    CloseFile();
    if (!temporaryName_.empty()) {
        ::unlinkat(folderFd_, temporaryName_.c_str(), 0);
        temporaryName_.clear();
    }
    errno = error;
}

bool WriteWholeFile(int folderFd, const std::string& name, const char* data, std::size_t size,
                    std::optional<mode_t> mode) {
    NewFile file;
    if (file.Open(folderFd, name, mode) && file.Write(data, size) && file.Commit())
        return true;
    errno = file.Error();
    return false;
}

} // namespace kvo::files
