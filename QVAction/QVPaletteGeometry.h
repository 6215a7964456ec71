#pragma once

#include "QVActionExport.h"

#include <QList>
#include <QPoint>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QStringList>

/// The geometry of a palette of buttons, shared by the engine's live palettes and the editor's
/// previews so that both lay a palette out to the same point.
///
/// Screen points are in the pointer's coordinate space: origin at the top-left corner of the
/// main screen, y growing downwards. A stored palette location is measured from one corner of
/// the main screen ("palettelocationorigin"): 0 top left, 1 top right, 2 bottom right, 3 bottom
/// left. Every function here is pure apart from largestTextSize(), which measures text.
namespace QVPaletteGeometry {

/// Where a button draws its image relative to its title.
enum class ImagePosition {
    NoImage = 0,
    ImageOnly = 1,
    ImageLeft = 2,
    ImageRight = 3,
    ImageBelow = 4,
    ImageAbove = 5,
    ImageOverlaps = 6
};

/// Button styles ("paletteitemstype").
enum ItemType {
    TextOnly = 0,
    ImageOnlyType = 1,
    TextImageRight = 2,
    TextImageBelow = 3,
    TextImageLeft = 4,
    TextImageAbove = 5,
    ImageBehindText = 6
};

/// The size shared by every button of a palette and how its image is placed.
struct Cell
{
    double width = 0;
    double height = 0;
    ImagePosition imagePosition = ImagePosition::NoImage;
    /// Whether the style draws the item's image and its name.
    bool showsImage = false;
    bool showsTitle = true;
};

/// Columns and rows of a palette.
struct Grid
{
    int columns = 0;
    int rows = 0;
};

/// The button cell for a style: the content (largest name width and height in the palette's
/// font, the image size) plus one point of margin on every side. Sums are single precision, as
/// the measured text sizes are. An unknown style gives a 2 by 2 cell that draws no image.
QVACTION_EXPORT Cell cellForItemType(int itemType, float largestTextWidth, float largestTextHeight, int imageSize);

/// Whether a style needs the item names measured (every style but image only).
QVACTION_EXPORT bool measuresText(int itemType);

/// Items in width as the grid uses it: at least 1, so that a damaged value can neither divide
/// by zero nor give a row count without end. *clamped (when given) tells whether it was raised.
QVACTION_EXPORT int effectiveItemsInWidth(int itemsInWidth, bool *clamped = nullptr);

/// Columns = the smaller of the item count and items in width; rows = the count divided by the
/// columns, rounded up; no rows for no items.
QVACTION_EXPORT Grid gridFor(int itemCount, int itemsInWidth);

/// The corner mapping: turns a location stored from the corner `origin` into an absolute point,
/// and an absolute point into the location from that corner (the mapping is its own inverse).
/// Origin 0 and unknown origins give the point unchanged.
QVACTION_EXPORT QPointF pointOnScreenForPointOnScreen(QPointF point, int origin, QSizeF screenSize);

/// The palette's content area (under its title strip) in screen points: its top-left corner at
/// the absolute point the location maps to, columns x cell width wide, rows x cell height high.
QVACTION_EXPORT QRectF contentRect(QPointF location, int origin, QSizeF screenSize, const Grid &grid, const Cell &cell);

/// Height of the title strip that a palette's window draws above its content.
inline constexpr int kTitleStripHeight = 16;

/// Where a palette's window goes for the content area content: its top-left corner (that of the
/// title strip) at (x, max(y - kTitleStripHeight, 0)), whole points. The content's corner lies
/// at the location's point, the strip above it; only the top edge is kept on the screen, so a
/// point within the strip's height of the top moves the strip, and the content under it, down.
QVACTION_EXPORT QPoint windowTopLeft(const QRectF &content);
/// Where the content then lies: the window's corner, the strip's height lower. The editor's
/// preview puts its content there, so it shows the buttons where the palette will.
QVACTION_EXPORT QPoint placedContentTopLeft(const QRectF &content);

/// The top-left corners of the buttons inside the content area, in item order: row by row from
/// the top, each row from the left. Every coordinate is a whole number: each step adds the
/// unrounded cell size and drops the fraction, so rows and columns never drift apart.
QVACTION_EXPORT QList<QPoint> buttonPositions(int itemCount, const Grid &grid, const Cell &cell);

/// The same corners measured upwards from the bottom of the content area (the bottom-left
/// corner of each button), as a y-up window system places them: the top row at
/// (rows - 1) x height + 1, each next row the cell height lower, every value truncated.
QVACTION_EXPORT QList<QPoint> buttonOriginsFromBottom(int itemCount, const Grid &grid, const Cell &cell);

/// The largest width and height of the names in the system font of that point size (needs a
/// GUI application object). An empty list gives 0 by 0.
QVACTION_EXPORT QSizeF largestTextSize(const QStringList &names, int fontSize);

} // namespace QVPaletteGeometry
