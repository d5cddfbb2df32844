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
        } else if (shown_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
            // A frame put around the window moves its client area; the user has not touched it yet.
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
