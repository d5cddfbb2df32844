// Draws the skins shipped in the folder Skin: for each skin N a 636 x 536 picture N.skn (JPEG content),
// a thumbnail N_pic.snp (JPEG content) and a description N_con.snc in code page 936, into the folder
// given as the only argument.
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRandomGenerator>
#include <QtMath>
#include <cstdio>
#include <unicode/ucnv.h>

namespace {

// The same size as MakeAssets' background. The thumbnail is square, so scaling ignores the aspect
// ratio and squeezes the picture.
constexpr QSize PictureSize(636, 536);
constexpr QSize ThumbnailSize(120, 120);

// The main window's tab control covers x 24..449, y 24..489 of the picture in the skin layout, so the
// drawing that matters lies to its right and along the edges.
QImage Ocean() {
    QImage image(PictureSize, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient water(0, 0, 0, PictureSize.height());
    water.setColorAt(0.0, QColor(0xd6, 0xf1, 0xff));
    water.setColorAt(0.5, QColor(0x6c, 0xbc, 0xe8));
    water.setColorAt(1.0, QColor(0x1d, 0x5f, 0xa8));
    p.fillRect(image.rect(), water);

    for (int band = 0; band < 6; ++band) {
        QPainterPath wave;
        // Band bases are y 120, 195 … 495, each with a different sine phase. Each band is filled
        // down to the bottom edge, so bands overlap and the lower water is whitened more, with
        // alpha 18 up to 38 per band.
        const double base = 120 + band * 75;
        wave.moveTo(0, PictureSize.height());
        for (int x = 0; x <= PictureSize.width(); x += 6)
            wave.lineTo(x, base + 14 * std::sin(x / 45.0 + band));
        wave.lineTo(PictureSize.width(), PictureSize.height());
        wave.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 18 + band * 4));
        p.drawPath(wave);
    }

    QRandomGenerator random(636536);
    for (int i = 0; i < 28; ++i) {
        // Bubbles fall within x 470..619 and y 20..519 with radius 4..17. The gradient centre sits
        // a third of a radius up and left, giving each bubble its highlight.
        const QPointF centre(470 + random.bounded(150), 20 + random.bounded(500));
        const double radius = 4 + random.bounded(14);
        QRadialGradient bubble(centre - QPointF(radius / 3, radius / 3), radius);
        bubble.setColorAt(0, QColor(255, 255, 255, 200));
        bubble.setColorAt(1, QColor(255, 255, 255, 40));
        p.setBrush(bubble);
        p.setPen(QPen(QColor(255, 255, 255, 150), 1));
        p.drawEllipse(centre, radius, radius);
    }
    return image;
}

QImage Sakura() {
    QImage image(PictureSize, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, PictureSize.width(), PictureSize.height());
    sky.setColorAt(0.0, QColor(0xff, 0xf4, 0xf7));
    sky.setColorAt(1.0, QColor(0xfb, 0xc8, 0xd8));
    p.fillRect(image.rect(), sky);

    // A branch down the right side.
    QPen bark(QColor(0x6b, 0x43, 0x3a), 9, Qt::SolidLine, Qt::RoundCap);
    p.setPen(bark);
    QPainterPath branch;
    branch.moveTo(636, 30);
    // Runs from the right edge near the top down to x 470 at the bottom, staying right of the tab
    // area.
    branch.cubicTo(560, 120, 600, 260, 520, 380);
    branch.cubicTo(490, 430, 500, 490, 470, 536);
    p.drawPath(branch);
    p.setPen(QPen(QColor(0x6b, 0x43, 0x3a), 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(585, 170), QPointF(625, 220));
    p.drawLine(QPointF(545, 320), QPointF(500, 300));

    QRandomGenerator random(20070401);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 60; ++i) {
        const QPointF centre(455 + random.bounded(180), random.bounded(536));
        const double size = 5 + random.bounded(8);
        // save and restore keep this blossom's translate and rotate from carrying into the next
        // one.
        p.save();
        p.translate(centre);
        p.rotate(random.bounded(360));
        p.setBrush(QColor(0xf4, 0x8f, 0xb1, 140 + random.bounded(100)));
        // Five turns of 72 degrees make one full turn, so the petals close evenly around the
        // centre. Sizes run from 5 to 12.
        for (int petal = 0; petal < 5; ++petal) {
            p.rotate(72);
            p.drawEllipse(QPointF(0, -size * 0.8), size * 0.45, size * 0.8);
        }
        p.setBrush(QColor(0xff, 0xe0, 0x82));
        p.drawEllipse(QPointF(0, 0), size * 0.25, size * 0.25);
        p.restore();
    }
    return image;
}

