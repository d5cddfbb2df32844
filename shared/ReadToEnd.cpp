/*
 * Reads a descriptor to its end into a buffer of limit + 1 bytes, retrying reads that an interrupt
 * breaks off and stopping at end of file, at a full buffer or at another error.
 */
#include "shared/ReadToEnd.h"

#include <cerrno>
#include <unistd.h>

namespace kvo {

BoundedRead ReadToEnd(int fd, qint64 limit) {
    QByteArray bytes(limit + 1, Qt::Uninitialized);
    qint64 filled = 0;
    while (filled < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + filled, static_cast<size_t>(bytes.size() - filled));
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return BoundedRead{BoundedRead::Outcome::Failed, {}, errno};
        }
        filled += n;
    }
    // Only the extra byte can push filled past limit: with limit 10, an eleventh byte read means
    // TooLarge.
    if (filled > limit)
        return BoundedRead{BoundedRead::Outcome::TooLarge, {}, 0};
    bytes.truncate(filled);
    return BoundedRead{BoundedRead::Outcome::Whole, bytes, 0};
}

} // namespace kvo
