#include "Launcher/UpdaterSwap.h"

#include "platform/files/RegularFd.h"
#include "shared/FileNames.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace kvo::launcher {
namespace {

// The install folder, opened once: every step below names its entries relative to this handle.
class FolderHandle {
public:
    explicit FolderHandle(const QString& folder)
        : fd_(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
    ~FolderHandle() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FolderHandle(const FolderHandle&) = delete;
    FolderHandle& operator=(const FolderHandle&) = delete;

    int Fd() const { return fd_; }

private:
    int fd_;
};

// Takes away what stands under the staged name and is no wizard. unlinkat removes the name itself,
// never what a link points to; a folder goes only when it is empty (rmdir refuses any other).
void RemoveNonFile(int folderFd, const char* name, files::EntryKind kind) {
    const int flags = kind == files::EntryKind::Folder ? AT_REMOVEDIR : 0;
    if (::unlinkat(folderFd, name, flags) != 0)
        qWarning("Restart: %s is no file and stays: %s", name, std::strerror(errno));
}

} // namespace

SwapResult SwapStagedUpdater(const QString& folder) {
    const FolderHandle install(folder);
    if (install.Fd() < 0)
        return SwapResult::Failed;
    const QByteArray staged = QFile::encodeName(StagedUpdaterExe);
    const QByteArray installed = QFile::encodeName(UpdaterExe);

    switch (const files::EntryKind kind = files::KindAt(install.Fd(), staged.constData())) {
    case files::EntryKind::None:
        return SwapResult::NoStagedUpdater;
    case files::EntryKind::File:
        break;
    case files::EntryKind::Unknown:
        return SwapResult::Failed;
    case files::EntryKind::Folder:
    case files::EntryKind::Other:
        RemoveNonFile(install.Fd(), staged.constData(), kind);
        return SwapResult::Refused;
    }

    // Deleting Updater.exe first and renaming afterwards would leave no wizard at all if the rename
    // failed or the process died in between; renaming over it replaces it in one step. The rename
    // moves the name itself and follows no link on either side.
    if (::renameat(install.Fd(), staged.constData(), install.Fd(), installed.constData()) != 0)
        return SwapResult::Failed;
    return SwapResult::Swapped;
}

} // namespace kvo::launcher
