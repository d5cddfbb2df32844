#pragma once

#include "main/KeyboardDrag.h"

#include <QObject>

class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace kvo {

class SSTab;
struct SymbolKey;

// The symbol soft keyboard on the first tab: the button "符号" (Command4) and the movable frame
// Keyboard with the key tabs SSTab2, 116 keys, close (Command5), pin (Command130) and a hint (Label15).
// Keys type into Result at its selection; a click into Result hides the keyboard unless it is pinned.
class SoftKeyboard : public QObject {
    Q_OBJECT

public:
    SoftKeyboard(QWidget* tabPage, QPlainTextEdit* result, QObject* parent = nullptr);

    bool AutoHideKeyboard() const { return autoHideKeyboard_; }
    void SetAutoHideKeyboard(bool autoHide) { autoHideKeyboard_ = autoHide; }

    QGroupBox* Keyboard() const { return keyboard_; }
    QPushButton* Command4() const { return command4_; }
    const KeyboardDrag& Drag() const { return drag_; }

    void Command4_Click();
    void Command5_Click();
    void Command130_Click();
    void Result_Click();
    void Key_Click(const SymbolKey& key);
    void Keyboard_MouseDown(int button, int shift, double x, double y);
    void Keyboard_MouseUp(int button, int shift, double x, double y);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateKeys();
    void PlaceKeyboard();

    QPlainTextEdit* result_;
    // Kept apart from result_: while the box is destroyed its viewport still sends events here, and
    // the half-destroyed box must not be asked for it then.
    QWidget* resultViewport_ = nullptr;
    QPushButton* command4_ = nullptr;
    QGroupBox* keyboard_ = nullptr;
    SSTab* sstab2_ = nullptr;
    QPushButton* command5_ = nullptr;
    QPushButton* command130_ = nullptr;
    QLabel* label15_ = nullptr;

    bool autoHideKeyboard_ = false;
    KeyboardDrag drag_;
    // Whether the mouse's buttons went down on the frame itself rather than on one of its controls.
    bool frameHoldsMouse_ = false;
    // The frame's place in its container, in twips, so that drags add up without rounding.
    int left_ = 0;
    int top_ = 0;
};

} // namespace kvo
