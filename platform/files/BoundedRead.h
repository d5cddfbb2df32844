#pragma once
// Reading a file that a user or a server may have put in place: never more than a stated limit, and a
// read error is an error, never the end of the file. Plain C++ over the POSIX calls, without Qt; a
// template over the byte container, so that a Qt caller gets its QByteArray without a second copy.

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace kvo::files {

// Reads the open file from where it stands to its end, but never more than `limit` + 1 bytes, so a
// file beyond the limit is told apart (the result is then longer than `limit`) without reading it
// whole. The file's size is the first guess for the buffer; a file that grows meanwhile grows it.
// Nothing, with errno set, when a read fails. `Bytes` is std::string, QByteArray or alike.
template <class Bytes> std::optional<Bytes> ReadUpTo(int fd, std::int64_t limit) {
    // Read in pieces of at most this many bytes; the buffer grows with what arrives.
    constexpr std::int64_t Piece = 1024 * 1024;
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return std::nullopt;
    Bytes bytes;
    // One byte more than the file, so the read that finds its end fits too.
    bytes.reserve(static_cast<decltype(bytes.size())>(std::min<std::int64_t>(info.st_size, limit) + 1));
    for (;;) {
        const auto had = static_cast<std::int64_t>(bytes.size());
        if (had > limit)
            break;
        // The room reserved is filled first; beyond it the buffer grows as the container grows.
        const auto capacity = static_cast<std::int64_t>(bytes.capacity());
        const std::int64_t room = capacity > had ? capacity - had : Piece;
        const std::int64_t piece = std::min({Piece, room, limit + 1 - had});
        bytes.resize(static_cast<decltype(bytes.size())>(had + piece));
        const ssize_t got = ::read(fd, bytes.data() + had, static_cast<std::size_t>(piece));
        if (got < 0) {
            bytes.resize(static_cast<decltype(bytes.size())>(had));
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        bytes.resize(static_cast<decltype(bytes.size())>(had + got));
        if (got == 0)
            break;
    }
    return bytes;
}

} // namespace kvo::files
