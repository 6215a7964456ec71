// The palette preview: the panel built from a palette's settings with the geometry the engine's
// palettes use, checked against the table of cases both programs share.
#include "MenusPalettesFixture.h"

#include "PropertyList.h"
#include "QVEPaletteEditor.h"
#include "QVEPalettesManager.h"
#include "QVPalette.h"
#include "QVPaletteGeometry.h"
#include "TextForms.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QToolButton>

namespace qova::test {
namespace {

QList<QVEPaletteEditor::Item> itemsNamed(const QStringList &names)
{
    QList<QVEPaletteEditor::Item> items;
    for (const QString &name : names)
        items.append({name, [](int size) {
                          QImage image(size, size, QImage::Format_ARGB32);
                          image.fill(Qt::darkGreen);
                          return image;
                      }});
    return items;
}

QList<QToolButton *> buttonsOf(const QDialog &panel)
{
    return panel.findChildren<QToolButton *>(Qt::FindDirectChildrenOnly);
}

TEST_F(MenusPalettesTest, PanelsFollowTheSharedGeometryTable)
{
    const QVariantMap table = PropertyList::readFile(QStringLiteral(QOVA_PALETTE_GEOMETRY_CASES)).toMap();
    const QVariantList cases = table.value("cases").toList();
    ASSERT_GE(cases.size(), 10);
    for (const QVariant &value : cases) {
        const QVariantMap c = value.toMap();
        const QString name = c.value("name").toString();
        SCOPED_TRACE(qPrintable(name));
        const QStringList names = c.value("items").toStringList();
        const int type = c.value("itemType").toInt();
        const QSizeF screen(
            pointFromString(c.value("screen").toString()).x(), pointFromString(c.value("screen").toString()).y());
        std::unique_ptr<QDialog> panel(QVEPaletteEditor::paletteForItemsOnScreen(itemsNamed(names), name,
            pointFromString(c.value("location").toString()), c.value("origin").toInt(), type,
            c.value("itemsInWidth").toInt(), c.value("imageSize").toInt(), c.value("fontSize").toInt(), screen));

        EXPECT_EQ(panel->windowTitle(), name);
        EXPECT_EQ(panel->property("columns").toInt(), c.value("columns").toInt());
        EXPECT_EQ(panel->property("rows").toInt(), c.value("rows").toInt());
        const QSizeF cell = panel->property("cellSize").toSizeF();
        QList<QPoint> expected;
        if (c.value("measured").toBool()) {
            // The cell comes from the names measured in the palette's font, as in the engine.
            const QSizeF text = QVPaletteGeometry::largestTextSize(names, c.value("fontSize").toInt());
            EXPECT_GT(text.width(), 0);
            const auto measured = QVPaletteGeometry::cellForItemType(
                type, float(text.width()), float(text.height()), c.value("imageSize").toInt());
            EXPECT_EQ(cell, QSizeF(measured.width, measured.height));
            expected = QVPaletteGeometry::buttonPositions(
                int(names.size()), {c.value("columns").toInt(), c.value("rows").toInt()}, measured);
        } else {
            const QPointF size = pointFromString(c.value("cell").toString());
            EXPECT_EQ(cell, QSizeF(size.x(), size.y()));
            for (const QVariant &corner : c.value("positions").toList())
                expected << pointFromString(corner.toString()).toPoint();
        }
        const QList<QToolButton *> buttons = buttonsOf(*panel);
        ASSERT_EQ(buttons.size(), names.size());
        for (int i = 0; i < buttons.size(); ++i) {
            EXPECT_EQ(buttons[i]->geometry().topLeft(), expected.value(i)) << "button " << i;
            EXPECT_EQ(buttons[i]->icon().isNull(), type == QVPaletteGeometry::TextOnly);
            EXPECT_EQ(buttons[i]->text().isEmpty(), type == QVPaletteGeometry::ImageOnlyType);
        }
        EXPECT_EQ(panel->property("contentTopLeft").toPointF(), pointFromString(c.value("contentTopLeft").toString()));
        EXPECT_EQ(QPointF(panel->geometry().topLeft()), pointFromString(c.value("shownTopLeft").toString()));
        EXPECT_EQ(panel->width(), int(std::ceil(c.value("columns").toInt() * cell.width())));
    }
}

TEST_F(MenusPalettesTest, CornerMappingIsItsOwnInverse)
{
    const QSizeF screen = QVEPaletteEditor::mainScreenSize();
    ASSERT_TRUE(screen.isValid());
    for (int origin : {0, 1, 2, 3, 4, -1}) {
        const QPointF point(100, 50);
        const QPointF once = QVEPaletteEditor::pointOnScreenForPointOnScreen(point, origin);
        EXPECT_EQ(QVEPaletteEditor::pointOnScreenForPointOnScreen(once, origin), point) << origin;
    }
    EXPECT_EQ(QVEPaletteEditor::pointOnScreenForPointOnScreen({100, 50}, 2),
        QPointF(screen.width() - 100, screen.height() - 50));
}

TEST_F(MenusPalettesTest, PreviewOfAPaletteShowsEveryItemOnTheScreen)
{
    loadObjects(fixtureFolder(QStringLiteral("xml")));
    auto &palettes = QVEPalettesManager::sharedManager();
    EXPECT_FALSE(palettes.runPalettesID({}));
    EXPECT_FALSE(palettes.runPalettesID({42}));

    // The real modal run, closed once it shows.
    QStringList shown;
    QRect frame;
    QTimer closer;
    closer.setInterval(20);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto *panel = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            for (const QToolButton *button : buttonsOf(*panel))
                shown << button->text();
            frame = panel->geometry();
            panel->close();
        }
    });
    closer.start();
    ASSERT_TRUE(palettes.runPalettesID({0, 1}));
    closer.stop();
    // The inactive action shows too; the item of an unknown type does not.
    EXPECT_EQ(shown, (QStringList {"Backup", "Say hello", "Open terminal", "Mail"}));
    // Measured from the bottom-right corner, and on the screen.
    const QSizeF screen = QVEPaletteEditor::mainScreenSize();
    EXPECT_TRUE(QRectF(QPointF(0, 0), screen).contains(QRectF(frame))) << frame.x() << "," << frame.y();

    // Items in width 0 lays the one button out in one column instead of dividing by zero.
    QVEPalettesManager::setPreviewRunner([&](QDialog *panel) {
        EXPECT_EQ(panel->property("columns").toInt(), 1);
        EXPECT_EQ(buttonsOf(*panel).size(), 1);
        frame = panel->geometry();
    });
    ASSERT_TRUE(palettes.runPalettesID({1}));
    EXPECT_EQ(frame.topLeft(), QPoint(0, 0)); // location (0, 0) from the top-left: on the screen
    QVEPalettesManager::setPreviewRunner(nullptr);
}

} // namespace
} // namespace qova::test
