// The palette's editing window in process with the real stores, on a 1440 by 900 screen: the
// corner change keeps the palette in place, typed places, the values outside undo, the preview,
// and paste by the first type present.
#include "EditorWindowsFixture.h"

#include "QVEItemsList.h"
#include "QVEPaletteEditorWindow.h"
#include "QVMenu.h"
#include "QVPalette.h"
#include "QVScreenPoint.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTableView>

using namespace qova::test;

namespace {

class PaletteEditorTest : public EditorFactoryTest<QVEPalettesManager, QVEPaletteEditorWindow>
{
protected:
    static std::shared_ptr<QVPalette> storedPalette(QPointF location, int origin, const QVariantList &items = {})
    {
        QVariantMap data = QVPalette::newData();
        data.insert("palettename", "Palette");
        data.insert("palettelocation", QStringLiteral("{%1, %2}").arg(location.x()).arg(location.y()));
        data.insert("palettelocationorigin", origin);
        data.insert("paletteitems", items);
        data.insert("paletteitemsinwidth", 2);
        palettes().addPaletteObject(data);
        return palettes().objectWithID(data.value("paletteID").toUInt());
    }
    std::shared_ptr<QVEPaletteEditorWindow> open(const std::shared_ptr<QVPalette> &palette)
    {
        palettes().editObjectsID({palette->IDValue()});
        endEvent();
        auto window = std::dynamic_pointer_cast<QVEPaletteEditorWindow>(palette->editor());
        EXPECT_TRUE(window);
        return window;
    }
    static QString place(const QVEPaletteEditorWindow &window)
    {
        return window.locationXField()->text() + "," + window.locationYField()->text();
    }
};

} // namespace

// A corner change measures the same place from the new corner: the exact point is converted,
// the fields show it truncated, and undo brings back both the corner and the place.
TEST_F(PaletteEditorTest, TheCornerChangeKeepsThePaletteInPlace)
{
    ASSERT_EQ(QVEPaletteEditor::mainScreenSize(), QSizeF(1440, 900));
    const auto palette = storedPalette({100.5, 50}, 0);
    ASSERT_EQ(palette->location(), QPointF(100.5, 50));
    const auto window = open(palette);
    ASSERT_TRUE(window);
    EXPECT_EQ(place(*window), "100,50");
    window->originButton()->setCurrentIndex(window->originButton()->findData(2));
    window->modifyLocationOrigin();
    endEvent();
    EXPECT_EQ(place(*window), "1339,850");
    EXPECT_EQ(window->currentValues().location, QPointF(1339.5, 850));
    EXPECT_EQ(window->originButton()->currentData().toInt(), 2);
    EXPECT_EQ(palette->undoManager()->undoActionName(),
        text("AnnulerModifierLocationOrigin", "Measure from %1", {window->originButton()->currentText()}));
    ASSERT_TRUE(palette->undoManager()->undo());
    EXPECT_EQ(place(*window), "100,50");
    EXPECT_EQ(window->originButton()->currentData().toInt(), 0);
    EXPECT_EQ(window->currentValues().location, QPointF(100.5, 50));

    // (100, 50) from the top-left corner is (1340, 850) from the bottom-right one; OK stores it.
    window->abortEditing();
    const auto whole = storedPalette({100, 50}, 0);
    const auto other = open(whole);
    ASSERT_TRUE(other);
    other->originButton()->setCurrentIndex(other->originButton()->findData(2));
    other->modifyLocationOrigin();
    EXPECT_EQ(place(*other), "1340,850");
    other->stopEditing();
    EXPECT_EQ(whole->location(), QPointF(1340, 850));
    EXPECT_EQ(whole->locationOrigin(), 2);
}

// Picking: the editor asks the host's picker and keeps working; the point it answers (pointer
// 100 left of and 50 above the bottom-right corner) is measured from the chosen corner and
// truncated, as one undoable step; a cancelled pick, or one answered after Cancel, changes nothing.
TEST_F(PaletteEditorTest, APickedPlaceIsMeasuredFromTheCornerAsOneStep)
{
    QList<QVScreenPoint::Done> asked;
    QVScreenPoint::installPicker([&](QWidget *, QVScreenPoint::Done done) { asked << std::move(done); });
    const auto palette = storedPalette({10, 20}, 2);
    const auto window = open(palette);
    ASSERT_TRUE(window);
    QPushButton *pick = window->pickButton();
    pick->click();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_FALSE(pick->isEnabled()); // one pick at a time
    EXPECT_EQ(place(*window), "10,20"); // nothing changes while the user points
    asked.takeFirst()(QPoint(1340, 850));
    EXPECT_TRUE(pick->isEnabled());
    EXPECT_EQ(place(*window), "100,50");
    qova::UndoManager *undo = palette->undoManager();
    EXPECT_EQ(undo->undoActionName(), text("AnnulerModifierPositionPalette", "Move Palette to %1, %2", {"100", "50"}));
    ASSERT_TRUE(undo->undo());
    EXPECT_EQ(place(*window), "10,20");

    pick->click();
    ASSERT_EQ(asked.size(), 1);
    asked.takeFirst()(std::nullopt);
    EXPECT_EQ(place(*window), "10,20");
    EXPECT_FALSE(undo->canUndo());

    pick->click();
    window->stopEditing();
    ASSERT_EQ(asked.size(), 1);
    asked.takeFirst()(QPoint(700, 400));
    EXPECT_EQ(palette->location(), QPointF(10, 20));
    QVScreenPoint::installPicker(nullptr);
}

