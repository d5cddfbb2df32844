#pragma once

#include <QString>
#include <optional>

namespace kvo::inet {

// The parts of the transfer control's FTP operation "GET <remote path> <local path>".
struct FtpGetOperation {
    QString remotePath;
    QString localPath;
};

// The remote path holds no blank and starts with "/"; the local path is everything after the blank that
// follows it, may hold blanks of its own and is never empty. "GET" is matched without case. No value for
// any other text.
std::optional<FtpGetOperation> ParseFtpGet(const QString& operation);

} // namespace kvo::inet
