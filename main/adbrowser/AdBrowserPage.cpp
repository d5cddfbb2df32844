/*
 * Reports navigations and per-frame document loads for the advertisement browser. Each page
 * instance makes a random token, injects a load listener that logs it, and turns that exact
 * console message into DocumentComplete. Qt's own loadFinished is connected to the same signal for
 * the main document.
 */
#include "main/adbrowser/AdBrowserPage.h"

#include <QRandomGenerator>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

namespace kvo {
namespace {

// Appends four 64-bit random values in base 36, up to 13 digits each, to a fixed prefix.
QString RandomToken() {
    QString token = QStringLiteral("kvo-document-complete-");
    for (int i = 0; i < 4; ++i)
        token += QString::number(QRandomGenerator::system()->generate64(), 36);
    return token;
}

} // namespace

AdBrowserPage::AdBrowserPage(QObject* parent) : QWebEnginePage(parent), completeToken_(RandomToken()) {
    QWebEngineScript reporter;
    reporter.setName(QStringLiteral("kvo-document-complete"));
    reporter.setWorldId(QWebEngineScript::ApplicationWorld);
    reporter.setInjectionPoint(QWebEngineScript::DocumentCreation);
    reporter.setRunsOnSubFrames(true);
    reporter.setSourceCode(
        QStringLiteral("window.addEventListener('load', function () { console.log('%1'); });")
            .arg(completeToken_));
    scripts().insert(reporter);
    // The main document's end is also reported when it failed and an error page shows instead.
    connect(this, &QWebEnginePage::loadFinished, this, &AdBrowserPage::DocumentComplete);
}

bool AdBrowserPage::acceptNavigationRequest(const QUrl&, NavigationType, bool) {
    emit BeforeNavigate2();
    return true;
}

void AdBrowserPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                             int lineNumber, const QString& sourceId) {
    // Only an exact match counts; every other message goes to the base class's normal handling.
    if (message == completeToken_) {
        emit DocumentComplete();
        return;
    }
    QWebEnginePage::javaScriptConsoleMessage(level, message, lineNumber, sourceId);
}

} // namespace kvo
