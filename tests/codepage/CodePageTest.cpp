/*
 * Tests the ANSI code-page layer and LCMapStringA for the Chinese PRC locale. ToAnsi and FromAnsi
 * convert text through the Windows table of code page 936, lstrlenA counts bytes, and LCMapStringA
 * converts between simplified and traditional script using dictionaries from a folder that tests
 * can redirect. Every LCMapString test builds its source bytes with ToAnsi, so the input and the
 * expected output use the same table. Buffers are prefilled with '#' so each check can see exactly
 * which bytes a call wrote.
 */
#include "platform/codepage/AnsiCodePage.h"
#include "platform/codepage/LCMapString.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kvo::codepage;

namespace {

// Takes unsigned values so that bytes above 0x7F can be listed without a narrowing cast at each
// call site.
QByteArray Bytes(std::initializer_list<unsigned char> bytes) {
    QByteArray result;
    for (unsigned char byte : bytes)
        result.append(static_cast<char>(byte));
    return result;
}

struct AnsiCase {
    const char16_t* text;
    QByteArray ansi;
};

// Maps `text` through LCMapStringA into a buffer of `room` bytes prefilled with '#'; returns the
// call's result and the buffer.
std::pair<int, QByteArray> Map(DWORD flags, const QString& text, int room) {
    const QByteArray source = ToAnsi(text);
    // Any byte the call does not write keeps its '#', which is how the tests tell written bytes
    // from untouched ones.
    QByteArray buffer(room, '#');
    // The source length is passed explicitly, so the source needs no terminator and none is
    // counted.
    const int result = LCMapStringA(LocaleChinesePrc, flags, source.constData(),
                                    static_cast<int>(source.size()), buffer.data(), room);
    return {result, buffer};
}

} // namespace

TEST(AnsiCodePage, UsesTheWindowsTableOfCodePage936) {
    const AnsiCase cases[] = {
        {u"abc", "abc"},
        {u"中文", Bytes({0xD6, 0xD0, 0xCE, 0xC4})},
        {u"€", Bytes({0x80})},            // the Windows table's single-byte euro
        {u"\uE7F2", Bytes({0xA9, 0x94})}, // private-use characters of the Windows table
        {u"\uE823", Bytes({0xFE, 0x5E})},
        {u"", ""},
    };
    // Each case is checked both ways, for example 中文 to D6 D0 CE C4 and back. The bytes are
    // compared as hex text so a failure prints them readably.
    for (const AnsiCase& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(ToAnsi(text).toHex(' '), c.ansi.toHex(' ')) << text.toStdString();
        EXPECT_EQ(FromAnsi(c.ansi), text) << text.toStdString();
    }
}

TEST(AnsiCodePage, CharactersOutsideTheCodePageBecomeQuestionMarks) {
    EXPECT_EQ(ToAnsi(QString::fromUtf16(u"a\u0E01b")), QByteArray("a?b")); // Thai letter
    EXPECT_EQ(ToAnsi(QString::fromUtf16(u"\U0001F600")), QByteArray("?")); // beyond the BMP
    // Characters that Unicode calls default-ignorable are no exception: the soft hyphen, the combining
    // grapheme joiner, a Mongolian variation selector, the zero-width space, the byte order mark, a
    // variation selector and a tag character.
    for (const char16_t* ignorable :
         {u"\u00AD", u"\u034F", u"\u180B", u"\u200B", u"\uFEFF", u"\uFE0F", u"\U000E0041"}) {
        const QString text = QStringView(ignorable).toString(); // fromUtf16 would drop U+FEFF
        EXPECT_EQ(ToAnsi(QLatin1Char('a') + text + QLatin1Char('b')), QByteArray("a?b"))
            << "U+" << std::hex << text.toUcs4().value(0);
    }
    // After the lead byte 0x81, 0x7F is not a valid trail byte, so only the lead byte becomes '?'
    // and 0x7F is kept as a character of its own. The literal is split because "\x7fb" would read
    // b as another hex digit.
    EXPECT_EQ(FromAnsi(Bytes({'a', 0x81, 0x7F, 'b'})), QStringLiteral("a?\x7f"
                                                                      "b"))
        << "a lead byte with a bad trail byte";
    EXPECT_EQ(FromAnsi(Bytes({'a', 0x81})), QStringLiteral("a?")) << "a lead byte without its trail byte";
}

