#include "Updater/UpdateInstaller.h"

#include "Updater/LinkSafeFiles.h"
#include "Updater/UpdateLimits.h"
#include "platform/files/RegularFile.h"
#include "shared/FileNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

namespace kvo::updater {
namespace {

constexpr QFileDevice::Permissions ProgramPermissions =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup |
    QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;

std::filesystem::path NativePath(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

} // namespace

UpdateInstaller::UpdateInstaller(const QString& installFolder, const QString& publisherKey)
    : installFolder_(installFolder), publisherKey_(publisherKey) {}

QString UpdateInstaller::InstallPath(const QString& fileName) const {
    return QDir(installFolder_).filePath(fileName);
}

QString UpdateInstaller::DownloadPath(const Component& component) const {
    return QDir(InstallPath(UpdateFilesFolder)).filePath(component.stagedFile);
}

bool UpdateInstaller::PrepareDownload(const Component& component) {
    const QString download = DownloadPath(component);
    return MakeRealFolder(InstallPath(UpdateFilesFolder)) && RemoveUnlessFolder(download) &&
           KindOf(download) != EntryKind::Folder;
}

bool UpdateInstaller::VerifyDownloads(int mask) {
    verifiedPayloads_.clear();
    rejection_ = {};
    if (!ParsePublisherKey(publisherKey_)) {
        rejection_.check = publisherKey_.trimmed().isEmpty() ? ReleaseCheck::NoPublisherKey
                                                             : ReleaseCheck::MalformedPublisherKey;
        return false;
    }
    QHash<int, QByteArray> payloads;
    for (const Component& component : ComponentsIn(mask)) {
        // Only a regular file is read: a link or a FIFO under the download's name is no download.
        // The opener also refuses a pipe swapped in after the look, without waiting on it.
        const QString path = DownloadPath(component);
        const std::unique_ptr<QFile> file =
            KindOf(path) == EntryKind::File ? files::OpenRegularFile(path) : nullptr;
        if (!file) {
            rejection_.component = component;
            return false;
        }
        // One byte more than the bound is read, so a file that grew since its size was taken is
        // caught too.
        QByteArray bytes =
            file->size() > MaxReleaseFileSize ? QByteArray() : file->read(MaxReleaseFileSize + 1);
        if (file->size() > MaxReleaseFileSize || bytes.size() > MaxReleaseFileSize) {
            rejection_ = {component, ReleaseCheck::TooLarge};
            return false;
        }
        const ReleaseCheck check = CheckRelease(bytes, component.installedFile, publisherKey_);
        if (check != ReleaseCheck::Authentic) {
            rejection_ = {component, check};
            return false;
        }
        // The verified bytes themselves are installed later, not the file read again, so nothing can
        // change between the check and the install. Cut in place: no second copy of the program.
        bytes.truncate(bytes.size() - TrailerSize);
        payloads.insert(component.kind, std::move(bytes));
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

bool UpdateInstaller::Run(const InstallOperation& operation) {
    const Component& component = operation.component;
    const QString staged = InstallPath(component.stagedFile);
    const QString installed = InstallPath(component.installedFile);
    switch (operation.kind) {
    case InstallOperation::WriteStagedCopy: {
        if (!verifiedPayloads_.contains(component.kind)) {
            qWarning("Install: %s was not verified", qUtf8Printable(component.installedFile));
            return false;
        }
        const QByteArray& payload = verifiedPayloads_[component.kind];
        // The staged name is the temporary file itself: whatever stands there (a link included, which
        // goes as a link) is removed, and the file is created new, so nothing is written through a
        // link. A half-written copy never stands under the installed name and is removed at the
        // wizard's next start.
        QFile file(staged);
        const bool written = RemoveUnlessFolder(staged) &&
                             file.open(QIODevice::WriteOnly | QIODevice::NewOnly) &&
                             file.write(payload) == payload.size() && file.flush();
        if (!written) {
            qWarning("Install: cannot write %s: %s", qUtf8Printable(staged),
                     qUtf8Printable(file.errorString()));
            if (file.isOpen())
                file.remove();
            return false;
        }
        file.close();
        // The new program must be as startable as the one it replaces.
        const QFileDevice::Permissions permissions =
            QFileInfo::exists(installed) ? QFile::permissions(installed) : ProgramPermissions;
        QFile::setPermissions(staged, permissions | QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        return true;
    }
    case InstallOperation::DeleteDownload:
        // Not needed for the install to stand: the clean-up removes it again.
        if (!RemoveUnlessFolder(DownloadPath(component)))
            qWarning("Install: cannot delete the download of %s", qUtf8Printable(component.installedFile));
        return true;
    case InstallOperation::ReplaceInstalled: {
        // Deleting the old file and renaming the new one in two steps would leave the install folder
        // without the program if the second step failed; one rename replaces it atomically.
        std::error_code error;
        std::filesystem::rename(NativePath(staged), NativePath(installed), error);
        if (error) {
            qWarning("Install: cannot replace %s: %s", qUtf8Printable(installed), error.message().c_str());
            return false;
        }
        return true;
    }
    }
    return false;
}

bool UpdateInstaller::Install(const Component& component) {
    for (const InstallOperation& operation : OperationsFor(component)) {
        if (!Run(operation))
            return false;
    }
    return true;
}

bool UpdateInstaller::RemoveUpdateFiles() {
    const QString folder = InstallPath(UpdateFilesFolder);
    switch (KindOf(folder)) {
    case EntryKind::None:
        return true;
    case EntryKind::Folder:
        break;
    default: // a link goes as a link: nothing is deleted where it points
        return RemoveUnlessFolder(folder);
    }
    for (const Component& component : AllComponents())
        RemoveUnlessFolder(DownloadPath(component));
    // Only an empty folder is removed: what the wizard did not put there is not its to delete.
    if (QDir().rmdir(folder))
        return true;
    qWarning("Update: %s holds files of its own and stays", qUtf8Printable(folder));
    return false;
}

void UpdateInstaller::RemoveInterruptedInstall() {
    for (const Component& component : AllComponents()) {
        if (component.installedFile != UpdaterExe)
            RemoveUnlessFolder(InstallPath(component.stagedFile));
    }
}

} // namespace kvo::updater
