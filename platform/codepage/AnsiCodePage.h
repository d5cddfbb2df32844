#pragma once

#include <QByteArray>
#include <QString>

namespace kvo::codepage {

// The system ANSI code page of the target systems: code page 936 (GBK) with the exact Windows table,
// private-use characters included.

// UTF-16 to code page 936. Each character the code page cannot represent becomes one "?", invisible
// format characters included.
QByteArray ToAnsi(const QString& text);

// Code page 936 to UTF-16, every byte given (zero bytes included). A byte sequence the code page does
// not define becomes "?".
QString FromAnsi(const QByteArray& bytes);

// The number of bytes of a zero-terminated ANSI string before its terminator; 0 for a null pointer.
int lstrlenA(const char* text);

} // namespace kvo::codepage
