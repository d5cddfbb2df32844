// The exact multi-line text box with real widgets: what goes in by code, by a paste and by the keyboard
// comes back character for character, copies out the same way, and survives editing around its breaks.
#include "platform/ui/PlainTextBox.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <QtTest>

using namespace kvo;

namespace {

// Texts that QPlainTextEdit::toPlainText() would change, and a few ordinary ones.
void AddTexts() {
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("plain") << QStringLiteral("abc 中文");
    QTest::newRow("no-break spaces") << QStringLiteral("a\u00A0b\u00A0\u00A0c\u00A0");
    QTest::newRow("tabs") << QStringLiteral("\ta\tb\t");
    QTest::newRow("line separator") << QStringLiteral("a\u2028b");
    QTest::newRow("paragraph separator") << QStringLiteral("a\u2029b");
    QTest::newRow("line feeds") << QStringLiteral("a\nb\n\nc\n");
    QTest::newRow("CR LF") << QStringLiteral("a\r\nb\r\n\r\nc");
    QTest::newRow("lone CR") << QStringLiteral("a\rb\r");
    QTest::newRow("LF CR") << QStringLiteral("a\n\rb");
    QTest::newRow("frame marks") << QStringLiteral("a\uFDD0b\uFDD1c");
    QTest::newRow("breaks only") << QStringLiteral("\u2029\r\n\n\r\u2028");
    QTest::newRow("all together") << QStringLiteral("我\u00A0的\t头\u2028发\u2029很\r\n长\r!\n");
    QTest::newRow("surrogate pair") << QStringLiteral("a\U0001F600\u00A0b");
    QString longText;
    const QString pieces[] = {QStringLiteral("字"),     QStringLiteral("\u00A0"), QStringLiteral("\t"),
                              QStringLiteral("\u2028"), QStringLiteral("\u2029"), QStringLiteral("\r\n"),
                              QStringLiteral("\n"),     QStringLiteral("x")};
    for (int index = 0; index < 40000; ++index)
        longText += pieces[(index * 7 + index / 3) % std::size(pieces)];
    QTest::newRow("long, mixed") << longText;
}

// The lines of a text as every reader takes them (the converter, a paste back into a box): a fresh
// text document breaks it at CR LF, CR, LF, U+2029 and the frame marks.
int LinesOf(const QString& text) {
    QTextDocument reader;
    reader.setPlainText(text);
    return reader.blockCount();
}

// A box whose drag data can be taken as Qt's own drag takes it when a drag starts.
template <class Box> class DragSource : public Box {
public:
    QMimeData* SelectionData() const { return this->createMimeDataFromSelection(); }
};
using ExactBox = DragSource<ui::PlainTextBox>;
using OrdinaryBox = DragSource<QPlainTextEdit>;

// The ways to edit a box that the edit table goes through.
enum class Edit {
    Typing, // the argument typed key by key
    Enter,
    Backspace,
    Delete,
    KeyCut, // Ctrl+X, Ctrl+C, Ctrl+V
    KeyCopy,
    KeyPaste, // the argument on the clipboard first
    MenuCut,  // the actions of the context menu; undo and redo then by the menu too
    MenuCopy,
    MenuPaste,
    MenuDelete,
    DragInside,            // the selection dragged to `dropAt` in the same box
    DragOut,               // the selection dragged into another box
    DropOutside,           // the argument dropped at `dropAt` from another program
    InputMethod,           // the argument committed by an input method
    InputMethodCorrecting, // the argument committed in place of the character before the caret
    SoftKey,               // InsertText, as a key of the soft keyboard types into Result
};

// One text with each kind of line break and the characters that an ordinary reading changes. Positions
// in the document: AAAA 0-3, CR LF 4, BB B B 5-10 (no-break space 7, tab 9), CR 11, CC CC 12-16 (line
// separator 14), LF 17, DD 18-19, U+2029 20, EE 21-22, end 23.
const QString EditedText = QStringLiteral("AAAA\r\nBB\u00A0B\tB\rCC\u2028CC\nDD\u2029EE");

QMenu* ContextMenu(QPlainTextEdit& box) {
    return box.createStandardContextMenu();
}

void TriggerMenuAction(QPlainTextEdit& box, const char* name) {
    std::unique_ptr<QMenu> menu(ContextMenu(box));
    auto* action = menu->findChild<QAction*>(QLatin1String(name));
    QVERIFY2(action, name);
    QVERIFY2(action->isEnabled(), name);
    action->trigger();
}

QPoint PointOf(const QPlainTextEdit& box, int position) {
    QTextCursor cursor(box.document());
    cursor.setPosition(position);
    return box.cursorRect(cursor).center();
}

// A drag that reaches a box and is dropped at a document position, as Qt's drag delivers it to the
// box's viewport: entering, moving, dropping. The drop action that the box took, or IgnoreAction.
Qt::DropAction DropAt(QPlainTextEdit& box, int position, const QMimeData* data, Qt::DropAction action) {
    const QPoint point = PointOf(box, position);
    if (box.cursorForPosition(point).position() != position)
        return Qt::IgnoreAction;
    // The action the drag offers, as the one it proposes (a text control's drag proposes a move).
    const Qt::DropActions actions = action;
    QDragEnterEvent enter(point, actions, data, Qt::LeftButton, Qt::NoModifier);
    enter.setDropAction(action);
    QApplication::sendEvent(box.viewport(), &enter);
    QDragMoveEvent move(point, actions, data, Qt::LeftButton, Qt::NoModifier);
    move.setDropAction(action);
    QApplication::sendEvent(box.viewport(), &move);
    QDropEvent drop(point, actions, data, Qt::LeftButton, Qt::NoModifier);
    drop.setDropAction(action);
    QApplication::sendEvent(box.viewport(), &drop);
    return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
}

void Select(QPlainTextEdit& box, int anchor, int position) {
    QTextCursor cursor = box.textCursor();
    cursor.setPosition(anchor);
    cursor.setPosition(position, QTextCursor::KeepAnchor);
    box.setTextCursor(cursor);
}

// Runs one edit of the table on a box (`other` is the box a drag goes out to).
template <class Box>
void Perform(Box& box, QPlainTextEdit& other, Edit edit, const QString& argument, int dropAt) {
    QClipboard* clipboard = QApplication::clipboard();
    switch (edit) {
    case Edit::Typing:
        // Characters without a key of their own arrive as the text of a key event.
        for (const QChar character : argument) {
            if (character.unicode() < 0x80)
                QTest::keyClick(&box, character.toLatin1());
            else
                QTest::sendKeyEvent(QTest::Click, &box, Qt::Key_unknown, QString(character), Qt::NoModifier);
        }
        break;
    case Edit::Enter:
        QTest::keyClick(&box, Qt::Key_Return);
        break;
    case Edit::Backspace:
        QTest::keyClick(&box, Qt::Key_Backspace);
        break;
    case Edit::Delete:
        QTest::keyClick(&box, Qt::Key_Delete);
        break;
    case Edit::KeyCut:
        QTest::keyClick(&box, Qt::Key_X, Qt::ControlModifier);
        break;
    case Edit::KeyCopy:
        QTest::keyClick(&box, Qt::Key_C, Qt::ControlModifier);
        break;
    case Edit::KeyPaste:
        clipboard->setText(argument);
        QTest::keyClick(&box, Qt::Key_V, Qt::ControlModifier);
        break;
    case Edit::MenuCut:
        TriggerMenuAction(box, "edit-cut");
        break;
    case Edit::MenuCopy:
        TriggerMenuAction(box, "edit-copy");
        break;
    case Edit::MenuPaste:
        clipboard->setText(argument);
        TriggerMenuAction(box, "edit-paste");
        break;
    case Edit::MenuDelete:
        TriggerMenuAction(box, "edit-delete");
        break;
    case Edit::DragInside: {
        // A drag that starts and ends in the same box is a move: QWidgetTextControl's drop opens one
        // edit block at the drop place, removes the selection and inserts the data there. A drop event
        // made here has no drag source, so the removal is done here, as the control would do it,
        // within the edit block that the drop place opens.
        const std::unique_ptr<QMimeData> data(box.SelectionData());
        QTextCursor dropPlace(box.document());
        dropPlace.setPosition(dropAt);
        dropPlace.beginEditBlock();
        QTextCursor selection = box.textCursor();
        selection.removeSelectedText();
        box.setTextCursor(selection);
        QCOMPARE(DropAt(box, dropPlace.position(), data.get(), Qt::CopyAction), Qt::CopyAction);
        dropPlace.endEditBlock();
        break;
    }
    case Edit::DragOut: {
        // Qt's drag moves the text: the other box inserts it, then the control of the box the drag
        // started from removes its selection once the drag ends in a move to another widget.
        const std::unique_ptr<QMimeData> data(box.SelectionData());
        QCOMPARE(DropAt(other, other.document()->characterCount() - 1, data.get(), Qt::MoveAction),
                 Qt::MoveAction);
        QTextCursor selection = box.textCursor();
        selection.removeSelectedText();
        box.setTextCursor(selection);
        break;
    }
    case Edit::DropOutside: {
        QMimeData data;
        data.setText(argument);
        QCOMPARE(DropAt(box, dropAt, &data, Qt::CopyAction), Qt::CopyAction);
        break;
    }
    case Edit::InputMethod: {
        QInputMethodEvent event;
        event.setCommitString(argument);
        QApplication::sendEvent(&box, &event);
        break;
    }
    case Edit::InputMethodCorrecting: {
        QInputMethodEvent event;
        event.setCommitString(argument, -1, 1);
        QApplication::sendEvent(&box, &event);
        break;
    }
    case Edit::SoftKey:
        if constexpr (std::is_base_of_v<ui::PlainTextBox, Box>) {
            box.InsertText(argument);
        } else {
            QTextCursor cursor = box.textCursor();
            cursor.insertText(argument);
            box.setTextCursor(cursor);
        }
        break;
    }
}

bool ByMenu(Edit edit) {
    return edit == Edit::MenuCut || edit == Edit::MenuCopy || edit == Edit::MenuPaste ||
           edit == Edit::MenuDelete;
}

void Undo(QPlainTextEdit& box, bool byMenu) {
    if (byMenu && box.document()->isUndoAvailable())
        TriggerMenuAction(box, "edit-undo");
    else
        QTest::keyClick(&box, Qt::Key_Z, Qt::ControlModifier);
}

void Redo(QPlainTextEdit& box, bool byMenu) {
    if (byMenu && box.document()->isRedoAvailable())
        TriggerMenuAction(box, "edit-redo");
    else
        QTest::keyClick(&box, Qt::Key_Y, Qt::ControlModifier);
}

// What an edit, its undo and its redo left in a box.
struct Carets {
    int edit = -1;
    int undo = -1;
    int redo = -1;
};
struct Outcome {
    QString edited;
    QString undone;
    QString redone;
    QString clipboard;
    Carets carets;
    Carets lines; // the lines the box shows
};

} // namespace

