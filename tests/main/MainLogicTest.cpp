/*
 * Tests the logic behind the tabs without opening the window. Each decoration template is compared
 * by code point with the expected design, and the marker substitution and the all-forms join are
 * checked too. KeyboardDrag is checked for round-half-to-even and for moving only by left-button
 * displacement. The symbol-key table is checked for its numbers, grid places and texts. Simplified
 * and traditional conversion through the ANSI form is checked both against ICU's strict code page
 * 936 table and with an empty dictionary folder. The ScriptMapping fixture resets the dictionary
 * folder after each of its tests.
 */
#include "main/DecorationTemplates.h"
#include "main/KeyboardDrag.h"
#include "main/SymbolKeys.h"
#include "main/modSimpTrad.h"
#include "platform/codepage/LCMapString.h"
#include "tests/main/ExpectedDesign.h"

#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unicode/ucnv.h>

using namespace kvo;
using kvo::test::FromCodePoints;

// Each template must equal the expected form built with "<->" as its text and must hold
// DecorationMarker exactly once.
TEST(DecorationTemplates, EveryTemplateByCodePointWithOneMarker) {
    ASSERT_EQ(DecorationTemplates().size(), 8u);
    for (int index = 0; index < 8; ++index) {
        const QString tmpl = QString::fromUtf16(DecorationTemplates()[index]);
        EXPECT_EQ(tmpl, test::ExpectedDecoration(index, QStringLiteral("<->"))) << index;
        EXPECT_EQ(tmpl.count(DecorationMarker), 1) << index;
    }
}

