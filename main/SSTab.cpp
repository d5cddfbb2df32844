#include "main/SSTab.h"

namespace kvo {

SSTab::SSTab(QWidget* parent) : QTabWidget(parent) {
    connect(this, &QTabWidget::currentChanged, this, [this](int index) {
        const int previous = previousTab_;
        previousTab_ = index;
        // The first page added makes a tab current; that is set-up, not a user's click.
        if (previous >= 0)
            emit Click(previous);
    });
}

QWidget* SSTab::AddPage(const QString& caption) {
    auto* page = new QWidget;
    addTab(page, caption);
    return page;
}

} // namespace kvo
