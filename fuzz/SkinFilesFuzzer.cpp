// What a folder Skin may hold: file names (any text a file system returns), description files in code
// page 936 and pictures of any content under any extension. Names split and join back exactly, any
// description decodes, and any picture file either loads or is refused; none crashes the selector's
// rules.
#include "main/SkinFolder.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace {

using namespace kvo::skins;

void Require(bool condition) {
    if (!condition)
        std::abort();
}

QString NameFrom(FuzzedDataProvider& input) {
    const std::string bytes = input.ConsumeRandomLengthString(96);
    QString name = input.ConsumeBool() ? QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()))
                                       : QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.data()),
                                                            static_cast<qsizetype>(bytes.size() / 2));
    if (input.ConsumeBool())
        name += input.PickValueInArray({QStringLiteral(".skn"), QStringLiteral(".SKN"),
                                        QStringLiteral("_pic.snp"), QStringLiteral("_con.snc"),
                                        QStringLiteral(".skn.bak")});
    return name;
}

void CheckNames(FuzzedDataProvider& input) {
    QStringList files;
    const int count = input.ConsumeIntegralInRange<int>(0, 6);
    for (int i = 0; i < count; ++i)
        files.append(NameFrom(input));

    QStringList expected;
    for (const QString& file : files) {
        const std::optional<QString> name = SkinNameOf(file);
        Require(name.has_value() == file.endsWith(QStringLiteral(".skn"), Qt::CaseSensitive));
        if (name) {
            Require(*name + QStringLiteral(".skn") == file);
            expected.append(*name);
            // A list item gives back exactly the skin it was made for.
            Require(NameFromItem(ItemText(*name)) == *name);
            Require(ItemText(*name).startsWith(ItemPrefix));
        }
    }
    Require(SkinNames(files) == expected);
}

void CheckDescription(const QByteArray& bytes) {
    const QString text = DecodeDescription(bytes);
    Require(text.size() <= bytes.size());
    Require(text.isEmpty() == bytes.isEmpty());
}

void CheckPicture(const QByteArray& bytes) {
    static QTemporaryDir folder;
    Require(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("fuzz.skn"));
    QFile file(path);
    Require(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    Require(file.write(bytes) == bytes.size());
    file.close();
    if (const std::optional<QImage> picture = LoadPicture(path))
        Require(!picture->isNull());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // Picture plugins need an application object; no window is ever shown.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    switch (input.ConsumeIntegralInRange<int>(0, 2)) {
    case 0:
        CheckNames(input);
        break;
    case 1: {
        const std::string bytes = input.ConsumeRemainingBytesAsString();
        CheckDescription(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
        break;
    }
    default: {
        const std::string bytes = input.ConsumeRemainingBytesAsString();
        CheckPicture(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
        break;
    }
    }
    return 0;
}
