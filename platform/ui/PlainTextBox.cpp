#include "platform/ui/PlainTextBox.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

namespace kvo::ui {
namespace {

// The block format property that holds the break before a block when it is not a line feed.
constexpr int BreakBeforeProperty = QTextFormat::UserProperty + 0x4B56;

const QString LineFeed = QStringLiteral("\n");

// The length of the line break that starts at `index`, or 0: QTextCursor::insertText starts a new
// block at CR LF, CR, LF, the paragraph separator and the two frame marks of its documents.
qsizetype BreakLength(const QString& text, qsizetype index) {
    const char16_t unit = text[index].unicode();
    if (unit == u'\r')
        return index + 1 < text.size() && text[index + 1] == u'\n' ? 2 : 1;
    if (unit == u'\n' || unit == 0x2029 || unit == 0xFDD0 || unit == 0xFDD1)
        return 1;
    return 0;
}

bool HasBreak(const QString& text) {
    for (qsizetype index = 0; index < text.size(); ++index)
        if (BreakLength(text, index) > 0)
            return true;
    return false;
}

QString BreakBefore(const QTextBlock& block) {
    const QVariant recorded = block.blockFormat().property(BreakBeforeProperty);
    return recorded.isValid() ? recorded.toString() : LineFeed;
}

// The format with `lineBreak` recorded as the break before its block; a line feed needs no record.
QTextBlockFormat WithBreakBefore(QTextBlockFormat format, const QString& lineBreak) {
    if (lineBreak == LineFeed)
        format.clearProperty(BreakBeforeProperty);
    else
        format.setProperty(BreakBeforeProperty, lineBreak);
    return format;
}

// Starts a new block at the cursor whose break before it is `lineBreak`.
void InsertBreak(QTextCursor& cursor, const QString& lineBreak) {
    cursor.insertBlock(WithBreakBefore(cursor.blockFormat(), lineBreak));
}

// The records of the breaks before the blocks, taken before an edit. Joining lines, QTextDocument gives
// the joined line the format of the last line joined when the removal begins at the start of a line,
// and with it the record of a break that is gone. The break before the line where an edit begins is
// untouched by the edit, so its record is put back afterwards, within the same undo step.
class BreakRecords {
public:
    explicit BreakRecords(const QTextDocument& document) {
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
            records_.append(BreakBefore(block));
    }

    // `editStart` lies at or before the first position that the edit changed.
    void RestoreAt(QTextDocument* document, int editStart) const {
        const QTextBlock block = document->findBlock(editStart);
        if (!block.isValid() || block.blockNumber() >= records_.size())
            return;
        const QString& record = records_[block.blockNumber()];
        if (BreakBefore(block) != record)
            QTextCursor(block).setBlockFormat(WithBreakBefore(block.blockFormat(), record));
    }

private:
    QList<QString> records_;
};

} // namespace

QString ExactText(const QTextDocument& document, int from, int to) {
    QString text;
    for (QTextBlock block = document.findBlock(from); block.isValid() && block.position() <= to;
         block = block.next()) {
        const int start = block.position();
        // The break before this block stands at start - 1.
        if (start > from)
            text += BreakBefore(block);
        const QString blockText = block.text();
        const int begin = std::max(from, start) - start;
        const int end = std::min(to - start, static_cast<int>(blockText.size()));
        if (end > begin)
            text += blockText.mid(begin, end - begin);
    }
    return text;
}

void InsertExactText(QTextCursor& cursor, const QString& text) {
    cursor.beginEditBlock();
    if (cursor.hasSelection()) {
        const BreakRecords records(*cursor.document());
        const int editStart = cursor.selectionStart();
        cursor.removeSelectedText();
        records.RestoreAt(cursor.document(), editStart);
    }
    qsizetype pieceStart = 0;
    for (qsizetype index = 0; index < text.size();) {
        const qsizetype breakLength = BreakLength(text, index);
        if (breakLength == 0) {
            ++index;
            continue;
        }
        if (index > pieceStart)
            cursor.insertText(text.mid(pieceStart, index - pieceStart));
        InsertBreak(cursor, text.mid(index, breakLength));
        index += breakLength;
        pieceStart = index;
    }
    if (text.size() > pieceStart)
        cursor.insertText(text.mid(pieceStart));
    cursor.endEditBlock();
}

PlainTextBox::PlainTextBox(QWidget* parent) : QPlainTextEdit(parent) {}

QString PlainTextBox::Text() const {
    return ExactText(*document(), 0, document()->characterCount() - 1);
}

QString PlainTextBox::SelectedText() const {
    const QTextCursor cursor = textCursor();
    return ExactText(*document(), cursor.selectionStart(), cursor.selectionEnd());
}

void PlainTextBox::SetText(const QString& text) {
    // setPlainText starts afresh (no undo history, caret at the start); the text then goes in whole.
    setPlainText(QString());
    QTextDocument* textDocument = document();
    const bool undoRedo = textDocument->isUndoRedoEnabled();
    textDocument->setUndoRedoEnabled(false);
    QTextCursor cursor(textDocument);
    InsertExactText(cursor, text);
    textDocument->setUndoRedoEnabled(undoRedo);
    moveCursor(QTextCursor::Start);
}

void PlainTextBox::InsertText(const QString& text) {
    QTextCursor cursor = textCursor();
    InsertExactText(cursor, text);
    setTextCursor(cursor);
    ensureCursorVisible();
}

void PlainTextBox::keyPressEvent(QKeyEvent* event) {
    if (!isReadOnly()) {
        // Enter, also with Shift (which would insert a line separator), makes the box's own line break.
        const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        const Qt::KeyboardModifiers others = event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
        if (enter && others == Qt::NoModifier) {
            InsertText(LineFeed);
            event->accept();
            return;
        }
        // A typed character that would break the line, such as U+2029, is kept as that character.
        const QString typed = event->text();
        if (!typed.isEmpty() && typed.front().isPrint() && HasBreak(typed)) {
            InsertText(typed);
            event->accept();
            return;
        }
    }
    if (event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo)) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    EditKeepingBreakRecords([this, event] { QPlainTextEdit::keyPressEvent(event); });
}

void PlainTextBox::dropEvent(QDropEvent* event) {
    EditKeepingBreakRecords([this, event] { QPlainTextEdit::dropEvent(event); });
}

// Runs an edit of the text control as one undo step that keeps the records of the breaks it did not
// remove. The edit begins at the caret or selection, before or after it.
void PlainTextBox::EditKeepingBreakRecords(const std::function<void()>& edit) {
    const BreakRecords records(*document());
    const int startBefore = textCursor().selectionStart();
    const int revision = document()->revision();
    QTextCursor step(document());
    step.beginEditBlock();
    edit();
    records.RestoreAt(document(), std::min(startBefore, textCursor().selectionStart()));
    step.endEditBlock();
    // The layout follows the edit only now; keep the caret in view as the control would.
    if (document()->revision() != revision)
        ensureCursorVisible();
}

QMimeData* PlainTextBox::createMimeDataFromSelection() const {
    auto* data = new QMimeData;
    data->setText(SelectedText());
    return data;
}

void PlainTextBox::insertFromMimeData(const QMimeData* source) {
    if (isReadOnly() || !source || !source->hasText()) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    InsertText(source->text());
}

} // namespace kvo::ui
