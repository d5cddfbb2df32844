#pragma once
// Making a file that appears under its name whole or not at all: plain C++ over the POSIX calls,
// without Qt, so that the COM stand-in can use it as well as the programs.
//
// Every file the programs write goes this one way: made new in a folder that is held open (unnamed
// where the file system allows it, otherwise under a temporary name that the clean-up recognises),
// written whole, given its mode on the open file, synced, then named by one rename in that folder, and
// the folder synced. Whenever the process dies, the final name holds either what stood there before or
// the whole new file with its final mode, never a part of it.

#include <cstddef>
#include <optional>
#include <string>
#include <sys/types.h>

namespace kvo::files {

// The temporary names of files being made start with this. Nothing else of ours is named so; a
// clean-up that finds such a name finds what a process that died while writing left behind.
inline constexpr char TemporaryPrefix[] = ".kvo-new-";

// Whether `entry` (a plain name in a folder) is a temporary name of a file being made.
bool IsTemporaryName(const std::string& entry);

// Removes every regular file of the folder whose name is a temporary name; a link, a folder or anything
// else under such a name stays, and nothing is followed. False, with errno set, when the folder cannot
// be read or a file cannot be removed (the others are removed all the same).
bool RemoveTemporaryFiles(int folderFd);

// The environment variable that, set to any non-empty value, makes every new file take the temporary
// name from the start, as on a file system without unnamed files (some FUSE and network file systems).
inline constexpr char NamedOnlyVariable[] = "KVO_FILES_NAMED_ONLY";

// The device and inode of a file, to tell the very file apart from anything put under its name later.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

class NewFile {
public:
    NewFile() = default;
    // Abandons a file that was not committed.
    ~NewFile();
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

    // Makes the file that is to stand under `name`, a plain name (no "/", not "." or "..") in the open
    // folder `folderFd`, which stays the caller's and must stay open until Commit or Abandon. With
    // `mode`, the file gets exactly that mode before it is named; without, 0666 less the umask, as any
    // file an ordinary program makes. False, with Error() set, when it cannot be made.
    bool Open(int folderFd, const std::string& name, std::optional<mode_t> mode = std::nullopt);
    // Writes all bytes or fails; after the first failure every later write fails too.
    bool Write(const char* data, std::size_t size);
    // Gives the file its mode, puts it on the disk, names it (replacing a file or a link, as itself,
    // that stands under the name; a folder refuses it) and puts the folder's new entry on the disk.
    // False, with Error() set, when any step fails: up to the rename nothing is left; a failure of the
    // folder's sync after it leaves the whole file named, but not known to be on the disk.
    bool Commit();
    // Removes what was written so far.
    void Abandon();

    // The errno value of the first failure, 0 without one.
    int Error() const { return error_; }
    // The file made, once it is open; after Commit, the file that now stands under the name.
    FileIdentity Identity() const { return identity_; }

private:
    bool Fail();
    // Gives an unnamed file a temporary name in the folder, so that a rename can put it in place.
    bool NameUnnamedFile();
    void CloseFile();

    int folderFd_ = -1;
    int fd_ = -1;
    std::string name_;
    std::string temporaryName_; // empty while the file has no name
    std::optional<mode_t> mode_;
    FileIdentity identity_;
    int error_ = 0;
};

// Makes the file `name` in the folder with all of `data` in one go, as NewFile does. False, with errno
// set, when any step fails.
bool WriteWholeFile(int folderFd, const std::string& name, const char* data, std::size_t size,
                    std::optional<mode_t> mode = std::nullopt);

} // namespace kvo::files
