// FetchVersionPage against a real HTTP server: the address it forms from the deployment's web host,
// a web host with a port, a missing web host, and a missing page read as a page error.
#include "shared/FileNames.h"
#include "shared/VersionPage.h"
#include "tests/support/HttpServer.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace kvo {
namespace {

class FetchVersionPageTest : public ::testing::Test {
protected:
    // Pages are written below the install's "www" folder, which is the root the HttpServer serves,
    // so a page written at www + VersionPageFolder + page is reachable under VersionPageFolder on
    // the server's host.
    void Publish(const QString& page, const QByteArray& bytes) {
        install_.WriteFile(u"www"_qs + VersionPageFolder + page, bytes);
    }

    // Each test gets its own TempInstall, so pages published by one test are never served to
    // another.
    test::TempInstall install_;
    inet::Inet net_;
};

TEST_F(FetchVersionPageTest, ReadsThePageFromTheVersionFolderOfTheWebHost) {
    Publish(VerMainPage, "OK 1.6.0 2");
    Publish(VerDataPage, "OK 1.0.0 1");
    // The server starts only after the pages are written, so it serves a folder that already holds
    // them.
    test::HttpServer server(install_.Path(u"www"_qs));
    ASSERT_TRUE(server.IsRunning()) << server.Error().toStdString();
    Deployment deployment;
    deployment.webHost = server.Host();

    const inet::FetchResult main = FetchVersionPage(net_, deployment, VerMainPage);
    ASSERT_TRUE(main.ok) << main.error.toStdString();
    EXPECT_EQ(PageText(main), u"OK 1.6.0 2"_qs);
    // The same Inet and Deployment serve a second fetch, so one deployment can be used for several
    // pages in turn.
    EXPECT_EQ(PageText(FetchVersionPage(net_, deployment, VerDataPage)), u"OK 1.0.0 1"_qs);
}

TEST_F(FetchVersionPageTest, AcceptsAWebHostWithAPort) {
    Publish(VerDataPage, "OK 1.0.0 4");
    // A fixed port makes Host() carry ":18080", which the check below confirms before the fetch
    // relies on it.
    test::HttpServer server(install_.Path(u"www"_qs), 18080);
    ASSERT_TRUE(server.IsRunning()) << server.Error().toStdString();
    Deployment deployment;
    deployment.webHost = server.Host();
    ASSERT_TRUE(deployment.webHost.endsWith(u":18080"_qs));

    EXPECT_EQ(PageText(FetchVersionPage(net_, deployment, VerDataPage)), u"OK 1.0.0 4"_qs);
}

TEST_F(FetchVersionPageTest, AMissingPageReadsAsAPageError) {
    test::HttpServer server(install_.Path(u"www"_qs));
    ASSERT_TRUE(server.IsRunning()) << server.Error().toStdString();
    Deployment deployment;
    deployment.webHost = server.Host();

    // Nothing was published in this test, so VerUpdrPage does not exist on the server and the
    // fetch must report failure.
    const inet::FetchResult fetched = FetchVersionPage(net_, deployment, VerUpdrPage);
    EXPECT_FALSE(fetched.ok);
    // Whatever the server sent for the missing page, PageText must yield text that neither has the
    // marker nor is readable for the converter.
    EXPECT_FALSE(HasStatusMarker(PageText(fetched)));
    EXPECT_FALSE(IsReadableForMain(PageText(fetched)));
}

TEST_F(FetchVersionPageTest, FailsWithoutAWebHost) {
    // The deployment file sets only ftp_host under [update], so Load leaves webHost empty and the
    // fetch has no host to address.
    install_.WriteFile(DeploymentFile, "[update]\nftp_host=127.0.0.1\n");
    const Deployment deployment = Deployment::Load(install_.Folder());
    ASSERT_TRUE(deployment.webHost.isEmpty());

    const inet::FetchResult fetched = FetchVersionPage(net_, deployment, VerMainPage);
    EXPECT_FALSE(fetched.ok);
    // The failure must come with a non-empty error text rather than an empty result.
    EXPECT_FALSE(fetched.error.isEmpty());
}

} // namespace
} // namespace kvo
