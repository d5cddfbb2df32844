#include "main/DecorationTemplates.h"

#include <QStringList>

namespace kvo {
namespace {

constexpr const char16_t* Templates[] = {
    u"ヤo<->oοΟ",   // U+30E4 U+006F <-> U+006F U+03BF U+039F
    u"じ★ve<->☆じ", // U+3058 U+2605 U+0076 U+0065 <-> U+2606 U+3058
    u"︶ㄣ<->↘",    // U+FE36 U+3123 <-> U+2198
    u"じ┕<->┧",     // U+3058 U+2515 <-> U+2527
    u"㎏‰╰<->＇",   // U+338F U+2030 U+2570 <-> U+FF07
    u"▓<->▓",       // U+2593 <-> U+2593
    u"♀_/<->℡",     // U+2640 U+005F U+002F <-> U+2121
    u"ゅ★<->ǔ",     // U+3085 U+2605 <-> U+01D4
};

} // namespace

std::span<const char16_t* const> DecorationTemplates() {
    return Templates;
}

QString Decorate(int templateIndex, const QString& text) {
    return QString::fromUtf16(Templates[templateIndex]).replace(DecorationMarker, text);
}

QString DecorateWithAll(const QString& text) {
    QStringList forms;
    for (int index = 0; index < static_cast<int>(std::size(Templates)); ++index)
        forms.append(Decorate(index, text));
    return forms.join(QStringLiteral("\r\n\r\n"));
}

} // namespace kvo
