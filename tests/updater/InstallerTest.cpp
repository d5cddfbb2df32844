// The install steps on real files: every step leaves a whole program under each installed name, and a
// failing step is reported without losing a file.
#include "Updater/Components.h"
#include "Updater/UpdateInstaller.h"
#include "platform/files/RegularFd.h"
#include "shared/UpdateLimits.h"
#include "tests/support/FailingCalls.h"
#include "tests/updater/ScopedStepObserver.h"
#include "tests/updater/UpdateSite.h"
#include "tests/updater/WithoutPermissionOverride.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>

#include <QtMessageHandler>

#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace kvo::updater;
using kvo::files::EntryKind;
using kvo::test::ScopedStepObserver;
using kvo::test::TempInstall;
using kvo::test::TestPublisher;
using kvo::test::WithoutPermissionOverride;

namespace {

// What stands under the path, the last name itself looked at.
EntryKind KindOf(const QString& path) {
    return kvo::files::KindAt(AT_FDCWD, QFile::encodeName(path).constData());
}

// The permission bits of what the path names, links followed; 0 when there is nothing.
::mode_t ModeOf(const QString& path) {
    struct stat info {};
    return stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

QByteArray Read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QByteArray OldOf(const Component& c) {
    return "old " + c.installedFile.toLatin1();
}
QByteArray NewOf(const Component& c) {
    return "new " + c.installedFile.toLatin1() + QByteArray(5000, '\x7f');
}

class InstallerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(publisher.IsValid()) << publisher.Error().toStdString();
        for (const Component& c : AllComponents()) {
            install.WriteFile(c.installedFile, OldOf(c));
            install.WriteFile(QStringLiteral("UpdateFiles/") + c.stagedFile,
                              publisher.Sign(NewOf(c), c.installedFile));
        }
    }
    QString Path(const QString& name) const { return install.Path(name); }

    TempInstall install;
    TestPublisher publisher;
};

// The process may die after any operation: at each such point every program file stands whole,
// either old or new.
TEST_F(InstallerTest, EveryStepLeavesEachProgramWhole) {
    UpdateInstaller installer(install.Folder(), publisher.PublicKey());
    ASSERT_TRUE(installer.VerifyDownloads(7));
    QList<InstallOperation> operations;
    for (const Component& c : AllComponents())
        operations << UpdateInstaller::OperationsFor(c);
    ASSERT_EQ(operations.size(), 3 + 3 + 2);

    for (const InstallOperation& operation : operations) {
        ASSERT_TRUE(installer.Run(operation)) << operation.kind;
        for (const Component& c : AllComponents()) {
            const QByteArray now = Read(Path(c.installedFile));
            EXPECT_TRUE(now == OldOf(c) || now == NewOf(c)) << c.installedFile.toStdString();
        }
    }
    EXPECT_EQ(Read(Path(QStringLiteral("Main.exe"))), NewOf(AllComponents()[0]));
    EXPECT_EQ(Read(Path(QStringLiteral("Data.dll"))), NewOf(AllComponents()[1]));
    EXPECT_EQ(Read(Path(QStringLiteral("Updater.exe"))), OldOf(AllComponents()[2]));
    EXPECT_EQ(Read(Path(QStringLiteral("Upd_Updater.exe"))), NewOf(AllComponents()[2]));
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("Upd_Main.exe"))));
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("Upd_Data.dll"))));
    EXPECT_TRUE(installer.RemoveUpdateFiles());
    EXPECT_FALSE(QDir(Path(QStringLiteral("UpdateFiles"))).exists());
}

TEST_F(InstallerTest, NothingUnverifiedIsWritten) {
    UpdateInstaller installer(install.Folder(), publisher.PublicKey());
    // VerifyDownloads was never called.
    EXPECT_FALSE(installer.Install(AllComponents()[0]));
    EXPECT_EQ(Read(Path(QStringLiteral("Main.exe"))), OldOf(AllComponents()[0]));
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("Upd_Main.exe"))));
}

