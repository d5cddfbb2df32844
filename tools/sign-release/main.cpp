// sign-release: turns a program file into a signed release file for the update server.
//
//   sign-release -s <minisign secret key> -p <minisign public key file> -c <component> -m <file> -o <out>
//
// <component> is the name the file is installed under (Main.exe, Data.dll or Updater.exe). The stock
// minisign tool does the signing, so a password-protected secret key asks for its password as usual.
#include "Updater/ReleaseSignature.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryDir>

#include <cstdio>

using namespace kvo::updater;

namespace {

// Prints the message after a "sign-release:" prefix on standard error and returns 1, so callers
// can end main with `return Fail(...)` as the exit status.
int Fail(const QString& message) {
    std::fprintf(stderr, "sign-release: %s\n", qUtf8Printable(message));
    return 1;
}

// Gives nullopt only when the file cannot be opened; an empty file yields an empty array, not
// nullopt.
std::optional<QByteArray> ReadWhole(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

// The key line of a minisign public key file, or the key string itself.
std::optional<PublisherKey> ReadPublicKey(const QString& path) {
    const std::optional<QByteArray> text = ReadWhole(path);
    if (!text)
        return std::nullopt;
    // Splits on '\n' alone, so a '\r' from a CRLF file stays at the end of each line handed to
    // ParsePublisherKey; the first line it accepts is used.
    for (const QByteArray& line : text->split('\n')) {
        if (auto key = ParsePublisherKey(QString::fromLatin1(line)))
            return key;
    }
    return std::nullopt;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Signs a program file for the Kvo update server."));
    parser.addHelpOption();
    const QCommandLineOption secretKey(QStringLiteral("s"), QStringLiteral("minisign secret key file"),
                                       QStringLiteral("file"));
    const QCommandLineOption publicKey(QStringLiteral("p"), QStringLiteral("minisign public key file"),
                                       QStringLiteral("file"));
    const QCommandLineOption component(QStringLiteral("c"),
                                       QStringLiteral("component: Main.exe, Data.dll or Updater.exe"),
                                       QStringLiteral("name"));
    const QCommandLineOption input(QStringLiteral("m"), QStringLiteral("program file to sign"),
                                   QStringLiteral("file"));
    const QCommandLineOption output(QStringLiteral("o"), QStringLiteral("signed release file to write"),
                                    QStringLiteral("file"));
    parser.addOptions({secretKey, publicKey, component, input, output});
    // process() ends the program itself for --help or an unknown option.
    parser.process(app);
    // All five options are required and are checked in declaration order, so with only -s and -p
    // given the message names -c.
    for (const auto& option : {secretKey, publicKey, component, input, output}) {
        if (!parser.isSet(option))
            return Fail(QStringLiteral("option -%1 is missing (see --help)").arg(option.names().first()));
    }

    const QString name = parser.value(component);
    // The component name is checked before any file is read, so a bad name fails without touching
    // the disk.
    if (!IsComponentName(name))
        return Fail(QStringLiteral("unknown component \"%1\"").arg(name));
    const std::optional<PublisherKey> key = ReadPublicKey(parser.value(publicKey));
    if (!key)
        return Fail(QStringLiteral("no minisign public key in %1").arg(parser.value(publicKey)));
    const std::optional<QByteArray> payload = ReadWhole(parser.value(input));
    if (!payload)
        return Fail(QStringLiteral("cannot read %1").arg(parser.value(input)));

    // The folder and both files in it are removed when `work` goes out of scope, on every return
    // path.
    QTemporaryDir work;
    if (!work.isValid())
        return Fail(QStringLiteral("no temporary folder"));
    const QByteArray signedPart = *payload + SignedHeader(payload->size(), key->keyId, name);
    const QString signedPartPath = work.filePath(QStringLiteral("release"));
    const QString signaturePath = work.filePath(QStringLiteral("release.minisig"));
    {
        QFile file(signedPartPath);
        if (!file.open(QIODevice::WriteOnly) || file.write(signedPart) != signedPart.size())
            return Fail(QStringLiteral("cannot write a temporary file"));
    }

    QProcess minisign;
    minisign.setProcessChannelMode(QProcess::ForwardedChannels);
    // With both channels forwarded, minisign's messages and password prompt use this terminal
    // directly.
    minisign.setInputChannelMode(QProcess::ForwardedInputChannel); // the key's password prompt
    minisign.start(QStringLiteral("minisign"),
                   {QStringLiteral("-S"), QStringLiteral("-s"), parser.value(secretKey), QStringLiteral("-m"),
                    signedPartPath, QStringLiteral("-x"), signaturePath});
    // Waits without a timeout; a crash and a nonzero exit code both count as failure.
    if (!minisign.waitForFinished(-1) || minisign.exitStatus() != QProcess::NormalExit ||
        minisign.exitCode() != 0)
        return Fail(QStringLiteral("minisign could not sign: %1").arg(minisign.errorString()));

    const std::optional<QByteArray> signatureFile = ReadWhole(signaturePath);
    const std::optional<MinisignSignature> signature =
        signatureFile ? ParseMinisignSignature(*signatureFile) : std::nullopt;
    if (!signature)
        return Fail(QStringLiteral("minisign wrote no prehashed signature"));
    // A secret key from another key pair is caught here, before anything is written to the output.
    if (signature->keyId != key->keyId)
        return Fail(QStringLiteral("the secret key does not belong to the public key %1")
                        .arg(parser.value(publicKey)));

    const QByteArray release = signedPart + signature->signature;
    // Rebuilds the public key line as base64 of "Ed", the key id and the 32-byte public key, the
    // layout minisign uses, so CheckRelease receives a key line.
    const QByteArray keyBytes = QByteArray("Ed") +
                                QByteArray(reinterpret_cast<const char*>(key->keyId.data()), KeyIdSize) +
                                QByteArray(reinterpret_cast<const char*>(key->publicKey.data()), 32);
    const QString keyLine = QString::fromLatin1(keyBytes.toBase64());
    // The finished bytes are checked before writing, so a release that fails CheckRelease is never
    // written.
    if (CheckRelease(release, name, keyLine) != ReleaseCheck::Authentic)
        return Fail(QStringLiteral("the signed file does not verify"));

    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves any existing output file as it was.
    QSaveFile out(parser.value(output));
    if (!out.open(QIODevice::WriteOnly) || out.write(release) != release.size() || !out.commit())
        return Fail(QStringLiteral("cannot write %1").arg(parser.value(output)));
    return 0;
}
