#pragma once

#include <QString>
#include <span>

namespace kvo {

// The eight decoration templates; each holds the marker "<->" once, where the user's text goes.
inline const QString DecorationMarker = QStringLiteral("<->");
std::span<const char16_t* const> DecorationTemplates();

// The template with every occurrence of the marker replaced by the text; the inserted text is not
// searched again.
QString Decorate(int templateIndex, const QString& text);

// The text decorated with every template in order, the forms joined by CR LF CR LF (one blank line).
QString DecorateWithAll(const QString& text);

} // namespace kvo
