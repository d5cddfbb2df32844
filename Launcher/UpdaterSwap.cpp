#include "Launcher/UpdaterSwap.h"

#include "platform/files/FolderHandle.h"
#include "platform/files/StartableProgram.h"
#include "shared/FileNames.h"
#include "shared/UpdateLimits.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace kvo::launcher {
namespace {

std::function<void()>& BeforeSwapHook() {
    static std::function<void()> hook;
    return hook;
}

// What is refused goes as itself, a folder only when empty.
SwapResult Refuse(const files::FolderHandle& install, const char* what) {
    qWarning("Restart: %s is %s and is not installed", qUtf8Printable(install.PathOf(StagedUpdaterExe)),
             what);
    if (!install.Clear(StagedUpdaterExe))
        qWarning("Restart: %s stays: %s", qUtf8Printable(install.PathOf(StagedUpdaterExe)),
                 std::strerror(errno));
    return SwapResult::Refused;
}

SwapResult Fail(const files::FolderHandle& install, const char* step, const QString& name = UpdaterExe) {
    qWarning("Restart: cannot %s %s: %s", step, qUtf8Printable(install.PathOf(name)), std::strerror(errno));
    return SwapResult::Failed;
}

// What stands under Updater.exe now is the held program itself, and still a startable one.
bool IsInstalled(const files::FolderHandle& install, const files::HeldProgram& program) {
    if (!program.StandsAt(install.Fd(), QFile::encodeName(UpdaterExe).constData())) {
        qWarning("Restart: %s is not the wizard looked at", qUtf8Printable(install.PathOf(UpdaterExe)));
        return false;
    }
    if (const files::ProgramFault fault = program.Fault(MaxReleaseFileSize);
        fault != files::ProgramFault::None) {
        qWarning("Restart: the wizard is %s by now", files::DescribeProgramFault(fault));
        return false;
    }
    return true;
}

SwapResult Installed(const files::FolderHandle& install) {
    // The old wizard, now under the staged name, is of no further use.
    if (!install.Clear(StagedUpdaterExe))
        qWarning("Restart: the old wizard stays as %s: %s", qUtf8Printable(install.PathOf(StagedUpdaterExe)),
                 std::strerror(errno));
    // The new names on the disk, so that a power cut does not bring the old wizard back.
    if (!install.Sync())
        qWarning("Restart: cannot sync %s: %s", qUtf8Printable(install.Path()), std::strerror(errno));
    return SwapResult::Swapped;
}

} // namespace

void SetBeforeSwapHookForTesting(std::function<void()> hook) {
    BeforeSwapHook() = std::move(hook);
}

SwapResult SwapStagedUpdater(const QString& folder) {
    // The install folder, opened once: every step below names its entries relative to this handle.
    const files::FolderHandle install = files::FolderHandle::Open(folder);
    if (!install.IsOpen())
        return SwapResult::Failed;
    const QByteArray staged = QFile::encodeName(StagedUpdaterExe);
    const QByteArray updater = QFile::encodeName(UpdaterExe);

    // The staged entry itself, held from here on: every later look is at this very file.
    const files::HeldProgram program = files::HeldProgram::Open(install.Fd(), staged.constData());
    if (!program.IsHeld())
        return errno == ENOENT ? SwapResult::NoStagedUpdater : Fail(install, "look at", StagedUpdaterExe);
    switch (const files::ProgramFault fault = program.Fault(MaxReleaseFileSize)) {
    case files::ProgramFault::None:
        break;
    case files::ProgramFault::LookFailed:
        return Fail(install, "look at", StagedUpdaterExe);
    default:
        return Refuse(install, files::DescribeProgramFault(fault));
    }

    if (BeforeSwapHook())
        BeforeSwapHook()();

    switch (install.KindOf(UpdaterExe)) {
    case files::EntryKind::Folder: // not ours to move away
        errno = EISDIR;
        return Fail(install, "replace");
    case files::EntryKind::Unknown:
        return Fail(install, "look at");
    case files::EntryKind::None:
        break;
    default:
        // One step that puts each wizard under the other's name: Updater.exe is never without one.
        if (::renameat2(install.Fd(), staged.constData(), install.Fd(), updater.constData(),
                        RENAME_EXCHANGE) == 0) {
            if (IsInstalled(install, program))
                return Installed(install);
            // Something else took the staged name after the look: the old wizard goes back at once.
            if (::renameat2(install.Fd(), staged.constData(), install.Fd(), updater.constData(),
                            RENAME_EXCHANGE) != 0)
                return Fail(install, "put the old wizard back as");
            return Refuse(install, "changed since it was looked at");
        }
        // EINVAL: a file system that cannot exchange two names (NFS, some FUSE file systems).
        if (errno != EINVAL)
            return Fail(install, "replace");
        break;
    }

    // Renaming over Updater.exe replaces it in one step as well, but with whatever stands under the
    // staged name by then: that can only be looked at afterwards.
    if (::renameat(install.Fd(), staged.constData(), install.Fd(), updater.constData()) != 0)
        return Fail(install, "replace");
    return IsInstalled(install, program) ? Installed(install) : SwapResult::Failed;
}

} // namespace kvo::launcher
