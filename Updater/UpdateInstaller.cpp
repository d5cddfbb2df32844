#include "Updater/UpdateInstaller.h"

#include "platform/files/BoundedRead.h"
#include "platform/files/NewFile.h"
#include "shared/FileNames.h"
#include "shared/UpdateLimits.h"

#include <QDir>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kvo::updater {
namespace {

// What a program file gets when there is no earlier one to take the mode from.
constexpr mode_t ProgramMode = 0755;

InstallStepObserver& StepObserver() {
    static InstallStepObserver observer;
    return observer;
}

void Notify(InstallStep step, const Component& component) {
    if (StepObserver())
        StepObserver()(step, component);
}

} // namespace

void UpdateInstaller::SetStepObserver(InstallStepObserver observer) {
    StepObserver() = std::move(observer);
}

UpdateInstaller::UpdateInstaller(const QString& installFolder, const QString& publisherKey,
                                 UpdateFilesHandle updateFiles)
    : installFolderPath_(installFolder), installFolder_(files::FolderHandle::Open(installFolder)),
      publisherKey_(publisherKey), updateFiles_(std::move(updateFiles)) {
    if (!installFolder_.IsOpen()) {
        openError_ = errno;
        qWarning("Update: cannot open the install folder %s: %s", qUtf8Printable(installFolder),
                 std::strerror(errno));
    }
}

QString UpdateInstaller::InstallPath(const QString& fileName) const {
    return QDir(installFolderPath_).filePath(fileName);
}

QString UpdateInstaller::DownloadPath(const Component& component) const {
    return QDir(InstallPath(UpdateFilesFolder)).filePath(component.stagedFile);
}

bool UpdateInstaller::Fail(const files::FolderHandle& folder, const QString& name) {
    const int error = errno;
    // Only the install folder may have failed to open; its path is known all the same.
    const QString folderPath = QDir::toNativeSeparators(folder.IsOpen() ? folder.Path() : installFolderPath_);
    const QString path = QDir::toNativeSeparators(QDir(folderPath).filePath(name));
    qWarning("Update: %s: %s", qUtf8Printable(path), std::strerror(error));
    fault_ = {FileFault::Other, path, files::EntryKind::None};
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        fault_.cause = FileFault::DiskFull;
        return false;
    case EACCES:
    case EPERM:
    case EROFS:
        fault_ = {FileFault::NoPermission, folderPath, files::EntryKind::None};
        return false;
    default:
        break;
    }
    const files::EntryKind kind = folder.IsOpen() ? folder.KindOf(name) : files::EntryKind::Unknown;
    if (kind == files::EntryKind::Folder || kind == files::EntryKind::Other) {
        fault_.cause = FileFault::InTheWay;
        fault_.kind = kind;
    }
    return false;
}

const files::FolderHandle* UpdateInstaller::HeldUpdateFiles() {
    if (!updateFiles_ && installFolder_.IsOpen()) {
        files::FolderHandle folder = installFolder_.OpenChild(UpdateFilesFolder, false);
        if (folder.IsOpen())
            updateFiles_ = std::make_shared<const files::FolderHandle>(std::move(folder));
    }
    return updateFiles_.get();
}

bool UpdateInstaller::PrepareDownload(const Component& component) {
    fault_ = {};
    if (!installFolder_.IsOpen()) {
        errno = openError_;
        return Fail(installFolder_, QString());
    }
    if (!updateFiles_) {
        files::FolderHandle folder = installFolder_.OpenChild(UpdateFilesFolder, true);
        if (!folder.IsOpen())
            return Fail(installFolder_, UpdateFilesFolder);
        updateFiles_ = std::make_shared<const files::FolderHandle>(std::move(folder));
    }
    // An earlier file under the download's name is replaced by the download as it is named; anything
    // else goes now (a link as a link), and a folder there would refuse the download.
    if (updateFiles_->KindOf(component.stagedFile) != files::EntryKind::File &&
        !updateFiles_->Clear(component.stagedFile))
        return Fail(*updateFiles_, component.stagedFile);
    return true;
}

