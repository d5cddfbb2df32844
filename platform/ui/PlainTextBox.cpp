#include "platform/ui/PlainTextBox.h"

#include "platform/ui/GuardedTextBoxes.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <array>

namespace kvo::ui {
namespace {

// The kind of a line break is the object type of the break character's format. A block's character
// format is the format of the break character before the block, which QTextDocument removes, moves and
// restores with that character on every edit and on undo and redo. A break without a mark is a line
// feed. QTextCursor::charFormat() does report the object type, of the break before an empty line;
// insertText and insertBlock without a format of their own clear it, and so the typing and the Enter
// of the control give text and breaks next to a marked break a format without it. The box clears it
// too wherever it hands a format on (InsertExactText, Enter), so that no text or break takes over the
// kind of a break near it; a call of insertBlock(format, cursor.charFormat()) would. Setting a whole
// format over a selection (QTextCursor::setCharFormat) replaces the formats of the breaks in it, and
// with them their kinds: every break would become a line feed. The box calls it nowhere and does not
// offer QPlainTextEdit::setCurrentCharFormat.
// A block's own format would not do: joining lines, QTextDocument keeps the block format of the first
// line joined or of the last one, depending on whether the removal begins inside a line or at its start.
constexpr int BreakObjectBase = QTextFormat::UserObject + 0x4B56;

// The breaks that QTextCursor::insertText turns into a new block, other than the line feed, each with
// its object type BreakObjectBase + 1 + its index here.
const std::array<QString, 5> MarkedBreaks = {QStringLiteral("\r\n"), QStringLiteral("\r"),
                                             QStringLiteral("\u2029"), QStringLiteral("\uFDD0"),
                                             QStringLiteral("\uFDD1")};

const QString LineFeed = QStringLiteral("\n");
const QString LoneCr = QStringLiteral("\r");
const QString CrLf = QStringLiteral("\r\n");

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

// The break before a block (not the first one).
const QString& BreakBefore(const QTextBlock& block) {
    const int mark = block.charFormat().objectType() - BreakObjectBase - 1;
    return mark >= 0 && mark < static_cast<int>(MarkedBreaks.size()) ? MarkedBreaks[mark] : LineFeed;
}

// A lone CR that a line feed follows at once reads as one CR LF break, not as two breaks around an empty
// line: the box shows such a pair as the one break it reads as.
bool SplitsCrLf(const QTextBlock& block) {
    return block.length() == 1 && block.previous().isValid() && block.next().isValid() &&
           BreakBefore(block) == LoneCr && BreakBefore(block.next()) == LineFeed;
}

// Whether a line holds one character at most, as Backspace or Delete take it away.
bool AtMostOneCharacter(const QString& line) {
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, line);
    return line.isEmpty() || characters.toNextBoundary() == line.size();
}

// The format of the break character `lineBreak`, made from the format of the text around it.
QTextCharFormat BreakFormat(QTextCharFormat format, QStringView lineBreak) {
    const auto marked = std::find(MarkedBreaks.begin(), MarkedBreaks.end(), lineBreak);
    if (marked != MarkedBreaks.end())
        format.setObjectType(BreakObjectBase + 1 + static_cast<int>(marked - MarkedBreaks.begin()));
    return format;
}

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
            text += QStringView(blockText).mid(begin, end - begin);
    }
    return text;
}

void InsertExactText(QTextCursor& cursor, const QString& text) {
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    // The whole text takes the format of the place where it goes in, as QTextCursor::insertText gives.
    QTextCharFormat textFormat = cursor.charFormat();
    textFormat.clearProperty(QTextFormat::ObjectType);
    const QTextBlockFormat blockFormat = cursor.blockFormat();
    qsizetype pieceStart = 0;
    for (qsizetype index = 0; index < text.size();) {
        const qsizetype breakLength = BreakLength(text, index);
        if (breakLength == 0) {
            ++index;
            continue;
        }
        if (index > pieceStart)
            cursor.insertText(text.mid(pieceStart, index - pieceStart), textFormat);
        cursor.insertBlock(blockFormat, BreakFormat(textFormat, QStringView(text).mid(index, breakLength)));
        index += breakLength;
        pieceStart = index;
    }
    if (text.size() > pieceStart)
        cursor.insertText(text.mid(pieceStart), textFormat);
    cursor.endEditBlock();
}

