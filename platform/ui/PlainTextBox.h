#pragma once

#include <QPlainTextEdit>
#include <QString>

class QTextCharFormat;
class QTextCursor;
class QTextDocument;

namespace kvo::ui {

// A multi-line text box that gives back exactly the text put into it. QPlainTextEdit's own text
// turns no-break spaces into spaces and line or paragraph separators into line feeds, and its text
// document breaks a line at CR LF, CR, LF and U+2029 alike. This box reads the characters of its
// document as they are, and each line break character of the document carries in its own format which
// break the text had, so that Text() gives back what SetText(), a paste or the keyboard put in. A break
// made with the Enter key, with or without Shift, is the box's own: a line feed, except right after a
// lone CR (below).
//
// The kind of a break is part of the break character itself, not a record beside the document: every
// edit of the document (typing, deleting, cutting, dragging, an input method, undo and redo) removes or
// restores that character together with its kind, and the box edits, undoes and merges typing as
// QPlainTextEdit does.
//
// The box shows exactly the lines its text has. A lone CR directly followed by a line feed reads as one
// CR LF break wherever the text goes (the converter, a copy, a paste back), so it never stands in the box
// as two breaks around an empty line: an edit that brings the two together (deleting the line between
// them, a paste that ends in CR before a line feed or begins with LF after a CR) joins them into the one
// CR LF break, in the same undo step, with the caret where the edit left it; and Enter right after a
// lone CR makes a CR, or a CR LF where a line feed follows at once, so that it always adds a line.
class PlainTextBox : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit PlainTextBox(QWidget* parent = nullptr);

    // The whole text, and the text of the selection, character for character.
    QString Text() const;
    QString SelectedText() const;

    // Replaces the whole text, as setPlainText does, keeping every character.
    void SetText(const QString& text);

    // Replaces the selection, or inserts at the caret, keeping every character, as one undo step; the
    // caret then stands after the inserted text.
    void InsertText(const QString& text);

    // QPlainTextEdit's own whole-text calls, called on the box, are the exact ones above. (Through a
    // QPlainTextEdit pointer or the plainText property they are QPlainTextEdit's, which lose the kinds
    // of breaks and turn no-break spaces into spaces.)
    QString toPlainText() const;
    void setPlainText(const QString& text);
    void insertPlainText(const QString& text);
    // The calls of QPlainTextEdit that would give breaks a kind other than their own are not offered:
    // a format set over a selection makes every break in it a line feed, and an appended text takes
    // its breaks, and the one before it, from what QPlainTextEdit gives.
    void setCurrentCharFormat(const QTextCharFormat& format) = delete;
    void appendPlainText(const QString& text) = delete;
    void appendHtml(const QString& html) = delete;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    QMimeData* createMimeDataFromSelection() const override;
    // A paste, a middle-click paste or a drop without text (see HoldsText) changes nothing.
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    // The break that Enter makes at the caret, in place of the selection.
    const QString& EnterBreak() const;
    // Whether Backspace or Delete at the caret may empty a line that follows a lone CR.
    bool MayEmptyLineAfterLoneCr() const;
    // After an edit, joins each lone CR that a line feed follows at once, with an empty line between
    // them, into the one CR LF break that the text reads there.
    void JoinSplitCrLf(int position, int charsRemoved, int charsAdded);

    bool joining_ = false;
};

// The characters of a document from position `from` up to, not including, `to`; each break between two
// blocks reads as the break that InsertExactText made there, or as a line feed.
QString ExactText(const QTextDocument& document, int from, int to);

// Inserts a text at the cursor (replacing its selection) as one undo step, each line break the text
// holds as a break of its own kind.
void InsertExactText(QTextCursor& cursor, const QString& text);

} // namespace kvo::ui