TEST(AnsiCodePage, LstrlenACountsBytesBeforeTheTerminator) {
    EXPECT_EQ(lstrlenA(nullptr), 0);
    EXPECT_EQ(lstrlenA(""), 0);
    // The literal holds bytes past the embedded terminator; only the two before it are counted.
    EXPECT_EQ(lstrlenA("ab\0cd"), 2);
    // 'a' takes one byte and 中 takes two in this code page, giving 3.
    EXPECT_EQ(lstrlenA(ToAnsi(QStringLiteral("a中")).constData()), 3);
}

TEST(LCMapString, MapsPhrasesBetweenTheScripts) {
    struct Case {
        DWORD flags;
        const char16_t* from;
        const char16_t* to;
    };
    const Case cases[] = {
        {LCMAP_TRADITIONAL_CHINESE, u"头发", u"頭髮"},
        {LCMAP_TRADITIONAL_CHINESE, u"我的头发很长", u"我的頭髮很長"},
        {LCMAP_SIMPLIFIED_CHINESE, u"後面", u"后面"},
        {LCMAP_SIMPLIFIED_CHINESE, u"頭髮abc", u"头发abc"},
    };
    for (const Case& c : cases) {
        const QString from = QString::fromUtf16(c.from);
        const QByteArray expected = ToAnsi(QString::fromUtf16(c.to));
        // The room is exactly the expected size, so these cases also show that a result which just
        // fits succeeds, for example 頭髮 in four bytes.
        const auto [result, buffer] = Map(c.flags, from, static_cast<int>(expected.size()));
        EXPECT_EQ(result, expected.size()) << from.toStdString();
        EXPECT_EQ(FromAnsi(buffer), QString::fromUtf16(c.to)) << from.toStdString();
    }
}

TEST(LCMapString, WritesAtMostTheDestinationLengthInWholeCharacters) {
    // 头发 needs four bytes; three leave room for one double-byte character only.
    const auto [result, buffer] = Map(LCMAP_TRADITIONAL_CHINESE, QStringLiteral("头发"), 3);
    EXPECT_EQ(result, 0) << "a mapping that does not fit reports failure";
    // 頭 uses two of the three bytes and the third stays '#': part of 髮 is never written.
    EXPECT_EQ(buffer, ToAnsi(QStringLiteral("頭")) + "#");

    const auto [needed, untouched] = Map(LCMAP_TRADITIONAL_CHINESE, QStringLiteral("头发"), 0);
    EXPECT_EQ(needed, 4) << "a zero destination length asks for the size";
}

TEST(LCMapString, FailsWithoutWritingOnBadArguments) {
    const QByteArray source = ToAnsi(QStringLiteral("头发"));
    // The cases are no direction flag, both directions at once, and another flag value alone. Each
    // must return 0 and leave all four bytes untouched.
    const DWORD badFlags[] = {0, LCMAP_TRADITIONAL_CHINESE | LCMAP_SIMPLIFIED_CHINESE, 0x00000100};
    for (DWORD flags : badFlags) {
        QByteArray buffer(4, '#');
        EXPECT_EQ(LCMapStringA(LocaleChinesePrc, flags, source.constData(), 4, buffer.data(), 4), 0) << flags;
        EXPECT_EQ(buffer, QByteArray("####"));
    }
    QByteArray buffer(4, '#');
    // A zero source length and then a null source must also fail; the buffer is checked once after
    // both calls.
    EXPECT_EQ(
        LCMapStringA(LocaleChinesePrc, LCMAP_TRADITIONAL_CHINESE, source.constData(), 0, buffer.data(), 4),
        0);
    EXPECT_EQ(LCMapStringA(LocaleChinesePrc, LCMAP_TRADITIONAL_CHINESE, nullptr, 4, buffer.data(), 4), 0);
    EXPECT_EQ(buffer, QByteArray("####"));
}

TEST(LCMapString, MissingDictionariesFailWithoutWriting) {
    QTemporaryDir emptyFolder;
    ASSERT_TRUE(emptyFolder.isValid());
    // The empty folder holds no dictionaries. It is restored right after the call, before any
    // check, so later mappings use the usual folder again.
    SetDictionaryFolderForTesting(emptyFolder.path());
    const auto [result, buffer] = Map(LCMAP_TRADITIONAL_CHINESE, QStringLiteral("头发"), 4);
    SetDictionaryFolderForTesting(QString());
    EXPECT_EQ(result, 0);
    EXPECT_EQ(buffer, QByteArray("####"));

    // Back on OpenCC's own folder the mapping works again.
    const auto [again, mapped] = Map(LCMAP_TRADITIONAL_CHINESE, QStringLiteral("头发"), 4);
    EXPECT_EQ(FromAnsi(mapped), QStringLiteral("頭髮"));
}
