#include "platform/settings/Settings.h"
#include "tests/support/DeviceNode.h"
#include "tests/support/FifoTrap.h"
#include "tests/support/SyncProbe.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using kvo::settings::GetSetting;
using kvo::settings::SaveSetting;

TEST(Settings, AbsentKeyReadsEmptyAndWrittenValueReadsBack) {
    kvo::test::TempInstall install;
    EXPECT_EQ(GetSetting("kvo", "ver", "ver"), QString());
    ASSERT_TRUE(SaveSetting("kvo", "ver", "ver", "1"));
    EXPECT_EQ(GetSetting("kvo", "ver", "ver"), QString("1"));
    EXPECT_EQ(GetSetting("kvo", "skin", "ver"), QString()) << "sections are separate";
    EXPECT_EQ(GetSetting("other", "ver", "ver"), QString()) << "applications are separate";
}

TEST(Settings, ValuesRoundTripExactly) {
    kvo::test::TempInstall install;
    const QStringList values = {" 1", "01", "true", "a, b", "/tmp/安装 目录/Skin/1.skn", "=;#\"", ""};
    for (const QString& value : values) {
        ASSERT_TRUE(SaveSetting("kvo", "skin", "skinpic", value));
        EXPECT_EQ(GetSetting("kvo", "skin", "skinpic"), value);
    }
}

TEST(Settings, EachConfigFolderHasItsOwnStore) {
    {
        kvo::test::TempInstall first;
        SaveSetting("kvo", "skin", "enable", "1");
    }
    kvo::test::TempInstall second;
    EXPECT_EQ(GetSetting("kvo", "skin", "enable"), QString());
}

