// The preview panel of a palette, laid out by the geometry the engine's palettes use.
#include "QVEPaletteEditor.h"

#include "QVMPLog.h"
#include "QVPaletteGeometry.h"

#include <QCursor>
#include <QDialog>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>
#include <QScreen>
#include <QToolButton>
#include <algorithm>
#include <cmath>

namespace {

Qt::ToolButtonStyle buttonStyle(QVPaletteGeometry::ImagePosition position)
{
    using P = QVPaletteGeometry::ImagePosition;
    switch (position) {
    case P::NoImage:
        return Qt::ToolButtonTextOnly;
    case P::ImageOnly:
        return Qt::ToolButtonIconOnly;
    case P::ImageLeft:
    case P::ImageRight:
        return Qt::ToolButtonTextBesideIcon;
    default:
        return Qt::ToolButtonTextUnderIcon;
    }
}

} // namespace

QSizeF QVEPaletteEditor::mainScreenSize()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? QSizeF(screen->geometry().size()) : QSizeF();
}

QPointF QVEPaletteEditor::pointOnScreenForPointOnScreen(QPointF point, int origin)
{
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
    QVPaletteGeometry::effectiveItemsInWidth(itemsInWidth, &clamped);
    if (clamped && count > 0)
        qCInfo(lcMenusPalettes) << "QVEPaletteEditor paletteForItems: palette" << name << "has" << itemsInWidth
                                << "items in width, laid out with 1";
    const QVPaletteGeometry::Grid grid = QVPaletteGeometry::gridFor(count, itemsInWidth);

    QSizeF text;
    if (QVPaletteGeometry::measuresText(itemType)) {
        QStringList names;
        for (const Item &item : items)
            names << item.name;
        text = QVPaletteGeometry::largestTextSize(names, fontSize);
    }
    const QVPaletteGeometry::Cell cell
        = QVPaletteGeometry::cellForItemType(itemType, float(text.width()), float(text.height()), imageSize);
    const QRectF content = QVPaletteGeometry::contentRect(location, locationOrigin, screenSize, grid, cell);

    // A location off the screen (a stored one from a larger screen, a damaged file) would hide
    // the preview: the panel is moved onto the screen, keeping its size.
    QPointF shown = content.topLeft();
    if (screenSize.width() > 0 && screenSize.height() > 0) {
        shown.setX(std::max(0.0, std::min(shown.x(), screenSize.width() - content.width())));
        shown.setY(std::max(0.0, std::min(shown.y(), screenSize.height() - content.height())));
    }

    auto *panel = new QDialog(nullptr, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    panel->setWindowTitle(name);
    panel->setGeometry(
        QRect(shown.toPoint(), QSize(int(std::ceil(content.width())), int(std::ceil(content.height())))));
    panel->setProperty("cellSize", QSizeF(cell.width, cell.height));
    panel->setProperty("contentTopLeft", content.topLeft());
    panel->setProperty("columns", grid.columns);
    panel->setProperty("rows", grid.rows);

    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    if (fontSize > 0)
        font.setPointSizeF(fontSize);
    const QList<QPoint> positions = QVPaletteGeometry::buttonPositions(count, grid, cell);
    const QSize buttonSize(int(std::ceil(cell.width)), int(std::ceil(cell.height)));
    for (int i = 0; i < count; ++i) {
        const Item &item = items.at(i);
        auto *button = new QToolButton(panel);
        button->setGeometry(QRect(positions.at(i), buttonSize));
        button->setAutoRaise(true);
        button->setFont(font);
        button->setToolButtonStyle(buttonStyle(cell.imagePosition));
        if (cell.imagePosition == QVPaletteGeometry::ImagePosition::ImageRight)
            button->setLayoutDirection(Qt::RightToLeft);
        button->setProperty("imagePosition", int(cell.imagePosition));
        if (itemType != QVPaletteGeometry::TextOnly && item.image) {
            button->setIcon(QIcon(QPixmap::fromImage(item.image(imageSize))));
            button->setIconSize(QSize(imageSize, imageSize));
        }
        if (itemType != QVPaletteGeometry::ImageOnlyType)
            button->setText(item.name);
        QObject::connect(button, &QToolButton::clicked, button, &QVEPaletteEditor::testPalette);
    }
    return panel;
}
