#pragma once

#include <QByteArray>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

namespace qova {

/// Icons of files: a desktop entry's own Icon, otherwise the icon theme's icon for the file's
/// MIME type (its generic icon when the theme lacks the specific one). Lookups are serialised
/// by one lock; pixmaps need the GUI thread, so call these from the main thread.
class FileIcons
{
public:
    /// The icon of the item at the path; a null icon when it does not exist or has none.
    static QIcon iconForPath(const QString &path);

    /// The image of the icon's representation that fits the size best (see
    /// bestRepresentation(), with the icon's sizes largest first: the largest when none is
    /// large enough), as TIFF data, or as PNG data when this system cannot write TIFF.
    /// Empty when the item has no icon.
    static QByteArray iconDataForPath(const QString &path, int withSize);
    /// That representation as an image of size x size; a null image when there is no icon.
    static QImage iconImageForPath(const QString &path, int withSize);

    /// Among representation sizes in the icon's order: the index of the smallest whose height
    /// is at least the size (heights of 1000 pixels or more are never chosen), else 0.
    /// -1 for an empty list.
    static int bestRepresentation(const QList<QSize> &sizes, int size);

    /// The format iconDataForPath() writes: "tiff" when the image plug-in is there, else "png".
    static QByteArray dataFormat();
};

} // namespace qova
