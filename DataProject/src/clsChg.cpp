#include "clsChg.h"

#include "CharTable.h"

namespace kvo::data {

std::u16string clsChg::Changer(const std::u16string& Src) {
    WorkText = Src;
    Chg0();
    Chg1();
    Chg2();
    Chg3();
    Chg4();
    Chg5();
    Chg6();
    Chg7();
    Chg8();
    return WorkText;
}

void clsChg::Chg0() {
    RunStep(0);
}
void clsChg::Chg1() {
    RunStep(1);
}
void clsChg::Chg2() {
    RunStep(2);
}
void clsChg::Chg3() {
    RunStep(3);
}
void clsChg::Chg4() {
    RunStep(4);
}
void clsChg::Chg5() {
    RunStep(5);
}
void clsChg::Chg6() {
    RunStep(6);
}
void clsChg::Chg7() {
    RunStep(7);
}
void clsChg::Chg8() {
    RunStep(8);
}

void clsChg::RunStep(int step) {
    const int first = FirstPairOfStep(step);
    const int pairs = PairCountOfStep(step);

    // The arrays are rebuilt at every call, find arrays first, so a step never depends on what an
    // earlier call left in them.
    for (int p = 0; p < pairs; ++p) {
        const auto& from = kPairTables[first + p].from;
        FromChars[first + p].assign(from.begin(), from.end());
    }
    for (int p = 0; p < pairs; ++p) {
        const auto& to = kPairTables[first + p].to;
        ToChars[first + p].assign(to.begin(), to.end());
    }

    // One pass does what the 101 entries of each pair do one after another (see CharTable.h). Written
    // without branches, which the mix of table and other characters in a text would mispredict: every
    // unit reads a replacement, and keeps it only when its index entry belongs to this step.
    const char16_t* const pair1 = ToChars[first].data();
    const char16_t* const pair2 = ToChars[first + pairs - 1].data();
    const unsigned stepTag = static_cast<unsigned>(step + 1);
    for (char16_t& unit : WorkText) {
        const uint16_t entry = FindIndexOf(unit);
        const char16_t* const replacements = IndexPairInStep(entry) ? pair2 : pair1;
        const char16_t replacement = replacements[IndexEntry(entry)];
        unit = (entry >> 8) == stepTag ? replacement : unit;
    }
}

} // namespace kvo::data