PlainTextBox::PlainTextBox(QWidget* parent) : QPlainTextEdit(parent) {
    connect(document(), &QTextDocument::contentsChange, this, &PlainTextBox::JoinSplitCrLf);
}

QString PlainTextBox::toPlainText() const {
    return Text();
}

void PlainTextBox::setPlainText(const QString& text) {
    SetText(text);
}

void PlainTextBox::insertPlainText(const QString& text) {
    InsertText(text);
}

QString PlainTextBox::Text() const {
    return ExactText(*document(), 0, document()->characterCount() - 1);
}

QString PlainTextBox::SelectedText() const {
    const QTextCursor cursor = textCursor();
    return ExactText(*document(), cursor.selectionStart(), cursor.selectionEnd());
}

void PlainTextBox::SetText(const QString& text) {
    // setPlainText starts afresh (no undo history, caret at the start); the text then goes in whole.
    QPlainTextEdit::setPlainText(QString());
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
        const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        const Qt::KeyboardModifiers others = event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
        if (enter && others == Qt::NoModifier) {
            // Right after a lone CR, the line feed of Enter would join that CR into one CR LF: Enter
            // makes a CR there, and a CR LF where a line feed also follows at once.
            const QString& lineBreak = EnterBreak();
            if (lineBreak != LineFeed) {
                QTextCursor cursor = textCursor();
                QTextCharFormat format = cursor.charFormat();
                format.clearProperty(QTextFormat::ObjectType);
                cursor.insertBlock(cursor.blockFormat(), BreakFormat(format, lineBreak));
                setTextCursor(cursor);
                ensureCursorVisible();
                event->accept();
                return;
            }
            // Shift+Enter would insert a line separator; here it makes the same line break as Enter,
            // by the control's own Enter.
            if (event->modifiers().testFlag(Qt::ShiftModifier)) {
                QKeyEvent plainEnter(event->type(), event->key(), event->modifiers() & ~Qt::ShiftModifier,
                                     event->text(), event->isAutoRepeat(), event->count());
                QPlainTextEdit::keyPressEvent(&plainEnter);
                event->setAccepted(plainEnter.isAccepted());
                return;
            }
        }
        // A typed character that would break the line, such as U+2029, is kept as that character.
        const QString typed = event->text();
        if (!enter && !typed.isEmpty() && typed.front().isPrint() && HasBreak(typed)) {
            InsertText(typed);
            event->accept();
            return;
        }
        // Backspace or Delete of one character goes in no edit step of its own, so that runs of them
        // undo together; where it may empty a line between a lone CR and a line feed, it takes one, so
        // that joining the two breaks (JoinSplitCrLf) undoes with it.
        if ((event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete) &&
            MayEmptyLineAfterLoneCr()) {
            QTextCursor step(document());
            step.beginEditBlock();
            QPlainTextEdit::keyPressEvent(event);
            step.endEditBlock();
            return;
        }
    }
    QPlainTextEdit::keyPressEvent(event);
}

const QString& PlainTextBox::EnterBreak() const {
    const QTextCursor cursor = textCursor();
    const QTextBlock first = document()->findBlock(cursor.selectionStart());
    if (first.position() != cursor.selectionStart() || !first.previous().isValid() ||
        BreakBefore(first) != LoneCr)
        return LineFeed;
    const QTextBlock last = document()->findBlock(cursor.selectionEnd());
    const bool lineFeedFollows = cursor.selectionEnd() == last.position() + last.length() - 1 &&
                                 last.next().isValid() && BreakBefore(last.next()) == LineFeed;
    return lineFeedFollows ? CrLf : LoneCr;
}

