// The per-user registration store: where it lives, what it keeps exactly, how it is rewritten, and
// how it fails.

#include "platform/com/Registry.h"
#include "platform/com/ComRuntime.h"
#include "tests/support/DeviceNode.h"
#include "tests/support/FifoTrap.h"
#include "tests/support/SyncProbe.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <tuple>

using namespace kvo::com;
namespace fs = std::filesystem;

namespace {

fs::path ConfigFolder(const kvo::test::TempInstall& install) {
    return install.ConfigFolder().toStdString();
}

void WriteText(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

QString Q(const fs::path& path) {
    return QString::fromStdString(path.string());
}

} // namespace

TEST(Registry, LivesUnderXdgConfigHome) {
    kvo::test::TempInstall install;
    EXPECT_EQ(Registry::DefaultPath(), ConfigFolder(install) / "kvo-com" / "registry.ini");
}

TEST(Registry, ARelativeXdgConfigHomeFallsBackToHomeConfig) {
    kvo::test::TempInstall install;
    const std::string oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    ::setenv("XDG_CONFIG_HOME", "relative/config", 1);
    ::setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(Registry::DefaultPath(), fs::path("/home/someone/.config/kvo-com/registry.ini"));
    ::setenv("HOME", oldHome.c_str(), 1);
}

TEST(Registry, ValuesRoundTripExactlyThroughTheFile) {
    kvo::test::TempInstall install;
    const fs::path file = Registry::DefaultPath();
    Registry written(file);
    ASSERT_EQ(written.Load(), S_OK) << "a missing store is an empty store";
    const std::string values[] = {
        "/tmp/安装 目录/Data.dll", " leading and trailing ", "a=b;c", "[x]", "", "@"};
    int n = 0;
    for (const std::string& value : values)
        ASSERT_EQ(written.SetValue("Key\\" + std::to_string(n++), "", value), S_OK);
    ASSERT_EQ(written.SetValue("Key\\0", "Named Value", "x=1"), S_OK);
    ASSERT_EQ(written.Save(), S_OK);

    Registry read(file);
    ASSERT_EQ(read.Load(), S_OK);
    n = 0;
    for (const std::string& value : values)
        EXPECT_EQ(read.Value("Key\\" + std::to_string(n++)), value);
    EXPECT_EQ(read.Value("key\\0", "named value"), "x=1") << "keys and names compare without case";
    EXPECT_FALSE(read.Value("Key\\0", "Other").has_value());
    EXPECT_FALSE(read.Value("Key\\9").has_value());
}

TEST(Registry, SaveReplacesTheFileWholeAndLeavesNoTemporaryFile) {
    kvo::test::TempInstall install;
    const fs::path file = Registry::DefaultPath();
    Registry registry(file);
    ASSERT_EQ(registry.SetValue("A", "", "1"), S_OK);
    ASSERT_EQ(registry.Save(), S_OK);
    struct stat first {};
    ASSERT_EQ(::stat(file.c_str(), &first), 0);
    ASSERT_EQ(registry.SetValue("B", "", "2"), S_OK);
    ASSERT_EQ(registry.Save(), S_OK);
    struct stat second {};
    ASSERT_EQ(::stat(file.c_str(), &second), 0);
    EXPECT_NE(first.st_ino, second.st_ino) << "a new file renamed over the old one, never rewritten in place";
    int entries = 0;
    for (const auto& entry : fs::directory_iterator(file.parent_path())) {
        ++entries;
        EXPECT_EQ(entry.path().filename(), "registry.ini");
    }
    EXPECT_EQ(entries, 1);
    Registry read(file);
    ASSERT_EQ(read.Load(), S_OK);
    EXPECT_EQ(read.Value("A"), "1");
    EXPECT_EQ(read.Value("B"), "2");
}

// The store is its owner's alone whatever the umask, on the disk before it takes its name, and its
// folder synced after the rename: a crash leaves the old store or the whole new one.
TEST(Registry, ASavedStoreIsItsOwnersAloneAndOnTheDiskBeforeAndAfterItsRename) {
    kvo::test::TempInstall install;
    const fs::path file = Registry::DefaultPath();
    Registry registry(file);
    ASSERT_EQ(registry.SetValue("A", "", "1"), S_OK);
    kvo::test::SyncProbe probe(Q(file));
    const mode_t umask = ::umask(0);
    const HRESULT saved = registry.Save();
    ::umask(umask);
    ASSERT_EQ(saved, S_OK);

    struct stat info {};
    ASSERT_EQ(::lstat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    const kvo::test::Inode store = kvo::test::InodeAt(Q(file));
    EXPECT_TRUE(probe.SyncedBeforeNamed(store));
    EXPECT_TRUE(probe.FolderSyncedWhileNamed(kvo::test::InodeAt(Q(file.parent_path())), store));
}

// A pipe, a device or a folder under the store's name is not ours to replace: the save fails and it
// stays as it was, with nothing left beside it.
class RegistryNoStore : public ::testing::TestWithParam<std::string> {};

TEST_P(RegistryNoStore, ASaveNeverReplacesIt) {
    kvo::test::TempInstall install;
    const fs::path file = Registry::DefaultPath();
    fs::create_directories(file.parent_path());
    if (GetParam() == "pipe") {
        ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    } else if (GetParam() == "device") {
        if (!kvo::test::MakeDeviceNode(Q(file))) {
            ASSERT_EQ(errno, EPERM) << std::strerror(errno);
            GTEST_SKIP() << "no device node may be made here (no right to mknod)";
        }
    } else {
        fs::create_directory(file);
    }
    const kvo::test::NodeState before = kvo::test::NodeStateAt(Q(file));
    Registry registry(file);
    ASSERT_EQ(registry.SetValue("k", "", "v"), S_OK);
    EXPECT_EQ(registry.Save(), REGDB_E_WRITEREGDB);
    EXPECT_EQ(kvo::test::NodeStateAt(Q(file)), before);
    int entries = 0;
    for (const auto& entry : fs::directory_iterator(file.parent_path())) {
        ++entries;
        EXPECT_EQ(entry.path().filename(), "registry.ini");
    }
    EXPECT_EQ(entries, 1);
}

INSTANTIATE_TEST_SUITE_P(Kinds, RegistryNoStore, ::testing::Values("pipe", "device", "folder"),
                         [](const auto& info) { return info.param; });

// A store holds a few lines for each class; a file of megabytes under its name is not read into
// memory, and reads as an unreadable store.
TEST(Registry, AStoreFarLargerThanAnyIsNotRead) {
    kvo::test::TempInstall install;
    const fs::path file = Registry::DefaultPath();
    std::string many;
    for (int i = 0; i < 2000; ++i)
        many += "[CLSID\\{" + std::to_string(i) +
                "}\\InprocServer32]\n@=/some/where/Data.dll\nThreadingModel=Apartment\n";
    WriteText(file, many);
    Registry registry(file);
    EXPECT_EQ(registry.Load(), S_OK);
    EXPECT_EQ(registry.Value("CLSID\\{1999}\\InprocServer32"), "/some/where/Data.dll");

    WriteText(file, "[Kept]\n@=1\n;" + std::string(8 * 1024 * 1024, 'x') + "\n");
    EXPECT_EQ(registry.Load(), REGDB_E_READREGDB);
    EXPECT_FALSE(registry.HasKey("Kept"));
}

TEST(Registry, DeleteTreeRemovesTheKeyAndItsSubkeysOnly) {
    Registry registry("/nonexistent/never-saved.ini");
    for (const char* key : {"CLSID\\{A}", "CLSID\\{A}\\InprocServer32", "CLSID\\{A}2", "CLSID\\{B}", "CLSID"})
        ASSERT_EQ(registry.SetValue(key, "", "x"), S_OK);
    registry.DeleteTree("clsid\\{a}");
    EXPECT_FALSE(registry.HasKey("CLSID\\{A}"));
    EXPECT_FALSE(registry.HasKey("CLSID\\{A}\\InprocServer32"));
    EXPECT_TRUE(registry.HasKey("CLSID\\{A}2"));
    EXPECT_TRUE(registry.HasKey("CLSID\\{B}"));
    EXPECT_TRUE(registry.HasKey("CLSID"));
}

TEST(Registry, RefusesWhatTheFileCannotHold) {
    Registry registry("/nonexistent/never-saved.ini");
    struct Bad {
        std::string key, name, value;
    };
    const Bad bad[] = {{"", "", "v"},      {"a\nb", "", "v"},       {"a\rb", "", "v"},
                       {"k", "n=1", "v"},  {"k", "=", "v"},         {"k", "line\nbreak", "v"},
                       {"k", "cr\r", "v"}, {"k", ";comment", "v"},  {"k", "[key]", "v"},
                       {"k", "[", "v"},    {"k", "", "two\nlines"}, {"k", "", "cr\r"},
                       {"k", "@", "v"}};
    for (const Bad& b : bad)
        EXPECT_EQ(registry.SetValue(b.key, b.name, b.value), E_INVALIDARG) << b.key << "|" << b.name;
    EXPECT_FALSE(registry.HasKey("k"));
}

// Every key and name that the store takes comes back exactly from the file, and the file it writes
// holds no line that reads as damaged.
TEST(Registry, KeepsKeysAndNamesWithSpecialCharactersExactly) {
    kvo::test::TempInstall install;
    const fs::path file = Registry::DefaultPath();
    struct Entry {
        std::string key, name, value;
    };
    const Entry entries[] = {
        {"[bracketed]", "", "1"},
        {"[", "", "2"},
        {"a]b", "", "3"},
        {"ends in ]", "", "4"},
        {"]", "", "5"},
        {";not a comment", "", "6"},
        {"#hash", "", "7"},
        {"a=b", "", "8"},
        {"=", "", "9"},
        {"back\\slash\\", "", "10"},
        {"\\", "", "11"},
        {" blanks ", "", "12"},
        {"Names", "mid;dle", "13"},
        {"Names", "mid[dle]", "14"},
        {"Names", "]", "15"},
        {"Names", "back\\slash", "16"},
        {"Names", "#hash", "17"},
        {"Names", " blank", "18"},
        {"Names", "@at", "19"},
        {"Names", "名字", "[x]=;y\\"},
    };
    Registry written(file);
    for (const Entry& e : entries)
        ASSERT_EQ(written.SetValue(e.key, e.name, e.value), S_OK) << e.key << "|" << e.name;
    ASSERT_EQ(written.Save(), S_OK);

    Registry read(file);
    ASSERT_EQ(read.Load(), S_OK) << "a store that this class wrote has no damaged line";
    for (const Entry& e : entries)
        EXPECT_EQ(read.Value(e.key, e.name), e.value) << e.key << "|" << e.name;
}

// Each damaged line costs only itself (and, for a damaged key line, the values below it); whatever
// else the store holds stays usable.
TEST(Registry, ADamagedLineLeavesTheRestOfTheStoreReadable) {
    kvo::test::TempInstall install;
    const fs::path file = Registry::DefaultPath();
    const GUID clsid = GuidFromString("{11111111-2222-3333-4444-555555555555}");
    const std::string classKey = "[CLSID\\" + GuidToString(clsid) + "\\InprocServer32]\n";
    const std::string good = classKey + "@=/x/Data.dll\nThreadingModel=Apartment\n";
    // Each damaged text stands before the good key and after it: a damaged key line must neither take
    // over the values of the good key nor give its own values to it. A value line before any key is
    // damaged only at the top of the file.
    const struct {
        const char* text;
        bool alsoAfter;
    } damaged[] = {
        {"value-before-any-key=1\n", false},
        {"[unterminated\nLost=1\n", true},
        {"[]\nLost=1\n", true},
        {"no equals sign\n", true},
        {"=no name\n", true},
        {"[k\r\nLost=1\n", true},
        {"\x01\xff binary garbage\n", true},
    };
    for (const auto& [bad, alsoAfter] : damaged) {
        for (const bool badFirst : {true, false}) {
            if (!badFirst && !alsoAfter)
                continue;
            WriteText(file, badFirst ? bad + good : good + bad);
            Registry registry(file);
            EXPECT_EQ(registry.Load(), S_FALSE) << bad;
            EXPECT_EQ(registry.Value("CLSID\\" + GuidToString(clsid) + "\\InprocServer32"), "/x/Data.dll")
                << bad;
            EXPECT_EQ(registry.Value("CLSID\\" + GuidToString(clsid) + "\\InprocServer32", "ThreadingModel"),
                      "Apartment")
                << bad;
            EXPECT_FALSE(registry.Value("CLSID\\" + GuidToString(clsid) + "\\InprocServer32", "Lost")) << bad;
            HRESULT status = E_FAIL;
            EXPECT_EQ(InprocServerPath(clsid, &status), "/x/Data.dll") << bad;
            EXPECT_EQ(status, S_OK);
        }
    }

    // The next change rewrites the store without the damaged lines.
    WriteText(file, std::string("[unterminated\nLost=1\n") + good);
    ASSERT_EQ(UpdateRegistry([](Registry& r) { return r.SetValue("Added", "", "1"); }), S_OK);
    Registry rewritten(file);
    EXPECT_EQ(rewritten.Load(), S_OK);
    EXPECT_EQ(rewritten.Value("CLSID\\" + GuidToString(clsid) + "\\InprocServer32"), "/x/Data.dll");
    EXPECT_EQ(rewritten.Value("Added"), "1");
}

TEST(Registry, UnreadableOrUnwritableStoresFailClearly) {
    kvo::test::TempInstall install;
    const fs::path file = Registry::DefaultPath();
    // A folder, or a pipe that no one writes to, where the store should be: a read fails at once.
    for (const bool pipe : {false, true}) {
        fs::remove_all(file);
        fs::create_directories(file.parent_path());
        if (pipe)
            ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
        else
            fs::create_directory(file);
        Registry registry(file);
        EXPECT_EQ(registry.Load(), REGDB_E_READREGDB);
        HRESULT status = S_OK;
        EXPECT_FALSE(InprocServerPath(GUID{}, &status).has_value());
        EXPECT_EQ(status, REGDB_E_READREGDB);
        void* out = nullptr;
        EXPECT_EQ(CreateInstance(GUID{}, IID_IUnknown, &out), REGDB_E_READREGDB);
        EXPECT_EQ(UpdateRegistry([](Registry& r) { return r.SetValue("k", "", "v"); }), REGDB_E_READREGDB);
    }
    // A regular file where the store's folder should be: nothing can be written.
    WriteText(ConfigFolder(install) / "blocked", "");
    Registry blocked(ConfigFolder(install) / "blocked" / "kvo-com" / "registry.ini");
    ASSERT_EQ(blocked.SetValue("k", "", "v"), S_OK);
    EXPECT_EQ(blocked.Save(), REGDB_E_WRITEREGDB);
}

// The store is found through a link as through its own name: a link to a store is read, a link to
// nothing is a missing store, and a link to a pipe fails at once like the pipe itself.
TEST(Registry, AStoreReachedThroughALinkIsReadByWhatItLeadsTo) {
    kvo::test::TempInstall install;
    const fs::path file = Registry::DefaultPath();
    fs::create_directories(file.parent_path());
    const fs::path real = ConfigFolder(install) / "real.ini";
    WriteText(real, "[Kept]\n@=1\n");
    kvo::test::FifoTrap pipe(QString::fromStdString((ConfigFolder(install) / "pipe").string()));
    ASSERT_TRUE(pipe.IsMade());
    const std::tuple<const char*, fs::path, HRESULT, bool> cases[] = {
        {"a link to a store", real, S_OK, true},
        {"a dangling link", ConfigFolder(install) / "missing.ini", S_OK, false},
        {"a link to a pipe", ConfigFolder(install) / "pipe", REGDB_E_READREGDB, false},
    };
    for (const auto& [name, target, status, kept] : cases) {
        SCOPED_TRACE(name);
        fs::remove(file);
        fs::create_symlink(target, file);
        Registry registry(file);
        EXPECT_EQ(registry.Load(), status);
        EXPECT_EQ(registry.HasKey("Kept"), kept);
    }
    EXPECT_FALSE(pipe.WasSprung()) << "something waited on the pipe";
}

TEST(Registry, UpdateRegistrySavesOnlyWhenTheChangeSucceeds) {
    kvo::test::TempInstall install;
    EXPECT_EQ(UpdateRegistry([](Registry& r) { return r.SetValue("Kept", "", "1"); }), S_OK);
    EXPECT_EQ(UpdateRegistry([](Registry& r) {
                  r.SetValue("Dropped", "", "1");
                  return E_FAIL;
              }),
              E_FAIL);
    EXPECT_EQ(UpdateRegistry([](Registry&) -> HRESULT { throw std::runtime_error("boom"); }), E_FAIL);
    Registry read(Registry::DefaultPath());
    ASSERT_EQ(read.Load(), S_OK);
    EXPECT_TRUE(read.HasKey("Kept"));
    EXPECT_FALSE(read.HasKey("Dropped"));
}

TEST(Registry, InprocServerPathOfAClass) {
    kvo::test::TempInstall install;
    const GUID clsid = GuidFromString("{11111111-2222-3333-4444-555555555555}");
    HRESULT status = S_OK;
    EXPECT_FALSE(InprocServerPath(clsid, &status).has_value());
    EXPECT_EQ(status, REGDB_E_CLASSNOTREG);
    ASSERT_EQ(UpdateRegistry([&](Registry& r) {
                  return r.SetValue("CLSID\\" + GuidToString(clsid) + "\\InprocServer32", "", "");
              }),
              S_OK);
    EXPECT_FALSE(InprocServerPath(clsid, &status).has_value()) << "an empty path registers nothing";
    EXPECT_EQ(status, REGDB_E_CLASSNOTREG);
    ASSERT_EQ(UpdateRegistry([&](Registry& r) {
                  return r.SetValue("clsid\\" + GuidToString(clsid) + "\\inprocserver32", "", "/x/Data.dll");
              }),
              S_OK);
    EXPECT_EQ(InprocServerPath(clsid, &status), "/x/Data.dll");
    EXPECT_EQ(status, S_OK);
}
