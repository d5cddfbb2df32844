#pragma once

#include <QString>

namespace kvo {

// Simplified <-> traditional Chinese through the system's ANSI string mapping. The output's ANSI form
// has exactly the length of the input's: bytes the mapping does not write stay spaces, so a failing
// mapping gives spaces, and each character outside the ANSI code page comes back as one "?", invisible
// format characters included: no character vanishes.
QString ToTraditional(const QString& text);
QString ToSimplified(const QString& text);

} // namespace kvo
