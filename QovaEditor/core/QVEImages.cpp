#include "QVEImages.h"

#include "QVEStrings.h"

#include "Bundle.h"

#include <QBuffer>
#include <QHash>
#include <QImageReader>
#include <QImageWriter>
#include <QMutex>
#include <QPainter>

namespace QVEImages {

namespace {

QImage drawn(const QString &name)
{
    // Shapes only, no text: the stand-in must be drawable in any program, without fonts.
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const uint hash = qHash(name);
    painter.setBrush(QColor::fromHsv(int(hash % 360), 90, 150));
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(QRectF(2, 2, 28, 28), 6, 6);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(11, 11, 10, 10));
    return image;
}

} // namespace

QImage imageWithName(const QString &name)
{
    if (name == QLatin1String("empty"))
        return emptyImage(32);
    // Thousands of launchers share a handful of images: each is made once per bundle.
    static QMutex mutex;
    static QHash<QString, QImage> cache;
    const QString bundlePath = QVEStrings::editorBundlePath();
    const QString key = bundlePath + u'\n' + name;
    QMutexLocker lock(&mutex);
    const auto it = cache.constFind(key);
    if (it != cache.constEnd())
        return *it;
    const QImage found = qova::Bundle::bundleWithPath(bundlePath)->imageNamed(name);
    const QImage image = found.isNull() ? drawn(name) : found;
    cache.insert(key, image);
    return image;
}

QImage emptyImage(int size)
{
    QImage image(qMax(size, 1), qMax(size, 1), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

QImage unknownIconWithSize(int size)
{
    return scaled(drawn(QStringLiteral("?")), size);
}

QImage scaled(const QImage &image, int size)
{
    if (image.isNull() || size <= 0)
        return image;
    if (image.width() == size && image.height() == size)
        return image;
    return image.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage shownIcon(const QImage &image)
{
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
    if (size.isValid() && (size.width() > 4096 || size.height() > 4096))
        return {};
    return reader.read();
}

} // namespace QVEImages
