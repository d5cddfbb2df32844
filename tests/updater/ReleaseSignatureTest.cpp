// The publisher's signature on release files: files signed by tools/sign-release with a fresh minisign
// key, checked by the wizard's verification.
#include "Updater/ReleaseSignature.h"
#include "tests/updater/TestPublisher.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <functional>

using namespace kvo::updater;
using kvo::test::TestPublisher;

namespace {

// Fills a buffer of the given size with independent bytes in the range 0 to 255, so each run signs
// different content and a check that only passes for some byte patterns would show up.
QByteArray RandomBytes(int size) {
    QByteArray bytes(size, '\0');
    for (char& b : bytes)
        b = char(QRandomGenerator::global()->bounded(256));
    return bytes;
}

// Shares two publishers across every test in the suite: one signs the releases, and the other
// supplies the foreign key for the wrong-key cases.
class ReleaseSignatureTest : public ::testing::Test {
protected:
    // Each TestPublisher is built once per suite instead of once per test, so key generation is
    // paid for only once.
    static void SetUpTestSuite() {
        publisher = new TestPublisher;
        other = new TestPublisher;
    }
    static void TearDownTestSuite() {
        delete publisher;
        delete other;
    }
    // Checks validity before each test rather than in SetUpTestSuite, so a broken publisher fails
    // every test with its error message instead of crashing on a null key.
    void SetUp() override {
        ASSERT_TRUE(publisher->IsValid()) << publisher->Error().toStdString();
        ASSERT_TRUE(other->IsValid()) << other->Error().toStdString();
    }

