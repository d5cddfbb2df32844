#pragma once

#include <QWidget>

class QPlainTextEdit;
class QPushButton;

namespace kvo {

// The signature reader: a built-in collection of sample signatures in the look-alike style, to read and
// copy from. The text box is editable, but nothing typed survives closing the reader.
class frmReader : public QWidget {
    Q_OBJECT

public:
    // The one instance: created with the built-in text when first shown, brought forward unchanged while
    // it is open.
    static frmReader* ShowWindow();
    static frmReader* Instance();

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

    static frmReader* instance_;
};

} // namespace kvo