TEST_F(InstallerTest, FailedReplaceKeepsOldFileAndLeavesNewCopyStaged) {
    // Data.dll's name is taken by a folder that cannot be renamed over.
    const Component& data = AllComponents()[1];
    QFile::remove(Path(data.installedFile));
    ASSERT_TRUE(QDir().mkpath(Path(QStringLiteral("Data.dll/inside"))));
    UpdateInstaller installer(install.Folder(), publisher.PublicKey());
    ASSERT_TRUE(installer.VerifyDownloads(3));
    EXPECT_TRUE(installer.Install(AllComponents()[0]));
    EXPECT_FALSE(installer.Install(data));
    EXPECT_TRUE(QDir(Path(QStringLiteral("Data.dll/inside"))).exists());
    EXPECT_EQ(Read(Path(QStringLiteral("Upd_Data.dll"))), NewOf(data));
    EXPECT_EQ(Read(Path(QStringLiteral("Main.exe"))), NewOf(AllComponents()[0]));
}

TEST_F(InstallerTest, FailedStagedCopyLeavesInstalledFileAlone) {
    ASSERT_TRUE(QDir().mkpath(Path(QStringLiteral("Upd_Main.exe/inside"))));
    UpdateInstaller installer(install.Folder(), publisher.PublicKey());
    ASSERT_TRUE(installer.VerifyDownloads(1));
    EXPECT_FALSE(installer.Install(AllComponents()[0]));
    EXPECT_EQ(Read(Path(QStringLiteral("Main.exe"))), OldOf(AllComponents()[0]));
}

TEST_F(InstallerTest, MissingDownloadIsRejectedByName) {
    QFile::remove(Path(QStringLiteral("UpdateFiles/Upd_Data.dll")));
    UpdateInstaller installer(install.Folder(), publisher.PublicKey());
    EXPECT_FALSE(installer.VerifyDownloads(3));
    ASSERT_TRUE(installer.LastRejection().component.has_value());
    EXPECT_EQ(installer.LastRejection().component->installedFile, QStringLiteral("Data.dll"));
    EXPECT_FALSE(installer.LastRejection().check.has_value());
    // Only the mask's components are read: without Data.dll in it, the run passes.
    EXPECT_TRUE(installer.VerifyDownloads(5));
}

TEST_F(InstallerTest, CleanUpDeletesOnlyTheDownloadsNames) {
    // Files of an earlier, unfinished update that the wizard does not know are not its to delete.
    install.WriteFile(QStringLiteral("UpdateFiles/Upd_Main.exe.a1B2c3"),
                      "temporary file of a broken transfer");
    install.WriteFile(QStringLiteral("UpdateFiles/sub/left.txt"), "left behind");
    UpdateInstaller installer(install.Folder(), publisher.PublicKey());
    ASSERT_TRUE(installer.VerifyDownloads(1));
    ASSERT_TRUE(installer.Install(AllComponents()[0]));
    EXPECT_FALSE(installer.RemoveUpdateFiles());
    EXPECT_EQ(QDir(Path(QStringLiteral("UpdateFiles")))
                  .entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase),
              (QStringList{QStringLiteral("sub"), QStringLiteral("Upd_Main.exe.a1B2c3")}));
    EXPECT_EQ(Read(Path(QStringLiteral("UpdateFiles/sub/left.txt"))), QByteArray("left behind"));

    // Once only the wizard's own names are left, the folder goes with them.
    QFile::remove(Path(QStringLiteral("UpdateFiles/Upd_Main.exe.a1B2c3")));
    QDir(Path(QStringLiteral("UpdateFiles/sub"))).removeRecursively();
    install.WriteFile(QStringLiteral("UpdateFiles/Upd_Main.exe"), "a download of this run");
    EXPECT_TRUE(installer.RemoveUpdateFiles());
    EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("UpdateFiles"))));
}

