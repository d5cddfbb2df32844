#pragma once

#include <QString>
#include <QWebEnginePage>

namespace kvo {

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

} // namespace kvo