bool UpdateInstaller::VerifyDownloads(int mask) {
    verifiedPayloads_.clear();
    rejection_ = {};
    if (!ParsePublisherKey(publisherKey_)) {
        rejection_.check = publisherKey_.trimmed().isEmpty() ? ReleaseCheck::NoPublisherKey
                                                             : ReleaseCheck::MalformedPublisherKey;
        return false;
    }
    const files::FolderHandle* folder = HeldUpdateFiles();
    QHash<int, QByteArray> payloads;
    for (const Component& component : ComponentsIn(mask)) {
        // Only a regular file in the folder held for the run is read: a link, a FIFO or a folder under
        // the download's name is no download.
        const int fd = folder ? folder->OpenRegularFile(component.stagedFile) : -1;
        if (fd < 0) {
            rejection_.component = component;
            return false;
        }
        std::optional<QByteArray> bytes = files::ReadUpTo<QByteArray>(fd, MaxReleaseFileSize);
        ::close(fd);
        if (!bytes) {
            rejection_.component = component;
            return false;
        }
        if (bytes->size() > MaxReleaseFileSize) {
            rejection_ = {component, ReleaseCheck::TooLarge};
            return false;
        }
        const ReleaseCheck check = CheckRelease(*bytes, component.installedFile, publisherKey_);
        if (check != ReleaseCheck::Authentic) {
            rejection_ = {component, check};
            return false;
        }
        // The verified bytes themselves are installed later, not the file read again, so nothing can
        // change between the check and the install. Cut in place: no second copy of the program.
        bytes->truncate(bytes->size() - TrailerSize);
        payloads.insert(component.kind, std::move(*bytes));
    }
    verifiedPayloads_ = payloads;
    return true;
}

QList<InstallOperation> UpdateInstaller::OperationsFor(const Component& component) {
    QList<InstallOperation> operations{{InstallOperation::WriteStagedCopy, component},
                                       {InstallOperation::DeleteDownload, component}};
    if (component.installedFile != UpdaterExe)
        operations << InstallOperation{InstallOperation::ReplaceInstalled, component};
    return operations;
}

bool UpdateInstaller::WriteStagedCopy(const Component& component) {
    const QString& staged = component.stagedFile;
    if (!verifiedPayloads_.contains(component.kind)) {
        qWarning("Install: %s was not verified", qUtf8Printable(component.installedFile));
        return false;
    }
    // Once written (or not), the bytes are of no further use: they are let go now, not at the end.
    const QByteArray payload = verifiedPayloads_.take(component.kind);
    if (!installFolder_.IsOpen()) {
        errno = openError_;
        return Fail(installFolder_, staged);
    }
    // Whatever stands under the staged name (a link goes as a link, an empty folder too) is removed,
    // and the copy is made new and put under the name only whole, synced and with its mode: whenever
    // the wizard dies, the staged name holds nothing or a whole program, never a part of one.
    if (!installFolder_.Clear(staged))
        return Fail(installFolder_, staged);
    // The new program must be as startable as the one it replaces.
    struct stat installed {};
    const mode_t mode = ::fstatat(installFolder_.Fd(), QFile::encodeName(component.installedFile).constData(),
                                  &installed, AT_SYMLINK_NOFOLLOW) == 0 &&
                                S_ISREG(installed.st_mode)
                            ? (installed.st_mode & 0777) | S_IRUSR | S_IWUSR
                            : ProgramMode;
    files::NewFile copy;
    const auto failed = [&] {
        errno = copy.Error();
        return Fail(installFolder_, staged);
    };
    if (!copy.Open(installFolder_.Fd(), QFile::encodeName(staged).toStdString(), mode))
        return failed();
    Notify(InstallStep::StagedCopyMade, component);
    if (!copy.Write(payload.constData(), std::size_t(payload.size())))
        return failed();
    Notify(InstallStep::StagedCopyWritten, component);
    if (!copy.Commit())
        return failed();
    // Held from now on, and only when it is still the file just named.
    files::HeldProgram held =
        files::HeldProgram::Open(installFolder_.Fd(), QFile::encodeName(staged).constData());
    if (!held.IsHeld() || !(held.Identity() == copy.Identity())) {
        qWarning("Install: %s is not the copy written for it", qUtf8Printable(staged));
        fault_ = {FileFault::Other, installFolder_.PathOf(staged), files::EntryKind::None};
        return false;
    }
    stagedCopies_.erase(component.kind);
    stagedCopies_.emplace(component.kind, std::move(held));
    Notify(InstallStep::StagedCopyNamed, component);
    return true;
}

