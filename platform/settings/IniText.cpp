#include "platform/settings/IniText.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <optional>
#include <utility>

namespace kvo::settings {
namespace {

constexpr char HexDigits[] = "0123456789ABCDEF";

// Blanks between lines and around a line.
bool IsLineSpace(char ch) {
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r';
}

// The characters that end or change the reading of a line.
bool IsLineSpecial(char ch) {
    return ch == '\n' || ch == '\r' || ch == '"' || ch == ';' || ch == '=' || ch == '\\';
}

bool IsHexDigit(char ch) {
    return (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F');
}

int HexValue(char ch) {
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    if (ch >= 'a' && ch <= 'f')
        return ch - 'a' + 10;
    return ch - 'A' + 10;
}

bool EqualsNoCase(QByteArrayView text, QByteArrayView other) {
    return text.size() == other.size() && text.toByteArray().toLower() == other.toByteArray().toLower();
}

// Finds the next logical line from `position` on: a comment line is passed over, a ";" outside quotes
// ends the line, a line break inside quotes or after a backslash belongs to it. `equals` is where its
// first "=" outside quotes stands, or -1. False at the end of the text.
bool ReadLine(QByteArrayView data, qsizetype& position, qsizetype& lineStart, qsizetype& lineLength,
              qsizetype& equals) {
    const qsizetype size = data.size();
    bool inQuotes = false;
    equals = -1;
    lineStart = position;
    while (lineStart < size && IsLineSpace(data[lineStart]))
        ++lineStart;

    qsizetype i = lineStart;
    while (i < size) {
        char ch = data[i];
        while (!IsLineSpecial(ch)) {
            if (++i == size)
                goto lineEnded;
            ch = data[i];
        }
        ++i;
        if (ch == '=') {
            if (!inQuotes && equals == -1)
                equals = i - 1;
        } else if (ch == '\n' || ch == '\r') {
            if (i == lineStart + 1) {
                ++lineStart;
            } else if (!inQuotes) {
                --i;
                goto lineEnded;
            }
        } else if (ch == '\\') {
            if (i < size) {
                const char escaped = data[i++];
                if (i < size) {
                    const char next = data[i];
                    if ((escaped == '\n' && next == '\r') || (escaped == '\r' && next == '\n'))
                        ++i;
                }
            }
        } else if (ch == '"') {
            inQuotes = !inQuotes;
        } else { // ';'
            if (i == lineStart + 1) {
                while (i < size && data[i] != '\n' && data[i] != '\r')
                    ++i;
                while (i < size && IsLineSpace(data[i]))
                    ++i;
                lineStart = i;
            } else if (!inQuotes) {
                --i;
                goto lineEnded;
            }
        }
    }
lineEnded:
    position = i;
    lineLength = i - lineStart;
    return lineLength > 0;
}

// A key or section name of the file: UTF-8, "\" for "/", "%XX" and "%UXXXX" for a character.
QString UnescapeKey(QByteArrayView key) {
    const QString decoded = QString::fromUtf8(key);
    const qsizetype size = decoded.size();
    QString result;
    result.reserve(size);
    qsizetype i = 0;
    while (i < size) {
        const QChar ch = decoded[i];
        if (ch == u'\\') {
            result += u'/';
            ++i;
            continue;
        }
        if (ch != u'%' || i == size - 1) {
            result += ch;
            ++i;
            continue;
        }
        qsizetype firstDigit = i + 1;
        int digits = 2;
        if (decoded[i + 1] == u'U') {
            ++firstDigit;
            digits = 4;
        }
        bool ok = false;
        const ushort code = firstDigit + digits <= size
                                ? QStringView(decoded).sliced(firstDigit, digits).toUShort(&ok, 16)
                                : 0;
        if (!ok) {
            result += u'%';
            ++i;
            continue;
        }
        result += QChar(code);
        i = firstDigit + digits;
    }
    return result;
}

QByteArray EscapeKey(const QString& key) {
    QByteArray result;
    result.reserve(key.size() * 3 / 2);
    for (const QChar qch : key) {
        uint ch = qch.unicode();
        if (ch == '/') {
            result += '\\';
        } else if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
                   ch == '_' || ch == '-' || ch == '.') {
            result += char(ch);
        } else if (ch <= 0xFF) {
            result += '%';
            result += HexDigits[ch / 16];
            result += HexDigits[ch % 16];
        } else {
            result += "%U";
            char code[4];
            for (int j = 3; j >= 0; --j) {
                code[j] = HexDigits[ch % 16];
                ch >>= 4;
            }
            result.append(code, 4);
        }
    }
    return result;
}

void ChopTrailingBlanks(QString& text, qsizetype limit) {
    qsizetype n = text.size() - 1;
    while (n >= limit && (text[n] == u' ' || text[n] == u'\t'))
        text.truncate(n--);
}

// The value part of a line, escapes undone: one text, or the items of a list when a "," stands
// outside quotes. Blanks before an item are dropped, and so are blanks after it unless it was quoted or
// they were escaped; a value that ends inside an escape keeps them.
std::variant<QString, QStringList> UnescapeValue(QByteArrayView value) {
    static const char simpleEscapes[][2] = {{'a', '\a'}, {'b', '\b'},  {'f', '\f'}, {'n', '\n'},
                                            {'r', '\r'}, {'t', '\t'},  {'v', '\v'}, {'"', '"'},
                                            {'?', '?'},  {'\'', '\''}, {'\\', '\\'}};
    const qsizetype size = value.size();
    QString text;
    QStringList items;
    bool isList = false;
    bool inQuotes = false;
    bool itemQuoted = false;
    bool endsInEscape = false;
    QStringDecoder fromUtf8(QStringDecoder::Utf8);
    qsizetype i = 0;
    // Blanks up to here are the item's own.
    qsizetype chopLimit = 0;

    const auto skipBlanks = [&] {
        while (i < size && (value[i] == ' ' || value[i] == '\t'))
            ++i;
        chopLimit = text.size();
    };
    // The digits after "\x" (base 16) or "\" (base 8), as one UTF-16 unit.
    const auto numericEscape = [&](char16_t code, int base) {
        for (; i < size; ++i) {
            const char ch = value[i];
            if (base == 16 ? !IsHexDigit(ch) : !(ch >= '0' && ch <= '7'))
                break;
            code = char16_t(code * base + (base == 16 ? HexValue(ch) : ch - '0'));
        }
        text += QChar(code);
        endsInEscape = i >= size;
        chopLimit = text.size();
    };

    skipBlanks();
    while (i < size && !endsInEscape) {
        const char ch = value[i];
        if (ch == '\\') {
            if (++i >= size) {
                endsInEscape = true;
                break;
            }
            const char escaped = value[i++];
            const auto simple = std::find_if(std::begin(simpleEscapes), std::end(simpleEscapes),
                                             [escaped](const char* pair) { return pair[0] == escaped; });
            if (simple != std::end(simpleEscapes)) {
                text += QLatin1Char((*simple)[1]);
            } else if (escaped == 'x' && i >= size) {
                endsInEscape = true;
            } else if (escaped == 'x' && IsHexDigit(value[i])) {
                numericEscape(0, 16);
            } else if (escaped >= '0' && escaped <= '7') {
                numericEscape(char16_t(escaped - '0'), 8);
            } else if ((escaped == '\n' || escaped == '\r') && i < size &&
                       (value[i] == '\n' || value[i] == '\r') && value[i] != escaped) {
                ++i; // a line joined to the next one; any other escaped character is dropped
            }
            chopLimit = text.size();
        } else if (ch == '"') {
            ++i;
            itemQuoted = true;
            inQuotes = !inQuotes;
            if (!inQuotes)
                skipBlanks();
        } else if (ch == ',' && !inQuotes) {
            if (!itemQuoted)
                ChopTrailingBlanks(text, chopLimit);
            isList = true;
            items.append(std::exchange(text, QString()));
            itemQuoted = false;
            ++i;
            skipBlanks();
        } else {
            qsizetype j = i + 1;
            while (j < size && value[j] != '\\' && value[j] != '"' && value[j] != ',')
                ++j;
            text += fromUtf8(value.sliced(i, j - i));
            i = j;
        }
    }
    if (!itemQuoted && !endsInEscape)
        ChopTrailingBlanks(text, chopLimit);
    if (!isList)
        return text;
    items.append(text);
    return items;
}

// A text as QSettings writes it: escapes for control characters, backslashes and quotes, UTF-8 for
// the rest, and in double quotes when it holds ";", "," or "=" or starts or ends with a blank.
QByteArray EscapeText(const QString& text) {
    const bool utf8 =
        !(text.startsWith(QLatin1String("@ByteArray(")) || text.startsWith(QLatin1String("@Variant(")));
    QStringEncoder toUtf8(QStringEncoder::Utf8);
    QByteArray result;
    result.reserve(text.size() * 3 / 2);
    bool needsQuotes = false;
    bool escapeNextIfDigit = false;
    for (const QChar qch : text) {
        const uint ch = qch.unicode();
        if (ch == ';' || ch == ',' || ch == '=')
            needsQuotes = true;
        // "\x1" followed by "2" would read as "\x12".
        if (escapeNextIfDigit && ch < 0x80 && IsHexDigit(char(ch))) {
            result += "\\x" + QByteArray::number(ch, 16);
            continue;
        }
        escapeNextIfDigit = false;
        switch (ch) {
        case '\0':
            result += "\\0";
            escapeNextIfDigit = true;
            break;
        case '\a':
            result += "\\a";
            break;
        case '\b':
            result += "\\b";
            break;
        case '\f':
            result += "\\f";
            break;
        case '\n':
            result += "\\n";
            break;
        case '\r':
            result += "\\r";
            break;
        case '\t':
            result += "\\t";
            break;
        case '\v':
            result += "\\v";
            break;
        case '"':
        case '\\':
            result += '\\';
            result += char(ch);
            break;
        default:
            if (ch <= 0x1F || (ch >= 0x7F && !utf8)) {
                result += "\\x" + QByteArray::number(ch, 16);
                escapeNextIfDigit = true;
            } else if (utf8) {
                result += toUtf8(QStringView(&qch, 1));
            } else {
                result += char(ch);
            }
        }
    }
    if (needsQuotes || (!result.isEmpty() && (result.front() == ' ' || result.back() == ' ')))
        result = '"' + result + '"';
    return result;
}

QByteArray EscapeValue(const std::variant<QString, QStringList>& value) {
    if (const QString* text = std::get_if<QString>(&value))
        return EscapeText(*text);
    const QStringList& items = std::get<QStringList>(value);
    // An empty list cannot be told from no value; QSettings writes it so.
    if (items.isEmpty())
        return "@Invalid()";
    QByteArray result;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i != 0)
            result += ", ";
        result += EscapeText(items[i]);
    }
    return result;
}

