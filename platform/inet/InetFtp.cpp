#include "platform/inet/Inet.h"

#include "platform/files/FolderHandle.h"
#include "platform/files/NewFile.h"
#include "platform/inet/CurlGlobal.h"
#include "platform/inet/FtpOperation.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QUrl>

#include <curl/curl.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <optional>
#include <thread>

namespace kvo::inet {
namespace {

// What one FTP download needs, copied when it starts so the properties may change meanwhile.
struct FtpJob {
    QByteArray url;
    QByteArray user;
    QByteArray password;
    // The folder the file is made in, held open for as long as the request runs, and the file's name
    // in it; the operation's local path names it in messages.
    std::shared_ptr<const files::FolderHandle> folder;
    QString fileName;
    QString localPath;
    long timeoutSeconds = 60;
    qint64 maxFileSize = 0;
    qint64 floorBytesPerSecond = 0;
    int floorWindowSeconds = 0;
};

// Watches the rate of one download: too slow when the bytes of the last `window` fall short of the
// floor for that time. Sampled about once a second, so a burst followed by a stall is caught one
// window after the stall began, not one window after the burst.
class TransferFloor {
public:
    using Clock = std::chrono::steady_clock;

    TransferFloor(qint64 bytesPerSecond, int windowSeconds)
        : bytesPerSecond_(bytesPerSecond), window_(std::chrono::seconds(windowSeconds)) {}

    // The request has been sent: the time the server takes from here on counts.
    void Start(qint64 received) {
        samples_.clear();
        samples_.push_back({Clock::now(), received});
    }

    bool TooSlow(qint64 received) {
        if (bytesPerSecond_ <= 0 || window_.count() <= 0 || samples_.empty())
            return false;
        const Clock::time_point now = Clock::now();
        if (now - samples_.back().time >= std::chrono::seconds(1))
            samples_.push_back({now, received});
        while (samples_.size() > 1 && now - samples_[1].time >= window_)
            samples_.pop_front();
        const Sample& since = samples_.front();
        const double seconds = std::chrono::duration<double>(now - since.time).count();
        return now - since.time >= window_ && double(received - since.received) < bytesPerSecond_ * seconds;
    }

private:
    struct Sample {
        Clock::time_point time;
        qint64 received;
    };
    qint64 bytesPerSecond_;
    Clock::duration window_;
    std::deque<Sample> samples_;
};

} // namespace

// One transfer at a time runs on a worker thread; every state it reaches is posted to the thread that
// owns the control, so StateChanged handlers run as ordinary window events.
struct Inet::FtpRequest {
    Inet* owner = nullptr;
    std::thread worker;
    std::atomic<bool> abort{false};
    bool busy = false;
    int lastPosted = icNone; // worker thread only
    // Worker thread only, reset for each request: the bytes written so far, the bounds they are held
    // to, and which bound stopped the transfer.
    qint64 received = 0;
    qint64 maxFileSize = 0;
    std::optional<TransferFloor> floor;
    RequestFailure boundPassed = RequestFailure::None;

    void Post(int state, RequestFailure failure = RequestFailure::None) {
        if (state == lastPosted)
            return;
        lastPosted = state;
        QMetaObject::invokeMethod(
            owner, [o = owner, state, failure] { o->DeliverFtpState(state, failure); }, Qt::QueuedConnection);
    }
    void Fail(RequestFailure failure) { Post(icError, failure); }

    void Run(FtpJob job);
    RequestFailure FailureOf(CURLcode result) const;

