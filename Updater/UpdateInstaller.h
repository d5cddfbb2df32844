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

    // Makes the download's place ready: UpdateFiles a real folder (a link or file under that name is
    // removed, never followed) and nothing under the download's name but possibly an earlier regular
    // file, which the download replaces. False when that cannot be done.
    bool PrepareDownload(const Component& component);

    // Reads the download of every component in the mask and checks the publisher's signature on it.
    // True only when all of them are authentic; nothing is installed otherwise. A download must be a
    // regular file of at most MaxReleaseFileSize bytes; no more than that is ever read.
    bool VerifyDownloads(int mask);

    // Why VerifyDownloads failed: the publisher key is unusable (no component), a download is
    // missing, no regular file or unreadable (no check), or a download failed its check (TooLarge when
    // it is larger than any release may be).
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

    // Clean-up after a run: removes the downloads' names from UpdateFiles and then the folder when it
    // is empty; files the wizard does not know stay, and so does the folder that holds them. An
    // UpdateFiles that is a link is removed as a link. True when UpdateFiles is gone.
    bool RemoveUpdateFiles();

    // At the wizard's start: removes the staged copies of the main program and the data library that an
    // install stopped before their rename left beside the programs. Upd_Updater.exe waits for the
    // restart launcher and stays; nothing else is touched.
    void RemoveInterruptedInstall();

    QString InstallPath(const QString& fileName) const;
    QString DownloadPath(const Component& component) const;

private:
    QString installFolder_;
    QString publisherKey_;
    QHash<int, QByteArray> verifiedPayloads_;
    Rejection rejection_;
};

} // namespace kvo::updater
