// The skin rules that need no window: which files are skins, list items, the listing of a folder,
// description decoding, the two layouts, the restore choice, the download page and the package check.
#include "main/SkinFolder.h"
#include "main/SkinLayout.h"
#include "main/frmImport.h"
#include "tests/skins/SkinTestFiles.h"
#include "tests/support/FifoTrap.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <dirent.h>
#include <gtest/gtest.h>

namespace kvo {
namespace {

struct NameCase {
    const char* fileName;
    const char* name; // nullptr: not a skin
};

// Each name is checked case by case. "..skn" loses only its last four characters and leaves ".",
// and ".skn" leaves the empty name. So the test expects a skin for exactly a lower-case ".skn"
// ending, with no case folding, no trailing space allowed and no demand that a name remain.
TEST(SkinNameOf, OnlyAnExactLowerCaseSknExtensionMakesASkin) {
    const NameCase cases[] = {
        {"Blue.skn", "Blue"},
        {"a.b.skn", "a.b"},
        {"..skn", "."},
        {".skn", ""},
        {"Blue.SKN", nullptr},
        {"Blue.Skn", nullptr},
        {"Blue.skn.bak", nullptr},
        {"Blueskn", nullptr},
        {"Blue_pic.snp", nullptr},
        {"Blue_con.snc", nullptr},
        {"Blue.skn ", nullptr},
    };
    // A null expected name means the file must give no value. Any other expected name must come
    // back exactly.
    for (const NameCase& c : cases) {
        const std::optional<QString> name = skins::SkinNameOf(QString::fromUtf8(c.fileName));
        if (c.name == nullptr) {
            EXPECT_FALSE(name.has_value()) << c.fileName;
        } else {
            // ASSERT rather than EXPECT, because the next line dereferences the optional. A
            // failure here ends the whole test and leaves the later cases unchecked.
            ASSERT_TRUE(name.has_value()) << c.fileName;
            EXPECT_EQ(*name, QString::fromUtf8(c.name)) << c.fileName;
        }
    }
}

// The result keeps the input order, with "z" ahead of "a", so SkinNames does no sorting. "Red.SKN"
// and the thumbnail fall out by the same exact-suffix rule that SkinNameOf follows.
TEST(SkinNames, KeepTheGivenOrderAndDropOtherFiles) {
    const QStringList files = {"z.skn", "Blue_pic.snp", "a.skn", "Red.SKN", "m.n.skn"};
    EXPECT_EQ(skins::SkinNames(files), (QStringList{"z", "a", "m.n"}));
}

// The prefix counts as five QString characters. The test expects NameFromItem to give back
// everything after it, so a name with a dot, a space or Chinese characters survives the round trip
// through ItemText.
TEST(SkinItems, CarryTheFiveCharacterPrefixAndGiveTheNameBack) {
    EXPECT_EQ(skins::ItemPrefix.size(), 5);
    EXPECT_EQ(skins::ItemText("a.b"), QStringLiteral("【皮肤】:a.b"));
    EXPECT_EQ(skins::NameFromItem(QStringLiteral("【皮肤】:a.b")), QStringLiteral("a.b"));
    EXPECT_EQ(skins::NameFromItem(skins::ItemText("蓝色 海洋")), QStringLiteral("蓝色 海洋"));
}

// TempInstall supplies the install folder. Every skin path lies in its "Skin" subfolder: the name
// plus ".skn" for the picture, "_pic.snp" for the thumbnail and "_con.snc" for the description.
TEST(SkinPaths, LieInTheSkinFolderOfTheInstallFolder) {
    test::TempInstall install;
    EXPECT_EQ(skins::SkinFolderPath(), install.Path("Skin"));
    EXPECT_EQ(skins::PicturePath("a.b"), install.Path("Skin/a.b.skn"));
    EXPECT_EQ(skins::ThumbnailPath("a.b"), install.Path("Skin/a.b_pic.snp"));
    EXPECT_EQ(skins::DescriptionPath("a.b"), install.Path("Skin/a.b_con.snc"));
}

// The order in which the file system hands out the names, read without Qt.
QStringList ReaddirOrder(const QString& folder) {
    QStringList names;
    // QFile::encodeName gives the bytes the file system expects, and decodeName turns the entries
    // back the same way. A folder that cannot be opened yields an empty list rather than an error.
    DIR* dir = opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return names;
    // readdir also hands out "." and "..", which the caller drops.
    while (const dirent* entry = readdir(dir))
        names.append(QFile::decodeName(entry->d_name));
    closedir(dir);
    return names;
}

// The expectation is taken from readdir itself because directory order differs between file
// systems. A sorted expectation would pass or fail by chance.
TEST(ListNormalFiles, ListsNormalFilesInFileSystemOrderWithoutFoldersOrHiddenFiles) {
    test::TempInstall install;
    for (const char* name : {"Blue.skn", "Blue_pic.snp", "Blue_con.snc", "Red.SKN", "a.b.skn", ".Hidden.skn"})
        install.WriteFile(QStringLiteral("Skin/") + QString::fromUtf8(name), "x");
    // A folder whose name looks like a skin, to show that only files are listed.
    ASSERT_TRUE(QDir().mkpath(install.Path("Skin/Green.skn")));

    const std::optional<QStringList> files = skins::ListNormalFiles(install.Path("Skin"));
    ASSERT_TRUE(files.has_value());

    QStringList expected;
    for (const QString& name : ReaddirOrder(install.Path("Skin"))) {
        // Dropping the two dot entries, the hidden file and the folder leaves five names: the
        // three Blue files, Red.SKN and a.b.skn. The size check below confirms that count.
        if (name != "." && name != ".." && name != ".Hidden.skn" && name != "Green.skn")
            expected.append(name);
    }
    EXPECT_EQ(*files, expected);
    EXPECT_EQ(files->size(), 5);

    QStringList expectedSkins;
    for (const QString& name : expected) {
        // chopped(4) removes ".skn". Only these two lower-case names qualify, and they keep
        // readdir order.
        if (name == "Blue.skn" || name == "a.b.skn")
            expectedSkins.append(name.chopped(4));
    }
    EXPECT_EQ(skins::SkinNames(*files), expectedSkins);
    EXPECT_EQ(expectedSkins.size(), 2);
}

// An empty folder gives an engaged optional holding an empty list. A missing path or a plain file
// gives no value, so a caller can tell "no skins" from "no folder".
TEST(ListNormalFiles, AnEmptyFolderListsNothingAndAMissingOneFails) {
    test::TempInstall install;
    ASSERT_TRUE(QDir().mkpath(install.Path("Skin")));
    const std::optional<QStringList> empty = skins::ListNormalFiles(install.Path("Skin"));
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->isEmpty());

