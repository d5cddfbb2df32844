#include "main/SSTab.h"

#include <QApplication>
#include <QFocusEvent>
#include <QTabBar>

namespace kvo {

SSTab::SSTab(QWidget* parent) : QTabWidget(parent) {
    connect(this, &QTabWidget::currentChanged, this, [this](int index) {
        const int previous = previousTab_;
        previousTab_ = index;
        // A tab picked in the strip takes the focus from the control it was held for.
        if (!settingTab_)
            ReleaseHeldFocus();
        // The first page added makes a tab current; that is set-up, not a user's click.
        if (previous >= 0)
            emit Click(previous);
    });
    // The focus moves on from the strip that holds it to a control of the window: to another control,
    // and the control it was held for has now lost it; to that control itself, and nothing is held
    // any more. Another window taking the focus gives it back here later.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        if (!heldFocus_ || old != tabBar() || !now || now->window() != window())
            return;
        if (now == heldFocus_)
            heldFocus_.clear();
        else
            ReleaseHeldFocus();
    });
}

void SSTab::SetTab(int tab) {
    QWidget* focus = window()->focusWidget();
    if (tab != currentIndex() && focus && currentWidget() && currentWidget()->isAncestorOf(focus))
        HoldFocus(focus);
    settingTab_ = true;
    setCurrentIndex(tab);
    settingTab_ = false;
    GiveBackFocus();
}

QWidget* SSTab::AddPage(const QString& caption) {
    auto* page = new QWidget;
    addTab(page, caption);
    return page;
}

void SSTab::HoldFocus(QWidget* control) {
    heldFocus_ = control;
    // Qt sends no focus events for a move without a reason.
    tabBar()->setFocus(Qt::NoFocusReason);
}

void SSTab::GiveBackFocus() {
    if (!heldFocus_ || window()->focusWidget() != tabBar() || !currentWidget()->isAncestorOf(heldFocus_) ||
        !heldFocus_->isVisibleTo(currentWidget()) || !heldFocus_->isEnabled())
        return;
    QWidget* control = heldFocus_;
    heldFocus_.clear();
    control->setFocus(Qt::NoFocusReason);
}

void SSTab::ReleaseHeldFocus() {
    if (!heldFocus_)
        return;
    QWidget* control = heldFocus_;
    heldFocus_.clear();
    QFocusEvent focusOut(QEvent::FocusOut, Qt::OtherFocusReason);
    QCoreApplication::sendEvent(control, &focusOut);
}

} // namespace kvo
