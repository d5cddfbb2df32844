#pragma once

#include <QString>

namespace kvo::launcher {

// The new wizard as the update wizard leaves it in the install folder.
inline const QString StagedUpdaterExe = QStringLiteral("Upd_Updater.exe");

enum class SwapResult {
    Swapped,         // Updater.exe now holds the staged wizard; Upd_Updater.exe is gone
    NoStagedUpdater, // nothing staged: Updater.exe left as it was
    Failed,          // the staged file could not take the name: Updater.exe left as it was
};

// Gives the staged Upd_Updater.exe of the folder the name Updater.exe. The new file is renamed over
// the old one in one step, so at every moment one of the two stands under the name Updater.exe.
SwapResult SwapStagedUpdater(const QString& folder);

} // namespace kvo::launcher
