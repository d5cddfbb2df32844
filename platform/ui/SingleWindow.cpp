#include "platform/ui/SingleWindow.h"

#include <QEvent>
#include <QScreen>

namespace kvo::ui {
namespace {

// Watches a window for its first show. The show event reaches a filter before the window's own
// handler, while the window is still invisible, so the move is never seen.
class FirstShowCentring : public QObject {
public:
    explicit FirstShowCentring(QWidget* window) : QObject(window), window_(window) {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_ && event->type() == QEvent::Show) {
            window_->removeEventFilter(this);
            if (const QScreen* screen = window_->screen())
                window_->move(screen->availableGeometry().center() - window_->rect().center());
            deleteLater();
        }
        return false;
    }

private:
    QWidget* window_;
};

} // namespace

void CentreWhenFirstShown(QWidget* window) {
    new FirstShowCentring(window);
}

} // namespace kvo::ui