    EXPECT_FALSE(skins::ListNormalFiles(install.Path("NoSkin")).has_value());
    install.WriteFile("plain-file", "x");
    EXPECT_FALSE(skins::ListNormalFiles(install.Path("plain-file")).has_value());
}

// The same rule as the listing: a hidden name, a folder or a missing path is not a normal file,
// even with a skin suffix.
TEST(IsNormalFile, FollowsTheListingRule) {
    test::TempInstall install;
    const QString file = install.WriteFile("Skin/Blue_pic.snp", "x");
    const QString hidden = install.WriteFile("Skin/.x_pic.snp", "x");
    ASSERT_TRUE(QDir().mkpath(install.Path("Skin/Green_pic.snp")));
    EXPECT_TRUE(skins::IsNormalFile(file));
    EXPECT_FALSE(skins::IsNormalFile(hidden));
    EXPECT_FALSE(skins::IsNormalFile(install.Path("Skin/Green_pic.snp")));
    EXPECT_FALSE(skins::IsNormalFile(install.Path("Skin/Missing_pic.snp")));
}

// The length is given so the array holds exactly 14 bytes: 4 for the two GB2312 characters, 4 for
// the two extension characters, 1 for the euro sign, 2 for CR LF and 3 for the ASCII letters.
TEST(DecodeDescription, ReadsCodePage936BeyondGb2312) {
    // 皮肤 (GB2312), 囧 and 喆 (GBK extension, lead bytes below 0xA1), the euro sign (Windows' single
    // byte 0x80), CR LF kept.
    const QByteArray bytes("\xC6\xA4\xB7\xF4\x87\xE5\x86\xB4\x80\r\nKvo", 14);
    EXPECT_EQ(skins::DecodeDescription(bytes), QStringLiteral("皮肤囧喆€\r\nKvo"));
}

// Six bytes repeated 3000 times make 18000 bytes. They must come back whole as 3000 copies with CR
// LF intact. A missing file gives no value rather than empty text.
TEST(ReadDescription, ReadsTheWholeFile) {
    test::TempInstall install;
    const QByteArray bytes = QByteArray("\xC6\xA4\xB7\xF4\r\n", 6).repeated(3000);
    const QString path = install.WriteFile("Skin/Blue_con.snc", bytes);
    const std::optional<QString> text = skins::ReadDescription(path);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, QStringLiteral("皮肤\r\n").repeated(3000));
    EXPECT_FALSE(skins::ReadDescription(install.Path("Skin/Missing_con.snc")).has_value());
}

