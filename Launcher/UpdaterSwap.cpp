#include "Launcher/UpdaterSwap.h"

#include "shared/FileNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

namespace kvo::launcher {

SwapResult SwapStagedUpdater(const QString& folder) {
    const QString staged = QDir(folder).filePath(StagedUpdaterExe);
    const QString installed = QDir(folder).filePath(UpdaterExe);
    const QFileInfo stagedInfo(staged);
    if (!stagedInfo.exists() && !stagedInfo.isSymLink())
        return SwapResult::NoStagedUpdater;
    if (!stagedInfo.isFile())
        return SwapResult::Failed;

    // Deleting Updater.exe first and renaming afterwards would leave no wizard at all if the rename
    // failed or the process died in between; renaming over it replaces it in one step (on Windows
    // std::filesystem::rename replaces an existing file as well).
    std::error_code error;
    std::filesystem::rename(QFile::encodeName(staged).toStdString(),
                            QFile::encodeName(installed).toStdString(), error);
    return error ? SwapResult::Failed : SwapResult::Swapped;
}

} // namespace kvo::launcher
