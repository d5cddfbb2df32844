// The settings file's text against QSettings itself: what QSettings writes reads back the same through
// IniText, what IniText writes reads back the same through QSettings, and a file written by hand reads
// the same through both, also after IniText has changed one key of it.
#include "platform/settings/IniText.h"

#include <QDebug>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

using kvo::settings::IniText;

namespace {

// Printed by GoogleTest when a comparison fails.
std::string Show(const QVariant& value) {
    QString shown;
    QDebug(&shown) << value;
    return shown.toStdString();
}

class IniTextTest : public ::testing::Test {
protected:
    // A file of its own for each text: QSettings keeps what it read of a path and may take a file of
    // the same size written in the same millisecond for the one it knows.
    QString NewPath() { return dir_.filePath(QStringLiteral("store-%1.ini").arg(++files_)); }
    QString Write(const QByteArray& bytes) {
        const QString path = NewPath();
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    static QByteArray Read(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir dir_;
    int files_ = 0;
};

// Keys of every shape: without a section, in sections with awkward names, deeper than one section.
const std::vector<QString> Keys = {
    QStringLiteral("ver/ver"),
    QStringLiteral("skin/skinpic"),
    QStringLiteral("top"),
    QStringLiteral("General/real"),
    QStringLiteral("with blank/a key=with;signs"),
    QStringLiteral("名字/键"),
    QStringLiteral("%20/%U540d"),
    QStringLiteral("[x]/#y"),
    QStringLiteral("deep/er/key"),
    QStringLiteral("emoji/\U0001F600"),
};

// Texts that need every kind of care in the file.
const std::vector<QString> Texts = {
    QStringLiteral("1"),
    QString(),
    QStringLiteral(" lead and trail "),
    QStringLiteral("\t"),
    QStringLiteral("a, b"),
    QStringLiteral("a,b,"),
    QStringLiteral("=;#\"'\\"),
    QStringLiteral("/tmp/安装 目录/Skin/1.skn"),
    QStringLiteral("line\nbreak\r\nand\ttab\a\b\f\v"),
    QStringLiteral("\x01"
                   "2\x1f"
                   "f"),
    QString::fromUtf16(u"nul\0"
                       u"7 inside",
                       12),
    QStringLiteral("@at start"),
    QStringLiteral("@@twice"),
    QStringLiteral("@String(x)"),
    QStringLiteral("@Invalid()"),
    QStringLiteral("@ByteArray(raw)"),
    QStringLiteral("\u007f\u0080\u00ff\U0001F600"),
    QStringLiteral("\"quoted\""),
    QStringLiteral("trailing backslash\\"),
};

TEST_F(IniTextTest, WhatQSettingsWritesReadsBackTheSame) {
    const QString path = NewPath();
    {
        QSettings settings(path, QSettings::IniFormat);
        for (std::size_t k = 0; k < Keys.size(); ++k)
            for (std::size_t t = 0; t < Texts.size(); ++t)
                settings.setValue(Keys[k] + QStringLiteral("/t%1").arg(t), Texts[t]);
        settings.setValue(QStringLiteral("lists/list"),
                          QStringList{QStringLiteral("a"), QStringLiteral(" b, c"), QStringLiteral("@d")});
        settings.setValue(QStringLiteral("bytes/raw"), QByteArray("\x01\xff bytes"));
        settings.sync();
        ASSERT_EQ(settings.status(), QSettings::NoError);
    }
    const IniText ini = IniText::Parse(Read(path));
    for (std::size_t k = 0; k < Keys.size(); ++k)
        for (std::size_t t = 0; t < Texts.size(); ++t) {
            const QString key = Keys[k] + QStringLiteral("/t%1").arg(t);
            EXPECT_EQ(ini.Value(key), QVariant(Texts[t])) << key.toStdString() << " " << Show(ini.Value(key));
        }
    EXPECT_EQ(ini.Value(QStringLiteral("lists/list")),
              QVariant(QStringList{QStringLiteral("a"), QStringLiteral(" b, c"), QStringLiteral("@d")}));
    EXPECT_EQ(ini.Value(QStringLiteral("bytes/raw")), QVariant(QByteArray("\x01\xff bytes")));
    EXPECT_FALSE(ini.Value(QStringLiteral("ver/absent")).isValid());
}

TEST_F(IniTextTest, WhatItWritesReadsBackTheSameThroughQSettings) {
    IniText ini;
    for (std::size_t k = 0; k < Keys.size(); ++k)
        for (std::size_t t = 0; t < Texts.size(); ++t)
            ini.SetValue(Keys[k] + QStringLiteral("/t%1").arg(t), Texts[t]);
    QSettings settings(Write(ini.Text()), QSettings::IniFormat);
    EXPECT_EQ(settings.status(), QSettings::NoError);
    EXPECT_EQ(settings.allKeys().size(), qsizetype(Keys.size() * Texts.size()));
    for (std::size_t k = 0; k < Keys.size(); ++k)
        for (std::size_t t = 0; t < Texts.size(); ++t) {
            const QString key = Keys[k] + QStringLiteral("/t%1").arg(t);
            EXPECT_EQ(settings.value(key), QVariant(Texts[t]))
                << key.toStdString() << " " << Show(settings.value(key));
            EXPECT_EQ(ini.Value(key), QVariant(Texts[t])) << key.toStdString();
        }
}

// Files as a hand or another program may have written them: comments, blanks, quotes over lines,
// escapes, lists, percent-encoded names, [General] and [%General], repeated keys and sections, a byte
// order mark, CR LF, typed values and damaged lines.
const std::vector<std::pair<const char*, QByteArray>> HandWritten = {
    {"blanks and quotes", "[skin]\n  enable = 1 \nskinpic=\"/a b/c.skn\"\nq = \" in quotes \"\n"},
    {"comments", "; a comment\n[ver]\nver=1 ; after the value\n#hash=2\nsemi=\"a;b\"\n  ;indented\n"},
    {"lists", "[s]\nk=a, b ,c\nq=\"a, b\"\nm=\"x\" , y\nend=a,\nlone=,\n"},
    {"escapes", "[s]\nk=a\\tb\\x41g\\101\\\"q\\\\\nu=\\x4e2d\\?\\'\\z\nj=line\\\ncontinued\ncr=a\\\r\nb\nt="
                "a\\t\nx=a\\x\n"},
    {"quotes over lines", "[s]\nk=\"one\ntwo\"\nafter=1\n"},
    {"percent names", "[a%20b]\nk%3Dx=1\n%U540d=2\n名字=3\n%zz=4\n%=5\n%U12=6\n"},
    {"general", "top=1\n[General]\nalso=2\n[%General]\nreal=3\n[general]\nlow=4\n"},
    {"deeper keys", "[s]\na\\b=1\n[x\\y]\nz=2\n"},
    {"repeated", "[s]\nk=1\nk=2\n[t]\nx=1\n[s]\nk=3\nj=4\n"},
    {"byte order mark", "\xef\xbb\xbf[s]\nk=1\n"},
    {"CR LF", "[s]\r\nk=1\r\nj= 2 \r\n\r\n[t]\r\nx=3"},
    {"typed", "[s]\na=@@x\nb=@String(y)\nc=@Invalid()\nd=@ByteArray(z)\ne=@other\nf=@Rect(1 2 3 4)\n"
              "g=@@a, b\nh=@x, y\n"},
    {"damaged", "[s\nk=1\nnoequals\n=x\n[t]extra\n k = v \n[]\ne=1\n"},
    {"empty values", "[s]\nk=\nq=\"\"\nb=  \n"},
    {"an unclosed quote", "[s]\nk=\"abc\nj=1\n[t]\nx=2\n"},
    {"equals in the value", "[s]\nk=a=b\n\"q=r\"=s\n"},
    {"backslash at the end", "[s]\nk=abc\\"},
    {"octal at the end", "[s]\nk=ab \\101"},
    {"not UTF-8", "[s]\nk=\xff\xfe\x80 x\n\xe4\xb8=1\n"},
    {"garbage", QByteArray("\xff\xfe\x00garbage[[[\n=\n", 17)},
};

// What QSettings reads from the file now, key by key.
std::vector<std::pair<QString, QVariant>> QSettingsValues(const QString& path) {
    QSettings settings(path, QSettings::IniFormat);
    std::vector<std::pair<QString, QVariant>> values;
    for (const QString& key : settings.allKeys())
        values.emplace_back(key, settings.value(key));
    return values;
}

TEST_F(IniTextTest, AHandWrittenFileReadsTheSameAsThroughQSettings) {
    for (const auto& [name, text] : HandWritten) {
        SCOPED_TRACE(name);
        const auto expected = QSettingsValues(Write(text));
        const IniText ini = IniText::Parse(text);
        for (const auto& [key, value] : expected) {
            // A value of a type that is no text (a rectangle, say) is not read as one.
            const int type = value.userType();
            const bool text = !value.isValid() || type == QMetaType::QString ||
                              type == QMetaType::QStringList || type == QMetaType::QByteArray ||
                              type == QMetaType::QVariantList;
            EXPECT_EQ(ini.Value(key), text ? value : QVariant())
                << key.toStdString() << " " << Show(ini.Value(key)) << " " << Show(value);
        }
    }
}

// One key changed, every other one read by QSettings as before, with its type: texts, lists, bytes.
TEST_F(IniTextTest, ChangingOneKeyKeepsEveryOtherAsQSettingsReadsIt) {
    for (const auto& [name, text] : HandWritten) {
        SCOPED_TRACE(name);
        const auto before = QSettingsValues(Write(text));
        IniText ini = IniText::Parse(text);
        ini.SetValue(QStringLiteral("ver/ver"), QStringLiteral("1"));
        auto after = QSettingsValues(Write(ini.Text()));
        const auto added = std::find_if(after.begin(), after.end(), [](const auto& each) {
            return each.first == QStringLiteral("ver/ver");
        });
        ASSERT_NE(added, after.end());
        EXPECT_EQ(added->second, QVariant(QStringLiteral("1")));
        after.erase(added);
        auto kept = before;
        std::erase_if(kept, [](const auto& each) { return each.first == QStringLiteral("ver/ver"); });
        EXPECT_EQ(after, kept) << ini.Text().toStdString();
    }
}

TEST_F(IniTextTest, ANewKeyGoesLastAndTheOrderOfTheFileStays) {
    IniText ini = IniText::Parse("[b]\nz=1\na=2\n[a]\nk=3\n");
    ini.SetValue(QStringLiteral("b/new"), QStringLiteral("4"));
    ini.SetValue(QStringLiteral("c/k"), QStringLiteral("5"));
    ini.SetValue(QStringLiteral("a/k"), QStringLiteral("6"));
    EXPECT_EQ(ini.Text(), QByteArray("[b]\nz=1\na=2\nnew=4\n\n[a]\nk=6\n\n[c]\nk=5\n"));
}

} // namespace