// A description far larger than any real one is read up to the limit and no further.
TEST(ReadDescription, ReadsAHugeFileOnlyUpToItsLimit) {
    test::TempInstall install;
    // Each two-byte pair decodes to one character, so half the byte limit is the number of
    // characters read.
    const qint64 pairs = skins::DescriptionReadLimit / 2;
    // Writing 1000 pairs more than the limit puts real characters past it. Only exactly `pairs`
    // characters may come back.
    const QString path =
        install.WriteFile("Skin/Huge_con.snc", QByteArray("\xC6\xA4", 2).repeated(pairs + 1000));
    QFile huge(path);
    // resize works on the path without opening the file. It extends the file with zero bytes, all
    // of them beyond the limit.
    ASSERT_TRUE(huge.resize(qint64(1) << 30)); // sparse: a gibibyte that takes no room on disk
    const std::optional<QString> text = skins::ReadDescription(path);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, QStringLiteral("皮").repeated(pairs));
}

// A pipe that nobody writes to would hold a reader for ever, and a device may never end: what stands
// where a skin file is expected and is no regular file is refused at once, without being read.
TEST(SkinFiles, WhatIsNoRegularFileIsRefusedWithoutWaiting) {
    // Four non-regular files stand in as skins: a folder named like a skin, a named pipe, an
    // endless device and an empty device. Each must be refused by both loaders.
    test::TempInstall install;
    ASSERT_TRUE(QDir().mkpath(install.Path("Skin/Folder.skn")));
    test::FifoTrap pipe(install.Path("Skin/Pipe.skn"));
    ASSERT_TRUE(pipe.IsMade());
    for (const QString& path : {install.Path("Skin/Pipe.skn"), QStringLiteral("/dev/zero"),
                                QStringLiteral("/dev/null"), install.Path("Skin/Folder.skn")}) {
        EXPECT_FALSE(skins::LoadPicture(path).has_value()) << path.toStdString();
        EXPECT_FALSE(skins::ReadDescription(path).has_value()) << path.toStdString();
    }
    // The pipe must not have been sprung: neither loader may have tried to read it.
    EXPECT_FALSE(pipe.WasSprung()) << "something waited on the pipe";
}

TEST(SkinFiles, ARegularFileAndALinkToOneAreRead) {
    // Blue gets a 30 x 20 picture and a description. Linked gets symbolic links to both, so
    // following a link to a regular file must still work.
    test::TempInstall install;
    const QString picture = install.WriteFile("Skin/Blue.skn", test::PictureBytes(Qt::blue, QSize(30, 20)));
    const QString description = install.WriteFile("Skin/Blue_con.snc", "Blue");
    ASSERT_TRUE(QFile::link(picture, install.Path("Skin/Linked.skn")));
    ASSERT_TRUE(QFile::link(description, install.Path("Skin/Linked_con.snc")));
    for (const QString& name : {QStringLiteral("Blue"), QStringLiteral("Linked")}) {
        // The two-argument path helpers build the path under the given install folder instead of
        // the default one.
        const std::optional<QImage> image = skins::LoadPicture(skins::PicturePath(name, install.Folder()));
        ASSERT_TRUE(image.has_value()) << name.toStdString();
        EXPECT_EQ(image->size(), QSize(30, 20));
        EXPECT_EQ(skins::ReadDescription(skins::DescriptionPath(name, install.Folder())),
                  QStringLiteral("Blue"));
    }
}

