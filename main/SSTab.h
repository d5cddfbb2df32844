#pragma once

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
    void SetTab(int tab) { setCurrentIndex(tab); }

    // Adds a tab with an empty page, which the tab's owner fills with controls at fixed places.
    QWidget* AddPage(const QString& caption);

signals:
    void Click(int previousTab);

private:
    int previousTab_ = -1;
};

} // namespace kvo
