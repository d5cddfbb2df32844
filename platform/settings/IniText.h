#pragma once
// The text of a settings file, in the INI form that QSettings (IniFormat) reads and writes, so that a
// store written by an earlier version of the programs, by hand or by any Qt program reads the same, and
// a store we write reads the same in them. No file is touched here; Settings.cpp reads and writes it.
//
// The form, as QSettings has it:
// - "[section]" lines and "key=value" lines; keys before the first section line, and under
//   "[General]", have no section. A key is stored as "section/key".
// - Keys and section names are trimmed and may be percent-encoded: "%XX" a character up to U+00FF,
//   "%UXXXX" any other, "\" a "/" (a deeper key); "[%General]" is a section really named General.
// - A value runs to the end of its line; blanks around it are dropped unless it is in double quotes.
//   Outside quotes ";" starts a comment and "," separates the items of a list. Backslash escapes:
//   \a \b \f \n \r \t \v \" \' \? \\, \xHH.., \ooo, and a backslash at the end of a line joins the
//   next line to it. Text is UTF-8.
// - A value that starts with "@" carries a type: "@@..." is text starting with "@", "@String(...)" text
//   with a NUL in it, "@ByteArray(...)" bytes, "@Invalid()" no value; others (@Variant, @Rect, ...)
//   are values of types that are no text.
// - A line without "=" is passed over; a later line with the same key wins.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <variant>
#include <vector>

namespace kvo::settings {

class IniText {
public:
    // Reads `text` as QSettings reads a file.
    static IniText Parse(QByteArrayView text);

    // The value under `key` ("section/key", slashes as QSettings takes them), as QSettings::value
    // gives it: a QString, a QStringList for a list, a QByteArray for bytes; no value (an invalid
    // QVariant) when the key is absent or holds a value of a type that is no text.
    QVariant Value(const QString& key) const;
    // Sets the text under `key`; every other key keeps its value.
    void SetValue(const QString& key, const QString& value);

    // The whole text: sections in the order they were first met, keys in theirs, new ones last.
    QByteArray Text() const;

private:
    // A value as the file holds it, escapes undone but its type not yet read: one text, or the texts
    // of a list.
    using Stored = std::variant<QString, QStringList>;
    struct Entry {
        QString key;
        Stored value;
    };
    std::vector<Entry> entries_;

    Entry* Find(const QString& key);
    const Entry* Find(const QString& key) const;
    void Set(const QString& key, Stored value);
};

} // namespace kvo::settings
