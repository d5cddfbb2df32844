#pragma once

#include <QString>

namespace kvo::updater {

// File operations on names of the install folder that never follow a symbolic link: a link found under
// one of the wizard's own names is removed as a link, so nothing outside the install folder is ever
// written or deleted through it.

// What stands under a name, the name itself looked at and not what it may point to.
enum class EntryKind {
    None,   // nothing
    File,   // a regular file
    Folder, // a real folder
    Other,  // a symbolic link (to anything, or dangling), a FIFO, a device, a socket
};
EntryKind KindOf(const QString& path);

// Removes what stands under the name unless it is a real folder; a link goes, its target stays. True
// when nothing but possibly a real folder is left under the name.
bool RemoveUnlessFolder(const QString& path);

// Makes the name a real folder: a link or anything else that stands there is removed first (never
// followed), then the folder is created. True when it is a real folder now.
bool MakeRealFolder(const QString& path);

} // namespace kvo::updater
