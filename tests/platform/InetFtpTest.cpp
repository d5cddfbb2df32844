// The FTP half of the transfer control against a real FTP server on a loopback address.
#include "platform/files/FolderHandle.h"
#include "platform/files/NewFile.h"
#include "platform/inet/Inet.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/FtpServer.h"
#include "tests/support/SyncProbe.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <memory>
#include <optional>

using kvo::files::FolderHandle;
using kvo::inet::Inet;
using kvo::inet::RequestFailure;
using kvo::test::FileSizeLimit;
using kvo::test::FtpServer;

namespace {

// Bounds every wait on a request's end in these tests; it guards against a hang and says nothing
// about speed.
constexpr int TransferWaitMs = 30000;

// The first 256 bytes hold each value once, in order, and then comes a mix of line endings. So any
// transfer that alters CR, LF or other byte values fails the later byte comparisons. The result is
// never shorter than 261 bytes; ProgramLikeBytes(1000) yields 261 fixed bytes and then 739 random
// ones.
QByteArray ProgramLikeBytes(int size) {
    QByteArray bytes;
    bytes.reserve(size);
    for (int i = 0; i < 256; ++i)
        bytes.append(char(i)); // every byte value, CR, LF and NUL among them
    bytes.append("\r\n\n\r\x1a");
    while (bytes.size() < size)
        bytes.append(char(QRandomGenerator::global()->bounded(256)));
    return bytes;
}

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    // A file that is missing or unreadable reads as an empty array, which then fails a comparison
    // with a payload.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteFile(const QString& path, const QByteArray& bytes) {
    // Creates the missing parent folders first. A failed open ends only this helper, and QTest
    // records the failure.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Only the host and the credentials come from the server; the port is 21 for every test.
void Login(Inet& ftp, const FtpServer& server) {
    ftp.UserName = server.User();
    ftp.Password = server.Password();
    ftp.RemoteHost = server.Host();
    ftp.RemotePort = 21;
}

// The states a request reported, in order, once it has ended; empty when it never ended.
QList<int> WaitForEnd(QSignalSpy& spy) {
    // Rebuilds the state list from the whole spy on each pass. It returns once a completion or an
    // error is anywhere in the list, and qWait lets queued signals arrive between passes, which
    // are 20 ms apart.
    QDeadlineTimer deadline(TransferWaitMs);
    while (!deadline.hasExpired()) {
        QList<int> states;
        for (const auto& args : spy)
            states << args.at(0).toInt();
        if (states.contains(int(kvo::inet::icResponseCompleted)) || states.contains(int(kvo::inet::icError)))
            return states;
        QTest::qWait(20);
    }
    return {};
}

// How the download is made while the object lives: unnamed, or, with `namedOnly`, under a temporary
// name from the start, as on a file system without unnamed files.
class Road {
public:
    // Sets the variable only for a named-only road. The destructor always clears it, so no later
    // test inherits it.
    explicit Road(bool namedOnly) {
        if (namedOnly)
            qputenv(kvo::files::NamedOnlyVariable, "1");
    }
    ~Road() { qunsetenv(kvo::files::NamedOnlyVariable); }
    Road(const Road&) = delete;
    Road& operator=(const Road&) = delete;
};

QStringList EntriesOf(const QString& folder) {
    // Hidden and system entries count too, so a leftover temporary file with a hidden name shows
    // up in a comparison.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

std::shared_ptr<const FolderHandle> Held(const QString& folder) {
    // Execute takes the folder as a shared pointer to const, so the handle is shared from the
    // start.
    return std::make_shared<const FolderHandle>(FolderHandle::Open(folder));
}

// The state that ended the request, or -1 when it never ended.
int EndState(QSignalSpy& spy) {
    // Once WaitForEnd has seen an end state, the last recorded state is what is returned.
    const QList<int> states = WaitForEnd(spy);
    return states.isEmpty() ? -1 : states.last();
}

} // namespace

// Each slot builds its own temporary folders and FTP server. The slots with a _data function run
// once per row.
class InetFtpTest : public QObject {
    Q_OBJECT
private slots:
    void downloadsBinaryFileToPathWithBlanks();
    void carriesOneRequestAtATime();
    void rejectsMalformedOperations_data();
    void rejectsMalformedOperations();
    void failedTransferLeavesNoFile_data();
    void failedTransferLeavesNoFile();
    void failedTransferKeepsEarlierFile();
    void passwordNeverInDiagnostics();
    void sizeBoundStopsTheTransfer_data();
    void sizeBoundStopsTheTransfer();
    void transferFloorGivesUpATrickle_data();
    void transferFloorGivesUpATrickle();
    void linkAtTheTargetIsReplacedNotFollowed();
    void heldFolderKeepsTheDownloadWhenItsPathIsSwapped();
    void localPathMustLieInTheHeldFolder_data();
    void localPathMustLieInTheHeldFolder();
    void abandonedTransferLeavesNoFile_data();
    void abandonedTransferLeavesNoFile();
    void downloadIsSyncedBeforeItIsNamedAndTheFolderAfter_data();
    void downloadIsSyncedBeforeItIsNamedAndTheFolderAfter();
};

void InetFtpTest::downloadsBinaryFileToPathWithBlanks() {
    QTemporaryDir serverRoot, local;
    // 3 MiB and 17 bytes, 3145745 in all, so the file does not end on a round block size.
    const QByteArray payload = ProgramLikeBytes(3 * 1024 * 1024 + 17);
    WriteFile(serverRoot.filePath(QStringLiteral("Quorlen/Update/KVO/Main.exe")), payload);
    FtpServer server(serverRoot.path());
    QVERIFY2(server.Start(), qPrintable(server.LastError()));

    Inet ftp;
    Login(ftp, server);
    // The local path has a double blank and spaces, so everything after the remote path must be
    // taken as the local path, blanks included.
    const QString target = local.filePath(QStringLiteral("my install  folder/Update Files/Upd_Main.exe"));
    QDir().mkpath(QFileInfo(target).absolutePath());
    QSignalSpy spy(&ftp, &Inet::StateChanged);
    QList<QThread*> deliveringThreads;
    connect(&ftp, &Inet::StateChanged, this, [&] { deliveringThreads << QThread::currentThread(); });

    QVERIFY(ftp.Execute(QStringLiteral("GET /Quorlen/Update/KVO/Main.exe ") + target));
    // Execute returns while the request is still running, so the transfer goes on through the
    // event loop.
    QVERIFY(ftp.StillExecuting());
    const QList<int> states = WaitForEnd(spy);

    QVERIFY(!states.isEmpty());
    QCOMPARE(states.last(), int(kvo::inet::icResponseCompleted));
    // Besides the end, at least two earlier states must have been reported.
    QVERIFY2(states.size() > 2, "intermediate states are reported before the completion");
    // Every state before the last stays below icError and is strictly below the next one, so no
    // state repeats or goes back.
    for (int i = 0; i + 1 < states.size(); ++i) {
        QVERIFY(states[i] < kvo::inet::icError);
        QVERIFY(states[i] < states[i + 1]);
    }
    // Each StateChanged reached the connected lambda on the test's own thread.
    for (QThread* thread : deliveringThreads)
        QCOMPARE(thread, QThread::currentThread());
    QVERIFY(!ftp.StillExecuting());
    QCOMPARE(ftp.LastFailure(), RequestFailure::None);
    QVERIFY(ReadAll(target) == payload);
    // The folder holds only the finished file, with no hidden or temporary file beside it.
    QCOMPARE(QDir(QFileInfo(target).absolutePath()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("Upd_Main.exe")});
    // The server was asked for exactly one file, so the transfer was not retried.
    QCOMPARE(server.RetrievedPaths(), QStringList{QStringLiteral("/Quorlen/Update/KVO/Main.exe")});
}

void InetFtpTest::carriesOneRequestAtATime() {
    QTemporaryDir serverRoot, local;
    // The first file is 1 MiB, so its request is still running when the second Execute comes.
    WriteFile(serverRoot.filePath(QStringLiteral("a.bin")), ProgramLikeBytes(1024 * 1024));
    WriteFile(serverRoot.filePath(QStringLiteral("b.bin")), ProgramLikeBytes(1000));
    FtpServer server(serverRoot.path());
    QVERIFY2(server.Start(), qPrintable(server.LastError()));

    Inet ftp;
    Login(ftp, server);
    QSignalSpy spy(&ftp, &Inet::StateChanged);
    QVERIFY(ftp.Execute(QStringLiteral("GET /a.bin ") + local.filePath(QStringLiteral("a.bin"))));
    // A second request is refused while the first one runs, and its file is never created.
    QVERIFY(!ftp.Execute(QStringLiteral("GET /b.bin ") + local.filePath(QStringLiteral("b.bin"))));
    QCOMPARE(EndState(spy), int(kvo::inet::icResponseCompleted));
    QVERIFY(!QFile::exists(local.filePath(QStringLiteral("b.bin"))));

    // Free again once the first request has ended, also from inside the completion handler.
    spy.clear();
    bool startedFromHandler = false;
    // Starts c.bin from inside the completion of b.bin. The flag stops the completion of c.bin
    // from starting yet another request.
    connect(&ftp, &Inet::StateChanged, this, [&](int state) {
        if (state == kvo::inet::icResponseCompleted && !startedFromHandler)
            startedFromHandler =
                ftp.Execute(QStringLiteral("GET /a.bin ") + local.filePath(QStringLiteral("c.bin")));
    });
    QVERIFY(ftp.Execute(QStringLiteral("GET /b.bin ") + local.filePath(QStringLiteral("b.bin"))));
    // Waits only until c.bin exists; the byte comparisons below check that both files arrived
    // whole.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(local.filePath(QStringLiteral("c.bin"))), TransferWaitMs);
    QVERIFY(startedFromHandler);
    QVERIFY(ReadAll(local.filePath(QStringLiteral("b.bin"))) ==
            ReadAll(serverRoot.filePath(QStringLiteral("b.bin"))));
    QVERIFY(ReadAll(local.filePath(QStringLiteral("c.bin"))) ==
            ReadAll(serverRoot.filePath(QStringLiteral("a.bin"))));
}

void InetFtpTest::rejectsMalformedOperations_data() {
    QTest::addColumn<QString>("operation");
    QTest::newRow("empty") << QString();
    QTest::newRow("other verb") << QStringLiteral("PUT /a.bin /tmp/x");
    QTest::newRow("no local path") << QStringLiteral("GET /a.bin");
    // A blank after the remote path, with nothing after it, leaves an empty local path.
    QTest::newRow("blank after remote path only") << QStringLiteral("GET /a.bin ");
    // The remote path must start at the root; a path without a leading slash is refused.
    QTest::newRow("relative remote path") << QStringLiteral("GET a.bin /tmp/x");
}

void InetFtpTest::rejectsMalformedOperations() {
    QFETCH(QString, operation);
    Inet ftp;
    // Each row sets the host in the same way, so the rows differ only in the operation text.
    ftp.RemoteHost = QStringLiteral("127.0.0.1");
    QSignalSpy spy(&ftp, &Inet::StateChanged);
    QVERIFY(!ftp.Execute(operation));
    QVERIFY(!ftp.StillExecuting());
    // Lets any queued StateChanged arrive first, so a count of zero means none was emitted.
    QCoreApplication::processEvents();
    QCOMPARE(spy.count(), 0);
}

void InetFtpTest::failedTransferLeavesNoFile_data() {
    QTest::addColumn<QString>("remotePath");
    QTest::addColumn<bool>("wrongPassword");
    // Each row under this column that drops nothing passes -1.
    QTest::addColumn<qint64>("dropAfter");
    QTest::addColumn<bool>("silent");
    QTest::addColumn<QString>("localFault");
    QTest::addColumn<RequestFailure>("failure");
    QTest::addColumn<bool>("namedOnly");
    // The loop gives twelve rows: six failures, each on the unnamed and the named-only road.
    const QString main = QStringLiteral("/Quorlen/Update/KVO/Main.exe");
    // Each failure on both roads: made unnamed, and under a temporary name as on a file system without
    // unnamed files, which must not stay behind either.
    for (const bool namedOnly : {false, true}) {
        const char* road = namedOnly ? "named only" : "unnamed";
        QTest::addRow("missing remote file, %s", road)
            << QStringLiteral("/Quorlen/Update/KVO/Nothing.exe") << false << qint64(-1) << false << QString()
            << RequestFailure::Network << namedOnly;
        QTest::addRow("wrong password, %s", road)
            << main << true << qint64(-1) << false << QString() << RequestFailure::Network << namedOnly;
        // The server drops the connection after 300 KiB of the 1 MiB file.
        QTest::addRow("connection dropped mid-file, %s", road)
            << main << false << qint64(300 * 1024) << false << QString() << RequestFailure::Network
            << namedOnly;
        QTest::addRow("server never answers, %s", road)
            << main << false << qint64(-1) << true << QString() << RequestFailure::Network << namedOnly;
        // The local folder cannot take the file: its path runs through a regular file (no permission
        // trick, the tests run as root), or the disk refuses more bytes in the middle of the file.
        QTest::addRow("target folder is a file, %s", road)
            << main << false << qint64(-1) << false << QStringLiteral("folder is a file")
            << RequestFailure::LocalFile << namedOnly;
        QTest::addRow("write refused mid-file, %s", road)
            << main << false << qint64(-1) << false << QStringLiteral("file size limit")
            << RequestFailure::LocalFile << namedOnly;
    }
}

void InetFtpTest::failedTransferLeavesNoFile() {
    QFETCH(QString, remotePath);
    QFETCH(bool, wrongPassword);
    QFETCH(qint64, dropAfter);
    QFETCH(bool, silent);
    QFETCH(QString, localFault);
    QFETCH(RequestFailure, failure);
    QFETCH(bool, namedOnly);

    QTemporaryDir serverRoot, local;
    WriteFile(serverRoot.filePath(QStringLiteral("Quorlen/Update/KVO/Main.exe")),
              ProgramLikeBytes(1024 * 1024));
    // Declared before ftp, so the road outlives the control. Its variable is set when Execute runs
    // and is still set while the control is destroyed.
    const Road road(namedOnly);
    FtpServer server(serverRoot.path(), FtpServer::Options{dropAfter, silent});
    QVERIFY2(server.Start(), qPrintable(server.LastError()));

    Inet ftp;
    Login(ftp, server);
    if (wrongPassword)
        ftp.Password += QStringLiteral("x");
    ftp.SetRequestTimeout(2); // the silent server is given up after this
    QString target = local.filePath(QStringLiteral("Upd_Main.exe"));
    // A regular file named UpdateFiles stands where the target's folder should be, so the folder
    // cannot be made.
    if (localFault == QLatin1String("folder is a file")) {
        WriteFile(local.filePath(QStringLiteral("UpdateFiles")), "not a folder");
        target = local.filePath(QStringLiteral("UpdateFiles/Upd_Main.exe"));
    }
    // Taken after the faulty folder is set up, so that file counts as already there.
    const QStringList entriesBefore = EntriesOf(local.path());
    std::optional<FileSizeLimit> sizeLimit;
    if (localFault == QLatin1String("file size limit")) {
        sizeLimit.emplace(256 * 1024);
        // Checks that the limit took effect, so the row cannot pass while the write is never
        // refused.
        QVERIFY(sizeLimit->Active());
    }
    QSignalSpy spy(&ftp, &Inet::StateChanged);
    QVERIFY(ftp.Execute(QStringLiteral("GET ") + remotePath + QLatin1Char(' ') + target));
    // Every fault in these rows shows only after the start. Execute accepts the request and
    // records no failure yet.
    QCOMPARE(ftp.LastFailure(), RequestFailure::None);
    const QList<int> states = WaitForEnd(spy);
    // The limit is lifted as soon as the request has ended, before the checks, so it covers only
    // the transfer.
    sizeLimit.reset();

    QVERIFY(!states.isEmpty());
    QCOMPARE(states.last(), int(kvo::inet::icError));
    QVERIFY(!states.contains(int(kvo::inet::icResponseCompleted)));
    QCOMPARE(ftp.LastFailure(), failure);
    QVERIFY(!ftp.StillExecuting());
    // Folder entries match the earlier ones, so no partial file and no temporary file stay behind.
    QCOMPARE(EntriesOf(local.path()), entriesBefore);
}

void InetFtpTest::failedTransferKeepsEarlierFile() {
    QTemporaryDir serverRoot, local;
    WriteFile(serverRoot.filePath(QStringLiteral("Main.exe")), ProgramLikeBytes(1024 * 1024));
    // The server drops the connection after 64 KiB of the 1 MiB file.
    FtpServer server(serverRoot.path(), FtpServer::Options{64 * 1024, false});
    QVERIFY2(server.Start(), qPrintable(server.LastError()));
    const QString target = local.filePath(QStringLiteral("Upd_Main.exe"));
    WriteFile(target, "earlier file");

    Inet ftp;
    Login(ftp, server);
    QSignalSpy spy(&ftp, &Inet::StateChanged);
    QVERIFY(ftp.Execute(QStringLiteral("GET /Main.exe ") + target));
    QCOMPARE(EndState(spy), int(kvo::inet::icError));
    // The file already at the target keeps its content, and no temporary file stands beside it.
    QCOMPARE(ReadAll(target), QByteArray("earlier file"));
    QCOMPARE(QDir(local.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("Upd_Main.exe")});
}

namespace {
// A plain function handler cannot hold state, so it appends through this pointer. The pointer is
// null outside the test, so any other message is dropped.
QStringList* capturedMessages = nullptr;
void CaptureMessage(QtMsgType, const QMessageLogContext&, const QString& message) {
    if (capturedMessages)
        capturedMessages->append(message);
}
} // namespace

void InetFtpTest::passwordNeverInDiagnostics() {
    QTemporaryDir serverRoot, local;
    WriteFile(serverRoot.filePath(QStringLiteral("Main.exe")), ProgramLikeBytes(1000));
    FtpServer server(serverRoot.path());
    QVERIFY2(server.Start(), qPrintable(server.LastError()));

    QStringList messages;
    capturedMessages = &messages;
    // Installed before the control is built, so messages from its whole life are caught. The
    // previous handler is restored before any check.
    const QtMessageHandler previous = qInstallMessageHandler(CaptureMessage);
    Inet ftp;
    Login(ftp, server);
    // The prefixed password is wrong, so the login fails and the failure must be reported without
    // the password in it.
    ftp.Password = QStringLiteral("Secret-") + server.Password(); // rejected, so the failure is reported
    QSignalSpy spy(&ftp, &Inet::StateChanged);
    QVERIFY(ftp.Execute(QStringLiteral("GET /Main.exe ") + local.filePath(QStringLiteral("x"))));
    const QList<int> states = WaitForEnd(spy);
    qInstallMessageHandler(previous);
    capturedMessages = nullptr;

    QVERIFY(!states.isEmpty());
    QCOMPARE(states.last(), int(kvo::inet::icError));
    // At least one message is needed, or the loop below would pass having checked nothing.
    QVERIFY2(!messages.isEmpty(), "the failure is reported for diagnostics");
    for (const QString& message : messages)
        QVERIFY2(!message.contains(ftp.Password), qPrintable(message));
}

void InetFtpTest::sizeBoundStopsTheTransfer_data() {
    QTest::addColumn<qint64>("fileSize");
    QTest::addColumn<bool>("sizeTold");
    QTest::addColumn<RequestFailure>("failure");
    // This is the same 1 MiB that the test sets as MaxFileSize. Exactly the bound is accepted and
    // one byte more is refused, whether or not the server tells the size.
    constexpr qint64 bound = 1024 * 1024;
    constexpr qint64 gigabyte = qint64(1024) * 1024 * 1024; // sparse on the server's side
    for (const bool told : {true, false}) {
        const char* how = told ? "size told" : "size not told";
        QTest::addRow("exactly the bound, %s", how) << bound << told << RequestFailure::None;
        QTest::addRow("one byte beyond, %s", how) << bound + 1 << told << RequestFailure::TooLarge;
        QTest::addRow("a gigabyte, %s", how) << gigabyte << told << RequestFailure::TooLarge;
    }
}

void InetFtpTest::sizeBoundStopsTheTransfer() {
    QFETCH(qint64, fileSize);
    QFETCH(bool, sizeTold);
    QFETCH(RequestFailure, failure);

    QTemporaryDir serverRoot, local;
    // Only the first 4096 bytes are written, and resize pads the file with zeros. For the
    // exact-bound row, the file is 4096 known bytes followed by 1044480 zeros.
    const QByteArray start = ProgramLikeBytes(4096);
    {
        QFile file(serverRoot.filePath(QStringLiteral("Main.exe")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(start);
        QVERIFY(file.resize(fileSize));
    }
    FtpServer::Options options;
    // With sizeTold false the server hides the size, and the expected outcome is the same as when
    // the size is told.
    options.hideSize = !sizeTold;
    FtpServer server(serverRoot.path(), options);
    QVERIFY2(server.Start(), qPrintable(server.LastError()));

    Inet ftp;
    Login(ftp, server);
    ftp.MaxFileSize = 1024 * 1024;

    const QString target = local.filePath(QStringLiteral("Upd_Main.exe"));
    QSignalSpy spy(&ftp, &Inet::StateChanged);
    QVERIFY(ftp.Execute(QStringLiteral("GET /Main.exe ") + target));
    const int end = EndState(spy);

    QCOMPARE(ftp.LastFailure(), failure);
    if (failure == RequestFailure::None) {
        QCOMPARE(end, int(kvo::inet::icResponseCompleted));
        // An accepted file must arrive at its full size and start with the known bytes.
        QCOMPARE(QFileInfo(target).size(), fileSize);
        QVERIFY(ReadAll(target).startsWith(start));
    } else {
        QCOMPARE(end, int(kvo::inet::icError));
        // A refused file leaves the folder empty, temporary files included.
        QCOMPARE(QDir(local.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList());
    }
}

void InetFtpTest::transferFloorGivesUpATrickle_data() {
    QTest::addColumn<qint64>("serverRate");
    QTest::addColumn<RequestFailure>("failure");
    // The floor is 4 KiB a second over 2 seconds.
    QTest::newRow("trickle at 512 bytes a second") << qint64(512) << RequestFailure::TooSlow;
    QTest::newRow("full speed") << qint64(0) << RequestFailure::None;
}

void InetFtpTest::transferFloorGivesUpATrickle() {
    QFETCH(qint64, serverRate);
    QFETCH(RequestFailure, failure);

    QTemporaryDir serverRoot, local;
    const QByteArray payload = ProgramLikeBytes(512 * 1024);
    WriteFile(serverRoot.filePath(QStringLiteral("Main.exe")), payload);
    FtpServer::Options options;
    options.bytesPerSecond = serverRate;
    FtpServer server(serverRoot.path(), options);
    QVERIFY2(server.Start(), qPrintable(server.LastError()));

    Inet ftp;
    Login(ftp, server);
    // The floor is set to 4096 bytes over 2, the values the rows are built around.
    ftp.SetTransferFloor(4096, 2);
    const QString target = local.filePath(QStringLiteral("Upd_Main.exe"));
    QSignalSpy spy(&ftp, &Inet::StateChanged);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(ftp.Execute(QStringLiteral("GET /Main.exe ") + target));
    const int end = EndState(spy);

    QCOMPARE(ftp.LastFailure(), failure);
    if (failure == RequestFailure::None) {
        QCOMPARE(end, int(kvo::inet::icResponseCompleted));
        QVERIFY(ReadAll(target) == payload);
    } else {
        QCOMPARE(end, int(kvo::inet::icError));
        // Given up one window after the request, not at the end of the file (over 1000 s away).
        QVERIFY2(clock.elapsed() < 15000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(!QFile::exists(target));
    }
}

void InetFtpTest::linkAtTheTargetIsReplacedNotFollowed() {
    // The file outside the download folder stands for one that a link at the target must never
    // overwrite.
    QTemporaryDir serverRoot, local, outside;
    const QByteArray payload = ProgramLikeBytes(100 * 1024);
    WriteFile(serverRoot.filePath(QStringLiteral("Main.exe")), payload);
    FtpServer server(serverRoot.path());
    QVERIFY2(server.Start(), qPrintable(server.LastError()));
    const QString precious = outside.filePath(QStringLiteral("precious.txt"));
    WriteFile(precious, "outside the download folder");
    const QString target = local.filePath(QStringLiteral("Upd_Main.exe"));
    // The target is a symbolic link to the file outside, made before the request.
    QVERIFY(QFile::link(precious, target));

    Inet ftp;
    Login(ftp, server);
    QSignalSpy spy(&ftp, &Inet::StateChanged);
    QVERIFY(ftp.Execute(QStringLiteral("GET /Main.exe ") + target));
    QCOMPARE(EndState(spy), int(kvo::inet::icResponseCompleted));

    QCOMPARE(ReadAll(precious), QByteArray("outside the download folder"));
    // The link has been replaced by a regular file with the payload, and the file it pointed to is
    // unchanged.
    QVERIFY(!QFileInfo(target).isSymLink());
    QVERIFY(ReadAll(target) == payload);
    QCOMPARE(QDir(local.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("Upd_Main.exe")});
}

// The folder is held open; while the server holds the transfer, its path is moved away and a link to
// another folder, with a file of the same name in it, takes its place.
void InetFtpTest::heldFolderKeepsTheDownloadWhenItsPathIsSwapped() {
    QTemporaryDir serverRoot, local, outside;
    const QByteArray payload = ProgramLikeBytes(100 * 1024);
    WriteFile(serverRoot.filePath(QStringLiteral("Main.exe")), payload);
    const QString release = local.filePath(QStringLiteral("release"));
    FtpServer::Options options;
    // The server holds the first transfer until this file exists. The file lies in local, not in
    // UpdateFiles, so it never shows among that folder's entries.
    options.holdFirstUntil = release;
    FtpServer server(serverRoot.path(), options);
    QVERIFY2(server.Start(), qPrintable(server.LastError()));
    const QString folder = local.filePath(QStringLiteral("UpdateFiles"));
    QVERIFY(QDir().mkpath(folder));
    const QString sameName = outside.filePath(QStringLiteral("Upd_Main.exe"));
    WriteFile(sameName, "outside: Upd_Main.exe");

    std::shared_ptr<const FolderHandle> held = Held(folder);
    QVERIFY(held->IsOpen());
    Inet ftp;
    Login(ftp, server);
    QSignalSpy spy(&ftp, &Inet::StateChanged);
    const bool started =
        ftp.Execute(QStringLiteral("GET /Main.exe ") + QDir(folder).filePath(QStringLiteral("Upd_Main.exe")),
                    held, QStringLiteral("Upd_Main.exe"));
    // Execute keeps its own share of the folder handle, so dropping the test's copy leaves the
    // folder held.
    held.reset(); // the control shares the folder for as long as it needs it
    QVERIFY(started);
    // The server has begun the transfer, so the request is now waiting on its hold.
    QTRY_VERIFY_WITH_TIMEOUT(!server.RetrievedPaths().isEmpty(), TransferWaitMs);
    // Waiting for its file, the download shows under no name.
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    // The held folder moves to "moved", and a link to the outside folder takes its old path before
    // the hold is released.
    QVERIFY(QDir().rename(folder, local.filePath(QStringLiteral("moved"))));
    QVERIFY(QFile::link(outside.path(), folder));
    WriteFile(release, "go");
    QCOMPARE(EndState(spy), int(kvo::inet::icResponseCompleted));

    // The file of the same name outside is untouched. The download went into the moved folder
    // through the handle, not the path.
    QCOMPARE(ReadAll(sameName), QByteArray("outside: Upd_Main.exe"));
    QCOMPARE(QDir(outside.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("Upd_Main.exe")});
    QVERIFY(ReadAll(local.filePath(QStringLiteral("moved/Upd_Main.exe"))) == payload);
}

// In each row the local path is not the held folder joined with a plain file name, so Execute must
// refuse it.
void InetFtpTest::localPathMustLieInTheHeldFolder_data() {
    QTest::addColumn<QString>("localPath");
    QTest::addColumn<QString>("fileName");
    const QString name = QStringLiteral("Upd_Main.exe");
    QTest::newRow("beside the folder") << QStringLiteral("Upd_Main.exe") << name;
    QTest::newRow("in a subfolder") << QStringLiteral("UpdateFiles/sub/Upd_Main.exe") << name;
    QTest::newRow("the folder itself") << QStringLiteral("UpdateFiles") << name;
    QTest::newRow("another file of the folder") << QStringLiteral("UpdateFiles/Upd_Data.dll") << name;
    QTest::newRow("a name with a folder in it")
        << QStringLiteral("UpdateFiles/sub/Upd_Main.exe") << QStringLiteral("sub/Upd_Main.exe");
    QTest::newRow("the folder as its own file") << QStringLiteral("UpdateFiles/.") << QStringLiteral(".");
    QTest::newRow("no name") << QStringLiteral("UpdateFiles/") << QString();
}

void InetFtpTest::localPathMustLieInTheHeldFolder() {
    QFETCH(QString, localPath);
    QFETCH(QString, fileName);
    QTemporaryDir local;
    const QString folder = local.filePath(QStringLiteral("UpdateFiles"));
    QVERIFY(QDir().mkpath(folder + QStringLiteral("/sub")));
    Inet ftp;
    ftp.RemoteHost = QStringLiteral("127.0.0.1");
    QSignalSpy spy(&ftp, &Inet::StateChanged);
    QVERIFY(
        !ftp.Execute(QStringLiteral("GET /Main.exe ") + local.filePath(localPath), Held(folder), fileName));
    QVERIFY(!ftp.StillExecuting());
    // Neither a folder that is not held open, nor none.
    const QString operation = QStringLiteral("GET /Main.exe ") + QDir(folder).filePath(QStringLiteral("x"));
    // A default-built handle is not open, and a null pointer gives no folder; both are refused.
    QVERIFY(!ftp.Execute(operation, std::make_shared<const FolderHandle>(), QStringLiteral("x")));
    QVERIFY(!ftp.Execute(operation, nullptr, QStringLiteral("x")));
    QCoreApplication::processEvents();
    // None of the refused requests emitted a state.
    QCOMPARE(spy.count(), 0);
}

void InetFtpTest::abandonedTransferLeavesNoFile_data() {
    QTest::addColumn<bool>("namedOnly");
    QTest::newRow("unnamed") << false;
    QTest::newRow("named only") << true;
}

// The control goes away while bytes arrive (the wizard ends): the earlier file stands under the name
// throughout, and nothing of the transfer stays, also where the file had a temporary name.
void InetFtpTest::abandonedTransferLeavesNoFile() {
    QFETCH(bool, namedOnly);
    QTemporaryDir serverRoot, local;
    WriteFile(serverRoot.filePath(QStringLiteral("Main.exe")), ProgramLikeBytes(4 * 1024 * 1024));
    FtpServer::Options options;
    // 4 MiB at 64 KiB a second takes 64 s, so the control is destroyed while the bytes still
    // arrive.
    options.bytesPerSecond = 64 * 1024; // a minute for the file, so it is cut off halfway
    FtpServer server(serverRoot.path(), options);
    QVERIFY2(server.Start(), qPrintable(server.LastError()));
    const QString target = local.filePath(QStringLiteral("Upd_Main.exe"));
    WriteFile(target, "earlier file");
    // Built after the earlier file is written and before the control, so it outlives the control.
    const Road road(namedOnly);

    auto ftp = std::make_unique<Inet>();
    Login(*ftp, server);
    QSignalSpy spy(ftp.get(), &Inet::StateChanged);
    QVERIFY(ftp->Execute(QStringLiteral("GET /Main.exe ") + target, Held(local.path()),
                         QStringLiteral("Upd_Main.exe")));
    // A spy entry matches only a StateChanged whose single argument is icReceivingResponse.
    QTRY_VERIFY_WITH_TIMEOUT(spy.contains(QVariantList{int(kvo::inet::icReceivingResponse)}), TransferWaitMs);
    const QStringList during = EntriesOf(local.path());
    QCOMPARE(ReadAll(target), QByteArray("earlier file"));
    if (namedOnly) {
        // Under a name the clean-up of a killed run knows, beside the earlier file.
        QCOMPARE(during.size(), 2);
        QVERIFY2(kvo::files::IsTemporaryName(during.first().toStdString()), qPrintable(during.join(u',')));
    } else {
        QCOMPARE(during, QStringList{QStringLiteral("Upd_Main.exe")});
    }
    // Destroying the control mid-transfer ends the request without reporting its end.
    ftp.reset();

    QCOMPARE(EntriesOf(local.path()), QStringList{QStringLiteral("Upd_Main.exe")});
    QCOMPARE(ReadAll(target), QByteArray("earlier file"));
}

void InetFtpTest::downloadIsSyncedBeforeItIsNamedAndTheFolderAfter_data() {
    QTest::addColumn<bool>("namedOnly");
    QTest::newRow("unnamed") << false;
    QTest::newRow("named only") << true;
}

// Once the download has its name, a power cut leaves it whole under that name: its bytes were on the
// disk before the rename, and the rename is on the disk before the completion is reported.
void InetFtpTest::downloadIsSyncedBeforeItIsNamedAndTheFolderAfter() {
    QFETCH(bool, namedOnly);
    QTemporaryDir serverRoot, local;
    const QByteArray payload = ProgramLikeBytes(100 * 1024);
    WriteFile(serverRoot.filePath(QStringLiteral("Main.exe")), payload);
    FtpServer server(serverRoot.path());
    QVERIFY2(server.Start(), qPrintable(server.LastError()));
    const QString target = local.filePath(QStringLiteral("Upd_Main.exe"));
    const Road road(namedOnly);
    // The probe watches the target from before the request, so it sees every sync and rename of
    // the download.
    kvo::test::SyncProbe probe(target);

    Inet ftp;
    Login(ftp, server);
    QSignalSpy spy(&ftp, &Inet::StateChanged);
    QVERIFY(ftp.Execute(QStringLiteral("GET /Main.exe ") + target, Held(local.path()),
                        QStringLiteral("Upd_Main.exe")));
    QCOMPARE(EndState(spy), int(kvo::inet::icResponseCompleted));

    QVERIFY(ReadAll(target) == payload);
    // The inode under the name after completion is the download, and the probe's checks are asked
    // about it.
    const kvo::test::Inode file = kvo::test::InodeAt(target);
    QVERIFY(probe.SyncedBeforeNamed(file));
    // The folder was synced after the download had taken its name.
    QVERIFY(probe.FolderSyncedWhileNamed(kvo::test::InodeAt(local.path()), file));
}

QTEST_GUILESS_MAIN(InetFtpTest)
#include "InetFtpTest.moc"
