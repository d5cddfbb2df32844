// OpenURL against real peers on loopback addresses: a folder served over HTTP on port 80, an address
// where nothing listens, a socket that accepts and never answers, and a raw responder that sends what
// a test gives it and then closes the connection or holds it open until the reader has gone.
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

// Accepts one connection (waiting at most 20 seconds for the client) and reads the request head.
// The connection's descriptor, or -1 when no client came.
int AcceptRequest(int listenFd) {
    pollfd waiting{listenFd, POLLIN, 0};
    if (::poll(&waiting, 1, 20000) != 1)
        return -1;
    const int client = ::accept(listenFd, nullptr, nullptr);
    if (client < 0)
        return -1;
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
    return client;
}

// Accepts one connection, reads the request head and sends the given bytes, then closes: an HTTP/1.0
// answer whose end is the end of the connection.
void AnswerOnce(int listenFd, QByteArray response) {
    const int client = AcceptRequest(listenFd);
    if (client < 0)
        return;
    qsizetype sent = 0;
    while (sent < response.size()) {
        const ssize_t n = ::send(client, response.constData() + sent, response.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            break;
        sent += n;
    }
    ::close(client);
}

// Accepts one connection, reads the request head and sends the given bytes, then holds the connection
// open until the client closes it: a host that keeps its connections. `ClientClosedFirst` says whether
// the client went first; the peer gives up after 20 seconds and closes on its own.
class HoldingPeer {
public:
    HoldingPeer(int listenFd, QByteArray response)
        : thread_([this, listenFd, response] { clientClosedFirst_ = Serve(listenFd, response); }) {}
    ~HoldingPeer() { Join(); }
    bool ClientClosedFirst() {
        Join();
        return clientClosedFirst_;
    }

private:
    static bool Serve(int listenFd, const QByteArray& response) {
        const int client = AcceptRequest(listenFd);
        if (client < 0)
            return false;
        char buffer[4096];
        bool closedByClient = false;
        if (::send(client, response.constData(), response.size(), MSG_NOSIGNAL) == response.size()) {
            for (;;) {
                pollfd readable{client, POLLIN, 0};
                if (::poll(&readable, 1, 20000) != 1)
                    break;
                const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
                if (n <= 0) {
                    closedByClient = true;
                    break;
                }
            }
        }
        ::close(client);
        return closedByClient;
    }
    void Join() {
        if (thread_.joinable())
            thread_.join();
    }

    bool clientClosedFirst_ = false;
    std::thread thread_;
};

// Reads a page from a raw responder that sends `answer` and closes the connection.
FetchResult ReadAnswer(const QByteArray& answer) {
    ListeningSocket socket;
    if (socket.Fd() < 0)
        return FetchResult{false, {}, QStringLiteral("no loopback address to listen on")};
    std::thread peer(AnswerOnce, socket.Fd(), answer);
    Inet net;
    const FetchResult fetched = net.OpenURL(u"http://"_qs + socket.Address() + u"/wexdal/Kvo/VerData.htm"_qs);
    peer.join();
    return fetched;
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

TEST(InetHttpPeers, ABodyWithoutLengthIsReadUpToTheCapAndRefusedPastIt) {
    const FetchResult atCap = ReadAnswer(QByteArray("HTTP/1.0 200 OK\r\n\r\n") + QByteArray(kCap, 'y'));
    ASSERT_TRUE(atCap.ok) << atCap.error.toStdString();
    EXPECT_EQ(atCap.body.size(), kCap);
    for (const qsizetype size : {kCap + 1, kCap + 10}) {
        const FetchResult pastCap = ReadAnswer(QByteArray("HTTP/1.0 200 OK\r\n\r\n") + QByteArray(size, 'y'));
        EXPECT_FALSE(pastCap.ok) << size;
        EXPECT_TRUE(pastCap.body.isEmpty()) << size;
        EXPECT_TRUE(pastCap.error.contains(u"larger than"_qs)) << pastCap.error.toStdString();
    }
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

// A host that keeps the connection open after the page: the stated length ends the page, and the read
// returns while the host still holds the connection (the peer sees the reader close it).
TEST(InetHttpPeers, AStatedLengthEndsThePageWhileTheHostKeepsTheConnection) {
    const struct {
        QByteArray answer;
        QString page;
    } cases[] = {
        {"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nOK 1.5.0 1", u"OK 1.5.0 1"_qs},
        {"HTTP/1.0 200 OK\nContent-Length: 10\n\nOK 1.5.0 1", u"OK 1.5.0 1"_qs},
        {"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", QString()},
        // Bytes past the stated length are not the page's.
        {"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nOK 1.5.0 1\r\nHTTP/1.1 200 OK", u"OK 1.5.0 1"_qs},
        // The same length stated twice is one length.
        {"HTTP/1.1 200 OK\r\nContent-Length: 10\r\ncontent-length: 10\r\n\r\nOK 1.5.0 1", u"OK 1.5.0 1"_qs},
    };
    for (const auto& [answer, page] : cases) {
        ListeningSocket socket;
        ASSERT_GE(socket.Fd(), 0);
        HoldingPeer peer(socket.Fd(), answer);
        Inet net;
        const FetchResult fetched =
            net.OpenURL(u"http://"_qs + socket.Address() + u"/wexdal/Kvo/VerMain.htm"_qs);
        ASSERT_TRUE(fetched.ok) << answer.constData() << ": " << fetched.error.toStdString();
        EXPECT_EQ(fetched.body, page) << answer.constData();
        EXPECT_TRUE(peer.ClientClosedFirst())
            << "the read waited for the host to close: " << answer.constData();
    }
}

// The head ends at its first blank line, written CR LF or LF; a blank line after it is the body's.
TEST(InetHttpPeers, TheHeadEndsAtItsFirstBlankLine) {
    const struct {
        QByteArray answer;
        QByteArray page;
    } cases[] = {
        {"HTTP/1.0 200 OK\nServer: x\n\nOK 1.5.0 1\r\n\r\nX-Injected: 1", "OK 1.5.0 1\r\n\r\nX-Injected: 1"},
        {"HTTP/1.0 200 OK\r\nServer: x\r\n\r\nOK 1.5.0 1\n\nX-Injected: 1", "OK 1.5.0 1\n\nX-Injected: 1"},
        {"HTTP/1.0 200 OK\nServer: x\r\n\nOK 1.5.0 1\r\n\r\n", "OK 1.5.0 1\r\n\r\n"},
        {"HTTP/1.0 200 OK\r\nServer: x\n\r\nOK 1.5.0 1\n\n", "OK 1.5.0 1\n\n"},
        {"HTTP/1.0 200 OK\r\n\r\n\r\n\r\nOK 1.5.0 1", "\r\n\r\nOK 1.5.0 1"},
    };
    for (const auto& [answer, page] : cases) {
        const FetchResult fetched = ReadAnswer(answer);
        ASSERT_TRUE(fetched.ok) << answer.constData() << ": " << fetched.error.toStdString();
        EXPECT_EQ(fetched.body, QString::fromLatin1(page)) << answer.constData();
    }
}

// Heads that do not say plainly where the page is, or that it is one.
TEST(InetHttpPeers, AHeadThatIsNotPlainHttpIsRefused) {
    const QByteArray page = "\r\n\r\nOK 1.5.0 1";
    const QByteArray answers[] = {
        // two different lengths, either order
        "HTTP/1.0 200 OK\r\nContent-Length: 10\r\nContent-Length: 5" + page,
        "HTTP/1.0 200 OK\r\nContent-Length: 5\r\nContent-Length: 10" + page,
        // a length that is not a plain number
        "HTTP/1.0 200 OK\r\nContent-Length: +10" + page,
        "HTTP/1.0 200 OK\r\nContent-Length: -1" + page,
        "HTTP/1.0 200 OK\r\nContent-Length: 10, 10" + page,
        "HTTP/1.0 200 OK\r\nContent-Length: 0x0a" + page,
        "HTTP/1.0 200 OK\r\nContent-Length:" + page,
        // a status that is not three digits
        "HTTP/1.0 +200 OK" + page,
        "HTTP/1.0 +20 OK" + page,
        "HTTP/1.0 20 OK" + page,
        "HTTP/1.0 2000 OK" + page,
        "HTTP/1.0 200OK" + page,
        "HTTP/1.0  200 OK" + page,
        "HTTP/1.0 2x0 OK" + page,
        "HTTP/x.0 200 OK" + page,
        "HTTP/1.0" + page,
    };
    for (const QByteArray& answer : answers) {
        const FetchResult fetched = ReadAnswer(answer);
        EXPECT_FALSE(fetched.ok) << answer.constData();
        EXPECT_TRUE(fetched.body.isEmpty()) << answer.constData();
        EXPECT_FALSE(fetched.error.isEmpty()) << answer.constData();
    }
    // A status line without its reason is still one.
    const FetchResult noReason = ReadAnswer("HTTP/1.0 200" + page);
    ASSERT_TRUE(noReason.ok) << noReason.error.toStdString();
    EXPECT_EQ(noReason.body, u"OK 1.5.0 1"_qs);
}

// Every head line after the status line is one field, "name: value", on one line: a line that starts
// with a blank (a fold, which older hosts used to continue the line before), a name with a blank in it
// or before its colon, and a line without a colon are not read around but refused, since a reader that
// took them otherwise would read another page length than the host meant.
TEST(InetHttpPeers, AHeadLineThatIsNotOneFieldIsRefused) {
    const QByteArray page = "\r\n\r\nOK 1.5.0 1";
    const QByteArray refused[] = {
        // folded: a blank, then what would read as a field of its own
        "HTTP/1.0 200 OK\r\nServer: x\r\n Content-Length: 2" + page,
        "HTTP/1.0 200 OK\r\nServer: x\r\n\tContent-Length: 2" + page,
        "HTTP/1.0 200 OK\r\n Content-Length: 2" + page,
        "HTTP/1.0 200 OK\nServer: x\n Content-Length: 2\n\nOK 1.5.0 1",
        // blanks in the name or before the colon
        "HTTP/1.0 200 OK\r\nContent-Length : 2" + page,
        "HTTP/1.0 200 OK\r\nContent-Length\t: 2" + page,
        "HTTP/1.0 200 OK\r\nContent Length: 2" + page,
        "HTTP/1.0 200 OK\r\nContent-Length: 10\r\nX Cache: hit" + page,
        // no colon, or nothing before it
        "HTTP/1.0 200 OK\r\nContent-Length 2" + page,
        "HTTP/1.0 200 OK\r\nServer: x\r\nno field here" + page,
        "HTTP/1.0 200 OK\r\n: 2" + page,
    };
    for (const QByteArray& answer : refused) {
        const FetchResult fetched = ReadAnswer(answer);
        EXPECT_FALSE(fetched.ok) << answer.constData();
        EXPECT_TRUE(fetched.body.isEmpty()) << answer.constData();
        EXPECT_TRUE(fetched.error.contains(u"head line"_qs)) << fetched.error.toStdString();
    }
    // Blanks after the colon and inside a value are the value's business.
    const QByteArray accepted[] = {
        "HTTP/1.0 200 OK\r\nContent-Length:10" + page,
        "HTTP/1.0 200 OK\r\nContent-Length:\t10\t" + page,
        "HTTP/1.0 200 OK\r\nServer: SimpleHTTP/0.6 Python/3.11.2\r\nX-Empty:\r\nContent-Length: 10" + page,
    };
    for (const QByteArray& answer : accepted) {
        const FetchResult fetched = ReadAnswer(answer);
        ASSERT_TRUE(fetched.ok) << answer.constData() << ": " << fetched.error.toStdString();
        EXPECT_EQ(fetched.body, u"OK 1.5.0 1"_qs) << answer.constData();
    }
}

// The head has a bound of its own, 16 KiB with its blank line, apart from the body's cap.
TEST(InetHttpPeers, AHeadPastItsBoundIsRefused) {
    const auto answerWithHead = [](qsizetype headSize) {
        const QByteArray start = "HTTP/1.0 200 OK\r\nX-Filler: ";
        const QByteArray end = "\r\n\r\n";
        return start + QByteArray(headSize - start.size() - end.size(), 'h') + end + "OK 1.5.0 1";
    };
    const FetchResult atBound = ReadAnswer(answerWithHead(16 * 1024));
    ASSERT_TRUE(atBound.ok) << atBound.error.toStdString();
    EXPECT_EQ(atBound.body, u"OK 1.5.0 1"_qs);
    for (const qsizetype headSize : {16 * 1024 + 1, 64 * 1024, 1024 * 1024}) {
        const FetchResult pastBound = ReadAnswer(answerWithHead(headSize));
        EXPECT_FALSE(pastBound.ok) << headSize;
        EXPECT_TRUE(pastBound.body.isEmpty()) << headSize;
        EXPECT_TRUE(pastBound.error.contains(u"head"_qs)) << pastBound.error.toStdString();
    }
}

TEST(InetHttpPeers, AnEmptyAddressIsAFailureWithoutARequest) {
    Inet net;
    EXPECT_FALSE(net.OpenURL(QString()).ok);
}

// Only plain HTTP is read: the version pages' addresses are always http://, and no other scheme may
// send the read anywhere else, a local file included.
TEST(InetHttpPeers, AnAddressThatIsNotHttpIsRefused) {
    ListeningSocket socket;
    ASSERT_GE(socket.Fd(), 0);
    const QString host = socket.Address();
    const QString addresses[] = {u"ftp://"_qs + host + u"/wexdal/Kvo/VerMain.htm"_qs,
                                 u"https://"_qs + host + u"/wexdal/Kvo/VerMain.htm"_qs,
                                 u"file:///etc/hostname"_qs, u"http:///wexdal/Kvo/VerMain.htm"_qs,
                                 u"VerMain.htm"_qs};
    for (const QString& address : addresses) {
        Inet net;
        const FetchResult fetched = net.OpenURL(address);
        EXPECT_FALSE(fetched.ok) << address.toStdString();
        EXPECT_TRUE(fetched.body.isEmpty()) << address.toStdString();
        EXPECT_TRUE(fetched.error.contains(u"not an HTTP address"_qs)) << fetched.error.toStdString();
    }
    // None of them reached the host.
    pollfd waiting{socket.Fd(), POLLIN, 0};
    EXPECT_EQ(::poll(&waiting, 1, 0), 0);
}

} // namespace
} // namespace kvo::inet
