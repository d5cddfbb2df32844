#pragma once
// Watches what this process puts on the disk. A test program that compiles SyncProbe.cpp defines
// fsync itself: each call is passed on to the C library unchanged, and while a probe lives it notes
// what was synced and what stood under the probe's watched name at that moment. So a test can tell a
// file synced before it took its name, and a folder synced after the name was given.

#include <QString>

#include <mutex>
#include <sys/stat.h>
#include <vector>

namespace kvo::test {

// The device and inode of a file or folder; all zero for nothing.
struct Inode {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const Inode&) const = default;
};

// What stands at `path` (a link as itself); zero when nothing does.
Inode InodeAt(const QString& path);

class SyncProbe {
public:
    // Watches the name `path` from now on, until the probe goes away. One probe at a time.
    explicit SyncProbe(const QString& path);
    ~SyncProbe();
    SyncProbe(const SyncProbe&) = delete;
    SyncProbe& operator=(const SyncProbe&) = delete;

    // Whether `file` was synced while the watched name did not yet stand for it.
    bool SyncedBeforeNamed(const Inode& file) const;
    // Whether the folder `folder` was synced while the watched name stood for `file`.
    bool FolderSyncedWhileNamed(const Inode& folder, const Inode& file) const;

    // Called by the fsync of the test program for each descriptor synced.
    static void Note(int fd);

private:
    struct Sync {
        Inode synced;
        bool folder;
        Inode underName;
    };
    QByteArray path_;
    mutable std::mutex mutex_;
    std::vector<Sync> syncs_;
};

} // namespace kvo::test
