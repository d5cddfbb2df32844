/*
 * Builds one simplified/traditional conversion tab from a Names set: two framed single-line boxes,
 * a row of three buttons and a note, placed at fixed twip positions on the tab page. The
 * constructor connects each button to its handler. Convert passes the input through the stored
 * mapping into the output, Copy puts the output on the clipboard, and Clear empties both boxes.
 * The two static functions supply each tab's object names, convert caption and mapping.
 */
#include "main/ScriptTab.h"

#include "main/PanelLayout.h"
#include "main/TabControls.h"
#include "main/modSimpTrad.h"
#include "platform/ui/Clipboard.h"

namespace kvo {

// The braced values follow the field order of Names, in which clear comes before copy. Here
// Command123 is therefore the clear button and Command124 the copy button.
ScriptTab::Names ScriptTab::SimplifiedToTraditional() {
    return {"Frame3",     "Text1",      "Frame4",
            "Text2",      "Command122", "Command123",
            "Command124", "Label6",     QStringLiteral("转换为繁体"),
            ToTraditional};
}

// In the same field order, Command127 clears and Command126 copies on this tab.
ScriptTab::Names ScriptTab::TraditionalToSimplified() {
    return {"Frame5",     "Text3",      "Frame6",
            "Text4",      "Command125", "Command127",
            "Command126", "Label7",     QStringLiteral("转换为简体"),
            ToSimplified};
}

// Only the mapping is kept. The other names are read while the constructor runs.
ScriptTab::ScriptTab(QWidget* tabPage, Names names, QObject* parent)
    : QObject(parent), mapping_(std::move(names.mapping)) {
    inputFrame_ =
        NewFrame(tabPage, names.inputFrame, QStringLiteral("输入文本"), PanelRect(120, 480, 6135, 2535));
    input_ = NewSingleLineBox(inputFrame_, names.input);
    outputFrame_ =
        NewFrame(tabPage, names.outputFrame, QStringLiteral("显示结果"), PanelRect(120, 3120, 6135, 2535));
    output_ = NewSingleLineBox(outputFrame_, names.output);

    // One row under the boxes: convert, copy, clear.
    convert_ = NewButton(tabPage, names.convert, names.convertCaption, PanelRect(120, 5760, 1455, 375));
    copy_ = NewButton(tabPage, names.copy, QStringLiteral("复制结果"), PanelRect(1680, 5760, 1215, 375));
    clear_ = NewButton(tabPage, names.clear, QStringLiteral("清空内容"), PanelRect(3000, 5760, 1215, 375));
    note_ = NewLabel(tabPage, names.note, QStringLiteral("注意:此功能需要Windows2000SP4以上操作系统支持"),
                     PanelRect(120, 6240, 6135, 255));

    connect(convert_, &QPushButton::clicked, this, &ScriptTab::Convert_Click);
    connect(copy_, &QPushButton::clicked, this, &ScriptTab::Copy_Click);
    connect(clear_, &QPushButton::clicked, this, &ScriptTab::Clear_Click);
}

void ScriptTab::Convert_Click() {
    // The output is replaced on each click, never appended to.
    output_->setText(mapping_(input_->text()));
}

void ScriptTab::Copy_Click() {
    ui::SetClipboardText(output_->text());
}

// As on the first tab: the output box first, then the input box.
void ScriptTab::Clear_Click() {
    output_->clear();
    input_->clear();
}

} // namespace kvo
