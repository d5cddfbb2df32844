#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace kvo::inet {

// A download being written into a folder that is held open. The file is made new (unnamed where the
// file system allows it, otherwise under a fresh temporary name taken exclusively), so nothing that
// stands under any name of the folder is ever opened or written through, a link least of all. Commit
// puts the whole file, synced to the disk, under its name in one rename relative to the folder; a
// download that is not committed leaves nothing behind.
class DownloadFile {
public:
    DownloadFile() = default;
    ~DownloadFile();
    DownloadFile(const DownloadFile&) = delete;
    DownloadFile& operator=(const DownloadFile&) = delete;

    // Takes over `folderFd` (closed with the object) and makes the file for `name`, a plain name in
    // that folder. False, with Error() set, when the file cannot be made.
    bool Open(int folderFd, const QByteArray& name);
    // Writes all bytes or fails; after the first failure every later write fails too.
    bool Write(const char* data, qint64 size);
    // Syncs the file to the disk and gives it its name, replacing what stands there (a link as a
    // link). False, with Error() set, when any step fails; the file is gone then.
    bool Commit();
    // Removes what was written so far. Done by the destructor too.
    void Cancel();

    // The errno value of the first failure, 0 without one.
    int Error() const { return error_; }

private:
    bool Fail();
    // Gives the unnamed file a temporary name of its own in the folder.
    bool NameUnnamedFile();

    int folderFd_ = -1;
    int fd_ = -1;
    QByteArray name_;
    QByteArray temporaryName_; // empty while the file has no name
    int error_ = 0;
};

} // namespace kvo::inet