QImage Night() {
    QImage image(PictureSize, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, PictureSize.height());
    sky.setColorAt(0.0, QColor(0x0b, 0x10, 0x2e));
    sky.setColorAt(1.0, QColor(0x3a, 0x2c, 0x6e));
    p.fillRect(image.rect(), sky);

    QRandomGenerator random(19491001);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 160; ++i) {
        const QPointF star(random.bounded(636), random.bounded(536));
        // bounded(1.6) yields 0 up to below 1.6, so radii run from 0.6 to below 2.2 and alpha from
        // 120 to 254.
        const double radius = 0.6 + random.bounded(1.6);
        p.setBrush(QColor(255, 255, 230, 120 + random.bounded(135)));
        p.drawEllipse(star, radius, radius);
    }

    // A crescent moon beside the tabs.
    QRadialGradient glow(QPointF(545, 110), 80);
    glow.setColorAt(0, QColor(255, 246, 200, 90));
    glow.setColorAt(1, QColor(255, 246, 200, 0));
    p.setBrush(glow);
    // The glow is drawn first so the moon covers its centre.
    p.drawEllipse(QPointF(545, 110), 80, 80);
    QPainterPath moon;
    moon.addEllipse(QPointF(545, 110), 42, 42);
    QPainterPath bite;
    bite.addEllipse(QPointF(565, 95), 38, 38);
    p.setBrush(QColor(0xff, 0xf1, 0xb8));
    // Subtracting a disc of radius 38, shifted 20 right and 15 up, from one of radius 42 leaves a
    // crescent open to the upper right.
    p.drawPath(moon.subtracted(bite));

    // Hills along the bottom edge.
    QPainterPath hills;
    hills.moveTo(0, 536);
    for (int x = 0; x <= 636; x += 4)
        hills.lineTo(x, 500 - 22 * std::sin(x / 70.0) - 10 * std::sin(x / 23.0));
    hills.lineTo(636, 536);
    hills.closeSubpath();
    p.setBrush(QColor(0x10, 0x0c, 0x24));
    p.drawPath(hills);
    return image;
}

// Text in code page 936, as the system's description files hold it.
QByteArray ToCodePage936(const QString& text) {
    UErrorCode status = U_ZERO_ERROR;
    // The code page is chosen by its ICU converter name. If that cannot be opened, an empty array
    // is returned.
    UConverter* converter = ucnv_open("windows-936-2000", &status);
    if (U_FAILURE(status))
        return {};
    const auto* source = reinterpret_cast<const UChar*>(text.utf16());
    // The buffer allows two bytes per UTF-16 unit plus 8 spare. Any conversion error, including
    // running out of room, also yields an empty result.
    QByteArray bytes(text.size() * 2 + 8, '\0');
    const int32_t length = ucnv_fromUChars(converter, bytes.data(), int32_t(bytes.size()), source,
                                           int32_t(text.size()), &status);
    // Closed before the status test so the converter is freed on both paths.
    ucnv_close(converter);
    if (U_FAILURE(status))
        return {};
    bytes.truncate(length);
    return bytes;
}

struct Skin {
    const char* name;
    QImage (*draw)();
    QString description;
};

bool WriteSkin(const QDir& folder, const Skin& skin) {
    // The name is the ASCII stem of all three files.
    const QString name = QString::fromLatin1(skin.name);
    const QImage picture = skin.draw();
    // The format is named explicitly because Qt cannot tell JPEG from the .skn suffix; the same
    // holds for .snp.
    bool ok = picture.save(folder.filePath(name + QStringLiteral(".skn")), "JPEG", 85);
    const QImage thumbnail = picture.scaled(ThumbnailSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    ok &= thumbnail.save(folder.filePath(name + QStringLiteral("_pic.snp")), "JPEG", 85);
    const QByteArray description = ToCodePage936(skin.description);
    QFile file(folder.filePath(name + QStringLiteral("_con.snc")));
    // An empty description counts as failure. Because of short-circuiting, no .snc file is then
    // opened or created. Truncate overwrites an earlier file.
    ok &= !description.isEmpty() && file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
          file.write(description) == description.size();
    return ok;
}

} // namespace

int main(int argc, char* argv[]) {
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-skins <skins folder>\n");
        return 2;
    }
    // The folder is not created here; if it is missing, every save fails and the exit code is 1.
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    // Descriptions use \r\n line breaks.
    const Skin skins[] = {
        {"Ocean", Ocean,
         QStringLiteral("皮肤名称:蔚蓝海洋\r\n作者:Kvo制作组\r\n清凉的海水与气泡,适合夏天使用。")},
        {"Sakura", Sakura,
         QStringLiteral("皮肤名称:樱花时节\r\n作者:Kvo制作组\r\n粉色的樱花飘落在窗口右侧。")},
        {"Night", Night, QStringLiteral("皮肤名称:静夜星空\r\n作者:Kvo制作组\r\n深蓝夜空中的弯月与繁星。")},
    };
    bool ok = true;
    // Every skin is written even after an earlier one fails.
    for (const Skin& skin : skins)
        ok &= WriteSkin(folder, skin);
    return ok ? 0 : 1;
}
