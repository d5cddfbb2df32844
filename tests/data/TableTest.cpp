// The character table against its definition: the find characters are the GB2312 runs (decoded here
// with ICU), the counts, the symbol replacements, the shared replacements and chains, code page 936,
// and the one-pass steps against the entry-by-entry application for every UTF-16 code unit.

#include "CharTable.h"
#include "Gb2312.h"
#include "LiteralChanger.h"
#include "clsChg.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <tuple>
#include <vector>

using namespace kvo::data;
using kvo::test::IcuConverter;

namespace {

// The GB2312 codes of a pair's find characters, in entry order.
std::vector<uint16_t> PairCodes(int pair) {
    // Walks each run from its first to its last GB2312 code and appends the runs in order. Pair
    // 6's two runs therefore join into one list of 101 codes, matching its entries.
    std::vector<uint16_t> codes;
    const PairRuns& runs = kPairRuns[pair];
    for (int r = 0; r < runs.count; ++r) {
        for (uint16_t code = runs.runs[r].first; code <= runs.runs[r].last; code = NextGb2312Code(code))
            codes.push_back(code);
    }
    return codes;
}

std::u16string AllCodeUnits() {
    // Every one of the 65536 units goes in, including zero and all surrogate units, so the steps
    // are checked on input no text table covers.
    std::u16string text;
    for (uint32_t unit = 0; unit <= 0xFFFF; ++unit)
        text.push_back(static_cast<char16_t>(unit));
    return text;
}

bool IsCjkIdeograph(char16_t c) {
    // CJK Unified Ideographs, Extension A and the Compatibility block. Any replacement outside
    // them counts as a symbol.
    return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0xF900 && c <= 0xFAFF);
}

// Application order of an entry over a whole conversion: step, then entry index, then pair.
std::tuple<int, int, int> ApplicationOrder(int pair, int entry) {
    // Tuples compare field by field, so step comes first, then entry, then pair within the step.
    // Pairs 2s and 2s+1 share step s. Example: pair 5 entry 10 gives (2,10,1) and pair 4 entry 11
    // gives (2,11,0), so pair 5 entry 10 is applied first.
    const int step = pair / 2;
    return {step, entry, pair - FirstPairOfStep(step)};
}

struct EntryRef {
    int pair;
    int entry;
};

// Maps each find character to its entry. A later duplicate would overwrite an earlier one, which
// the distinctness test below rules out.
std::map<char16_t, EntryRef> FindCharacterEntries() {
    std::map<char16_t, EntryRef> entries;
    for (int pair = 0; pair < kPairCount; ++pair)
        for (int entry = 0; entry < kEntryCount; ++entry)
            entries[kPairTables[pair].from[entry]] = {pair, entry};
    return entries;
}

class Gb2312Runs : public testing::TestWithParam<const char*> {};

} // namespace

TEST_P(Gb2312Runs, FindCharactersAreTheDecodedRunsOfLevelOneHanzi) {
    const IcuConverter converter(GetParam());
    ASSERT_TRUE(converter.IsOpen()) << GetParam();
    for (int pair = 0; pair < kPairCount; ++pair) {
        SCOPED_TRACE(testing::Message() << "FromChars " << pair);
        const std::vector<uint16_t> codes = PairCodes(pair);
        // 101 entries per pair over 17 pairs make the 1717 entries counted below.
        ASSERT_EQ(codes.size(), 101u);
        for (int entry = 0; entry < kEntryCount; ++entry) {
            const uint16_t code = codes[entry];
            // B0A1 to D7F9 is the span of GB2312 level-one hanzi.
            EXPECT_TRUE(code >= 0xB0A1 && code <= 0xD7F9) << std::hex << code << " is no level-1 hanzi code";
            EXPECT_EQ(converter.DecodeCode(code), std::u16string(1, kPairTables[pair].from[entry]))
                << "entry " << entry << ", code " << std::hex << code;
        }
        const PairRuns& runs = kPairRuns[pair];
        for (int r = 0; r < runs.count; ++r) {
            // The firstChar and lastChar stored with each run must match what the converter
            // decodes from its codes.
            EXPECT_EQ(converter.DecodeCode(runs.runs[r].first), std::u16string(1, runs.runs[r].firstChar));
            EXPECT_EQ(converter.DecodeCode(runs.runs[r].last), std::u16string(1, runs.runs[r].lastChar));
        }
    }
}

// Both converters must agree, so the table holds under GB2312 and under code page 936.
INSTANTIATE_TEST_SUITE_P(Converters, Gb2312Runs, testing::Values("GB2312", "windows-936-2000"));

