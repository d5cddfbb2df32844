#pragma once

#include <QByteArray>

namespace kvo {

// What a bounded read of a descriptor found.
struct BoundedRead {
    enum class Outcome {
        Whole,    // the descriptor's end was reached within the bound; `bytes` holds everything
        TooLarge, // there is more than the bound
        Failed,   // a read failed; `error` says why
    };
    Outcome outcome = Outcome::Failed;
    QByteArray bytes;
    int error = 0;
};

// Reads from where the descriptor stands to its end when that is at most `limit` bytes; one byte
// beyond the limit tells a larger file, however its size changes meanwhile. A read that fails is no
// end: what came before it could stop in the middle of a line, so nothing of it is returned.
BoundedRead ReadToEnd(int fd, qint64 limit);

} // namespace kvo
