#pragma once

#include "Updater/Components.h"
#include "Updater/ReleaseSignature.h"
#include "platform/files/FolderHandle.h"
#include "platform/files/NewFile.h"
#include "platform/files/StartableProgram.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sys/types.h>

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

// Why a file step of the update failed, as far as the user can act on it.
struct FileFault {
    enum Cause {
        None,
        DiskFull,     // no space left, or the user's quota is used up
        NoPermission, // the folder may not be written: no write permission, or a read-only file system
        InTheWay,     // a folder with something in it (or anything else that cannot be removed) stands
                      // under a name the update needs
        Other,        // anything else: a program that holds its file, an I/O error
    };
    Cause cause = None;
    QString path;                                   // InTheWay: what stands in the way; NoPermission:
                                                    // the folder that may not be written
    files::EntryKind kind = files::EntryKind::None; // InTheWay: what kind of entry it is
};

// The points of an install at which something has changed on the disk, in the order one component
// reaches them.
enum class InstallStep {
    StagedCopyMade,    // the staged copy exists, still empty, unnamed or under a temporary name
    StagedCopyWritten, // its bytes are written; it has no name of its own yet
    StagedCopyNamed,   // it stands whole, synced and startable under the staged name
    DownloadDeleted,   // its download is gone from UpdateFiles
    ReplacementDue,    // everything is checked; the installed program is replaced next
    Replaced,          // the installed name holds the new program
};
// Told of every step as it is reached; tests stop or disturb an install there.
using InstallStepObserver = std::function<void(InstallStep step, const Component& component)>;

// The UpdateFiles folder of one run, held open from the first download to the end of the wizard.
using UpdateFilesHandle = std::shared_ptr<const files::FolderHandle>;

// Verifies this run's downloads in UpdateFiles and installs them into the install folder. Knows no
// window; the install page drives it and tells the user. Every download is made, read and deleted
// relative to the UpdateFiles folder opened once for the run, every program file relative to the
// install folder opened when the installer is made.
class UpdateInstaller {
public:
    // `updateFiles`: the run's UpdateFiles when it is held open already.
    UpdateInstaller(const QString& installFolder, const QString& publisherKey,
                    UpdateFilesHandle updateFiles = {});

    // Makes the download's place ready: UpdateFiles opened and held (made a real folder first: a link
    // or file under that name is removed, never followed), and nothing under the download's name but
    // possibly an earlier regular file, which the download replaces (a link or an empty folder there is
    // removed). False when that cannot be done; LastFault() tells why.
    bool PrepareDownload(const Component& component);
    // The UpdateFiles folder held for the run; null until PrepareDownload or VerifyDownloads opened it.
    UpdateFilesHandle UpdateFiles() const { return updateFiles_; }

    // Reads the download of every component in the mask and checks the publisher's signature on it.
    // True only when all of them are authentic; nothing is installed otherwise. A download must be a
    // regular file, no link, of at most MaxReleaseFileSize bytes; no more than that is ever read.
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
    // Runs one operation; false when it failed (LastFault() tells why, the diagnostics more).
    bool Run(const InstallOperation& operation);
    // Runs the operations of one component in order, stopping at the first failure. Its verified
    // bytes are let go once they are written. For one component alone: several are installed with
    // StageAll and Replace, so that no known obstacle stops them halfway.
    bool Install(const Component& component);
    FileFault LastFault() const { return fault_; }

    // The first half of installing every component of the mask, in component order: each staged copy
    // written whole and its download deleted, then every program's name looked at (its staged copy
    // still the one written, no folder under the installed name). True when every program can now be
    // replaced. Otherwise no program has been touched: the staged copies written are removed again,
    // and LastFault() and FailedComponent() tell what stopped it.
    bool StageAll(int mask);
    // The component whose step failed last.
    std::optional<Component> FailedComponent() const { return failedComponent_; }
    // The second half, for the main program and the data library in turn: the staged copy takes the
    // installed name. The running wizard is never replaced here (false): its new copy stays staged for
    // the restart launcher.
    bool Replace(const Component& component);
    // Whether a replaced program's new name may not be on the disk yet: the folder's sync after the
    // rename failed. The programs stand whole under their names all the same; after a power cut the
    // old, whole program may come back.
    bool ReplacementUnsynced() const { return replacementUnsynced_; }

    static void SetStepObserver(InstallStepObserver observer);

    // Clean-up after a run: removes the downloads' names from UpdateFiles and then the folder when it
    // is empty; files the wizard does not know stay, and so does the folder that holds them. An
    // UpdateFiles that is a link is removed as a link. True when UpdateFiles is gone.
    bool RemoveUpdateFiles();

    // At the wizard's start: removes what an earlier run left that is of no use to this one and in
    // the way of it: the staged copies of the main program and the data library that an install
    // stopped before their rename left beside the programs, the files that a download or a staged
    // copy killed while being written left under a temporary name (in the install folder and in
    // UpdateFiles), and empty folders under the names of the staged copies and of the downloads.
    // Upd_Updater.exe waits for the restart launcher and stays, and so does a folder with something
    // in it, which is named when it stands in the way.
    void RemoveInterruptedInstall();

    QString InstallPath(const QString& fileName) const;
    QString DownloadPath(const Component& component) const;

private:
    // UpdateFiles as held, or opened now without making it; null when it cannot be opened.
    const files::FolderHandle* HeldUpdateFiles();
    bool WriteStagedCopy(const Component& component);
    // Whether the staged copy written for the component still stands under its name, and the
    // installed name can take it: no folder stands there.
    bool CheckReplaceable(const Component& component);
    bool ReplaceInstalled(const Component& component);
    // Whether `name` in the install folder is the very file `identity`.
    bool Holds(const QString& name, const files::FileIdentity& identity) const;
    // Removes the staged copies this installer wrote that still stand under their names.
    void DiscardStagedCopies();
    // Records why a step on `name` of `folder` failed, from errno and what stands under the name.
    bool Fail(const files::FolderHandle& folder, const QString& name);

    QString installFolderPath_;
    files::FolderHandle installFolder_;
    int openError_ = 0; // why the install folder could not be opened
    QString publisherKey_;
    UpdateFilesHandle updateFiles_;
    QHash<int, QByteArray> verifiedPayloads_;
    // The staged copies this installer wrote, by component: only these are renamed over a program. Each
    // is held open from just after it was named: while it is held, no other file can come to have its
    // identity, not even one made after it was deleted.
    std::map<int, files::HeldProgram> stagedCopies_;
    Rejection rejection_;
    FileFault fault_;
    std::optional<Component> failedComponent_;
    bool replacementUnsynced_ = false;
};

} // namespace kvo::updater
