// Renders drawings (SVG) into the images the programs read at build time: the action framework's
// default, unknown and family images, and the action plug-ins' model images. Each output file
// <output folder>/<name>.<ext> is <drawings folder>/<name>.svg at <size> x <size> pixels, in the
// format its extension names (tiff, png).
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <cstdio>

namespace {

bool render(const QDir &drawings, const QString &fileName, int size, const QDir &out)
{
    const QFileInfo target(fileName);
    const QString from = drawings.filePath(target.completeBaseName() + QStringLiteral(".svg"));
    QImageReader reader(from);
    reader.setScaledSize(QSize(size, size));
    const QImage image = reader.read();
    if (image.isNull()) {
        std::fprintf(stderr, "cannot read %s: %s\n", qPrintable(from), qPrintable(reader.errorString()));
        return false;
    }
    const QString to = out.filePath(fileName);
    QImageWriter writer(to, target.suffix().toLatin1());
    if (!writer.write(image.convertToFormat(QImage::Format_ARGB32))) {
        std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(to), qPrintable(writer.errorString()));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    bool sizeOk = false;
    const int size = argc > 3 ? QString::fromLatin1(argv[3]).toInt(&sizeOk) : 0;
    if (argc < 5 || !sizeOk || size <= 0) {
        std::fprintf(stderr, "usage: %s <drawings folder> <output folder> <size> <name>.<tiff|png> ...\n", argv[0]);
        return 2;
    }
    const QDir drawings(QString::fromLocal8Bit(argv[1]));
    const QDir out(QString::fromLocal8Bit(argv[2]));
    QDir().mkpath(out.path());
    bool ok = true;
    for (int i = 4; i < argc; ++i) {
        const QString fileName = QString::fromLocal8Bit(argv[i]);
        if (QFileInfo(fileName).suffix().isEmpty()) {
            std::fprintf(stderr, "%s: the output file needs an extension (tiff, png)\n", argv[i]);
            ok = false;
            continue;
        }
        ok = render(drawings, fileName, size, out) && ok;
    }
    return ok ? 0 : 1;
}
