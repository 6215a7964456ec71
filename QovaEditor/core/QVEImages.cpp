/*
 * Finds, draws, caches and converts the images used by the editor's models and views. A name is
 * resolved against the editor bundle, first as an SVG drawing and then, for model images, in
 * another format, with the "unknown" drawing and finally a transparent square as fallbacks.
 * imageWithName and iconWithName keep separate caches keyed by bundle path and name, and only the
 * icons consult the desktop theme. The remaining functions work on images passed in: scaling them,
 * joining two sizes into one icon, and turning them into TIFF data and back.
 */
#include "QVEImages.h"

#include "QVEStrings.h"
#include "QVEditorLog.h"

#include "Bundle.h"

#include <QBuffer>
#include <QHash>
#include <QImageReader>
#include <QImageWriter>
#include <QMutex>
#include <QPixmap>

namespace QVEImages {

namespace {

constexpr int kModelSize = 32;

// The bundle's drawing of that name, or the path of "unknown" when it has none.
QString drawingPath(const QString &name)
{
    const auto bundle = qova::Bundle::bundleWithPath(QVEStrings::editorBundlePath());
    const QString path = bundle->pathForResource(name, QStringLiteral("svg"));
    // The test for "unknown" ends the search: a bundle without that drawing gives an empty path,
    // which callers must expect.
    if (!path.isEmpty() || name == QLatin1String("unknown"))
        return path;
    qCWarning(lcEditorModels).noquote() << "no image named" << name << "in the editor bundle";
    return bundle->pathForResource(QStringLiteral("unknown"), QStringLiteral("svg"));
}

QImage drawing(const QString &name)
{
    const auto bundle = qova::Bundle::bundleWithPath(QVEStrings::editorBundlePath());
    // The lookup is made here before drawingPath, because drawingPath would already answer with
    // "unknown" and hide an image in another format.
    if (bundle->pathForResource(name, QStringLiteral("svg")).isEmpty()) {
        // A bundle may bring an image of its own in another format.
        const QImage own = bundle->imageNamed(name);
        if (!own.isNull())
            return own;
    }
    const QString path = drawingPath(name);
    QImageReader reader(path);
    // Set before read(), so that the SVG is rendered at 32 x 32 directly instead of being scaled
    // afterwards.
    reader.setScaledSize(QSize(kModelSize, kModelSize));
    QImage image = reader.read();
    if (image.isNull()) {
        if (!path.isEmpty())
            qCWarning(lcEditorModels).noquote() << "cannot read" << path << "-" << reader.errorString();
        // A bundle without its images still gives every model an image of the right size.
        return emptyImage(kModelSize);
    }
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

QString themeNameOf(const QString &name)
{
    // Only where the desktop's icon says the same thing; marks, result codes, rules, context
    // states and button styles have no name in the theme and stay ours.
    static const QHash<QString, QString> names {
        {QStringLiteral("launcher0"), QStringLiteral("input-keyboard")},
        {QStringLiteral("launcher2"), QStringLiteral("application-x-executable")},
        {QStringLiteral("launcher3"), QStringLiteral("computer")},
        {QStringLiteral("launcher5"), QStringLiteral("drive-removable-media")},
        {QStringLiteral("launcher6"), QStringLiteral("x-office-calendar")},
        {QStringLiteral("launcher7"), QStringLiteral("network-wired")},
        {QStringLiteral("system"), QStringLiteral("computer")},
        {QStringLiteral("unknown"), QStringLiteral("image-missing")},
        {QStringLiteral("pref0"), QStringLiteral("preferences-system")},
        {QStringLiteral("AddTBItem"), QStringLiteral("list-add")},
        {QStringLiteral("DeleteTBItem"), QStringLiteral("edit-delete")},
        {QStringLiteral("EditTBItem"), QStringLiteral("document-properties")},
        {QStringLiteral("DuplicateTBItem"), QStringLiteral("edit-copy")},
        {QStringLiteral("family1001"), QStringLiteral("application-x-executable")},
        {QStringLiteral("family1002"), QStringLiteral("folder")},
        {QStringLiteral("family1003"), QStringLiteral("text-x-generic")},
        {QStringLiteral("family1004"), QStringLiteral("preferences-system")},
        {QStringLiteral("family1006"), QStringLiteral("input-mouse")},
        {QStringLiteral("family1007"), QStringLiteral("edit-paste")},
        {QStringLiteral("family1008"), QStringLiteral("audio-volume-high")},
        {QStringLiteral("family1010"), QStringLiteral("utilities-terminal")},
        {QStringLiteral("family1011"), QStringLiteral("input-keyboard")},
        {QStringLiteral("family1012"), QStringLiteral("network-wired")},
        {QStringLiteral("family1015"), QStringLiteral("text-x-script")},
        {QStringLiteral("family1016"), QStringLiteral("printer")},
    };
    // A name that is not in the table gives an empty string, which iconWithName takes as "use the
    // bundle's drawing".
    return names.value(name);
}

QImage imageWithName(const QString &name)
{
    if (name == QLatin1String("empty"))
        return emptyImage(kModelSize);
    // Thousands of launchers share a handful of images: each is read once per bundle.
    static QMutex mutex;
    static QHash<QString, QImage> cache;
    // The bundle path is part of the key, so images of one bundle are not given out after the
    // editor bundle's path changes.
    const QString key = QVEStrings::editorBundlePath() + u'\n' + name;
    // Held while the image is drawn too: a second thread asking for the same name waits and then
    // finds it in the cache. drawing() must therefore not call imageWithName, since this mutex is
    // not recursive.
    QMutexLocker lock(&mutex);
    const auto it = cache.constFind(key);
    if (it != cache.constEnd())
        return *it;
    const QImage image = drawing(name);
    // Fallback images are cached as well, so a missing name is not searched for again on each
    // request.
    cache.insert(key, image);
    return image;
}

QIcon iconWithName(const QString &name)
{
    if (name == QLatin1String("empty"))
        return QIcon(QPixmap::fromImage(emptyImage(kModelSize)));
    // This cache has no lock, unlike the one in imageWithName: QIcon and QPixmap belong to the GUI
    // thread, and so do calls to this function.
    static QHash<QString, QIcon> cache;
    const QString key = QVEStrings::editorBundlePath() + u'\n' + name;
    const auto it = cache.constFind(key);
    if (it != cache.constEnd())
        return *it;
    const QIcon own(drawingPath(name));
    const QString themed = themeNameOf(name);
    // The bundle's drawing is passed as the fallback, so a theme without that icon still gives
    // something to show.
    const QIcon icon = themed.isEmpty() ? own : QIcon::fromTheme(themed, own);
    cache.insert(key, icon);
    return icon;
}

QIcon sharpIcon(const QImage &image16, const QImage &image32)
{
    QIcon icon;
    for (const QImage &image : {image16, image32}) {
        if (!image.isNull())
            icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

QImage emptyImage(int size)
{
    // Sizes below 1 are raised to 1: a size of 0 gives one transparent pixel, not a null image.
    QImage image(qMax(size, 1), qMax(size, 1), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

QImage unknownIconWithSize(int size)
{
    return scaled(imageWithName(QStringLiteral("unknown")), size);
}

QImage scaled(const QImage &image, int size)
{
    // A size of 0 or less leaves the image unchanged instead of producing a null one.
    if (image.isNull() || size <= 0)
        return image;
    if (image.width() == size && image.height() == size)
        return image;
    // The proportions are not kept: a 64 x 32 image asked for at 32 becomes 32 x 32, squeezed in
    // width.
    return image.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage shownIcon(const QImage &image)
{
    // Only the width is looked at: 32 x 48 is returned as it is, while 48 x 32 becomes 32 x 32.
    if (image.isNull() || image.width() == 32)
        return image;
    return scaled(image, 32);
}

QByteArray tiffData(const QImage &image)
{
    if (image.isNull())
        return {};
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "tiff");
    writer.setCompression(1); // LZW
    // A failed write returns empty data, so that a partly written TIFF never reaches the caller.
    if (!writer.write(image))
        return {};
    return data;
}

QImage imageFromData(const QByteArray &data)
{
    if (data.isEmpty())
        return {};
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Stored icons are small; a crafted header must not make us allocate a huge image.
    const QSize size = reader.size();
    // The size comes from the header, before any pixels are decoded. 4096 x 4096 still passes; a
    // width or height of 4097 gives a null image.
    if (size.isValid() && (size.width() > 4096 || size.height() > 4096))
        return {};
    return reader.read();
}

} // namespace QVEImages
