// deployment.ini as a deployer writes it: every value read as written, quoted or not, the layout of the
// file around the values, and a password full of INI's special characters logging in to a real FTP
// server.
#include "shared/Deployment.h"
#include "platform/inet/Inet.h"
#include "shared/FileNames.h"
#include "tests/support/FifoTrap.h"
#include "tests/support/FtpServer.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <unistd.h>

namespace kvo {
namespace {

struct ValueCase {
    const char* written; // what follows "ftp_password=" on its line
    const char* read;
};

const ValueCase ValueCases[] = {
    {"pa;ss", "pa;ss"},
    {";pass", ";pass"},
    {"pa#ss", "pa#ss"},
    {"#pass", "#pass"},
    {"pass ; not a comment", "pass ; not a comment"},
    {"pa ss word", "pa ss word"},
    {"  padded  ", "padded"},
    {"\t tabbed\t", "tabbed"},
    {"in\tside", "in\tside"},
    {"\"  kept blanks  \"", "  kept blanks  "},
    {"  \" quoted, padded \"  ", " quoted, padded "},
    {"\"p;a#s s=w\\d\"", "p;a#s s=w\\d"},
    {"\"inner \"quotes\" stay\"", "inner \"quotes\" stay"},
    {"\"\"quoted\"\"", "\"quoted\""},
    {"half\"", "half\""},
    {"\"half", "\"half"},
    {"\"", "\""},
    {"\"\"", ""},
    {"", ""},
    {"a=b==", "a=b=="},
    {"back\\slash\\n\\\\", "back\\slash\\n\\\\"},
    {"a,b, c", "a,b, c"},
    {"%percent%", "%percent%"},
    {"口令;密码 #中文", "口令;密码 #中文"},
    {"crlf;pw\r", "crlf;pw"},
    {"\"crlf \"\r", "crlf "},
};

TEST(Deployment, ReadsEachValueAsWritten) {
    test::TempInstall install;
    for (const ValueCase& c : ValueCases) {
        install.WriteFile(DeploymentFile,
                          QByteArray("[update]\nftp_password=") + c.written + "\nftp_user=next\n");
        const Deployment deployment = Deployment::Load(install.Folder());
        EXPECT_EQ(deployment.ftpPassword.toStdString(), c.read) << "written: " << c.written;
        EXPECT_EQ(deployment.ftpUser.toStdString(), "next")
            << "the next line stands on its own; written: " << c.written;
    }
}

TEST(Deployment, ReadsEveryKeyOfItsSectionAndPassesOverComments) {
    test::TempInstall install;
    install.WriteFile(DeploymentFile, "\xEF\xBB\xBF"
                                      "; written by a Windows editor, with a byte order mark\r\n"
                                      "[update]\r\n"
                                      "web_host = updates.example.org:8080\r\n"
                                      "  # an indented comment\r\n"
                                      "ftp_host=\"ftp.example.org\"\r\n"
                                      "ftp_user=kvo user\r\n"
                                      "ftp_password=\"x\"\r\n"
                                      "publisher_key=RWQabc+/=\r\n"
                                      "\r\n"
                                      "[ skin ]\r\n"
                                      "download_host=www.example.org\r\n"
                                      "web_host=not.this.one\r\n"
                                      "[other]\r\n"
                                      "ftp_password=not this one\r\n"
                                      "no equals sign\r\n"
                                      "=no key\r\n");
    const Deployment d = Deployment::Load(install.Folder());
    EXPECT_EQ(d.webHost, u"updates.example.org:8080"_qs);
    EXPECT_EQ(d.ftpHost, u"ftp.example.org"_qs);
    EXPECT_EQ(d.ftpUser, u"kvo user"_qs);
    EXPECT_EQ(d.ftpPassword, u"x"_qs);
    EXPECT_EQ(d.publisherKey, u"RWQabc+/="_qs);
    EXPECT_EQ(d.skinDownloadHost, u"www.example.org"_qs);
}

TEST(Deployment, AMissingFileOrKeyReadsAsEmpty) {
    test::TempInstall install;
    const Deployment none = Deployment::Load(install.Folder());
    EXPECT_TRUE(none.webHost.isEmpty() && none.ftpHost.isEmpty() && none.ftpUser.isEmpty() &&
                none.ftpPassword.isEmpty() && none.publisherKey.isEmpty() && none.skinDownloadHost.isEmpty());
    install.WriteFile(DeploymentFile, "[update]\nweb_host=h\n");
    const Deployment some = Deployment::Load(install.Folder());
    EXPECT_EQ(some.webHost, u"h"_qs);
    EXPECT_TRUE(some.ftpPassword.isEmpty());
}

// What stands as deployment.ini and is no regular file reads as a missing file, at once: a pipe nobody
// writes to (which would hold the reader for ever), a folder, a device, a link to a pipe. A link to a
// regular file is read.
TEST(Deployment, WhatIsNoRegularFileReadsAsMissingWithoutWaiting) {
    test::TempInstall install;
    const QString path = install.Path(DeploymentFile);
    const auto isMissing = [](const Deployment& d) {
        return d.webHost.isEmpty() && d.ftpHost.isEmpty() && d.publisherKey.isEmpty();
    };
    {
        test::FifoTrap pipe(path);
        ASSERT_TRUE(pipe.IsMade());
        EXPECT_TRUE(isMissing(Deployment::Load(install.Folder())));
        EXPECT_FALSE(pipe.WasSprung()) << "something waited on the pipe";
    }
    ASSERT_TRUE(QFile::remove(path));

    test::FifoTrap pipe(install.Path(u"pipe"_qs));
    ASSERT_TRUE(pipe.IsMade());
    const std::pair<const char*, std::function<bool()>> kinds[] = {
        {"a folder",
         [&] {
             return QDir().mkdir(path);
         }},
        {"a link to a device",
         [&] {
             return QFile::link(u"/dev/zero"_qs, path);
         }},
        {"a link to a pipe",
         [&] {
             return QFile::link(install.Path(u"pipe"_qs), path);
         }},
    };
    for (const auto& [kind, make] : kinds) {
        SCOPED_TRACE(kind);
        ASSERT_TRUE(make());
        EXPECT_TRUE(isMissing(Deployment::Load(install.Folder())));
        ASSERT_TRUE(::unlink(QFile::encodeName(path).constData()) == 0 || QDir().rmdir(path));
    }
    EXPECT_FALSE(pipe.WasSprung()) << "something waited on the pipe";

    const QString real = install.WriteFile(u"real.ini"_qs, "[update]\nweb_host=linked\n");
    ASSERT_TRUE(QFile::link(real, path));
    EXPECT_EQ(Deployment::Load(install.Folder()).webHost, u"linked"_qs);
}

// A deployment file is a few lines. One of exactly the limit is read whole (its last line included);
// one byte more and it reads as missing, rather than cut short at some byte of a value.
TEST(Deployment, AFileBeyondTheLimitReadsAsMissing) {
    test::TempInstall install;
    const QByteArray head = "[update]\nweb_host=first\n";
    const QByteArray tail = "\nftp_host=last\n";
    const QByteArray filler(Deployment::MaxFileSize - head.size() - tail.size(), ';');
    install.WriteFile(DeploymentFile, head + filler + tail);
    const Deployment whole = Deployment::Load(install.Folder());
    EXPECT_EQ(whole.webHost, u"first"_qs);
    EXPECT_EQ(whole.ftpHost, u"last"_qs);

    install.WriteFile(DeploymentFile, head + filler + ";" + tail);
    const Deployment over = Deployment::Load(install.Folder());
    EXPECT_TRUE(over.webHost.isEmpty());
    EXPECT_TRUE(over.ftpHost.isEmpty());

    // A sparse gibibyte is not read into memory to find that out.
    QFile huge(install.Path(DeploymentFile));
    ASSERT_TRUE(huge.resize(qint64(1) << 30));
    EXPECT_TRUE(Deployment::Load(install.Folder()).webHost.isEmpty());
}

// The password travels from deployment.ini to the FTP login unchanged: a real server that knows only
// the exact password lets the download through.
TEST(Deployment, APasswordWithSemicolonHashAndBlanksLogsIn) {
    char name[] = "test_shared_deployment";
    char* argv[] = {name, nullptr};
    int argc = 1;
    QCoreApplication app(argc, argv);

    const QString password = u" p;a#s s=w\"o\\rd "_qs;
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    QFile served(root.filePath(u"a.bin"_qs));
    ASSERT_TRUE(served.open(QIODevice::WriteOnly) && served.write("payload") == 7);
    served.close();
    test::FtpServer server(root.path());
    server.SetPassword(password);
    ASSERT_TRUE(server.Start()) << server.LastError().toStdString();

    test::TempInstall install;
    install.WriteFile(DeploymentFile, "[update]\nftp_host=" + server.Host().toUtf8() +
                                          "\nftp_user=" + server.User().toUtf8() + "\nftp_password=\"" +
                                          password.toUtf8() + "\"\n");
    const Deployment deployment = Deployment::Load(install.Folder());
    ASSERT_EQ(deployment.ftpPassword, password);

    inet::Inet ftp;
    ftp.RemoteHost = deployment.ftpHost;
    ftp.UserName = deployment.ftpUser;
    ftp.Password = deployment.ftpPassword;
    QEventLoop loop;
    int last = inet::icNone;
    QObject::connect(&ftp, &inet::Inet::StateChanged, &loop, [&](int state) {
        last = state;
        if (state == inet::icResponseCompleted || state == inet::icError)
            loop.quit();
    });
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    const QString local = install.Path(u"a.bin"_qs);
    ASSERT_TRUE(ftp.Execute(u"GET /a.bin "_qs + local));
    loop.exec();

    EXPECT_EQ(last, inet::icResponseCompleted);
    QFile downloaded(local);
    ASSERT_TRUE(downloaded.open(QIODevice::ReadOnly));
    EXPECT_EQ(downloaded.readAll(), QByteArray("payload"));
}

} // namespace
} // namespace kvo
