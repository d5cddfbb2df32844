#pragma once

#include <QPlainTextEdit>
#include <QString>

class QTextCursor;
class QTextDocument;

namespace kvo::ui {

// A multi-line text box that gives back exactly the text put into it. QPlainTextEdit's own text
// turns no-break spaces into spaces and line or paragraph separators into line feeds, and its text
// document breaks a line at CR LF, CR, LF and U+2029 alike. This box reads the characters of its
// document as they are, and each line break character of the document carries in its own format which
// break the text had, so that Text() gives back what SetText(), a paste or the keyboard put in. A break
// made with the Enter key, with or without Shift, is the box's own and reads as a line feed.
//
// The kind of a break is part of the break character itself, not a record beside the document: every
// edit of the document (typing, deleting, cutting, dragging, an input method, undo and redo) removes or
// restores that character together with its kind, so no edit needs looking after and the box edits,
// undoes and merges typing exactly as QPlainTextEdit does.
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

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    QMimeData* createMimeDataFromSelection() const override;
    // A paste, a middle-click paste or a drop without text (see HoldsText) changes nothing.
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
};

// The characters of a document from position `from` up to, not including, `to`; each break between two
// blocks reads as the break that InsertExactText made there, or as a line feed.
QString ExactText(const QTextDocument& document, int from, int to);

// Inserts a text at the cursor (replacing its selection) as one undo step, each line break the text
// holds as a break of its own kind.
void InsertExactText(QTextCursor& cursor, const QString& text);

} // namespace kvo::ui
