// The plain conversion class: what Changer makes of the texts that matter, its arrays and working
// text, and how it recovers from a step that runs out of memory.

#include "CharTable.h"
#include "clsChg.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

using kvo::data::clsChg;

namespace {

struct Case {
    const char16_t* input;
    const char16_t* expected;
};

// Converts with a fresh instance.
std::u16string Convert(const std::u16string& text) {
    clsChg chg;
    return chg.Changer(text);
}

class ChangerCases : public testing::TestWithParam<Case> {};

} // namespace

TEST_P(ChangerCases, ConvertsAsTheTableSays) {
    const Case& c = GetParam();
    EXPECT_EQ(Convert(c.input), std::u16string(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Texts, ChangerCases,
                         testing::Values(
                             // every occurrence, first and last entries of a block
                             Case{u"爱爱爱", u"愛愛愛"}, Case{u"啊", u"啊"}, Case{u"抱", u"菢"},
                             Case{u"涧建", u"澗建"}, Case{u"虱", u"虱"}, Case{u"吁", u"籲"},
                             Case{u"机", u"機"},
                             // order-dependent pair and converting a converted text
                             Case{u"三叁", u"彡三"}, Case{u"彡三", u"彡彡"},
                             // shared replacements, across steps too
                             Case{u"才财財", u"財財財"}, Case{u"华化", u"囮囮"}, Case{u"六陆", u"陸陸"},
                             Case{u"共井", u"囲囲"}, Case{u"咏永", u"詠詠"},
                             // replacements that are identity entries themselves
                             Case{u"多哆", u"哆哆"}, Case{u"硅矽", u"矽矽"}, Case{u"久玖", u"玖玖"},
                             Case{u"母毋", u"毋毋"}, Case{u"五伍", u"伍伍"},
                             // symbols
                             Case{u"办二儿", u"か②ㄦ"}, Case{u"九口日", u"⑨ロㄖ"}, Case{u"十", u"┿"},
                             // doubled and tripled forms
                             Case{u"呆虎", u"槑虤"}, Case{u"龙鹿犬泉", u"龖麤猋灥"},
                             Case{u"我是水手", u"莪昰沝掱"}, Case{u"莪昰沝掱", u"莪昰沝掱"},
                             // outside the runs: neighbours, the gap of the split run, after the last entry
                             Case{u"报彻瞪龟畸汾分", u"报彻瞪龟畸汾汾"},
                             Case{u"节杰洁结解界金今紧进近茎", u"節杰洁结解界金今紧进近莖"},
                             Case{u"谰揽挛孪倪泥你骑起岂桑嗓丧", u"讕揽攣孪倪泥你騎起岂桑嗓丧"},
                             Case{u"湍团显险", u"湍团顯险"}, Case{u"遇砸在这中", u"遇砸在这中"},
                             // no table characters at all
                             Case{u"Hello, World 123 !", u"Hello, World 123 !"}, Case{u"", u""},
                             // mixed text keeps every other character where it is
                             Case{u"我爱中国, I love 三叁!", u"莪愛中国, I love 彡三!"}));

TEST(Changer, KeepsLengthAndLeavesSurrogatesAndControlUnitsAlone) {
    // U+20000 and U+1F600 as surrogate pairs, lone surrogates, a zero unit in the middle.
    const std::u16string text = u"爱\U00020000三\U0001F600叁" + std::u16string(1, u'\0') + u"\xD800九\xDFFF";
    const std::u16string expected =
        u"愛\U00020000彡\U0001F600三" + std::u16string(1, u'\0') + u"\xD800⑨\xDFFF";
    const std::u16string converted = Convert(text);
    EXPECT_EQ(converted.size(), text.size());
    EXPECT_EQ(converted, expected);
}

TEST(Changer, LeavesTheCallersStringAlone) {
    const std::u16string source = u"爱三";
    clsChg chg;
    const std::u16string converted = chg.Changer(source);
    EXPECT_EQ(source, u"爱三");
    EXPECT_EQ(converted, u"愛彡");
}

TEST(Changer, NewInstanceHoldsNothing) {
    const clsChg chg;
    for (int pair = 0; pair < 17; ++pair) {
        EXPECT_TRUE(chg.FromChars[pair].empty()) << pair;
        EXPECT_TRUE(chg.ToChars[pair].empty()) << pair;
    }
    EXPECT_TRUE(chg.WorkText.empty());
}

TEST(Changer, EachStepBuildsExactlyItsOwnArraysFromTheTable) {
    using Step = void (clsChg::*)();
    const Step steps[9] = {&clsChg::Chg0, &clsChg::Chg1, &clsChg::Chg2, &clsChg::Chg3, &clsChg::Chg4,
                           &clsChg::Chg5, &clsChg::Chg6, &clsChg::Chg7, &clsChg::Chg8};
    for (int step = 0; step < 9; ++step) {
        clsChg chg;
        (chg.*steps[step])();
        for (int pair = 0; pair < 17; ++pair) {
            const bool owned = pair / 2 == step;
            if (!owned) {
                EXPECT_TRUE(chg.FromChars[pair].empty() && chg.ToChars[pair].empty())
                    << "step " << step << " built pair " << pair;
                continue;
            }
            const auto& table = kvo::data::kPairTables[pair];
            EXPECT_EQ(chg.FromChars[pair], std::vector<char16_t>(table.from.begin(), table.from.end()));
            EXPECT_EQ(chg.ToChars[pair], std::vector<char16_t>(table.to.begin(), table.to.end()));
        }
    }
}

TEST(Changer, StepsRebuildTamperedArraysAndEarlierCallsDoNotMatter) {
    clsChg chg;
    chg.Changer(u"爱");
    // Whatever the arrays hold between calls, the next step rebuilds them before use.
    for (auto& array : chg.ToChars)
        std::fill(array.begin(), array.end(), u'X');
    chg.FromChars[16].clear();
    chg.WorkText = u"三三三";
    chg.Chg5(); // a direct step call converts WorkText by its block only
    EXPECT_EQ(chg.WorkText, u"彡彡彡");
    chg.Chg0();
    EXPECT_EQ(chg.Changer(u"我爱三叁吁"), u"莪愛彡三籲");
    clsChg other;
    EXPECT_EQ(other.Changer(u"我爱三叁吁"), u"莪愛彡三籲");
}

namespace {

// Runs out of memory in Chg4 when told to, and counts the steps that run after it.
class StarvedChg : public clsChg {
public:
    void Chg4() override {
        if (failNext) {
            failNext = false;
            throw std::bad_alloc();
        }
        clsChg::Chg4();
    }
    void Chg5() override {
        ++laterSteps;
        clsChg::Chg5();
    }
    void Chg8() override {
        ++laterSteps;
        clsChg::Chg8();
    }
    bool failNext = true;
    int laterSteps = 0;
};

} // namespace

TEST(Changer, AStepOutOfMemoryStopsTheCallAndTheNextCallConvertsNormally) {
    StarvedChg chg;
    EXPECT_THROW(chg.Changer(u"爱涧三"), std::bad_alloc);
    EXPECT_EQ(chg.laterSteps, 0);
    // WorkText keeps what the steps before the failing one made: Chg0 and Chg3 ran, Chg5 did not.
    EXPECT_EQ(chg.WorkText, u"愛澗三");
    EXPECT_EQ(chg.Changer(u"爱涧三"), u"愛澗彡");
    EXPECT_EQ(chg.laterSteps, 2);
}
