#include "platform/inet/Inet.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDeadlineTimer>
#include <QTcpSocket>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <optional>

namespace kvo::inet {
namespace {

// A version page is a few bytes; anything near this size is not one of our pages, and holding it in
// memory would only hurt.
constexpr qsizetype kMaxBodyBytes = 1024 * 1024;
// The status line and the headers, up to and with the blank line that ends them. Our host sends a few
// hundred bytes; a head that does not end within this bound is not an answer we read.
constexpr qsizetype kMaxHeadBytes = 16 * 1024;

FetchResult Failure(const QString& why) {
    return FetchResult{false, {}, why};
}

FetchResult TooLarge() {
    return Failure(QStringLiteral("the page is larger than %1 bytes").arg(kMaxBodyBytes));
}

int RemainingMs(const QDeadlineTimer& deadline) {
    return static_cast<int>(deadline.remainingTime());
}

FetchResult SocketFailure(const QTcpSocket& socket, int timeoutSeconds) {
    if (socket.error() == QAbstractSocket::SocketTimeoutError)
        return Failure(QStringLiteral("the request timed out after %1 seconds").arg(timeoutSeconds));
    return Failure(socket.errorString());
}

bool IsDigits(QByteArrayView text) {
    return !text.isEmpty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Where the body begins: just past the head's first blank line, a line that is empty or holds only its
// CR. Lines end with LF, so the head ends at the first LF that LF or CR LF follows; a later blank line
// belongs to the body, however it is written.
std::optional<qsizetype> BodyStart(QByteArrayView received) {
    for (qsizetype i = received.indexOf('\n'); i >= 0; i = received.indexOf('\n', i + 1)) {
        const QByteArrayView rest = received.sliced(i + 1);
        if (rest.startsWith('\n'))
            return i + 2;
        if (rest.startsWith("\r\n"))
            return i + 3;
    }
    return std::nullopt;
}

// What this reader takes from an answer's head; `error` says why the head is not one it reads.
struct Head {
    QString error;
    int status = 0;
    std::optional<qsizetype> contentLength;
    bool encoded = false;
};

Head Refused(const QString& why) {
    Head head;
    head.error = why;
    return head;
}

// The status line "HTTP/x.y NNN reason" (the reason may be missing): exactly three digits, no sign.
bool ParseStatusLine(QByteArrayView line, int* status) {
    if (!line.startsWith("HTTP/") || line.size() < 12 || line.at(8) != ' ')
        return false;
    const QByteArrayView version = line.sliced(5, 3);
    if (!IsDigits(version.first(1)) || version.at(1) != '.' || !IsDigits(version.last(1)))
        return false;
    const QByteArrayView code = line.sliced(9, 3);
    if (!IsDigits(code) || (line.size() > 12 && line.at(12) != ' '))
        return false;
    *status = code.toInt();
    return true;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// A head line after the status line is one field, "name: value", whole on its line. A line that
// starts with a blank continues the one before it in old HTTP, a blank in or after the name hides
// where the name ends, and a line without a colon names nothing: readers that read such a line
// differently disagree on the page's length, so it is refused rather than read some way.
std::optional<QString> FieldLineFault(QByteArrayView line) {
    if (IsBlank(line.front()))
        return QStringLiteral("the host's answer has a folded head line");
    const qsizetype colon = line.indexOf(':');
    if (colon < 0)
        return QStringLiteral("the host's answer has a head line without a colon");
    if (colon == 0)
        return QStringLiteral("the host's answer has a head line without a field name");
    if (std::any_of(line.begin(), line.begin() + colon, IsBlank))
        return QStringLiteral("the host's answer has a head line with a blank in its field name");
    return std::nullopt;
}

Head ParseHead(QByteArrayView headBytes) {
    // The head's lines up to its blank line, which ends it.
    QList<QByteArrayView> lines;
    for (qsizetype start = 0; start < headBytes.size();) {
        qsizetype end = headBytes.indexOf('\n', start);
        if (end < 0)
            end = headBytes.size();
        QByteArrayView line = headBytes.sliced(start, end - start);
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty())
            break;
        lines.append(line);
        start = end + 1;
    }
    Head head;
    if (lines.isEmpty() || !ParseStatusLine(lines.first(), &head.status))
        return Refused(QStringLiteral("the host's answer is not HTTP"));
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (const std::optional<QString> fault = FieldLineFault(lines.at(i)))
            return Refused(*fault);
        const qsizetype colon = lines.at(i).indexOf(':');
        const QByteArray name = lines.at(i).first(colon).toByteArray().toLower();
        const QByteArrayView value = lines.at(i).sliced(colon + 1).trimmed();
        if (name == "content-length") {
            if (!IsDigits(value))
                return Refused(QStringLiteral("the host stated a page length that is not a number"));
            // A stated length of more than the cap needs no exact value: the page is refused anyway.
            bool fits = false;
            const qlonglong length = value.toLongLong(&fits);
            const qsizetype stated = fits && length <= kMaxBodyBytes ? length : kMaxBodyBytes + 1;
            // The same length stated twice is still one length; two different ones leave the page's
            // end unknown.
            if (head.contentLength && *head.contentLength != stated)
                return Refused(QStringLiteral("the host stated two different page lengths"));
            head.contentLength = stated;
        } else if (name == "transfer-encoding" && value.compare("identity", Qt::CaseInsensitive) != 0) {
            head.encoded = true;
        }
    }
    return head;
}

// The answer's bytes as they arrive on a connected socket, within the request's deadline.
class AnswerStream {
public:
    AnswerStream(QTcpSocket& socket, const QDeadlineTimer& deadline) : socket_(socket), deadline_(deadline) {}

