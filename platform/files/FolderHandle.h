#pragma once

#include "platform/files/RegularFd.h"

#include <QByteArray>
#include <QString>

namespace kvo::files {

// A folder held open. Every name given to it is one entry directly in that folder, looked at, made,
// renamed and removed there without following a link under the name: a link found under a name goes
// as a link, nothing is read, written or deleted where it points, and a folder
// whose path is replaced meanwhile is still the one that was opened. Failures leave errno set.
class FolderHandle {
public:
    FolderHandle() = default;
    ~FolderHandle();
    FolderHandle(FolderHandle&& other) noexcept;
    FolderHandle& operator=(FolderHandle&& other) noexcept;
    FolderHandle(const FolderHandle&) = delete;
    FolderHandle& operator=(const FolderHandle&) = delete;

    // The folder at `path`, links on the way followed: the install folder wherever the user put it.
    static FolderHandle Open(const QString& path);
    // The sub-folder `name`, never through a link. With `create`, whatever else stands under the name
    // (a link, a file, a FIFO) is removed as itself first, and a missing folder is made.
    FolderHandle OpenChild(const QString& name, bool create) const;

    bool IsOpen() const { return fd_ >= 0; }
    int Fd() const { return fd_; }
    // The path it was opened by, for messages and diagnostics.
    QString Path() const { return path_; }
    QString PathOf(const QString& name) const;

    EntryKind KindOf(const QString& name) const;
    // Whether the entry under `name` is `other` itself (and not a link to it, or another folder).
    bool Holds(const QString& name, const FolderHandle& other) const;
    // Removes what stands under the name unless it is a folder with something in it: a link or any
    // other non-folder as itself, an empty folder too. True when nothing stands there afterwards; a
    // failed look is a failure, never "nothing there".
    bool Clear(const QString& name) const;
    // Removes the name only when it is a folder and empty; true when no folder stands there afterwards.
    bool RemoveEmptyFolder(const QString& name) const;
    // Opens a regular file for reading, refusing a link, a FIFO, a device and a folder.
    int OpenRegularFile(const QString& name) const;
    // Gives an entry a new name in the same folder, replacing a file (a link as a link) standing there.
    bool Rename(const QString& from, const QString& to) const;
    // Puts the folder's entries (a rename among them) on the disk.
    bool Sync() const;

private:
    FolderHandle(int fd, const QString& path) : fd_(fd), path_(path) {}
    static QByteArray Native(const QString& name);

    int fd_ = -1;
    QString path_;
};

} // namespace kvo::files
