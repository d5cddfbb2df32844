#include "main/modSimpTrad.h"

#include "platform/codepage/AnsiCodePage.h"
#include "platform/codepage/LCMapString.h"

#include <QByteArray>

namespace kvo {
namespace {

QString MapThroughAnsi(const QString& text, codepage::DWORD flags) {
    const QByteArray ansi = codepage::ToAnsi(text);
    const int length = codepage::lstrlenA(ansi.constData());
    QByteArray buffer(length, ' ');
    // Only the bytes left in the buffer count; the return value is not used.
    codepage::LCMapStringA(codepage::LocaleChinesePrc, flags, ansi.constData(), length, buffer.data(),
                           length);
    return codepage::FromAnsi(buffer);
}

} // namespace

QString ToTraditional(const QString& text) {
    return MapThroughAnsi(text, codepage::LCMAP_TRADITIONAL_CHINESE);
}

QString ToSimplified(const QString& text) {
    return MapThroughAnsi(text, codepage::LCMAP_SIMPLIFIED_CHINESE);
}

} // namespace kvo
