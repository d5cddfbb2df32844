#pragma once

#include <QWidget>

class QLabel;

namespace kvo {

// The program's about box: name, credit line, description, version, date and the advertising contact.
class frmAboutThis : public QWidget {
    Q_OBJECT

public:
    // The one instance: created when first shown, brought forward unchanged while it is open.
    static frmAboutThis* ShowWindow();
    static frmAboutThis* Instance();

    explicit frmAboutThis(QWidget* parent = nullptr);
    ~frmAboutThis() override;

    // A click on the date line does nothing.
    void Label6_Click() {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QLabel* AddLabel(const char* name, const QString& text, int top, int height);

    QLabel* label6_ = nullptr;
    bool centred_ = false;

    static frmAboutThis* instance_;
};

} // namespace kvo