TEST(CharacterTable, RunsLieWhereTheStepsSayAndTheSplitPairHasTwo) {
    // FromChars 6 has two runs: entries 0-51 and 52-100.
    EXPECT_EQ(kPairRuns[6].count, 2);
    // 52 + 49 = 101, the entry count of every pair.
    EXPECT_EQ(RunLength(kPairRuns[6].runs[0]), 52);
    EXPECT_EQ(RunLength(kPairRuns[6].runs[1]), 49);
    for (int pair = 0; pair < kPairCount; ++pair) {
        if (pair != 6) {
            EXPECT_EQ(kPairRuns[pair].count, 1) << pair;
        }
    }
    // Each pair's codes follow the previous pair's: the runs climb through GB2312 in table order.
    for (int pair = 1; pair < kPairCount; ++pair)
        EXPECT_GT(PairCodes(pair).front(), PairCodes(pair - 1).back()) << pair;
}

TEST(CharacterTable, CountsOfEntriesChangesAndIdentities) {
    const int expectedChanges[kPairCount] = {27, 45, 48, 39, 35, 50, 45, 42, 59,
                                             30, 23, 41, 37, 29, 47, 42, 55};
    int entries = 0, changes = 0, identities = 0;
    for (int pair = 0; pair < kPairCount; ++pair) {
        int pairChanges = 0;
        for (int entry = 0; entry < kEntryCount; ++entry) {
            ++entries;
            if (kPairTables[pair].from[entry] != kPairTables[pair].to[entry])
                ++pairChanges;
            else
                ++identities;
        }
        EXPECT_EQ(pairChanges, expectedChanges[pair]) << "pair " << pair;
        // The written change list holds exactly the changing entries, in ascending order.
        EXPECT_EQ(static_cast<int>(kPairChanges[pair].size()), pairChanges) << "pair " << pair;
        int previous = -1;
        for (const TableChange& change : kPairChanges[pair]) {
            EXPECT_GT(change.entry, previous) << "pair " << pair;
            EXPECT_NE(change.from, change.to) << "pair " << pair << " entry " << int{change.entry};
            previous = change.entry;
        }
        changes += pairChanges;
    }
    // 17 × 101 = 1717 entries, and 694 changes plus 1023 identities make up the same 1717.
    EXPECT_EQ(entries, 1717);
    EXPECT_EQ(changes, 694);
    EXPECT_EQ(identities, 1023);
}

TEST(CharacterTable, EveryEntryIsOneDistinctNonSurrogateUnit) {
    std::set<char16_t> finds;
    for (const PairTable& table : kPairTables) {
        for (int entry = 0; entry < kEntryCount; ++entry) {
            for (char16_t c : {table.from[entry], table.to[entry]}) {
                // Zero and surrogate units are excluded, so each entry is one complete character
                // in a single UTF-16 unit.
                EXPECT_NE(c, u'\0');
                EXPECT_FALSE(c >= 0xD800 && c <= 0xDFFF) << std::hex << int{c};
            }
            finds.insert(table.from[entry]);
        }
    }
    // 1717 distinct find characters means no character has two entries.
    EXPECT_EQ(finds.size(), 1717u);
}

TEST(CharacterTable, SevenSymbolReplacementsAndTheRestIdeographs) {
    const std::map<char16_t, char16_t> symbols = {{u'办', u'か'}, {u'儿', u'ㄦ'}, {u'二', u'②'},
                                                  {u'九', u'⑨'},  {u'口', u'ロ'}, {u'日', u'ㄖ'},
                                                  {u'十', u'┿'}};
    std::map<char16_t, char16_t> found;
    int ideographs = 0;
    for (const PairTable& table : kPairTables) {
        for (int entry = 0; entry < kEntryCount; ++entry) {
            if (table.from[entry] == table.to[entry])
                continue;
            // Of the 694 changes, 687 go to ideographs and the other 7 go to exactly the symbols
            // listed.
            if (IsCjkIdeograph(table.to[entry]))
                ++ideographs;
            else
                found[table.from[entry]] = table.to[entry];
        }
    }
    EXPECT_EQ(found, symbols);
    EXPECT_EQ(ideographs, 687);
    // Pins the code points so the literals above cannot shift with the source encoding.
    EXPECT_EQ(u'か', 0x304B);
    EXPECT_EQ(u'②', 0x2461);
    EXPECT_EQ(u'ㄦ', 0x3126);
    EXPECT_EQ(u'⑨', 0x2468);
    EXPECT_EQ(u'ロ', 0x30ED);
    EXPECT_EQ(u'ㄖ', 0x3116);
    EXPECT_EQ(u'┿', 0x253F);
}

