// The menu-item family's view in the real action editor over a scripted desktop: older models
// read as addresses, the list's labels, level edits with their steps and names, an address
// learned from another application's menus, and the desktop's accessibility turned off.
#include "PluginEditorFixture.h"

#include <FakeAccessibility.h>
#include <UndoManager.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>

using namespace qova;
using namespace qova::test;

namespace {

const QString kMenu = QStringLiteral("MenuShortcut");

// Builds one level of an address as the action stores it. In this test's table, mode 1 reads as a
// position from the bottom and mode 2 as a title; mode 0 is what a newly added level starts with.
QVariantMap level(const QString &name, int index, int mode)
{
    return {{"ItemName", name}, {"ItemIndex", index}, {"ItemSelection", mode}};
}

class MenuEditorTest : public PluginEditorTest
{
protected:
    // The fake replaces the desktop's accessibility for the whole process, so it has to be in
    // place before a test opens an editor.
    void SetUp() override
    {
        PluginEditorTest::SetUp();
        Accessibility::install(a11y);
    }
    // The base fixture is taken down first, while the fake is still installed, so anything it
    // closes can still reach it. The null install then keeps the fake from leaking into later
    // tests.
    void TearDown() override
    {
        PluginEditorTest::TearDown();
        Accessibility::install(nullptr);
    }
    // Gives each row as its cells joined by '|', so a whole table compares as one string list.
    // Each cell must have an item, since QTableWidget::item() returns null for one that was never
    // set.
    static QStringList rows(QTableWidget *table)
    {
        QStringList result;
        for (int row = 0; row < table->rowCount(); ++row) {
            QStringList cells;
            for (int column = 0; column < table->columnCount(); ++column)
                cells << table->item(row, column)->text();
            result << cells.join('|');
        }
        return result;
    }
    std::shared_ptr<FakeAccessibility> a11y = std::make_shared<FakeAccessibility>();
};

} // namespace

TEST_F(MenuEditorTest, AnOlderActionReadsAsAnAddressAndLevelsAreEditedStepByStep)
{
    // The older model has fixed fields for two levels. The Menu fields become the first level and
    // the Item fields the second, with name, index and mode carried over unchanged, and Action 1
    // becomes 3.
    const auto action = storedAction(kMenu,
        {{"Action", 1}, {"MenuName", "File"}, {"MenuIndex", 3}, {"MenuSelection", 2}, {"ItemName", "Close"},
            {"ItemIndex", 4}, {"ItemSelection", 1}},
        "Close");
    // Read as the address it names, and given back so.
    EXPECT_EQ(dataOf(action),
        (QVariantMap {{"Action", 3}, {"Items", QVariantList {level("File", 3, 2), level("Close", 4, 1)}}}));
    QVEActionEditor *editor = open(action);
    ASSERT_NE(editor, nullptr);
    auto *table = control<QTableWidget>(editor, "Levels");
    EXPECT_EQ(rows(table), (QStringList {"1| File|3| Title is", "2| Close|4| Position from the bottom"}));
    expectNamedControls(editor);
    saveScreenshot(editor, "menu-item");

    // The first level is shown: changing it keeps the name.
    EXPECT_EQ(control<QLineEdit>(editor, "Title")->text(), "File");
    type(control<QLineEdit>(editor, "Title"), "Fichier");
    EXPECT_EQ(undoOf(action)->undoMenuItemTitle(), "Undo Change Title to Fichier");
    // The action's name follows the last level, which is still Close, so a new title on the first
    // level leaves it alone.
    EXPECT_EQ(editor->possibleActionName(), "Close");
    // The last level's change names the action after it; a repeated mode is still a step.
    table->selectRow(1);
    choose(control<QComboBox>(editor, "Mode"), "Position from the bottom");
    EXPECT_EQ(undoOf(action)->undoMenuItemTitle(), "Undo Change Mode to Position from the bottom");
    // A level found by position has no title to show, so the name is made from its index, with a
    // minus sign for counting from the bottom: index 4 gives -4.
    EXPECT_EQ(editor->possibleActionName(), "Menu Item -4");
    undoOf(action)->undo();
    // The name belongs to the step: undoing the mode brings back the stored name as well.
    EXPECT_EQ(editor->possibleActionName(), "Close");

    control<QPushButton>(editor, "Remove Level")->click();
    endEvent();
    // No row is chosen between the two clicks, so after the first removal the remaining level must
    // be removable straight away.
    control<QPushButton>(editor, "Remove Level")->click();
    endEvent();
    EXPECT_EQ(table->rowCount(), 0);
    EXPECT_TRUE(control<QLineEdit>(editor, "Title")->text().isEmpty());
    EXPECT_FALSE(control<QPushButton>(editor, "Remove Level")->isEnabled());
    control<QPushButton>(editor, "Add Level")->click();
    endEvent();
    EXPECT_EQ(undoOf(action)->undoMenuItemTitle(), "Undo Add Level");
    // The added level is shown at once, so typing reaches it without selecting its row. Its index
    // 1 and mode 0 in the final data are the values it was created with.
    type(control<QLineEdit>(editor, "Title"), "Edit");
    click(control<QCheckBox>(editor, "Only display the menu"));
    EXPECT_EQ(undoOf(action)->undoMenuItemTitle(), "Undo Only Display the Menu");
    editor->okButton()->click();
    EXPECT_EQ(dataOf(action),
        (QVariantMap {{"Action", 3}, {"Items", QVariantList {level("Edit", 1, 0)}}, {"OnlyDisplayMenu", true}}));
}