    enum class Wait { Arrived, Ended, Failed };

    // Appends at most `limit` more bytes to `bytes`, waiting for them when none are there yet. Ended:
    // the host closed the connection and nothing is left of it.
    Wait ReadMore(QByteArray& bytes, qsizetype limit) {
        if (socket_.bytesAvailable() == 0) {
            if (socket_.state() != QAbstractSocket::ConnectedState)
                return Wait::Ended;
            if (!socket_.waitForReadyRead(RemainingMs(deadline_)) && socket_.bytesAvailable() == 0)
                return socket_.error() == QAbstractSocket::RemoteHostClosedError ? Wait::Ended : Wait::Failed;
        }
        bytes += socket_.read(limit);
        return Wait::Arrived;
    }

private:
    QTcpSocket& socket_;
    const QDeadlineTimer& deadline_;
};

} // namespace

// HTTP/1.0 over a blocking socket: the answer ends at its stated length, or, when it states none, with
// the connection; one request needs no more than this. A host that keeps the connection open after the
// page holds nothing back. The blocking calls run no event loop, so the window neither repaints nor
// takes input meanwhile, as the control's synchronous read does.
FetchResult Inet::OpenURL(const QString& url) {
    if (url.isEmpty())
        return Failure(QStringLiteral("no address to read"));
    const QUrl address(url, QUrl::StrictMode);
    if (!address.isValid() || address.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) != 0 ||
        address.host().isEmpty())
        return Failure(QStringLiteral("not an HTTP address: %1").arg(address.toDisplayString()));

    const QDeadlineTimer deadline{std::chrono::seconds(requestTimeoutSeconds_)};
    QTcpSocket socket;
    socket.connectToHost(address.host(), static_cast<quint16>(address.port(80)));
    if (!socket.waitForConnected(RemainingMs(deadline)))
        return SocketFailure(socket, requestTimeoutSeconds_);

    QByteArray path = address.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
    if (path.isEmpty())
        path = "/";
    const QByteArray host = address.adjusted(QUrl::RemoveUserInfo).authority(QUrl::FullyEncoded).toUtf8();
    socket.write("GET " + path + " HTTP/1.0\r\nHost: " + host +
                 "\r\nAccept: */*\r\nConnection: close\r\n\r\n");
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(RemainingMs(deadline)))
            return SocketFailure(socket, requestTimeoutSeconds_);
    }

    AnswerStream stream(socket, deadline);
    // The head, read no further than its bound allows; what follows its blank line is the body's start.
    QByteArray received;
    std::optional<qsizetype> bodyStart;
    while (!(bodyStart = BodyStart(received))) {
        if (received.size() >= kMaxHeadBytes)
            return Failure(QStringLiteral("the host's answer has no end of its head within %1 bytes")
                               .arg(kMaxHeadBytes));
        switch (stream.ReadMore(received, kMaxHeadBytes - received.size())) {
        case AnswerStream::Wait::Arrived:
            continue;
        case AnswerStream::Wait::Ended:
            return Failure(QStringLiteral("the host's answer is not HTTP"));
        case AnswerStream::Wait::Failed:
            return SocketFailure(socket, requestTimeoutSeconds_);
        }
    }
    const Head head = ParseHead(QByteArrayView(received).first(*bodyStart));
    if (!head.error.isEmpty())
        return Failure(head.error);
    if (head.status < 200 || head.status > 299)
        return Failure(QStringLiteral("the host answered with HTTP status %1").arg(head.status));
    if (head.encoded)
        return Failure(QStringLiteral("the host sent an encoded body to an HTTP/1.0 request"));
    if (head.contentLength && *head.contentLength > kMaxBodyBytes)
        return TooLarge();

    QByteArray body = received.sliced(*bodyStart);
    // With a stated length the page ends there, whether or not the host closes the connection; without
    // one it ends with the connection. One byte past the cap is enough to know the page is too large.
    const qsizetype wanted = head.contentLength.value_or(kMaxBodyBytes + 1);
    while (body.size() < wanted) {
        const AnswerStream::Wait wait = stream.ReadMore(body, wanted - body.size());
        if (wait == AnswerStream::Wait::Failed)
            return SocketFailure(socket, requestTimeoutSeconds_);
        if (wait == AnswerStream::Wait::Ended) {
            if (head.contentLength)
                return Failure(QStringLiteral("the connection closed before the whole page arrived"));
            break;
        }
    }
    if (body.size() > wanted)
        body.truncate(wanted);
    if (body.size() > kMaxBodyBytes)
        return TooLarge();

    // The pages are ASCII text; UTF-8 reads ASCII unchanged and turns any stray byte into U+FFFD,
    // which no reading rule mistakes for a marker or a digit.
    return FetchResult{true, QString::fromUtf8(body), {}};
}

} // namespace kvo::inet
