// The swap of the staged wizard over Updater.exe, with real files, links, folders and pipes in a
// temporary install folder.
#include "Launcher/UpdaterSwap.h"
#include "platform/files/NewFile.h"
#include "shared/UpdateLimits.h"
#include "tests/launcher/WizardFiles.h"
#include "tests/support/FailingCalls.h"
#include "tests/support/FifoTrap.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtGlobal>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

using namespace kvo::launcher;
using kvo::test::ModeOf;
using kvo::test::Read;
using kvo::test::WriteProgram;

namespace {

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
        if (c.staged == SwapCase::File) {
            ASSERT_TRUE(WriteProgram(install.Path(StagedUpdaterExe), "new wizard", 0755));
        }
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

// Only a staged wizard that its owner may start, and that runs with the rights of whoever starts it,
// takes the name Updater.exe, and it keeps its mode there; any other mode leaves the old wizard.
TEST(UpdaterSwapTest, OnlyAStagedWizardItsOwnerMayStartTakesTheNameWithItsMode) {
    const struct {
        mode_t mode;
        bool installs;
    } cases[] = {{0755, true},  {0700, true},  {0711, true},   {0600, false},
                 {0644, false}, {0655, false}, {04755, false}, {02755, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::number(c.mode, 8).toStdString());
        kvo::test::TempInstall install;
        const QString updater = install.Path(QStringLiteral("Updater.exe"));
        const QString staged = install.Path(StagedUpdaterExe);
        ASSERT_TRUE(WriteProgram(updater, "old wizard", 0755));
        ASSERT_TRUE(WriteProgram(staged, "new wizard", c.mode));

        EXPECT_EQ(SwapStagedUpdater(install.Folder()),
                  c.installs ? SwapResult::Swapped : SwapResult::Refused);
        EXPECT_EQ(Read(updater), c.installs ? QByteArray("new wizard") : QByteArray("old wizard"));
        EXPECT_EQ(ModeOf(updater), c.installs ? int(c.mode) : 0755);
        EXPECT_EQ(ModeOf(staged), -1);
    }
}

// No program of ours is larger than a release may be: a file beyond that (a sparse one costs nothing to
// make) is no wizard, and the old one stays; one of exactly that size is installed.
TEST(UpdaterSwapTest, AStagedFileLargerThanAnyReleaseIsRefused) {
    for (const qint64 size : {kvo::MaxReleaseFileSize, kvo::MaxReleaseFileSize + 1}) {
        SCOPED_TRACE(size);
        kvo::test::TempInstall install;
        const QString updater = install.Path(QStringLiteral("Updater.exe"));
        const QString staged = install.Path(StagedUpdaterExe);
        ASSERT_TRUE(WriteProgram(updater, "old wizard", 0755));
        ASSERT_TRUE(WriteProgram(staged, "new wizard", 0755));
        ASSERT_EQ(::truncate(QFile::encodeName(staged).constData(), size), 0);

        const bool fits = size <= kvo::MaxReleaseFileSize;
        EXPECT_EQ(SwapStagedUpdater(install.Folder()), fits ? SwapResult::Swapped : SwapResult::Refused);
        EXPECT_EQ(Read(updater).left(10), fits ? QByteArray("new wizard") : QByteArray("old wizard"));
        EXPECT_EQ(ModeOf(updater), 0755);
    }
}

// Runs a change of the install folder between the launcher's look at the staged wizard and the swap.
class ChangeBeforeSwap {
public:
    explicit ChangeBeforeSwap(std::function<void()> change) {
        SetBeforeSwapHookForTesting(std::move(change));
    }
    ~ChangeBeforeSwap() { SetBeforeSwapHookForTesting({}); }
    ChangeBeforeSwap(const ChangeBeforeSwap&) = delete;
    ChangeBeforeSwap& operator=(const ChangeBeforeSwap&) = delete;
};

// The changes someone who may write the install folder can make between the look and the swap.
struct LateChange {
    const char* name;
    // Changes the staged wizard at `staged`; `elsewhere` is a startable program outside the install folder
    // and `outside` a folder there.
    std::function<void(const QString& staged, const QString& elsewhere, const QString& outside)> change;
};

std::vector<LateChange> LateChanges() {
    return {
        {"a link to a program elsewhere put in its place",
         [](const QString& staged, const QString& elsewhere, const QString&) {
             QFile::remove(staged);
             QFile::link(elsewhere, staged);
         }},
        {"another whole program put in its place",
         [](const QString& staged, const QString&, const QString&) {
             const QString other = QFileInfo(staged).dir().filePath(QStringLiteral("other.exe"));
             WriteProgram(other, "other wizard", 0755);
             std::rename(QFile::encodeName(other).constData(), QFile::encodeName(staged).constData());
         }},
        {"its owner's right to start it taken",
         [](const QString& staged, const QString&, const QString&) {
             ::chmod(QFile::encodeName(staged).constData(), 0600);
         }},
        {"a second name given to it elsewhere",
         [](const QString& staged, const QString&, const QString& outside) {
             ::link(QFile::encodeName(staged).constData(),
                    QFile::encodeName(outside + QStringLiteral("/second.exe")).constData());
         }},
        {"emptied",
         [](const QString& staged, const QString&, const QString&) {
             ::truncate(QFile::encodeName(staged).constData(), 0);
         }},
    };
}

// The file installed is the file looked at: whatever is put in its place, or done to it, after the
// look is found once the names are exchanged, and the old wizard is put back at once.
TEST(UpdaterSwapTest, WhatChangesBetweenTheLookAndTheSwapIsNotInstalled) {
    for (const LateChange& c : LateChanges()) {
        SCOPED_TRACE(c.name);
        kvo::test::TempInstall install;
        QTemporaryDir outside;
        ASSERT_TRUE(outside.isValid());
        const QString elsewhere = outside.filePath(QStringLiteral("wizard.exe"));
        ASSERT_TRUE(WriteProgram(elsewhere, "elsewhere", 0755));
        const QString updater = install.Path(QStringLiteral("Updater.exe"));
        const QString staged = install.Path(StagedUpdaterExe);
        ASSERT_TRUE(WriteProgram(updater, "old wizard", 0755));
        ASSERT_TRUE(WriteProgram(staged, "new wizard", 0755));
        bool changed = false;
        ChangeBeforeSwap change([&] {
            c.change(staged, elsewhere, outside.path());
            changed = true;
        });

        EXPECT_EQ(SwapStagedUpdater(install.Folder()), SwapResult::Refused);
        EXPECT_TRUE(changed);
        EXPECT_FALSE(QFileInfo(updater).isSymLink());
        EXPECT_EQ(Read(updater), QByteArray("old wizard"));
        EXPECT_EQ(ModeOf(updater), 0755);
        EXPECT_EQ(ModeOf(staged), -1);
        EXPECT_EQ(Read(elsewhere), QByteArray("elsewhere"));
        EXPECT_EQ(ModeOf(elsewhere), 0755);
    }
}

// The exchange of two names, failing as on a file system that has none (NFS answers EINVAL).
const kvo::test::FailingCall NoExchange{SYS_renameat2, EINVAL, 4, RENAME_EXCHANGE};

// Where the names cannot be exchanged, the staged wizard is renamed over Updater.exe, and where there
// is no Updater.exe it is renamed as well: installed all the same, but something put under the staged
// name after the look takes the name, and that is reported as a failure.
TEST(UpdaterSwapTest, WithoutAnExchangeTheWizardIsRenamedAndALateChangeIsReported) {
    const struct {
        const char* name;
        bool oldWizard;
        bool linkPutInItsPlace;
        SwapResult expected;
    } cases[] = {
        {"old wizard", true, false, SwapResult::Swapped},
        {"no old wizard", false, false, SwapResult::Swapped},
        {"old wizard, a link put in its place", true, true, SwapResult::Failed},
        {"no old wizard, a link put in its place", false, true, SwapResult::Failed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kvo::test::TempInstall install;
        QTemporaryDir outside;
        const QString elsewhere = outside.filePath(QStringLiteral("wizard.exe"));
        ASSERT_TRUE(WriteProgram(elsewhere, "elsewhere", 0755));
        const QString updater = install.Path(QStringLiteral("Updater.exe"));
        const QString staged = install.Path(StagedUpdaterExe);
        if (c.oldWizard) {
            ASSERT_TRUE(WriteProgram(updater, "old wizard", 0755));
        }
        ASSERT_TRUE(WriteProgram(staged, "new wizard", 0755));
        ChangeBeforeSwap change([&] {
            if (c.linkPutInItsPlace)
                LateChanges()[0].change(staged, elsewhere, outside.path());
        });

        const std::optional<std::string> result = kvo::test::InChildWhereItFails(
            NoExchange, [&] { return std::to_string(int(SwapStagedUpdater(install.Folder()))); });
        ASSERT_TRUE(result) << "no child without the exchange";
        EXPECT_EQ(*result, std::to_string(int(c.expected)));
        if (c.expected == SwapResult::Swapped) {
            EXPECT_EQ(Read(updater), QByteArray("new wizard"));
            EXPECT_EQ(ModeOf(updater), 0755);
            EXPECT_EQ(ModeOf(staged), -1);
        }
        EXPECT_EQ(Read(elsewhere), QByteArray("elsewhere"));
    }
}

QStringList* capturedWarnings = nullptr;

void CaptureWarning(QtMsgType, const QMessageLogContext&, const QString& text) {
    if (capturedWarnings)
        capturedWarnings->append(text);
}

// The swap is put on the disk: the folder is synced after it, and a sync the disk refuses is noticed
// in the log (the swap itself stands).
TEST(UpdaterSwapTest, TheSwapIsSyncedToTheDisk) {
    kvo::test::TempInstall install;
    const QString updater = install.Path(QStringLiteral("Updater.exe"));
    ASSERT_TRUE(WriteProgram(updater, "old wizard", 0755));
    ASSERT_TRUE(WriteProgram(install.Path(StagedUpdaterExe), "new wizard", 0755));

    const std::optional<std::string> result = kvo::test::InChildWhereItFails({SYS_fsync, EIO}, [&] {
        QStringList warnings;
        capturedWarnings = &warnings;
        qInstallMessageHandler(CaptureWarning);
        const SwapResult swapped = SwapStagedUpdater(install.Folder());
        return std::to_string(int(swapped)) + " " + warnings.join(QLatin1Char('|')).toStdString();
    });
    ASSERT_TRUE(result) << "no child with a failing sync";
    EXPECT_EQ(result->substr(0, 2), std::to_string(int(SwapResult::Swapped)) + " ");
    EXPECT_NE(result->find("cannot sync " + install.Folder().toStdString()), std::string::npos) << *result;
    EXPECT_EQ(Read(updater), QByteArray("new wizard"));
}

// The steps of staging a copy, after which the wizard may be killed.
enum class StagingStep { Made, Written, Committed };

// Stages "new wizard" in a child process as the wizard does, through the one write operation (or, with
// `modeLast`, as an earlier wizard did: made under its name, written, and given its mode last), and
// kills the child once it has finished `step`.
bool StageAndKillAfter(const QString& folder, StagingStep step, bool modeLast) {
    int ready[2];
    if (::pipe(ready) != 0)
        return false;
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        ::close(ready[0]);
        const int folderFd =
            ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const std::string name = QFile::encodeName(StagedUpdaterExe).toStdString();
        kvo::files::NewFile copy;
        int earlier = -1;
        bool done = folderFd >= 0;
        if (modeLast)
            done =
                done && (earlier = ::openat(folderFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600)) >= 0;
        else
            done = done && copy.Open(folderFd, name, 0755);
        if (step != StagingStep::Made)
            done =
                done && (modeLast ? ::write(earlier, "new wizard", 10) == 10 : copy.Write("new wizard", 10));
        if (step == StagingStep::Committed)
            done = done && (modeLast ? ::fchmod(earlier, 0755) == 0 : copy.Commit());
        const char answer = done ? '1' : '0';
        (void)!::write(ready[1], &answer, 1);
        ::pause();
        std::_Exit(0);
    }
    ::close(ready[1]);
    char answer = '0';
    const bool reported = ::read(ready[0], &answer, 1) == 1;
    ::close(ready[0]);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    return reported && answer == '1';
}

// A wizard killed while it stages the new wizard, at each step: with the one write operation the
// staged name holds nothing (at most a temporary name, which the launcher does not take) or the whole,
// startable copy, on both of its roads; what an earlier wizard left (no mode yet) is refused. Either
// way Updater.exe is a startable wizard afterwards, and the next update installs.
TEST(UpdaterSwapTest, AWizardKilledWhileStagingLeavesAStartableUpdater) {
    const struct {
        const char* name;
        bool namedOnly;
        bool modeLast;
        StagingStep step;
        SwapResult expected;
    } cases[] = {
        {"unnamed, made", false, false, StagingStep::Made, SwapResult::NoStagedUpdater},
        {"unnamed, written", false, false, StagingStep::Written, SwapResult::NoStagedUpdater},
        {"unnamed, committed", false, false, StagingStep::Committed, SwapResult::Swapped},
        {"named only, made", true, false, StagingStep::Made, SwapResult::NoStagedUpdater},
        {"named only, written", true, false, StagingStep::Written, SwapResult::NoStagedUpdater},
        {"named only, committed", true, false, StagingStep::Committed, SwapResult::Swapped},
        {"made under its name, written, no mode yet", false, true, StagingStep::Written, SwapResult::Refused},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kvo::test::TempInstall install;
        const QString updater = install.Path(QStringLiteral("Updater.exe"));
        ASSERT_TRUE(WriteProgram(updater, "old wizard", 0755));
        if (c.namedOnly)
            qputenv(kvo::files::NamedOnlyVariable, "1");
        const bool staged = StageAndKillAfter(install.Folder(), c.step, c.modeLast);
        qunsetenv(kvo::files::NamedOnlyVariable);
        ASSERT_TRUE(staged);

        EXPECT_EQ(SwapStagedUpdater(install.Folder()), c.expected);
        const bool swapped = c.expected == SwapResult::Swapped;
        EXPECT_EQ(Read(updater), swapped ? QByteArray("new wizard") : QByteArray("old wizard"));
        EXPECT_EQ(ModeOf(updater), 0755);
        // Nothing but the wizard, the test's settings folder and what the clean-up knows.
        const QStringList left =
            QDir(install.Folder())
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QString& name : left)
            EXPECT_TRUE(name == QStringLiteral("Updater.exe") || name == QStringLiteral("config") ||
                        kvo::files::IsTemporaryName(QFile::encodeName(name).toStdString()))
                << name.toStdString();
        EXPECT_EQ(left.size(), c.namedOnly && !swapped ? 3 : 2) << left.join(QLatin1Char(' ')).toStdString();

        // The next update stages its wizard whole, and the launcher installs it.
        const int folderFd = ::open(QFile::encodeName(install.Folder()).constData(), O_RDONLY | O_DIRECTORY);
        ASSERT_GE(folderFd, 0);
        const bool written = kvo::files::WriteWholeFile(
            folderFd, QFile::encodeName(StagedUpdaterExe).toStdString(), "next wizard", 11, 0755);
        ::close(folderFd);
        ASSERT_TRUE(written);
        EXPECT_EQ(SwapStagedUpdater(install.Folder()), SwapResult::Swapped);
        EXPECT_EQ(Read(updater), QByteArray("next wizard"));
        EXPECT_EQ(ModeOf(updater), 0755);
    }
}

} // namespace
