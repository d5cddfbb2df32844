#pragma once

#include "platform/ui/SingleWindow.h"

#include <QWidget>

class QPlainTextEdit;
class QPushButton;

namespace kvo {

// The signature reader: a built-in collection of sample signatures in the look-alike style, to read and
// copy from. The text box is editable, but nothing typed survives closing the reader.
// One instance (ShowWindow, Instance): created with the built-in text when first shown, brought forward
// unchanged while it is open.
class frmReader : public QWidget, public ui::SingleInstanceWindow<frmReader> {
    Q_OBJECT

public:
    // The built-in collection, decoded from its code page 936 resource.
    static QString BuiltInText();

    explicit frmReader(QWidget* parent = nullptr);
    ~frmReader() override;

    void Command1_Click();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QPlainTextEdit* text1_ = nullptr;
    QPushButton* command1_ = nullptr;
};

} // namespace kvo