Q_DECLARE_METATYPE(Edit)

class PlainTextBoxTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void setTextGivesBackEveryCharacter_data() { AddTexts(); }
    void setTextGivesBackEveryCharacter();
    void pasteKeepsEveryCharacter_data() { AddTexts(); }
    void pasteKeepsEveryCharacter();
    void theWholeTextCallsAreExact_data() { AddTexts(); }
    void theWholeTextCallsAreExact();
    void copyGivesTheExactSelection_data() { AddTexts(); }
    void copyGivesTheExactSelection();
    void partOfTheTextCopiesExactly();
    void typedCharactersStay();
    void enterMakesTheBoxsOwnLineBreak_data();
    void enterMakesTheBoxsOwnLineBreak();
    void editingAroundARecordedBreak();
    void joiningLinesKeepsTheBreakBefore_data();
    void joiningLinesKeepsTheBreakBefore();
    void backspacesAfterALoneCrUndoTogether();
    void setTextStartsAfresh();
    void eachEditKeepsTextAndCaret_data();
    void eachEditKeepsTextAndCaret();
    void aTypedRunIsOneUndoStep();
    void undoInALongTextKeepsTheEditInView();
    void everyKindOfBreakShowsAsALineBreak();
    void aCommitWithBreaksEndsTheComposition();

