#pragma once

#include "platform/ui/Twips.h"

#include <QRect>

namespace kvo {

// Controls on the tabs of Panel are designed in twips measured from the tab control's own top-left
// corner; in Qt a tab page starts below the strip of tabs, so the strip's height is taken off once here.
constexpr int PanelStripTwips = 360;

inline QRect PanelRect(int left, int top, int width, int height) {
    return ui::TwipsRect(left, top - PanelStripTwips, width, height);
}

} // namespace kvo
