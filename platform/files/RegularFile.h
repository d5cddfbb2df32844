#pragma once

#include <QFile>
#include <QString>
#include <memory>

namespace kvo::files {

// Opens a file for reading only when it is a regular file (a link to one counts). A pipe, a device, a
// socket or a folder is refused without being opened: reading a pipe waits for a writer that may never
// come, and a device may never end or may act on being opened. Null when the path is no regular file
// or cannot be opened.
std::unique_ptr<QFile> OpenRegularFile(const QString& path);

} // namespace kvo::files
