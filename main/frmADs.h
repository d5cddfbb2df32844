#pragma once

#include "main/AdBrowser.h"
#include "platform/ui/SingleWindow.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;
class QWebEngineView;

namespace kvo {

// The advertisement window: shows AD.htm of the update web host and enables "继  续" once the user has
// navigated within the page (the third navigation) and a document has completed after that.
// One instance (ShowWindow(mainWindow), Instance): created and loaded when first shown, brought forward
// while it is open. The main window is what "继  续" and the close box show.
// The browser control AD comes from AdBrowser.dll (LoadAdBrowser); when the library cannot be loaded,
// an empty box stands in its place and the close box still leads on.
class frmADs : public QWidget, public ui::SingleInstanceWindow<frmADs>, private AdBrowserEvents {
    Q_OBJECT

public:
    explicit frmADs(QWidget* mainWindow, QWidget* parent = nullptr);
    ~frmADs() override;

    qint16 NavCount() const { return navCount_; }
    bool AdClicked() const { return adClicked_; }
    // The browser's view and page; null when AdBrowser.dll could not be loaded.
    QWebEngineView* AD() const { return browser_ ? browser_->View() : nullptr; }
    AdBrowserPage* AdPage() const { return browser_ ? browser_->Page() : nullptr; }

    void Form_Load();
    void AD_BeforeNavigate2();
    void AD_DocumentComplete();
    void Command1_Click();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void ShowMainWindow();
    void BeforeNavigate2() override { AD_BeforeNavigate2(); }
    void DocumentComplete() override { AD_DocumentComplete(); }

    QPointer<QWidget> mainWindow_;
    QLabel* label1_ = nullptr;
    AdBrowser* browser_ = nullptr;
    QWidget* ad_ = nullptr; // the browser's widget, or the empty box in its place
    QLabel* label2_ = nullptr;
    QPushButton* command1_ = nullptr;

    qint16 navCount_ = 0;
    bool adClicked_ = false;
};

} // namespace kvo