// A folder outside the install folder with a file in it, and links pointing there.
class LinkTest : public InstallerTest {
protected:
    void SetUp() override {
        InstallerTest::SetUp();
        ASSERT_TRUE(outside.isValid());
        QFile file(outside.filePath(QStringLiteral("precious.txt")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("outside the install folder");
    }
    QString Precious() const { return outside.filePath(QStringLiteral("precious.txt")); }
    QStringList OutsideEntries() const {
        return QDir(outside.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    }
    void ExpectOutsideUntouched() const {
        EXPECT_EQ(OutsideEntries(), QStringList{QStringLiteral("precious.txt")});
        EXPECT_EQ(Read(Precious()), QByteArray("outside the install folder"));
    }
    // Puts a symbolic link under the name of the install folder, replacing what stands there.
    void Link(const QString& name, const QString& target) {
        const QString path = Path(name);
        QFileInfo(path).isDir() && !QFileInfo(path).isSymLink() ? QDir(path).removeRecursively()
                                                                : QFile::remove(path);
        ASSERT_TRUE(QFile::link(target, path)) << name.toStdString();
    }

    QTemporaryDir outside;
};

TEST_F(LinkTest, LinkedUpdateFilesIsReplacedByARealFolderBeforeUse) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
    };
    const Case cases[] = {{"link to a folder",
                           [this] {
                               Link(QStringLiteral("UpdateFiles"), outside.path());
                           }},
                          {"link to a file",
                           [this] {
                               Link(QStringLiteral("UpdateFiles"), Precious());
                           }},
                          {"dangling link",
                           [this] {
                               Link(QStringLiteral("UpdateFiles"), outside.filePath(QStringLiteral("none")));
                           }},
                          {"regular file", [this] {
                               QDir(Path(QStringLiteral("UpdateFiles"))).removeRecursively();
                               install.WriteFile(QStringLiteral("UpdateFiles"), "not a folder");
                           }}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        UpdateInstaller installer(install.Folder(), publisher.PublicKey());
        ASSERT_TRUE(installer.PrepareDownload(AllComponents()[0]));
        const QFileInfo folder(Path(QStringLiteral("UpdateFiles")));
        EXPECT_TRUE(folder.isDir() && !folder.isSymLink());
        EXPECT_TRUE(QDir(folder.filePath()).isEmpty());
        ExpectOutsideUntouched();
    }
}

TEST_F(LinkTest, CleanUpRemovesALinkedUpdateFilesAsALink) {
    Link(QStringLiteral("UpdateFiles"), outside.path());
    // What the outside folder holds under the downloads' names stays too.
    QFile::copy(Precious(), outside.filePath(QStringLiteral("Upd_Main.exe")));
    UpdateInstaller installer(install.Folder(), publisher.PublicKey());
    EXPECT_TRUE(installer.RemoveUpdateFiles());
    EXPECT_FALSE(QFileInfo(Path(QStringLiteral("UpdateFiles"))).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("UpdateFiles"))));
    EXPECT_EQ(OutsideEntries(),
              (QStringList{QStringLiteral("precious.txt"), QStringLiteral("Upd_Main.exe")}));
}

TEST_F(LinkTest, LinksUnderTheWizardsFileNamesAreNeverFollowed) {
    // A link where a download goes, and links where the staged copies are written.
    Link(QStringLiteral("UpdateFiles/Upd_Data.dll"), Precious());
    Link(QStringLiteral("Upd_Main.exe"), Precious());
    Link(QStringLiteral("Upd_Updater.exe"), Precious());
    UpdateInstaller installer(install.Folder(), publisher.PublicKey());
    ASSERT_TRUE(installer.PrepareDownload(AllComponents()[1]));
    EXPECT_EQ(KindOf(installer.DownloadPath(AllComponents()[1])), EntryKind::None);
    install.WriteFile(QStringLiteral("UpdateFiles/Upd_Data.dll"),
                      publisher.Sign(NewOf(AllComponents()[1]), QStringLiteral("Data.dll")));

    ASSERT_TRUE(installer.VerifyDownloads(7));
    for (const Component& c : AllComponents())
        ASSERT_TRUE(installer.Install(c)) << c.installedFile.toStdString();
    EXPECT_EQ(Read(Path(QStringLiteral("Main.exe"))), NewOf(AllComponents()[0]));
    EXPECT_EQ(KindOf(Path(QStringLiteral("Upd_Updater.exe"))), EntryKind::File);
    EXPECT_EQ(Read(Path(QStringLiteral("Upd_Updater.exe"))), NewOf(AllComponents()[2]));
    EXPECT_TRUE(installer.RemoveUpdateFiles());
    ExpectOutsideUntouched();
}