bool UpdateInstaller::Holds(const QString& name, const files::FileIdentity& identity) const {
    struct stat entry {};
    return ::fstatat(installFolder_.Fd(), QFile::encodeName(name).constData(), &entry, AT_SYMLINK_NOFOLLOW) ==
               0 &&
           S_ISREG(entry.st_mode) && files::FileIdentity{entry.st_dev, entry.st_ino} == identity;
}

bool UpdateInstaller::CheckReplaceable(const Component& component) {
    const auto copy = stagedCopies_.find(component.kind);
    if (copy == stagedCopies_.end() || !Holds(component.stagedFile, copy->second.Identity())) {
        qWarning("Install: %s is not the copy written for it", qUtf8Printable(component.stagedFile));
        fault_ = {FileFault::Other, installFolder_.PathOf(component.stagedFile), files::EntryKind::None};
        return false;
    }
    // A folder under the program's name refuses the rename; anything else there is replaced as itself.
    switch (installFolder_.KindOf(component.installedFile)) {
    case files::EntryKind::Folder:
        errno = EISDIR;
        return Fail(installFolder_, component.installedFile);
    case files::EntryKind::Unknown:
        return Fail(installFolder_, component.installedFile);
    default:
        return true;
    }
}

bool UpdateInstaller::ReplaceInstalled(const Component& component) {
    // Only the copy this installer wrote is renamed over the program, never a link or anything else
    // put under the staged name since, and never over a folder.
    if (!CheckReplaceable(component))
        return false;
    const files::FileIdentity copy = stagedCopies_.at(component.kind).Identity();
    Notify(InstallStep::ReplacementDue, component);
    // Deleting the old file and renaming the new one in two steps would leave the install folder
    // without the program if the second step failed; one rename replaces it atomically. The two names
    // are swapped rather than one renamed over the other: the look above was by name, and anyone who
    // may write the folder can put something else under the staged name before the rename. What the
    // swap put under the program's name is looked at afterwards, and swapped back when it is not the
    // copy written. Without a program yet, the name is taken only while it is still free, and given
    // back in the same way.
    const QByteArray staged = QFile::encodeName(component.stagedFile);
    const QByteArray installed = QFile::encodeName(component.installedFile);
    const int folder = installFolder_.Fd();
    enum class Move { Exchanged, Taken, Renamed };
    Move move = Move::Exchanged;
    int moved = ::renameat2(folder, staged.constData(), folder, installed.constData(), RENAME_EXCHANGE);
    if (moved != 0 && errno == ENOENT &&
        installFolder_.KindOf(component.installedFile) == files::EntryKind::None) {
        move = Move::Taken;
        moved = ::renameat2(folder, staged.constData(), folder, installed.constData(), RENAME_NOREPLACE);
    }
    if (moved != 0 && errno == EINVAL) {
        // A file system that can neither swap two names nor take a free one (some network and FUSE
        // file systems): a plain rename, after the look by name above.
        move = Move::Renamed;
        moved = ::renameat(folder, staged.constData(), folder, installed.constData());
    }
    if (moved != 0)
        return Fail(installFolder_, component.installedFile);
    if (!Holds(component.installedFile, copy)) {
        qWarning("Install: what took the name %s is not the copy written for it",
                 qUtf8Printable(component.installedFile));
        // After a plain rename there is nothing to put back: the old program is gone.
        bool putBack = false;
        if (move == Move::Exchanged)
            putBack =
                ::renameat2(folder, staged.constData(), folder, installed.constData(), RENAME_EXCHANGE) == 0;
        else if (move == Move::Taken)
            putBack =
                ::renameat2(folder, installed.constData(), folder, staged.constData(), RENAME_NOREPLACE) == 0;
        if (!putBack)
            qWarning("Install: %s could not be put back", qUtf8Printable(component.installedFile));
        fault_ = {FileFault::Other, installFolder_.PathOf(component.stagedFile), files::EntryKind::None};
        return false;
    }
    stagedCopies_.erase(component.kind);
    // The old program, swapped to the staged name, is of no further use.
    if (move == Move::Exchanged && !installFolder_.Clear(component.stagedFile))
        qWarning("Install: the old %s stays as %s: %s", qUtf8Printable(component.installedFile),
                 qUtf8Printable(installFolder_.PathOf(component.stagedFile)), std::strerror(errno));
    // The rename itself on the disk, as the new file's bytes already are.
    if (!installFolder_.Sync()) {
        replacementUnsynced_ = true;
        qWarning("Install: cannot sync %s: %s", qUtf8Printable(installFolderPath_), std::strerror(errno));
    }
    Notify(InstallStep::Replaced, component);
    return true;
}

