// The install steps on real files: every step leaves a whole program under each installed name, and a
// failing step is reported without losing a file.
#include "Updater/Components.h"
#include "Updater/UpdateInstaller.h"
#include "tests/updater/UpdateSite.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace kvo::updater;
using kvo::test::TempInstall;
using kvo::test::TestPublisher;

namespace {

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

TEST_F(InstallerTest, StaleFilesInUpdateFilesDoNotStopTheRemoval) {
    install.WriteFile(QStringLiteral("UpdateFiles/Upd_Main.exe.a1B2c3"),
                      "temporary file of a broken transfer");
    install.WriteFile(QStringLiteral("UpdateFiles/sub/left.txt"), "left behind");
    UpdateInstaller installer(install.Folder(), publisher.PublicKey());
    ASSERT_TRUE(installer.VerifyDownloads(1));
    ASSERT_TRUE(installer.Install(AllComponents()[0]));
    EXPECT_TRUE(installer.RemoveUpdateFiles());
    EXPECT_FALSE(QDir(Path(QStringLiteral("UpdateFiles"))).exists());
}

} // namespace
