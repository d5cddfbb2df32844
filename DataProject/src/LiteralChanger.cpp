/*
 * Applies the character table literally as the reference conversion. Each entry of each pair
 * rewrites the whole text as a new string. The entry loop is outer and the pair loop inner, so
 * entry 0 of both pairs runs before entry 1.
 */
#include "LiteralChanger.h"

#include "CharTable.h"

namespace kvo::data {

std::u16string ReplaceAll(const std::u16string& text, char16_t from, char16_t to) {
    std::u16string result;
    // Output has exactly one unit per input unit, so this single reservation avoids regrowth.
    result.reserve(text.size());
    for (char16_t unit : text)
        result.push_back(unit == from ? to : unit);
    return result;
}

std::u16string LiteralStep(int step, std::u16string text) {
    const int first = FirstPairOfStep(step);
    for (int entry = 0; entry < kEntryCount; ++entry) {
        for (int p = 0; p < PairCountOfStep(step); ++p) {
            const PairTable& table = kPairTables[first + p];
            text = ReplaceAll(text, table.from[entry], table.to[entry]);
        }
    }
    return text;
}

std::u16string LiteralChanger(const std::u16string& Src) {
    std::u16string text = Src;
    for (int step = 0; step < kStepCount; ++step)
        text = LiteralStep(step, std::move(text));
    return text;
}

} // namespace kvo::data
