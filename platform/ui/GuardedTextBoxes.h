#pragma once

#include <QLineEdit>
#include <QPlainTextEdit>

class QMimeData;

namespace kvo::ui {

// Whether pasted or dropped data holds text to put into a text box. Data without text is what a paste
// meets when no program owns the clipboard (nothing copied yet on the display, or the program that
// copied has ended), and what a drop of a picture brings. The Qt 6.4 that the programs are built
// against reads the first entry of the data's list of formats, also when the list is empty, as soon
// as a multi-line box is asked to insert such data: the program would end.
bool HoldsText(const QMimeData* data);

// A multi-line text box that ignores a paste, a middle-click paste or a drop without text: nothing in
// the box changes and no undo step is added.
class GuardedPlainTextEdit : public QPlainTextEdit {
    Q_OBJECT

public:
    using QPlainTextEdit::QPlainTextEdit;

protected:
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
};

// A single-line text box that ignores a paste or a drop without text: QLineEdit would otherwise delete
// the selection on a paste of nothing, and move the caret to where an empty text was dropped.
class GuardedLineEdit : public QLineEdit {
    Q_OBJECT

public:
    using QLineEdit::QLineEdit;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};

} // namespace kvo::ui
