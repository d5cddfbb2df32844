/*
 * The server-check page. Its constructor builds a status label, a six-step progress bar and a
 * network control, then arms a 200 ms timer. When the timer fires it stops itself and runs
 * NetStep1 and then NetStep2. NetStep1 fetches the three version pages into the public page
 * strings. NetStep2 checks the main page's status marker, lets NetStep3 turn the pages' update
 * flags into the shared mask, which opens the download page or ends the program, and only after
 * NetStep3 returns true checks the data and updater pages' markers.
 */
#include "Updater/frmStep2.h"

#include "Updater/Pages.h"
#include "Updater/frmStep3.h"
#include "Updater/modCacher.h"
#include "platform/inet/Inet.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Process.h"
#include "platform/ui/Twips.h"
#include "shared/Deployment.h"
#include "shared/VersionPage.h"

#include <QLabel>
#include <QProgressBar>
#include <QTimer>

namespace kvo::updater {

using ui::MsgBox;
using ui::MsgButtons;
using ui::MsgIcon;

frmStep2::frmStep2() : WizardPage(QStringLiteral("frmStep2"), QStringLiteral("连接一个更新服务器")) {
    State = AddLabel(QStringLiteral("State"), QStringLiteral("正在向更新服务器发出请求,请稍后..."),
                     frame::ContentLeft, 1560, frame::ContentWidth, 375);

    P = new QProgressBar(this);
    P->setObjectName(QStringLiteral("P"));
    P->setGeometry(ui::TwipsRect(frame::ContentLeft, 2160, frame::ContentWidth, 300));
    // Steps on this bar: NetStep1 sets 1 and NetStep2 sets 2. Only the no-update path fills it to
    // 6; the download path hides the page at 2.
    P->setRange(0, 6);
    P->setValue(0);
    P->setTextVisible(false);

    Net = new inet::Inet(this);
    Net->setObjectName(QStringLiteral("Net"));
    Net->SetRequestTimeout(60);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(200);
    connect(Timer1, &QTimer::timeout, this, &frmStep2::Timer1_Timer);
    // Started in the constructor, so the check runs from the event loop about 200 ms after the
    // page is built, not inside the constructor.
    Timer1->start();
}

void frmStep2::Timer1_Timer() {
    // Switched off first: the check runs once, also while one of its message boxes is open.
    Timer1->stop();
    NetStep1();
    NetStep2();
}

void frmStep2::NetStep1() {
    const Deployment deployment = Deployment::Load();
    // A failed fetch reads as an empty page, which lacks the status marker like any broken page.
    VerMainPage = PageText(FetchVersionPage(*Net, deployment, kvo::VerMainPage));
    VerDataPage = PageText(FetchVersionPage(*Net, deployment, kvo::VerDataPage));
    VerUpdrPage = PageText(FetchVersionPage(*Net, deployment, kvo::VerUpdrPage));
    State->setText(QStringLiteral("正在识别XML更新数据"));
    P->setValue(1);
}

void frmStep2::NetStep2() {
    // A missing main-page marker shows error 9901 and stops here: the program is not ended, and
    // the page stays open with the bar at 1.
    if (!HasStatusMarker(VerMainPage)) {
        MsgBox(QStringLiteral("网络更新出现错误! <? ERRORNum.9901 ?>"), MsgIcon::Critical, MsgButtons::Ok,
               QStringLiteral("Error.9901"));
        return;
    }
    State->setText(QStringLiteral("正在识别线上服务器版本"));
    P->setValue(2);
    // On true the download page is already showing, yet the data and updater marker checks below
    // still run and may show their errors over it.
    if (!NetStep3())
        return;

    if (!HasStatusMarker(VerDataPage)) {
        MsgBox(QStringLiteral("网络数据库更新出现严重错误 <? ERRORNum.9902 ?>"), MsgIcon::Critical,
               MsgButtons::Ok, QStringLiteral("Error.9902"));
    } else if (!HasStatusMarker(VerUpdrPage)) {
        MsgBox(QStringLiteral("线上更新程序更新出现严重错误 <? ERRORNum.9903 ?>"), MsgIcon::Critical,
               MsgButtons::Ok, QStringLiteral("Error.9903"));
    }
}

bool frmStep2::NetStep3() {
    // Bits add up per flagged page: main and updater flagged gives 1 + 4 = 5, and all three give
    // 7.
    qint16 mask = 0;
    if (IsFlaggedForUpdate(VerMainPage))
        mask = 1;
    if (IsFlaggedForUpdate(VerDataPage))
        mask += 2;
    if (IsFlaggedForUpdate(VerUpdrPage)) {
        mask += 4;
        modCacher::SelfUpdatePending = true;
    }

    // Stored before Step3() builds the download page, because that page's constructor fills its
    // list from modCacher::UpdateMask.
    if (mask != 0) {
        modCacher::UpdateMask = mask;
        hide();
        Step3().show();
        return true;
    }

    P->setValue(6);
    State->setText(QStringLiteral("      没有最新版本可以下载"));
    MsgBox(QStringLiteral("您的程序版本已经是最新版,无需更新."), MsgIcon::Information, MsgButtons::Ok,
           QStringLiteral("提示信息"));
    // Runs after the information box is closed.
    ui::EndProgram();
    return false;
}

} // namespace kvo::updater
