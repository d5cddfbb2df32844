#pragma once

#include <QPlainTextEdit>
#include <QString>
#include <functional>

class QTextCursor;
class QTextDocument;

namespace kvo::ui {

// A multi-line text box that gives back exactly the text put into it. QPlainTextEdit's own text
// turns no-break spaces into spaces and line or paragraph separators into line feeds, and its text
// document breaks a line at CR LF, CR, LF and U+2029 alike. This box reads the characters of its
// document as they are, and remembers at each line break which break the text had, so that Text()
// gives back what SetText(), a paste or the keyboard put in. A break made with the Enter key, with or
// without Shift, is the box's own and reads as a line feed.
class PlainTextBox : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit PlainTextBox(QWidget* parent = nullptr);

    // The whole text, and the text of the selection, character for character.
    QString Text() const;
    QString SelectedText() const;

    // Replaces the whole text, as setPlainText does, keeping every character.
    void SetText(const QString& text);

    // Replaces the selection, or inserts at the caret, keeping every character; the caret then stands
    // after the inserted text.
    void InsertText(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void EditKeepingBreakRecords(const std::function<void()>& edit);
    QMimeData* createMimeDataFromSelection() const override;
    void insertFromMimeData(const QMimeData* source) override;
};

// The characters of a document from position `from` up to, not including, `to`; the break between
// two blocks reads as the break that InsertExactText recorded there, or as a line feed.
QString ExactText(const QTextDocument& document, int from, int to);

// Inserts a text at the cursor (replacing its selection), recording each line break the text holds.
void InsertExactText(QTextCursor& cursor, const QString& text);

} // namespace kvo::ui