// The test pins the two layouts, whose sizes the comment below counts in twips. The "on" layout
// shows the image, carries the tag "ckd" and enables skins. The "off" layout hides the image, has
// an empty tag and disables skins.
TEST(SkinLayoutFor, GivesTheTwoLayouts) {
    const SkinLayoutValues on = SkinLayoutFor(true);
    EXPECT_TRUE(on.imageVisible);
    EXPECT_EQ(on.panelLeft, 360);
    EXPECT_EQ(on.panelTop, 360);
    EXPECT_EQ(on.outerWidth, 9555);
    EXPECT_EQ(on.outerHeight, 8745);
    EXPECT_EQ(on.clientWidth, 9465);
    EXPECT_EQ(on.clientHeight, 8025);
    EXPECT_EQ(on.tag, QStringLiteral("ckd"));
    EXPECT_TRUE(on.skinEnabled);

    const SkinLayoutValues off = SkinLayoutFor(false);
    EXPECT_FALSE(off.imageVisible);
    EXPECT_EQ(off.panelLeft, 120);
    EXPECT_EQ(off.panelTop, 120);
    EXPECT_EQ(off.outerWidth, 6705);
    EXPECT_EQ(off.outerHeight, 8055);
    EXPECT_EQ(off.clientWidth, 6615);
    EXPECT_EQ(off.clientHeight, 7335);
    EXPECT_TRUE(off.tag.isEmpty());
    EXPECT_FALSE(off.skinEnabled);

    // The designed frame adds 90 twips to the width and 720 to the height in both layouts.
    for (const SkinLayoutValues& layout : {on, off}) {
        // Worked numbers: 9555 - 9465 = 90 and 8745 - 8025 = 720 for on; 6705 - 6615 = 90 and 8055
        // - 7335 = 720 for off.
        EXPECT_EQ(layout.outerWidth - layout.clientWidth, 90);
        EXPECT_EQ(layout.outerHeight - layout.clientHeight, 720);
    }
}

TEST(SkinRestoreFor, OnlyExactlyZeroOrOneCounts) {
    // Only the exact strings "0" and "1" choose a layout. Surrounding whitespace, a newline, a
    // leading zero, a word or a full-width digit all restore nothing. So a numeric parse such as
    // QString::toInt, which reads "01" as 1, would not meet this rule.
    const std::pair<const char*, SkinRestore> cases[] = {
        {"0", SkinRestore::LayoutOff},  {"1", SkinRestore::LayoutOn},  {"", SkinRestore::Nothing},
        {" 1", SkinRestore::Nothing},   {"1 ", SkinRestore::Nothing},  {"01", SkinRestore::Nothing},
        {"true", SkinRestore::Nothing}, {"1\n", SkinRestore::Nothing}, {"00", SkinRestore::Nothing},
        {"２", SkinRestore::Nothing},   {"１", SkinRestore::Nothing},
    };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(SkinRestoreFor(QString::fromUtf8(value)), expected) << '"' << value << '"';
}

// The host is put in verbatim, port included, in front of a fixed path. An empty host gives an
// empty string rather than a malformed address.
TEST(SkinPageUrl, IsTheFixedPathOnTheConfiguredHost) {
    EXPECT_EQ(skins::SkinPageUrl("blog.example.test"),
              QStringLiteral("http://blog.example.test/entry/5296327/"));
    EXPECT_EQ(skins::SkinPageUrl("127.0.0.1:8080"), QStringLiteral("http://127.0.0.1:8080/entry/5296327/"));
    EXPECT_TRUE(skins::SkinPageUrl("").isEmpty());
}

// Only the last three characters are compared, case-sensitively. "skp" alone and "xskp" pass
// without a dot, while "kp" and the empty path are too short.
TEST(IsSkinPackagePath, ComparesTheLastThreeCharactersExactly) {
    const std::pair<const char*, bool> cases[] = {
        {"/home/user/Blue.skp", true},
        {"C:\\Skins\\Blue.skp", true},
        {"xskp", true},
        {"skp", true},
        {"/home/user/Blue.SKP", false},
        {"/home/user/Blue.Skp", false},
        {"Blue.skp ", false},
        {"", false},
        {"kp", false},
        {"p", false},
        {"Blue.skn", false},
        {"皮肤skp", true},
    };
    // fromUtf8 is needed so the Chinese case reaches IsSkinPackagePath as real characters.
    for (const auto& [path, accepted] : cases)
        EXPECT_EQ(IsSkinPackagePath(QString::fromUtf8(path)), accepted) << '"' << path << '"';
}

} // namespace
} // namespace kvo