bool PlainTextBox::MayEmptyLineAfterLoneCr() const {
    const QTextCursor cursor = textCursor();
    if (cursor.hasSelection())
        return false; // removing a selection is an edit step of its own
    const QTextBlock line = cursor.block();
    for (const QTextBlock& each : {line, line.previous()})
        if (each.previous().isValid() && BreakBefore(each) == LoneCr && AtMostOneCharacter(each.text()))
            return true;
    return false;
}

void PlainTextBox::JoinSplitCrLf(int position, int, int charsAdded) {
    QTextDocument* textDocument = document();
    // Undo and redo give back texts that were joined when they were made.
    if (joining_ || textDocument->isRedoAvailable())
        return;
    // Pairs stand around an empty line that begins or ends where the edit did.
    QTextBlock block = textDocument->findBlock(position);
    if (block.previous().isValid())
        block = block.previous();
    int end = position + charsAdded;
    QTextCursor cursor(textDocument);
    joining_ = true;
    bool joined = false;
    for (; block.isValid() && block.position() <= end; block = block.next()) {
        if (!SplitsCrLf(block))
            continue;
        // In the edit step that made the pair: the CR becomes a CR LF, and the line feed goes with the
        // empty line, whose place the caret keeps.
        if (!joined)
            cursor.joinPreviousEditBlock();
        joined = true;
        const int line = block.position();
        cursor.setPosition(line - 1);
        cursor.setPosition(line, QTextCursor::KeepAnchor);
        QTextCharFormat crLf;
        crLf.setObjectType(BreakFormat({}, CrLf).objectType());
        cursor.mergeCharFormat(crLf);
        cursor.setPosition(line);
        cursor.setPosition(line + 1, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        --end;
        block = textDocument->findBlock(line);
    }
    if (joined)
        cursor.endEditBlock();
    joining_ = false;
}

void PlainTextBox::inputMethodEvent(QInputMethodEvent* event) {
    // The control would make every break of a committed text a line feed. A commit with breaks (an
    // input method may commit a whole pasted text) goes in as it is; what the event says about the
    // text being composed still goes to the control, first the end of the old composition, then the
    // new one.
    if (isReadOnly() || !HasBreak(event->commitString())) {
        QPlainTextEdit::inputMethodEvent(event);
        return;
    }
    QInputMethodEvent endComposing;
    QPlainTextEdit::inputMethodEvent(&endComposing);
    // As the control does it, in one undo step: the commit replaces the selection, then the stretch
    // that the event names around the caret (none for most commits, one or more characters before it
    // when the input method corrects what it committed). The caret moves with the text around it.
    QTextCursor caret = textCursor();
    caret.beginEditBlock();
    caret.removeSelectedText();
    const int end = document()->characterCount() - 1;
    const int from = std::clamp(caret.position() + event->replacementStart(), 0, end);
    QTextCursor replaced(document());
    replaced.setPosition(from);
    replaced.setPosition(std::clamp(from + event->replacementLength(), from, end), QTextCursor::KeepAnchor);
    InsertExactText(replaced, event->commitString());
    caret.endEditBlock();
    setTextCursor(caret);
    ensureCursorVisible();
    QInputMethodEvent composing(event->preeditString(), event->attributes());
    QPlainTextEdit::inputMethodEvent(&composing);
    event->accept();
}

QMimeData* PlainTextBox::createMimeDataFromSelection() const {
    auto* data = new QMimeData;
    data->setText(SelectedText());
    return data;
}

bool PlainTextBox::canInsertFromMimeData(const QMimeData* source) const {
    return HoldsText(source) && QPlainTextEdit::canInsertFromMimeData(source);
}

// Only text goes into the box; QPlainTextEdit itself takes nothing else from pasted or dropped data.
void PlainTextBox::insertFromMimeData(const QMimeData* source) {
    if (!isReadOnly() && HoldsText(source))
        InsertText(source->text());
}

} // namespace kvo::ui