// What a stored text stands for: "@" starts a type, "@@" a text that starts with "@".
QVariant TypedValue(const QString& text) {
    if (!text.startsWith(u'@'))
        return text;
    if (text.endsWith(u')')) {
        if (text.startsWith(QLatin1String("@ByteArray(")))
            return QStringView(text).sliced(11).chopped(1).toLatin1();
        if (text.startsWith(QLatin1String("@String(")))
            return QStringView(text).sliced(8).chopped(1).toString();
        if (text == QLatin1String("@Invalid()"))
            return {};
        // Values of other types, which no setting of ours holds, are not read as text.
        for (const char* other : {"@Variant(", "@DateTime(", "@Rect(", "@Size(", "@Point("})
            if (text.startsWith(QLatin1String(other)))
                return {};
    }
    if (text.startsWith(QLatin1String("@@")))
        return text.sliced(1);
    return text;
}

QVariant TypedList(const QStringList& items) {
    QStringList texts = items;
    for (QString& item : texts) {
        if (!item.startsWith(u'@'))
            continue;
        // An item of another type than text makes the whole value a list of values.
        if (item.size() < 2 || item[1] != u'@') {
            QVariantList values;
            for (const QString& each : items)
                values.append(TypedValue(each));
            return values;
        }
        item.remove(0, 1);
    }
    return texts;
}

