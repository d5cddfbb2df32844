/*
 * Checks and builds the signed trailer that follows each release file, using libsodium for base64,
 * BLAKE2b and Ed25519. CheckRelease parses the publisher key, then checks the trailer's magic,
 * length, key id and component name in that order. Only after that does it verify the signature
 * over a BLAKE2b-512 digest. SignedHeader produces the same 40 signed bytes, and
 * ParseMinisignSignature takes the key id and signature from a minisign file.
 */
#include "Updater/ReleaseSignature.h"

#include "shared/FileNames.h"

#include <QList>

#include <sodium.h>

#include <cstring>
#include <mutex>

namespace kvo::updater {
namespace {

constexpr char TrailerMagic[] = "KVOSIGN1";
// The magic's length without its terminating NUL, which sizeof would count.
constexpr qsizetype MagicSize = 8;
constexpr qsizetype DigestSize = 64; // BLAKE2b-512, as minisign's prehashed signatures use
// 2 + 8 + 32 = 42 bytes: the algorithm tag, the key id and the Ed25519 key.
constexpr qsizetype PublicKeyBytes = 2 + KeyIdSize + 32;
constexpr qsizetype SignatureLineBytes = 2 + KeyIdSize + SignatureSize;

bool SodiumReady() {
    static std::once_flag once;
    static bool ready = false;
    // call_once runs sodium_init a single time even across threads; a failed init leaves ready
    // false, so every later decode is refused.
    std::call_once(once, [] { ready = sodium_init() >= 0; });
    return ready;
}

// Strict base64 (standard alphabet, padding as minisign writes it); no value for anything else.
std::optional<QByteArray> DecodeBase64(const QByteArray& text, qsizetype expectedBytes) {
    if (!SodiumReady() || text.isEmpty())
        return std::nullopt;
    // One byte more than expected: a text one byte too long still decodes and is then caught by
    // the length check, while a longer one fails in the decoder.
    QByteArray bytes(expectedBytes + 1, '\0');
    size_t length = 0;
    const char* end = nullptr;
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), size_t(bytes.size()),
                          text.constData(), size_t(text.size()), nullptr, &length, &end,
                          sodium_base64_VARIANT_ORIGINAL) != 0)
        return std::nullopt;
    // An end short of the text's end means the decoder stopped at a character outside the
    // alphabet, so trailing junk is refused.
    if (end != text.constData() + text.size() || qsizetype(length) != expectedBytes)
        return std::nullopt;
    bytes.truncate(qsizetype(length));
    return bytes;
}

quint64 ReadLittleEndian64(const char* bytes) {
    quint64 value = 0;
    // Byte 7 is taken first, so byte 0 ends up least significant: bytes 01 00 00 00 00 00 00 00
    // give 1.
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | quint8(bytes[i]);
    return value;
}

QByteArray PaddedName(const QString& componentName) {
    QByteArray name = componentName.toLatin1();
    // A name longer than 16 bytes cannot fit, and callers treat the empty result as a mismatch;
    // "Data.dll" (8 bytes) gets 8 NULs.
    if (name.size() > ComponentNameSize)
        return {};
    name.append(QByteArray(ComponentNameSize - name.size(), '\0'));
    return name;
}

} // namespace

std::optional<PublisherKey> ParsePublisherKey(const QString& keyString) {
    const std::optional<QByteArray> bytes = DecodeBase64(keyString.trimmed().toLatin1(), PublicKeyBytes);
    if (!bytes || !bytes->startsWith("Ed"))
        return std::nullopt;
    PublisherKey key;
    std::memcpy(key.keyId.data(), bytes->constData() + 2, KeyIdSize);
    std::memcpy(key.publicKey.data(), bytes->constData() + 2 + KeyIdSize, key.publicKey.size());
    return key;
}

