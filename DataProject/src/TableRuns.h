#pragma once
// Where the find characters of each array pair come from: GB2312 level-1 hanzi in GB2312 code order,
// one per entry in entry order, as one run of codes or (FromChars 6) two. A code is written in its
// two-byte EUC form: row byte and cell byte, each from A1 to FE; a run goes cell by cell through a row
// and on to cell A1 of the next row. The first and last character of each run are written beside the
// codes so that a mistyped code is caught. The characters themselves are generated from these runs
// by tools/gen-fromchars into FromChars.inc, so the library needs no code page tables.

#include <cstdint>

namespace kvo::data {

struct Gb2312Run {
    uint16_t first;
    uint16_t last;
    char16_t firstChar;
    char16_t lastChar;
};

struct PairRuns {
    Gb2312Run runs[2];
    int count;
};

inline constexpr PairRuns kPairRuns[17] = {
    {{{0xB0A1, 0xB1A7, u'啊', u'抱'}}, 1},                                 // FromChars 0: Chg0 pair 1
    {{{0xB2B2, 0xB3B8, u'膊', u'掣'}}, 1},                                 // FromChars 1: Chg0 pair 2
    {{{0xB4C2, 0xB5C8, u'绰', u'等'}}, 1},                                 // FromChars 2: Chg1 pair 1
    {{{0xB6D3, 0xB7D9, u'队', u'焚'}}, 1},                                 // FromChars 3: Chg1 pair 2
    {{{0xB8E3, 0xB9E9, u'搞', u'归'}}, 1},                                 // FromChars 4: Chg2 pair 1
    {{{0xBAF4, 0xBBFA, u'呼', u'机'}}, 1},                                 // FromChars 5: Chg2 pair 2
    {{{0xBDA7, 0xBDDA, u'涧', u'节'}, {0xBEA5, 0xBED5, u'茎', u'菊'}}, 2}, // FromChars 6: Chg3 pair 1
    {{{0xBFB8, 0xC0BE, u'扛', u'谰'}}, 1},                                 // FromChars 7: Chg3 pair 2
    {{{0xC1C8, 0xC2CE, u'寥', u'挛'}}, 1},                                 // FromChars 8: Chg4 pair 1
    {{{0xC3D9, 0xC4DF, u'觅', u'倪'}}, 1},                                 // FromChars 9: Chg4 pair 2
    {{{0xC5E9, 0xC6EF, u'砰', u'骑'}}, 1},                                 // FromChars 10: Chg5 pair 1
    {{{0xC7FB, 0xC9A3, u'躯', u'桑'}}, 1},                                 // FromChars 11: Chg5 pair 2
    {{{0xCAAD, 0xCBB3, u'虱', u'顺'}}, 1},                                 // FromChars 12: Chg6 pair 1
    {{{0xCCBE, 0xCDC4, u'叹', u'湍'}}, 1},                                 // FromChars 13: Chg6 pair 2
    {{{0xCECE, 0xCFD4, u'挝', u'显'}}, 1},                                 // FromChars 14: Chg7 pair 1
    {{{0xD0DF, 0xD1E5, u'羞', u'彦'}}, 1},                                 // FromChars 15: Chg7 pair 2
    {{{0xD2EF, 0xD3F5, u'绎', u'吁'}}, 1},                                 // FromChars 16: Chg8 pair 1
};

// The code after `code` in GB2312 code order.
constexpr uint16_t NextGb2312Code(uint16_t code) {
    return (code & 0xFF) < 0xFE ? static_cast<uint16_t>(code + 1)
                                : static_cast<uint16_t>((code & 0xFF00) + 0x1A1);
}

constexpr int RunLength(const Gb2312Run& run) {
    int length = 1;
    for (uint16_t code = run.first; code < run.last; code = NextGb2312Code(code))
        ++length;
    return length;
}

} // namespace kvo::data
