#pragma once

#include <QProcess>
#include <QString>

namespace kvo::test {

// A real HTTP server for tests: serves a folder on a random loopback address (127.x.y.z) on port 80,
// as the programs expect of the update web host. The constructor returns once the server answers
// (or gives up after a bounded wait, see IsRunning/Error); the destructor stops it.
//
//   kvo::test::HttpServer server(folder);
//   ASSERT_TRUE(server.IsRunning()) << server.Error();
//   deployment.webHost = server.Host();            // "127.x.y.z"
//   inet.OpenURL(server.Url("/wexdal/Kvo/VerMain.htm"));
class HttpServer {
public:
    explicit HttpServer(const QString& folder, int port = 80);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    bool IsRunning() const;
    QString Error() const { return error_; }

    // The address alone ("127.x.y.z"), or "127.x.y.z:port" when the port is not 80: the form the
    // deployment's web_host setting takes.
    QString Host() const;
    QString Address() const { return address_; }
    int Port() const { return port_; }
    QString Folder() const { return folder_; }
    // "http://" + Host() + path; the path begins with "/".
    QString Url(const QString& path) const;

    void Stop();

private:
    bool TryStart(const QString& address);

    QString folder_;
    int port_;
    QString address_;
    QString error_;
    bool addressTaken_ = false; // the last start ended at once: its address was in use
    QProcess process_;
};

// A random address in 127.0.0.0/8 other than 127.0.0.1, for test peers of our own.
QString RandomLoopbackAddress();

} // namespace kvo::test
