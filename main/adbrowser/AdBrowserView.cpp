// AdBrowser.dll's browser control: a web engine view with the advertisement page, and the library's
// one entry that makes it.
#include "main/AdBrowser.h"
#include "main/adbrowser/AdBrowserPage.h"

#include <QUrl>
#include <QWebEngineView>

namespace kvo {
namespace {

class AdBrowserView : public QWebEngineView, public AdBrowser {
public:
    AdBrowserView(QWidget* parent, AdBrowserEvents* events) : QWebEngineView(parent) {
        setObjectName(QStringLiteral("AD"));
        page_ = new AdBrowserPage(this);
        setPage(page_);
        connect(page_, &AdBrowserPage::BeforeNavigate2, this, [events] { events->BeforeNavigate2(); });
        connect(page_, &AdBrowserPage::DocumentComplete, this, [events] { events->DocumentComplete(); });
    }

    QWidget* Control() override { return this; }
    void Navigate(const QUrl& address) override { load(address); }
    QWebEngineView* View() override { return this; }
    AdBrowserPage* Page() override { return page_; }

private:
    AdBrowserPage* page_ = nullptr;
};

} // namespace
} // namespace kvo

extern "C" Q_DECL_EXPORT kvo::AdBrowser* KvoCreateAdBrowser1(QWidget* parent, kvo::AdBrowserEvents* events) {
    return new kvo::AdBrowserView(parent, events);
}
