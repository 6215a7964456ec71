#pragma once

#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <functional>
#include <memory>

class QDialog;
class QImage;
class QVPalette;

/// The editing window of one palette, as the palette and the palettes store see it, and the
/// palette builder the previews share.
class QVEPaletteEditor
{
public:
    virtual ~QVEPaletteEditor();
    /// Copies the palette's values and lists into the window and shows it.
    virtual void displayWithPalette(const std::shared_ptr<QVPalette> &palette) = 0;
    /// Cancel: closes without writing back; a new palette is deleted through its store.
    virtual void abortEditing() = 0;
    virtual void makeFront() = 0;

    /// What a button of a preview shows: the name and the image of its shortcut or action.
    struct Item
    {
        QString name;
        std::function<QImage(int size)> image;
    };

    /// A preview panel of buttons laid out with the engine's palette geometry and drawn by the
    /// engine's palette button, not yet shown and owned by the caller: its content lies where
    /// the engine's palette puts its own (QVPaletteGeometry::placedContentTopLeft() of the
    /// location, measured from the origin's corner of the main screen). Its buttons do nothing.
    /// Items in width below 1 counts as 1.
    static QDialog *paletteForItems(const QList<Item> &items, const QString &name, QPointF location, int locationOrigin,
        int itemType, int itemsInWidth, int imageSize, int fontSize);
    /// The same on a main screen of the given size.
    static QDialog *paletteForItemsOnScreen(const QList<Item> &items, const QString &name, QPointF location,
        int locationOrigin, int itemType, int itemsInWidth, int imageSize, int fontSize, QSizeF screenSize);
    /// The corner mapping of palette locations on the main screen (its own inverse).
    static QPointF pointOnScreenForPointOnScreen(QPointF point, int origin);
    /// The mouse position, origin at the top-left corner of the main screen, y downwards.
    static QPointF mousePoint();
    /// The size of the main screen's frame; 0 by 0 without a screen.
    static QSizeF mainScreenSize();
    /// The action of every preview button.
    static void testPalette() { }
};
