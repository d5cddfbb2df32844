#pragma once

namespace kvo::inet {

// libcurl's process-wide set-up, done once before the first handle of any transfer (HTTP or FTP) is
// made; curl_global_init is not thread-safe on its own, and FTP transfers run on worker threads.
void InitCurlOnce();

} // namespace kvo::inet
