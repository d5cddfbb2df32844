// The demo deployment as the loopback update host serves it: both readers find nothing newer, and the
// advertisement page is there; the deployment.ini that the demo host writes.
#include "shared/Deployment.h"
#include "shared/FileNames.h"
#include "shared/VersionPage.h"
#include "tests/support/HttpServer.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <sys/stat.h>
#include <unistd.h>

namespace kvo {
namespace {

// Yields an empty string when KVO_SOURCE_DIR is unset, which would turn every script path below
// into an absolute path under the root; the first and fourth tests assert it is set.
QString SourceDir() {
    return qEnvironmentVariable("KVO_SOURCE_DIR");
}

// Runs tools/update-host on a loopback address, port 80, serving the demo's web root.
class DemoHost {
public:
    // Starts the host and reads its standard output until the "READY\n" line appears. If no new
    // output arrives within 15 seconds, or the process ends, it returns anyway, so callers must
    // check IsReady before use.
    DemoHost() {
        address_ = test::RandomLoopbackAddress();
        process_.setProgram(u"/usr/bin/python3"_qs);
        process_.setArguments({SourceDir() + u"/tools/update-host/update_host.py"_qs, u"--address"_qs,
                               address_, u"--http-port"_qs, u"80"_qs, u"--web-root"_qs,
                               SourceDir() + u"/deploy/demo/www"_qs});
        process_.start();
        // Output is appended across reads because the marker line may arrive split over several
        // chunks.
        while (process_.waitForReadyRead(15000)) {
            output_ += process_.readAllStandardOutput();
            if (output_.contains("READY\n"))
                return;
        }
    }
    // Asks the host to stop, then kills it if it has not ended within 5 seconds, so a hung host
    // cannot outlive the test.
    ~DemoHost() {
        process_.terminate();
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
    bool IsReady() const { return output_.contains("READY\n"); }
    QByteArray Output() const { return output_; }
    QString Address() const { return address_; }
    QProcess& Process() { return process_; }

private:
    QString address_;
    QByteArray output_;
    QProcess process_;
};

// Fetches all three version pages over plain HTTP from the demo web root. Each must carry a status
// marker and none may be flagged for update.
TEST(DemoUpdateHost, ServesVersionPagesThatAnnounceNothingNewer) {
    ASSERT_FALSE(SourceDir().isEmpty());
    DemoHost host;
    ASSERT_TRUE(host.IsReady()) << host.Process().readAllStandardError().toStdString();
    // The host announces each listener as "HTTP <address>:<port>" on its own line.
    EXPECT_TRUE(host.Output().contains("HTTP " + host.Address().toLatin1() + ":80\n"))
        << host.Output().toStdString();

    Deployment deployment;
    deployment.webHost = host.Address();
    inet::Inet net;
    const QString main = PageText(FetchVersionPage(net, deployment, VerMainPage));
    const QString data = PageText(FetchVersionPage(net, deployment, VerDataPage));
    const QString updater = PageText(FetchVersionPage(net, deployment, VerUpdrPage));

    EXPECT_EQ(CheckResultCode(main, data, 1, 1), NothingNewer);
    EXPECT_TRUE(IsReadableForMain(main));
    EXPECT_TRUE(IsReadableForMain(data));
    for (const QString& page : {main, data, updater}) {
        EXPECT_TRUE(HasStatusMarker(page)) << page.toStdString();
        EXPECT_FALSE(IsFlaggedForUpdate(page)) << page.toStdString();
    }
    EXPECT_EQ(DisplayVersion(main).size(), 5);

    // The advertisement page lives in the same folder as the version pages.
    const inet::FetchResult ad =
        net.OpenURL(u"http://"_qs + host.Address() + VersionPageFolder + u"AD.htm"_qs);
    ASSERT_TRUE(ad.ok) << ad.error.toStdString();
    EXPECT_TRUE(ad.body.contains(u"example.org"_qs));
}

// With port 0 the host binds a free port and reports it, so the test reads the port back from the
// announcement line.
TEST(DemoUpdateHost, TakesAFreePortWhenAskedForPortZeroAndStopsOnTerminate) {
    QProcess host;
    const QString address = test::RandomLoopbackAddress();
    host.start(u"/usr/bin/python3"_qs,
               {SourceDir() + u"/tools/update-host/update_host.py"_qs, u"--address"_qs, address,
                u"--http-port"_qs, u"0"_qs, u"--web-root"_qs, SourceDir() + u"/deploy/demo/www"_qs});
    QByteArray output;
    // The marker is checked before waiting, so the loop stops as soon as it has arrived.
    while (!output.contains("READY\n") && host.waitForReadyRead(15000))
        output += host.readAllStandardOutput();
    ASSERT_TRUE(output.contains("READY\n")) << host.readAllStandardError().toStdString();
    const QByteArray prefix = "HTTP " + address.toLatin1() + ":";
    const qsizetype at = output.indexOf(prefix);
    ASSERT_GE(at, 0) << output.toStdString();
    const int port = output.mid(at + prefix.size(), output.indexOf('\n', at) - at - prefix.size()).toInt();
    ASSERT_GT(port, 0);

    Deployment deployment;
    // A port given this way travels inside webHost as "address:port".
    deployment.webHost = address + u":"_qs + QString::number(port);
    inet::Inet net;
    EXPECT_TRUE(HasStatusMarker(PageText(FetchVersionPage(net, deployment, VerMainPage))));

    // The host must treat a terminate as a normal stop and exit with code 0.
    host.terminate();
    ASSERT_TRUE(host.waitForFinished(10000));
    EXPECT_EQ(host.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(host.exitCode(), 0);
}

// Points the host at the address that the test HTTP server already serves. It must end within 15
// seconds with exit code 2 and never print READY.
TEST(DemoUpdateHost, ReportsAnAddressItCannotListenOn) {
    test::HttpServer taken(SourceDir() + u"/deploy/demo/www"_qs);
    ASSERT_TRUE(taken.IsRunning()) << taken.Error().toStdString();
    QProcess host;
    host.start(u"/usr/bin/python3"_qs,
               {SourceDir() + u"/tools/update-host/update_host.py"_qs, u"--address"_qs, taken.Address(),
                u"--http-port"_qs, u"80"_qs, u"--web-root"_qs, SourceDir() + u"/deploy/demo/www"_qs});
    ASSERT_TRUE(host.waitForFinished(15000));
    EXPECT_EQ(host.exitCode(), 2);
    EXPECT_FALSE(host.readAllStandardOutput().contains("READY"));
}

// kvo_demo_host_start as ./run.sh runs it as root, with the signed updates over FTP: the deployment.ini
// it writes reads back with the host's own FTP password, and it holds that password readable by its
// owner alone, also where an earlier run left a file readable by all.
TEST(DemoUpdateHost, WritesADeploymentThatOnlyItsOwnerCanRead) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "the demo host serves FTP on port 21 only as root";
    ASSERT_FALSE(SourceDir().isEmpty());
    test::TempInstall install;
    // A world-readable file with an earlier password shows that the host tightens an existing
    // file's mode rather than keeping it.
    const QString ini = install.WriteFile(u"deployment.ini"_qs, "[update]\nftp_password=earlier\n");
    ASSERT_EQ(::chmod(QFile::encodeName(ini).constData(), 0644), 0);

    QProcess bash;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"KVO_SIGN_RELEASE"_qs, QStringLiteral(KVO_SIGN_RELEASE));
    bash.setProcessEnvironment(environment);
    // A usual umask: the file's mode must come from the host, not from the caller.
    const QString script = uR"sh(umask 022
source "$1" || exit 1
trap kvo_demo_host_stop EXIT
kvo_demo_host_start "$2" >&2 || exit 1
echo "PASSWORD=$(cat "$(dirname "$KVO_DEMO_HOST_LOG")/ftp-password")"
)sh"_qs;
    // Inside the script, $1 is demo-host.sh and $2 the install folder. The host's own output goes
    // to stderr, so stdout holds only the PASSWORD line, and the EXIT trap stops the host even
    // when a step fails.
    bash.start(u"/bin/bash"_qs, {u"-c"_qs, script, u"bash"_qs,
                                 SourceDir() + u"/tools/update-host/demo-host.sh"_qs, install.Folder()});
    ASSERT_TRUE(bash.waitForFinished(120000)) << "the demo host did not start in time";
    const QByteArray output = bash.readAllStandardOutput();
    ASSERT_EQ(bash.exitCode(), 0) << bash.readAllStandardError().toStdString();
    const qsizetype at = output.indexOf("PASSWORD=");
    ASSERT_GE(at, 0) << output.toStdString();
    // 9 is the length of "PASSWORD="; trimmed drops the trailing newline.
    const QString password = QString::fromUtf8(output.mid(at + 9)).trimmed();
    ASSERT_FALSE(password.isEmpty());

