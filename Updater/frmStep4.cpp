#include "Updater/frmStep4.h"

#include "Updater/FaultWords.h"
#include "Updater/modCacher.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Process.h"
#include "platform/ui/Twips.h"
#include "shared/Deployment.h"
#include "shared/FileNames.h"
#include "shared/UpdateLimits.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>

namespace kvo::updater {

using ui::MsgBox;
using ui::MsgButtons;
using ui::MsgIcon;

namespace {

const QString ErrorTitle = QStringLiteral("出现错误");

QString RejectionText(const UpdateInstaller::Rejection& rejection) {
    if (!rejection.component)
        return QStringLiteral("部署设置中没有有效的发布者公钥(publisher_key),无法验证更新文件.更新已经取消,"
                              "您的程序没有任何改动.");
    if (!rejection.check)
        return QStringLiteral("找不到下载的更新文件%1.更新已经取消,您的程序没有任何改动.")
            .arg(rejection.component->installedFile);
    if (*rejection.check == ReleaseCheck::TooLarge)
        return QStringLiteral(
                   "更新文件%1超过了%2 MB的大小上限,没有通过验证.更新已经取消,您的程序没有任何改动.")
            .arg(rejection.component->installedFile)
            .arg(MaxReleaseFileSize / (1024 * 1024));
    return QStringLiteral(
               "更新文件%1没有通过发布者的签名验证,可能已经损坏或被篡改.更新已经取消,您的程序没有任何改动.")
        .arg(rejection.component->installedFile);
}

// What the user can do about a failed install step: free the disk, move what stands in the way (named
// with its path), get the rights for the folder, or close the program that may hold its file.
QString InstallFailureText(const FileFault& fault, const QString& fileName, const QString& mix) {
    if (const std::optional<FaultWords> words = WordsFor(fault))
        return QStringLiteral(
                   "安装更新时无法写入或替换%1,%2,更新没有完成.%3安装文件夹中的每个程序文件仍然完整"
                   "可用,%4")
            .arg(fileName, words->cause, mix, words->remedy);
    if (fault.cause == FileFault::DiskFull)
        return QStringLiteral(
                   "安装更新时无法写入或替换%1,磁盘空间已满,更新没有完成.%2安装文件夹中的每个程序文件"
                   "仍然完整可用,请释放磁盘空间后重新运行更新程序.")
            .arg(fileName, mix);
    return QStringLiteral("安装更新时无法写入或替换%1,更新没有完成.%2安装文件夹中的每个程序文件仍然完整可用,"
                          "请关闭正在运行的程序后重新运行更新程序.")
        .arg(fileName, mix);
}

} // namespace

frmStep4::frmStep4()
    : WizardPage(QStringLiteral("frmStep4"), QStringLiteral("更新安装完毕")),
      installer_(ui::InstallFolder(), Deployment::Load().publisherKey, modCacher::DownloadFolder) {
    Label2 = AddLabel(QStringLiteral("Label2"),
                      QStringLiteral("Zandrel 已经为您安装了最新的更新,请点击完成按钮退出更新程序."),
                      frame::ContentLeft, 960, frame::ContentWidth, 735);

    Check1 = new QCheckBox(QStringLiteral("退出后启动相应的Quorlen产品(Vexlo字体转换工具)"), this);
    Check1->setObjectName(QStringLiteral("Check1"));
    Check1->setGeometry(ui::TwipsRect(frame::ContentLeft, 3840, frame::ContentWidth, 300));
    Check1->setChecked(true);

    Command1 = new QPushButton(QStringLiteral("完成"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setGeometry(
        ui::TwipsRect(frame::ButtonLeft, frame::ButtonTop, frame::ButtonWidth, frame::ButtonHeight));
    Command1->setDefault(true);
    connect(Command1, &QPushButton::clicked, this, &frmStep4::Command1_Click);

    // Form_Load
    InstallUpdates();
}

void frmStep4::InstallUpdates() {
    const int mask = modCacher::UpdateMask;
    if (!installer_.VerifyDownloads(mask)) {
        VerificationFailed();
        return;
    }
    // Every new program is written beside the old one, and every name looked at, before the first
    // program is replaced: what can be known to stop the install stops it while all programs are old.
    if (!installer_.StageAll(mask)) {
        InstallFailed(*installer_.FailedComponent());
        return;
    }
    if ((mask & 1) && !InstallMainProgram())
        return;
    if ((mask & 2) && !InstallDataLibrary())
        return;
    if ((mask & 4) && !StageUpdater())
        return;
    if (!installer_.RemoveUpdateFiles())
        qWarning("Install: UpdateFiles could not be removed; the next update replaces its files");
    installed_ = true;
    // The new programs stand whole under their names and run; only the disk has not confirmed the
    // renames, so a power cut before it writes them could bring back the old (whole) programs. Not a
    // failure of the install, which cannot be undone by a rename that would not be confirmed either,
    // but worth knowing: the disk reported an error.
    if (installer_.ReplacementUnsynced())
        MsgBox(
            QStringLiteral("更新已经安装,但是磁盘没有确认安装文件夹%1中的更改已经写入.如果计算机在写入完成"
                           "之前断电,程序文件可能恢复为原来的版本,每个程序文件仍然完整可用.请检查这个磁盘.")
                .arg(QDir::toNativeSeparators(ui::InstallFolder())),
            MsgIcon::Exclamation, MsgButtons::Ok, ErrorTitle);
}

bool frmStep4::InstallMainProgram() {
    const Component& component = AllComponents()[0];
    if (installer_.Replace(component)) {
        alreadyNew_ << component.installedFile;
        return true;
    }
    InstallFailed(component);
    return false;
}

bool frmStep4::InstallDataLibrary() {
    // Data.dll is not registered again: the new library keeps the class identifiers, and the
    // registration names the file Data.dll of the install folder.
    const Component& component = AllComponents()[1];
    if (installer_.Replace(component)) {
        alreadyNew_ << component.installedFile;
        return true;
    }
    InstallFailed(component);
    return false;
}

bool frmStep4::StageUpdater() {
    // Upd_Updater.exe was written whole with the other staged copies; it waits there for the restart
    // launcher, since the running wizard cannot replace itself.
    updaterStaged_ = true;
    return true;
}

void frmStep4::StartRestartLauncher() {
    if (!modCacher::SelfUpdatePending || !updaterStaged_)
        return;
    if (!ui::StartProgram(ui::InstallPath(RestartExe)))
        MsgBox(
            QStringLiteral("无法启动Restart.exe,新的更新程序已经保存为Upd_Updater.exe,将在下次更新时替换."),
            MsgIcon::Exclamation, MsgButtons::Ok, ErrorTitle);
}

void frmStep4::Command1_Click() {
    if (Check1->isChecked() && !ui::StartProgram(ui::InstallPath(MainExe)))
        MsgBox(QStringLiteral("无法启动Main.exe,请从安装文件夹中手动启动."), MsgIcon::Exclamation,
               MsgButtons::Ok, ErrorTitle);
    StartRestartLauncher();
    ui::EndProgram();
}

void frmStep4::VerificationFailed() {
    installer_.RemoveUpdateFiles();
    MsgBox(RejectionText(installer_.LastRejection()), MsgIcon::Critical, MsgButtons::Ok, ErrorTitle);
    ui::EndProgram();
}

void frmStep4::InstallFailed(const Component& component) {
    installer_.RemoveUpdateFiles();
    // The folder is whole either way, but a mix of new and old programs is worth knowing about.
    const QString mix = alreadyNew_.isEmpty()
                            ? QString()
                            : QStringLiteral("%1已经更新为新版本,其余程序文件仍是原来的版本.")
                                  .arg(alreadyNew_.join(QStringLiteral("和")));
    MsgBox(InstallFailureText(installer_.LastFault(), component.installedFile, mix), MsgIcon::Critical,
           MsgButtons::Ok, ErrorTitle);
    ui::EndProgram();
}

} // namespace kvo::updater
