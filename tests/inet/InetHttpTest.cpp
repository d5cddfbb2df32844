// OpenURL against real peers on loopback addresses: a folder served over HTTP on port 80, an address
// where nothing listens, a socket that accepts and never answers, and a raw responder that sends a
// body without announcing its length.
#include "platform/inet/Inet.h"
#include "tests/support/HttpServer.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QFile>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

namespace kvo::inet {
namespace {

constexpr qsizetype kCap = 1024 * 1024;

// A listening TCP socket on a loopback address, port 80; closed with the object.
class ListeningSocket {
public:
    ListeningSocket() {
        for (int attempt = 0; attempt < 5 && fd_ < 0; ++attempt) {
            const QString address = test::RandomLoopbackAddress();
            const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in where{};
            where.sin_family = AF_INET;
            where.sin_port = htons(80);
            ::inet_pton(AF_INET, address.toLatin1().constData(), &where.sin_addr);
            if (::bind(fd, reinterpret_cast<sockaddr*>(&where), sizeof where) == 0 && ::listen(fd, 4) == 0) {
                fd_ = fd;
                address_ = address;
            } else {
                ::close(fd);
            }
        }
    }
    ~ListeningSocket() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int Fd() const { return fd_; }
    QString Address() const { return address_; }

private:
    int fd_ = -1;
    QString address_;
};

// Accepts one connection, reads the request head and sends the given bytes, then closes: an HTTP/1.0
// answer whose end is the end of the connection. Waits at most 20 seconds for the client.
void AnswerOnce(int listenFd, QByteArray response) {
    pollfd waiting{listenFd, POLLIN, 0};
    if (::poll(&waiting, 1, 20000) != 1)
        return;
    const int client = ::accept(listenFd, nullptr, nullptr);
    if (client < 0)
        return;
    QByteArray request;
    char buffer[4096];
    while (!request.contains("\r\n\r\n")) {
        pollfd readable{client, POLLIN, 0};
        if (::poll(&readable, 1, 20000) != 1)
            break;
        const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        request.append(buffer, n);
    }
    qsizetype sent = 0;
    while (sent < response.size()) {
        const ssize_t n = ::send(client, response.constData() + sent, response.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            break;
        sent += n;
    }
    ::close(client);
}

class InetHttpTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(install_.IsValid());
        server_ = std::make_unique<test::HttpServer>(install_.Path(u"www"_qs));
        ASSERT_TRUE(server_->IsRunning()) << server_->Error().toStdString();
    }
    void Publish(const QString& path, const QByteArray& bytes) {
        install_.WriteFile(u"www"_qs + path, bytes);
    }

