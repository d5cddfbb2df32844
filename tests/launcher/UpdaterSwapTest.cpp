// The swap of the staged wizard over Updater.exe, with real files, links, folders and pipes in a
// temporary install folder.
#include "Launcher/UpdaterSwap.h"
#include "tests/support/FifoTrap.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace kvo::launcher;

namespace {

QByteArray Read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void WriteOutside(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Every name under a folder, with its kind and size, links as links.
QStringList Listing(const QString& folder) {
    QStringList entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        entries << QStringLiteral("%1 %2 %3").arg(info.filePath()).arg(info.isSymLink()).arg(info.size());
    }
    entries.sort();
    return entries;
}

struct SwapCase {
    const char* name;
    bool updaterPresent;
    enum { File, Missing, EmptyFolder } staged;
    SwapResult expected;
    QByteArray updaterAfter;
};

TEST(UpdaterSwapTest, StagedWizardTakesTheNameWithoutEverLosingUpdaterExe) {
    const SwapCase cases[] = {
        {"staged beside the old wizard", true, SwapCase::File, SwapResult::Swapped, "new wizard"},
        {"staged, no old wizard", false, SwapCase::File, SwapResult::Swapped, "new wizard"},
        {"nothing staged", true, SwapCase::Missing, SwapResult::NoStagedUpdater, "old wizard"},
        {"staged name taken by an empty folder", true, SwapCase::EmptyFolder, SwapResult::Refused,
         "old wizard"},
    };
    for (const SwapCase& c : cases) {
        SCOPED_TRACE(c.name);
        kvo::test::TempInstall install;
        ASSERT_TRUE(install.IsValid());
        if (c.updaterPresent)
            install.WriteFile(QStringLiteral("Updater.exe"), "old wizard");
        if (c.staged == SwapCase::File)
            install.WriteFile(StagedUpdaterExe, "new wizard");
        if (c.staged == SwapCase::EmptyFolder)
            QDir().mkpath(install.Path(StagedUpdaterExe));

        EXPECT_EQ(SwapStagedUpdater(install.Folder()), c.expected);
        EXPECT_EQ(Read(install.Path(QStringLiteral("Updater.exe"))), c.updaterAfter);
        if (c.expected != SwapResult::NoStagedUpdater) {
            EXPECT_FALSE(QFileInfo(install.Path(StagedUpdaterExe)).exists());
        }
    }
}

// What is no regular file under the staged name is never installed and never followed: a link goes as
// a link, and what it points to, outside the install folder, stays exactly as it was.
TEST(UpdaterSwapTest, ALinkOrOtherObjectStagedIsRemovedAndNothingItPointsToIsTouched) {
    struct LinkCase {
        const char* name;
        const char* target; // relative to the outside folder; nullptr: a FIFO instead of a link
        bool updaterPresent;
    };
    const LinkCase cases[] = {
        {"link to a file outside", "target.exe", true},
        {"link to a file outside, no old wizard", "target.exe", false},
        {"link to a folder outside", "folder", true},
        {"dangling link", "missing.exe", true},
        {"link to a FIFO outside", "pipe", true},
        {"a FIFO", nullptr, true},
    };
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.name);
        kvo::test::TempInstall install;
        QTemporaryDir outside;
        ASSERT_TRUE(outside.isValid());
        const QString target = outside.filePath(QStringLiteral("target.exe"));
        WriteOutside(target, "outside file");
        ASSERT_TRUE(QDir(outside.path()).mkdir(QStringLiteral("folder")));
        WriteOutside(outside.filePath(QStringLiteral("folder/Upd_Updater.exe")), "inside the folder");
        kvo::test::FifoTrap pipe(outside.filePath(QStringLiteral("pipe")));
        ASSERT_TRUE(pipe.IsMade());
        if (c.updaterPresent)
            install.WriteFile(QStringLiteral("Updater.exe"), "old wizard");
        const QString staged = install.Path(StagedUpdaterExe);
        if (c.target)
            ASSERT_EQ(::symlink(QFile::encodeName(outside.filePath(QString::fromUtf8(c.target))).constData(),
                                QFile::encodeName(staged).constData()),
                      0);
        else
            ASSERT_EQ(::mkfifo(QFile::encodeName(staged).constData(), 0600), 0);
        const QStringList outsideBefore = Listing(outside.path());

        EXPECT_EQ(SwapStagedUpdater(install.Folder()), SwapResult::Refused);
        EXPECT_EQ(Read(install.Path(QStringLiteral("Updater.exe"))),
                  c.updaterPresent ? QByteArray("old wizard") : QByteArray("<missing>"));
        EXPECT_FALSE(QFileInfo(install.Path(QStringLiteral("Updater.exe"))).isSymLink());
        EXPECT_FALSE(QFileInfo(staged).exists() || QFileInfo(staged).isSymLink());
        EXPECT_EQ(Read(target), QByteArray("outside file"));
        EXPECT_EQ(Read(outside.filePath(QStringLiteral("folder/Upd_Updater.exe"))),
                  QByteArray("inside the folder"));
        EXPECT_EQ(Listing(outside.path()), outsideBefore);
        EXPECT_FALSE(pipe.WasSprung()) << "something waited on the pipe";
    }
}

// A folder under the staged name with anything in it is not ours to empty: it stays whole, with what
// is inside it (a link to outside included), and so does Updater.exe.
TEST(UpdaterSwapTest, AFolderWithContentsStagedIsLeftWhole) {
    kvo::test::TempInstall install;
    QTemporaryDir outside;
    const QString target = outside.filePath(QStringLiteral("target.exe"));
    WriteOutside(target, "outside file");
    install.WriteFile(QStringLiteral("Updater.exe"), "old wizard");
    install.WriteFile(StagedUpdaterExe + QStringLiteral("/kept.txt"), "kept");
    ASSERT_TRUE(QFile::link(target, install.Path(StagedUpdaterExe + QStringLiteral("/link.exe"))));

    EXPECT_EQ(SwapStagedUpdater(install.Folder()), SwapResult::Refused);
    EXPECT_EQ(Read(install.Path(QStringLiteral("Updater.exe"))), QByteArray("old wizard"));
    EXPECT_EQ(Read(install.Path(StagedUpdaterExe + QStringLiteral("/kept.txt"))), QByteArray("kept"));
    EXPECT_TRUE(QFileInfo(install.Path(StagedUpdaterExe + QStringLiteral("/link.exe"))).isSymLink());
    EXPECT_EQ(Read(target), QByteArray("outside file"));
}

TEST(UpdaterSwapTest, KeepsTheStagedFilesPermissions) {
    kvo::test::TempInstall install;
    install.WriteFile(QStringLiteral("Updater.exe"), "old wizard");
    const QString staged = install.WriteFile(StagedUpdaterExe, "new wizard");
    const auto executable =
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup;
    ASSERT_TRUE(QFile::setPermissions(staged, executable));
    ASSERT_EQ(SwapStagedUpdater(install.Folder()), SwapResult::Swapped);
    EXPECT_TRUE(QFile::permissions(install.Path(QStringLiteral("Updater.exe"))) & QFile::ExeOwner);
}

} // namespace
