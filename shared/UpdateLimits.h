#pragma once

#include <QtGlobal>

namespace kvo {

// The update server is not trusted until a file has passed the signature check, so what it may send
// is bounded. The bounds are far beyond any real release and any working connection.

// The largest component file (program and signature trailer) a download may bring and the check may
// read; no staged program is larger. Releases are a few megabytes.
constexpr qint64 MaxReleaseFileSize = 64 * 1024 * 1024;

// The slowest transfer accepted: fewer bytes than this a second, averaged over the window, and the
// download is given up.
constexpr qint64 MinTransferBytesPerSecond = 1024;
constexpr int TransferRateWindowSeconds = 60;

} // namespace kvo