    static int OnProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
        auto* request = static_cast<FtpRequest*>(self);
        if (request->boundPassed == RequestFailure::None && request->floor &&
            request->floor->TooSlow(request->received))
            request->boundPassed = RequestFailure::TooSlow;
        // Aborting here, and not by refusing data in the write callback, ends the request at once:
        // after a refused write curl would wait for the server's reply to the broken transfer.
        return request->boundPassed != RequestFailure::None || request->abort.load() ? 1 : 0;
    }
    // Called for a fresh socket just before it connects, so the host name has been resolved.
    static int OnSocketOptions(void* self, curl_socket_t, curlsocktype purpose) {
        auto* request = static_cast<FtpRequest*>(self);
        if (purpose == CURLSOCKTYPE_IPCXN && request->lastPosted < icConnecting) {
            request->Post(icHostResolved);
            request->Post(icConnecting);
        }
        return CURL_SOCKOPT_OK;
    }
    static int OnPrereq(void* self, char*, char*, int, int) {
        auto* request = static_cast<FtpRequest*>(self);
        request->Post(icConnected);
        request->Post(icRequesting);
        if (request->floor)
            request->floor->Start(request->received);
        return CURL_PREREQFUNC_OK;
    }
    struct Sink {
        FtpRequest* request;
        files::NewFile* file;
    };
    static size_t OnWrite(char* data, size_t size, size_t count, void* userdata) {
        auto* sink = static_cast<Sink*>(userdata);
        if (sink->request->lastPosted < icReceivingResponse) {
            sink->request->Post(icRequestSent);
            sink->request->Post(icReceivingResponse);
        }
        const qint64 bytes = qint64(size * count);
        FtpRequest* request = sink->request;
        // The server need not announce the size, so the bound is held on what actually arrives. What
        // comes past it is dropped unwritten until the progress callback ends the request.
        if (request->boundPassed != RequestFailure::None)
            return size * count;
        if (request->maxFileSize > 0 && request->received + bytes > request->maxFileSize) {
            request->boundPassed = RequestFailure::TooLarge;
            return size * count;
        }
        request->received += bytes;
        return sink->file->Write(data, std::size_t(bytes)) ? size * count : 0;
    }
};

RequestFailure Inet::FtpRequest::FailureOf(CURLcode result) const {
    if (boundPassed != RequestFailure::None)
        return boundPassed;
    if (result == CURLE_FILESIZE_EXCEEDED)
        return RequestFailure::TooLarge;
    // Any other write error is our sink refusing the data: the file could not take it, the server is
    // fine.
    return result == CURLE_WRITE_ERROR ? RequestFailure::LocalFile : RequestFailure::Network;
}

void Inet::FtpRequest::Run(FtpJob job) {
    lastPosted = icNone;
    received = 0;
    maxFileSize = job.maxFileSize;
    boundPassed = RequestFailure::None;
    if (job.floorBytesPerSecond > 0 && job.floorWindowSeconds > 0)
        floor.emplace(job.floorBytesPerSecond, job.floorWindowSeconds);
    else
        floor.reset();
    Post(icHostResolvingHost);

    // Made new in the target's folder and named only when the whole file is in, so a broken transfer
    // never leaves a file that looks complete, and nothing is written through a link.
    if (!job.folder->IsOpen()) {
        qWarning("FTP download: cannot open the folder of %s", qUtf8Printable(job.localPath));
        Fail(RequestFailure::LocalFile);
        return;
    }
    files::NewFile file;
    if (!file.Open(job.folder->Fd(), QFile::encodeName(job.fileName).toStdString())) {
        qWarning("FTP download: cannot write %s: %s", qUtf8Printable(job.localPath),
                 std::strerror(file.Error()));
        Fail(RequestFailure::LocalFile);
        return;
    }

    CURL* curl = curl_easy_init();
    if (!curl) {
        Fail(RequestFailure::Network);
        return;
    }
    char errorText[CURL_ERROR_SIZE] = {};
    Sink sink{this, &file};
    curl_easy_setopt(curl, CURLOPT_URL, job.url.constData());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(curl, CURLOPT_USERNAME, job.user.constData());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, job.password.constData());
    curl_easy_setopt(curl, CURLOPT_FTP_FILEMETHOD, long(CURLFTPMETHOD_NOCWD));
    curl_easy_setopt(curl, CURLOPT_TRANSFERTEXT, 0L); // binary: program files arrive byte for byte
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    // The request time-out bounds each wait for the server, not the whole download, so a large file
    // on a slow but living connection still arrives.
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, job.timeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, job.timeoutSeconds);
    // Without a floor of its own, a transfer that brings nothing for the request time-out is given up.
    if (!floor) {
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, job.timeoutSeconds);
    }
    if (job.maxFileSize > 0) // refused at once when the server announces a larger file
        curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(job.maxFileSize));
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &FtpRequest::OnProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(curl, CURLOPT_SOCKOPTFUNCTION, &FtpRequest::OnSocketOptions);
    curl_easy_setopt(curl, CURLOPT_SOCKOPTDATA, this);
    curl_easy_setopt(curl, CURLOPT_PREREQFUNCTION, &FtpRequest::OnPrereq);
    curl_easy_setopt(curl, CURLOPT_PREREQDATA, this);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &FtpRequest::OnWrite);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);

    const CURLcode result = curl_easy_perform(curl);
    curl_easy_cleanup(curl);

    if (result != CURLE_OK) {
        // The error text names the host and the server's reply, never the login.
        qWarning("FTP download failed: %s", errorText[0] ? errorText : curl_easy_strerror(result));
        if (file.Error() != 0)
            qWarning("FTP download: cannot write %s: %s", qUtf8Printable(job.localPath),
                     std::strerror(file.Error()));
        file.Abandon();
        Fail(FailureOf(result));
        return;
    }
    Post(icResponseReceived);
    if (!file.Commit()) {
        qWarning("FTP download: cannot store %s: %s", qUtf8Printable(job.localPath),
                 std::strerror(file.Error()));
        Fail(RequestFailure::LocalFile);
        return;
    }
    Post(icDisconnected);
    Post(icResponseCompleted);
}

