// The palette preview: the panel built from a palette's settings with the geometry the engine's
// palettes use, checked against the table of cases both programs share.
#include "MenusPalettesFixture.h"

#include "PropertyList.h"
#include "QVEPaletteEditor.h"
#include "QVEPalettesManager.h"
#include "QVPalette.h"
#include "QVPaletteButton.h"
#include "QVPaletteGeometry.h"
#include "TextForms.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <functional>

namespace qova::test {
namespace {

// Each item pairs a name with a function from a side length to a square image, so the caller of
// that function picks the size and no picture exists before then.
QList<QVEPaletteEditor::Item> itemsNamed(const QStringList &names)
{
    QList<QVEPaletteEditor::Item> items;
    for (const QString &name : names)
        items.append({name, [](int size) {
                          QImage image(size, size, QImage::Format_ARGB32);
                          // A QImage made from only a size and a format has uninitialised pixels;
                          // the fill gives it defined content.
                          image.fill(Qt::darkGreen);
                          return image;
                      }});
    return items;
}

// Finds only buttons that sit directly in the panel; one nested in another child widget would not
// be counted. The tests pair the index in this list with the index of the item's name. The panel
// owns the buttons, so the pointers are good only while it lives.
QList<QVPaletteButton *> buttonsOf(const QDialog &panel)
{
    return panel.findChildren<QVPaletteButton *>(Qt::FindDirectChildrenOnly);
}

TEST_F(MenusPalettesTest, PanelsFollowTheSharedGeometryTable)
{
    const QVariantMap table = PropertyList::readFile(QStringLiteral(QOVA_PALETTE_GEOMETRY_CASES)).toMap();
    const QVariantList cases = table.value("cases").toList();
    // An unreadable value would turn into an empty list through toMap and toList, and the loop
    // would then pass without checking anything. This stops the test first.
    ASSERT_GE(cases.size(), 10);
    for (const QVariant &value : cases) {
        const QVariantMap c = value.toMap();
        const QString name = c.value("name").toString();
        SCOPED_TRACE(qPrintable(name));
        const QStringList names = c.value("items").toStringList();
        const int type = c.value("itemType").toInt();
        // The table writes the screen as a point string, so x is read as the width and y as the
        // height.
        const QSizeF screen(
            pointFromString(c.value("screen").toString()).x(), pointFromString(c.value("screen").toString()).y());
        // The test owns the panel, and each case destroys its own at the end of the loop body
        // together with the buttons in it.
        std::unique_ptr<QDialog> panel(QVEPaletteEditor::paletteForItemsOnScreen(itemsNamed(names), name,
            pointFromString(c.value("location").toString()), c.value("origin").toInt(), type,
            c.value("itemsInWidth").toInt(), c.value("imageSize").toInt(), c.value("fontSize").toInt(), screen));

        EXPECT_EQ(panel->windowTitle(), name);
        // The panel gives its layout through dynamic properties. A property that was not set reads
        // as 0 here, which shows up as a mismatch with the table.
        EXPECT_EQ(panel->property("columns").toInt(), c.value("columns").toInt());
        EXPECT_EQ(panel->property("rows").toInt(), c.value("rows").toInt());
        const QSizeF cell = panel->property("cellSize").toSizeF();
        QList<QPoint> expected;
        // Font metrics differ between machines, so a measured case holds no fixed cell size. The
        // expected cell and corners are computed with QVPaletteGeometry instead, which checks that
        // the panel applies those functions, while the column and row counts still come from the
        // table.
        if (c.value("measured").toBool()) {
            // The cell comes from the names measured in the palette's font, as in the engine.
            const QSizeF text = QVPaletteGeometry::largestTextSize(names, c.value("fontSize").toInt());
            // Without this, a measurement that found no text could give the same empty size on
            // both sides and still compare equal.
            EXPECT_GT(text.width(), 0);
            const auto measured = QVPaletteGeometry::cellForItemType(
                type, float(text.width()), float(text.height()), c.value("imageSize").toInt());
            EXPECT_EQ(cell, QSizeF(measured.width, measured.height));
            expected = QVPaletteGeometry::buttonPositions(
                int(names.size()), {c.value("columns").toInt(), c.value("rows").toInt()}, measured);
        } else {
            const QPointF size = pointFromString(c.value("cell").toString());
            EXPECT_EQ(cell, QSizeF(size.x(), size.y()));
            // Widgets sit on whole pixels, so the table's corners are rounded to integer points
            // before they are compared with the buttons.
            for (const QVariant &corner : c.value("positions").toList())
                expected << pointFromString(corner.toString()).toPoint();
        }
        const QList<QVPaletteButton *> buttons = buttonsOf(*panel);
        // Has to stop the case on a mismatch, since the loop below uses one index for both the
        // buttons and the expected corners.
        ASSERT_EQ(buttons.size(), names.size());
        for (int i = 0; i < buttons.size(); ++i) {
            // value(i) gives (0, 0) past the end of the list, so a case with too few corners does
            // not read out of bounds.
            EXPECT_EQ(buttons[i]->geometry().topLeft(), expected.value(i)) << "button " << i;
            // The comparison works both ways: a text-only palette must have no image, and a
            // palette of another type must have one. The next line does the same for the title and
            // the image-only type.
            EXPECT_EQ(buttons[i]->image().isNull(), type == QVPaletteGeometry::TextOnly);
            EXPECT_EQ(buttons[i]->text().isEmpty(), type == QVPaletteGeometry::ImageOnlyType);
        }
        // Two positions are checked: the property holds the content corner as worked out from
        // location and origin, while the panel's geometry, which leaves out the window frame,
        // holds the corner where it is placed.
        EXPECT_EQ(panel->property("contentTopLeft").toPointF(), pointFromString(c.value("contentTopLeft").toString()));
        // The content lies where the engine's palette puts its own.
        EXPECT_EQ(QPointF(panel->geometry().topLeft()), pointFromString(c.value("placedContentTopLeft").toString()));
        // The width is rounded up so that fractional cells still fit: 3 columns of 33.5 make
        // 100.5, and the panel is 101 wide.
        EXPECT_EQ(panel->width(), int(std::ceil(c.value("columns").toInt() * cell.width())));
    }
}

// Where a drawn button shows its image and its title: the bounding boxes of the image's colour
// and of the title's dark pixels.
struct Drawn
{
    // Both boxes start as null rectangles and stay empty when no pixel matches, which is how a
    // part that was not drawn is recognised.
    QRect image;
    QRect title;
};

// Renders the button into an image and sorts its pixels by colour, growing one box for the image
// and one for the title. Pixels that are neither the exact image colour nor dark, such as the
// background or light edges of smoothed letters, count for neither.
Drawn drawnParts(QWidget &button, QColor imageColour)
{
    // RGB32 makes each pixel opaque, which the exact comparison with an opaque colour needs,
    // because QColor compares alpha too.
    const QImage pixels = button.grab().toImage().convertToFormat(QImage::Format_RGB32);
    Drawn drawn;
    for (int y = 0; y < pixels.height(); ++y) {
        for (int x = 0; x < pixels.width(); ++x) {
            const QColor c = pixels.pixelColor(x, y);
            // Uniting a null rectangle with a pixel gives that pixel, so the first match starts
            // the box and later ones widen it.
            if (c == imageColour)
                drawn.image |= QRect(x, y, 1, 1);
            else if (c.red() < 100 && c.blue() < 100 && c.green() < 100)
                drawn.title |= QRect(x, y, 1, 1);
        }
    }
    return drawn;
}

// Every style draws the image where it says, in the preview as in the engine, which draws its
// buttons with the same class.
TEST_F(MenusPalettesTest, EveryStylePlacesTheImageAgainstTheTitle)
{
    // With a green value of 200 this colour fails the "below 100" test for dark pixels, so image
    // and title cannot be mixed up.
    const QColor green(0, 200, 0);
    QList<QVEPaletteEditor::Item> items {{QStringLiteral("Wide name"), [green](int size) {
                                              QImage image(size, size, QImage::Format_ARGB32);
                                              image.fill(green);
                                              return image;
                                          }}};
    const struct
    {
        int type;
        const char *name;
        // The rule the two boxes must meet for this style. QRect's right() and bottom() are the
        // last pixel inside, so a strict comparison allows parts that touch: an image 24 wide at x
        // 10 has right() 33, and a title starting at 34 passes.
        std::function<bool(const Drawn &)> holds;
    } styles[] = {
        {0, "text only",
            [](const Drawn &d) {
                return d.image.isEmpty() && !d.title.isEmpty();
            }},
        {1, "image only",
            [](const Drawn &d) {
                return !d.image.isEmpty() && d.title.isEmpty();
            }},
        {2, "image right",
            [](const Drawn &d) {
                return d.image.left() > d.title.right();
            }},
        {3, "image below",
            [](const Drawn &d) {
                return d.image.top() > d.title.bottom();
            }},
        {4, "image left",
            [](const Drawn &d) {
                return d.image.right() < d.title.left();
            }},
        {5, "image above",
            [](const Drawn &d) {
                return d.image.bottom() < d.title.top();
            }},
        {6, "image behind",
            [](const Drawn &d) {
                // Only the centre of the title has to lie on the image, since a title wider than
                // 24 pixels sticks out at both sides.
                return d.image.contains(d.title.center());
            }},
    };
    for (const auto &style : styles) {
        SCOPED_TRACE(style.name);
        std::unique_ptr<QDialog> panel(
            QVEPaletteEditor::paletteForItemsOnScreen(items, "styles", {0, 0}, 0, style.type, 1, 24, 13, {1440, 900}));
        const QList<QVPaletteButton *> buttons = buttonsOf(*panel);
        ASSERT_EQ(buttons.size(), 1);
        const Drawn drawn = drawnParts(*buttons.first(), green);
        if (style.type != 0) {
            // The box must be the full image size passed above, so an image that was scaled or cut
            // off at an edge is noticed even where its position is right.
            EXPECT_EQ(drawn.image.size(), QSize(24, 24));
        }
        // Image only must have no title at all, and the style with the image behind is judged by
        // its own rule alone.
        if (style.type != 1 && style.type != 6) {
            EXPECT_FALSE(drawn.title.isEmpty());
        }
        EXPECT_TRUE(style.holds(drawn)) << "image " << drawn.image.x() << "," << drawn.image.y() << " "
                                        << drawn.image.width() << "x" << drawn.image.height() << ", title "
                                        << drawn.title.x() << "," << drawn.title.y() << " " << drawn.title.width()
                                        << "x" << drawn.title.height();
    }
}

TEST_F(MenusPalettesTest, CornerMappingIsItsOwnInverse)
{
    const QSizeF screen = QVEPaletteEditor::mainScreenSize();
    // A default QSizeF is invalid, and a mapping from the far edges needs a real width and height.
    ASSERT_TRUE(screen.isValid());
    for (int origin : {0, 1, 2, 3, 4, -1}) {
        const QPointF point(100, 50);
        const QPointF once = QVEPaletteEditor::pointOnScreenForPointOnScreen(point, origin);
        EXPECT_EQ(QVEPaletteEditor::pointOnScreenForPointOnScreen(once, origin), point) << origin;
    }
    // Being its own inverse would also hold for a mapping that changes nothing, so one origin is
    // checked by value. On a 1440 by 900 screen, (100, 50) becomes (1340, 850).
    EXPECT_EQ(QVEPaletteEditor::pointOnScreenForPointOnScreen({100, 50}, 2),
        QPointF(screen.width() - 100, screen.height() - 50));
}

TEST_F(MenusPalettesTest, PreviewOfAPaletteShowsEveryItemOnTheScreen)
{
    loadObjects(fixtureFolder(QStringLiteral("xml")));
    auto &palettes = QVEPalettesManager::sharedManager();
    // An empty list and an unknown ID must be refused without opening a panel; the timer that
    // closes a modal panel is not running yet.
    EXPECT_FALSE(palettes.runPalettesID({}));
    EXPECT_FALSE(palettes.runPalettesID({42}));

    // The real modal run, closed once it shows.
    QStringList shown;
    QRect frame;
    QPointF content;
    QTimer closer;
    closer.setInterval(20);
    // The modal run keeps control until the panel closes, so the panel can be inspected only from
    // an event inside that run. A tick that finds no modal dialog does nothing, and the next one
    // tries again.
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto *panel = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            for (const QVPaletteButton *button : buttonsOf(*panel))
                shown << button->text();
            // Everything is read before close(), because the panel may be gone once the run
            // returns.
            frame = panel->geometry();
            content = panel->property("contentTopLeft").toPointF();
            panel->close();
        }
    });
    // Has to start before the run, which would otherwise wait with nothing to close it.
    closer.start();
    ASSERT_TRUE(palettes.runPalettesID({0, 1}));
    closer.stop();
    // The inactive action shows too; the item of an unknown type does not.
    EXPECT_EQ(shown, (QStringList {"Backup", "Say hello", "Open terminal", "Mail"}));
    // Measured from the bottom-right corner, and shown where the engine puts the palette's
    // content, even where that is partly off the screen.
    const QSizeF screen = QVEPaletteEditor::mainScreenSize();
    EXPECT_TRUE(QRectF(QPointF(0, 0), screen).contains(content)) << content.x() << "," << content.y();
    EXPECT_EQ(frame.topLeft(), QVPaletteGeometry::placedContentTopLeft(QRectF(content, QSizeF())));

    // Items in width 0 lays the one button out in one column instead of dividing by zero.
    QVEPalettesManager::setPreviewRunner([&](QDialog *panel) {
        // The runner receives the finished panel in place of the modal run, so no timer is needed
        // here.
        EXPECT_EQ(panel->property("columns").toInt(), 1);
        EXPECT_EQ(buttonsOf(*panel).size(), 1);
        frame = panel->geometry();
    });
    ASSERT_TRUE(palettes.runPalettesID({1}));
    // Location (0, 0) from the top-left: the content lies under the engine palette's title strip.
    EXPECT_EQ(frame.topLeft(), QPoint(0, QVPaletteGeometry::kTitleStripHeight));
    // The runner refers to this test's local variables and is set on the class, not on an object,
    // so it is removed before they go out of scope.
    QVEPalettesManager::setPreviewRunner(nullptr);
}

} // namespace
} // namespace qova::test
