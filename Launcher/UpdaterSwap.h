#pragma once

#include <QString>

#include <functional>

namespace kvo::launcher {

// The new wizard as the update wizard leaves it in the install folder.
inline const QString StagedUpdaterExe = QStringLiteral("Upd_Updater.exe");

enum class SwapResult {
    Swapped,         // Updater.exe now holds the staged wizard; Upd_Updater.exe is gone
    NoStagedUpdater, // nothing staged: Updater.exe left as it was
    Refused,         // no whole, startable program under the staged name (a link, a folder, a pipe, a
                     // file its owner may not start, an empty one, ...): it was removed where that is
                     // safe, and Updater.exe left as it was
    Failed,          // the staged file could not take the name: Updater.exe left as it was, except where
                     // the file system cannot exchange two names (see SwapStagedUpdater)
};

// Gives the staged Upd_Updater.exe of the folder the name Updater.exe, only when it is a whole,
// startable program: a regular file of its own (no link, no second name for a file elsewhere), not
// empty, that its owner may start and that runs with the rights of whoever starts it. Anything else
// would leave no updater that starts, and no later update could run.
//
// What is refused under the staged name is never installed and never followed: a link is removed as a
// link (what it points to stays as it is), as is a pipe, a device, a socket or a file that is no
// startable program (another name of it elsewhere stays); an empty folder is removed, a folder with
// anything in it is left whole, since what is inside is not ours to delete.
//
// The file that was looked at is the file installed: the two names are exchanged in one step, so at
// every moment one of the two wizards stands under the name Updater.exe, and then the file now under
// Updater.exe is looked at again through the handle held since the first look. Anything else found
// there (a link or another file put under the staged name in between) is exchanged back at once and
// refused. The old wizard, now under the staged name, is removed, and the folder put on the disk.
//
// Where no Updater.exe stands, or the file system cannot exchange two names, the staged name is renamed
// over Updater.exe instead; something put under the staged name in between is then found afterwards and
// reported as a failure, but it has taken the name Updater.exe.
SwapResult SwapStagedUpdater(const QString& folder);

// Runs once the staged file has been looked at and found startable, right before it takes the name
// Updater.exe; empty: nothing. For tests, which change the install folder at that moment.
void SetBeforeSwapHookForTesting(std::function<void()> hook);

} // namespace kvo::launcher
