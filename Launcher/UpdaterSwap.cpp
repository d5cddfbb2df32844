#include "Launcher/UpdaterSwap.h"

#include "platform/files/FolderHandle.h"
#include "shared/FileNames.h"

#include <cerrno>
#include <cstring>

namespace kvo::launcher {

SwapResult SwapStagedUpdater(const QString& folder) {
    // The install folder, opened once: every step below names its entries relative to this handle.
    const files::FolderHandle install = files::FolderHandle::Open(folder);
    if (!install.IsOpen())
        return SwapResult::Failed;

    switch (install.KindOf(StagedUpdaterExe)) {
    case files::EntryKind::None:
        return SwapResult::NoStagedUpdater;
    case files::EntryKind::File:
        break;
    case files::EntryKind::Unknown:
        return SwapResult::Failed;
    case files::EntryKind::Folder:
    case files::EntryKind::Other:
        // No wizard: the name itself goes, never what a link points to; a folder only when empty.
        if (!install.Clear(StagedUpdaterExe))
            qWarning("Restart: %s is no file and stays: %s", qUtf8Printable(install.PathOf(StagedUpdaterExe)),
                     std::strerror(errno));
        return SwapResult::Refused;
    }

    // Deleting Updater.exe first and renaming afterwards would leave no wizard at all if the rename
    // failed or the process died in between; renaming over it replaces it in one step. The rename
    // moves the name itself and follows no link on either side.
    return install.Rename(StagedUpdaterExe, UpdaterExe) ? SwapResult::Swapped : SwapResult::Failed;
}

} // namespace kvo::launcher
