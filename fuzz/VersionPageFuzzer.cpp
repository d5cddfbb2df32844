// Version page bodies as the update web host may send them, read by both readers' rules. Whatever the
// body, every rule answers, and the answers agree with one another and with the page's characters.
#include "shared/VersionPage.h"

#include <QString>

#include <cstdint>
#include <cstdlib>

namespace {

void Require(bool condition) {
    if (!condition)
        std::abort();
}

bool IsAsciiDigit(QChar c) {
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

void CheckPage(const QString& page) {
    const bool marker = kvo::HasStatusMarker(page);
    Require(marker == (page.size() >= 2 && page[0] == u'O' && page[1] == u'K'));

    const QString display = kvo::DisplayVersion(page);
    Require(display.size() == std::clamp<qsizetype>(page.size() - 3, 0, 5));
    Require(display == page.mid(3, display.size()));

    const bool endsInDigit = !page.isEmpty() && IsAsciiDigit(page.back());
    const std::optional<int> number = kvo::ServerVersionNumber(page);
    Require(number.has_value() == endsInDigit);
    if (number)
        Require(*number >= 0 && *number <= 9 && page.back().unicode() == u'0' + *number);

    // The wizard flags exactly the pages that Main reads as 1 to 9.
    Require(kvo::IsFlaggedForUpdate(page) == (number.has_value() && *number > 0));
    Require(kvo::IsReadableForMain(page) == (marker && endsInDigit));
    for (int own = 0; own <= 9; ++own)
        Require(kvo::IsNewerOnServer(page, own) == (number.has_value() && *number > own));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    // The first byte chooses how the rest becomes text: as the transfer control decodes a body (UTF-8),
    // or as raw UTF-16, which also reaches lone surrogates; and where the second page begins.
    const std::uint8_t mode = data[0];
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    const auto length = static_cast<qsizetype>(size - 1);
    const QString body = (mode & 1) ? QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes), length / 2)
                                    : QString::fromUtf8(bytes, length);
    const qsizetype split = body.isEmpty() ? 0 : (mode >> 1) % (body.size() + 1);
    const QString mainPage = body.left(split);
    const QString dataPage = body.mid(split);

    CheckPage(body);
    CheckPage(mainPage);
    CheckPage(dataPage);

    const int flags = kvo::NewerComponentFlags(mainPage, dataPage, 1, 1);
    Require(flags ==
            (kvo::IsNewerOnServer(mainPage, 1) ? 1 : 0) + (kvo::IsNewerOnServer(dataPage, 1) ? 2 : 0));
    const int code = kvo::CheckResultCode(mainPage, dataPage, 1, 1);
    if (flags != 0)
        Require(code == flags);
    else if (!kvo::IsReadableForMain(mainPage) || !kvo::IsReadableForMain(dataPage))
        Require(code == kvo::VersionPageError);
    else
        Require(code == kvo::NothingNewer);

    // A failed fetch reads as an empty page: no marker, no digit, nothing flagged.
    const QString failed = kvo::PageText(kvo::inet::FetchResult{false, body, QStringLiteral("x")});
    Require(failed.isEmpty());
    Require(kvo::PageText(kvo::inet::FetchResult{true, body, {}}) == body);
    return 0;
}
