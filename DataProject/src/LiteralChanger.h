#pragma once
// The character table applied exactly as it is defined, entry by entry: for each step in order, for
// entry 0 to 100, for each pair of the step, every occurrence of the find character replaced by its
// replacement over the whole text, each pass producing a new string. 1,717 passes per conversion:
// the reference that the one-pass steps of clsChg are proven against, and the benchmark's baseline.

#include <string>

namespace kvo::data {

// Every occurrence of `from` in `text` replaced by `to`, as a new string.
std::u16string ReplaceAll(const std::u16string& text, char16_t from, char16_t to);

// One table step (0 to 8) over `text`.
std::u16string LiteralStep(int step, std::u16string text);

// All nine steps in order.
std::u16string LiteralChanger(const std::u16string& Src);

} // namespace kvo::data
