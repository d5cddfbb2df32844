#pragma once

#include <QtGlobal>

namespace kvo {

// The local version numbers of the main program and the data library, set by the main window's load
// and compared with the server's version pages by the start-up update check.
inline qint16 MainVersion = 0;
inline qint16 DataVersion = 0;

} // namespace kvo
