// Draws the update wizard's side picture (131 x 340 pixels) and its window icon (16, 32 and 48
// pixels) into the folder given as the only argument.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>

namespace {

// A downward arrow into a tray: the picture of "fetch and install".
void DrawDownloadMark(QPainter& p, QRectF box, QColor arrow, QColor tray) {
    // Every point is a fraction of the box, so one shape serves every size. The arrow shaft spans
    // 38–62% of the width and ends at 42% of the height; the head widens to 18–82% and meets at a
    // tip at 74%. The tray is a bottom bar (82–100% of the height) and two posts 12% wide that
    // rise from 62%. In Icon(48) the box is 30.72 pixels, so the shaft is about 7.4 pixels wide.
    const double w = box.width();
    const double h = box.height();
    QPainterPath path;
    path.moveTo(box.left() + w * 0.38, box.top());
    path.lineTo(box.left() + w * 0.62, box.top());
    path.lineTo(box.left() + w * 0.62, box.top() + h * 0.42);
    path.lineTo(box.left() + w * 0.82, box.top() + h * 0.42);
    path.lineTo(box.left() + w * 0.50, box.top() + h * 0.74);
    path.lineTo(box.left() + w * 0.18, box.top() + h * 0.42);
    path.lineTo(box.left() + w * 0.38, box.top() + h * 0.42);
    path.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(arrow);
    p.drawPath(path);
    p.setBrush(tray);
    p.drawRect(QRectF(box.left(), box.top() + h * 0.82, w, h * 0.18));
    p.drawRect(QRectF(box.left(), box.top() + h * 0.62, w * 0.12, h * 0.38));
    p.drawRect(QRectF(box.right() - w * 0.12, box.top() + h * 0.62, w * 0.12, h * 0.38));
}

QImage SidePicture() {
    // No alpha channel is needed because the gradient below covers every pixel.
    QImage image(131, 340, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The gradient runs from y 0 to 340, the full height, so colour changes only downwards.
    QLinearGradient sky(0, 0, 0, 340);
    sky.setColorAt(0.0, QColor(18, 62, 128));
    sky.setColorAt(0.6, QColor(44, 118, 196));
    sky.setColorAt(1.0, QColor(150, 200, 240));
    p.fillRect(image.rect(), sky);
    // Soft rings behind the mark.
    p.setPen(QPen(QColor(255, 255, 255, 40), 2));
    p.setBrush(Qt::NoBrush);
    // Draws five rings with radii 30, 50, 70, 90 and 110, all centred where the mark's box is
    // centred: 35 + 61/2 = 65.5 and 80 + 80/2 = 120.
    for (int r = 30; r <= 110; r += 20)
        p.drawEllipse(QPointF(65.5, 120), r, r);
    DrawDownloadMark(p, QRectF(35, 80, 61, 80), QColor(255, 255, 255), QColor(255, 214, 90));
    // A band of small squares at the foot, like files arriving.
    for (int i = 0; i < 6; ++i) {
        // Hues run from 200 to 240 in steps of 8, at alpha 160 so the gradient shows through.
        const QColor c = QColor::fromHsv(200 + i * 8, 90, 255, 160);
        // The x positions go from 12 to 107, so the last square ends at 121, inside the 131-pixel
        // width. Odd squares sit 10 pixels higher (y 270 instead of 280).
        p.fillRect(QRectF(12 + i * 19, 280 - (i % 2) * 10, 14, 14), c);
    }
    p.end();
    return image;
}

QImage Icon(int size) {
    // A premultiplied alpha format, filled transparent, keeps the corners outside the rounded
    // square clear.
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 90, 170));
    // A half-pixel inset with size - 1 keeps the antialiased edge inside the image. The corner
    // radius is 18% of the size.
    p.drawRoundedRect(QRectF(0.5, 0.5, size - 1, size - 1), size * 0.18, size * 0.18);
    // The margin is also 18%: for 16 pixels m = 2.88, leaving a 10.24-pixel box for the mark.
    const double m = size * 0.18;
    DrawDownloadMark(p, QRectF(m, m, size - 2 * m, size - 2 * m), QColor(255, 255, 255),
                     QColor(255, 214, 90));
    p.end();
    return image;
}

} // namespace

int main(int argc, char* argv[]) {
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-updater-assets <assets/updater folder>\n");
        // Exit code 2 means wrong usage, 1 means a failed write and 0 means success.
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    bool ok = SidePicture().save(out.filePath(QStringLiteral("side.png")));
    for (int size : {16, 32, 48})
        ok = Icon(size).save(out.filePath(QStringLiteral("wizard-%1.png").arg(size))) && ok;
    return ok ? 0 : 1;
}