    static TestPublisher* publisher;
    static TestPublisher* other;
};
TestPublisher* ReleaseSignatureTest::publisher = nullptr;
TestPublisher* ReleaseSignatureTest::other = nullptr;

// Each component name gets its own fresh payload, so a mix-up between name and content cannot pass
// unnoticed.
TEST_F(ReleaseSignatureTest, SignedFileIsAuthenticAndCarriesThePayload) {
    for (const QString& component :
         {QStringLiteral("Main.exe"), QStringLiteral("Data.dll"), QStringLiteral("Updater.exe")}) {
        const QByteArray payload = RandomBytes(70000);
        const QByteArray release = publisher->Sign(payload, component);
        // The trailer is appended after the untouched payload: a 70000-byte payload must give a
        // file of 70000 plus TrailerSize bytes.
        ASSERT_EQ(release.size(), payload.size() + TrailerSize) << publisher->Error().toStdString();
        EXPECT_TRUE(release.startsWith(payload));
        // The trailer's first eight bytes, right after the payload, are the magic.
        EXPECT_EQ(release.mid(payload.size(), 8), QByteArray("KVOSIGN1"));
        EXPECT_EQ(CheckRelease(release, component, publisher->PublicKey()), ReleaseCheck::Authentic)
            << component.toStdString();
        EXPECT_EQ(ReleasePayload(release), payload);
    }
}

TEST_F(ReleaseSignatureTest, EmptyPayloadCanBeSigned) {
    const QByteArray release = publisher->Sign(QByteArray(), QStringLiteral("Data.dll"));
    // With no payload, the file is the trailer alone and must still verify.
    ASSERT_EQ(release.size(), TrailerSize) << publisher->Error().toStdString();
    EXPECT_EQ(CheckRelease(release, QStringLiteral("Data.dll"), publisher->PublicKey()),
              ReleaseCheck::Authentic);
}

// One way of altering a signed file: apply gets the signed release and its plain payload and
// returns the altered bytes, and expected is the verdict CheckRelease must give.
struct Tampering {
    const char* name;
    std::function<QByteArray(const QByteArray& release, const QByteArray& payload)> apply;
    ReleaseCheck expected;
};

// The expected verdicts show the order of the checks: size first, then the magic at the file's
// end, then the length field, then the component name, then the key id, and the signature last.
// Trailer offsets below count from the payload's end: magic at 0, key id at 8, length at 16 and
// name at 24.
TEST_F(ReleaseSignatureTest, AlteredFilesAreRejectedForTheFirstFailingCheck) {
    const QByteArray payload = RandomBytes(4096);
    const QByteArray release = publisher->Sign(payload, QStringLiteral("Main.exe"));
    const QByteArray forData = publisher->Sign(payload, QStringLiteral("Data.dll"));
    const QByteArray byOther = other->Sign(payload, QStringLiteral("Main.exe"));
    ASSERT_FALSE(release.isEmpty() || forData.isEmpty() || byOther.isEmpty());

    // Takes the bytes by value so each case alters its own copy and the shared release stays
    // intact for the next case.
    auto flip = [](QByteArray bytes, qsizetype at) {
        bytes[at] = char(bytes[at] ^ 0x01);
        return bytes;
    };
    const std::vector<Tampering> cases = {
        {"one flipped payload byte", [&](auto r, auto) { return flip(r, 1000); }, ReleaseCheck::BadSignature},
        {"first byte flipped", [&](auto r, auto) { return flip(r, 0); }, ReleaseCheck::BadSignature},
        {"flipped signature byte", [&](auto r, auto) { return flip(r, r.size() - 1); },
         ReleaseCheck::BadSignature},
        {"last payload byte cut off", [&](auto r, auto p) { return r.remove(p.size() - 1, 1); },
         ReleaseCheck::LengthMismatch},
        {"truncated in the middle", [&](auto r, auto) { return r.left(r.size() / 2); },
         ReleaseCheck::NoTrailer},
        {"truncated to less than a trailer", [&](auto r, auto) { return r.left(TrailerSize - 1); },
         ReleaseCheck::TooSmall},
        {"empty file", [&](auto, auto) { return QByteArray(); }, ReleaseCheck::TooSmall},
        {"no trailer", [&](auto, auto p) { return p; }, ReleaseCheck::NoTrailer},
        {"bytes appended", [&](auto r, auto) { return r + "x"; }, ReleaseCheck::NoTrailer},
        {"signed for another component", [&](auto, auto) { return forData; }, ReleaseCheck::OtherComponent},
        {"name in the trailer changed",
         [&](auto r, auto p) { return r.replace(p.size() + 24, 8, "Data.dll"); },
         ReleaseCheck::OtherComponent},
        {"signed with another key", [&](auto, auto) { return byOther; }, ReleaseCheck::OtherKey},
        {"key id replaced by the publisher's",
         [&](auto, auto p) {
             // Copies byOther because it is const and replace works in place. With the key id
             // swapped in, the key check passes, so only the signature check can catch the foreign
             // signature.
             return QByteArray(byOther).replace(p.size() + 8, 8, release.mid(p.size() + 8, 8));
         },
         ReleaseCheck::BadSignature},
        {"length field changed", [&](auto r, auto p) { return flip(r, p.size() + 16); },
         ReleaseCheck::LengthMismatch},
        {"magic changed", [&](auto r, auto p) { return flip(r, p.size() + 3); }, ReleaseCheck::NoTrailer},
    };
    // Every case checks against the name Main.exe and the first publisher's key, so only the
    // alteration decides the verdict.
    for (const Tampering& c : cases) {
        EXPECT_EQ(CheckRelease(c.apply(release, payload), QStringLiteral("Main.exe"), publisher->PublicKey()),
                  c.expected)
            << c.name;
    }
}

// Each malformed key must yield a key error rather than a verdict on the file, though the file
// itself is authentic.
TEST_F(ReleaseSignatureTest, MissingOrMalformedPublisherKeyTrustsNothing) {
    const QByteArray release = publisher->Sign(RandomBytes(500), QStringLiteral("Updater.exe"));
    ASSERT_FALSE(release.isEmpty());
    const QString key = publisher->PublicKey();
    // Each case has a name for the failure message, the key text given to CheckRelease and the
    // verdict it must produce.
    const struct {
        const char* name;
        QString key;
        ReleaseCheck expected;
    } cases[] = {
        {"empty", QString(), ReleaseCheck::NoPublisherKey},
        {"blanks", QStringLiteral("   "), ReleaseCheck::NoPublisherKey},
        {"not base64", QStringLiteral("this is not a key"), ReleaseCheck::MalformedPublisherKey},
        {"one character short", key.left(key.size() - 1), ReleaseCheck::MalformedPublisherKey},
        {"characters added", key + QStringLiteral("AAAA"), ReleaseCheck::MalformedPublisherKey},
        {"the untrusted comment line", QStringLiteral("untrusted comment: minisign public key"),
         ReleaseCheck::MalformedPublisherKey},
        {"a signature instead of a key",
         QString::fromLatin1(QByteArray("ED" + QByteArray(72, 'a')).toBase64()),
         ReleaseCheck::MalformedPublisherKey},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckRelease(release, QStringLiteral("Updater.exe"), c.key), c.expected) << c.name;
    // The key is trimmed before decoding, so a leading space and a trailing newline still give
    // Authentic.
    EXPECT_EQ(CheckRelease(release, QStringLiteral("Updater.exe"),
                           QStringLiteral(" ") + key + QStringLiteral("\n")),
              ReleaseCheck::Authentic)
        << "surrounding blanks are no part of the key";
}

// Builds signature files in the minisign layout: an untrusted comment line, then base64 of the
// two-byte algorithm, the 8-byte key id and the 64-byte signature, then a trusted comment and its
// global signature.
TEST(MinisignSignatureTest, OnlyPrehashedSignaturesAreTaken) {
    const QByteArray keyId("12345678");
    const QByteArray signature(64, 's');
    auto file = [&](const QByteArray& algorithm) {
        return "untrusted comment: signature\n" + (algorithm + keyId + signature).toBase64() +
               "\ntrusted comment: x\nAAAA\n";
    };
    const auto prehashed = ParseMinisignSignature(file("ED"));
    ASSERT_TRUE(prehashed.has_value());
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(prehashed->keyId.data()), 8), keyId);
    EXPECT_EQ(prehashed->signature, signature);
    // In minisign, Ed marks a signature over the raw file and ED a signature over its BLAKE2b
    // hash; only ED is accepted.
    EXPECT_FALSE(ParseMinisignSignature(file("Ed")).has_value());
    EXPECT_FALSE(ParseMinisignSignature("untrusted comment: x\n").has_value());
    // Dropping the first three characters breaks the untrusted comment prefix, and the file must
    // be rejected.
    EXPECT_FALSE(ParseMinisignSignature(file("ED").mid(3)).has_value());
}

