#pragma once

#include <QString>
#include <span>

namespace kvo {

// One key of the soft keyboard: its button Command<number>, its place on a tab of SSTab2 (rows and
// columns count from 1; a wide key spans two columns), its caption and the text it types.
struct SymbolKey {
    int number;
    int tab;
    int row;
    int column;
    int span;
    const char16_t* caption;
    const char16_t* text; // null: the key types its caption

    QString Name() const { return QStringLiteral("Command%1").arg(number); }
    QString Caption() const { return QString::fromUtf16(caption); }
    QString Text() const { return QString::fromUtf16(text ? text : caption); }
};

// The captions of SSTab2's five tabs, in order.
std::span<const char16_t* const> SymbolKeyTabs();

// All 116 keys, tab by tab, row by row, column by column.
std::span<const SymbolKey> SymbolKeys();

} // namespace kvo
