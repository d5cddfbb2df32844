#pragma once

#include <QPoint>
#include <cmath>
#include <optional>

namespace kvo {

// Mouse buttons as the frame's mouse events number them.
inline constexpr int vbLeftButton = 1;
inline constexpr int vbRightButton = 2;
inline constexpr int vbMiddleButton = 4;

// Whole twips from a pointer position: to the nearest whole number, a half to the even neighbour.
inline int RoundHalfToEven(double value) {
    const double lower = std::floor(value);
    const double fraction = value - lower;
    if (fraction < 0.5)
        return static_cast<int>(lower);
    if (fraction > 0.5)
        return static_cast<int>(lower) + 1;
    return std::fmod(lower, 2.0) == 0.0 ? static_cast<int>(lower) : static_cast<int>(lower) + 1;
}

// The soft keyboard's drag: the frame jumps by the displacement between the left button's press and
// its release (positions relative to the frame, in twips); other buttons do nothing. No bound applies.
class KeyboardDrag {
public:
    void MouseDown(int button, double x, double y) {
        if (button != vbLeftButton)
            return;
        DragStartX = RoundHalfToEven(x);
        DragStartY = RoundHalfToEven(y);
    }

    // The distance to move the frame, or nothing for another button.
    std::optional<QPoint> MouseUp(int button, double x, double y) {
        if (button != vbLeftButton)
            return std::nullopt;
        DragEndX = RoundHalfToEven(x);
        DragEndY = RoundHalfToEven(y);
        return QPoint(DragEndX - DragStartX, DragEndY - DragStartY);
    }

    int DragStartX = 0;
    int DragStartY = 0;
    int DragEndX = 0;
    int DragEndY = 0;
};

} // namespace kvo