bool UpdateInstaller::Run(const InstallOperation& operation) {
    fault_ = {};
    const Component& component = operation.component;
    switch (operation.kind) {
    case InstallOperation::WriteStagedCopy:
        return WriteStagedCopy(component);
    case InstallOperation::DeleteDownload: {
        // Not needed for the install to stand: the clean-up removes it again.
        const files::FolderHandle* folder = HeldUpdateFiles();
        if (!folder || !folder->Clear(component.stagedFile))
            qWarning("Install: cannot delete the download of %s", qUtf8Printable(component.installedFile));
        else
            Notify(InstallStep::DownloadDeleted, component);
        return true;
    }
    case InstallOperation::ReplaceInstalled:
        return ReplaceInstalled(component);
    }
    return false;
}

bool UpdateInstaller::Install(const Component& component) {
    for (const InstallOperation& operation : OperationsFor(component)) {
        if (!Run(operation)) {
            verifiedPayloads_.remove(component.kind);
            return false;
        }
    }
    return true;
}

bool UpdateInstaller::StageAll(int mask) {
    fault_ = {};
    failedComponent_.reset();
    const QList<Component> components = ComponentsIn(mask);
    const auto stopped = [&](const Component& component) {
        failedComponent_ = component;
        verifiedPayloads_.clear();
        DiscardStagedCopies();
        return false;
    };
    // Every staged copy is written before any program is replaced, so that a copy that cannot be
    // written, or a folder under a staged name, stops the install while every program is old.
    for (const Component& component : components) {
        if (!Run({InstallOperation::WriteStagedCopy, component}) ||
            !Run({InstallOperation::DeleteDownload, component}))
            return stopped(component);
    }
    for (const Component& component : components) {
        if (component.installedFile != UpdaterExe && !CheckReplaceable(component))
            return stopped(component);
    }
    return true;
}

bool UpdateInstaller::Replace(const Component& component) {
    fault_ = {};
    failedComponent_.reset();
    // The running wizard is replaced by the restart launcher, never here.
    if (component.installedFile == UpdaterExe) {
        qWarning("Install: %s is left to the restart launcher", qUtf8Printable(component.installedFile));
        return false;
    }
    if (ReplaceInstalled(component))
        return true;
    failedComponent_ = component;
    return false;
}