// A key as QSettings takes it: no "/" at its ends, never two in a row.
QString NormalizedKey(const QString& key) {
    QString result;
    result.reserve(key.size());
    bool afterSlash = true;
    for (const QChar ch : key) {
        if (ch == u'/') {
            if (!afterSlash)
                result += ch;
            afterSlash = true;
        } else {
            result += ch;
            afterSlash = false;
        }
    }
    if (result.endsWith(u'/'))
        result.chop(1);
    return result;
}

} // namespace

IniText IniText::Parse(QByteArrayView text) {
    if (text.startsWith("\xef\xbb\xbf"))
        text = text.sliced(3);
    IniText ini;
    QString section; // empty, or the section's name and "/"
    qsizetype position = 0;
    qsizetype lineStart = 0;
    qsizetype lineLength = 0;
    qsizetype equals = -1;
    while (ReadLine(text, position, lineStart, lineLength, equals)) {
        const QByteArrayView line = text.sliced(lineStart, lineLength);
        if (line.startsWith('[')) {
            const qsizetype close = line.indexOf(']');
            const QByteArrayView name = (close == -1 ? line.sliced(1) : line.sliced(1, close - 1)).trimmed();
            if (EqualsNoCase(name, "general"))
                section.clear();
            else if (EqualsNoCase(name, "%general"))
                section = QString::fromLatin1(name.sliced(1)) + u'/';
            else
                section = UnescapeKey(name) + u'/';
            continue;
        }
        if (equals == -1)
            continue;
        const qsizetype split = equals - lineStart;
        ini.Set(section + UnescapeKey(line.first(split).trimmed()), UnescapeValue(line.sliced(split + 1)));
    }
    return ini;
}

