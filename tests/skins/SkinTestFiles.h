#pragma once

#include "platform/ui/MessageBox.h"
#include "tests/support/TestEnvironment.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>

namespace kvo::test {

// The bytes of a picture of one colour in the given format ("PNG" or "JPEG").
inline QByteArray PictureBytes(QColor color, QSize size = QSize(636, 536), const char* format = "PNG") {
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Whether two colours are the same but for JPEG's rounding.
inline bool NearColor(QRgb a, QColor b) {
    return qAbs(qRed(a) - b.red()) <= 8 && qAbs(qGreen(a) - b.green()) <= 8 && qAbs(qBlue(a) - b.blue()) <= 8;
}

inline bool SameMessage(const ui::MessageBoxCall& call, const QString& text, ui::MsgIcon icon,
                        const QString& title) {
    return call.text == text && call.icon == icon && call.buttons == ui::MsgButtons::Ok &&
           call.title == title;
}

} // namespace kvo::test
