/*
 * Keeps Qt text boxes from acting on pasted or dropped data that carries no text. Each override
 * checks the data with HoldsText and passes only data with text on to its Qt base class. The
 * multi-line box checks where it is asked to insert; the single-line box checks on the paste key
 * and in the three drag events.
 */
#include "platform/ui/GuardedTextBoxes.h"

#include <QClipboard>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>

namespace kvo::ui {

bool HoldsText(const QMimeData* data) {
    // Null data, data without a text format and data whose text is empty all count as holding no
    // text.
    return data && data->hasText() && !data->text().isEmpty();
}

bool GuardedPlainTextEdit::canInsertFromMimeData(const QMimeData* source) const {
    return HoldsText(source) && QPlainTextEdit::canInsertFromMimeData(source);
}

void GuardedPlainTextEdit::insertFromMimeData(const QMimeData* source) {
    if (HoldsText(source))
        QPlainTextEdit::insertFromMimeData(source);
}

void GuardedLineEdit::keyPressEvent(QKeyEvent* event) {
    if (!isReadOnly() && event->matches(QKeySequence::Paste)) {
        // The clipboard that QLineEdit pastes from: on X11, Ctrl+Shift+Insert takes the selection.
        QClipboard* clipboard = QGuiApplication::clipboard();
        const bool selection = clipboard->supportsSelection() && event->key() == Qt::Key_Insert &&
                               event->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier);
        if (!HoldsText(clipboard->mimeData(selection ? QClipboard::Selection : QClipboard::Clipboard))) {
            // Accepted, not passed on: QLineEdit never sees the paste key.
            event->accept();
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

void GuardedLineEdit::dragEnterEvent(QDragEnterEvent* event) {
    if (!HoldsText(event->mimeData())) {
        event->ignore();
        return;
    }
    QLineEdit::dragEnterEvent(event);
}

void GuardedLineEdit::dragMoveEvent(QDragMoveEvent* event) {
    if (!HoldsText(event->mimeData())) {
        event->ignore();
        return;
    }
    QLineEdit::dragMoveEvent(event);
}

void GuardedLineEdit::dropEvent(QDropEvent* event) {
    if (!HoldsText(event->mimeData())) {
        event->ignore();
        return;
    }
    QLineEdit::dropEvent(event);
}

} // namespace kvo::ui
