/*
 * Splits an FTP "GET" operation into its remote and local paths, with no value for any malformed
 * text.
 */
#include "platform/inet/FtpOperation.h"

namespace kvo::inet {

std::optional<FtpGetOperation> ParseFtpGet(const QString& operation) {
    if (!operation.startsWith(QStringLiteral("GET "), Qt::CaseInsensitive))
        return std::nullopt;
    const QString rest = operation.mid(4);
    const qsizetype blank = rest.indexOf(QLatin1Char(' '));
    // A blank at 0 leaves the remote path empty; no blank leaves no local path.
    if (blank <= 0)
        return std::nullopt;
    FtpGetOperation parsed{rest.left(blank), rest.mid(blank + 1)};
    if (parsed.localPath.isEmpty() || !parsed.remotePath.startsWith(QLatin1Char('/')))
        return std::nullopt;
    return parsed;
}

} // namespace kvo::inet
