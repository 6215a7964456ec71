/*
 * Finds the desktop's icon for a file and delivers it as an icon, as encoded bytes or as a square
 * image. The two image methods share bestImage, which looks the icon up, chooses one of its sizes
 * and draws it under one lock; encoding and scaling follow after the lock is released. iconForPath
 * takes the same lock around the lookup alone.
 */
#include "FileIcons.h"

#include "FileKinds.h"
#include "WorkspaceLog.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QMimeDatabase>
#include <QMutex>
#include <QMutexLocker>
#include <QPixmap>

#include <algorithm>

namespace qova {

namespace {

QMutex &imageLock()
{
    static QMutex lock;
    return lock;
}

// Call with imageLock() held. It does not lock by itself, because the mutex is not recursive and
// bestImage already holds it.
QIcon lookUpIcon(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return {};
    if (info.isFile() && info.suffix() == QLatin1String("desktop") && FileKinds::isApplicationDesktopEntry(path)) {
        const QString name = FileKinds::desktopEntryValue(path, "Icon");
        if (name.startsWith(QLatin1Char('/')))
            return QIcon(name);
        // An entry whose icon the theme lacks falls through to the icon of its MIME type.
        if (!name.isEmpty() && QIcon::hasThemeIcon(name))
            return QIcon::fromTheme(name);
    }
    const QMimeType mime = QMimeDatabase().mimeTypeForFile(info);
    if (QIcon::hasThemeIcon(mime.iconName()))
        return QIcon::fromTheme(mime.iconName());
    // The generic name covers a whole family of types, for example text-x-generic for a text type
    // without an icon of its own.
    if (QIcon::hasThemeIcon(mime.genericIconName()))
        return QIcon::fromTheme(mime.genericIconName());
    return {};
}

QImage bestImage(const QString &path, int size)
{
    QMutexLocker locker(&imageLock());
    const QIcon icon = lookUpIcon(path);
    if (icon.isNull())
        return {};
    // The theme lists its sizes in no meaningful order: largest first makes the choice stable,
    // and when no size is large enough the one taken is the largest there is.
    QList<QSize> sizes = icon.availableSizes();
    std::stable_sort(sizes.begin(), sizes.end(), [](QSize a, QSize b) { return a.height() > b.height(); });
    // A scalable icon lists no sizes: it is drawn at the size asked for.
    const QSize chosen = sizes.isEmpty() ? QSize(size, size) : sizes.at(FileIcons::bestRepresentation(sizes, size));
    // Reached with an empty size when a scalable icon is asked for at 0 or less.
    if (chosen.isEmpty())
        return {};
    // A device pixel ratio of 1 keeps the pixels equal to the chosen size, whatever the screen's
    // scaling.
    return icon.pixmap(chosen, 1.0).toImage();
}

} // namespace

// Picks the smallest height that is at least the size asked for and below 1000. Heights 256, 128,
// 48, 32 with size 40 give index 2, the 48; among equal heights the first wins. When none fits it
// returns 0, so the caller's order decides: sorted largest first, as in bestImage, that is the
// largest.
int FileIcons::bestRepresentation(const QList<QSize> &sizes, int size)
{
    if (sizes.isEmpty())
        return -1;
    int best = -1;
    for (int i = 0; i < sizes.size(); ++i) {
        const int height = sizes.at(i).height();
        if (height < size || height >= 1000)
            continue;
        if (best < 0 || height < sizes.at(best).height())
            best = i;
    }
    return best < 0 ? 0 : best;
}

QByteArray FileIcons::dataFormat()
{
    // Worked out on the first call and kept, so the warning is logged once at most.
    static const QByteArray format = [] {
        if (QImageWriter::supportedImageFormats().contains("tiff"))
            return QByteArray("tiff");
        qCWarning(lcWorkspace) << "iconDataForPath: no TIFF image plug-in (qt6-image-formats-plugins), icons "
                                  "are written as PNG";
        return QByteArray("png");
    }();
    return format;
}

QByteArray FileIcons::iconDataForPath(const QString &path, int withSize)
{
    // Not scaled afterwards: asked for 40, an icon whose nearest larger size is 48 is encoded at
    // 48.
    const QImage image = bestImage(path, withSize);
    if (image.isNull())
        return {};
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, dataFormat());
    if (!writer.write(image)) {
        qCWarning(lcWorkspace) << "iconDataForPath: cannot encode the icon of" << path << writer.errorString();
        return {};
    }
    return data;
}

QImage FileIcons::iconImageForPath(const QString &path, int withSize)
{
    const QImage image = bestImage(path, withSize);
    // An icon with fixed sizes yields an image even for a size of 0 or less, so the size is
    // checked here before scaling.
    if (image.isNull() || withSize <= 0)
        return {};
    if (image.width() == withSize && image.height() == withSize)
        return image;
    // The result is exactly square, so an image that is not square gets stretched.
    return image.scaled(withSize, withSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QIcon FileIcons::iconForPath(const QString &path)
{
    QMutexLocker locker(&imageLock());
    return lookUpIcon(path);
}

} // namespace qova
