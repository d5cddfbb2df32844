#pragma once
// What stands under a name, and opening it only when it is a regular file: plain C++ over the POSIX
// calls, without Qt, so that the COM stand-in and the in-process server can use it as well.
//
// A name is looked up relative to a folder handle (an open folder's descriptor, or AT_FDCWD for the
// current folder and for absolute paths). Asking relative to a handle that was opened once keeps every
// later step in the same folder even when its path is replaced by a link meanwhile.

#include <fcntl.h>

namespace kvo::files {

// What stands under a name, the name itself looked at and not what it may point to.
enum class EntryKind {
    None,    // nothing stands under the name
    File,    // a regular file
    Folder,  // a real folder
    Other,   // a symbolic link (to anything, or dangling), a FIFO, a device, a socket
    Unknown, // the look itself failed (no permission, an I/O error): an error, never "nothing there";
             // errno tells why
};

// Looks at the last part of `name` without following it (fstatat with AT_SYMLINK_NOFOLLOW); folders
// on the way to it, when `name` has any, are followed as usual.
EntryKind KindAt(int folderFd, const char* name);

enum class FollowLinks { Yes, No };

// Opens a regular file for reading and returns its descriptor (close-on-exec, blocking), or -1 with
// errno set:
//   ENOENT  nothing stands under the name;
//   ELOOP   the name is a symbolic link and `follow` is No;
//   EISDIR  a folder;
//   EINVAL  a FIFO, a device or a socket; with `follow` No also a name that has a "/" in it, since
//           the folders on its way could be links (open them as a folder handle first);
//   other   what open or fstat said (EACCES, ...).
// A pipe that nobody writes to never makes it wait: the kind is looked at before the open, so a device
// is not opened at all, and decided on what was opened, so a name replaced between the two is refused
// all the same (the open does not wait, and the result is closed again at once).
int OpenRegularFd(int folderFd, const char* name, FollowLinks follow);

} // namespace kvo::files
