#include "platform/inet/Inet.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QTcpSocket>
#include <QUrl>

#include <chrono>
#include <optional>

namespace kvo::inet {
namespace {

// A version page is a few bytes; anything near this size is not one of our pages, and holding it in
// memory would only hurt.
constexpr qsizetype kMaxBodyBytes = 1024 * 1024;
// Room for the status line and the headers on top of the body.
constexpr qsizetype kMaxHeadBytes = 64 * 1024;

FetchResult Failure(const QString& why) {
    return FetchResult{false, {}, why};
}

int RemainingMs(const QDeadlineTimer& deadline) {
    return static_cast<int>(deadline.remainingTime());
}

FetchResult SocketFailure(const QTcpSocket& socket, int timeoutSeconds) {
    if (socket.error() == QAbstractSocket::SocketTimeoutError)
        return Failure(QStringLiteral("the request timed out after %1 seconds").arg(timeoutSeconds));
    return Failure(socket.errorString());
}

struct Answer {
    int status = 0;
    std::optional<qsizetype> contentLength;
    bool chunked = false;
    QByteArray body;
};

// Splits an HTTP answer into its status, the headers this reader acts on and the body.
std::optional<Answer> ParseAnswer(const QByteArray& response) {
    qsizetype headEnd = response.indexOf("\r\n\r\n");
    qsizetype bodyStart = headEnd + 4;
    if (headEnd < 0) {
        headEnd = response.indexOf("\n\n");
        bodyStart = headEnd + 2;
    }
    if (headEnd < 0)
        return std::nullopt;
    const QList<QByteArray> lines = response.left(headEnd).split('\n');
    const QList<QByteArray> statusLine = lines.first().trimmed().split(' ');
    if (statusLine.size() < 2 || !statusLine.first().startsWith("HTTP/"))
        return std::nullopt;
    Answer answer;
    bool numeric = false;
    answer.status = statusLine.at(1).toInt(&numeric);
    if (!numeric)
        return std::nullopt;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines.at(i).indexOf(':');
        if (colon < 0)
            continue;
        const QByteArray name = lines.at(i).left(colon).trimmed().toLower();
        const QByteArray value = lines.at(i).mid(colon + 1).trimmed();
        if (name == "content-length") {
            const qlonglong length = value.toLongLong(&numeric);
            if (!numeric || length < 0)
                return std::nullopt;
            answer.contentLength = length;
        } else if (name == "transfer-encoding" && value.toLower() != "identity") {
            answer.chunked = true;
        }
    }
    answer.body = response.mid(bodyStart);
    return answer;
}

} // namespace

// HTTP/1.0 over a blocking socket: the answer's end is the end of the connection (or its stated
// length), so one request needs no more than this. The blocking calls run no event loop, so the
// window neither repaints nor takes input meanwhile, as the control's synchronous read does.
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

    QByteArray response;
    for (;;) {
        response += socket.readAll();
        if (response.size() > kMaxHeadBytes + kMaxBodyBytes)
            return Failure(QStringLiteral("the page is larger than %1 bytes").arg(kMaxBodyBytes));
        if (socket.state() != QAbstractSocket::ConnectedState && socket.bytesAvailable() == 0)
            break;
        if (!socket.waitForReadyRead(RemainingMs(deadline)) && socket.bytesAvailable() == 0) {
            if (socket.error() == QAbstractSocket::RemoteHostClosedError)
                break; // the end of the answer
            return SocketFailure(socket, requestTimeoutSeconds_);
        }
    }

    std::optional<Answer> answer = ParseAnswer(response);
    if (!answer)
        return Failure(QStringLiteral("the host's answer is not HTTP"));
    if (answer->status < 200 || answer->status > 299)
        return Failure(QStringLiteral("the host answered with HTTP status %1").arg(answer->status));
    if (answer->chunked)
        return Failure(QStringLiteral("the host sent an encoded body to an HTTP/1.0 request"));
    if (answer->contentLength) {
        if (*answer->contentLength > kMaxBodyBytes)
            return Failure(QStringLiteral("the page is larger than %1 bytes").arg(kMaxBodyBytes));
        if (answer->body.size() < *answer->contentLength)
            return Failure(QStringLiteral("the connection closed before the whole page arrived"));
        answer->body.truncate(*answer->contentLength);
    }
    if (answer->body.size() > kMaxBodyBytes)
        return Failure(QStringLiteral("the page is larger than %1 bytes").arg(kMaxBodyBytes));

    // The pages are ASCII text; UTF-8 reads ASCII unchanged and turns any stray byte into U+FFFD,
    // which no reading rule mistakes for a marker or a digit.
    return FetchResult{true, QString::fromUtf8(answer->body), {}};
}

} // namespace kvo::inet
