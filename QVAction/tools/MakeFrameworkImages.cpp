// Draws the framework's images at build time: the default and unknown action icons and one
// image per action family. Simple, flat, consistent: a rounded tile in the family's colour
// with a short mark.
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>

namespace {
struct Family
{
    int id;
    const char *mark;
    QRgb colour;
};

// Families the catalogue shows; the others share a neutral tile.
const Family kFamilies[] = {
    {1000, "•", 0x8e8e93},
    {1001, "A", 0x0a84ff},
    {1002, "F", 0x5ac8fa},
    {1003, "•", 0x8e8e93},
    {1004, "S", 0x636366},
    {1005, "@", 0x30b0c7},
    {1006, "•", 0x8e8e93},
    {1007, "C", 0xff9f0a},
    {1008, "♪", 0xff375f},
    {1009, "!", 0xffcc00},
    {1010, "$", 0x1c1c1e},
    {1011, "K", 0x5e5ce6},
    {1012, "•", 0x8e8e93},
    {1013, "M", 0x32d74b},
    {1014, "W", 0x64d2ff},
    {1015, "{}", 0xbf5af2},
    {1016, "P", 0xac8e68},
    {1017, "•", 0x8e8e93},
    {1018, "•", 0x8e8e93},
    {1019, "Q", 0xff453a},
    {1020, "O", 0x2c6e49},
};

QImage tile(int size, QColor colour, const QString &mark)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    const qreal margin = size / 16.0;
    path.addRoundedRect(QRectF(margin, margin, size - 2 * margin, size - 2 * margin), size / 5.0, size / 5.0);
    p.fillPath(path, colour);
    p.setPen(colour.lightness() > 170 ? Qt::black : Qt::white);
    QFont font;
    font.setBold(true);
    font.setPixelSize(int(size * (mark.size() > 1 ? 0.42 : 0.56)));
    p.setFont(font);
    p.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, mark);
    return image;
}

bool save(const QImage &image, const QString &path)
{
    QImageWriter writer(path, "tiff");
    if (!writer.write(image)) {
        std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(path), qPrintable(writer.errorString()));
        return false;
    }
    return true;
}
} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(out.path());
    bool ok = save(tile(128, QColor(0x0a84ff), QStringLiteral("▶")), out.filePath(QStringLiteral("default.tiff")));
    ok = save(tile(128, QColor(0xaeaeb2), QStringLiteral("?")), out.filePath(QStringLiteral("unknown.tiff"))) && ok;
    for (const Family &f : kFamilies)
        ok = save(tile(64, QColor(f.colour), QString::fromUtf8(f.mark)),
                 out.filePath(QStringLiteral("family%1.tiff").arg(f.id)))
            && ok;
    return ok ? 0 : 1;
}