    test::TempInstall install_;
    std::unique_ptr<test::HttpServer> server_;
    Inet net_;
};

TEST_F(InetHttpTest, ReturnsTheWholeBodyOnTheDefaultPort) {
    Publish(u"/wexdal/Kvo/VerMain.htm"_qs, "OK 1.6.0 2\r\n");
    const FetchResult fetched =
        net_.OpenURL(u"http://"_qs + server_->Address() + u"/wexdal/Kvo/VerMain.htm"_qs);
    ASSERT_TRUE(fetched.ok) << fetched.error.toStdString();
    EXPECT_EQ(fetched.body, u"OK 1.6.0 2\r\n"_qs);
}

TEST_F(InetHttpTest, ReadsAnEmptyBodyAsEmptyText) {
    Publish(u"/empty.htm"_qs, QByteArray());
    const FetchResult fetched = net_.OpenURL(server_->Url(u"/empty.htm"_qs));
    ASSERT_TRUE(fetched.ok) << fetched.error.toStdString();
    EXPECT_TRUE(fetched.body.isEmpty());
}

TEST_F(InetHttpTest, DecodesTheBodyAsUtf8) {
    Publish(u"/text.htm"_qs, QStringLiteral(u"OK 版本 3").toUtf8());
    const FetchResult fetched = net_.OpenURL(server_->Url(u"/text.htm"_qs));
    ASSERT_TRUE(fetched.ok) << fetched.error.toStdString();
    EXPECT_EQ(fetched.body, QStringLiteral(u"OK 版本 3"));
}

TEST_F(InetHttpTest, AnHttpErrorStatusIsAFailure) {
    const FetchResult fetched = net_.OpenURL(server_->Url(u"/wexdal/Kvo/Missing.htm"_qs));
    EXPECT_FALSE(fetched.ok);
    EXPECT_TRUE(fetched.body.isEmpty());
    EXPECT_TRUE(fetched.error.contains(u"404"_qs)) << fetched.error.toStdString();
}

TEST_F(InetHttpTest, DoesNotFollowARedirect) {
    // The server answers a folder without its closing slash with 301 to the folder listing.
    Publish(u"/wexdal/Kvo/VerMain.htm"_qs, "OK 1.6.0 2");
    const FetchResult fetched = net_.OpenURL(server_->Url(u"/wexdal/Kvo"_qs));
    EXPECT_FALSE(fetched.ok);
    EXPECT_TRUE(fetched.error.contains(u"301"_qs)) << fetched.error.toStdString();
}

TEST_F(InetHttpTest, AcceptsABodyUpToTheCapAndRefusesALargerOne) {
    Publish(u"/at-cap.htm"_qs, QByteArray(kCap, 'x'));
    Publish(u"/over-cap.htm"_qs, QByteArray(kCap + 1, 'x'));
    const FetchResult atCap = net_.OpenURL(server_->Url(u"/at-cap.htm"_qs));
    ASSERT_TRUE(atCap.ok) << atCap.error.toStdString();
    EXPECT_EQ(atCap.body.size(), kCap);
    const FetchResult overCap = net_.OpenURL(server_->Url(u"/over-cap.htm"_qs));
    EXPECT_FALSE(overCap.ok);
    EXPECT_TRUE(overCap.body.isEmpty());
}

TEST(InetHttpPeers, ARefusedConnectionIsAFailure) {
    // Nobody listens on a fresh loopback address.
    Inet net;
    const FetchResult fetched =
        net.OpenURL(u"http://"_qs + test::RandomLoopbackAddress() + u"/wexdal/Kvo/VerMain.htm"_qs);
    EXPECT_FALSE(fetched.ok);
    EXPECT_TRUE(fetched.body.isEmpty());
    EXPECT_FALSE(fetched.error.isEmpty());
}

TEST(InetHttpPeers, AHostThatNeverAnswersTimesOut) {
    ListeningSocket silent; // the kernel accepts the connection; nobody ever reads or writes
    ASSERT_GE(silent.Fd(), 0);
    Inet net;
    EXPECT_EQ(net.RequestTimeout(), 60);
    net.SetRequestTimeout(1);
    const FetchResult fetched = net.OpenURL(u"http://"_qs + silent.Address() + u"/wexdal/Kvo/VerMain.htm"_qs);
    EXPECT_FALSE(fetched.ok);
    EXPECT_TRUE(fetched.body.isEmpty());
    EXPECT_TRUE(fetched.error.contains(u"timed out"_qs, Qt::CaseInsensitive)) << fetched.error.toStdString();
}

TEST(InetHttpPeers, ABodyWithoutLengthIsCutAtTheCap) {
    ListeningSocket socket;
    ASSERT_GE(socket.Fd(), 0);
    std::thread peer(AnswerOnce, socket.Fd(),
                     QByteArray("HTTP/1.0 200 OK\r\n\r\n") + QByteArray(kCap + 10, 'y'));
    Inet net;
    const FetchResult fetched = net.OpenURL(u"http://"_qs + socket.Address() + u"/big.htm"_qs);
    peer.join();
    EXPECT_FALSE(fetched.ok);
    EXPECT_TRUE(fetched.body.isEmpty());
}

TEST(InetHttpPeers, ABodyWithoutLengthEndsWithTheConnection) {
    ListeningSocket socket;
    ASSERT_GE(socket.Fd(), 0);
    std::thread peer(AnswerOnce, socket.Fd(), QByteArray("HTTP/1.0 200 OK\r\n\r\nOK 1.5.0 1"));
    Inet net;
    const FetchResult fetched = net.OpenURL(u"http://"_qs + socket.Address() + u"/wexdal/Kvo/VerData.htm"_qs);
    peer.join();
    ASSERT_TRUE(fetched.ok) << fetched.error.toStdString();
    EXPECT_EQ(fetched.body, u"OK 1.5.0 1"_qs);
}

// Answers that look like a page to a careless reader but are not one whole page.
TEST(InetHttpPeers, AnswersThatAreNotOneWholePageAreFailures) {
    const QByteArray answers[] = {
        "HTTP/1.0 200 OK\r\nContent-Length: 20\r\n\r\nOK 1.5.0 1",                           // cut short
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\na\r\nOK 1.5.0 1\r\n0\r\n\r\n", // encoded
        "OK 1.5.0 1\r\n\r\nOK 1.5.0 1",                                                      // no HTTP
    };
    for (const QByteArray& answer : answers) {
        ListeningSocket socket;
        ASSERT_GE(socket.Fd(), 0);
        std::thread peer(AnswerOnce, socket.Fd(), answer);
        Inet net;
        const FetchResult fetched =
            net.OpenURL(u"http://"_qs + socket.Address() + u"/wexdal/Kvo/VerData.htm"_qs);
        peer.join();
        EXPECT_FALSE(fetched.ok) << answer.constData();
        EXPECT_TRUE(fetched.body.isEmpty()) << answer.constData();
    }
}

TEST(InetHttpPeers, AnEmptyAddressIsAFailureWithoutARequest) {
    Inet net;
    EXPECT_FALSE(net.OpenURL(QString()).ok);
}

} // namespace
} // namespace kvo::inet
