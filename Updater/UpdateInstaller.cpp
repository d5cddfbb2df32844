#include "Updater/UpdateInstaller.h"

#include "shared/FileNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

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
        QFile file(DownloadPath(component));
        if (!file.open(QIODevice::ReadOnly)) {
            rejection_.component = component;
            return false;
        }
        const QByteArray bytes = file.readAll();
        const ReleaseCheck check = CheckRelease(bytes, component.installedFile, publisherKey_);
        if (check != ReleaseCheck::Authentic) {
            rejection_ = {component, check};
            return false;
        }
        // The verified bytes themselves are installed later, not the file read again, so nothing can
        // change between the check and the install.
        payloads.insert(component.kind, ReleasePayload(bytes));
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
        QSaveFile file(staged);
        if (!file.open(QIODevice::WriteOnly) || file.write(payload) != payload.size() || !file.commit()) {
            qWarning("Install: cannot write %s: %s", qUtf8Printable(staged),
                     qUtf8Printable(file.errorString()));
            return false;
        }
        // The new program must be as startable as the one it replaces.
        const QFileDevice::Permissions permissions =
            QFileInfo::exists(installed) ? QFile::permissions(installed) : ProgramPermissions;
        QFile::setPermissions(staged, permissions | QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        return true;
    }
    case InstallOperation::DeleteDownload:
        // Not needed for the install to stand: UpdateFiles goes as a whole afterwards.
        if (!QFile::remove(DownloadPath(component)))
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
    QDir folder(InstallPath(UpdateFilesFolder));
    return !folder.exists() || folder.removeRecursively();
}

} // namespace kvo::updater
