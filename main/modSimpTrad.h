#pragma once

#include <QString>

namespace kvo {

// Simplified <-> traditional Chinese through the system's ANSI string mapping. The output's ANSI form
// has exactly the length of the input's: bytes the mapping does not write stay spaces, so a failing
// mapping gives spaces, and characters outside the ANSI code page come back as "?".
QString ToTraditional(const QString& text);
QString ToSimplified(const QString& text);

} // namespace kvo
