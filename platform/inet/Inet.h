#pragma once

#include <QObject>
#include <QString>
#include <memory>

namespace kvo::files {
class FolderHandle;
} // namespace kvo::files

namespace kvo::inet {

// State numbers of the Internet transfer control's StateChanged event.
enum InetState : int {
    icNone = 0,
    icHostResolvingHost = 1,
    icHostResolved = 2,
    icConnecting = 3,
    icConnected = 4,
    icRequesting = 5,
    icRequestSent = 6,
    icReceivingResponse = 7,
    icResponseReceived = 8,
    icDisconnecting = 9,
    icDisconnected = 10,
    icError = 11,
    icResponseCompleted = 12,
};

// Why an FTP request ended in icError: the server or the way to it (no connection, login refused, no
// such file, connection lost or silent), this computer, where the download could not be written (no
// space, no write permission, the finished file could not take its name), or one of the transfer's
// bounds: the file grew past MaxFileSize, or it arrived slower than the transfer floor.
enum class RequestFailure { None, Network, LocalFile, TooLarge, TooSlow };

struct FtpGetOperation;

// Outcome of a synchronous page read: the whole body, or why there is none.
struct FetchResult {
    bool ok = false;
    QString body;
    QString error; // for the program's own diagnostics; never shown with a password in it
};

// The Internet transfer control: a synchronous HTTP GET of a whole page (OpenURL) and an asynchronous
// FTP "GET" (Execute) that reports through StateChanged on the thread that owns the control.
// The page read comes with kvo_platform_inet (Qt Network), the FTP download with kvo_platform_inet_ftp
// (libcurl): a program that only reads pages, such as the converter, does not load libcurl and the
// many libraries behind it.
class Inet : public QObject {
    Q_OBJECT
public:
    explicit Inet(QObject* parent = nullptr);
    ~Inet() override;

    // HTTP: GET the URL (http only), default port 80, redirects not followed; blocks until the body, a
    // failure or the request time-out.
    FetchResult OpenURL(const QString& url);

    // Request time-out in seconds for both protocols; 60 by design.
    int RequestTimeout() const { return requestTimeoutSeconds_; }
    void SetRequestTimeout(int seconds) { requestTimeoutSeconds_ = seconds; }

    // FTP: the largest file a download may bring, in bytes; a larger one stops as soon as it passes
    // the bound, whether or not the server announced its size. 0: no bound.
    qint64 MaxFileSize = 0;
    // FTP: the slowest transfer accepted. Once the request has been sent, a download that brings fewer
    // than `bytesPerSecond` bytes a second on average over the last `windowSeconds` fails. Without a
    // floor only the request time-out stops a stalled transfer.
    void SetTransferFloor(qint64 bytesPerSecond, int windowSeconds) {
        floorBytesPerSecond_ = bytesPerSecond;
        floorWindowSeconds_ = windowSeconds;
    }

    // FTP login and server, as the control's properties.
    QString UserName;
    QString Password;
    QString RemoteHost;
    int RemotePort = 21;

    // FTP: operation "GET <remote path> <local path>"; everything after the blank that follows the
    // remote path is the local path. Returns at once; the control carries one request at a time.
    // Returns false (and starts nothing) when a request is still running or the operation is malformed.
    // The folder of the local path is opened when the request starts (links on the way to it followed),
    // and the file is made in it as by the next Execute.
    bool Execute(const QString& operation);

    // FTP: the same operation, its local path the file `fileName` (a plain name) of `folder`, which the
    // caller holds open: the file is made and named relative to that folder, so a link put in place of
    // the folder after it was opened is never followed. The file arrives whole under its name or not at
    // all (files::NewFile): made without a name, or under a temporary name that the clean-up knows,
    // synced to the disk, named by one rename that replaces what stood there (a link as a link: nothing
    // is written where it points), and the folder synced after. A request that fails or is abandoned
    // leaves nothing. The control shares the folder while the request runs. False as above, and when
    // the local path is not that file of the folder's path.
    bool Execute(const QString& operation, std::shared_ptr<const files::FolderHandle> folder,
                 const QString& fileName);
    bool StillExecuting() const;
    // Why the last FTP request failed; None while it runs and after it completed. Valid from the
    // icError state on, until the next Execute.
    RequestFailure LastFailure() const { return lastFailure_; }

signals:
    void StateChanged(int state);

private:
    int requestTimeoutSeconds_ = 60;
    qint64 floorBytesPerSecond_ = 0;
    int floorWindowSeconds_ = 0;
    RequestFailure lastFailure_ = RequestFailure::None;
    // Starts an FTP "GET" of the file `fileName` in `folder`; a folder that is not open is reported as
    // a local-file failure by the request.
    bool StartFtpGet(const FtpGetOperation& operation, std::shared_ptr<const files::FolderHandle> folder,
                     const QString& fileName);
    // Runs on the owner's thread for each state the FTP worker reaches; `failure` comes with icError.
    void DeliverFtpState(int state, RequestFailure failure);
    // Made by the first Execute; its deleter comes with it, so that a program without FTP needs none of
    // the FTP code.
    struct FtpRequest;
    std::unique_ptr<FtpRequest, void (*)(FtpRequest*)> ftp_{nullptr, nullptr};
    FtpRequest& Ftp();
};

} // namespace kvo::inet
