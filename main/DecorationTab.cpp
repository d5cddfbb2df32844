/*
 * Builds tab 3's controls, plus one button on tab 0, and wires their clicks. The checked template
 * option decorates Text5 into Text6, while Command131 copies the first tab's Result box into Text5
 * and switches the panel to this tab. The options are radio buttons that share Frame13, so at most
 * one is checked at a time.
 */
#include "main/DecorationTab.h"

#include "main/DecorationTemplates.h"
#include "main/PanelLayout.h"
#include "main/SSTab.h"
#include "main/TabControls.h"
#include "platform/ui/Twips.h"

#include <QRadioButton>

namespace kvo {
namespace {

constexpr int DecorationTabIndex = 3;

// The options stack in Frame13 from the top, one every 300 twips.
constexpr int OptionLeft = 180;
// Position p gets a top of 270 + 300p twips: o1 sits at 270 and oa (position 8) at 2670, ending at
// 2955, inside the frame's 3015.
constexpr int OptionFirstTop = 270;
constexpr int OptionPitch = 300;
constexpr int OptionWidth = 1515;
constexpr int OptionHeight = 285;

QRadioButton* NewOption(QGroupBox* frame, const QString& name, const QString& caption, int position) {
    auto* option = new QRadioButton(caption, frame);
    option->setObjectName(name);
    option->setGeometry(
        ui::TwipsRect(OptionLeft, OptionFirstTop + position * OptionPitch, OptionWidth, OptionHeight));
    return option;
}

} // namespace

DecorationTab::DecorationTab(QWidget* tabPage, SSTab* panel, QWidget* firstTabPage, ui::PlainTextBox* result,
                             QObject* parent)
    : QObject(parent), panel_(panel), result_(result) {
    frame7_ = NewFrame(tabPage, "Frame7", QStringLiteral("请输入美化文字"), PanelRect(120, 480, 6135, 2055));
    text5_ = NewMultiLineBox(frame7_, "Text5");
    frame8_ = NewFrame(tabPage, "Frame8", QStringLiteral("输出结果"), PanelRect(120, 2640, 4215, 3495));
    text6_ = NewMultiLineBox(frame8_, "Text6");

    // The nine options share one frame, so they form one group; none is selected at start.
    frame13_ =
        NewFrame(tabPage, "Frame13", QStringLiteral("美化方式选择"), PanelRect(4440, 2640, 1815, 3015));
    // Each circled digit is one UTF-16 unit, so size() is 8 and the loop makes o1..o8 with indexes
    // 0..7, the same indexes Decorate takes.
    const QString numbers = QStringLiteral("①②③④⑤⑥⑦⑧");
    for (int index = 0; index < numbers.size(); ++index)
        templateOptions_.append(NewOption(frame13_, QStringLiteral("o%1").arg(index + 1),
                                          QStringLiteral("美化") + numbers[index], index));
    // oa takes the ninth slot, after the eight template options.
    oa_ = NewOption(frame13_, QStringLiteral("oa"), QStringLiteral("都试一试!"), numbers.size());

    command128_ =
        NewButton(tabPage, "Command128", QStringLiteral("马上美化"), PanelRect(4440, 5760, 1815, 375));
    label1_ = NewLabel(tabPage, "Label1", QStringLiteral("八种Vexlo文字美化方式,任君选择.DIY你的QQ签名~!"),
                       PanelRect(120, 6240, 6135, 255));
    QFont noteFont(QStringLiteral("Tahoma"));
    noteFont.setPointSizeF(8.25);
    noteFont.setBold(true);
    label1_->setFont(noteFont);

    command131_ =
        NewButton(firstTabPage, "Command131", QStringLiteral("符号美化"), PanelRect(1680, 5760, 1335, 375));

    connect(command128_, &QPushButton::clicked, this, &DecorationTab::Command128_Click);
    connect(command131_, &QPushButton::clicked, this, &DecorationTab::Command131_Click);
}

void DecorationTab::Command128_Click() {
    // The first checked template option wins, and its list index is the template number.
    for (int index = 0; index < templateOptions_.size(); ++index) {
        if (templateOptions_[index]->isChecked()) {
            text6_->SetText(Decorate(index, text5_->Text()));
            return;
        }
    }
    // With no option checked, Text6 keeps its old text.
    if (oa_->isChecked())
        text6_->SetText(DecorateWithAll(text5_->Text()));
}

void DecorationTab::Command131_Click() {
    // Text5 is filled before the switch, so the tab already holds the carried text when it is
    // shown.
    text5_->SetText(result_->Text());
    panel_->SetTab(DecorationTabIndex);
}

} // namespace kvo
