#include "Updater/UpdateInstaller.h"

#include "Updater/UpdateLimits.h"
#include "platform/files/BoundedRead.h"
#include "platform/files/NewFile.h"
#include "shared/FileNames.h"

#include <QDir>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace kvo::updater {
namespace {

// What a program file gets when there is no earlier one to take the mode from.
constexpr mode_t ProgramMode = 0755;

} // namespace

UpdateInstaller::UpdateInstaller(const QString& installFolder, const QString& publisherKey,
                                 UpdateFilesHandle updateFiles)
    : installFolderPath_(installFolder), installFolder_(files::FolderHandle::Open(installFolder)),
      publisherKey_(publisherKey), updateFiles_(std::move(updateFiles)) {
    if (!installFolder_.IsOpen())
        qWarning("Update: cannot open the install folder %s: %s", qUtf8Printable(installFolder),
                 std::strerror(errno));
}

QString UpdateInstaller::InstallPath(const QString& fileName) const {
    return QDir(installFolderPath_).filePath(fileName);
}

QString UpdateInstaller::DownloadPath(const Component& component) const {
    return QDir(InstallPath(UpdateFilesFolder)).filePath(component.stagedFile);
}

bool UpdateInstaller::Fail(const files::FolderHandle& folder, const QString& name) {
    const int error = errno;
    qWarning("Update: %s: %s", qUtf8Printable(folder.PathOf(name)), std::strerror(error));
    fault_ = {FileFault::Other, folder.PathOf(name), files::EntryKind::None};
    if (error == ENOSPC || error == EDQUOT) {
        fault_.cause = FileFault::DiskFull;
        return false;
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
    if (!installFolder_.IsOpen())
        return Fail(installFolder_, QString());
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
    if (!installFolder_.IsOpen())
        return Fail(installFolder_, staged);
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
    if (!copy.Open(installFolder_.Fd(), QFile::encodeName(staged).toStdString(), mode) ||
        !copy.Write(payload.constData(), std::size_t(payload.size())) || !copy.Commit()) {
        errno = copy.Error();
        return Fail(installFolder_, staged);
    }
    stagedCopies_.insert(component.kind, copy.Identity());
    return true;
}

bool UpdateInstaller::ReplaceInstalled(const Component& component) {
    // Only the copy this installer wrote is renamed over the program, never a link or anything else
    // put under the staged name since.
    struct stat staged {};
    const auto copy = stagedCopies_.constFind(component.kind);
    if (copy == stagedCopies_.cend() ||
        ::fstatat(installFolder_.Fd(), QFile::encodeName(component.stagedFile).constData(), &staged,
                  AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(staged.st_mode) || !(files::FileIdentity{staged.st_dev, staged.st_ino} == *copy)) {
        qWarning("Install: %s is not the copy written for it", qUtf8Printable(component.stagedFile));
        fault_ = {FileFault::Other, installFolder_.PathOf(component.stagedFile), files::EntryKind::None};
        return false;
    }
    // Deleting the old file and renaming the new one in two steps would leave the install folder
    // without the program if the second step failed; one rename replaces it atomically.
    if (!installFolder_.Rename(component.stagedFile, component.installedFile))
        return Fail(installFolder_, component.installedFile);
    stagedCopies_.remove(component.kind);
    // The rename itself on the disk, as the new file's bytes already are.
    if (!installFolder_.Sync())
        qWarning("Install: cannot sync %s: %s", qUtf8Printable(installFolderPath_), std::strerror(errno));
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
        qWarning("Update: %s holds files of its own and stays", qUtf8Printable(folder->Path()));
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
