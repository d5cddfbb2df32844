#include "platform/ui/MessageBox.h"

#include "platform/ui/Process.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace kvo::ui {
namespace {

MessageBoxResponder& Responder() {
    static MessageBoxResponder responder;
    return responder;
}

QMessageBox::Icon ToQtIcon(MsgIcon icon) {
    switch (icon) {
    case MsgIcon::Information:
        return QMessageBox::Information;
    case MsgIcon::Exclamation:
        return QMessageBox::Warning;
    case MsgIcon::Critical:
        return QMessageBox::Critical;
    case MsgIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

} // namespace

MsgResult MsgBox(const QString& text, MsgIcon icon, MsgButtons buttons, const QString& title,
                 QWidget* parent) {
    if (Responder())
        return Responder()(MessageBoxCall{text, icon, buttons, title, parent});
    // Once the program is ending the user sees nothing more; Cancel lets no further step begin.
    if (ProgramEnding())
        return MsgResult::Cancel;

    // A hidden window gives no place to stand over: the system places the box then.
    QWidget* owner = parent && parent->window()->isVisible() ? parent->window() : nullptr;
    // On the heap with a guard: the box is a child of its owner, which could go while the box is open.
    QPointer<QMessageBox> box = new QMessageBox(
        ToQtIcon(icon), title, text,
        buttons == MsgButtons::OkCancel ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::Ok, owner);
    box->setDefaultButton(QMessageBox::Ok);
    box->button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
    if (buttons == MsgButtons::OkCancel)
        box->button(QMessageBox::Cancel)->setText(QStringLiteral("取消"));
    const int answer = box->exec();
    delete box;
    return answer == QMessageBox::Ok ? MsgResult::Ok : MsgResult::Cancel;
}

void SetMessageBoxResponder(MessageBoxResponder responder) {
    Responder() = std::move(responder);
}

} // namespace kvo::ui
