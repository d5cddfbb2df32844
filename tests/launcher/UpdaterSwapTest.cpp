// The swap of the staged wizard over Updater.exe, with real files in a temporary install folder.
#include "Launcher/UpdaterSwap.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace kvo::launcher;

namespace {

QByteArray Read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

struct SwapCase {
    const char* name;
    bool updaterPresent;
    enum { File, Missing, Folder } staged;
    SwapResult expected;
    QByteArray updaterAfter;
};

TEST(UpdaterSwapTest, StagedWizardTakesTheNameWithoutEverLosingUpdaterExe) {
    const SwapCase cases[] = {
        {"staged beside the old wizard", true, SwapCase::File, SwapResult::Swapped, "new wizard"},
        {"staged, no old wizard", false, SwapCase::File, SwapResult::Swapped, "new wizard"},
        {"nothing staged", true, SwapCase::Missing, SwapResult::NoStagedUpdater, "old wizard"},
        {"staged name taken by a folder", true, SwapCase::Folder, SwapResult::Failed, "old wizard"},
    };
    for (const SwapCase& c : cases) {
        SCOPED_TRACE(c.name);
        kvo::test::TempInstall install;
        ASSERT_TRUE(install.IsValid());
        if (c.updaterPresent)
            install.WriteFile(QStringLiteral("Updater.exe"), "old wizard");
        if (c.staged == SwapCase::File)
            install.WriteFile(StagedUpdaterExe, "new wizard");
        if (c.staged == SwapCase::Folder)
            QDir().mkpath(install.Path(StagedUpdaterExe));

        EXPECT_EQ(SwapStagedUpdater(install.Folder()), c.expected);
        EXPECT_EQ(Read(install.Path(QStringLiteral("Updater.exe"))), c.updaterAfter);
        if (c.expected == SwapResult::Swapped) {
            EXPECT_FALSE(QFile::exists(install.Path(StagedUpdaterExe)));
        }
    }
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