TEST(Settings, UnreadableStoreReadsAsEmpty) {
    kvo::test::TempInstall install;
    SaveSetting("kvo", "skin", "enable", "1");
    QFile file(kvo::settings::SettingsFilePath("kvo"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("\xff\xfe\x00garbage[[[\n=\n");
    file.close();
    EXPECT_EQ(GetSetting("kvo", "skin", "enable"), QString());
}

namespace {

QString StorePath() {
    return kvo::settings::SettingsFilePath("kvo");
}

QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

mode_t ModeOf(const QString& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &info), 0);
    return info.st_mode & 07777;
}

QStringList EntriesOf(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Sets the umask while it lives.
class Umask {
public:
    explicit Umask(mode_t mask) : old_(::umask(mask)) {}
    ~Umask() { ::umask(old_); }

private:
    mode_t old_;
};

} // namespace

TEST(Settings, TheFirstSettingMakesTheFolderAndAFileOfTheOrdinaryMode) {
    kvo::test::TempInstall install;
    const Umask umask(027);
    ASSERT_TRUE(SaveSetting("kvo", "ver", "ver", "1"));
    EXPECT_EQ(ModeOf(QFileInfo(StorePath()).path()), 0750u);
    EXPECT_EQ(ModeOf(StorePath()), 0640u);
    EXPECT_EQ(EntriesOf(QFileInfo(StorePath()).path()), QStringList{"kvo.ini"});
}

// A save changes its key only: the file's mode, whatever the umask says, and its other sections and
// keys (texts, lists, escapes) stay as QSettings reads them.
TEST(Settings, ASaveKeepsTheFilesModeAndEverythingElseInIt) {
    kvo::test::TempInstall install;
    WriteFile(StorePath(), "; written by hand\n[skin]\nenable=0\nskinpic=\"/a b/c.skn\"\n[other]\nlist=a, b\n"
                           "escaped=tab\\there\nname%20with%20blanks=1\n");
    ASSERT_EQ(::chmod(QFile::encodeName(StorePath()).constData(), 0604), 0);
    const auto valuesOf = [] {
        QSettings settings(StorePath(), QSettings::IniFormat);
        QVariantMap values;
        for (const QString& key : settings.allKeys())
            values[key] = settings.value(key);
        return values;
    };
    QVariantMap expected = valuesOf();
    ASSERT_EQ(expected.size(), 5);

    const Umask umask(077);
    ASSERT_TRUE(SaveSetting("kvo", "ver", "ver", "1"));
    ASSERT_TRUE(SaveSetting("kvo", "skin", "enable", "1"));
    expected["ver/ver"] = "1";
    expected["skin/enable"] = "1";
    EXPECT_EQ(valuesOf(), expected);
    EXPECT_EQ(ModeOf(StorePath()), 0604u);
    EXPECT_EQ(GetSetting("kvo", "other", "list"), QString("a, b"));
}

// Compatibility with the stores that QSettings wrote and reads: both ways, through the file.
TEST(Settings, AStoreReadsTheSameThroughQSettingsBothWays) {
    kvo::test::TempInstall install;
    const QStringList values = {" 1", "a, b", "=;#\"", "/tmp/安装 目录/Skin/1.skn", "@x", "line\nbreak", ""};
    {
        QSettings settings(StorePath(), QSettings::IniFormat);
        for (int i = 0; i < values.size(); ++i)
            settings.setValue(QString("written by qsettings/k%1").arg(i), values[i]);
    }
    for (int i = 0; i < values.size(); ++i) {
        EXPECT_EQ(GetSetting("kvo", "written by qsettings", QString("k%1").arg(i)), values[i]);
        ASSERT_TRUE(SaveSetting("kvo", "written by us", QString("k%1").arg(i), values[i]));
    }
    QSettings settings(StorePath(), QSettings::IniFormat);
    for (int i = 0; i < values.size(); ++i) {
        EXPECT_EQ(settings.value(QString("written by us/k%1").arg(i)), QVariant(values[i]));
        EXPECT_EQ(settings.value(QString("written by qsettings/k%1").arg(i)), QVariant(values[i]));
    }
}

// Once a save has returned, a power cut leaves the whole new store: it is on the disk before it takes
// the name, and the rename is on the disk before the save returns.
TEST(Settings, ASaveIsOnTheDiskBeforeItsRenameAndTheRenameBeforeItReturns) {
    kvo::test::TempInstall install;
    ASSERT_TRUE(SaveSetting("kvo", "ver", "ver", "1"));
    kvo::test::SyncProbe probe(StorePath());
    ASSERT_TRUE(SaveSetting("kvo", "skin", "enable", "1"));
    const kvo::test::Inode store = kvo::test::InodeAt(StorePath());
    EXPECT_TRUE(probe.SyncedBeforeNamed(store));
    EXPECT_TRUE(probe.FolderSyncedWhileNamed(kvo::test::InodeAt(QFileInfo(StorePath()).path()), store));
}

// What stands under the store's name and is no regular file: read as no settings at once (never waited
// on, never opened), and never replaced by a save, which fails; nothing is left beside it.
class SettingsNoFile : public ::testing::TestWithParam<std::string> {};

TEST_P(SettingsNoFile, ReadsAsNoSettingsAndIsNeverReplaced) {
    kvo::test::TempInstall install;
    const std::string kind = GetParam();
    const bool linked = kind.starts_with("link to ");
    const QString folder = QFileInfo(StorePath()).path();
    ASSERT_TRUE(QDir().mkpath(folder));
    // The thing itself stands under the name, or in another folder with a link to it under the name.
    const QString thing = linked ? install.Path("elsewhere") : StorePath();
    std::unique_ptr<kvo::test::FifoTrap> pipe;
    if (kind.ends_with("pipe")) {
        pipe = std::make_unique<kvo::test::FifoTrap>(thing);
        ASSERT_TRUE(pipe->IsMade());
    } else if (kind.ends_with("device")) {
        if (!kvo::test::MakeDeviceNode(thing)) {
            ASSERT_EQ(errno, EPERM) << std::strerror(errno);
            GTEST_SKIP() << "no device node may be made here (no right to mknod)";
        }
    } else {
        ASSERT_TRUE(QDir().mkpath(thing));
    }
    if (linked) {
        ASSERT_TRUE(QFile::link(thing, StorePath()));
    }
    const kvo::test::NodeState before = kvo::test::NodeStateAt(thing);

    EXPECT_EQ(GetSetting("kvo", "ver", "ver"), QString());
    EXPECT_FALSE(SaveSetting("kvo", "ver", "ver", "1"));

    EXPECT_EQ(kvo::test::NodeStateAt(thing), before);
    if (linked) {
        EXPECT_EQ(QFileInfo(StorePath()).symLinkTarget(), thing);
    }
    EXPECT_EQ(EntriesOf(folder), QStringList{"kvo.ini"});
    if (pipe) {
        EXPECT_FALSE(pipe->WasSprung()) << "something waited on the pipe";
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, SettingsNoFile,
                         ::testing::Values("pipe", "device", "folder", "link to pipe", "link to device",
                                           "link to folder"),
                         [](const auto& info) {
                             std::string name = info.param;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

// A store kept elsewhere (a dotfiles folder) with a link to it under the store's name: read through
// the link, written where it leads with that file's mode, and the link stays as it was. A link to
// nothing yet makes the file where it leads.
TEST(Settings, ALinkedStoreIsReadAndWrittenWhereTheLinkLeads) {
    struct Case {
        const char* name;
        QStringList links; // each a link to the next, relative to its own folder; the last leads to the file
        bool fileExists;
    };
    const Case cases[] = {
        {"an absolute link", {}, true},
        {"a chain of relative links", {"../dotfiles/chained.ini", "real/kvo.ini"}, true},
        {"a link to nothing yet", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kvo::test::TempInstall install;
        const QString config = install.ConfigFolder();
        const QString file = config + "/dotfiles/real/kvo.ini";
        ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(StorePath()).path()));
        if (c.fileExists) {
            WriteFile(file, "[skin]\nenable=0\n");
            ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0640), 0);
        }
        QStringList linkPaths{StorePath()};
        if (c.links.isEmpty()) {
            ASSERT_TRUE(QFile::link(file, StorePath()));
        } else {
            ASSERT_EQ(::symlink(c.links[0].toUtf8().constData(), QFile::encodeName(StorePath()).constData()),
                      0);
            linkPaths << config + "/dotfiles/chained.ini";
            ASSERT_EQ(::symlink(c.links[1].toUtf8().constData(), QFile::encodeName(linkPaths[1]).constData()),
                      0);
        }
        QStringList targetsBefore;
        for (const QString& link : linkPaths)
            targetsBefore << QFile::symLinkTarget(link);

        EXPECT_EQ(GetSetting("kvo", "skin", "enable"), c.fileExists ? QString("0") : QString());
        ASSERT_TRUE(SaveSetting("kvo", "ver", "ver", "1"));

        QSettings written(file, QSettings::IniFormat);
        EXPECT_EQ(written.value("ver/ver"), QVariant(QString("1")));
        EXPECT_EQ(written.value("skin/enable"), c.fileExists ? QVariant(QString("0")) : QVariant());
        if (c.fileExists) {
            EXPECT_EQ(ModeOf(file), 0640u);
        }
        QStringList targetsAfter;
        for (const QString& link : linkPaths) {
            EXPECT_TRUE(QFileInfo(link).isSymLink()) << link.toStdString();
            targetsAfter << QFile::symLinkTarget(link);
        }
        EXPECT_EQ(targetsAfter, targetsBefore);
        EXPECT_EQ(EntriesOf(QFileInfo(file).path()), QStringList{"kvo.ini"});
        EXPECT_EQ(GetSetting("kvo", "ver", "ver"), QString("1"));
    }
}

// A store holds a few short settings; a file of megabytes under its name is not read into memory:
// it reads as no settings, and a save leaves it as it is.
TEST(Settings, AStoreFarLargerThanAnyReadsAsNoSettingsAndStays) {
    kvo::test::TempInstall install;
    const QByteArray huge = "[skin]\nenable=1\n;" + QByteArray(8 * 1024 * 1024, 'x') + "\n";
    WriteFile(StorePath(), huge);
    EXPECT_EQ(GetSetting("kvo", "skin", "enable"), QString());
    EXPECT_FALSE(SaveSetting("kvo", "ver", "ver", "1"));
    EXPECT_TRUE(ReadFile(StorePath()) == huge);
}