TEST_F(LinkTest, OnlyRegularFilesOfBoundedSizeAreVerified) {
    const Component& data = AllComponents()[1];
    const QString download = Path(QStringLiteral("UpdateFiles/Upd_Data.dll"));
    const QByteArray signedData = Read(download);
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::optional<ReleaseCheck> check;
    };
    const Case cases[] = {
        {"link to an authentic release",
         [&] {
             QFile::remove(download);
             QFile copy(outside.filePath(QStringLiteral("release")));
             ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
             copy.write(signedData);
             copy.close();
             ASSERT_TRUE(QFile::link(copy.fileName(), download));
         },
         std::nullopt},
        // A FIFO would block a reader for ever.
        {"FIFO",
         [&] {
             QFile::remove(download);
             ASSERT_EQ(mkfifo(QFile::encodeName(download).constData(), 0600), 0);
         },
         std::nullopt},
        // Sparse, so it takes no room: one byte beyond the bound is refused without being read.
        {"one byte beyond the bound",
         [&] {
             QFile::remove(download);
             QFile big(download);
             ASSERT_TRUE(big.open(QIODevice::WriteOnly));
             ASSERT_TRUE(big.resize(kvo::MaxReleaseFileSize + 1));
         },
         ReleaseCheck::TooLarge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        UpdateInstaller installer(install.Folder(), publisher.PublicKey());
        EXPECT_FALSE(installer.VerifyDownloads(3));
        ASSERT_TRUE(installer.LastRejection().component.has_value());
        EXPECT_EQ(installer.LastRejection().component->installedFile, data.installedFile);
        EXPECT_EQ(installer.LastRejection().check, c.check);
    }
    QFile::remove(download);
    install.WriteFile(QStringLiteral("UpdateFiles/Upd_Data.dll"), signedData);
    EXPECT_TRUE(UpdateInstaller(install.Folder(), publisher.PublicKey()).VerifyDownloads(3));
}

// Between writing the staged copy and renaming it over the program, a link takes the staged name: it
// is not renamed over the program, and nothing is done to what it points at.
TEST_F(LinkTest, OnlyTheCopyWrittenReplacesTheProgram) {
    ASSERT_EQ(chmod(QFile::encodeName(Precious()).constData(), 0600), 0);
    const Component& main = AllComponents()[0];
    UpdateInstaller installer(install.Folder(), publisher.PublicKey());
    ASSERT_TRUE(installer.VerifyDownloads(1));
    const QList<InstallOperation> operations = UpdateInstaller::OperationsFor(main);
    ASSERT_EQ(operations[0].kind, InstallOperation::WriteStagedCopy);
    ASSERT_TRUE(installer.Run(operations[0]));
    Link(QStringLiteral("Upd_Main.exe"), Precious());
    ASSERT_TRUE(installer.Run(operations[1]));
    EXPECT_FALSE(installer.Run(operations[2]));

    EXPECT_EQ(KindOf(Path(QStringLiteral("Main.exe"))), EntryKind::File);
    EXPECT_EQ(Read(Path(QStringLiteral("Main.exe"))), OldOf(main));
    EXPECT_EQ(ModeOf(Precious()), 0600u);
    ExpectOutsideUntouched();
}

