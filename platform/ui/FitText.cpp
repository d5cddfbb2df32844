/*
 * Shrinks a label's font one pixel at a time until its text fits the label or the size reaches a
 * floor.
 */
#include "platform/ui/FitText.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>

namespace kvo::ui {

bool TextFitsLabel(const QLabel* label) {
    if (label->wordWrap())
        return label->heightForWidth(label->width()) <= label->height();
    const QRect box = label->contentsRect();
    const QFontMetrics metrics = label->fontMetrics();
    return metrics.horizontalAdvance(label->text()) <= box.width() && metrics.height() <= box.height();
}

void FitLabelFont(QLabel* label, int smallestPixels) {
    QFont font = label->font();
    int pixels = QFontInfo(font).pixelSize();
    // Example: a 12-pixel font with smallestPixels 8 tries 11, 10, 9 and 8 at most, measuring
    // again after each setFont.
    while (pixels > smallestPixels && !TextFitsLabel(label)) {
        font.setPixelSize(--pixels);
        label->setFont(font);
    }
}

} // namespace kvo::ui
