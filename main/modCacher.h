#pragma once

namespace kvo {

// True exactly while the main window's skin layout has been switched on (by the menu item or by the
// start-up restore); the skin selector applies skins only then.
extern bool SkinEnabled;

} // namespace kvo
