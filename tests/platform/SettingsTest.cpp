#include "platform/settings/Settings.h"
#include "tests/support/TestEnvironment.h"

#include <QFile>
#include <gtest/gtest.h>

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
