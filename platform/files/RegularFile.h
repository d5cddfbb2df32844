#pragma once
// Opening files whose kind is not known in advance, for Qt code: only a regular file is read, and
// nothing waits on a pipe or a device that stands where a file was expected. The kinds, and the same
// opener without Qt, are in RegularFd.h.

#include "platform/files/RegularFd.h"

#include <QFile>
#include <QString>
#include <memory>

namespace kvo::files {

// Opens a file for reading only when it is a regular file; a link to one counts (it is followed). A
// pipe, a device, a socket or a folder is refused without waiting on it. Null when the path is no
// regular file or cannot be opened; errno then tells why, as for OpenRegularFd.
std::unique_ptr<QFile> OpenRegularFile(const QString& path);

// The same for one name in an open folder (a folder handle, or AT_FDCWD), which is never followed: a
// link under the name is refused (ELOOP), whatever it points to, and so is a name with a "/" in it
// (EINVAL).
std::unique_ptr<QFile> OpenRegularFileAt(int folderFd, const QString& name);

} // namespace kvo::files
