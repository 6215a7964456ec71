// Draws one model image of an action plug-in at build time: a rounded tile in the family's
// colour with a short mark, in the format the file name's extension asks for.
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>

int main(int argc, char **argv)
{
    // Has to be set before the application object exists, since Qt picks its platform then;
    // offscreen lets the tool run on a build machine without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <output file> <mark> <rgb hex>\n", argv[0]);
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    const QString mark = QString::fromUtf8(argv[2]);
    bool ok = false;
    // Bare hex digits are expected, such as 3366cc; a leading # makes the conversion fail.
    const QRgb rgb = QString::fromLatin1(argv[3]).toUInt(&ok, 16);
    if (!ok) {
        std::fprintf(stderr, "bad colour %s\n", argv[3]);
        return 2;
    }
    const int size = 128;
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // Lives in its own block so that painting has ended before the image is written.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor colour(rgb);
        QPainterPath tile;
        tile.addRoundedRect(QRectF(8, 8, size - 16, size - 16), 24, 24);
        p.fillPath(tile, colour);
        // Dark text on a light tile, white on the rest.
        p.setPen(colour.lightness() > 170 ? Qt::black : Qt::white);
        QFont font;
        font.setBold(true);
        // Three characters or more take the smaller size, to fit the 112 pixel tile.
        font.setPixelSize(mark.size() > 2 ? 44 : 64);
        p.setFont(font);
        p.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, mark);
    }
    // The image writer does not create missing folders.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImageWriter writer(path);
    if (!writer.write(image)) {
        std::fprintf(stderr, "cannot write %s: %s\n", argv[1], qPrintable(writer.errorString()));
        // 1 means a failed write; bad arguments give 2.
        return 1;
    }
    return 0;
}
