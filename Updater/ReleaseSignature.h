#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace kvo::updater {

// A signed release file is the program file (the payload) followed by a 104-byte trailer:
//
//   offset size
//      0     8  magic "KVOSIGN1"
//      8     8  key id of the publisher's minisign key
//     16     8  payload length, little-endian
//     24    16  component file name, ASCII, NUL-padded ("Main.exe", "Data.dll", "Updater.exe")
//     40    64  Ed25519 signature over BLAKE2b-512(payload + trailer bytes 0..39)
//
// which is minisign's prehashed signature over the file without its last 64 bytes, so the publisher
// signs with the stock minisign tool (tools/sign-release) and the wizard checks with libsodium.
constexpr qsizetype TrailerSize = 104;
constexpr qsizetype SignedHeaderSize = 40;
constexpr qsizetype SignatureSize = 64;
constexpr qsizetype KeyIdSize = 8;
constexpr qsizetype ComponentNameSize = 16;

using KeyId = std::array<std::uint8_t, KeyIdSize>;

// A minisign public key: "Ed", the key id and the 32-byte Ed25519 key, base64-encoded in one line.
struct PublisherKey {
    KeyId keyId{};
    std::array<std::uint8_t, 32> publicKey{};
};

// Parses the public key string as minisign prints it (the line after "untrusted comment:"). Anything
// else, the empty string included, gives no key.
std::optional<PublisherKey> ParsePublisherKey(const QString& keyString);

// Why a file is or is not an authentic release; the checks run in this order.
enum class ReleaseCheck {
    Authentic,
    NoPublisherKey, // the deployment names no key
    MalformedPublisherKey,
    TooSmall,       // shorter than a trailer
    NoTrailer,      // no magic at the trailer's place
    LengthMismatch, // the trailer's payload length is not the file size minus the trailer
    OtherKey,       // signed with a key other than the publisher's
    OtherComponent, // signed for another file of the install folder
    BadSignature,   // altered after signing, or not signed by the key at all
    TooLarge,       // larger than any release may be; found by the reader, which then reads nothing
};

// Checks a downloaded file against the publisher key string and the component file name it must have
// been signed for.
ReleaseCheck CheckRelease(const QByteArray& file, const QString& componentName, const QString& publisherKey);

// The program file inside a release file (everything before the trailer). Only meaningful after
// CheckRelease has found the file authentic.
QByteArray ReleasePayload(const QByteArray& file);

// Trailer bytes 0..39 for a payload of the given length; empty when the name does not fit.
QByteArray SignedHeader(qint64 payloadLength, const KeyId& keyId, const QString& componentName);

// The key id and the 64 signature bytes of a minisign signature file, when it holds a prehashed ("ED")
// signature.
struct MinisignSignature {
    KeyId keyId{};
    QByteArray signature;
};
std::optional<MinisignSignature> ParseMinisignSignature(const QByteArray& signatureFileText);

// The three component file names a release may be signed for.
bool IsComponentName(const QString& name);

} // namespace kvo::updater
