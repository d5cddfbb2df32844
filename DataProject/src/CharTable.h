#pragma once
// The character table in the form the table steps use: 17 array pairs of 101 entries, find characters
// from FromChars.inc (decoded from the GB2312 runs), replacements from the changes of TableChanges.h.
// Everything here is computed by the compiler, so a change that does not match its entry, or a find
// character that appears twice, stops the build.

#include "TableChanges.h"
#include "TableRuns.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace kvo::data {

#include "FromChars.inc"

inline constexpr int kStepCount = 9;
inline constexpr int kPairCount = 17;
inline constexpr int kEntryCount = 101; // entries 0 to 100

// Step Chg<k> owns pairs 2k and 2k+1; Chg8 owns pair 16 alone.
constexpr int FirstPairOfStep(int step) {
    return 2 * step;
}
constexpr int PairCountOfStep(int step) {
    return step < kStepCount - 1 ? 2 : 1;
}

struct PairTable {
    std::array<char16_t, kEntryCount> from;
    std::array<char16_t, kEntryCount> to;
};

consteval std::array<PairTable, kPairCount> BuildPairTables() {
    std::array<PairTable, kPairCount> tables{};
    for (int pair = 0; pair < kPairCount; ++pair) {
        PairTable& table = tables[pair];
        for (int entry = 0; entry < kEntryCount; ++entry)
            table.from[entry] = kFromText[pair][entry];
        if (kFromText[pair][kEntryCount] != u'\0')
            throw "a pair has more than 101 find characters";
        table.to = table.from;
        for (const TableChange& change : kPairChanges[pair]) {
            if (change.entry >= kEntryCount || table.from[change.entry] != change.from)
                throw "a change does not match the find character of its entry";
            table.to[change.entry] = change.to;
        }
    }
    return tables;
}

inline constexpr std::array<PairTable, kPairCount> kPairTables = BuildPairTables();

// ---- One lookup per code unit ---------------------------------------------------------------------
// A step applies its entries one after another, each turning every unit equal to its find character
// into its replacement. Because every find character occurs once in the whole table, and no
// replacement is the find character of a later changing entry of the same step, the step's result is
// the same as looking each unit up once: a unit that is a find character of the step becomes that
// entry's replacement, any other unit stays. The index below says, for each code unit, which step,
// pair and entry it is the find character of; the tests compare it with the entry-by-entry
// application for all 65,536 code units.

consteval char16_t LowestFindChar() {
    char16_t lowest = 0xFFFF;
    for (const PairTable& table : kPairTables)
        for (char16_t c : table.from)
            lowest = c < lowest ? c : lowest;
    return lowest;
}

consteval char16_t HighestFindChar() {
    char16_t highest = 0;
    for (const PairTable& table : kPairTables)
        for (char16_t c : table.from)
            highest = c > highest ? c : highest;
    return highest;
}

inline constexpr char16_t kIndexBase = LowestFindChar();
inline constexpr std::size_t kIndexSize = std::size_t{HighestFindChar()} - kIndexBase + 1;

// Index entry: 0 for no find character, else (step + 1) << 8 | (pair within the step) << 7 | entry.
constexpr uint16_t MakeIndexEntry(int step, int pairInStep, int entry) {
    return static_cast<uint16_t>(((step + 1) << 8) | (pairInStep << 7) | entry);
}
constexpr int IndexStep(uint16_t e) {
    return (e >> 8) - 1;
}
constexpr int IndexPairInStep(uint16_t e) {
    return (e >> 7) & 1;
}
constexpr int IndexEntry(uint16_t e) {
    return e & 0x7F;
}

// One more entry than the span of find characters: the last, 0, stands for every unit outside it, so
// a lookup needs no branch (see FindIndexOf).
consteval std::array<uint16_t, kIndexSize + 1> BuildFindIndex() {
    std::array<uint16_t, kIndexSize + 1> index{};
    for (int step = 0; step < kStepCount; ++step) {
        for (int p = 0; p < PairCountOfStep(step); ++p) {
            const PairTable& table = kPairTables[FirstPairOfStep(step) + p];
            for (int entry = 0; entry < kEntryCount; ++entry) {
                uint16_t& slot = index[table.from[entry] - kIndexBase];
                if (slot != 0)
                    throw "a find character appears twice in the table";
                slot = MakeIndexEntry(step, p, entry);
            }
        }
    }
    return index;
}

inline constexpr std::array<uint16_t, kIndexSize + 1> kFindIndex = BuildFindIndex();

// The index entry of a code unit (0 when it is no find character). Units below the base wrap round to
// large offsets, so one clamp covers both sides.
constexpr uint16_t FindIndexOf(char16_t unit) {
    const std::size_t offset = static_cast<std::size_t>(unit) - kIndexBase;
    return kFindIndex[offset < kIndexSize ? offset : kIndexSize];
}

} // namespace kvo::data