TEST(SignedHeaderTest, LaysOutMagicKeyIdLengthAndName) {
    KeyId id{};
    for (int i = 0; i < 8; ++i)
        id[i] = std::uint8_t(0xa0 + i);
    // The length 0x0102030405 is stored as eight little-endian bytes: 05 04 03 02 01 00 00 00.
    const QByteArray header = SignedHeader(0x0102030405LL, id, QStringLiteral("Updater.exe"));
    ASSERT_EQ(header.size(), SignedHeaderSize);
    EXPECT_EQ(header.left(8), QByteArray("KVOSIGN1"));
    EXPECT_EQ(header.mid(8, 8), QByteArray("\xa0\xa1\xa2\xa3\xa4\xa5\xa6\xa7", 8));
    EXPECT_EQ(header.mid(16, 8), QByteArray("\x05\x04\x03\x02\x01\x00\x00\x00", 8));
    // The name is padded with zero bytes to 16.
    EXPECT_EQ(header.mid(24, 16), QByteArray("Updater.exe\0\0\0\0\0", 16));
    // A name that does not fit in 16 bytes gives no header at all rather than a truncated one.
    EXPECT_TRUE(SignedHeader(1, id, QStringLiteral("a-name-longer-than-16")).isEmpty());
}

} // namespace
