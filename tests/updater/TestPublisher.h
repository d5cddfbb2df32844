#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace kvo::test {

// A publisher for tests: a fresh minisign key pair without password in a temporary folder, and
// release files signed with it by the real tools/sign-release.
class TestPublisher {
public:
    TestPublisher();
    TestPublisher(const TestPublisher&) = delete;
    TestPublisher& operator=(const TestPublisher&) = delete;

    bool IsValid() const { return error_.isEmpty(); }
    QString Error() const { return error_; }

    // The public key string, as deployment.ini's publisher_key holds it.
    QString PublicKey() const { return publicKey_; }

    // The signed release file of a payload for a component ("Main.exe", ...); empty on failure, with
    // the reason in Error().
    QByteArray Sign(const QByteArray& payload, const QString& component);

private:
    QTemporaryDir folder_;
    QString publicKey_;
    QString error_;
    int signedCount_ = 0;
};

} // namespace kvo::test
