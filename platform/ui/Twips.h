#pragma once

#include <QRect>
#include <QSize>

namespace kvo::ui {

// Window geometry is designed in twips: 1440 to the inch, 15 to a pixel at 96 dots per inch. Qt's
// logical pixels are 96-dpi pixels, so high-dpi scaling stays with Qt.
constexpr int TwipsPerPixel = 15;

constexpr int Px(int twips) {
    return (twips >= 0 ? twips + TwipsPerPixel / 2 : twips - TwipsPerPixel / 2) / TwipsPerPixel;
}

constexpr int Twips(int pixels) {
    return pixels * TwipsPerPixel;
}

inline QRect TwipsRect(int left, int top, int width, int height) {
    return QRect(Px(left), Px(top), Px(width), Px(height));
}

inline QSize TwipsSize(int width, int height) {
    return QSize(Px(width), Px(height));
}

} // namespace kvo::ui
