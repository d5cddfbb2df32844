// The exact multi-line text box with real widgets: what goes in by code, by a paste and by the keyboard
// comes back character for character, copies out the same way, and survives editing around its breaks.
#include "platform/ui/PlainTextBox.h"

#include <QApplication>
#include <QClipboard>
#include <QTextCursor>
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

} // namespace

class PlainTextBoxTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void setTextGivesBackEveryCharacter_data() { AddTexts(); }
    void setTextGivesBackEveryCharacter();
    void pasteKeepsEveryCharacter_data() { AddTexts(); }
    void pasteKeepsEveryCharacter();
    void copyGivesTheExactSelection_data() { AddTexts(); }
    void copyGivesTheExactSelection();
    void partOfTheTextCopiesExactly();
    void typedCharactersStay();
    void enterMakesTheBoxsOwnLineBreak_data();
    void enterMakesTheBoxsOwnLineBreak();
    void editingAroundARecordedBreak();
    void joiningLinesKeepsTheBreakBefore_data();
    void joiningLinesKeepsTheBreakBefore();
    void setTextStartsAfresh();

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
        QVERIFY(box_->toPlainText() != text);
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
    QCOMPARE(box_->Text(), QLatin1Char('[') + text + QLatin1Char(']'));
    // The caret stands after the pasted text.
    QTest::keyClicks(box_.get(), QStringLiteral("z"));
    QCOMPARE(box_->Text(), QLatin1Char('[') + text + QStringLiteral("z]"));
}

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
    // One undo step brings the text back whole, and redo does the edit again.
    QTest::keyClick(box_.get(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(box_->Text(), text);
    QTest::keyClick(box_.get(), Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(box_->Text(), expected);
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

QTEST_MAIN(PlainTextBoxTest)
#include "PlainTextBoxTest.moc"
