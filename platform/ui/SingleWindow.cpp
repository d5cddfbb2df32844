#include "platform/ui/SingleWindow.h"

#include <QEvent>
#include <QScreen>
#include <QWindow>

namespace kvo::ui {
namespace {

// The margins that the window system draws around a window's client area; none before it knows them.
QMargins FrameMargins(const QWidget* window) {
    const QWindow* handle = window->windowHandle();
    return handle ? handle->frameMargins() : QMargins();
}

// The events that come once a window is on the screen: the window manager has framed it by the time it
// is painted, activated, or moved by its frame.
bool MayFollowTheFrame(QEvent::Type type) {
    return type == QEvent::Paint || type == QEvent::WindowActivate || type == QEvent::Move ||
           type == QEvent::Resize;
}

// Centres a window at its first show, and once more when the window system then reports the frame it
// has put around the window. The show event reaches a filter before the window's own handler, while
// the window is still invisible, so the first move is never seen.
class FirstShowCentring : public QObject {
public:
    explicit FirstShowCentring(QWidget* window) : QObject(window), window_(window) {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != window_)
            return false;
        if (event->type() == QEvent::Show && !shown_) {
            shown_ = true;
            Centre(FrameMargins(window_));
        } else if (shown_ && MayFollowTheFrame(event->type())) {
            // The window manager has put its frame around the window; the user has not moved it yet.
            if (const QMargins frame = FrameMargins(window_); frame != usedFrame_)
                Centre(frame);
        }
        return false;
    }

private:
    void Centre(const QMargins& frame) {
        usedFrame_ = frame;
        if (const QScreen* screen = window_->screen())
            window_->move(CentredFramePosition(screen->availableGeometry(), window_->size(), frame));
        if (!frame.isNull())
            Finish(); // the frame is known: later moves are the user's
    }

    void Finish() {
        window_->removeEventFilter(this);
        deleteLater();
    }

    QWidget* window_;
    bool shown_ = false;
    QMargins usedFrame_;
};

} // namespace

void CentreWhenFirstShown(QWidget* window) {
    new FirstShowCentring(window);
}

QPoint CentredFramePosition(const QRect& available, const QSize& clientSize, const QMargins& frame) {
    const QSize frameSize = clientSize.grownBy(frame);
    return available.topLeft() +
           QPoint((available.width() - frameSize.width()) / 2, (available.height() - frameSize.height()) / 2);
}

} // namespace kvo::ui