// A typed place is a step only when it changed; the boxes are steps titled by their new state;
// the four sliders are not steps, their read-outs follow and OK stores them.
TEST_F(PaletteEditorTest, TypedPlacesBoxesAndSliders)
{
    const auto palette = storedPalette({10, 20}, 0);
    const auto window = open(palette);
    ASSERT_TRUE(window);
    qova::UndoManager *undo = palette->undoManager();
    window->modifyLocation();
    endEvent();
    EXPECT_FALSE(undo->canUndo());
    window->locationYField()->setText("300");
    window->modifyLocation();
    endEvent();
    EXPECT_EQ(undo->undoActionName(), text("AnnulerModifierPositionPalette", "Move Palette to %1, %2", {"10", "300"}));

    window->showActiveCheck()->click();
    endEvent();
    EXPECT_EQ(undo->undoActionName(), text("AnnulerShowActive1", "Show While Active"));
    EXPECT_TRUE(window->showActiveCheck()->isChecked());
    ASSERT_TRUE(undo->undo());
    EXPECT_FALSE(window->showActiveCheck()->isChecked());
    EXPECT_EQ(place(*window), "10,300");
    ASSERT_TRUE(undo->undo());
    EXPECT_EQ(place(*window), "10,20");

    // Buttons per row start at 1.
    window->itemsInWidthSlider()->setValue(0);
    EXPECT_EQ(window->itemsInWidthSlider()->value(), 1);
    window->itemsInWidthSlider()->setValue(4);
    endEvent();
    EXPECT_FALSE(undo->canUndo());
    EXPECT_EQ(palette->itemsInWidth(), 2);
    window->stopEditing();
    EXPECT_EQ(palette->itemsInWidth(), 4);
    EXPECT_EQ(palette->location(), QPointF(10, 20));
}

// Without items the preview is refused with an alert; with items the panel shows the working
// values where the builder puts it (where the engine shows the palette), application-modal,
// run through the preview runner.
TEST_F(PaletteEditorTest, ThePreviewShowsTheWorkingValuesWhereTheEngineShowsThePalette)
{
    const auto ids = storedActions("ab");
    const auto palette = storedPalette({200, 100}, 1);
    const auto window = open(palette);
    ASSERT_TRUE(window);
    int runs = 0;
    QRect shownAt;
    QVEPalettesManager::setPreviewRunner([&](QDialog *panel) {
        ++runs;
        EXPECT_EQ(panel->windowModality(), Qt::ApplicationModal);
        shownAt = panel->geometry();
    });
    m_host->alerts.clear();
    EXPECT_FALSE(window->showPreview());
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(m_host->alerts,
        (QStringList {text("UnablePreviewPalette", "The palette cannot be previewed") + " | "
            + text("NoPaletteItem", "The palette has no item.")}));

    QVEItemsList *list = window->itemsList();
    list->addItemsAt({QVPalette::newItemDictWithActionDict(actions().actionWithID(ids[0])->dictValue()),
                         QVPalette::newItemDictWithActionDict(actions().actionWithID(ids[1])->dictValue())},
        0);
    window->locationXField()->setText("300");
    window->modifyLocation();
    m_host->alerts.clear();
    EXPECT_TRUE(window->showPreview());
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(m_host->alerts.size(), 1);
    std::unique_ptr<QDialog> expected(QVEPaletteEditor::paletteForItems({{"a", {}}, {"b", {}}}, "Palette", {300, 100},
        1, palette->itemsType(), 2, palette->itemsImageSize(), palette->itemsFontSize()));
    EXPECT_EQ(shownAt, expected->geometry());
}

// A paste into the palette takes its own items first, then actions and shortcuts; menus are not
// its items, so the launchers' references come next.
TEST_F(PaletteEditorTest, PasteTakesTheFirstTypeThePaletteHolds)
{
    const auto ids = storedActions("a");
    const auto shortcut = storedShortcut("S", {ids[0]});
    const auto palette = storedPalette({0, 0}, 0);
    const auto window = open(palette);
    ASSERT_TRUE(window);
    const QVariantMap action = actions().actionWithID(ids[0])->dictValue();
    const QVariantMap menu = QVMenu::newData();
    const QVariantMap contextRef {{"cutcontextID", 0}, {"cutcontextactive", true}};
    struct Case
    {
        const char *name;
        QList<std::pair<QString, QVariantMap>> contents;
        QString firstName;
        int items, contexts;
    };
    const Case cases[] = {
        {"items first",
            {{QVEPasteboard::kShortcutType, shortcut->dictValue()},
                {"QVPaletteItemPboardType", QVPalette::newItemDictWithActionDict(action)}},
            "a", 1, 1},
        {"actions before shortcuts",
            {{QVEPasteboard::kShortcutType, shortcut->dictValue()}, {QVEPasteboard::kActionType, action}}, "a", 1, 1},
        {"shortcuts", {{QVEPasteboard::kShortcutType, shortcut->dictValue()}}, "S", 1, 1},
        {"no menus", {{QVEPasteboard::kMenuType, menu}, {QVERefPasteboard::kContextRefType, contextRef}}, "", 0, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        setClipboard(c.contents);
        window->perform(TableCommand::Paste, window->launchersTable());
        endEvent();
        EXPECT_EQ(window->itemsList()->count(), c.items);
        if (c.items > 0) {
            EXPECT_EQ(window->itemsList()->itemAt(0)->name(), c.firstName);
            ASSERT_TRUE(palette->undoManager()->undo());
        }
        EXPECT_EQ(window->contextsList()->count(), c.contexts);
    }
}