// After the last look at the staged copy, just before the rename, something else takes the staged
// name: the rename puts it under the program's name only to find that it is not the copy written, and
// puts it back, so the program stays as it was.
TEST_F(LinkTest, WhatTakesTheStagedNameBeforeTheRenameIsPutBack) {
    struct Case {
        const char* name;
        bool programThere;
        std::function<void()> swapIn;
        EntryKind left; // what stands under the staged name afterwards
    };
    const Case cases[] = {
        {"a link, over the program", true, [this] { Link(QStringLiteral("Upd_Main.exe"), Precious()); },
         EntryKind::Other},
        {"another file, over the program", true,
         [this] {
             QFile::remove(Path(QStringLiteral("Upd_Main.exe")));
             install.WriteFile(QStringLiteral("Upd_Main.exe"), "not the copy written");
         },
         EntryKind::File},
        {"a link, where there is no program yet", false,
         [this] { Link(QStringLiteral("Upd_Main.exe"), Precious()); }, EntryKind::Other},
    };
    const Component& main = AllComponents()[0];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(Path(main.installedFile));
        if (c.programThere)
            install.WriteFile(main.installedFile, OldOf(main));
        UpdateInstaller installer(install.Folder(), publisher.PublicKey());
        ASSERT_TRUE(installer.VerifyDownloads(1));
        ASSERT_TRUE(installer.Run({InstallOperation::WriteStagedCopy, main}));
        {
            ScopedStepObserver observer([&](InstallStep step, const Component&) {
                if (step == InstallStep::ReplacementDue)
                    c.swapIn();
            });
            EXPECT_FALSE(installer.Run({InstallOperation::ReplaceInstalled, main}));
        }
        if (c.programThere) {
            EXPECT_EQ(KindOf(Path(main.installedFile)), EntryKind::File);
            EXPECT_EQ(Read(Path(main.installedFile)), OldOf(main));
        } else {
            EXPECT_EQ(KindOf(Path(main.installedFile)), EntryKind::None);
        }
        EXPECT_EQ(KindOf(Path(main.stagedFile)), c.left);
        ExpectOutsideUntouched();
    }
}