QVariant IniText::Value(const QString& key) const {
    const QString normalized = NormalizedKey(key);
    // No key is empty; a line without a name is not reached.
    const Entry* entry = normalized.isEmpty() ? nullptr : Find(normalized);
    if (entry == nullptr)
        return {};
    if (const QString* text = std::get_if<QString>(&entry->value))
        return TypedValue(*text);
    return TypedList(std::get<QStringList>(entry->value));
}

void IniText::SetValue(const QString& key, const QString& value) {
    // A text that could be read as a type is marked as text.
    if (value.contains(QChar::Null))
        Set(NormalizedKey(key), QStringLiteral("@String(") + value + u')');
    else if (value.startsWith(u'@'))
        Set(NormalizedKey(key), u'@' + value);
    else
        Set(NormalizedKey(key), value);
}

QByteArray IniText::Text() const {
    // The sections in the order they were first met, each with its keys in theirs. A key without a
    // "/" has no section; one that starts with "/" came from a section without a name, and goes back
    // into one.
    std::vector<std::pair<std::optional<QString>, std::vector<const Entry*>>> sections;
    for (const Entry& entry : entries_) {
        const qsizetype slash = entry.key.indexOf(u'/');
        const std::optional<QString> section =
            slash == -1 ? std::nullopt : std::optional<QString>(entry.key.left(slash));
        auto found = std::find_if(sections.begin(), sections.end(),
                                  [&](const auto& each) { return each.first == section; });
        if (found == sections.end())
            found = sections.insert(sections.end(), {section, {}});
        found->second.push_back(&entry);
    }
    QByteArray text;
    for (const auto& [section, entries] : sections) {
        if (!text.isEmpty())
            text += '\n';
        const QByteArray name = section ? EscapeKey(*section) : QByteArray();
        if (!section)
            text += "[General]";
        else if (EqualsNoCase(name, "general"))
            text += "[%" + name + ']'; // a section really named so, not the keys without one
        else
            text += '[' + name + ']';
        text += '\n';
        for (const Entry* entry : entries) {
            text += EscapeKey(section ? entry->key.mid(section->size() + 1) : entry->key);
            text += '=';
            text += EscapeValue(entry->value);
            text += '\n';
        }
    }
    return text;
}

IniText::Entry* IniText::Find(const QString& key) {
    const auto found =
        std::find_if(entries_.begin(), entries_.end(), [&](const Entry& entry) { return entry.key == key; });
    return found == entries_.end() ? nullptr : &*found;
}

const IniText::Entry* IniText::Find(const QString& key) const {
    return const_cast<IniText*>(this)->Find(key);
}

void IniText::Set(const QString& key, Stored value) {
    if (Entry* entry = Find(key))
        entry->value = std::move(value);
    else
        entries_.push_back({key, std::move(value)});
}

} // namespace kvo::settings
