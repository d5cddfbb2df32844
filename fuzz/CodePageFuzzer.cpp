// Code page 936 text from outside (skin descriptions, mapped text) and UTF-16 text on its way to code
// page 936. Any bytes decode, any text encodes, and what the code page holds survives a round trip.
#include "platform/codepage/AnsiCodePage.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void Require(bool condition) {
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kvo::codepage;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    // Bytes as code page 936: every byte is read, none yields more than one character.
    const QString decoded = FromAnsi(bytes);
    Require(decoded.size() <= bytes.size());
    Require(bytes.isEmpty() == decoded.isEmpty());
    // Once reduced to the code page, text keeps its bytes through a round trip.
    const QByteArray encoded = ToAnsi(decoded);
    Require(ToAnsi(FromAnsi(encoded)) == encoded);

    // The same bytes as UTF-16 text: a character becomes one or two bytes, "?" when the code page
    // lacks it, and ASCII stays as it is.
    const QString text =
        QString::fromUtf16(reinterpret_cast<const char16_t*>(data), static_cast<qsizetype>(size / 2));
    const QByteArray ansi = ToAnsi(text);
    Require(ansi.size() <= 2 * text.size());
    Require(ToAnsi(FromAnsi(ansi)) == ansi);
    bool ascii = true;
    for (QChar c : text)
        ascii = ascii && c.unicode() < 0x80;
    if (ascii)
        Require(ansi == text.toLatin1());

    // lstrlenA counts up to the first zero byte of a terminated copy.
    const int length = lstrlenA(bytes.constData());
    Require(length == static_cast<int>(std::strlen(bytes.constData())));
    return 0;
}
