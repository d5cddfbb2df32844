#pragma once

#include "Updater/Components.h"
#include "Updater/ReleaseSignature.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace kvo::updater {

// One file operation of the install. Each is complete in itself: whenever the process stops between
// two of them, Main.exe, Data.dll and Updater.exe each stand in the install folder, old or new.
struct InstallOperation {
    enum Kind {
        WriteStagedCopy,  // the verified program file, written whole beside the installed one
        DeleteDownload,   // its download in UpdateFiles
        ReplaceInstalled, // the staged copy renamed over the installed file in one step
    };
    Kind kind;
    Component component;
};

// Verifies this run's downloads in UpdateFiles and installs them into the install folder. Knows no
// window; the install page drives it and tells the user.
class UpdateInstaller {
public:
    UpdateInstaller(const QString& installFolder, const QString& publisherKey);

    // Reads the download of every component in the mask and checks the publisher's signature on it.
    // True only when all of them are authentic; nothing is installed otherwise.
    bool VerifyDownloads(int mask);

    // Why VerifyDownloads failed: the publisher key is unusable (no component), a download is
    // missing or unreadable (no check), or a download failed its check.
    struct Rejection {
        std::optional<Component> component;
        std::optional<ReleaseCheck> check;
    };
    Rejection LastRejection() const { return rejection_; }

    // The operations that install one component; the updater is only staged beside the running wizard.
    static QList<InstallOperation> OperationsFor(const Component& component);
    // Runs one operation; false when it failed (the reason goes to the diagnostics).
    bool Run(const InstallOperation& operation);
    // Runs the operations of one component in order, stopping at the first failure.
    bool Install(const Component& component);

    // Removes UpdateFiles with whatever it holds, stale files of an earlier run included.
    bool RemoveUpdateFiles();

    QString InstallPath(const QString& fileName) const;
    QString DownloadPath(const Component& component) const;

private:
    QString installFolder_;
    QString publisherKey_;
    QHash<int, QByteArray> verifiedPayloads_;
    Rejection rejection_;
};

} // namespace kvo::updater
