#include "Updater/frmStep3.h"

#include "Updater/Components.h"
#include "Updater/FaultWords.h"
#include "Updater/Pages.h"
#include "Updater/ReleaseSignature.h"
#include "Updater/UpdateInstaller.h"
#include "Updater/frmStep4.h"
#include "Updater/modCacher.h"
#include "platform/inet/Inet.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Process.h"
#include "platform/ui/Twips.h"
#include "shared/Deployment.h"
#include "shared/FileNames.h"
#include "shared/UpdateLimits.h"

#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

namespace kvo::updater {
namespace {

QString FailureText(inet::RequestFailure cause, const QString& fileName) {
    switch (cause) {
    case inet::RequestFailure::LocalFile:
        // A full disk or a folder we may not write is not the network's fault; the user is sent to the
        // right place.
        return QStringLiteral("无法保存下载的更新文件%1,请检查磁盘空间和安装目录的写入权限后重新运行更新程序."
                              "您的程序没有任何改动.")
            .arg(fileName);
    case inet::RequestFailure::TooLarge:
        return QStringLiteral(
                   "下载更新文件%1失败,文件超过了%2 MB的大小上限,下载已经停止.服务器上的文件可能有误."
                   "您的程序没有任何改动.")
            .arg(fileName)
            .arg(MaxReleaseFileSize / (1024 * 1024));
    case inet::RequestFailure::TooSlow:
        return QStringLiteral("下载更新文件%1失败,传输速度在%2秒内平均低于每秒%3 KB,下载已经停止."
                              "请检查网络连接后重新运行更新程序.您的程序没有任何改动.")
            .arg(fileName)
            .arg(TransferRateWindowSeconds)
            .arg(MinTransferBytesPerSecond / 1024);
    default:
        return QStringLiteral("下载更新文件%1失败,请检查网络连接后重新运行更新程序.您的程序没有任何改动.")
            .arg(fileName);
    }
}

// Why a download's place could not be made ready: a folder (or anything else the wizard may not
// remove) under its name is named, so the user knows what to move, and so is a folder the wizard may
// not write; anything else is the disk's.
QString PreparationFailureText(const FileFault& fault, const QString& fileName) {
    const std::optional<FaultWords> words = WordsFor(fault);
    if (!words)
        return FailureText(inet::RequestFailure::LocalFile, fileName);
    return QStringLiteral("无法保存下载的更新文件%1,%2,%3您的程序没有任何改动.")
        .arg(fileName, words->cause, words->remedy);
}

} // namespace

frmStep3::frmStep3() : WizardPage(QStringLiteral("frmStep3"), QStringLiteral("下载更新文件")) {
    Label2 = AddLabel(QStringLiteral("Label2"), QStringLiteral("通过检测,系统发现您需要安装以下更新程序."),
                      frame::ContentLeft, 840, frame::ContentWidth, 375);

    List = new QListWidget(this);
    List->setObjectName(QStringLiteral("List"));
    List->setGeometry(ui::TwipsRect(frame::ContentLeft, 1320, frame::ContentWidth, 1500));

    Label3 = AddLabel(QStringLiteral("Label3"), QStringLiteral("正在安装更新,请稍后..."), frame::ContentLeft,
                      3000, frame::ContentWidth, 300);
    Label3->hide();
    Label4 = AddLabel(QStringLiteral("Label4"), QStringLiteral("Downloading Files ( 1 of 2 )"),
                      frame::ContentLeft, 3360, frame::ContentWidth, 300);
    Label4->hide();

    P = new QProgressBar(this);
    P->setObjectName(QStringLiteral("P"));
    P->setGeometry(ui::TwipsRect(frame::ContentLeft, 3720, frame::ContentWidth, 300));
    P->setRange(0, 3);
    P->setValue(0);
    P->setTextVisible(false);
    P->hide();

    btnSetup = new QPushButton(QStringLiteral("立即安装"), this);
    btnSetup->setObjectName(QStringLiteral("btnSetup"));
    btnSetup->setGeometry(
        ui::TwipsRect(frame::ButtonLeft, frame::ButtonTop, frame::ButtonWidth, frame::ButtonHeight));
    btnSetup->setDefault(true);
    connect(btnSetup, &QPushButton::clicked, this, &frmStep3::btnSetup_Click);

    FTP = new inet::Inet(this);
    FTP->setObjectName(QStringLiteral("FTP"));
    FTP->RemotePort = 21;
    FTP->SetRequestTimeout(60);
    // The server is not trusted until the files pass their check: what it sends, and how slowly, is
    // bounded.
    FTP->MaxFileSize = MaxReleaseFileSize;
    FTP->SetTransferFloor(MinTransferBytesPerSecond, TransferRateWindowSeconds);
    connect(FTP, &inet::Inet::StateChanged, this, &frmStep3::FTP_StateChanged);

    Waiter = new QTimer(this);
    Waiter->setObjectName(QStringLiteral("Waiter"));
    Waiter->setInterval(2000);
    connect(Waiter, &QTimer::timeout, this, &frmStep3::Waiter_Timer);

    for (const Component& component : ComponentsIn(modCacher::UpdateMask))
        List->addItem(component.listText);
}

void frmStep3::btnSetup_Click() {
    if (!ParsePublisherKey(Deployment::Load().publisherKey)) {
        NoPublisherKey();
        return;
    }
    Label3->show();
    P->show();
    Label4->show();
    btnSetup->hide();
    for (const Component& component : ComponentsIn(modCacher::UpdateMask))
        Download(qint16(component.kind));
}

void frmStep3::Download(qint16 ComponentKind) {
    const Component* component = ComponentOfKind(ComponentKind);
    if (!component || failed_)
        return;
    // An UpdateFiles left by an earlier run is used as it is (each download replaces its own file),
    // but never a link in its place or in the download's. The folder is opened once, by the first
    // download, and every later step of the run goes through that handle.
    UpdateInstaller installer(ui::InstallFolder(), QString(), modCacher::DownloadFolder);
    if (!installer.PrepareDownload(*component)) {
        DownloadFailed(PreparationFailureText(installer.LastFault(), component->remoteFile));
        return;
    }
    modCacher::DownloadFolder = installer.UpdateFiles();
    const QString localPath = QDir::toNativeSeparators(installer.DownloadPath(*component));
    waiting_ << Request{QStringLiteral("GET ") + FtpUpdateFolder + component->remoteFile + QLatin1Char(' ') +
                            localPath,
                        component->remoteFile, component->stagedFile};
    StartNextTransfer();
}

void frmStep3::StartNextTransfer() {
    if (failed_ || waiting_.isEmpty() || FTP->StillExecuting())
        return;
    const Request request = waiting_.takeFirst();
    const Deployment deployment = Deployment::Load();
    FTP->UserName = deployment.ftpUser;
    FTP->Password = deployment.ftpPassword;
    FTP->RemotePort = 21;
    FTP->RemoteHost = deployment.ftpHost;
    current_ = request.remoteFile;
    const UpdateFilesHandle& folder = modCacher::DownloadFolder;
    if (!folder || !FTP->Execute(request.operation, folder, request.localFile))
        DownloadFailed(FailureText(inet::RequestFailure::Network, request.remoteFile));
}

void frmStep3::FTP_StateChanged(int state) {
    if (state == inet::icError) {
        DownloadFailed(FailureText(FTP->LastFailure(), current_));
        return;
    }
    if (state != inet::icResponseCompleted || failed_)
        return;

    const qint16 mask = modCacher::UpdateMask;
    if (mask == 1 || mask == 2 || mask == 4) {
        Label4->setText(QStringLiteral("Download Completed"));
        Label3->setText(QStringLiteral("下载完毕"));
        Waiter->start();
    } else {
        ++TransferEventCount;
        const int total = mask == 7 ? 3 : 2;
        if (TransferEventCount < total) {
            P->setValue(TransferEventCount);
            Label4->setText(
                QStringLiteral("Downloading Files ( %1 of %2)").arg(TransferEventCount).arg(total));
        } else if (TransferEventCount == total) {
            P->setValue(TransferEventCount);
            Label4->setText(QStringLiteral("Download Completed"));
            Label3->setText(QStringLiteral("下载完毕"));
            Waiter->start();
        }
    }
    StartNextTransfer();
}

void frmStep3::CleanUp() {
    failed_ = true;
    waiting_.clear();
    // A transfer still running would land its file after the clean-up, and it would stay: the control
    // goes first, which stops its transfer and waits until it has ended.
    if (FTP && FTP->StillExecuting()) {
        delete FTP;
        FTP = nullptr;
    }
    // Nothing of the install folder has been touched yet; what arrived so far is of no use alone.
    UpdateInstaller(ui::InstallFolder(), QString(), modCacher::DownloadFolder).RemoveUpdateFiles();
}

void frmStep3::DownloadFailed(const QString& text) {
    if (failed_)
        return;
    CleanUp();
    ui::MsgBox(text, ui::MsgIcon::Critical, ui::MsgButtons::Ok, QStringLiteral("出现错误"));
    ui::EndProgram();
}

void frmStep3::NoPublisherKey() {
    CleanUp();
    ui::MsgBox(
        QStringLiteral("部署设置中没有有效的发布者公钥(publisher_key),无法验证更新文件,因此没有下载任何更新."
                       "您的程序没有任何改动."),
        ui::MsgIcon::Critical, ui::MsgButtons::Ok, QStringLiteral("出现错误"));
    ui::EndProgram();
}

void frmStep3::Waiter_Timer() {
    // Switched off first: it moves on once, also while the install page's load shows a message.
    Waiter->stop();
    hide();
    frmStep4& page = Step4(); // loading it runs the install
    if (page.Installed())
        page.show();
}

} // namespace kvo::updater
