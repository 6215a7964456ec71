// Palette geometry as both programs lay palettes out: cells per style, the grid, the screen
// corners and the whole-number button positions.
#include <QVPaletteGeometry.h>

#include <gtest/gtest.h>

using namespace QVPaletteGeometry;

namespace {

// Feeds fixed sizes and counts to the palette geometry functions and compares the cells, grids,
// mapped points and button positions with values worked out by hand. Later tests build on earlier
// results: a cell and a grid together give the content rectangle and the button positions. Text
// sizes are passed in as numbers, except in the last test, which measures real names and therefore
// compares sizes with each other instead of with constants.
struct CellCase
{
    const char *name;
    int itemType;
    float textWidth, textHeight;
    int imageSize;
    double width, height;
    ImagePosition position;
    bool showsImage, showsTitle;
};

} // namespace

// The expected cells are the content plus 2 in both directions. Side by side the widths add up and
// the larger height counts: 40 + 32 + 2 = 74 by 32 + 2 = 34. Stacked, it is 40 + 2 = 42 by 15 + 32
// + 2 = 49. Overlapping takes the larger of each, 42 by 34, or 42 by 17 with the image of 10. An
// unknown style has just the 2 by 2 left, yet still shows a title.
TEST(PaletteGeometry, CellOfEveryStyle)
{
    // Names 40 x 15, images 32 (and 10, narrower and lower than the text).
    const CellCase cases[] = {
        {"text only", 0, 40, 15, 32, 42, 17, ImagePosition::NoImage, false, true},
        {"image only", 1, 40, 15, 32, 34, 34, ImagePosition::ImageOnly, true, false},
        {"image right", 2, 40, 15, 32, 74, 34, ImagePosition::ImageRight, true, true},
        {"image below", 3, 40, 15, 32, 42, 49, ImagePosition::ImageBelow, true, true},
        {"image left", 4, 40, 15, 32, 74, 34, ImagePosition::ImageLeft, true, true},
        {"image above", 5, 40, 15, 32, 42, 49, ImagePosition::ImageAbove, true, true},
        {"image behind", 6, 40, 15, 32, 42, 34, ImagePosition::ImageOverlaps, true, true},
        {"image behind, small image", 6, 40, 15, 10, 42, 17, ImagePosition::ImageOverlaps, true, true},
        {"image right, small image", 2, 40, 15, 10, 52, 17, ImagePosition::ImageRight, true, true},
        {"unknown style", 7, 40, 15, 32, 2, 2, ImagePosition::NoImage, false, true},
        {"negative style", -1, 40, 15, 32, 2, 2, ImagePosition::NoImage, false, true},
        {"fractional text", 0, 40.25f, 15.5f, 32, 42.25, 17.5, ImagePosition::NoImage, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Cell cell = cellForItemType(c.itemType, c.textWidth, c.textHeight, c.imageSize);
        // The fractional case uses 40.25 and 15.5, which a float holds exactly, so widening to
        // double adds no error.
        EXPECT_DOUBLE_EQ(cell.width, c.width);
        EXPECT_DOUBLE_EQ(cell.height, c.height);
        EXPECT_EQ(cell.imagePosition, c.position);
        EXPECT_EQ(cell.showsImage, c.showsImage);
        EXPECT_EQ(cell.showsTitle, c.showsTitle);
    }
    EXPECT_FALSE(measuresText(1));
    EXPECT_TRUE(measuresText(0));
    // An unknown style shows its title, so its text is measured like that of style 0.
    EXPECT_TRUE(measuresText(7));
}

// Columns are the smaller of the item count and the items in width, and rows are rounded up: 7
// items at 3 per row need 3 rows, while 2 items at 6 per row give 2 columns and not 6. No items
// give a grid of 0 by 0.
TEST(PaletteGeometry, Grid)
{
    struct
    {
        int items, inWidth, columns, rows;
    } const cases[] = {
        {5, 3, 3, 2},
        {2, 6, 2, 1},
        {6, 3, 3, 2},
        {7, 3, 3, 3},
        {1, 1, 1, 1},
        {0, 3, 0, 0},
        // A damaged items-in-width counts as one per row: no division by zero, no endless rows.
        {4, 0, 1, 4},
        {4, -5, 1, 4},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.items << " items, " << c.inWidth << " in width");
        const Grid grid = gridFor(c.items, c.inWidth);
        EXPECT_EQ(grid.columns, c.columns);
        EXPECT_EQ(grid.rows, c.rows);
    }
    bool clamped = false;
    EXPECT_EQ(effectiveItemsInWidth(0, &clamped), 1);
    EXPECT_TRUE(clamped);
    // The flag is still true from the call before, so this also shows that it is written when
    // nothing was clamped.
    EXPECT_EQ(effectiveItemsInWidth(4, &clamped), 4);
    EXPECT_FALSE(clamped);
}

