// Makes the framework's images at build time from the drawings in resources/images: the default
// and unknown action icons and one image per action family, written as TIFF where the framework
// reads them.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <cstdio>

namespace {

constexpr int kFirstFamily = 1000;
constexpr int kLastFamily = 1020;

// Returns false after printing the reason to stderr, so main can go on with the other images and
// still report the failure.
bool render(const QDir &drawings, const QString &name, int size, const QDir &out)
{
    const QString from = drawings.filePath(name + QStringLiteral(".svg"));
    QImageReader reader(from);
    // Set before read() so that the drawing is rendered at the target size, not scaled as pixels
    // afterwards.
    reader.setScaledSize(QSize(size, size));
    const QImage image = reader.read();
    if (image.isNull()) {
        std::fprintf(stderr, "cannot read %s: %s\n", qPrintable(from), qPrintable(reader.errorString()));
        return false;
    }
    const QString to = out.filePath(name + QStringLiteral(".tiff"));
    QImageWriter writer(to, "tiff");
    if (!writer.write(image.convertToFormat(QImage::Format_ARGB32))) {
        std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(to), qPrintable(writer.errorString()));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    // Must precede the application object, which picks its platform on construction; offscreen
    // lets a build machine without a display run the tool.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <drawings folder> <output folder>\n", argv[0]);
        return 2;
    }
    const QDir drawings(QString::fromLocal8Bit(argv[1]));
    const QDir out(QString::fromLocal8Bit(argv[2]));
    QDir().mkpath(out.path());
    bool ok = render(drawings, QStringLiteral("default"), 128, out);
    // render() stands left of && so that it still runs after an earlier failure; one run reports
    // all the bad drawings.
    ok = render(drawings, QStringLiteral("unknown"), 128, out) && ok;
    // Both bounds are included: family1000 to family1020, 21 images.
    for (int family = kFirstFamily; family <= kLastFamily; ++family)
        ok = render(drawings, QStringLiteral("family%1").arg(family), 64, out) && ok;
    return ok ? 0 : 1;
}
