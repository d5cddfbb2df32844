#pragma once
// Whether what stands under a name in a folder is a program that can take a program's place: plain C++
// over the POSIX calls, without Qt.

#include "platform/files/NewFile.h"

#include <cstdint>

namespace kvo::files {

// Why a file is no whole, startable program. What can be told from the file system alone, without a
// signature: the program as the one write operation leaves it is a regular file of its own (one name),
// with some bytes, that its owner may start, and that runs with the rights of whoever starts it.
enum class ProgramFault {
    None,          // a whole, startable program as far as the file system can tell
    Gone,          // nothing stands under the name any more
    NoRegularFile, // a link (to anything), a folder, a pipe, a device or a socket
    OtherNames,    // a second name for a file that lives elsewhere too, and could change there
    NotExecutable, // its owner may not start it (a copy given no mode yet, 0600)
    SetsIds,       // it would run with its owner's or group's rights, which no program of ours does
    Empty,         // no bytes at all
    TooLarge,      // larger than any program the update brings
    LookFailed,    // the look itself failed; errno tells why
};

// A few words for the log.
const char* DescribeProgramFault(ProgramFault fault);

// The entry under a name of a folder, held by a handle to the entry itself: a link is held as the link,
// nothing is followed or read, and nothing waits on a pipe. Every look goes through the handle, so it is
// always the same file, whatever is put under the name meanwhile.
class HeldProgram {
public:
    HeldProgram() = default;
    ~HeldProgram();
    HeldProgram(HeldProgram&& other) noexcept;
    HeldProgram& operator=(HeldProgram&& other) noexcept;
    HeldProgram(const HeldProgram&) = delete;
    HeldProgram& operator=(const HeldProgram&) = delete;

    // Holds what stands under `name`, a plain name in the open folder `folderFd`. Not held, with errno
    // set (ENOENT: nothing there), when it cannot be opened.
    static HeldProgram Open(int folderFd, const char* name);

    bool IsHeld() const { return fd_ >= 0; }
    // Looks at the held file now: its kind, names, mode and size as they are at this moment; a file of
    // more than `maxSize` bytes is no program of ours.
    ProgramFault Fault(std::int64_t maxSize) const;
    // The device and inode of the held file.
    FileIdentity Identity() const { return identity_; }
    // Whether the entry under `name` in the folder is the held file itself (not a link to it). False,
    // with errno set, when the look fails.
    bool StandsAt(int folderFd, const char* name) const;

private:
    int fd_ = -1;
    FileIdentity identity_;
};

} // namespace kvo::files
