#pragma once

#include <QPointer>
#include <QTabWidget>

namespace kvo {

// The tab control of the main window and of the soft keyboard: a tab widget whose current tab is the
// property Tab, and which reports a change of tab as Click with the tab that was current before.
class SSTab : public QTabWidget {
    Q_OBJECT
    Q_PROPERTY(int Tab READ Tab WRITE SetTab)

public:
    explicit SSTab(QWidget* parent = nullptr);

    int Tab() const { return currentIndex(); }

    // Makes a tab current from code (a menu item, a button): the focus stays with its control instead
    // of following into the new page. When that control's page goes out of view, the strip of tabs
    // holds the focus for it quietly, without a focus event to either, and gives it back the same way
    // when a later SetTab shows the page again; the control loses the focus only when the user moves it
    // on to another control or picks a tab in the strip.
    void SetTab(int tab);

    // Adds a tab with an empty page, which the tab's owner fills with controls at fixed places.
    QWidget* AddPage(const QString& caption);

signals:
    void Click(int previousTab);

private:
    // The control whose focus the strip holds, if any.
    void HoldFocus(QWidget* control);
    void GiveBackFocus();
    void ReleaseHeldFocus();

    int previousTab_ = -1;
    bool settingTab_ = false;
    QPointer<QWidget> heldFocus_;
};

} // namespace kvo
