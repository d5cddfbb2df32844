#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace kvo::ui {

enum class MsgIcon { None, Information, Exclamation, Critical };
enum class MsgButtons { Ok, OkCancel };
enum class MsgResult { Ok, Cancel };

struct MessageBoxCall {
    QString text;
    MsgIcon icon;
    MsgButtons buttons;
    QString title;
    QWidget* parent = nullptr;
};

// Shows a modal message box and waits for the user's button. The box stands over the window of
// `parent`, the window that raised it, while that window is on the screen; otherwise the system
// places it.
MsgResult MsgBox(const QString& text, MsgIcon icon, MsgButtons buttons, const QString& title,
                 QWidget* parent = nullptr);

// Tests answer message boxes without opening them: while a responder is installed, MsgBox hands it
// each call instead of showing a window. An empty function restores the real message box.
using MessageBoxResponder = std::function<MsgResult(const MessageBoxCall&)>;
void SetMessageBoxResponder(MessageBoxResponder responder);

} // namespace kvo::ui
