// The FTP operation string of the transfer control, "GET <remote path> <local path>". Random text never
// crashes the parser, a parsed operation always rebuilds the text it came from, and an operation made
// from any remote path without blanks and any local path, blanks included, splits back into them.
#include "platform/inet/FtpOperation.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QString>

#include <cstdint>
#include <cstdlib>

namespace {

void Require(bool condition) {
    if (!condition)
        std::abort();
}

QString TextFrom(FuzzedDataProvider& input, std::size_t maxUnits) {
    const std::string bytes = input.ConsumeRandomLengthString(maxUnits * 2);
    if (input.ConsumeBool())
        return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.data()),
                              static_cast<qsizetype>(bytes.size() / 2));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);

    // Any text.
    const QString operation = TextFrom(input, 256);
    if (const auto parsed = kvo::inet::ParseFtpGet(operation)) {
        Require(parsed->remotePath.startsWith(u'/'));
        Require(!parsed->remotePath.contains(u' '));
        Require(!parsed->localPath.isEmpty());
        Require(operation.left(4).compare(QStringLiteral("GET "), Qt::CaseInsensitive) == 0);
        Require(operation.mid(4) == parsed->remotePath + u' ' + parsed->localPath);
    }

    // An operation as the download page builds it: the split gives back exactly its two paths.
    QString remote = QStringLiteral("/") + TextFrom(input, 64);
    remote.replace(u' ', u'_');
    const QString local = TextFrom(input, 128);
    const QString verb = input.ConsumeBool() ? QStringLiteral("GET") : QStringLiteral("get");
    const auto parsed = kvo::inet::ParseFtpGet(verb + u' ' + remote + u' ' + local);
    if (local.isEmpty()) {
        Require(!parsed.has_value());
    } else {
        Require(parsed.has_value());
        Require(parsed->remotePath == remote);
        Require(parsed->localPath == local);
    }
    return 0;
}
