#pragma once

#include <QString>
#include <functional>

namespace kvo::ui {

enum class MsgIcon { None, Information, Exclamation, Critical };
enum class MsgButtons { Ok, OkCancel };
enum class MsgResult { Ok, Cancel };

struct MessageBoxCall {
    QString text;
    MsgIcon icon;
    MsgButtons buttons;
    QString title;
};

// Shows a modal message box and waits for the user's button.
MsgResult MsgBox(const QString& text, MsgIcon icon, MsgButtons buttons, const QString& title);

// Tests answer message boxes without opening them: while a responder is installed, MsgBox hands it
// each call instead of showing a window. An empty function restores the real message box.
using MessageBoxResponder = std::function<MsgResult(const MessageBoxCall&)>;
void SetMessageBoxResponder(MessageBoxResponder responder);

} // namespace kvo::ui
