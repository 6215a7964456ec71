/*
 * Computes the layout of a palette from plain numbers: the size of the largest name gives the
 * cell, the number of items gives the grid, and both together give the window's place and the
 * position of each button. Its functions keep no state, so they can be called in any order once
 * their inputs are known. Only largestTextSize needs a running GUI application.
 */
#include "QVPaletteGeometry.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>

#include <algorithm>
#include <cmath>

namespace QVPaletteGeometry {

bool measuresText(int itemType)
{
    return itemType != ImageOnlyType;
}

// Text and image sizes add up along the direction in which they sit side by side, and the larger
// one counts across it. An unknown type gets a cell of 2 by 2 with a title and no image.
Cell cellForItemType(int itemType, float largestTextWidth, float largestTextHeight, int imageSize)
{
    const float tw = largestTextWidth;
    const float th = largestTextHeight;
    const float s = float(imageSize);
    float width = 0;
    float height = 0;
    Cell cell;
    switch (itemType) {
    case TextOnly:
        width = tw;
        height = th;
        cell.imagePosition = ImagePosition::NoImage;
        break;
    case ImageOnlyType:
        width = s;
        height = s;
        cell.imagePosition = ImagePosition::ImageOnly;
        break;
    // Text of 60 by 16 beside an image of 32 gives 92 by 32, and a cell of 94 by 34 with the
    // margin.
    case TextImageRight:
        width = tw + s;
        height = std::max(th, s);
        cell.imagePosition = ImagePosition::ImageRight;
        break;
    case TextImageBelow:
        width = std::max(tw, s);
        height = th + s;
        cell.imagePosition = ImagePosition::ImageBelow;
        break;
    case TextImageLeft:
        width = tw + s;
        height = std::max(th, s);
        cell.imagePosition = ImagePosition::ImageLeft;
        break;
    case TextImageAbove:
        width = std::max(tw, s);
        height = th + s;
        cell.imagePosition = ImagePosition::ImageAbove;
        break;
    case ImageBehindText:
        width = std::max(tw, s);
        height = std::max(th, s);
        cell.imagePosition = ImagePosition::ImageOverlaps;
        break;
    default:
        cell.imagePosition = ImagePosition::NoImage;
        break;
    }
    // One point on each side, matching the inset that QVPaletteButton::paintEvent takes off again.
    cell.width = double(width) + 2.0;
    cell.height = double(height) + 2.0;
    cell.showsImage = itemType != TextOnly && cell.imagePosition != ImagePosition::NoImage;
    cell.showsTitle = itemType != ImageOnlyType;
    return cell;
}

int effectiveItemsInWidth(int itemsInWidth, bool *clamped)
{
    // Written in both cases, so the caller need not set it beforehand.
    if (clamped)
        *clamped = itemsInWidth < 1;
    return std::max(itemsInWidth, 1);
}

Grid gridFor(int itemCount, int itemsInWidth)
{
    Grid grid;
    if (itemCount <= 0)
        return grid;
    // Never wider than the items need, and at least 1, which keeps the division below from
    // dividing by zero.
    grid.columns = std::min(itemCount, effectiveItemsInWidth(itemsInWidth));
    // Rounds up: 7 items in 3 columns give (7 + 2) / 3 = 3 rows.
    grid.rows = (itemCount + grid.columns - 1) / grid.columns;
    return grid;
}

// Origin 1 mirrors x, 3 mirrors y and 2 mirrors both; other values leave the point alone. On a
// screen 1440 wide, x = 100 with origin 1 becomes 1340. Applying it twice gives the first point
// back.
QPointF pointOnScreenForPointOnScreen(QPointF point, int origin, QSizeF screenSize)
{
    if (origin < 1 || origin > 3)
        return point;
    QPointF result = point;
    if (origin == 1 || origin == 2)
        result.setX(screenSize.width() - point.x());
    if (origin == 2 || origin == 3)
        result.setY(screenSize.height() - point.y());
    return result;
}

QRectF contentRect(QPointF location, int origin, QSizeF screenSize, const Grid &grid, const Cell &cell)
{
    const QPointF topLeft = pointOnScreenForPointOnScreen(location, origin, screenSize);
    return QRectF(topLeft, QSizeF(grid.columns * cell.width, grid.rows * cell.height));
}

QPoint windowTopLeft(const QRectF &content)
{
    // The title strip sits above the content and is kept from leaving the top of the screen; x is
    // not limited.
    return QPoint(int(content.x()), std::max(int(content.y()) - kTitleStripHeight, 0));
}

// Differs from the wanted position when the strip was stopped at the top: content wanted at y = 0
// ends up at kTitleStripHeight.
QPoint placedContentTopLeft(const QRectF &content)
{
    return windowTopLeft(content) + QPoint(0, kTitleStripHeight);
}

QList<QPoint> buttonPositions(int itemCount, const Grid &grid, const Cell &cell)
{
    QList<QPoint> positions;
    if (itemCount <= 0 || grid.columns < 1)
        return positions;
    positions.reserve(itemCount);
    double x = 0;
    double y = 0;
    int column = 1;
    for (int i = 0; i < itemCount; ++i) {
        positions.append(QPoint(int(x), int(y)));
        // Columns count from 1, so with 3 columns the fourth item opens the second row.
        if (++column > grid.columns) {
            y = std::trunc(y + cell.height);
            x = 0;
            column = 1;
        } else {
            // Cut to whole points at each step, not once at the end: cells 50.6 wide start at 0,
            // 50 and 100, where multiplying would give 101 for the third.
            x = std::trunc(x + cell.width);
        }
    }
    return positions;
}

QList<QPoint> buttonOriginsFromBottom(int itemCount, const Grid &grid, const Cell &cell)
{
    QList<QPoint> origins;
    if (itemCount <= 0 || grid.columns < 1)
        return origins;
    origins.reserve(itemCount);
    double x = 0;
    // The first row has the largest y, as y grows upwards here: 2 rows of height 34 start at 35
    // and then 1.
    double y = std::trunc((grid.rows - 1) * cell.height + 1.0);
    int column = 1;
    for (int i = 0; i < itemCount; ++i) {
        origins.append(QPoint(int(x), int(y)));
        if (++column > grid.columns) {
            y = std::trunc(y - cell.height);
            x = 0;
            column = 1;
        } else {
            x = std::trunc(x + cell.width);
        }
    }
    return origins;
}

QSizeF largestTextSize(const QStringList &names, int fontSize)
{
    // Fonts cannot be measured without a GUI application, so the size is then zero, as for an
    // empty list.
    if (names.isEmpty() || !qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return QSizeF(0, 0);
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    if (fontSize > 0)
        font.setPointSizeF(fontSize);
    const QFontMetricsF metrics(font);
    float width = 0;
    float height = 0;
    for (const QString &name : names) {
        const QSizeF size = metrics.size(Qt::TextSingleLine, name);
        // Width and height are collected separately and may come from different names.
        width = std::max(width, float(size.width()));
        height = std::max(height, float(size.height()));
    }
    return QSizeF(width, height);
}

} // namespace QVPaletteGeometry
