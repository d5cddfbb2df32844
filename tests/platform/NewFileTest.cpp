// The one way every file is written: whole under its name or not at all, with its final mode from the
// first moment it stands there, whether the file is made unnamed or under a temporary name; what a
// process killed halfway leaves, and the clean-up of it; the bounded read.
#include "platform/files/NewFile.h"
#include "platform/files/BoundedRead.h"
#include "tests/support/FailingCalls.h"
#include "tests/support/FileSizeLimit.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace kvo::files;

namespace {

std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void Put(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

mode_t ModeOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

std::set<std::string> Entries(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// How the file is made: unnamed, or under a temporary name as where the file system has no unnamed
// files. Every behaviour holds for both.
enum class Road { Unnamed, NamedOnly };

class NewFileTest : public ::testing::TestWithParam<Road> {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/kvo-newfile-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder_ = pattern;
        folderFd_ = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(folderFd_, 0);
        if (GetParam() == Road::NamedOnly)
            ::setenv(NamedOnlyVariable, "1", 1);
    }
    void TearDown() override {
        ::unsetenv(NamedOnlyVariable);
        ::close(folderFd_);
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    fs::path folder_;
    int folderFd_ = -1;
};

TEST_P(NewFileTest, CommittedFileStandsWholeWithItsModeAndNothingElse) {
    const mode_t previous = ::umask(077);
    const std::string bytes(300000, 'x');
    const bool written = WriteWholeFile(folderFd_, "Upd_Main.exe", bytes.data(), bytes.size(), 0755);
    ::umask(previous);
    ASSERT_TRUE(written) << std::strerror(errno);
    EXPECT_EQ(Slurp(folder_ / "Upd_Main.exe"), bytes);
    // The mode given, not the umask's: a program must be startable.
    EXPECT_EQ(ModeOf(folder_ / "Upd_Main.exe"), 0755u);
    EXPECT_EQ(Entries(folder_), std::set<std::string>{"Upd_Main.exe"});
}

TEST_P(NewFileTest, WithoutAModeTheFileGetsTheOrdinaryModeLessTheUmask) {
    const mode_t previous = ::umask(027);
    const bool written = WriteWholeFile(folderFd_, "kvo.ini", "[ver]\n", 6);
    ::umask(previous);
    ASSERT_TRUE(written);
    EXPECT_EQ(ModeOf(folder_ / "kvo.ini"), 0640u);
}

TEST_P(NewFileTest, NothingStandsUnderTheNameBeforeTheCommit) {
    Put(folder_ / "settings.ini", "old");
    NewFile file;
    ASSERT_TRUE(file.Open(folderFd_, "settings.ini", 0644));
    ASSERT_TRUE(file.Write("new", 3));
    EXPECT_EQ(Slurp(folder_ / "settings.ini"), "old");
    ASSERT_TRUE(file.Commit());
    EXPECT_EQ(Slurp(folder_ / "settings.ini"), "new");
    struct stat named {};
    ASSERT_EQ(::stat((folder_ / "settings.ini").c_str(), &named), 0);
    EXPECT_EQ(file.Identity(), (FileIdentity{named.st_dev, named.st_ino}));
    EXPECT_EQ(Entries(folder_), std::set<std::string>{"settings.ini"});
}

TEST_P(NewFileTest, AnAbandonedFileLeavesNothingAndTheOldFileStands) {
    Put(folder_ / "Upd_Data.dll", "old");
    {
        NewFile file;
        ASSERT_TRUE(file.Open(folderFd_, "Upd_Data.dll", 0644));
        ASSERT_TRUE(file.Write("half", 4));
    }
    EXPECT_EQ(Entries(folder_), std::set<std::string>{"Upd_Data.dll"});
    EXPECT_EQ(Slurp(folder_ / "Upd_Data.dll"), "old");
}

TEST_P(NewFileTest, ALinkUnderTheNameIsReplacedAsALinkAndItsTargetStays) {
    const fs::path outside = folder_.string() + "-outside";
    Put(outside, "target");
    fs::create_symlink(outside, folder_ / "kvo.ini");
    ASSERT_TRUE(WriteWholeFile(folderFd_, "kvo.ini", "mine", 4, 0600));
    EXPECT_FALSE(fs::is_symlink(folder_ / "kvo.ini"));
    EXPECT_EQ(Slurp(folder_ / "kvo.ini"), "mine");
    EXPECT_EQ(Slurp(outside), "target");
    fs::remove(outside);
}

TEST_P(NewFileTest, AFolderUnderTheNameRefusesTheFileAndNothingIsLeft) {
    fs::create_directory(folder_ / "Upd_Main.exe");
    Put(folder_ / "Upd_Main.exe" / "inner", "kept");
    errno = 0;
    EXPECT_FALSE(WriteWholeFile(folderFd_, "Upd_Main.exe", "new", 3, 0755));
    EXPECT_NE(errno, 0);
    EXPECT_EQ(Slurp(folder_ / "Upd_Main.exe" / "inner"), "kept");
    EXPECT_EQ(Entries(folder_), std::set<std::string>{"Upd_Main.exe"});
}

TEST_P(NewFileTest, AWriteThatFailsIsReportedAndLeavesNothing) {
    Put(folder_ / "Upd_Main.exe", "old");
    const std::string bytes(64 * 1024, 'y');
    NewFile file;
    {
        // A file that may not grow beyond 4 KiB: the writes fail as on a full disk.
        kvo::test::FileSizeLimit limit(4096);
        ASSERT_TRUE(limit.Active());
        ASSERT_TRUE(file.Open(folderFd_, "Upd_Main.exe", 0755));
        EXPECT_FALSE(file.Write(bytes.data(), bytes.size()));
    }
    EXPECT_EQ(file.Error(), EFBIG);
    EXPECT_FALSE(file.Commit());
    file.Abandon();
    EXPECT_EQ(Entries(folder_), std::set<std::string>{"Upd_Main.exe"});
    EXPECT_EQ(Slurp(folder_ / "Upd_Main.exe"), "old");
}

// A sync the disk refuses is a failed commit. The file's own sync comes first: when it fails, nothing
// takes the name. When only the folder's sync after the rename fails, the whole file stands named, but
// the name is not known to be on the disk.
TEST_P(NewFileTest, ASyncThatFailsIsReported) {
    const struct {
        const char* name;
        kvo::test::FailingCall fails;
        std::string standing;
        mode_t mode;
    } cases[] = {
        {"every sync fails", {SYS_fsync, EIO}, "old", 0644},
        {"only the folder's sync fails", {SYS_fsync, EIO, 0, 0, true, unsigned(folderFd_)}, "new", 0755},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Put(folder_ / "Data.dll", "old");
        ASSERT_EQ(::chmod((folder_ / "Data.dll").c_str(), 0644), 0);
        const std::optional<std::string> report = kvo::test::InChildWhereItFails(c.fails, [&] {
            NewFile file;
            const bool committed =
                file.Open(folderFd_, "Data.dll", 0755) && file.Write("new", 3) && file.Commit();
            return std::to_string(committed) + " " + std::strerror(file.Error());
        });
        ASSERT_TRUE(report) << "no child with a failing sync";
        EXPECT_EQ(*report, std::string("0 ") + std::strerror(EIO));
        EXPECT_EQ(Slurp(folder_ / "Data.dll"), c.standing);
        EXPECT_EQ(ModeOf(folder_ / "Data.dll"), c.mode);
        EXPECT_EQ(Entries(folder_), std::set<std::string>{"Data.dll"});
    }
}

TEST_P(NewFileTest, ANameThatIsNoPlainNameIsRefused) {
    for (const char* name : {"", ".", "..", "sub/file"}) {
        NewFile file;
        EXPECT_FALSE(file.Open(folderFd_, name)) << name;
        EXPECT_EQ(file.Error(), EINVAL) << name;
    }
    EXPECT_TRUE(Entries(folder_).empty());
}

// A process killed while it writes: the name holds the old file, and what is left under a temporary
// name is found and removed by the clean-up.
TEST_P(NewFileTest, AProcessKilledWhileWritingLeavesTheOldFileAndOnlyWhatTheCleanUpRemoves) {
    Put(folder_ / "Upd_Updater.exe", "old");
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        NewFile file;
        const bool begun = file.Open(folderFd_, "Upd_Updater.exe", 0755) && file.Write("half", 4);
        const char done = begun ? '1' : '0';
        (void)!::write(ready[1], &done, 1);
        ::pause();
        std::_Exit(0);
    }
    char begun = 0;
    ASSERT_EQ(::read(ready[0], &begun, 1), 1);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    ASSERT_EQ(begun, '1');

    EXPECT_EQ(Slurp(folder_ / "Upd_Updater.exe"), "old");
    const std::set<std::string> left = Entries(folder_);
    for (const std::string& name : left)
        EXPECT_TRUE(name == "Upd_Updater.exe" || IsTemporaryName(name)) << name;
    EXPECT_EQ(left.size(), GetParam() == Road::NamedOnly ? 2u : 1u);

    ASSERT_TRUE(RemoveTemporaryFiles(folderFd_));
    EXPECT_EQ(Entries(folder_), std::set<std::string>{"Upd_Updater.exe"});
}

INSTANTIATE_TEST_SUITE_P(BothRoads, NewFileTest, ::testing::Values(Road::Unnamed, Road::NamedOnly),
                         [](const auto& info) {
                             return info.param == Road::Unnamed ? "Unnamed" : "NamedOnly";
                         });

TEST(TemporaryFilesTest, TheCleanUpRemovesOnlyRegularFilesUnderTemporaryNames) {
    char pattern[] = "/tmp/kvo-temporary-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const fs::path folder = pattern;
    const std::string prefix = TemporaryPrefix;
    Put(folder / (prefix + "Upd_Data.dll.abcdef"), "left by a killed run");
    Put(folder / "Upd_Data.dll", "a download");
    Put(folder / "kvo-new-lookalike", "not ours");
    Put(folder / "outside", "target");
    fs::create_symlink(folder / "outside", folder / (prefix + "link"));
    fs::create_directory(folder / (prefix + "folder"));
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folderFd, 0);

    EXPECT_TRUE(RemoveTemporaryFiles(folderFd));
    ::close(folderFd);
    EXPECT_EQ(Entries(folder), (std::set<std::string>{"Upd_Data.dll", "kvo-new-lookalike", "outside",
                                                      prefix + "link", prefix + "folder"}));
    EXPECT_EQ(Slurp(folder / "outside"), "target");
    fs::remove_all(folder);
}

TEST(TemporaryFilesTest, TheTemporaryNameIsTheBarePrefixFollowedBySomething) {
    const std::string prefix = TemporaryPrefix;
    for (const auto& [name, temporary] : {std::pair<std::string, bool>{prefix + "kvo.ini.Ab12Cd", true},
                                          {prefix, false},
                                          {"x" + prefix + "kvo.ini", false},
                                          {"Upd_Data.dll.Ab12Cd", false}})
        EXPECT_EQ(IsTemporaryName(name), temporary) << name;
}

// The bounded read: at most one byte past the limit is read, and a read that fails is no end of file.
TEST(BoundedReadTest, ReadsUpToOneBytePastTheLimit) {
    char pattern[] = "/tmp/kvo-bounded-XXXXXX";
    const int fd = ::mkstemp(pattern);
    ASSERT_GE(fd, 0);
    const std::string bytes(1000, 'z');
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    for (const auto& [limit, expected] :
         {std::pair<std::int64_t, std::size_t>{5000, 1000}, {1000, 1000}, {999, 1000}, {10, 11}, {0, 1}}) {
        ASSERT_EQ(::lseek(fd, 0, SEEK_SET), 0);
        const std::optional<std::string> read = ReadUpTo<std::string>(fd, limit);
        ASSERT_TRUE(read) << limit;
        EXPECT_EQ(read->size(), expected) << limit;
    }
    ::close(fd);
    ::unlink(pattern);
}

TEST(BoundedReadTest, AReadThatFailsIsNoEndOfFile) {
    char pattern[] = "/tmp/kvo-bounded-XXXXXX";
    const int made = ::mkstemp(pattern);
    ASSERT_GE(made, 0);
    ASSERT_EQ(::write(made, "data", 4), 4);
    ::close(made);
    // Open for writing only: every read of it fails.
    const int fd = ::open(pattern, O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    errno = 0;
    EXPECT_FALSE(ReadUpTo<std::string>(fd, 100));
    EXPECT_EQ(errno, EBADF);
    ::close(fd);
    ::unlink(pattern);
}

// A read that fails after the first bytes came: what came is no whole file, since it could stop
// inside a value. A pipe read without waiting, whose writer has more to send, fails so for certain; the
// same pipe read to its end once the writer is done is read whole.
TEST(BoundedReadTest, AReadThatFailsPartWayGivesNothingOfWhatCame) {
    const std::string start = "[update]\nweb_host=h";
    const std::string rest = "ost.example.org\n";
    int pipe[2];
    ASSERT_EQ(::pipe2(pipe, O_NONBLOCK | O_CLOEXEC), 0);
    ASSERT_EQ(::write(pipe[1], start.data(), start.size()), ssize_t(start.size()));
    errno = 0;
    EXPECT_FALSE(ReadUpTo<std::string>(pipe[0], 65536));
    EXPECT_EQ(errno, EAGAIN);

    ASSERT_EQ(::write(pipe[1], (start + rest).data(), start.size() + rest.size()),
              ssize_t(start.size() + rest.size()));
    ::close(pipe[1]);
    const std::optional<std::string> whole = ReadUpTo<std::string>(pipe[0], 65536);
    ::close(pipe[0]);
    ASSERT_TRUE(whole);
    EXPECT_EQ(*whole, start + rest);
}

} // namespace
