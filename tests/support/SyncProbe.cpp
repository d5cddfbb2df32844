/*
 * The probe registers itself in one process-wide atomic pointer, which the replacement fsync reads
 * through Note. Each noted sync records the synced inode, whether it was a folder, and what lstat
 * found under the watched name. The two queries scan that record under the mutex.
 */
#include "tests/support/SyncProbe.h"

#include <QFile>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <dlfcn.h>

namespace kvo::test {
namespace {

std::atomic<SyncProbe*> activeProbe{nullptr};

} // namespace

Inode InodeAt(const QString& path) {
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    // A failed lstat leaves the all-zero Inode.
    return {info.st_dev, info.st_ino};
}

SyncProbe::SyncProbe(const QString& path) : path_(QFile::encodeName(path)) {
    activeProbe = this;
}

SyncProbe::~SyncProbe() {
    activeProbe = nullptr;
}

bool SyncProbe::SyncedBeforeNamed(const Inode& file) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::any_of(syncs_.begin(), syncs_.end(), [&](const Sync& sync) {
        // A sync made while nothing stood under the watched name also counts, since underName is
        // then zero.
        return !sync.folder && sync.synced == file && !(sync.underName == file);
    });
}

bool SyncProbe::FolderSyncedWhileNamed(const Inode& folder, const Inode& file) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::any_of(syncs_.begin(), syncs_.end(), [&](const Sync& sync) {
        return sync.folder && sync.synced == folder && sync.underName == file;
    });
}

void SyncProbe::Note(int fd) {
    SyncProbe* probe = activeProbe;
    if (probe == nullptr)
        return;
    // errno is saved and restored so that the probe's own fstat and lstat cannot change what the
    // caller sees after a successful fsync, which leaves errno alone.
    const int error = errno;
    struct stat synced {};
    if (::fstat(fd, &synced) == 0) {
        struct stat named {};
        const Inode underName =
            ::lstat(probe->path_.constData(), &named) == 0 ? Inode{named.st_dev, named.st_ino} : Inode{};
        std::lock_guard<std::mutex> lock(probe->mutex_);
        probe->syncs_.push_back({{synced.st_dev, synced.st_ino}, S_ISDIR(synced.st_mode), underName});
    }
    errno = error;
}

} // namespace kvo::test

// Every fsync of the program comes here first and then goes on to the C library's.
extern "C" int fsync(int fd) {
    using Fsync = int (*)(int);
    // The C library's fsync is looked up once, on the first call, as the next definition after
    // this one in the search order.
    static const auto next = reinterpret_cast<Fsync>(::dlsym(RTLD_NEXT, "fsync"));
    kvo::test::SyncProbe::Note(fd);
    return next(fd);
}
