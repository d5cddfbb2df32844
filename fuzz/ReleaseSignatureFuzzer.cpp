// Signed release files as a download may deliver them. A fixed test key (derived from a constant seed,
// never a real publisher's) signs what the fuzzer builds: random files never verify, a correctly signed
// file always does, and the same file with any one byte changed, cut short or lengthened never does.
// The two minisign texts the system reads (the publisher key and a signature file) are parsed too.
#include "Updater/ReleaseSignature.h"

#include <fuzzer/FuzzedDataProvider.h>
#include <sodium.h>

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdlib>

namespace {

using kvo::updater::CheckRelease;
using kvo::updater::ReleaseCheck;

void Require(bool condition) {
    if (!condition)
        std::abort();
}

struct TestKey {
    kvo::updater::KeyId keyId{{0x4b, 0x56, 0x4f, 0x46, 0x55, 0x5a, 0x5a, 0x31}};
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
    QString publicKeyString; // as deployment.ini's publisher_key holds it

    TestKey() {
        Require(sodium_init() >= 0);
        unsigned char seed[crypto_sign_SEEDBYTES];
        for (std::size_t i = 0; i < sizeof seed; ++i)
            seed[i] = static_cast<unsigned char>(0xA5 ^ i);
        crypto_sign_seed_keypair(publicKey, secretKey, seed);
        QByteArray raw("Ed");
        raw.append(reinterpret_cast<const char*>(keyId.data()), static_cast<qsizetype>(keyId.size()));
        raw.append(reinterpret_cast<const char*>(publicKey), sizeof publicKey);
        publicKeyString = QString::fromLatin1(raw.toBase64());
        Require(kvo::updater::ParsePublisherKey(publicKeyString).has_value());
    }

    // payload + signed header + Ed25519 over BLAKE2b-512 of both, as sign-release makes it.
    QByteArray Sign(const QByteArray& payload, const QString& component,
                    const kvo::updater::KeyId& id) const {
        QByteArray file = payload + kvo::updater::SignedHeader(payload.size(), id, component);
        unsigned char digest[64];
        crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(file.constData()),
                           static_cast<unsigned long long>(file.size()), nullptr, 0);
        unsigned char signature[crypto_sign_BYTES];
        crypto_sign_detached(signature, nullptr, digest, sizeof digest, secretKey);
        file.append(reinterpret_cast<const char*>(signature), sizeof signature);
        return file;
    }
};

const TestKey& Key() {
    static const TestKey key;
    return key;
}

const QString kComponents[] = {QStringLiteral("Main.exe"), QStringLiteral("Data.dll"),
                               QStringLiteral("Updater.exe")};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const TestKey& key = Key();
    FuzzedDataProvider input(data, size);
    const QString& component = kComponents[input.ConsumeIntegralInRange<int>(0, 2)];
    const QString& other = kComponents[input.ConsumeIntegralInRange<int>(0, 2)];

    switch (input.ConsumeIntegralInRange<int>(0, 3)) {
    case 0: { // any bytes at all
        const std::string bytes = input.ConsumeRemainingBytesAsString();
        const QByteArray file(bytes.data(), static_cast<qsizetype>(bytes.size()));
        Require(CheckRelease(file, component, key.publicKeyString) != ReleaseCheck::Authentic);
        break;
    }
    case 1: { // a well-formed trailer for the test key with a signature that was never made
        const std::string payload = input.ConsumeRandomLengthString(4096);
        const std::string signature = input.ConsumeBytesAsString(kvo::updater::SignatureSize);
        QByteArray file =
            QByteArray(payload.data(), static_cast<qsizetype>(payload.size())) +
            kvo::updater::SignedHeader(static_cast<qint64>(payload.size()), key.keyId, component);
        file.append(signature.data(), static_cast<qsizetype>(signature.size()));
        Require(CheckRelease(file, component, key.publicKeyString) != ReleaseCheck::Authentic);
        break;
    }
    case 2: { // a correctly signed file, then altered in one place
        const auto position = input.ConsumeIntegral<std::uint32_t>();
        const auto change = input.ConsumeIntegralInRange<std::uint8_t>(1, 255);
        const auto alteration = input.ConsumeIntegralInRange<int>(0, 2);
        const std::string bytes = input.ConsumeRemainingBytesAsString();
        const QByteArray payload(bytes.data(), static_cast<qsizetype>(bytes.size()));
        const QByteArray file = key.Sign(payload, component, key.keyId);
        Require(CheckRelease(file, component, key.publicKeyString) == ReleaseCheck::Authentic);
        Require(kvo::updater::ReleasePayload(file) == payload);
        if (other != component)
            Require(CheckRelease(file, other, key.publicKeyString) == ReleaseCheck::OtherComponent);

        QByteArray altered = file;
        if (alteration == 0)
            altered[position % altered.size()] =
                static_cast<char>(altered[position % altered.size()] ^ change);
        else if (alteration == 1)
            altered.chop(1 + position % altered.size());
        else
            altered.insert(position % (altered.size() + 1), static_cast<char>(change));
        Require(CheckRelease(altered, component, key.publicKeyString) != ReleaseCheck::Authentic);
        break;
    }
    default: { // the publisher key string and a minisign signature file, as text from outside
        const std::string text = input.ConsumeRemainingBytesAsString();
        const QByteArray bytes(text.data(), static_cast<qsizetype>(text.size()));
        if (const auto parsed = kvo::updater::ParsePublisherKey(QString::fromUtf8(bytes))) {
            // A key that parses but is not the test key verifies nothing the test key signed.
            const QByteArray file = key.Sign(QByteArrayLiteral("payload"), component, parsed->keyId);
            const bool sameKey =
                std::equal(parsed->publicKey.begin(), parsed->publicKey.end(), key.publicKey);
            if (!sameKey)
                Require(CheckRelease(file, component, QString::fromUtf8(bytes)) != ReleaseCheck::Authentic);
        }
        if (const auto signature = kvo::updater::ParseMinisignSignature(bytes))
            Require(signature->signature.size() == kvo::updater::SignatureSize);
        Require(CheckRelease(bytes, component, QString::fromUtf8(bytes)) != ReleaseCheck::Authentic);
        break;
    }
    }
    return 0;
}
