#pragma once

#include "main/ConverterClient.h"
#include "platform/ui/PlainTextBox.h"

#include <QObject>
#include <QString>

class QGroupBox;
class QLabel;
class QPushButton;

namespace kvo {

// Tab 0, the look-alike conversion: Source (with its prompt while empty and unfocused), Result, and
// the buttons convert (Command1), copy (Command2) and clear (Command3), with the notice Label16.
class LookAlikeTab : public QObject {
    Q_OBJECT

public:
    static const QString SourcePlaceholder;

    explicit LookAlikeTab(QWidget* tabPage, QObject* parent = nullptr);

    ui::PlainTextBox* Source() const { return source_; }
    ui::PlainTextBox* Result() const { return result_; }
    QPushButton* Command1() const { return command1_; }
    QPushButton* Command2() const { return command2_; }
    QPushButton* Command3() const { return command3_; }

    // The window's conversion object; the window's unload releases it.
    ConverterClient& Converter() { return converter_; }

    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Source_GotFocus();
    void Source_LostFocus();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QGroupBox* frame1_ = nullptr;
    ui::PlainTextBox* source_ = nullptr;
    QGroupBox* frame2_ = nullptr;
    ui::PlainTextBox* result_ = nullptr;
    QPushButton* command1_ = nullptr;
    QPushButton* command2_ = nullptr;
    QPushButton* command3_ = nullptr;
    QLabel* label16_ = nullptr;
    ConverterClient converter_;
};

} // namespace kvo