private:
    std::unique_ptr<ui::PlainTextBox> box_;
};

void PlainTextBoxTest::init() {
    box_ = std::make_unique<ui::PlainTextBox>();
    box_->resize(300, 200);
    box_->show();
    box_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(box_.get()));
    box_->setFocus();
    QApplication::clipboard()->clear();
}

void PlainTextBoxTest::cleanup() {
    box_.reset();
}

void PlainTextBoxTest::setTextGivesBackEveryCharacter() {
    QFETCH(QString, text);
    box_->SetText(text);
    QCOMPARE(box_->Text(), text);
    // The ordinary reading would have changed these characters.
    if (text.contains(QChar(0x00A0)) || text.contains(QChar(0x2028)))
        QVERIFY(box_->QPlainTextEdit::toPlainText() != text);
}

void PlainTextBoxTest::pasteKeepsEveryCharacter() {
    QFETCH(QString, text);
    box_->SetText(QStringLiteral("[\u00A0]"));
    QTextCursor cursor = box_->textCursor();
    cursor.setPosition(1);
    cursor.setPosition(2, QTextCursor::KeepAnchor); // the no-break space is replaced
    box_->setTextCursor(cursor);
    QApplication::clipboard()->setText(text);
    QTest::keyClick(box_.get(), Qt::Key_V, Qt::ControlModifier);
    // An empty text pastes nothing: the selection stays, and the typed character then replaces it.
    QCOMPARE(box_->Text(),
             QLatin1Char('[') + (text.isEmpty() ? QStringLiteral("\u00A0") : text) + QLatin1Char(']'));
    // The caret stands after the pasted text.
    QTest::keyClicks(box_.get(), QStringLiteral("z"));
    QCOMPARE(box_->Text(), QLatin1Char('[') + text + QStringLiteral("z]"));
}

// QPlainTextEdit's whole-text calls, called on the box, keep every character too.
void PlainTextBoxTest::theWholeTextCallsAreExact() {
    QFETCH(QString, text);
    box_->setPlainText(text);
    QCOMPARE(box_->Text(), text);
    QCOMPARE(box_->toPlainText(), text);
    box_->setPlainText(QStringLiteral("[\r]"));
    QTextCursor cursor = box_->textCursor();
    cursor.setPosition(1);
    box_->setTextCursor(cursor);
    box_->insertPlainText(text);
    QTest::keyClicks(box_.get(), QStringLiteral("z"));
    QCOMPARE(box_->toPlainText(), QLatin1Char('[') + text + QStringLiteral("z\r]"));
}

// The calls of QPlainTextEdit that would change the kinds of breaks are not there to call on the box.
template <class Box>
concept SetsCharFormats = requires(Box& box, const QTextCharFormat& format) {
    box.setCurrentCharFormat(format);
};
template <class Box>
concept AppendsTexts = requires(Box& box, const QString& text) {
    box.appendPlainText(text);
}
|| requires(Box& box, const QString& text) {
    box.appendHtml(text);
};
static_assert(SetsCharFormats<QPlainTextEdit> && AppendsTexts<QPlainTextEdit>);
static_assert(!SetsCharFormats<ui::PlainTextBox> && !AppendsTexts<ui::PlainTextBox>);

void PlainTextBoxTest::copyGivesTheExactSelection() {
    QFETCH(QString, text);
    box_->SetText(text);
    box_->selectAll();
    QCOMPARE(box_->SelectedText(), text);
    QApplication::clipboard()->setText(QStringLiteral("before"));
    QTest::keyClick(box_.get(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), text.isEmpty() ? QStringLiteral("before") : text);
}

void PlainTextBoxTest::partOfTheTextCopiesExactly() {
    const QString text = QStringLiteral("ab\u2029c\u00A0d\r\nef");
    box_->SetText(text);
    // Positions in the document count each break as one character.
    struct Case {
        int from;
        int to;
        QString expected;
    };
    const Case cases[] = {
        {1, 3, QStringLiteral("b\u2029")},
        {2, 5, QStringLiteral("\u2029c\u00A0")},
        {3, 8, QStringLiteral("c\u00A0d\r\ne")},
        {6, 7, QStringLiteral("\r\n")},
        {0, 9, text},
        {7, 7, QString()},
    };
    for (const Case& each : cases) {
        QTextCursor cursor = box_->textCursor();
        cursor.setPosition(each.from);
        cursor.setPosition(each.to, QTextCursor::KeepAnchor);
        box_->setTextCursor(cursor);
        QCOMPARE(box_->SelectedText(), each.expected);
        QCOMPARE(ui::ExactText(*box_->document(), each.from, each.to), each.expected);
    }
}

void PlainTextBoxTest::typedCharactersStay() {
    QTest::keyClicks(box_.get(), QStringLiteral("a\u00A0b\tc"));
    // Characters without a key of their own arrive as the text of a key event.
    QTest::sendKeyEvent(QTest::Click, box_.get(), Qt::Key_unknown, QStringLiteral("\u2028"), Qt::NoModifier);
    QTest::sendKeyEvent(QTest::Click, box_.get(), Qt::Key_unknown, QStringLiteral("\u2029"), Qt::NoModifier);
    QTest::keyClicks(box_.get(), QStringLiteral("d"));
    QCOMPARE(box_->Text(), QStringLiteral("a\u00A0b\tc\u2028\u2029d"));
}

