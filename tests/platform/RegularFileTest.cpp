// The one opener for files that a user or a server may have put in place: what it calls each kind of
// entry, which it opens, how it refuses the rest, and that it never waits on a pipe or opens a device.
#include "platform/files/RegularFile.h"
#include "tests/support/FifoTrap.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

using namespace kvo::files;

namespace {

std::string ReadAll(int fd) {
    std::string text;
    char buffer[256];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(n));
    return text;
}

// A folder with one entry of every kind, each under its own name.
class Entries : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        Write("file", "regular");
        ASSERT_TRUE(QDir(dir_.path()).mkdir("folder"));
        Write("folder/inner", "inner");
        fifo_ = std::make_unique<kvo::test::FifoTrap>(Path("fifo"));
        ASSERT_TRUE(fifo_->IsMade());
        socket_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray socketPath = QFile::encodeName(Path("socket"));
        ASSERT_LT(std::size_t(socketPath.size()), sizeof address.sun_path);
        std::memcpy(address.sun_path, socketPath.constData(), std::size_t(socketPath.size()));
        ASSERT_EQ(::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        for (const auto& [link, target] : {std::pair{"link-file", "file"},
                                           {"link-folder", "folder"},
                                           {"link-fifo", "fifo"},
                                           {"link-dangling", "missing"},
                                           {"link-device", "/dev/null"}})
            ASSERT_EQ(::symlink(target, QFile::encodeName(Path(link)).constData()), 0) << link;
        folderFd_ = ::open(QFile::encodeName(dir_.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(folderFd_, 0);
    }
    void TearDown() override {
        if (folderFd_ >= 0)
            ::close(folderFd_);
        if (socket_ >= 0)
            ::close(socket_);
        EXPECT_FALSE(fifo_ && fifo_->WasSprung()) << "something waited on the pipe";
    }

    QString Path(const QString& name) const { return dir_.filePath(name); }
    void Write(const QString& name, const QByteArray& bytes) {
        QFile file(Path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    QTemporaryDir dir_;
    std::unique_ptr<kvo::test::FifoTrap> fifo_;
    int socket_ = -1;
    int folderFd_ = -1;
};

struct KindCase {
    const char* name;
    EntryKind kind;
    const char* followed; // contents read through OpenRegularFd with FollowLinks::Yes, or nullptr
    int followedError;    // its errno otherwise
    const char* unfollowed;
    int unfollowedError;
};

const KindCase kKindCases[] = {
    {"file", EntryKind::File, "regular", 0, "regular", 0},
    {"missing", EntryKind::None, nullptr, ENOENT, nullptr, ENOENT},
    {"folder", EntryKind::Folder, nullptr, EISDIR, nullptr, EISDIR},
    {"fifo", EntryKind::Other, nullptr, EINVAL, nullptr, EINVAL},
    {"socket", EntryKind::Other, nullptr, EINVAL, nullptr, EINVAL},
    {"link-file", EntryKind::Other, "regular", 0, nullptr, ELOOP},
    {"link-folder", EntryKind::Other, nullptr, EISDIR, nullptr, ELOOP},
    {"link-fifo", EntryKind::Other, nullptr, EINVAL, nullptr, ELOOP},
    {"link-dangling", EntryKind::Other, nullptr, ENOENT, nullptr, ELOOP},
    {"link-device", EntryKind::Other, nullptr, EINVAL, nullptr, ELOOP},
    // A name through a folder: followed as a path, refused as one name, since its folders could be links.
    {"folder/inner", EntryKind::File, "inner", 0, nullptr, EINVAL},
};

TEST_F(Entries, EachKindIsNamedAndOnlyARegularFileOpens) {
    for (const KindCase& c : kKindCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KindAt(folderFd_, c.name), c.kind);
        for (const FollowLinks follow : {FollowLinks::Yes, FollowLinks::No}) {
            const bool followed = follow == FollowLinks::Yes;
            SCOPED_TRACE(followed ? "following links" : "not following links");
            const char* contents = followed ? c.followed : c.unfollowed;
            errno = 0;
            const int fd = OpenRegularFd(folderFd_, c.name, follow);
            if (!contents) {
                EXPECT_EQ(fd, -1);
                EXPECT_EQ(errno, followed ? c.followedError : c.unfollowedError) << std::strerror(errno);
                continue;
            }
            ASSERT_GE(fd, 0) << std::strerror(errno);
            // An ordinary descriptor: blocking, and not handed to programs started later.
            EXPECT_EQ(::fcntl(fd, F_GETFL) & (O_NONBLOCK | O_ACCMODE), O_RDONLY);
            EXPECT_TRUE(::fcntl(fd, F_GETFD) & FD_CLOEXEC);
            EXPECT_EQ(ReadAll(fd), contents);
            ::close(fd);
        }
    }
}

TEST_F(Entries, APathFromTheCurrentFolderOrAbsoluteIsLookedAtTheSameWay) {
    const QByteArray file = QFile::encodeName(Path("file"));
    EXPECT_EQ(KindAt(AT_FDCWD, file.constData()), EntryKind::File);
    const int fd = OpenRegularFd(AT_FDCWD, file.constData(), FollowLinks::Yes);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(ReadAll(fd), "regular");
    ::close(fd);
    EXPECT_EQ(KindAt(AT_FDCWD, QFile::encodeName(Path("link-file")).constData()), EntryKind::Other);
    EXPECT_EQ(KindAt(AT_FDCWD, "/dev/null"), EntryKind::Other);
    errno = 0;
    EXPECT_EQ(OpenRegularFd(AT_FDCWD, "/dev/zero", FollowLinks::Yes), -1);
    EXPECT_EQ(errno, EINVAL);
    // A device as one name of its folder, not followed.
    const int dev = ::open("/dev", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(dev, 0);
    EXPECT_EQ(OpenRegularFd(dev, "zero", FollowLinks::No), -1);
    EXPECT_EQ(errno, EINVAL);
    ::close(dev);
}

// A look that fails is an error of its own: the caller must not take it for an empty place. (Tests run
// as root, for whom permissions never fail a look; these failures come from the path itself.)
TEST_F(Entries, ALookThatFailsIsUnknownNotNone) {
    ASSERT_EQ(::symlink("loop-b", QFile::encodeName(Path("loop-a")).constData()), 0);
    ASSERT_EQ(::symlink("loop-a", QFile::encodeName(Path("loop-b")).constData()), 0);
    const std::string tooLong(NAME_MAX + 1, 'x');
    const std::pair<int, std::string> failures[] = {
        {ENAMETOOLONG, tooLong},
        {ELOOP, "loop-a/inner"},
        {ENOTDIR, "file/inner"},
    };
    for (const auto& [error, name] : failures) {
        SCOPED_TRACE(name.substr(0, 20));
        errno = 0;
        EXPECT_EQ(KindAt(folderFd_, name.c_str()), EntryKind::Unknown);
        EXPECT_EQ(errno, error);
        EXPECT_EQ(OpenRegularFd(folderFd_, name.c_str(), FollowLinks::Yes), -1);
        EXPECT_EQ(errno, error);
    }
    errno = 0;
    EXPECT_EQ(KindAt(-1, "file"), EntryKind::Unknown);
    EXPECT_EQ(errno, EBADF);
}

// Opening a pipe, a socket or a device may wait or act on it; what is no regular file by its look is
// never opened. The folder's watch sees every open, and sees the regular file's.
TEST_F(Entries, WhatIsNoRegularFileIsNeverOpened) {
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, QFile::encodeName(dir_.path()).constData(), IN_OPEN), 0);
    for (const char* name : {"fifo", "socket", "link-fifo"})
        for (const FollowLinks follow : {FollowLinks::Yes, FollowLinks::No})
            EXPECT_EQ(OpenRegularFd(folderFd_, name, follow), -1) << name;
    const int fd = OpenRegularFd(folderFd_, "file", FollowLinks::No);
    ASSERT_GE(fd, 0);
    ::close(fd);

    std::vector<std::string> opened;
    alignas(inotify_event) char buffer[4096];
    ssize_t n;
    while ((n = ::read(watch, buffer, sizeof buffer)) > 0) {
        for (char* p = buffer; p < buffer + n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(p);
            opened.emplace_back(event->len ? event->name : "");
            p += sizeof(inotify_event) + event->len;
        }
    }
    ::close(watch);
    EXPECT_EQ(opened, std::vector<std::string>{"file"});
}

TEST_F(Entries, QtOpenerFollowsLinksOnlyByPath) {
    for (const QString& name : {QStringLiteral("file"), QStringLiteral("link-file")}) {
        const std::unique_ptr<QFile> file = OpenRegularFile(Path(name));
        ASSERT_TRUE(file) << name.toStdString();
        EXPECT_EQ(file->readAll(), QByteArray("regular"));
    }
    const std::unique_ptr<QFile> at = OpenRegularFileAt(folderFd_, QStringLiteral("file"));
    ASSERT_TRUE(at);
    EXPECT_EQ(at->readAll(), QByteArray("regular"));
    EXPECT_FALSE(OpenRegularFileAt(folderFd_, QStringLiteral("link-file")));
    EXPECT_EQ(errno, ELOOP);

    const std::pair<QString, int> refused[] = {
        {Path("missing"), ENOENT},
        {Path("folder"), EISDIR},
        {Path("fifo"), EINVAL},
        {Path("link-fifo"), EINVAL},
        {QStringLiteral("/dev/zero"), EINVAL},
        {QString(), ENOENT},
    };
    for (const auto& [path, error] : refused) {
        errno = 0;
        EXPECT_FALSE(OpenRegularFile(path)) << path.toStdString();
        EXPECT_EQ(errno, error) << path.toStdString();
    }
}

// The descriptor belongs to the QFile: it is closed with it, and not before.
TEST_F(Entries, TheQtFileOwnsItsDescriptor) {
    int fd = -1;
    {
        const std::unique_ptr<QFile> file = OpenRegularFileAt(folderFd_, QStringLiteral("file"));
        ASSERT_TRUE(file);
        fd = file->handle();
        ASSERT_GE(fd, 0);
        EXPECT_NE(::fcntl(fd, F_GETFD), -1);
    }
    errno = 0;
    EXPECT_EQ(::fcntl(fd, F_GETFD), -1);
    EXPECT_EQ(errno, EBADF);
}

} // namespace
