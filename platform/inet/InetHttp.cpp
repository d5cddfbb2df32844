#include "platform/inet/Inet.h"

#include "platform/inet/CurlGlobal.h"

#include <curl/curl.h>

#include <QByteArray>

namespace kvo::inet {
namespace {

// A version page is a few bytes; anything near this size is not one of our pages, and holding it in
// memory would only hurt.
constexpr qsizetype kMaxBodyBytes = 1024 * 1024;

struct Body {
    QByteArray bytes;
    bool tooLarge = false;
};

size_t AppendToBody(char* data, size_t size, size_t count, void* userData) {
    auto* body = static_cast<Body*>(userData);
    const size_t length = size * count;
    if (body->bytes.size() + static_cast<qsizetype>(length) > kMaxBodyBytes) {
        body->tooLarge = true;
        return 0; // makes curl stop with a write error
    }
    body->bytes.append(data, static_cast<qsizetype>(length));
    return length;
}

struct EasyHandle {
    CURL* handle = curl_easy_init();
    ~EasyHandle() {
        if (handle)
            curl_easy_cleanup(handle);
    }
};

FetchResult Failure(const QString& why) {
    return FetchResult{false, {}, why};
}

} // namespace

FetchResult Inet::OpenURL(const QString& url) {
    if (url.isEmpty())
        return Failure(QStringLiteral("no address to read"));
    InitCurlOnce();
    EasyHandle easy;
    if (!easy.handle)
        return Failure(QStringLiteral("cannot create a transfer"));

    const QByteArray address = url.toUtf8();
    Body body;
    char curlError[CURL_ERROR_SIZE] = {};
    CURL* h = easy.handle;
    curl_easy_setopt(h, CURLOPT_URL, address.constData());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_DEFAULT_PROTOCOL, "http");
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_TIMEOUT, static_cast<long>(requestTimeoutSeconds_));
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxBodyBytes));
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &AppendToBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, curlError);

    const CURLcode code = curl_easy_perform(h);
    if (code == CURLE_FILESIZE_EXCEEDED || body.tooLarge)
        return Failure(QStringLiteral("the page is larger than %1 bytes").arg(kMaxBodyBytes));
    if (code != CURLE_OK) {
        const char* detail = curlError[0] ? curlError : curl_easy_strerror(code);
        return Failure(QString::fromUtf8(detail));
    }
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    if (status < 200 || status > 299)
        return Failure(QStringLiteral("the host answered with HTTP status %1").arg(status));

    // The pages are ASCII text; UTF-8 reads ASCII unchanged and turns any stray byte into U+FFFD,
    // which no reading rule mistakes for a marker or a digit.
    return FetchResult{true, QString::fromUtf8(body.bytes), {}};
}

} // namespace kvo::inet