// Worked cases: template 5 with "abc" gives U+2593 a b c U+2593, and with an empty text just two
// U+2593. A "<->" in the input is not replaced again, and template 6 keeps the "\n".
TEST(DecorationTemplates, ReplacesTheMarkerOnlyInTheTemplate) {
    struct Case {
        int index;
        QString text;
        QString expected;
    };
    const Case cases[] = {
        {5, QStringLiteral("abc"), FromCodePoints("2593 61 62 63 2593")},
        {0, QStringLiteral("abc"), FromCodePoints("30E4 6F 61 62 63 6F 3BF 39F")},
        {5, QString(), FromCodePoints("2593 2593")},
        {5, QStringLiteral("a<->b"),
         FromCodePoints("2593") + QStringLiteral("a<->b") + FromCodePoints("2593")},
        {6, QStringLiteral("x\ny"),
         FromCodePoints("2640 5F 2F") + QStringLiteral("x\ny") + FromCodePoints("2121")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Decorate(c.index, c.text), c.expected) << c.index << " " << c.text.toStdString();
}

TEST(DecorationTemplates, AllTemplatesJoinedByBlankLines) {
    const QString all = DecorateWithAll(QStringLiteral("abc"));
    // 8 forms joined by 7 CR LF CR LF separators of 4 characters each take 28 characters, which
    // leaves 54 for the forms themselves.
    EXPECT_EQ(all.size(), 82);
    QStringList forms;
    for (int index = 0; index < 8; ++index)
        forms.append(test::ExpectedDecoration(index, QStringLiteral("abc")));
    EXPECT_EQ(all, forms.join(QStringLiteral("\r\n\r\n")));
    EXPECT_FALSE(all.endsWith(QLatin1Char('\n')));
}

// Exact halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2. Other values
// go to the nearest integer: 2.5001 gives 3 and -7.7 gives -8.
TEST(KeyboardDrag, RoundsHalvesToTheEvenNeighbour) {
    const std::pair<double, int> cases[] = {
        {0.5, 0},    {1.5, 2},    {2.5, 2},     {3.5, 4},   {-0.5, 0},  {-1.5, -2}, {-2.5, -2},
        {2.4999, 2}, {2.5001, 3}, {300.0, 300}, {-7.2, -7}, {-7.7, -8}, {14.5, 14}, {1e6 + 0.5, 1000000}};
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(RoundHalfToEven(value), expected) << value;
}

// MouseDown stores a rounded start only for the left button, so 150.5 becomes 150. MouseUp with
// the left button at 451.5 rounds to 452 and returns 452 - 150 = 302 and 450 - 300 = 150. Other
// buttons give nullopt, and the result has no bound.
TEST(KeyboardDrag, MovesByTheLeftButtonDisplacementOnly) {
    KeyboardDrag drag;
    drag.MouseDown(vbLeftButton, 150.5, 300);
    EXPECT_EQ(drag.DragStartX, 150);
    EXPECT_EQ(drag.DragStartY, 300);
    drag.MouseDown(vbRightButton, 900, 900);
    EXPECT_EQ(drag.DragStartX, 150) << "another button's press does not count";
    EXPECT_EQ(drag.MouseUp(vbRightButton, 0, 0), std::nullopt);
    EXPECT_EQ(drag.MouseUp(vbMiddleButton, 0, 0), std::nullopt);
    EXPECT_EQ(drag.MouseUp(vbLeftButton, 451.5, 450), QPoint(302, 150));
    EXPECT_EQ(drag.DragEndX, 452);
    drag.MouseDown(vbLeftButton, 10, 10);
    EXPECT_EQ(drag.MouseUp(vbLeftButton, 10, 10), QPoint(0, 0));
    drag.MouseDown(vbLeftButton, 10, 10);
    EXPECT_EQ(drag.MouseUp(vbLeftButton, -50000, 70000), QPoint(-50010, 69990)) << "no bound";
}

// Keys must appear in table order. Caption equals Text except for key 27, whose caption is "PS".
TEST(SymbolKeys, AllKeysWithTheirTextsAtTheirPlaces) {
    ASSERT_EQ(SymbolKeys().size(), std::size(test::ExpectedKeys));
    for (size_t i = 0; i < SymbolKeys().size(); ++i) {
        const SymbolKey& key = SymbolKeys()[i];
        const test::ExpectedKey& expected = test::ExpectedKeys[i];
        EXPECT_EQ(key.number, expected.number);
        EXPECT_EQ(key.tab, expected.tab) << key.number;
        EXPECT_EQ(key.row, expected.row) << key.number;
        EXPECT_EQ(key.column, expected.column) << key.number;
        EXPECT_EQ(key.span, expected.span) << key.number;
        const QString text = FromCodePoints(QString::fromLatin1(expected.codePoints));
        EXPECT_EQ(key.Text(), text) << key.number;
        EXPECT_EQ(key.Caption(), key.number == 27 ? QStringLiteral("PS") : text) << key.number;
    }
}

// Five tabs each have a 4-by-6 grid of 24 cells. Tabs 0 and 1 hold 22 keys, so wider spans there
// cover the 2 remaining cells. The 116 distinct numbers from 6 to 121 leave no gap, since 121 - 6
// + 1 = 116.
TEST(SymbolKeys, FiveTabsOfDistinctKeysFillingTheirGrids) {
    const QStringList tabs = {QStringLiteral("常用"), QStringLiteral("数字"), QStringLiteral("日文"),
                              QStringLiteral("拉丁"), QStringLiteral("装饰")};
    ASSERT_EQ(SymbolKeyTabs().size(), 5u);
    for (int tab = 0; tab < 5; ++tab)
        EXPECT_EQ(QString::fromUtf16(SymbolKeyTabs()[tab]), tabs[tab]);

    QSet<int> numbers;
    int keysOnTab[5] = {};
    QSet<int> cellsTaken[5];
    for (const SymbolKey& key : SymbolKeys()) {
        numbers.insert(key.number);
        ++keysOnTab[key.tab];
        for (int column = key.column; column < key.column + key.span; ++column) {
            ASSERT_TRUE(column >= 1 && column <= 6 && key.row >= 1 && key.row <= 4) << key.number;
            // A cell is keyed as row * 10 + column. This key is unique because column never
            // exceeds 6.
            EXPECT_FALSE(cellsTaken[key.tab].contains(key.row * 10 + column)) << key.number;
            cellsTaken[key.tab].insert(key.row * 10 + column);
        }
    }
    EXPECT_EQ(numbers.size(), 116);
    EXPECT_EQ(*std::min_element(numbers.begin(), numbers.end()), 6);
    EXPECT_EQ(*std::max_element(numbers.begin(), numbers.end()), 121);
    const int expectedCounts[] = {22, 22, 24, 24, 24};
    for (int tab = 0; tab < 5; ++tab) {
        EXPECT_EQ(keysOnTab[tab], expectedCounts[tab]) << tab;
        EXPECT_EQ(cellsTaken[tab].size(), 24) << "every cell of tab " << tab << " is used";
    }
}

class ScriptMapping : public ::testing::Test {
protected:
    // Resetting the folder to an empty QString means the empty temporary folder set by
    // AFailingMappingGivesOneSpacePerAnsiByte never reaches later tests.
    void TearDown() override { codepage::SetDictionaryFolderForTesting(QString()); }
};

// A character that the ANSI form cannot hold, U+0E01 here, comes back as "?" in either direction.
TEST_F(ScriptMapping, ConvertsBetweenTheScriptsThroughTheAnsiForm) {
    struct Case {
        QString (*convert)(const QString&);
        QString input;
        QString expected;
    };
    const Case cases[] = {
        {ToTraditional, QString(), QString()},
        {ToSimplified, QString(), QString()},
        {ToTraditional, QStringLiteral("头发"), QStringLiteral("頭髮")},
        {ToTraditional, QStringLiteral("我的头发很长"), QStringLiteral("我的頭髮很長")},
        {ToSimplified, QStringLiteral("後面"), QStringLiteral("后面")},
        {ToSimplified, QStringLiteral("頭髮 abc"), QStringLiteral("头发 abc")},
        {ToTraditional, FromCodePoints("0E01"), QStringLiteral("?")},
        {ToSimplified, FromCodePoints("61 0E01 62"), QStringLiteral("a?b")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.convert(c.input), c.expected) << c.input.toStdString();
}

// One code point as a string (QString::fromUcs4 would take U+FEFF for a byte order mark and drop it).
QString OneCharacter(char32_t codePoint) {
    return QStringView(QChar::fromUcs4(codePoint)).toString();
}

// Whether code page 936 holds a character, by ICU's table of it read strictly: nothing is substituted,
// and a character that the table lacks stops the conversion or, if ICU takes it for one to ignore,
// gives no bytes.
bool InCodePage936(char32_t codePoint) {
    UErrorCode error = U_ZERO_ERROR;
    UConverter* converter = ucnv_open("windows-936-2000", &error);
    ucnv_setFromUCallBack(converter, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &error);
    const QString text = OneCharacter(codePoint);
    char bytes[8];
    const int32_t written =
        ucnv_fromUChars(converter, bytes, sizeof bytes, reinterpret_cast<const UChar*>(text.utf16()),
                        static_cast<int32_t>(text.size()), &error);
    ucnv_close(converter);
    return U_SUCCESS(error) && written > 0;
}

// No character vanishes, whichever way the text goes: each code point that code page 936 lacks comes
// back as one "?", default-ignorable ones (the soft hyphen, variation selectors, zero-width and other
// format characters) like the rest, and each one that it holds comes back as a character. Every code
// point but the surrogates and U+0000, which ends an ANSI text.
TEST_F(ScriptMapping, NoCharacterVanishes) {
    QString outside;
    qsizetype outsideCount = 0;
    QList<char32_t> inside;
    for (char32_t codePoint = 1; codePoint <= 0x10FFFF; ++codePoint) {
        if (codePoint >= 0xD800 && codePoint <= 0xDFFF)
            continue;
        if (InCodePage936(codePoint)) {
            inside.append(codePoint);
        } else {
            outside += OneCharacter(codePoint);
            ++outsideCount;
        }
    }
    // If ucnv_open fails, the error stays set and every code point lands in outside. This lower
    // bound on inside catches that case.
    ASSERT_GT(inside.size(), 20000);
    struct Direction {
        const char* name;
        QString (*convert)(const QString&);
    };
    for (const Direction& direction :
         {Direction{"ToTraditional", ToTraditional}, {"ToSimplified", ToSimplified}}) {
        // All unmappable code points are converted as one string, so the length check counts any
        // that vanish. Mappable ones are converted one at a time and only need to come back
        // non-empty.
        const QString converted = direction.convert(outside);
        EXPECT_EQ(converted.size(), outsideCount)
            << direction.name << ": " << outsideCount - converted.size() << " characters vanished";
        EXPECT_EQ(converted.count(u'?'), converted.size()) << direction.name;
        for (const char32_t codePoint : inside)
            EXPECT_FALSE(direction.convert(OneCharacter(codePoint)).isEmpty())
                << direction.name << " U+" << std::hex << static_cast<unsigned>(codePoint);
    }
}

// With no dictionaries the mapping fails, and each ANSI byte becomes one space. "头发" is 2
// double-byte characters and gives 4 spaces; "a中" is 1 + 2 bytes and gives 3.
TEST_F(ScriptMapping, AFailingMappingGivesOneSpacePerAnsiByte) {
    QTemporaryDir noDictionaries;
    ASSERT_TRUE(noDictionaries.isValid());
    codepage::SetDictionaryFolderForTesting(noDictionaries.path());
    EXPECT_EQ(ToTraditional(QStringLiteral("头发")), QStringLiteral("    "));
    EXPECT_EQ(ToTraditional(QStringLiteral("a中")), QStringLiteral("   "));
    EXPECT_EQ(ToSimplified(QStringLiteral("頭髮")), QStringLiteral("    "));
    EXPECT_EQ(ToSimplified(QString()), QString());
}
