#pragma once

#include <QMargins>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <utility>

namespace kvo::ui {

// Centres a top-level window, its frame and title bar included, on the free area of its screen when it
// is first shown; later shows leave it where the user has put it. The window system tells the frame's
// size only once the window is on the screen, so the window is centred again when it learns it.
void CentreWhenFirstShown(QWidget* window);

// Where a window's frame goes (the position QWidget::move takes) so that the frame, made of a client
// area of `clientSize` and the window system's `frame` margins around it, is centred on `available`.
QPoint CentredFramePosition(const QRect& available, const QSize& clientSize, const QMargins& frame);

// The one open window of a secondary window class T (a base next to QWidget): ShowWindow creates it on
// first use and brings the open one forward afterwards, so a menu item never opens a second copy.
// The window is forgotten when it is destroyed; a window that closes itself and is deleted later calls
// Forget as it closes, so that the next ShowWindow makes a fresh window and never revives a dying one.
template <class T> class SingleInstanceWindow {
public:
    // The open window, or null.
    static T* Instance() { return instance_; }

    // Creates the window from `args` when none is open; then shows, raises and activates it.
    template <class... Args> static T* ShowWindow(Args&&... args) {
        return ShowInstance([&] { return new T(std::forward<Args>(args)...); });
    }

protected:
    // As ShowWindow, with the window made by make(), which returns null when the new window could not
    // open (it has already closed itself); then nothing is shown and null is returned.
    template <class Make> static T* ShowInstance(Make make) {
        if (!instance_) {
            T* made = make();
            if (!made)
                return nullptr;
            instance_ = made;
            QObject::connect(made, &QObject::destroyed, [made] { Forget(made); });
        }
        instance_->show();
        instance_->raise();
        instance_->activateWindow();
        return instance_;
    }

    static void Forget(const T* window) {
        if (instance_ == window)
            instance_ = nullptr;
    }

private:
    static inline T* instance_ = nullptr;
};

} // namespace kvo::ui