// Origin 1 mirrors x (1440 - 200 = 1240), origin 3 mirrors y (900 - 50 = 850) and origin 2 mirrors
// both. Values outside 0 to 3 leave the point as it is.
TEST(PaletteGeometry, ScreenCorners)
{
    const QSizeF screen(1440, 900);
    struct
    {
        int origin;
        QPointF in, out;
    } const cases[] = {
        {0, {200, 50}, {200, 50}},
        {1, {200, 50}, {1240, 50}},
        {2, {100, 50}, {1340, 850}},
        {3, {100, 50}, {100, 850}},
        {4, {100, 50}, {100, 50}},
        {-1, {100, 50}, {100, 50}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.origin);
        const QPointF mapped = pointOnScreenForPointOnScreen(c.in, c.origin, screen);
        EXPECT_EQ(mapped, c.out);
        // Mirroring twice gives the first point back, so the same function converts in both
        // directions.
        EXPECT_EQ(pointOnScreenForPointOnScreen(mapped, c.origin, screen), c.in);
    }
    const Cell cell = cellForItemType(1, 0, 0, 32);
    const QRectF content = contentRect({200, 50}, 1, screen, gridFor(5, 3), cell);
    // The mapped point is the content's top left corner, not shifted by its width. An image-only
    // cell is 32 + 2 = 34 square, so 3 columns and 2 rows make 102 by 68.
    EXPECT_EQ(content, QRectF(1240, 50, 102, 68));
    EXPECT_EQ(contentRect({0, 0}, 0, screen, gridFor(0, 3), cell), QRectF(0, 0, 0, 0));
}

TEST(PaletteGeometry, ButtonPositionsAreWholeNumbers)
{
    // Five items, three per row: items 1-3 on the top row, 4 and 5 below from the left.
    const Cell square = cellForItemType(1, 0, 0, 32);
    const Grid grid = gridFor(5, 3);
    EXPECT_EQ(buttonPositions(5, grid, square), (QList<QPoint> {{0, 0}, {34, 0}, {68, 0}, {0, 34}, {34, 34}}));
    // Counted from the bottom, the top row lies at 68 - 34 + 1 = 35 and the next one at 35 - 34 =
    // 1.
    EXPECT_EQ(buttonOriginsFromBottom(5, grid, square), (QList<QPoint> {{0, 35}, {34, 35}, {68, 35}, {0, 1}, {34, 1}}));

    // A fractional cell: every step drops the fraction, rows at 36, 18 and 0 from the bottom.
    const Cell fractional = cellForItemType(0, 40.25f, 15.5f, 0);
    const Grid column = gridFor(3, 1);
    // The cell is 42.25 by 17.5 and three rows are 52.5 high. The first row starts at 52.5 - 17.5
    // + 1 = 36, then 36 - 17.5 = 18.5 becomes 18, and 18 - 17.5 = 0.5 becomes 0.
    EXPECT_EQ(buttonOriginsFromBottom(3, column, fractional), (QList<QPoint> {{0, 36}, {0, 18}, {0, 0}}));
    // From the top, 17.5 becomes 17 and 17 + 17.5 = 34.5 becomes 34. Dropping the fraction only at
    // the end would put the third row at 35.
    EXPECT_EQ(buttonPositions(3, column, fractional), (QList<QPoint> {{0, 0}, {0, 17}, {0, 34}}));
    EXPECT_EQ(buttonPositions(3, gridFor(3, 3), fractional), (QList<QPoint> {{0, 0}, {42, 0}, {84, 0}}));
    EXPECT_TRUE(buttonPositions(0, gridFor(0, 3), square).isEmpty());
}

TEST(PaletteGeometry, TextMeasuredInThePaletteFont)
{
    // An empty list gives a real zero size, not the invalid -1 by -1 of a default QSizeF.
    EXPECT_EQ(largestTextSize({}, 12), QSizeF(0, 0));
    const QSizeF small = largestTextSize({QStringLiteral("Mail"), QStringLiteral("Calendar")}, 10);
    const QSizeF large = largestTextSize({QStringLiteral("Mail"), QStringLiteral("Calendar")}, 20);
    EXPECT_GT(small.width(), 0);
    EXPECT_GT(large.width(), small.width());
    EXPECT_GT(large.height(), small.height());
    // Adding the shorter name changes nothing: the size is that of the largest name, not a sum.
    EXPECT_EQ(largestTextSize({QStringLiteral("Calendar")}, 10), small);
}
