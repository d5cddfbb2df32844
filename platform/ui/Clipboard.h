#pragma once

#include <QString>

namespace kvo::ui {

// The system clipboard in its standard text format.
void SetClipboardText(const QString& text);
QString ClipboardText();

} // namespace kvo::ui