void UpdateInstaller::DiscardStagedCopies() {
    const int error = errno;
    for (const auto& [kind, copy] : stagedCopies_) {
        const Component* component = ComponentOfKind(kind);
        if (component && Holds(component->stagedFile, copy.Identity()) &&
            ::unlinkat(installFolder_.Fd(), QFile::encodeName(component->stagedFile).constData(), 0) != 0)
            qWarning("Install: cannot remove %s: %s",
                     qUtf8Printable(installFolder_.PathOf(component->stagedFile)), std::strerror(errno));
    }
    stagedCopies_.clear();
    errno = error;
}

bool UpdateInstaller::RemoveUpdateFiles() {
    if (!installFolder_.IsOpen())
        return false;
    const files::FolderHandle* folder = HeldUpdateFiles();
    if (!folder) {
        switch (installFolder_.KindOf(UpdateFilesFolder)) {
        case files::EntryKind::None:
            return true;
        case files::EntryKind::Other: // a link goes as a link: nothing is deleted where it points
            return installFolder_.Clear(UpdateFilesFolder);
        default: // a folder that cannot be opened, or a look that failed
            qWarning("Update: cannot open %s: %s", qUtf8Printable(InstallPath(UpdateFilesFolder)),
                     std::strerror(errno));
            return false;
        }
    }
    for (const Component& component : AllComponents()) {
        if (!folder->Clear(component.stagedFile))
            qWarning("Update: cannot delete %s: %s", qUtf8Printable(folder->PathOf(component.stagedFile)),
                     std::strerror(errno));
    }
    // The held folder is removed by its name only while the name still stands for it; a link put in
    // its place goes as a link.
    if (installFolder_.Holds(UpdateFilesFolder, *folder)) {
        // Only an empty folder is removed: what the wizard did not put there is not its to delete.
        if (installFolder_.RemoveEmptyFolder(UpdateFilesFolder))
            return true;
        if (errno == ENOTEMPTY || errno == EEXIST)
            qWarning("Update: %s holds files of its own and stays", qUtf8Printable(folder->Path()));
        else
            qWarning("Update: %s stays: %s", qUtf8Printable(folder->Path()), std::strerror(errno));
        return false;
    }
    switch (installFolder_.KindOf(UpdateFilesFolder)) {
    case files::EntryKind::None:
        return true;
    case files::EntryKind::Other:
        return installFolder_.Clear(UpdateFilesFolder);
    default:
        return false;
    }
}

void UpdateInstaller::RemoveInterruptedInstall() {
    if (!installFolder_.IsOpen())
        return;
    // A staged copy or a download made under a temporary name (where the file system makes no unnamed
    // files) by a wizard that was killed before naming it.
    if (!files::RemoveTemporaryFiles(installFolder_.Fd()))
        qWarning("Update: a file left by an interrupted update stays in %s: %s",
                 qUtf8Printable(installFolderPath_), std::strerror(errno));
    if (const files::FolderHandle* updateFiles = HeldUpdateFiles();
        updateFiles && !files::RemoveTemporaryFiles(updateFiles->Fd()))
        qWarning("Update: a file left by an interrupted download stays in %s: %s",
                 qUtf8Printable(updateFiles->Path()), std::strerror(errno));
    for (const Component& component : AllComponents()) {
        const bool removed = component.installedFile == UpdaterExe
                                 ? installFolder_.RemoveEmptyFolder(component.stagedFile)
                                 : installFolder_.Clear(component.stagedFile);
        if (!removed)
            qWarning("Update: %s stays: %s", qUtf8Printable(installFolder_.PathOf(component.stagedFile)),
                     std::strerror(errno));
    }
    const files::FolderHandle* folder = HeldUpdateFiles();
    for (const Component& component : folder ? AllComponents() : QList<Component>()) {
        if (!folder->RemoveEmptyFolder(component.stagedFile))
            qWarning("Update: %s stays: %s", qUtf8Printable(folder->PathOf(component.stagedFile)),
                     std::strerror(errno));
    }
}

} // namespace kvo::updater
