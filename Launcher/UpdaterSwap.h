#pragma once

#include <QString>

namespace kvo::launcher {

// The new wizard as the update wizard leaves it in the install folder.
inline const QString StagedUpdaterExe = QStringLiteral("Upd_Updater.exe");

enum class SwapResult {
    Swapped,         // Updater.exe now holds the staged wizard; Upd_Updater.exe is gone
    NoStagedUpdater, // nothing staged: Updater.exe left as it was
    Refused,         // no regular file under the staged name (a link, a folder, a pipe, ...): it was
                     // removed where that is safe, and Updater.exe left as it was
    Failed,          // the staged file could not take the name: Updater.exe left as it was
};

// Gives the staged Upd_Updater.exe of the folder the name Updater.exe, only when it is a regular file
// itself. The new file is renamed over the old one in one step, so at every moment one of the two
// stands under the name Updater.exe.
//
// Anything else under the staged name is never installed and never followed: a link is removed as a
// link (what it points to stays as it is), as is a pipe, a device or a socket; an empty folder is
// removed, a folder with anything in it is left whole, since what is inside is not ours to delete.
SwapResult SwapStagedUpdater(const QString& folder);

} // namespace kvo::launcher
