/*
 * Builds the first tab's look-alike conversion controls and handles their clicks. Command1 sends
 * Source through the window's ConverterClient into Result and reports any failure in a message
 * box, Command2 copies Result to the clipboard, and Command3 clears both boxes. An event filter on
 * Source shows the placeholder prompt while Source is empty and unfocused, and removes it when the
 * user enters the box.
 */
#include "main/LookAlikeTab.h"

#include "main/PanelLayout.h"
#include "main/TabControls.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/MessageBox.h"

#include <QFocusEvent>

namespace kvo {

const QString LookAlikeTab::SourcePlaceholder =
    QStringLiteral("请在这里输入您要转换的文字,单击转换键便可进行转换了!");

namespace {

// Formats an HRESULT as 0x followed by the eight uppercase hex digits of its unsigned form: -1
// gives 0xFFFFFFFF and 5 gives 0x00000005.
QString StatusText(std::int32_t status) {
    return QStringLiteral("0x") +
           QString::number(static_cast<quint32>(status), 16).toUpper().rightJustified(8, QLatin1Char('0'));
}

QString FailureMessage(const ConverterClient& converter) {
    // A failed creation points the user to the component's installation; every other failure is
    // reported as Changer's.
    if (converter.LastFailure() == ConverterClient::Failure::CreateFailed)
        return QStringLiteral("无法创建文字转换组件,请确认Data.dll已正确安装并注册!\n错误代码: %1")
            .arg(StatusText(converter.LastStatus()));
    return QStringLiteral("文字转换组件转换失败,结果没有改变!\n错误代码: %1")
        .arg(StatusText(converter.LastStatus()));
}

} // namespace

LookAlikeTab::LookAlikeTab(QWidget* tabPage, QObject* parent) : QObject(parent) {
    frame1_ = NewFrame(tabPage, "Frame1", QStringLiteral("输入文本"), PanelRect(120, 480, 6135, 2535));
    source_ = NewMultiLineBox(frame1_, "Source");
    // Source starts with the prompt, which Source_GotFocus removes on the first focus.
    source_->SetText(SourcePlaceholder);
    frame2_ = NewFrame(tabPage, "Frame2", QStringLiteral("显示结果"), PanelRect(120, 3120, 6135, 2535));
    result_ = NewMultiLineBox(frame2_, "Result");

    // One row under the boxes: convert, (decoration), (keyboard), copy, clear.
    command1_ =
        NewButton(tabPage, "Command1", QStringLiteral("转换为Vexlo"), PanelRect(120, 5760, 1455, 375));
    command2_ = NewButton(tabPage, "Command2", QStringLiteral("复制结果"), PanelRect(3720, 5760, 1215, 375));
    command3_ = NewButton(tabPage, "Command3", QStringLiteral("清空内容"), PanelRect(5040, 5760, 1215, 375));
    label16_ = NewLabel(tabPage, "Label16", QStringLiteral("Vexlo字庫 2.0蝂本铨媔上线!"),
                        PanelRect(120, 6240, 6135, 255));

    connect(command1_, &QPushButton::clicked, this, &LookAlikeTab::Command1_Click);
    connect(command2_, &QPushButton::clicked, this, &LookAlikeTab::Command2_Click);
    connect(command3_, &QPushButton::clicked, this, &LookAlikeTab::Command3_Click);
    // The filter lets the tab react to Source's focus changes without subclassing the box.
    source_->installEventFilter(this);
}

void LookAlikeTab::Command1_Click() {
    // The text is sent as it stands, so a Source that still shows the prompt converts the prompt.
    const std::optional<QString> converted = converter_.Change(source_->Text());
    if (!converted) {
        // Result keeps its text; without an instance the next click tries to create one again.
        ui::MsgBox(FailureMessage(converter_), ui::MsgIcon::Exclamation, ui::MsgButtons::Ok,
                   QStringLiteral("出现错误"));
        return;
    }
    result_->SetText(*converted);
}

void LookAlikeTab::Command2_Click() {
    ui::SetClipboardText(result_->Text());
    ui::MsgBox(QStringLiteral("已经将结果复制到剪切板了!"), ui::MsgIcon::Information, ui::MsgButtons::Ok,
               QStringLiteral("提示信息"));
}

void LookAlikeTab::Command3_Click() {
    // Source is left empty, without the prompt, until it next loses focus.
    result_->SetText(QString());
    source_->SetText(QString());
}

void LookAlikeTab::Source_GotFocus() {
    // Only an exact match with the prompt is cleared, so text the user typed is kept.
    if (source_->Text() == SourcePlaceholder)
        source_->SetText(QString());
}

void LookAlikeTab::Source_LostFocus() {
    if (source_->Text().isEmpty())
        source_->SetText(SourcePlaceholder);
}

bool LookAlikeTab::eventFilter(QObject* watched, QEvent* event) {
    if (watched == source_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        // Switching to another window or opening a context menu keeps the focus where it is.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            if (event->type() == QEvent::FocusIn)
                Source_GotFocus();
            else
                Source_LostFocus();
        }
    }
    // The event is never consumed, so the box still handles its own focus change.
    return QObject::eventFilter(watched, event);
}

} // namespace kvo