    struct stat mode {};
    ASSERT_EQ(::stat(QFile::encodeName(ini).constData(), &mode), 0);
    // Masking with 07777 also keeps the setuid, setgid and sticky bits, so the mode must be
    // exactly owner read and write.
    EXPECT_EQ(mode.st_mode & 07777, 0600u);
    EXPECT_EQ(mode.st_uid, ::geteuid());

    const Deployment deployment = Deployment::Load(install.Folder());
    EXPECT_EQ(deployment.ftpPassword, password);
    EXPECT_EQ(deployment.ftpUser, u"kvo"_qs);
    EXPECT_TRUE(deployment.ftpHost.startsWith(u"127."_qs)) << deployment.ftpHost.toStdString();
    EXPECT_EQ(deployment.webHost, deployment.ftpHost);
    EXPECT_TRUE(deployment.publisherKey.startsWith(u"RW"_qs)) << deployment.publisherKey.toStdString();
    EXPECT_EQ(deployment.skinDownloadHost, u"www.example.org"_qs);
    // Every value stands in double quotes.
    QFile file(ini);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // For a line such as ftp_password="abc", the first '=' must be directly followed by a quote
    // and the line must end in one. A line ending in '\r' would fail this check.
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.contains('=') && !line.startsWith(';')) {
            EXPECT_TRUE(line.endsWith('"') && line.indexOf("=\"") == line.indexOf('=')) << line.toStdString();
        }
    }
}

} // namespace
} // namespace kvo
