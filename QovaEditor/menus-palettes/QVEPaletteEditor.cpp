// The preview panel of a palette, laid out by the geometry the engine's palettes use.
#include "QVEPaletteEditor.h"

#include "QVMPLog.h"
#include "QVPaletteButton.h"
#include "QVPaletteGeometry.h"

#include <QCursor>
#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <cmath>

// The frame's size comes from geometry(), so areas the desktop reserves for panels or docks are
// part of it.
QSizeF QVEPaletteEditor::mainScreenSize()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? QSizeF(screen->geometry().size()) : QSizeF();
}

QPointF QVEPaletteEditor::pointOnScreenForPointOnScreen(QPointF point, int origin)
{
    // Origin 0 is the top-left corner, where the point already is what the caller wants, so the
    // screen size is not consulted.
    if (origin == 0)
        return point;
    return QVPaletteGeometry::pointOnScreenForPointOnScreen(point, origin, mainScreenSize());
}

QPointF QVEPaletteEditor::mousePoint()
{
    return QCursor::pos();
}

QDialog *QVEPaletteEditor::paletteForItems(const QList<Item> &items, const QString &name, QPointF location,
    int locationOrigin, int itemType, int itemsInWidth, int imageSize, int fontSize)
{
    return paletteForItemsOnScreen(
        items, name, location, locationOrigin, itemType, itemsInWidth, imageSize, fontSize, mainScreenSize());
}

QDialog *QVEPaletteEditor::paletteForItemsOnScreen(const QList<Item> &items, const QString &name, QPointF location,
    int locationOrigin, int itemType, int itemsInWidth, int imageSize, int fontSize, QSizeF screenSize)
{
    const int count = int(items.size());
    bool clamped = false;
    // Called only for the clamped flag; the result is dropped and gridFor() below gets the raw
    // number. An empty palette is not logged.
    QVPaletteGeometry::effectiveItemsInWidth(itemsInWidth, &clamped);
    if (clamped && count > 0)
        qCInfo(lcMenusPalettes) << "QVEPaletteEditor paletteForItems: palette" << name << "has" << itemsInWidth
                                << "items in width, laid out with 1";
    const QVPaletteGeometry::Grid grid = QVPaletteGeometry::gridFor(count, itemsInWidth);

    QSizeF text;
    // One cell size serves the whole grid, so the largest name decides it. Styles that do not
    // measure text skip the names altogether.
    if (QVPaletteGeometry::measuresText(itemType)) {
        QStringList names;
        for (const Item &item : items)
            names << item.name;
        text = QVPaletteGeometry::largestTextSize(names, fontSize);
    }
    const QVPaletteGeometry::Cell cell
        = QVPaletteGeometry::cellForItemType(itemType, float(text.width()), float(text.height()), imageSize);
    const QRectF content = QVPaletteGeometry::contentRect(location, locationOrigin, screenSize, grid, cell);

    // The content goes where the engine's palette puts it, under the place of its title strip;
    // the window manager draws the dialog's own title bar above.
    const QPoint placed = QVPaletteGeometry::placedContentTopLeft(content);
    // The panel has no parent, so the caller has to delete it. The buttons are its children and go
    // with it.
    auto *panel = new QDialog(nullptr, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    panel->setWindowTitle(name);
    // Sizes are rounded up so that a fraction never cuts the last column or row: a content 200.3
    // wide gives a panel 201 wide.
    panel->setGeometry(QRect(placed, QSize(int(std::ceil(content.width())), int(std::ceil(content.height())))));
    // These properties keep the layout as it was computed, before rounding, for whoever reads them
    // from the panel by name.
    panel->setProperty("cellSize", QSizeF(cell.width, cell.height));
    panel->setProperty("contentTopLeft", content.topLeft());
    panel->setProperty("columns", grid.columns);
    panel->setProperty("rows", grid.rows);

    const QList<QPoint> positions = QVPaletteGeometry::buttonPositions(count, grid, cell);
    const QSize buttonSize(int(std::ceil(cell.width)), int(std::ceil(cell.height)));
    for (int i = 0; i < count; ++i) {
        const Item &item = items.at(i);
        QImage image;
        // Calling an empty std::function throws, hence the test on item.image. Without an image
        // function, or in the text style, the button gets a null image.
        if (itemType != QVPaletteGeometry::TextOnly && item.image)
            image = item.image(imageSize);
        // The image style passes an empty name; the other styles pass the real one, whatever the
        // state of the image.
        auto *button = new QVPaletteButton(itemType != QVPaletteGeometry::ImageOnlyType ? item.name : QString(), image,
            cell.imagePosition, imageSize, fontSize, panel);
        button->setGeometry(QRect(positions.at(i), buttonSize));
        // testPalette() is static, so the button itself serves as the context object and the
        // connection ends with it.
        QObject::connect(button, &QAbstractButton::clicked, button, &QVEPaletteEditor::testPalette);
    }
    return panel;
}
