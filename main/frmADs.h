#pragma once

#include "platform/ui/SingleWindow.h"

#include <QPointer>
#include <QWebEnginePage>
#include <QWidget>

class QLabel;
class QPushButton;
class QWebEngineView;

namespace kvo {

// Qt WebEngine's set-up, called by main() and by the tests before the QApplication exists: the browser
// shares OpenGL contexts with the widgets, and Chromium's sandbox is off when the program runs as root,
// where Chromium refuses to start with it.
void PrepareWebEngine();

// The advertisement browser's page. It reports the two events the advertisement window counts:
// every navigation the browser begins (sub-frames included, never refused) and every document or frame
// that has finished loading. Qt reports load ends only for the main frame, so a small script in an
// isolated world reports each frame's load event through a console message carrying a random token
// that the page's own scripts cannot see.
class AdBrowserPage : public QWebEnginePage {
    Q_OBJECT

public:
    explicit AdBrowserPage(QObject* parent = nullptr);

signals:
    void BeforeNavigate2();
    void DocumentComplete();

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int lineNumber,
                                  const QString& sourceId) override;

private:
    QString completeToken_;
};

// The advertisement window: shows AD.htm of the update web host and enables "继  续" once the user has
// navigated within the page (the third navigation) and a document has completed after that.
// One instance (ShowWindow(mainWindow), Instance): created and loaded when first shown, brought forward
// while it is open. The main window is what "继  续" and the close box show.
class frmADs : public QWidget, public ui::SingleInstanceWindow<frmADs> {
    Q_OBJECT

public:
    explicit frmADs(QWidget* mainWindow, QWidget* parent = nullptr);
    ~frmADs() override;

    qint16 NavCount() const { return navCount_; }
    bool AdClicked() const { return adClicked_; }
    QWebEngineView* AD() const { return ad_; }
    AdBrowserPage* AdPage() const { return page_; }

    void Form_Load();
    void AD_BeforeNavigate2();
    void AD_DocumentComplete();
    void Command1_Click();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void ShowMainWindow();

    QPointer<QWidget> mainWindow_;
    QLabel* label1_ = nullptr;
    QWebEngineView* ad_ = nullptr;
    AdBrowserPage* page_ = nullptr;
    QLabel* label2_ = nullptr;
    QPushButton* command1_ = nullptr;

    qint16 navCount_ = 0;
    bool adClicked_ = false;
};

} // namespace kvo