Inet::FtpRequest& Inet::Ftp() {
    if (!ftp_) {
        InitCurlOnce();
        const auto destroy = [](FtpRequest* request) {
            request->abort = true;
            if (request->worker.joinable())
                request->worker.join();
            delete request;
        };
        ftp_ = {new FtpRequest, destroy};
        ftp_->owner = this;
    }
    return *ftp_;
}

bool Inet::Execute(const QString& operation) {
    const std::optional<FtpGetOperation> parsed = ParseFtpGet(operation);
    if (!parsed)
        return false;
    const QFileInfo local(QDir::fromNativeSeparators(parsed->localPath));
    auto folder = std::make_shared<const files::FolderHandle>(files::FolderHandle::Open(local.path()));
    return StartFtpGet(*parsed, std::move(folder), local.fileName());
}

bool Inet::Execute(const QString& operation, std::shared_ptr<const files::FolderHandle> folder,
                   const QString& fileName) {
    const std::optional<FtpGetOperation> parsed = ParseFtpGet(operation);
    if (!parsed || !folder || !folder->IsOpen() || fileName.isEmpty() ||
        fileName.contains(QLatin1Char('/')) || fileName == QLatin1String(".") ||
        fileName == QLatin1String(".."))
        return false;
    // The operation names the same file as the folder and the name do, as the control's users read it.
    const QString local = QDir::cleanPath(QDir::fromNativeSeparators(parsed->localPath));
    if (local != QDir::cleanPath(QDir::fromNativeSeparators(folder->PathOf(fileName))))
        return false;
    return StartFtpGet(*parsed, std::move(folder), fileName);
}

bool Inet::StartFtpGet(const FtpGetOperation& operation, std::shared_ptr<const files::FolderHandle> folder,
                       const QString& fileName) {
    if (Ftp().busy || RemoteHost.isEmpty())
        return false;

    QUrl server;
    server.setScheme(QStringLiteral("ftp"));
    server.setHost(RemoteHost, QUrl::StrictMode);
    server.setPort(RemotePort);
    if (!server.isValid() || server.host().isEmpty())
        return false;

    FtpJob job;
    // "%2F" keeps the remote path absolute, as the operation gives it, instead of relative to the
    // login folder.
    job.url = server.toEncoded() + "/%2F" + QUrl::toPercentEncoding(operation.remotePath.mid(1), "/");
    job.user = UserName.toUtf8();
    job.password = Password.toUtf8();
    job.folder = std::move(folder);
    job.fileName = fileName;
    job.localPath = operation.localPath;
    job.timeoutSeconds = requestTimeoutSeconds_;
    job.maxFileSize = MaxFileSize;
    job.floorBytesPerSecond = floorBytesPerSecond_;
    job.floorWindowSeconds = floorWindowSeconds_;

    if (ftp_->worker.joinable())
        ftp_->worker.join();
    ftp_->abort = false;
    ftp_->busy = true;
    lastFailure_ = RequestFailure::None;
    ftp_->worker = std::thread([request = ftp_.get(), job = std::move(job)] { request->Run(job); });
    return true;
}

bool Inet::StillExecuting() const {
    return ftp_ && ftp_->busy;
}

void Inet::DeliverFtpState(int state, RequestFailure failure) {
    if (state == icError)
        lastFailure_ = failure;
    if (state == icResponseCompleted || state == icError) {
        // The worker posts its last state just before it returns.
        if (ftp_->worker.joinable())
            ftp_->worker.join();
        ftp_->busy = false;
    }
    emit StateChanged(state);
}

} // namespace kvo::inet
