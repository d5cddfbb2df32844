// The update wizard when the install folder cannot take what it is given: the folder is read-only, or
// its disk fills up during the download or during the install. Each time the user gets one message
// and every file of the install folder stays as it was. The folder is a small tmpfs mounted by the
// test (it runs as root); where mounting is not permitted the tests skip.
#include "Updater/Pages.h"
#include "Updater/frmStep1.h"
#include "Updater/frmStep3.h"
#include "Updater/frmStep4.h"
#include "Updater/modCacher.h"
#include "tests/updater/UpdateSite.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QStorageInfo>
#include <QtTest>

using namespace kvo::updater;
using kvo::test::LoadedPage;
using kvo::test::SeamRecorder;
using kvo::test::UpdateSite;
using kvo::ui::MsgIcon;

namespace {

constexpr int FlowWaitMs = 60000;
const QString Main = QStringLiteral("Main.exe");
const QString Data = QStringLiteral("Data.dll");

bool Run(const QStringList& command, QString* output = nullptr) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(command.first(), command.mid(1));
    if (!process.waitForFinished(30000))
        return false;
    if (output)
        *output = QString::fromLocal8Bit(process.readAll());
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// The install folder of an update site moved onto a tmpfs of its own, with the same files.
class SmallDisk {
public:
    SmallDisk(UpdateSite& site, qint64 bytes) : folder_(site.InstallFolder()) {
        const QMap<QString, QByteArray> files = site.Snapshot();
        if (!Run({QStringLiteral("mount"), QStringLiteral("-t"), QStringLiteral("tmpfs"),
                  QStringLiteral("-o"), QStringLiteral("size=%1").arg(bytes), QStringLiteral("tmpfs"),
                  folder_},
                 &error_))
            return;
        mounted_ = true;
        for (auto it = files.begin(); it != files.end(); ++it) {
            const QString path = QDir(folder_).filePath(it.key());
            QDir().mkpath(QFileInfo(path).path());
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(it.value()) != it.value().size())
                error_ = QStringLiteral("cannot restore ") + it.key();
        }
    }
    ~SmallDisk() {
        if (mounted_)
            Run({QStringLiteral("umount"), QStringLiteral("-l"), folder_});
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool Mounted() const { return mounted_; }
    QString Error() const { return error_; }

    // Leaves about `bytes` free by writing a filler file.
    bool LeaveFree(qint64 bytes) {
        QStorageInfo disk(folder_);
        disk.refresh();
        const qint64 filler = disk.bytesAvailable() - bytes;
        if (filler <= 0)
            return filler == 0;
        QFile file(QDir(folder_).filePath(QStringLiteral("filler")));
        return file.open(QIODevice::WriteOnly) && file.write(QByteArray(filler, '\0')) == filler;
    }
    // Names the file system and its source, so that mount does not add the options it reads from the
    // mount table: there the owner shows as uid=/gid= of the real user, which in the user namespace of
    // a normal user's tests has no id, and the kernel refuses them.
    bool MakeReadOnly() {
        return Run({QStringLiteral("mount"), QStringLiteral("-t"), QStringLiteral("tmpfs"),
                    QStringLiteral("-o"), QStringLiteral("remount,ro"), QStringLiteral("tmpfs"), folder_},
                   &error_);
    }

private:
    QString folder_;
    bool mounted_ = false;
    QString error_;
};

} // namespace

class UpdateDiskFaultTest : public QObject {
    Q_OBJECT

private slots:
    void init() { modCacher::Reset(); }
    void cleanup() {
        UnloadAllPages();
        modCacher::Reset();
    }

    void installFolderFaultLosesNothing_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message");
        // A download that cannot be written is the disk's or the folder's fault, not the network's:
        // the whole message says so.
        const QString cannotSave = QStringLiteral(
            "无法保存下载的更新文件Main.exe,请检查磁盘空间和安装目录的写入权限后重新运行更新程序."
            "您的程序没有任何改动.");
        // The two downloads are about 200 kB each. A read-only file system is a folder that may not
        // be written: UpdateFiles cannot be made in it.
        QTest::newRow("read-only install folder")
            << QStringLiteral("readonly")
            << QStringLiteral(
                   "无法保存下载的更新文件Main.exe,没有写入文件夹%1的权限,请取得这个文件夹的写入权限"
                   "后重新运行更新程序.您的程序没有任何改动.");
        QTest::newRow("disk full during the download") << QStringLiteral("download") << cannotSave;
        // The downloads are whole, the staged copy beside Main.exe is not: the user is told that the
        // disk is full, not to close programs.
        QTest::newRow("disk full during the install")
            << QStringLiteral("install")
            << QStringLiteral(
                   "安装更新时无法写入或替换Main.exe,磁盘空间已满,更新没有完成.安装文件夹中的每个程序"
                   "文件仍然完整可用,请释放磁盘空间后重新运行更新程序.");
    }

    void installFolderFaultLosesNothing() {
        QFETCH(QString, fault);
        QFETCH(QString, message);

        UpdateSite site({}, QStringLiteral("disk"));
        QVERIFY2(site.Error().isEmpty(), qPrintable(site.Error()));
        site.SetPages(QStringLiteral("OK 1.0.0 build 1"), QStringLiteral("OK 1.0.0 build 1"),
                      QStringLiteral("OK 1.0.0 build 0"));
        const QByteArray mainRelease = site.Publish(Main, UpdateSite::NewPayload(Main));
        const QByteArray dataRelease = site.Publish(Data, UpdateSite::NewPayload(Data));

        SmallDisk disk(site, 4 * 1024 * 1024);
        if (!disk.Mounted())
            QSKIP(qPrintable(QStringLiteral("cannot mount a tmpfs here: ") + disk.Error()));
        QVERIFY2(disk.Error().isEmpty(), qPrintable(disk.Error()));
        if (fault == QLatin1String("readonly"))
            QVERIFY2(disk.MakeReadOnly(), qPrintable(disk.Error()));
        else if (fault == QLatin1String("download"))
            QVERIFY(disk.LeaveFree(mainRelease.size() / 2));
        else // both downloads fit, a staged copy beside Main.exe does not
            QVERIFY(disk.LeaveFree(mainRelease.size() + dataRelease.size() + 64 * 1024));
        const QMap<QString, QByteArray> before = site.Snapshot();

        SeamRecorder seams;
        Step1().show();
        QTest::mouseClick(Step1().findChild<QPushButton*>(QStringLiteral("Command1")), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(LoadedPage(QStringLiteral("frmStep3")) && Step3().isVisible(), FlowWaitMs);
        QTest::mouseClick(Step3().findChild<QPushButton*>(QStringLiteral("btnSetup")), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(seams.endCount > 0 ||
                                     (LoadedPage(QStringLiteral("frmStep4")) && Step4().Installed()),
                                 FlowWaitMs);

        // One critical message that names the file, the wizard ends, and nothing is lost.
        QCOMPARE(seams.messages.size(), 1);
        QCOMPARE(seams.messages[0].title, QStringLiteral("出现错误"));
        QCOMPARE(seams.messages[0].icon, MsgIcon::Critical);
        if (message.contains(QLatin1String("%1"))) // the folder, known only now
            message = message.arg(QDir::toNativeSeparators(site.InstallFolder()));
        QCOMPARE(seams.messages[0].text, message);
        QCOMPARE(seams.endCount, 1);
        QVERIFY(seams.startedPrograms.isEmpty());
        QCOMPARE(site.Snapshot(), before);
    }
};

QTEST_MAIN(UpdateDiskFaultTest)
#include "UpdateDiskFaultTest.moc"
