#include "platform/codepage/AnsiCodePage.h"

#include <QtGlobal>
#include <cstring>
#include <memory>
#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>

namespace kvo::codepage {
namespace {

constexpr char ConverterName[] = "windows-936-2000";

struct ConverterCloser {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

// Undefined byte sequences read as "?", like the code page's default character on the way to ANSI.
void QuestionMarkToUnicode(const void*, UConverterToUnicodeArgs* args, const char*, int32_t,
                           UConverterCallbackReason reason, UErrorCode* error) {
    if (reason > UCNV_IRREGULAR)
        return; // reset, close and clone carry no bytes
    *error = U_ZERO_ERROR;
    const UChar questionMark = u'?';
    ucnv_cbToUWriteUChars(args, &questionMark, 1, 0, error);
}

// Every character that the code page cannot hold becomes "?", as the code page's default character.
// ICU's own substitution would drop those that Unicode calls default-ignorable (the soft hyphen, the
// variation selectors, the zero-width characters and others), so that they would vanish from the text.
void QuestionMarkFromUnicode(const void*, UConverterFromUnicodeArgs* args, const UChar*, int32_t, UChar32,
                             UConverterCallbackReason reason, UErrorCode* error) {
    if (reason > UCNV_IRREGULAR)
        return; // reset, close and clone carry no characters
    *error = U_ZERO_ERROR;
    ucnv_cbFromUWriteBytes(args, "?", 1, 0, error);
}

Converter OpenConverter() {
    UErrorCode error = U_ZERO_ERROR;
    Converter converter(ucnv_open(ConverterName, &error));
    if (U_FAILURE(error) || !converter) {
        qWarning("code page 936: ICU converter %s is not available: %s", ConverterName, u_errorName(error));
        return nullptr;
    }
    ucnv_setFromUCallBack(converter.get(), QuestionMarkFromUnicode, nullptr, nullptr, nullptr, &error);
    ucnv_setToUCallBack(converter.get(), QuestionMarkToUnicode, nullptr, nullptr, nullptr, &error);
    if (U_FAILURE(error)) {
        qWarning("code page 936: cannot set up the converter: %s", u_errorName(error));
        return nullptr;
    }
    return converter;
}

} // namespace

QByteArray ToAnsi(const QString& text) {
    if (text.isEmpty())
        return {};
    Converter converter = OpenConverter();
    if (!converter)
        return QByteArray(text.size(), '?');
    const auto* source = reinterpret_cast<const UChar*>(text.utf16());
    const auto sourceLength = static_cast<int32_t>(text.size());
    // At most two bytes per UTF-16 unit in this code page.
    QByteArray bytes(2 * text.size(), Qt::Uninitialized);
    UErrorCode error = U_ZERO_ERROR;
    const int32_t written = ucnv_fromUChars(converter.get(), bytes.data(), static_cast<int32_t>(bytes.size()),
                                            source, sourceLength, &error);
    if (U_FAILURE(error) && error != U_STRING_NOT_TERMINATED_WARNING) {
        qWarning("code page 936: conversion to ANSI failed: %s", u_errorName(error));
        return QByteArray(text.size(), '?');
    }
    bytes.truncate(written);
    return bytes;
}

QString FromAnsi(const QByteArray& bytes) {
    if (bytes.isEmpty())
        return {};
    Converter converter = OpenConverter();
    if (!converter)
        return QString(bytes.size(), u'?');
    // Never more UTF-16 units than bytes in this code page.
    QString text(bytes.size(), Qt::Uninitialized);
    UErrorCode error = U_ZERO_ERROR;
    const int32_t written = ucnv_toUChars(converter.get(), reinterpret_cast<UChar*>(text.data()),
                                          static_cast<int32_t>(text.size()), bytes.constData(),
                                          static_cast<int32_t>(bytes.size()), &error);
    if (U_FAILURE(error) && error != U_STRING_NOT_TERMINATED_WARNING) {
        qWarning("code page 936: conversion from ANSI failed: %s", u_errorName(error));
        return QString(bytes.size(), u'?');
    }
    text.truncate(written);
    return text;
}

int lstrlenA(const char* text) {
    return text ? static_cast<int>(std::strlen(text)) : 0;
}

} // namespace kvo::codepage