TEST_F(MenuEditorTest, AnAddressIsLearnedFromAnotherApplicationsMenus)
{
    const AccessibleRef app = a11y->addApplication(":1.9", "Writer", 99);
    FakeAccessibility::Element e;
    e.role = AccessibleRole::Window;
    // One Element is reused for the whole tree, changed before each add. Whatever is not reset
    // carries over, which is why the name is cleared before the pop-up is added.
    const AccessibleRef window = a11y->add(app, e);
    e.role = AccessibleRole::MenuBar;
    const AccessibleRef bar = a11y->add(window, e);
    e.role = AccessibleRole::MenuItem;
    e.name = "File";
    const AccessibleRef file = a11y->add(bar, e);
    e.role = AccessibleRole::Menu;
    e.name.clear();
    const AccessibleRef popup = a11y->add(file, e);
    e.role = AccessibleRole::MenuItem;
    // The comma makes the renaming and the adding one statement, so both run for each name. Close
    // is added last, and the line below relies on that.
    for (const char *name : {"New", "Save", "Close"})
        e.name = name, a11y->add(popup, e);
    const AccessibleRef close = a11y->children(popup).last();

    const auto action = newAction(kMenu, 3);
    QVEActionEditor *editor = open(action);
    ASSERT_NE(editor, nullptr);
    // The mode is chosen before learning because the learned levels take it over. Counted from the
    // bottom Close has index 1; from the top it would have 3.
    choose(control<QComboBox>(editor, "Mode"), "Position from the bottom");
    control<QPushButton>(editor, "Learn from an Application…")->click();
    endEvent();
    auto *panel = editor->findChild<QDialog *>();
    ASSERT_NE(panel, nullptr);
    auto *list = panel->findChild<QListWidget *>();
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), "Writer");
    list->setCurrentRow(0);
    // Accepting the panel is what starts the learning: the chosen application is brought forward
    // by its number, 99, and the button turns into one that stops it.
    panel->accept();
    endEvent();
    EXPECT_EQ(a11y->activated, QList<qint64> {99});
    EXPECT_EQ(control<QPushButton>(editor, "Learn from an Application…")->text(), "Stop Learning");
    saveScreenshot(editor, "menu-item-learning");

    // The order matters. The selection tells which item is meant, and the key press before the
    // closing marks it as a choice; a pop-up that just closes chooses nothing.
    a11y->sendEvent({popup, "showing", true});
    a11y->sendEvent({close, "selected", true});
    a11y->sendKey(36, true);
    a11y->sendEvent({popup, "showing", false});
    endEvent();
    EXPECT_EQ(undoOf(action)->undoMenuItemTitle(), "Undo Learn Menu Item Close");
    EXPECT_EQ(
        action->editedDataValue()->value("Items").toList(), (QVariantList {level("File", 1, 1), level("Close", 1, 1)}));
    // The learned levels use positions, so the name comes from the index and not from the title
    // Close, which the undo title does show.
    EXPECT_EQ(editor->possibleActionName(), "Menu Item -1");
    // A finished learning has to give up its event watch; one left over would go on receiving the
    // other application's events.
    EXPECT_EQ(a11y->liveEventWatches(), 0);
    EXPECT_EQ(control<QPushButton>(editor, "Learn from an Application…")->text(), "Learn from an Application…");
}

TEST_F(MenuEditorTest, AccessibilityOffOffersToTurnItOnAndTheActionIsNotValid)
{
    a11y->enabled = false;
    // The address has no levels, here and at the end of the test, where the action is valid. So it
    // is accessibility alone that decides the validity.
    const auto action = storedAction(kMenu, {{"Action", 3}, {"Items", QVariantList()}});
    EXPECT_FALSE(action->isValid());
    EXPECT_FALSE(action->notValidString().isEmpty());
    // The answer is queued before the editor opens, because the alert comes up during opening. The
    // second button leaves accessibility off.
    m_prompts->alerts.append({"Accessibility is off", PluginPrompts::SecondButton});
    QVEActionEditor *editor = open(action);
    ASSERT_NE(editor, nullptr);
    EXPECT_FALSE(control<QPushButton>(editor, "Learn from an Application…")->isEnabled());
    editor->cancelButton()->click();
    // Its button turns it on.
    m_prompts->alerts.append({"Accessibility is off", PluginPrompts::FirstButton});
    editor = open(action);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(a11y->enabled, true);
    EXPECT_TRUE(action->isValid());
}