void PlainTextBoxTest::enterMakesTheBoxsOwnLineBreak_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Enter") << int(Qt::Key_Return) << int(Qt::NoModifier);
    QTest::newRow("Shift+Enter") << int(Qt::Key_Return) << int(Qt::ShiftModifier);
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
}

void PlainTextBoxTest::enterMakesTheBoxsOwnLineBreak() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QTest::keyClicks(box_.get(), QStringLiteral("ab"));
    QTest::keyClick(box_.get(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QTest::keyClicks(box_.get(), QStringLiteral("c"));
    QCOMPARE(box_->Text(), QStringLiteral("ab\nc"));
}

void PlainTextBoxTest::editingAroundARecordedBreak() {
    box_->SetText(QStringLiteral("ab\u2029cd"));
    // Enter at the start of the block after the paragraph separator: the separator stays before the
    // new empty line, and the new break is a line feed.
    box_->moveCursor(QTextCursor::End);
    box_->moveCursor(QTextCursor::StartOfBlock);
    QTest::keyClick(box_.get(), Qt::Key_Return);
    QCOMPARE(box_->Text(), QStringLiteral("ab\u2029\ncd"));
    QTest::keyClick(box_.get(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(box_->Text(), QStringLiteral("ab\u2029cd"));
    QTest::keyClick(box_.get(), Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(box_->Text(), QStringLiteral("ab\u2029\ncd"));
    // Enter in the middle of a line.
    QTest::keyClick(box_.get(), Qt::Key_Right);
    QTest::keyClick(box_.get(), Qt::Key_Return);
    QCOMPARE(box_->Text(), QStringLiteral("ab\u2029\nc\nd"));
    QTest::keyClick(box_.get(), Qt::Key_Backspace);
    QCOMPARE(box_->Text(), QStringLiteral("ab\u2029\ncd"));
    QTest::keyClick(box_.get(), Qt::Key_Left);
    QTest::keyClick(box_.get(), Qt::Key_Backspace);
    QCOMPARE(box_->Text(), QStringLiteral("ab\u2029cd"));
    // Deleting the separator itself joins the lines; undo brings it back as it was.
    QTest::keyClick(box_.get(), Qt::Key_Backspace);
    QCOMPARE(box_->Text(), QStringLiteral("abcd"));
    QTest::keyClick(box_.get(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(box_->Text(), QStringLiteral("ab\u2029cd"));
    box_->moveCursor(QTextCursor::Start);
    box_->moveCursor(QTextCursor::EndOfBlock);
    QTest::keyClick(box_.get(), Qt::Key_Delete);
    QCOMPARE(box_->Text(), QStringLiteral("abcd"));
}

// Joining lines removes the breaks between them and no other: also when the removal begins at the start
// of a line, where the text document would take the joined line's format from the last line joined.
void PlainTextBoxTest::joiningLinesKeepsTheBreakBefore_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("from"); // the selection in document positions; from == to: Backspace there
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>("replacement"); // typed over the selection, or pasted when it has a break
    QTest::addColumn<QString>("expected");
    const QString emptyLine = QStringLiteral("x\u2029\ncd"); // x | (U+2029) empty | (LF) cd
    QTest::newRow("Backspace after an empty line")
        << emptyLine << 3 << 3 << QString() << QStringLiteral("x\u2029cd");
    QTest::newRow("Delete on an empty line")
        << emptyLine << 2 << 2 << QStringLiteral("<Delete>") << QStringLiteral("x\u2029cd");
    QTest::newRow("selection from a line's start")
        << QStringLiteral("x\r\nab\u2029cd\ref") << 2 << 6 << QString() << QStringLiteral("x\r\nd\ref");
    QTest::newRow("typed over it") << QStringLiteral("x\r\nab\u2029cd\ref") << 2 << 6 << QStringLiteral("z")
                                   << QStringLiteral("x\r\nzd\ref");
    QTest::newRow("pasted over it") << QStringLiteral("x\r\nab\u2029cd\ref") << 2 << 6
                                    << QStringLiteral("1\u20292") << QStringLiteral("x\r\n1\u20292d\ref");
    QTest::newRow("from a line's middle")
        << QStringLiteral("x\r\nab\u2029cd\ref") << 3 << 6 << QString() << QStringLiteral("x\r\nad\ref");
    // A lone CR and a line feed that come together read as one CR LF, and the box shows one break.
    const QString crLineLf = QStringLiteral("A\rX\nB");
    QTest::newRow("Backspace empties the line between CR and LF")
        << crLineLf << 3 << 3 << QString() << QStringLiteral("A\r\nB");
    QTest::newRow("Delete empties the line between CR and LF")
        << crLineLf << 2 << 2 << QStringLiteral("<Delete>") << QStringLiteral("A\r\nB");
    QTest::newRow("Backspace joins CR, empty line, LF")
        << QStringLiteral("A\r\u2029\nB") << 3 << 3 << QString() << QStringLiteral("A\r\nB");
    QTest::newRow("pasted LF after a lone CR")
        << QStringLiteral("A\rB") << 2 << 2 << QStringLiteral("\nC") << QStringLiteral("A\r\nCB");
    QTest::newRow("pasted CR before a line feed")
        << QStringLiteral("A\nB") << 1 << 1 << QStringLiteral("X\r") << QStringLiteral("AX\r\nB");
}

void PlainTextBoxTest::joiningLinesKeepsTheBreakBefore() {
    QFETCH(QString, text);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QString, replacement);
    QFETCH(QString, expected);
    box_->SetText(text);
    QTextCursor cursor = box_->textCursor();
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    box_->setTextCursor(cursor);
    if (from == to && replacement.isEmpty()) {
        QTest::keyClick(box_.get(), Qt::Key_Backspace);
    } else if (replacement == QStringLiteral("<Delete>")) {
        QTest::keyClick(box_.get(), Qt::Key_Delete);
    } else if (replacement.size() == 1) {
        QTest::keyClicks(box_.get(), replacement);
    } else if (!replacement.isEmpty()) {
        QApplication::clipboard()->setText(replacement);
        QTest::keyClick(box_.get(), Qt::Key_V, Qt::ControlModifier);
    } else {
        QTest::keyClick(box_.get(), Qt::Key_Delete);
    }
    QCOMPARE(box_->Text(), expected);
    QCOMPARE(box_->document()->blockCount(), LinesOf(expected));
    // One undo step brings the text back whole, and redo does the edit again.
    QTest::keyClick(box_.get(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(box_->Text(), text);
    QCOMPARE(box_->document()->blockCount(), LinesOf(text));
    QTest::keyClick(box_.get(), Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(box_->Text(), expected);
    QCOMPARE(box_->document()->blockCount(), LinesOf(expected));
    // The box looks as when it is given its text afresh.
    box_->setCursorWidth(0);
    const QImage edited = box_->grab().toImage();
    box_->SetText(expected);
    QCOMPARE(box_->grab().toImage(), edited);
}

// Backspaces in a line after a lone CR undo together, as in an ordinary box; the one that empties the
// line, and so joins the CR and the line feed around it, is an undo step of its own.
void PlainTextBoxTest::backspacesAfterALoneCrUndoTogether() {
    const QString text = QStringLiteral("A\rXYZ\nB");
    box_->SetText(text);
    QTextCursor cursor = box_->textCursor();
    cursor.setPosition(5);
    box_->setTextCursor(cursor);
    QTest::keyClick(box_.get(), Qt::Key_Backspace);
    QTest::keyClick(box_.get(), Qt::Key_Backspace);
    QCOMPARE(box_->Text(), QStringLiteral("A\rX\nB"));
    QTest::keyClick(box_.get(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(box_->Text(), text);
    QTest::keyClick(box_.get(), Qt::Key_Backspace);
    QTest::keyClick(box_.get(), Qt::Key_Backspace);
    QTest::keyClick(box_.get(), Qt::Key_Backspace);
    QCOMPARE(box_->Text(), QStringLiteral("A\r\nB"));
    QCOMPARE(box_->document()->blockCount(), 2);
    QTest::keyClick(box_.get(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(box_->Text(), QStringLiteral("A\rX\nB"));
    QCOMPARE(box_->document()->blockCount(), 3);
    QTest::keyClick(box_.get(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(box_->Text(), text);
}

void PlainTextBoxTest::setTextStartsAfresh() {
    QTest::keyClicks(box_.get(), QStringLiteral("typed"));
    box_->SetText(QStringLiteral("x\u2029y"));
    QCOMPARE(box_->textCursor().position(), 0);
    QVERIFY(!box_->document()->isUndoAvailable());
    box_->SetText(QStringLiteral("z"));
    QCOMPARE(box_->Text(), QStringLiteral("z"));
    QCOMPARE(box_->document()->blockCount(), 1);
}

void PlainTextBoxTest::eachEditKeepsTextAndCaret_data() {
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<int>("anchor"); // the selection before the edit; anchor == position: the caret
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("argument");
    QTest::addColumn<int>("dropAt");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("caret");         // after the edit
    QTest::addColumn<int>("undoCaret");     // after its undo, which gives back EditedText
    QTest::addColumn<QString>("clipboard"); // what the edit put on the clipboard, if anything

    const QString none;
    const QString breaks = QStringLiteral("1\r\n2\r3\u20294\n5\u00A0\t\u2028"); // 12 positions
    // clang-format off
    QTest::newRow("typing a run") << Edit::Typing << 14 << 14 << QStringLiteral("xy汉") << 0
        << QStringLiteral("AAAA\r\nBB\u00A0B\tB\rCCxy汉\u2028CC\nDD\u2029EE") << 17 << 14 << none;
    QTest::newRow("typing over lines from a line's start") << Edit::Typing << 5 << 14 << QStringLiteral("z") << 0
        << QStringLiteral("AAAA\r\nz\u2028CC\nDD\u2029EE") << 6 << 14 << none;
    QTest::newRow("typing over lines from a line's middle") << Edit::Typing << 13 << 19 << QStringLiteral("z") << 0
        << QStringLiteral("AAAA\r\nBB\u00A0B\tB\rCzD\u2029EE") << 14 << 19 << none;
    QTest::newRow("Enter in a line") << Edit::Enter << 13 << 13 << none << 0
        << QStringLiteral("AAAA\r\nBB\u00A0B\tB\rC\nC\u2028CC\nDD\u2029EE") << 14 << 13 << none;
    QTest::newRow("Enter after U+2029") << Edit::Enter << 21 << 21 << none << 0
        << QStringLiteral("AAAA\r\nBB\u00A0B\tB\rCC\u2028CC\nDD\u2029\nEE") << 22 << 21 << none;
    // A line feed right after the lone CR would read as one CR LF with it: Enter makes a CR there.
    QTest::newRow("Enter after a lone CR") << Edit::Enter << 12 << 12 << none << 0
        << QStringLiteral("AAAA\r\nBB\u00A0B\tB\r\rCC\u2028CC\nDD\u2029EE") << 13 << 12 << none;
    // ... and a CR LF where a line feed also follows at once.
    QTest::newRow("Enter over the line between a lone CR and LF") << Edit::Enter << 12 << 17 << none << 0
        << QStringLiteral("AAAA\r\nBB\u00A0B\tB\r\r\n\nDD\u2029EE") << 13 << 17 << none;
    QTest::newRow("Backspace over CR LF") << Edit::Backspace << 5 << 5 << none << 0
        << QStringLiteral("AAAABB\u00A0B\tB\rCC\u2028CC\nDD\u2029EE") << 4 << 5 << none;
    QTest::newRow("Backspace over CR") << Edit::Backspace << 12 << 12 << none << 0
        << QStringLiteral("AAAA\r\nBB\u00A0B\tBCC\u2028CC\nDD\u2029EE") << 11 << 12 << none;
    QTest::newRow("Backspace over LF") << Edit::Backspace << 18 << 18 << none << 0
        << QStringLiteral("AAAA\r\nBB\u00A0B\tB\rCC\u2028CCDD\u2029EE") << 17 << 18 << none;
    // The lone CR and the line feed now read as one CR LF, and show as one break.
    QTest::newRow("Backspace over the line between a lone CR and LF") << Edit::Backspace << 12 << 17 << none << 0
        << QStringLiteral("AAAA\r\nBB\u00A0B\tB\r\nDD\u2029EE") << 12 << 17 << none;
    QTest::newRow("Backspace over U+2029") << Edit::Backspace << 21 << 21 << none << 0
        << QStringLiteral("AAAA\r\nBB\u00A0B\tB\rCC\u2028CC\nDDEE") << 20 << 21 << none;
    QTest::newRow("Delete of CR LF") << Edit::Delete << 4 << 4 << none << 0
        << QStringLiteral("AAAABB\u00A0B\tB\rCC\u2028CC\nDD\u2029EE") << 4 << 5 << none;
    QTest::newRow("Delete of CR") << Edit::Delete << 11 << 11 << none << 0
        << QStringLiteral("AAAA\r\nBB\u00A0B\tBCC\u2028CC\nDD\u2029EE") << 11 << 12 << none;
    QTest::newRow("Delete of LF") << Edit::Delete << 17 << 17 << none << 0
        << QStringLiteral("AAAA\r\nBB\u00A0B\tB\rCC\u2028CCDD\u2029EE") << 17 << 18 << none;
    QTest::newRow("Delete of U+2029") << Edit::Delete << 20 << 20 << none << 0
        << QStringLiteral("AAAA\r\nBB\u00A0B\tB\rCC\u2028CC\nDDEE") << 20 << 21 << none;
    QTest::newRow("Ctrl+X across lines") << Edit::KeyCut << 2 << 14 << none << 0
        << QStringLiteral("AA\u2028CC\nDD\u2029EE") << 2 << 14
        << QStringLiteral("AA\r\nBB\u00A0B\tB\rCC");
    QTest::newRow("Ctrl+X from a line's start") << Edit::KeyCut << 5 << 18 << none << 0
        << QStringLiteral("AAAA\r\nDD\u2029EE") << 5 << 18
        << QStringLiteral("BB\u00A0B\tB\rCC\u2028CC\n");
    QTest::newRow("Ctrl+C") << Edit::KeyCopy << 18 << 5 << none << 0 << EditedText << 5 << 5
        << QStringLiteral("BB\u00A0B\tB\rCC\u2028CC\n");
    QTest::newRow("Ctrl+V over lines") << Edit::KeyPaste << 12 << 21 << breaks << 0
        << QStringLiteral("AAAA\r\nBB\u00A0B\tB\r") + breaks + QStringLiteral("EE") << 24 << 21 << breaks;
    QTest::newRow("menu cut from a line's start") << Edit::MenuCut << 5 << 14 << none << 0
        << QStringLiteral("AAAA\r\n\u2028CC\nDD\u2029EE") << 5 << 14 << QStringLiteral("BB\u00A0B\tB\rCC");
    QTest::newRow("menu copy") << Edit::MenuCopy << 0 << 12 << none << 0 << EditedText << 12 << 12
        << QStringLiteral("AAAA\r\nBB\u00A0B\tB\r");
    QTest::newRow("menu paste at a line's start") << Edit::MenuPaste << 18 << 18 << breaks << 0
        << QStringLiteral("AAAA\r\nBB\u00A0B\tB\rCC\u2028CC\n") + breaks + QStringLiteral("DD\u2029EE")
        << 30 << 18 << breaks;
    QTest::newRow("menu delete from a break") << Edit::MenuDelete << 11 << 21 << none << 0
        << QStringLiteral("AAAA\r\nBB\u00A0B\tBEE") << 11 << 21 << none;
    QTest::newRow("menu delete from a line's start") << Edit::MenuDelete << 12 << 21 << none << 0
        << QStringLiteral("AAAA\r\nBB\u00A0B\tB\rEE") << 12 << 21 << none;
    QTest::newRow("drag inside to before the selection") << Edit::DragInside << 12 << 20 << none << 2
        << QStringLiteral("AACC\u2028CC\nDDAA\r\nBB\u00A0B\tB\r\u2029EE") << 10 << 2 << none;
    QTest::newRow("drag inside to a line's start before it") << Edit::DragInside << 18 << 23 << none << 5
        << QStringLiteral("AAAA\r\nDD\u2029EEBB\u00A0B\tB\rCC\u2028CC\n") << 10 << 5 << none;
    QTest::newRow("drag inside to after the selection") << Edit::DragInside << 2 << 7 << none << 19
        << QStringLiteral("AA\u00A0B\tB\rCC\u2028CC\nDAA\r\nBBD\u2029EE") << 19 << 19 << none;
    QTest::newRow("drag out to another box") << Edit::DragOut << 5 << 14 << none << 0
        << QStringLiteral("AAAA\r\n\u2028CC\nDD\u2029EE") << 5 << 14 << none;
    QTest::newRow("drop from outside") << Edit::DropOutside << 3 << 3 << breaks << 12
        << QStringLiteral("AAAA\r\nBB\u00A0B\tB\r") + breaks + QStringLiteral("CC\u2028CC\nDD\u2029EE")
        << 24 << 12 << none;
    QTest::newRow("input method over lines from a line's start") << Edit::InputMethod << 5 << 14
        << QStringLiteral("汉字") << 0 << QStringLiteral("AAAA\r\n汉字\u2028CC\nDD\u2029EE") << 7 << 14 << none;
    QTest::newRow("input method over lines backwards") << Edit::InputMethod << 19 << 13
        << QStringLiteral("字") << 0 << QStringLiteral("AAAA\r\nBB\u00A0B\tB\rC字D\u2029EE") << 14 << 19 << none;
    QTest::newRow("input method committing breaks") << Edit::InputMethod << 13 << 19
        << QStringLiteral("1\r\n2\r3") << 0
        << QStringLiteral("AAAA\r\nBB\u00A0B\tB\rC1\r\n2\r3D\u2029EE") << 18 << 19 << none;
    QTest::newRow("input method correcting with breaks") << Edit::InputMethodCorrecting << 13 << 13
        << QStringLiteral("x\ry") << 0 << QStringLiteral("AAAA\r\nBB\u00A0B\tB\rx\ryC\u2028CC\nDD\u2029EE")
        << 15 << 13 << none;
    QTest::newRow("soft key over a CR") << Edit::SoftKey << 11 << 12 << QStringLiteral("ㄗs") << 0
        << QStringLiteral("AAAA\r\nBB\u00A0B\tBㄗsCC\u2028CC\nDD\u2029EE") << 13 << 12 << none;
    QTest::newRow("soft key after U+2029") << Edit::SoftKey << 21 << 21 << QStringLiteral("★") << 0
        << QStringLiteral("AAAA\r\nBB\u00A0B\tB\rCC\u2028CC\nDD\u2029★EE") << 22 << 21 << none;
    // clang-format on
}

// Each way of editing, over one text with every kind of break: the exact text and the caret after the
// edit, after its undo and after its redo. The caret follows the edit as in an ordinary QPlainTextEdit,
// which goes through the same edit with the same text (its breaks all read as line feeds) beside it.
void PlainTextBoxTest::eachEditKeepsTextAndCaret() {
    QFETCH(Edit, edit);
    QFETCH(int, anchor);
    QFETCH(int, position);
    QFETCH(QString, argument);
    QFETCH(int, dropAt);
    QFETCH(QString, expected);
    QFETCH(int, caret);
    QFETCH(int, undoCaret);
    QFETCH(QString, clipboard);
    const bool byMenu = ByMenu(edit);

    // The box under test and the ordinary one, each with a box beside it for a drag out.
    ExactBox box;
    ui::PlainTextBox otherBox;
    OrdinaryBox ordinary;
    QPlainTextEdit otherOrdinary;
    for (QPlainTextEdit* each :
         std::initializer_list<QPlainTextEdit*>{&box, &otherBox, &ordinary, &otherOrdinary}) {
        each->resize(400, 300);
        each->show();
    }
    box.SetText(EditedText);
    otherBox.SetText(QStringLiteral("R\r"));
    ordinary.setPlainText(EditedText);
    otherOrdinary.setPlainText(QStringLiteral("R\r"));

    auto run = [&](auto& target, QPlainTextEdit& other, auto read, Outcome& outcome) {
        target.activateWindow();
        target.setFocus();
        Select(target, anchor, position);
        QApplication::clipboard()->setText(QStringLiteral("before"));
        Perform(target, other, edit, argument, dropAt);
        outcome.edited = read(target);
        outcome.carets.edit = target.textCursor().position();
        outcome.lines.edit = target.document()->blockCount();
        outcome.clipboard = QApplication::clipboard()->text();
        Undo(target, byMenu);
        outcome.undone = read(target);
        outcome.carets.undo = target.textCursor().position();
        outcome.lines.undo = target.document()->blockCount();
        Redo(target, byMenu);
        outcome.redone = read(target);
        outcome.carets.redo = target.textCursor().position();
        outcome.lines.redo = target.document()->blockCount();
    };
    Outcome exact;
    run(
        box, otherBox, [](ExactBox& each) { return each.Text(); }, exact);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(exact.edited, expected);
    QCOMPARE(exact.carets.edit, caret);
    QCOMPARE(exact.undone, EditedText);
    QCOMPARE(exact.carets.undo, undoCaret);
    QCOMPARE(exact.redone, expected);
    QCOMPARE(exact.clipboard, clipboard.isNull() ? QStringLiteral("before") : clipboard);
    // The box shows the lines its text has.
    QCOMPARE(exact.lines.edit, LinesOf(exact.edited));
    QCOMPARE(exact.lines.undo, LinesOf(exact.undone));
    QCOMPARE(exact.lines.redo, LinesOf(exact.redone));
    if (edit == Edit::DragOut)
        QCOMPARE(otherBox.Text(), QStringLiteral("R\rBB\u00A0B\tB\rCC"));

    Outcome plain;
    run(
        ordinary, otherOrdinary, [](OrdinaryBox& each) { return each.toPlainText(); }, plain);
    if (QTest::currentTestFailed())
        return;
    // The same characters, breaks aside, and the same carets as the ordinary box. Where an edit brought
    // a lone CR and a line feed together, the ordinary box keeps an empty line between them, at the
    // caret, which this box does not show: its text reads the two as one CR LF.
    const QString boxText = box.QPlainTextEdit::toPlainText();
    QString ordinaryText = plain.redone;
    if (boxText != ordinaryText && exact.lines.redo == plain.lines.redo - 1 &&
        ordinaryText.at(plain.carets.redo) == QLatin1Char('\n'))
        ordinaryText.remove(plain.carets.redo, 1);
    QCOMPARE(boxText, ordinaryText);
    QCOMPARE(exact.carets.edit, plain.carets.edit);
    QCOMPARE(exact.carets.undo, plain.carets.undo);
    QCOMPARE(exact.carets.redo, plain.carets.redo);
}

// A run of typed characters goes in one undo step, as in an ordinary QPlainTextEdit; so do the
// characters that an input method commits one after another. Undo by undo, the box goes back through
// the same texts and carets as the ordinary box.
void PlainTextBoxTest::aTypedRunIsOneUndoStep() {
    QPlainTextEdit ordinary;
    ordinary.resize(300, 200);
    ordinary.show();
    box_->SetText(QStringLiteral("AB\r\nCD"));
    ordinary.setPlainText(QStringLiteral("AB\nCD"));
    const auto typeAndUndo = [](QPlainTextEdit& box, QStringList& texts, QList<int>& carets) {
        box.moveCursor(QTextCursor::End);
        QTest::keyClicks(&box, QStringLiteral("efgh"));
        QTest::keyClick(&box, Qt::Key_Space);
        for (const QString& committed : {QStringLiteral("汉"), QStringLiteral("字")}) {
            QInputMethodEvent event;
            event.setCommitString(committed);
            QApplication::sendEvent(&box, &event);
        }
        QTest::keyClicks(&box, QStringLiteral("ij"));
        while (box.document()->isUndoAvailable()) {
            QTest::keyClick(&box, Qt::Key_Z, Qt::ControlModifier);
            texts.append(box.toPlainText());
            carets.append(box.textCursor().position());
        }
    };
    QStringList texts;
    QList<int> carets;
    typeAndUndo(*box_, texts, carets);
    QStringList ordinaryTexts;
    QList<int> ordinaryCarets;
    typeAndUndo(ordinary, ordinaryTexts, ordinaryCarets);
    QCOMPARE(texts, ordinaryTexts);
    QCOMPARE(carets, ordinaryCarets);
    // The typed run "efgh " goes with one undo, and the text is as it was.
    QCOMPARE(box_->Text(), QStringLiteral("AB\r\nCD"));
    QVERIFY(texts.size() >= 2);
    QCOMPARE(texts[texts.size() - 2], QStringLiteral("AB\nCDefgh "));
}

// Undo puts the caret back where the edit was and scrolls there, not to the top of a long text.
void PlainTextBoxTest::undoInALongTextKeepsTheEditInView() {
    QString text;
    for (int line = 0; line < 200; ++line)
        text += QStringLiteral("第%1行\u00A0\r\n").arg(line);
    box_->SetText(text);
    box_->moveCursor(QTextCursor::End);
    const int end = box_->textCursor().position();
    QTest::sendKeyEvent(QTest::Click, box_.get(), Qt::Key_unknown, QStringLiteral("汉"), Qt::NoModifier);
    QTest::keyClick(box_.get(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(box_->Text(), text);
    QCOMPARE(box_->textCursor().position(), end);
    QVERIFY(box_->verticalScrollBar()->value() > 0);
    QVERIFY(box_->viewport()->rect().contains(box_->cursorRect().center()));
    QTest::keyClicks(box_.get(), QStringLiteral("Q"));
    QCOMPARE(box_->Text(), text + QStringLiteral("Q"));
}

// The kind of a break is kept with the break and never shows: the lines look as in an ordinary box
// whose breaks are all line feeds, empty lines after each kind included.
void PlainTextBoxTest::everyKindOfBreakShowsAsALineBreak() {
    ui::PlainTextBox box;
    box.SetText(QStringLiteral("ab\r\r\n\u2029\rcd\r\n\r\n\u2029x"));
    QPlainTextEdit ordinary;
    ordinary.setPlainText(QStringLiteral("ab\n\n\n\ncd\n\n\nx"));
    for (QPlainTextEdit* each : std::initializer_list<QPlainTextEdit*>{&box, &ordinary}) {
        each->resize(300, 300);
        each->show();
    }
    QCOMPARE(box.document()->blockCount(), ordinary.document()->blockCount());
    QCOMPARE(box.grab().toImage(), ordinary.grab().toImage());
}

// An input method that composes a text and then commits one with breaks: the breaks stay as they
// were committed, the composed text is gone, and a new composition shows where the commit ended.
void PlainTextBoxTest::aCommitWithBreaksEndsTheComposition() {
    box_->SetText(QStringLiteral("xy"));
    box_->moveCursor(QTextCursor::End);
    const auto preeditShown = [this] {
        QStringList shown;
        for (QTextBlock block = box_->document()->begin(); block.isValid(); block = block.next())
            if (!block.layout()->preeditAreaText().isEmpty())
                shown << block.layout()->preeditAreaText();
        return shown;
    };
    QInputMethodEvent composing(QStringLiteral("hanzi"), {});
    QApplication::sendEvent(box_.get(), &composing);
    QCOMPARE(preeditShown(), QStringList{QStringLiteral("hanzi")});
    QInputMethodEvent commit(QStringLiteral("ci"), {});
    commit.setCommitString(QStringLiteral("汉\r\n字\r"));
    QApplication::sendEvent(box_.get(), &commit);
    QCOMPARE(box_->Text(), QStringLiteral("xy汉\r\n字\r"));
    QCOMPARE(preeditShown(), QStringList{QStringLiteral("ci")});
    QCOMPARE(box_->textCursor().block().layout()->preeditAreaText(), QStringLiteral("ci"));
    QInputMethodEvent done;
    done.setCommitString(QStringLiteral("词"));
    QApplication::sendEvent(box_.get(), &done);
    QCOMPARE(box_->Text(), QStringLiteral("xy汉\r\n字\r词"));
    QCOMPARE(preeditShown(), QStringList{});
}

QTEST_MAIN(PlainTextBoxTest)
#include "PlainTextBoxTest.moc"
