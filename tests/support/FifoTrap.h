#pragma once

#include <QFile>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace kvo::test {

// A named pipe that nobody writes to, where a program expects a file: a reader that opens it waits for
// a writer for ever. So that a test fails instead of hanging, the trap opens the pipe for writing once
// whenever a reader waits in it after its bound has passed, and closes it again, which hands that reader
// an end of file; WasSprung() then tells the test that something waited on the pipe.
class FifoTrap {
public:
    explicit FifoTrap(const QString& path, std::chrono::seconds bound = std::chrono::seconds(20))
        : path_(QFile::encodeName(path)) {
        made_ = ::mkfifo(path_.constData(), 0600) == 0;
        if (made_)
            guard_ = std::thread([this, bound] { Guard(bound); });
    }
    ~FifoTrap() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        wake_.notify_all();
        if (guard_.joinable())
            guard_.join();
    }
    FifoTrap(const FifoTrap&) = delete;
    FifoTrap& operator=(const FifoTrap&) = delete;

    bool IsMade() const { return made_; }
    bool WasSprung() const { return sprung_; }

private:
    void Guard(std::chrono::seconds bound) {
        std::unique_lock<std::mutex> lock(mutex_);
        if (wake_.wait_for(lock, bound, [this] { return done_; }))
            return;
        do {
            // A non-blocking open for writing succeeds only while the pipe has a reader.
            const int fd = ::open(path_.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                sprung_ = true;
                ::close(fd);
            }
        } while (!wake_.wait_for(lock, std::chrono::milliseconds(100), [this] { return done_; }));
    }

    QByteArray path_;
    bool made_ = false;
    std::atomic<bool> sprung_{false};
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    std::thread guard_;
};

} // namespace kvo::test