TEST_F(LinkTest, InterruptedInstallLeavesNothingForTheNextStart) {
    // Stopped after writing the staged copies, before their renames; one staged name is a link.
    install.WriteFile(QStringLiteral("Upd_Main.exe"), "half a new program");
    Link(QStringLiteral("Upd_Data.dll"), Precious());
    install.WriteFile(QStringLiteral("Upd_Updater.exe"), "waits for the restart launcher");
    install.WriteFile(QStringLiteral("Upd_Other.exe"), "not the wizard's");
    QDir().mkpath(Path(QStringLiteral("Skin")));
    auto entries = [&] {
        return QDir(install.Folder()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    };
    QStringList expected = entries();
    expected.removeAll(QStringLiteral("Upd_Main.exe"));
    expected.removeAll(QStringLiteral("Upd_Data.dll"));

    UpdateInstaller(install.Folder(), QString()).RemoveInterruptedInstall();
    EXPECT_EQ(entries(), expected);
    for (const Component& c : AllComponents())
        EXPECT_EQ(Read(Path(c.installedFile)), OldOf(c));
    EXPECT_EQ(Read(Path(QStringLiteral("Upd_Updater.exe"))), QByteArray("waits for the restart launcher"));
    ExpectOutsideUntouched();
}

// Strays under the wizard's names: an empty folder is removed at the start, a folder with something in
// it stays whole (the install names it when it stands in the way), and so does the staged wizard.
TEST_F(InstallerTest, StartRemovesEmptyStrayFoldersOnly) {
    QFile::remove(Path(QStringLiteral("UpdateFiles/Upd_Main.exe")));
    QFile::remove(Path(QStringLiteral("UpdateFiles/Upd_Data.dll")));
    const QStringList emptyFolders{QStringLiteral("Upd_Main.exe"), QStringLiteral("Upd_Updater.exe"),
                                   QStringLiteral("UpdateFiles/Upd_Main.exe")};
    for (const QString& folder : emptyFolders)
        ASSERT_TRUE(QDir().mkpath(Path(folder)));
    const QStringList keptFiles{QStringLiteral("Upd_Data.dll/notes.txt"),
                                QStringLiteral("UpdateFiles/Upd_Data.dll/notes.txt")};
    for (const QString& file : keptFiles)
        install.WriteFile(file, "the user's");
    const QByteArray download = Read(Path(QStringLiteral("UpdateFiles/Upd_Updater.exe")));

    UpdateInstaller(install.Folder(), QString()).RemoveInterruptedInstall();
    for (const QString& folder : emptyFolders)
        EXPECT_EQ(KindOf(Path(folder)), EntryKind::None) << folder.toStdString();
    for (const QString& file : keptFiles)
        EXPECT_EQ(Read(Path(file)), QByteArray("the user's")) << file.toStdString();
    EXPECT_EQ(Read(Path(QStringLiteral("UpdateFiles/Upd_Updater.exe"))), download);
}

// A staged copy or a download killed while being written under a temporary name (a file system
// without unnamed files) is gone at the next start; a folder under such a name, and files the wizard
// does not know, stay.
TEST_F(InstallerTest, StartRemovesFilesLeftUnderATemporaryName) {
    const QStringList halfWritten{QStringLiteral(".kvo-new-Upd_Updater.exe.a1B2c3"),
                                  QStringLiteral("UpdateFiles/.kvo-new-Upd_Data.dll.Xy12Ab")};
    for (const QString& name : halfWritten)
        install.WriteFile(name, "half written");
    const QStringList kept{QStringLiteral(".kvo-new-folder/inside.txt"),
                           QStringLiteral("UpdateFiles/Upd_Main.exe.a1B2c3")};
    for (const QString& name : kept)
        install.WriteFile(name, "not the wizard's");
    QMap<QString, QByteArray> downloads;
    for (const Component& c : AllComponents())
        downloads.insert(c.stagedFile, Read(Path(QStringLiteral("UpdateFiles/") + c.stagedFile)));

    UpdateInstaller(install.Folder(), QString()).RemoveInterruptedInstall();
    for (const QString& name : halfWritten)
        EXPECT_EQ(KindOf(Path(name)), EntryKind::None) << name.toStdString();
    for (const QString& name : kept)
        EXPECT_EQ(Read(Path(name)), QByteArray("not the wizard's")) << name.toStdString();
    for (auto it = downloads.cbegin(); it != downloads.cend(); ++it)
        EXPECT_EQ(Read(Path(QStringLiteral("UpdateFiles/") + it.key())), it.value());
}

// Collects what is logged while it lives.
class LogCapture {
public:
    LogCapture() {
        Lines().clear();
        previous_ = qInstallMessageHandler(&LogCapture::Collect);
    }
    ~LogCapture() { qInstallMessageHandler(previous_); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    QString Text() const { return Lines().join(QLatin1Char('\n')); }

private:
    static QStringList& Lines() {
        static QStringList lines;
        return lines;
    }
    static void Collect(QtMsgType, const QMessageLogContext&, const QString& message) { Lines() << message; }
    QtMessageHandler previous_ = nullptr;
};

// The log tells why UpdateFiles stays after the clean-up: "files of its own" only when that is so.
TEST_F(InstallerTest, TheLogSaysWhyUpdateFilesStays) {
    struct Case {
        const char* name;
        bool userFile;
        bool installFolderReadOnly;
        QString logged;
    };
    const Case cases[] = {
        {"a file of the user's in it", true, false, QStringLiteral("holds files of its own and stays")},
        {"an install folder that may not be written", false, true,
         QStringLiteral("stays: ") + QString::fromLocal8Bit(std::strerror(EACCES))},
    };
    const QByteArray folder = QFile::encodeName(install.Folder());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(Path(QStringLiteral("UpdateFiles/notes.txt")));
        if (c.userFile)
            install.WriteFile(QStringLiteral("UpdateFiles/notes.txt"), "the user's");
        UpdateInstaller installer(install.Folder(), publisher.PublicKey());
        bool removed = true;
        bool withoutOverride = true;
        LogCapture log;
        if (c.installFolderReadOnly) {
            ASSERT_EQ(chmod(folder.constData(), 0555), 0);
            WithoutPermissionOverride thread;
            withoutOverride = thread.Active();
            removed = installer.RemoveUpdateFiles();
            ASSERT_EQ(chmod(folder.constData(), 0700), 0);
        } else {
            removed = installer.RemoveUpdateFiles();
        }
        ASSERT_TRUE(withoutOverride);
        EXPECT_FALSE(removed);
        EXPECT_EQ(KindOf(Path(QStringLiteral("UpdateFiles"))), EntryKind::Folder);
        EXPECT_TRUE(log.Text().contains(c.logged)) << log.Text().toStdString();
        EXPECT_EQ(log.Text().contains(QStringLiteral("holds files of its own")), c.userFile)
            << log.Text().toStdString();
    }
}

// Looks fail in an install folder that may not be searched: that is no "nothing there", so the
// clean-up reports that UpdateFiles is not gone.
TEST_F(InstallerTest, AFailedLookIsAFailureNotNothing) {
    UpdateInstaller installer(install.Folder(), publisher.PublicKey());
    const QByteArray folder = QFile::encodeName(install.Folder());
    ASSERT_EQ(chmod(folder.constData(), 0600), 0); // readable, not searchable
    bool removed = true;
    bool withoutOverride = false;
    {
        WithoutPermissionOverride thread;
        withoutOverride = thread.Active();
        removed = installer.RemoveUpdateFiles();
    }
    ASSERT_EQ(chmod(folder.constData(), 0700), 0);
    ASSERT_TRUE(withoutOverride);
    EXPECT_FALSE(removed);
    EXPECT_EQ(KindOf(Path(QStringLiteral("UpdateFiles/Upd_Main.exe"))), EntryKind::File);
}

TEST_F(InstallerTest, NewProgramsTakeTheModeOfTheOldOnes) {
    ASSERT_EQ(chmod(QFile::encodeName(Path(QStringLiteral("Main.exe"))).constData(), 0750), 0);
    ASSERT_EQ(chmod(QFile::encodeName(Path(QStringLiteral("Updater.exe"))).constData(), 0700), 0);
    QFile::remove(Path(QStringLiteral("Data.dll"))); // none to take it from
    const ::mode_t oldUmask = umask(022);
    UpdateInstaller installer(install.Folder(), publisher.PublicKey());
    ASSERT_TRUE(installer.VerifyDownloads(7));
    for (const Component& c : AllComponents())
        ASSERT_TRUE(installer.Install(c)) << c.installedFile.toStdString();
    umask(oldUmask);
    EXPECT_EQ(ModeOf(Path(QStringLiteral("Main.exe"))), 0750u);
    EXPECT_EQ(ModeOf(Path(QStringLiteral("Data.dll"))), 0755u);
    EXPECT_EQ(ModeOf(Path(QStringLiteral("Upd_Updater.exe"))), 0700u);
}

// A disk that does not confirm the renames: once the staged copies stand whole and synced, every sync
// fails. The programs are new all the same, and the installer tells that their names may not be on the
// disk yet.
TEST_F(InstallerTest, ARenameTheDiskDoesNotConfirmIsReported) {
    const std::optional<std::string> report = kvo::test::InChild([&] {
        std::string filter = "no filter";
        ScopedStepObserver observer([&](InstallStep step, const Component&) {
            if (step == InstallStep::ReplacementDue && filter == "no filter")
                filter = kvo::test::FailFromNowOn({SYS_fsync, EIO}) ? "fsync fails" : "filter refused";
        });
        UpdateInstaller installer(install.Folder(), publisher.PublicKey());
        const bool staged = installer.VerifyDownloads(3) && installer.StageAll(3);
        const bool replaced =
            staged && installer.Replace(AllComponents()[0]) && installer.Replace(AllComponents()[1]);
        return filter + ", staged " + std::to_string(staged) + ", replaced " + std::to_string(replaced) +
               ", unsynced " + std::to_string(installer.ReplacementUnsynced());
    });
    ASSERT_TRUE(report) << "the child did not end";
    EXPECT_EQ(*report, "fsync fails, staged 1, replaced 1, unsynced 1");
    EXPECT_EQ(Read(Path(QStringLiteral("Main.exe"))), NewOf(AllComponents()[0]));
    EXPECT_EQ(Read(Path(QStringLiteral("Data.dll"))), NewOf(AllComponents()[1]));
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("Upd_Main.exe"))));
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("Upd_Data.dll"))));
}

} // namespace
