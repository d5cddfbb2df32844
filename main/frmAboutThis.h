#pragma once

#include "platform/ui/SingleWindow.h"

#include <QWidget>

class QLabel;

namespace kvo {

// The program's about box: name, credit line, description, version, date and the advertising contact.
// One instance (ShowWindow, Instance): created when first shown, brought forward unchanged while it is
// open.
class frmAboutThis : public QWidget, public ui::SingleInstanceWindow<frmAboutThis> {
    Q_OBJECT

public:
    explicit frmAboutThis(QWidget* parent = nullptr);
    ~frmAboutThis() override;

    // A click on the date line does nothing.
    void Label6_Click() {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QLabel* AddLabel(const char* name, const QString& text, int top, int height);

    QLabel* label6_ = nullptr;
};

} // namespace kvo
