/*
 * The first page of the wizard sets three wrapped text lines under the title, each 495 twips high
 * and 720 twips apart. Its default button, Next, moves on to the page that Step2() returns.
 */
#include "Updater/frmStep1.h"

#include "Updater/Pages.h"
#include "Updater/frmStep2.h"
#include "platform/ui/Twips.h"

#include <QLabel>
#include <QPushButton>

namespace kvo::updater {

frmStep1::frmStep1() : WizardPage(QStringLiteral("frmStep1"), QStringLiteral("欢迎使用在线更新程序")) {
    Label2 =
        AddLabel(QStringLiteral("Label2"), QStringLiteral("本程序将会更新安装在您的计算机上的Quorlen产品."),
                 frame::ContentLeft, 960, frame::ContentWidth, 495);
    Label3 = AddLabel(QStringLiteral("Label3"),
                      QStringLiteral("在使用更新程序之前,请确保您的计算机已经连接上了活动的Internet连接."),
                      frame::ContentLeft, 1680, frame::ContentWidth, 495);
    Label4 = AddLabel(QStringLiteral("Label4"), QStringLiteral("如果一切都已经准备就绪,请单击下一步以继续"),
                      frame::ContentLeft, 2400, frame::ContentWidth, 495);

    Command1 = new QPushButton(QStringLiteral("下一步"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setGeometry(
        ui::TwipsRect(frame::ButtonLeft, frame::ButtonTop, frame::ButtonWidth, frame::ButtonHeight));
    // As the default button, it is pressed by Enter.
    Command1->setDefault(true);
    connect(Command1, &QPushButton::clicked, this, &frmStep1::Command1_Click);
}

void frmStep1::Command1_Click() {
    // The page is hidden rather than closed, because closeEvent would end the program.
    hide();
    Step2().show();
}

} // namespace kvo::updater
