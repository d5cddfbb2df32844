#include "platform/codepage/LCMapString.h"

#include "platform/codepage/AnsiCodePage.h"

#include <QByteArray>
#include <QFile>
#include <QMap>
#include <QtGlobal>
#include <algorithm>
#include <cstring>
#include <mutex>
#include <opencc/opencc.h>

namespace kvo::codepage {
namespace {

const opencc_t NoConverter = reinterpret_cast<opencc_t>(-1);

// Opening a configuration loads its dictionaries, which takes a while: each is opened once and kept,
// also when it failed, so a missing dictionary costs one warning, not one per call.
struct OpenCCCache {
    std::mutex mutex;
    QString folder;
    QMap<QString, opencc_t> converters;

    void Clear() {
        for (opencc_t converter : std::as_const(converters))
            if (converter != NoConverter)
                opencc_close(converter);
        converters.clear();
    }
    ~OpenCCCache() { Clear(); }

    opencc_t Get(const QString& configName) {
        const auto found = converters.constFind(configName);
        if (found != converters.constEnd())
            return found.value();
        // A bare name is looked up in OpenCC's own data folder.
        const QString config = folder.isEmpty() ? configName : folder + QLatin1Char('/') + configName;
        opencc_t converter = opencc_open(QFile::encodeName(config).constData());
        if (converter == NoConverter)
            qWarning("script mapping: cannot load the OpenCC configuration %s: %s", qPrintable(config),
                     opencc_error());
        converters.insert(configName, converter);
        return converter;
    }
};

OpenCCCache& Cache() {
    static OpenCCCache cache;
    return cache;
}

// Maps UTF-8 text with the configuration; false when the configuration cannot be loaded.
bool MapScript(const QString& configName, const QByteArray& utf8, QByteArray* mapped) {
    OpenCCCache& cache = Cache();
    std::lock_guard lock(cache.mutex);
    opencc_t converter = cache.Get(configName);
    if (converter == NoConverter)
        return false;
    char* result = opencc_convert_utf8(converter, utf8.constData(), static_cast<size_t>(utf8.size()));
    if (!result) {
        qWarning("script mapping: OpenCC conversion failed: %s", opencc_error());
        return false;
    }
    *mapped = QByteArray(result);
    opencc_convert_utf8_free(result);
    return true;
}

// Bytes of whole characters of code page 936 text that fit into `room` bytes: a lead byte 0x81-0xFE
// starts a double-byte character, every other byte stands alone.
int WholeCharactersWithin(const QByteArray& ansi, int room) {
    int length = 0;
    while (length < ansi.size()) {
        const auto byte = static_cast<unsigned char>(ansi[length]);
        const int width = byte >= 0x81 && byte <= 0xFE ? 2 : 1;
        if (length + width > room)
            break;
        length += width;
    }
    return std::min(length, static_cast<int>(ansi.size()));
}

} // namespace

int LCMapStringA(LCID, DWORD flags, const char* src, int srcLength, char* dst, int dstLength) {
    if (!src || srcLength <= 0 || dstLength < 0 || (dstLength > 0 && !dst))
        return 0;
    QString configName;
    if (flags == LCMAP_TRADITIONAL_CHINESE)
        configName = QStringLiteral("s2t.json");
    else if (flags == LCMAP_SIMPLIFIED_CHINESE)
        configName = QStringLiteral("t2s.json");
    else
        return 0;

    const QString text = FromAnsi(QByteArray(src, srcLength));
    QByteArray mappedUtf8;
    if (!MapScript(configName, text.toUtf8(), &mappedUtf8))
        return 0;
    const QByteArray mapped = ToAnsi(QString::fromUtf8(mappedUtf8));
    const int needed = static_cast<int>(mapped.size());
    if (dstLength == 0)
        return needed;

    const int fits = WholeCharactersWithin(mapped, dstLength);
    std::memcpy(dst, mapped.constData(), static_cast<size_t>(fits));
    return fits == needed ? needed : 0;
}

void SetDictionaryFolderForTesting(const QString& folder) {
    OpenCCCache& cache = Cache();
    std::lock_guard lock(cache.mutex);
    cache.Clear();
    cache.folder = folder;
}

} // namespace kvo::codepage
