/*
 * Shows a small fixed-size tool window and, on the first tick of a two-second timer, moves the
 * staged updater into place through SwapStagedUpdater. It then reports the result in a message box
 * and ends the program. The constructor builds the label and starts the timer, and Timer1_Timer
 * does all the work in a single pass.
 */
#include "Launcher/frmLanucher.h"

#include "Launcher/UpdaterSwap.h"
#include "platform/ui/FitText.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Process.h"
#include "platform/ui/Twips.h"

#include <QLabel>
#include <QTimer>

namespace kvo::launcher {

using ui::MsgBox;
using ui::MsgButtons;
using ui::MsgIcon;

frmLanucher::frmLanucher(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("frmLanucher"));
    setWindowTitle(QStringLiteral("Launcher"));
    setFixedSize(ui::TwipsSize(3750, 690));

    Label1 = new QLabel(QStringLiteral("Quorlen Product Restart Launcher  Powered By Quorlen"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(ui::TwipsRect(120, 240, 3510, 255));
    ui::FitLabelFont(Label1);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // 2000 ms: the window stays on screen for two seconds before the swap runs.
    Timer1->setInterval(2000);
    connect(Timer1, &QTimer::timeout, this, &frmLanucher::Timer1_Timer);
    Timer1->start();
}

void frmLanucher::Timer1_Timer() {
    const SwapResult result = SwapStagedUpdater(ui::InstallFolder());
    // Stopped right after the first attempt and before any message is shown, so each run tries the
    // swap only once.
    Timer1->stop();
    switch (result) {
    case SwapResult::Swapped:
        MsgBox(QStringLiteral("线上更新软件已经更新!"), MsgIcon::Information, MsgButtons::Ok,
               QStringLiteral("VarroLauncher"));
        break;
    case SwapResult::NoStagedUpdater:
        MsgBox(QStringLiteral("没有找到新的更新程序Upd_Updater.exe,原来的更新程序保持不变."),
               MsgIcon::Exclamation, MsgButtons::Ok, QStringLiteral("VarroLauncher"));
        break;
    case SwapResult::Refused: // no regular file under the staged name: nothing to install
    case SwapResult::Failed:
        MsgBox(QStringLiteral("无法用Upd_Updater.exe替换更新程序Updater.exe,原来的更新程序保持不变."),
               MsgIcon::Critical, MsgButtons::Ok, QStringLiteral("出现错误"));
        break;
    }
    // Reached for every result: the launcher ends whether or not the swap succeeded.
    ui::EndProgram();
}

} // namespace kvo::launcher
