#pragma once

#include <QByteArray>
#include <QIcon>
#include <QImage>
#include <QString>

/// Images of the editor's models: named images of the editor bundle, the icons drawn when
/// none is found, and the TIFF form (LZW) in which the object files keep icons.
namespace QVEImages {

/// The editor bundle's image of that name ("system", "launcher3", "default", "empty") at 32 x 32:
/// its own drawing, never the desktop theme's, since models keep it in their files. The drawing
/// of "unknown" when the bundle has none, so that a model always has an icon.
QImage imageWithName(const QString &name);
/// What a view shows for that name: the desktop icon theme's icon where the theme has one that
/// fits, else the bundle's drawing, sharp at every scale. The "unknown" drawing for a name the
/// bundle lacks. Needs the GUI application.
QIcon iconWithName(const QString &name);
/// The freedesktop icon name tried first for an image name; empty when none fits.
QString themeNameOf(const QString &name);
/// An icon of 16 points holding the image at 16 and at 32 pixels (either may be null), so that
/// views draw it sharp at one and at two pixels per point; a null icon when both are null.
QIcon sharpIcon(const QImage &image16, const QImage &image32);
/// The same from an object's images: imageWithSize(16) and imageWithSize(32).
template<typename Object>
QIcon sharpIconOf(const Object &object)
{
    return sharpIcon(object.imageValueWithSize(16), object.imageValueWithSize(32));
}
/// A transparent image of size x size.
QImage emptyImage(int size);
/// The icon of an application that cannot be found.
QImage unknownIconWithSize(int size);
/// size x size, scaled smoothly; a null image stays null.
QImage scaled(const QImage &image, int size);
/// The image shown for a model: sized 32 x 32 unless its width is 32 already.
QImage shownIcon(const QImage &image);
/// TIFF data with LZW compression; empty for a null image.
QByteArray tiffData(const QImage &image);
/// The image of TIFF (or any readable) data; null when it cannot be read.
QImage imageFromData(const QByteArray &data);

} // namespace QVEImages
