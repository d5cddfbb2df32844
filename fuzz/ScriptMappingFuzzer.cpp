// The simplified/traditional string mapping (the LCMapStringA stand-in) with random code page 936
// bytes and random UTF-16 text, and the converter's two conversions built on it. The call never writes
// past the destination and reports only what fits; the conversions' output always has exactly the n
// bytes of the input's code page 936 form, so no double-byte character is ever split.
#include "main/modSimpTrad.h"
#include "platform/codepage/AnsiCodePage.h"
#include "platform/codepage/LCMapString.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

using namespace kvo::codepage;

void Require(bool condition) {
    if (!condition)
        std::abort();
}

constexpr char kUntouched = '\x7f';

// A destination of exactly `length` bytes on the heap, so that a write past it is caught.
struct Destination {
    explicit Destination(int length) : bytes(new char[length > 0 ? length : 1]), length(length) {
        std::fill(bytes.get(), bytes.get() + (length > 0 ? length : 1), kUntouched);
    }
    std::unique_ptr<char[]> bytes;
    int length;
};

DWORD FlagsFrom(FuzzedDataProvider& input) {
    switch (input.ConsumeIntegralInRange<int>(0, 3)) {
    case 0:
        return LCMAP_TRADITIONAL_CHINESE;
    case 1:
        return LCMAP_SIMPLIFIED_CHINESE;
    case 2:
        return LCMAP_TRADITIONAL_CHINESE | LCMAP_SIMPLIFIED_CHINESE;
    default:
        return input.ConsumeIntegral<DWORD>();
    }
}

void CheckMapping(FuzzedDataProvider& input, const QByteArray& source) {
    const DWORD flags = FlagsFrom(input);
    const bool known = flags == LCMAP_TRADITIONAL_CHINESE || flags == LCMAP_SIMPLIFIED_CHINESE;
    const int srcLength = static_cast<int>(source.size());

    const int needed = LCMapStringA(LocaleChinesePrc, flags, source.constData(), srcLength, nullptr, 0);
    Require(needed >= 0);
    if (!known || srcLength == 0)
        Require(needed == 0);

    const int room = input.ConsumeIntegralInRange<int>(0, std::max(1, 2 * srcLength + 2));
    Destination dst(room);
    const int written =
        LCMapStringA(LocaleChinesePrc, flags, source.constData(), srcLength, dst.bytes.get(), room);
    if (room == 0) {
        Require(dst.bytes[0] == kUntouched);
        return;
    }
    Require(written == 0 || (written == needed && written <= room));
    if (written > 0) {
        // The mapped text is code page 936 of its own: it survives a round trip unchanged.
        const QByteArray mapped(dst.bytes.get(), written);
        Require(ToAnsi(FromAnsi(mapped)) == mapped);
        if (written < room)
            Require(dst.bytes[written] == kUntouched);
    }
}

void CheckConversions(const QString& text) {
    const QByteArray ansi = ToAnsi(text);
    const int n = lstrlenA(ansi.constData());
    const QString traditional = kvo::ToTraditional(text);
    const QString simplified = kvo::ToSimplified(text);
    Require(ToAnsi(traditional).size() == n);
    Require(ToAnsi(simplified).size() == n);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const bool asUtf16 = input.ConsumeBool();
    const std::string bytes = input.ConsumeRandomLengthString(512);
    QString text;
    QByteArray source;
    if (asUtf16) {
        text = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.data()),
                                  static_cast<qsizetype>(bytes.size() / 2));
        source = ToAnsi(text);
    } else {
        source = QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
        text = FromAnsi(source);
    }
    CheckMapping(input, source);
    CheckConversions(text);
    return 0;
}
