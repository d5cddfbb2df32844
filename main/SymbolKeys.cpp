/*
 * Holds the symbol soft keyboard's fixed data as two static constexpr arrays: the tab captions and
 * one SymbolKey record per key, read through SymbolKeyTabs and SymbolKeys as read-only spans. A
 * key's tab field is an index into the tab captions, so the two arrays must keep the same tab
 * order. The array order follows the keyboard's grid, tab by tab and row by row, and not the key
 * numbers. For example, Command26 is the first key of tab 1 while Command27 sits on tab 0, row 4.
 * The arrays have static storage, so the spans and every caption or text pointer stay valid for
 * the whole run.
 */
#include "main/SymbolKeys.h"

namespace kvo {
namespace {

// A key's tab field indexes this array: tab 0 is the first caption and tab 4 the last. Reordering
// captions here moves every key of those tabs under a different heading. In the key table, a wide
// key takes the column it names and the next one. Row 4 of tab 0 therefore holds keys at columns
// 1, 2, 3 to 4 and 5 to 6. A key is named by its number, not its caption: 乄 appears as both
// Command25 and Command68. Command27's caption PS types ㄗs, since its text field is not null.
constexpr const char16_t* Tabs[] = {u"常用", u"数字", u"日文", u"拉丁", u"装饰"};

// Key number, tab, row, column, columns spanned, caption, typed text when it differs from the caption.
// Command67 and Command69 carry the private-use characters that code page 936 puts at A994 and FE5E.
constexpr SymbolKey Keys[] = {
    {6, 0, 1, 1, 1, u"№", nullptr},     {7, 0, 1, 2, 1, u"～", nullptr},
    {8, 0, 1, 3, 1, u"∞", nullptr},     {9, 0, 1, 4, 1, u"∝", nullptr},
    {10, 0, 1, 5, 1, u"㊣", nullptr},   {11, 0, 1, 6, 1, u"∫", nullptr},
    {12, 0, 2, 1, 1, u"∮", nullptr},    {17, 0, 2, 2, 1, u"∽", nullptr},
    {14, 0, 2, 3, 1, u"⊕", nullptr},    {18, 0, 2, 4, 1, u"⊙", nullptr},
    {20, 0, 2, 5, 1, u"⊿", nullptr},    {22, 0, 2, 6, 1, u"⌒", nullptr},
    {16, 0, 3, 1, 1, u"∈", nullptr},    {15, 0, 3, 2, 1, u"℡", nullptr},
    {13, 0, 3, 3, 1, u"€", nullptr},    {19, 0, 3, 4, 1, u"≈", nullptr},
    {21, 0, 3, 5, 1, u"√", nullptr},    {23, 0, 3, 6, 1, u"※", nullptr},
    {27, 0, 4, 1, 1, u"PS", u"ㄗs"},    {25, 0, 4, 2, 1, u"乄", nullptr},
    {28, 0, 4, 3, 2, u"┏ぐ", nullptr},  {24, 0, 4, 5, 2, u"╱~↘", nullptr},
    {26, 1, 1, 1, 1, u"①", nullptr},    {39, 1, 1, 2, 1, u"②", nullptr},
    {37, 1, 1, 3, 1, u"③", nullptr},    {36, 1, 1, 4, 1, u"④", nullptr},
    {35, 1, 1, 5, 1, u"⑤", nullptr},    {34, 1, 1, 6, 1, u"⑥", nullptr},
    {38, 1, 2, 1, 1, u"⑦", nullptr},    {33, 1, 2, 2, 1, u"⑧", nullptr},
    {32, 1, 2, 3, 1, u"⑨", nullptr},    {31, 1, 2, 4, 1, u"⑩", nullptr},
    {30, 1, 2, 5, 1, u"⑴", nullptr},    {29, 1, 2, 6, 1, u"⑵", nullptr},
    {40, 1, 3, 1, 1, u"⑶", nullptr},    {41, 1, 3, 2, 1, u"⑷", nullptr},
    {42, 1, 3, 3, 1, u"⑸", nullptr},    {43, 1, 3, 4, 1, u"⑹", nullptr},
    {44, 1, 3, 5, 1, u"⑺", nullptr},    {45, 1, 3, 6, 1, u"⑻", nullptr},
    {46, 1, 4, 1, 1, u"⑼", nullptr},    {47, 1, 4, 2, 1, u"⑽", nullptr},
    {48, 1, 4, 3, 2, u"⒈⒉⒊⒋", nullptr}, {49, 1, 4, 5, 2, u"⒌⒍⒎⒏", nullptr},
    {50, 2, 1, 1, 1, u"し", nullptr},   {51, 2, 1, 2, 1, u"ぃ", nullptr},
    {52, 2, 1, 3, 1, u"ぅ", nullptr},   {53, 2, 1, 4, 1, u"ぉ", nullptr},
    {54, 2, 1, 5, 1, u"す", nullptr},   {55, 2, 1, 6, 1, u"く", nullptr},
    {56, 2, 2, 1, 1, u"と", nullptr},   {57, 2, 2, 2, 1, u"つ", nullptr},
    {58, 2, 2, 3, 1, u"ょ", nullptr},   {59, 2, 2, 4, 1, u"の", nullptr},
    {60, 2, 2, 5, 1, u"ん", nullptr},   {61, 2, 2, 6, 1, u"ミ", nullptr},
    {62, 2, 3, 1, 1, u"シ", nullptr},   {63, 2, 3, 2, 1, u"ッ", nullptr},
    {64, 2, 3, 3, 1, u"ヾ", nullptr},   {65, 2, 3, 4, 1, u"ゞ", nullptr},
    {66, 2, 3, 5, 1, u"灬", nullptr},   {67, 2, 3, 6, 1, u"\uE7F2", nullptr},
    {68, 2, 4, 1, 1, u"乄", nullptr},   {69, 2, 4, 2, 1, u"\uE823", nullptr},
    {70, 2, 4, 3, 1, u"ら", nullptr},   {71, 2, 4, 4, 1, u"ク", nullptr},
    {72, 2, 4, 5, 1, u"ぎ", nullptr},   {73, 2, 4, 6, 1, u"あ", nullptr},
    {74, 3, 1, 1, 1, u"α", nullptr},    {75, 3, 1, 2, 1, u"β", nullptr},
    {76, 3, 1, 3, 1, u"γ", nullptr},    {77, 3, 1, 4, 1, u"ω", nullptr},
    {78, 3, 1, 5, 1, u"ε", nullptr},    {79, 3, 1, 6, 1, u"δ", nullptr},
    {80, 3, 2, 1, 1, u"ι", nullptr},    {81, 3, 2, 2, 1, u"τ", nullptr},
    {82, 3, 2, 3, 1, u"ξ", nullptr},    {83, 3, 2, 4, 1, u"π", nullptr},
    {84, 3, 2, 5, 1, u"ρ", nullptr},    {85, 3, 2, 6, 1, u"σ", nullptr},
    {86, 3, 3, 1, 1, u"υ", nullptr},    {87, 3, 3, 2, 1, u"φ", nullptr},
    {88, 3, 3, 3, 1, u"ψ", nullptr},    {89, 3, 3, 4, 1, u"θ", nullptr},
    {90, 3, 3, 5, 1, u"κ", nullptr},    {91, 3, 3, 6, 1, u"λ", nullptr},
    {92, 3, 4, 1, 1, u"μ", nullptr},    {93, 3, 4, 2, 1, u"ν", nullptr},
    {94, 3, 4, 3, 1, u"ο", nullptr},    {95, 3, 4, 4, 1, u"χ", nullptr},
    {96, 3, 4, 5, 1, u"η", nullptr},    {97, 3, 4, 6, 1, u"ψ", nullptr},
    {98, 4, 1, 1, 1, u"☆", nullptr},    {99, 4, 1, 2, 1, u"★", nullptr},
    {100, 4, 1, 3, 1, u"○", nullptr},   {101, 4, 1, 4, 1, u"●", nullptr},
    {102, 4, 1, 5, 1, u"◎", nullptr},   {103, 4, 1, 6, 1, u"◆", nullptr},
    {104, 4, 2, 1, 1, u"◇", nullptr},   {105, 4, 2, 2, 1, u"□", nullptr},
    {106, 4, 2, 3, 1, u"■", nullptr},   {107, 4, 2, 4, 1, u"△", nullptr},
    {108, 4, 2, 5, 1, u"▲", nullptr},   {109, 4, 2, 6, 1, u"←", nullptr},
    {110, 4, 3, 1, 1, u"→", nullptr},   {111, 4, 3, 2, 1, u"↑", nullptr},
    {112, 4, 3, 3, 1, u"↓", nullptr},   {113, 4, 3, 4, 1, u"〓", nullptr},
    {114, 4, 3, 5, 1, u"¤", nullptr},   {115, 4, 3, 6, 1, u"℃", nullptr},
    {116, 4, 4, 1, 1, u"█", nullptr},   {117, 4, 4, 2, 1, u"▎", nullptr},
    {118, 4, 4, 3, 1, u"▓", nullptr},   {119, 4, 4, 4, 1, u"『", nullptr},
    {120, 4, 4, 5, 1, u"』", nullptr},  {121, 4, 4, 6, 1, u"╳", nullptr},
};

} // namespace

// The span covers the whole static array, so its size comes from the array, 5 captions, and can
// never dangle.
std::span<const char16_t* const> SymbolKeyTabs() {
    return Tabs;
}

// Returns a span over all the key records in table order. A caller placing buttons can walk it
// once and use each record's tab, row, column and span. The number field only builds the button
// name, never the position.
std::span<const SymbolKey> SymbolKeys() {
    return Keys;
}

} // namespace kvo
