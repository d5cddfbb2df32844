// Draws the converter's icon (16, 32 and 48 pixels) and its built-in background picture (636 x 536
// pixels, JPEG) into the assets folder given as the only argument.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRandomGenerator>
#include <QtMath>
#include <cstdio>

namespace {

// Ten vertices, 36 degrees apart, alternate between the outer and inner radius and start straight
// up at -π/2. So i=0 is the top tip and i=1 is an inner point at -54 degrees. closeSubpath joins
// the last inner point back to the tip.
QPainterPath Star(QPointF centre, double outer, double inner) {
    QPainterPath path;
    for (int i = 0; i < 10; ++i) {
        const double radius = i % 2 == 0 ? outer : inner;
        const double angle = -M_PI / 2 + i * M_PI / 5;
        const QPointF point(centre.x() + radius * std::cos(angle), centre.y() + radius * std::sin(angle));
        if (i == 0)
            path.moveTo(point);
        else
            path.lineTo(point);
    }
    path.closeSubpath();
    return path;
}

QImage Icon(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // Transparent fill keeps the pixels outside the rounded square see-through.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const double s = size;
    // The half-pixel inset puts a one-pixel pen on pixel centres. The pen is 1.5 wide at 32 and 48
    // pixels and 1 wide at 16.
    const QRectF box(0.5, 0.5, s - 1, s - 1);
    QLinearGradient fill(box.topLeft(), box.bottomRight());
    fill.setColorAt(0, QColor(0x4f, 0x9d, 0xf5));
    fill.setColorAt(1, QColor(0x7a, 0x3c, 0xc8));
    p.setPen(QPen(QColor(0x3a, 0x2a, 0x80), s >= 32 ? 1.5 : 1));
    p.setBrush(fill);
    p.drawRoundedRect(box, s * 0.2, s * 0.2);

    // A bold white "V".
    QPainterPath v;
    // Points are fractions of the size. At 48 pixels the inner notch is at (24, 29.76) and the
    // base spans y 40.32.
    v.moveTo(s * 0.18, s * 0.20);
    v.lineTo(s * 0.36, s * 0.20);
    v.lineTo(s * 0.50, s * 0.62);
    v.lineTo(s * 0.64, s * 0.20);
    v.lineTo(s * 0.82, s * 0.20);
    v.lineTo(s * 0.58, s * 0.84);
    v.lineTo(s * 0.42, s * 0.84);
    v.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPath(v);

    // A small gold star in the corner: the decorative symbols.
    p.setBrush(QColor(0xff, 0xd2, 0x3c));
    // Centred at 80% across and 78% down; the inner radius is about 0.44 of the outer one.
    p.drawPath(Star(QPointF(s * 0.80, s * 0.78), s * 0.17, s * 0.075));
    return image;
}

QImage Background() {
    const QSize size(636, 536);
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    QLinearGradient sky(0, 0, size.width(), size.height());
    sky.setColorAt(0.0, QColor(0xdc, 0xee, 0xff));
    sky.setColorAt(0.55, QColor(0xee, 0xe4, 0xfb));
    sky.setColorAt(1.0, QColor(0xff, 0xe6, 0xf0));
    // A new QImage holds undefined pixels, so this fill must cover the whole rectangle before
    // anything else is drawn.
    p.fillRect(image.rect(), sky);

    // Soft light spots.
    QRandomGenerator random(20061108);
    // The generator above uses a fixed seed, so the spots land in the same places on every run.
    // Radii run from 30 to 119, since bounded(90) yields 0..89.
    for (int i = 0; i < 14; ++i) {
        const QPointF centre(random.bounded(size.width()), random.bounded(size.height()));
        const double radius = 30 + random.bounded(90);
        QRadialGradient glow(centre, radius);
        glow.setColorAt(0, QColor(255, 255, 255, 120));
        glow.setColorAt(1, QColor(255, 255, 255, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(glow);
        p.drawEllipse(centre, radius, radius);
    }

    // A ribbon of stars down the right side, where the picture shows beside the tabs.
    for (int i = 0; i < 9; ++i) {
        // Star centres run from y 40 to 504 in steps of 58, swinging 34 pixels either side of x
        // 540. Radius cycles 9, 14, 19 and alpha 150, 180, 210.
        const double y = 40 + i * 58;
        const double x = 540 + 34 * std::sin(i * 0.9);
        const double r = 9 + (i % 3) * 5;
        p.setBrush(QColor(0xff, 0xc8, 0x3c, 150 + (i % 3) * 30));
        p.drawPath(Star(QPointF(x, y), r, r * 0.45));
    }
    QPen wave(QColor(0x8a, 0x6c, 0xd8, 110), 3);
    p.setPen(wave);
    p.setBrush(Qt::NoBrush);
    QPainterPath ribbon;
    // At y 0 the first lineTo lands at x 585, so the stroke opens with a straight run along the
    // top edge. It then waves between x 557 and 613 down to y 536.
    ribbon.moveTo(500, 0);
    for (int y = 0; y <= size.height(); y += 8)
        ribbon.lineTo(585 + 28 * std::sin(y / 60.0), y);
    p.drawPath(ribbon);

    // Dots along the bottom edge below the tabs.
    p.setPen(Qt::NoPen);
    for (int x = 12; x < size.width(); x += 22) {
        // Alpha steps with the dot's index: x 12 gives 90, x 34 gives 120, wrapping after four
        // dots.
        p.setBrush(QColor(0x4f, 0x9d, 0xf5, 90 + (x / 22 % 4) * 30));
        p.drawEllipse(QPointF(x, 516 + 5 * std::sin(x / 30.0)), 4, 4);
    }
    return image;
}

} // namespace

int main(int argc, char* argv[]) {
    QGuiApplication app(argc, argv);
    // A wrong argument count exits with 2; a failed save exits with 1.
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-assets <assets folder>\n");
        return 2;
    }
    const QDir assets(QString::fromLocal8Bit(argv[1]));
    // The outcome is not tested here; an icons folder that could not be made shows up as failed
    // saves.
    assets.mkpath(QStringLiteral("icons"));
    bool ok = true;
    for (int size : {16, 32, 48})
        ok &= Icon(size).save(assets.filePath(QStringLiteral("icons/kvo-%1.png").arg(size)), "PNG");
    ok &= Background().save(assets.filePath(QStringLiteral("background.jpg")), "JPEG", 90);
    return ok ? 0 : 1;
}