ReleaseCheck CheckRelease(const QByteArray& file, const QString& componentName, const QString& publisherKey) {
    if (publisherKey.trimmed().isEmpty())
        return ReleaseCheck::NoPublisherKey;
    const std::optional<PublisherKey> key = ParsePublisherKey(publisherKey);
    if (!key)
        return ReleaseCheck::MalformedPublisherKey;

    if (file.size() < TrailerSize)
        return ReleaseCheck::TooSmall;
    const qsizetype payloadLength = file.size() - TrailerSize;
    const char* trailer = file.constData() + payloadLength;
    if (std::memcmp(trailer, TrailerMagic, MagicSize) != 0)
        return ReleaseCheck::NoTrailer;
    // Bytes 16..23: a 1000-byte payload gives an 1104-byte file, its trailer starts at 1000, and
    // this field must read 1000.
    if (ReadLittleEndian64(trailer + 16) != quint64(payloadLength))
        return ReleaseCheck::LengthMismatch;
    if (std::memcmp(trailer + 8, key->keyId.data(), KeyIdSize) != 0)
        return ReleaseCheck::OtherKey;
    const QByteArray expectedName = PaddedName(componentName);
    if (expectedName.isEmpty() || std::memcmp(trailer + 24, expectedName.constData(), ComponentNameSize) != 0)
        return ReleaseCheck::OtherComponent;

    if (!SodiumReady())
        return ReleaseCheck::BadSignature;
    unsigned char digest[DigestSize];
    // Hashes all but the last 64 bytes, the payload plus the 40 signed trailer bytes: 1040 bytes
    // in the example above.
    crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(file.constData()),
                       quint64(file.size() - SignatureSize), nullptr, 0);
    const auto* signature = reinterpret_cast<const unsigned char*>(trailer + SignedHeaderSize);
    if (crypto_sign_verify_detached(signature, digest, sizeof digest, key->publicKey.data()) != 0)
        return ReleaseCheck::BadSignature;
    return ReleaseCheck::Authentic;
}

QByteArray ReleasePayload(const QByteArray& file) {
    return file.size() < TrailerSize ? QByteArray() : file.left(file.size() - TrailerSize);
}

QByteArray SignedHeader(qint64 payloadLength, const KeyId& keyId, const QString& componentName) {
    const QByteArray name = PaddedName(componentName);
    // Only a name that fits and a non-negative length give a header, of 8 + 8 + 8 + 16 = 40 bytes.
    if (name.isEmpty() || payloadLength < 0)
        return {};
    QByteArray header(TrailerMagic, MagicSize);
    header.append(reinterpret_cast<const char*>(keyId.data()), KeyIdSize);
    for (int i = 0; i < 8; ++i)
        header.append(char((quint64(payloadLength) >> (8 * i)) & 0xff));
    header.append(name);
    return header;
}

std::optional<MinisignSignature> ParseMinisignSignature(const QByteArray& signatureFileText) {
    // Line 1 is the untrusted comment, line 2 the signature; the trusted comment and its global
    // signature follow and are not needed here.
    const QList<QByteArray> lines = signatureFileText.split('\n');
    if (lines.size() < 2 || !lines[0].startsWith("untrusted comment:"))
        return std::nullopt;
    // trimmed also drops a carriage return left by CRLF line ends.
    const std::optional<QByteArray> bytes = DecodeBase64(lines[1].trimmed(), SignatureLineBytes);
    if (!bytes || !bytes->startsWith("ED")) // "Ed" would be the legacy scheme over the raw file
        return std::nullopt;
    MinisignSignature parsed;
    std::memcpy(parsed.keyId.data(), bytes->constData() + 2, KeyIdSize);
    parsed.signature = bytes->mid(2 + KeyIdSize);
    return parsed;
}

bool IsComponentName(const QString& name) {
    // An exact, case-sensitive comparison with the three installed names.
    return name == MainExe || name == DataDll || name == UpdaterExe;
}

} // namespace kvo::updater
