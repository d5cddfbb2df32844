#pragma once
// Plain C++ over the POSIX calls, without Qt, beside the opener in RegularFd.h.

#include <cstddef>

namespace kvo::files {

// Writes all `size` bytes to the descriptor, going on after a short write or an interruption. False,
// with errno set, at the first write that fails.
bool WriteAll(int fd, const char* data, std::size_t size);

} // namespace kvo::files
