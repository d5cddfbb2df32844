#pragma once

#include "platform/ui/PlainTextBox.h"

#include <QList>
#include <QObject>

class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace kvo {

class SSTab;

// Tab 3, the decoration templates: Text5 in, the option group o1..o8 and oa ("都试一试!"), "马上美化"
// (Command128), Text6 out; and the button "符号美化" (Command131) on tab 0, which carries Result over.
class DecorationTab : public QObject {
    Q_OBJECT

public:
    DecorationTab(QWidget* tabPage, SSTab* panel, QWidget* firstTabPage, ui::PlainTextBox* result,
                  QObject* parent = nullptr);

    ui::PlainTextBox* Text5() const { return text5_; }
    ui::PlainTextBox* Text6() const { return text6_; }
    QPushButton* Command131() const { return command131_; }

    void Command128_Click();
    void Command131_Click();

private:
    SSTab* panel_;
    ui::PlainTextBox* result_;
    QGroupBox* frame7_ = nullptr;
    ui::PlainTextBox* text5_ = nullptr;
    QGroupBox* frame8_ = nullptr;
    ui::PlainTextBox* text6_ = nullptr;
    QGroupBox* frame13_ = nullptr;
    QList<QRadioButton*> templateOptions_; // o1..o8
    QRadioButton* oa_ = nullptr;
    QPushButton* command128_ = nullptr;
    QLabel* label1_ = nullptr;
    QPushButton* command131_ = nullptr;
};

} // namespace kvo