TEST(CharacterTable, SharedReplacements) {
    std::map<char16_t, std::set<char16_t>> sources;
    int changes = 0;
    for (const PairTable& table : kPairTables) {
        for (int entry = 0; entry < kEntryCount; ++entry) {
            if (table.from[entry] != table.to[entry]) {
                sources[table.to[entry]].insert(table.from[entry]);
                ++changes;
            }
        }
    }
    std::map<char16_t, std::set<char16_t>> shared;
    for (const auto& [to, froms] : sources) {
        if (froms.size() > 1)
            shared[to] = froms;
    }
    const std::map<char16_t, std::set<char16_t>> expected = {{u'財', {u'才', u'财'}},
                                                             {u'囲', {u'共', u'井'}},
                                                             {u'囮', {u'华', u'化'}},
                                                             {u'陸', {u'六', u'陆'}},
                                                             {u'詠', {u'咏', u'永'}}};
    EXPECT_EQ(shared, expected);
    EXPECT_EQ(changes, 694);
    // Five targets have two sources each, so 694 changes land on 694 − 5 = 689 distinct
    // replacements.
    EXPECT_EQ(sources.size(), 689u);
}

TEST(CharacterTable, OnlyKnownChainsAndEachEndsAtAnIdentityOrAnEarlierEntry) {
    // Replacements that are themselves find characters: 哆, 矽, 玖, 毋, 伍 (identity entries) and 三,
    // whose own entry (三→彡) is applied before 叁→三, so 叁 ends as 三.
    const auto finds = FindCharacterEntries();
    std::map<char16_t, char16_t> chains;
    for (int pair = 0; pair < kPairCount; ++pair) {
        for (int entry = 0; entry < kEntryCount; ++entry) {
            const char16_t from = kPairTables[pair].from[entry];
            const char16_t to = kPairTables[pair].to[entry];
            const auto target = finds.find(to);
            if (from == to || target == finds.end())
                continue;
            chains[from] = to;
            const EntryRef t = target->second;
            const bool targetIsIdentity = kPairTables[t.pair].to[t.entry] == to;
            // An earlier target has already been converted by the time this entry writes it, so
            // the chain stops after one hop.
            const bool targetIsEarlier = ApplicationOrder(t.pair, t.entry) < ApplicationOrder(pair, entry);
            EXPECT_TRUE(targetIsIdentity || targetIsEarlier) << "entry " << entry << " of pair " << pair;
        }
    }
    const std::map<char16_t, char16_t> expected = {{u'多', u'哆'}, {u'硅', u'矽'}, {u'久', u'玖'},
                                                   {u'母', u'毋'}, {u'五', u'伍'}, {u'叁', u'三'}};
    EXPECT_EQ(chains, expected);
}

TEST(CharacterTable, EveryReplacementHasAnExactCodeInCodePage936) {
    const IcuConverter cp936("windows-936-2000");
    ASSERT_TRUE(cp936.IsOpen());
    for (const PairTable& table : kPairTables) {
        for (char16_t to : table.to) {
            const std::u16string text(1, to);
            // Encode returns empty when a character has no exact code, and decoding the bytes must
            // give back the same character.
            const std::string bytes = cp936.Encode(text);
            EXPECT_FALSE(bytes.empty()) << std::hex << int{to} << " has no code in code page 936";
            EXPECT_EQ(cp936.Decode(bytes), text) << std::hex << int{to};
        }
    }
}

