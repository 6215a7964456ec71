// The table of palette cases shared by the engine's palettes and the editor's previews: the
// geometry both build from gives the grid, cells, button corners and content place it lists.
#include "PropertyList.h"
#include "QVPaletteGeometry.h"
#include "TextForms.h"

#include <gtest/gtest.h>

namespace {

// Reads palette cases from a property list and takes each one through the geometry functions in
// the order a panel is built: grid, cell, button corners, content rectangle and window corner. The
// input and the expected values of a case sit in the same dictionary, with points and sizes stored
// as text. Sizes use the text form of a point, so its x becomes the width and its y the height.
QSizeF sizeFrom(const QVariant &text)
{
    const QPointF p = qova::pointFromString(text.toString());
    return {p.x(), p.y()};
}

TEST(PaletteGeometryTable, EveryCaseGivesItsPanel)
{
    const QVariantList cases
        = qova::PropertyList::readFile(QStringLiteral(QOVA_TEST_DATA_DIR "/PaletteGeometryCases.plist"))
              .toMap()
              .value("cases")
              .toList();
    // A file that cannot be read gives an empty list, and the loop below would then pass without
    // checking anything.
    ASSERT_GE(cases.size(), 10);
    for (const QVariant &value : cases) {
        const QVariantMap c = value.toMap();
        SCOPED_TRACE(qPrintable(c.value("name").toString()));
        const QStringList names = c.value("items").toStringList();
        const int type = c.value("itemType").toInt();
        const auto grid = QVPaletteGeometry::gridFor(int(names.size()), c.value("itemsInWidth").toInt());
        EXPECT_EQ(grid.columns, c.value("columns").toInt());
        EXPECT_EQ(grid.rows, c.value("rows").toInt());
        // A default QSizeF is -1 by -1, so that is the text size an unmeasured case passes on.
        QSizeF text;
        if (c.value("measured").toBool())
            text = QVPaletteGeometry::largestTextSize(names, c.value("fontSize").toInt());
        const auto cell = QVPaletteGeometry::cellForItemType(
            type, float(text.width()), float(text.height()), c.value("imageSize").toInt());
        // Measured text depends on the fonts at hand, so its cell has no fixed size to list. Cell
        // and button corners are compared with the table for unmeasured cases alone.
        if (!c.value("measured").toBool()) {
            EXPECT_EQ(QSizeF(cell.width, cell.height), sizeFrom(c.value("cell")));
            QList<QPoint> expected;
            for (const QVariant &corner : c.value("positions").toList())
                expected << qova::pointFromString(corner.toString()).toPoint();
            EXPECT_EQ(QVPaletteGeometry::buttonPositions(int(names.size()), grid, cell), expected);
        }
        const QRectF content = QVPaletteGeometry::contentRect(qova::pointFromString(c.value("location").toString()),
            c.value("origin").toInt(), sizeFrom(c.value("screen")), grid, cell);
        EXPECT_EQ(content.topLeft(), qova::pointFromString(c.value("contentTopLeft").toString()));
        // Computed from the grid and cell found above, so it holds for measured cases too: 3
        // columns of 34 make a width of 102.
        EXPECT_EQ(content.size(), QSizeF(grid.columns * cell.width, grid.rows * cell.height));
        EXPECT_EQ(QVPaletteGeometry::windowTopLeft(content),
            qova::pointFromString(c.value("windowTopLeft").toString()).toPoint());
        EXPECT_EQ(QVPaletteGeometry::placedContentTopLeft(content),
            qova::pointFromString(c.value("placedContentTopLeft").toString()).toPoint());
    }
}

} // namespace