TEST(CharacterTable, NeighboursOfEveryRunStayUnchanged) {
    const IcuConverter gb2312("GB2312");
    ASSERT_TRUE(gb2312.IsOpen());
    const auto finds = FindCharacterEntries();
    clsChg chg;
    int checked = 0;
    for (const PairRuns& runs : kPairRuns) {
        for (int r = 0; r < runs.count; ++r) {
            const uint16_t first = runs.runs[r].first;
            // Steps back one code within a row. A row starts at A1, so from A1 it goes to FE of
            // the previous row. Example: B1A1 gives B1A1 − 100 + 5D = B0FE.
            const uint16_t before =
                static_cast<uint16_t>((first & 0xFF) == 0xA1 ? first - 0x100 + 0x5D : first - 1);
            const uint16_t after = NextGb2312Code(runs.runs[r].last);
            for (uint16_t code : {before, after}) {
                // Only 啊, at B0A1, has its before-code below B0A1. Any code after a run stays in
                // the hanzi rows.
                if (code < 0xB0A1)
                    continue; // 啊 opens the hanzi rows: nothing before it to test
                const std::u16string neighbour = gb2312.DecodeCode(code);
                ASSERT_EQ(neighbour.size(), 1u) << std::hex << code;
                EXPECT_EQ(finds.count(neighbour[0]), 0u) << std::hex << code << " is a find character";
                // A neighbour is not a find character and must pass through Changer unchanged.
                EXPECT_EQ(chg.Changer(neighbour), neighbour) << std::hex << code;
                ++checked;
            }
        }
    }
    // 16 one-run pairs plus pair 6's two runs give 18 runs and 36 neighbours, less the one skipped
    // before 啊.
    EXPECT_EQ(checked, 35); // 18 runs with two neighbours each, but 啊 (B0A1) opens the hanzi rows
}

TEST(OnePassSteps, EachStepEqualsItsEntryByEntryApplicationOnEveryCodeUnit) {
    const std::u16string all = AllCodeUnits();
    using Step = void (clsChg::*)();
    const Step steps[kStepCount] = {&clsChg::Chg0, &clsChg::Chg1, &clsChg::Chg2, &clsChg::Chg3, &clsChg::Chg4,
                                    &clsChg::Chg5, &clsChg::Chg6, &clsChg::Chg7, &clsChg::Chg8};
    // Each step is run alone on a fresh object holding all units in WorkText and compared unit by
    // unit with LiteralStep. ASSERT stops at the first mismatch.
    for (int step = 0; step < kStepCount; ++step) {
        clsChg chg;
        chg.WorkText = all;
        (chg.*steps[step])();
        const std::u16string expected = LiteralStep(step, all);
        ASSERT_EQ(chg.WorkText.size(), expected.size());
        for (std::size_t unit = 0; unit < all.size(); ++unit)
            ASSERT_EQ(chg.WorkText[unit], expected[unit]) << "step " << step << ", unit " << std::hex << unit;
    }
}

TEST(OnePassSteps, ChangerEqualsTheEntryByEntryConversionOnEveryCodeUnit) {
    const std::u16string all = AllCodeUnits();
    clsChg chg;
    const std::u16string converted = chg.Changer(all);
    const std::u16string expected = LiteralChanger(all);
    ASSERT_EQ(converted.size(), 65536u);
    ASSERT_EQ(expected.size(), 65536u);
    int changed = 0;
    for (std::size_t unit = 0; unit < all.size(); ++unit) {
        ASSERT_EQ(converted[unit], expected[unit]) << std::hex << unit;
        changed += converted[unit] != all[unit];
    }
    // 694, the number of changing entries, so each changing entry changes exactly one unit.
    EXPECT_EQ(changed, 694);
    // And the entry-by-entry conversion gives each find character its own entry's replacement (叁
    // ends as 三, not 彡) and leaves every other unit alone.
    const auto finds = FindCharacterEntries();
    for (std::size_t unit = 0; unit < all.size(); ++unit) {
        const auto it = finds.find(static_cast<char16_t>(unit));
        const char16_t want = it == finds.end() ? static_cast<char16_t>(unit)
                                                : kPairTables[it->second.pair].to[it->second.entry];
        ASSERT_EQ(expected[unit], want) << std::hex << unit;
    }
    // Under the entry-by-entry conversion, 叁 takes its own entry's 三 and is not turned further
    // into 彡, while an original 三 becomes 彡.
    EXPECT_EQ(expected[u'叁'], u'三');
    EXPECT_EQ(expected[u'三'], u'彡');
}

TEST(OnePassSteps, ConvertingAgainChangesOnlyTheThreeThatCameFromSan) {
    const std::u16string all = AllCodeUnits();
    clsChg chg;
    const std::u16string once = chg.Changer(all);
    const std::u16string twice = chg.Changer(once);
    // In the first output only 三, which came from 叁, is still a find character with a changing
    // entry, so a second pass turns it into 彡 and leaves every other unit as it was.
    for (std::size_t unit = 0; unit < all.size(); ++unit) {
        if (all[unit] == u'叁') {
            EXPECT_EQ(once[unit], u'三');
            EXPECT_EQ(twice[unit], u'彡');
        } else {
            ASSERT_EQ(twice[unit], once[unit]) << std::hex << unit;
        }
    }
}
