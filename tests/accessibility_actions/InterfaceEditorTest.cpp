// The interface family's view in the real action editor over a scripted desktop: the items'
// labels, recording an element after the selected row as one step, the frame, committing while
// recording, Cancel, and the desktop's accessibility turned off.
#include "PluginEditorFixture.h"

#include <FakeAccessibility.h>
#include <QVETableCommands.h>
#include <UndoManager.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QPushButton>
#include <QTest>

using namespace qova;
using namespace qova::test;

namespace {

const QString kInterface = QStringLiteral("InterfaceShortcut");

// An item as it is stored. Point and origin are the same for all, so items in a test differ only
// in type, title and value.
QVariantMap item(int type, const QString &title, const QVariant &value)
{
    return {{"Type", type}, {"Point", "{10, 10}"}, {"Origin", 0}, {"Title", title}, {"Value", value}};
}

// Gives each test a scripted desktop of its own: one window with one ticked check box, set as the
// front window. The tests steer it through the fake's pointer, modifiers and enabled fields.
class InterfaceEditorTest : public PluginEditorTest
{
protected:
    void SetUp() override
    {
        PluginEditorTest::SetUp();
        Accessibility::install(a11y);
        const AccessibleRef app = a11y->addApplication(":1.2", "fixture", 2);
        FakeAccessibility::Element e;
        e.role = AccessibleRole::Window;
        e.extents = QRect(100, 50, 400, 300);
        e.states.set(AccessibleState::Active).set(AccessibleState::Enabled);
        const AccessibleRef window = a11y->add(app, e);
        e.role = AccessibleRole::CheckBox;
        e.name = "Tick";
        e.extents = QRect(110, 120, 60, 20);
        // The element is reused from the window, so its states start from an empty set; otherwise
        // the check box would be Active too.
        e.states = AccessibleStates().set(AccessibleState::Enabled).set(AccessibleState::Checked);
        tick = a11y->add(window, e);
        a11y->setFront(2, app, window);
    }
    void TearDown() override
    {
        // The base is torn down while the fake is still installed, so whatever it closes can still
        // reach the accessibility layer.
        PluginEditorTest::TearDown();
        Accessibility::install(nullptr);
    }
    // The texts of the first column, from top to bottom, as the table shows them.
    static QStringList labels(QAbstractItemView *table)
    {
        QStringList result;
        for (int row = 0; row < table->model()->rowCount(); ++row)
            result << table->model()->index(row, 0).data().toString();
        return result;
    }
    std::shared_ptr<FakeAccessibility> a11y = std::make_shared<FakeAccessibility>();
    AccessibleRef tick;
};

} // namespace

TEST_F(InterfaceEditorTest, RecordingAddsAfterTheSelectedRowOneStepEach)
{
    const QVariantList stored {
        item(0, "Press", ""), item(2, "Tick", 1), item(4, "{85, 160}", 37.5), item(9, "Unknown", "kept")};
    const auto action = storedAction(kInterface, {{"Action", 1}, {"Items", stored}});
    QVEActionEditor *editor = open(action);
    ASSERT_NE(editor, nullptr);
    auto *table = control<QAbstractItemView>(editor, "Recorded elements");
    // The check box with value 1 reads as Tick, and the item of unknown type 9 keeps its row with
    // an empty label.
    EXPECT_EQ(labels(table),
        (QStringList {"Press button \u201cPress\u201d", "Tick \u201cTick\u201d", "Set slider to 37.5 %", ""}));
    expectNamedControls(editor);
    saveScreenshot(editor, "interface");

    // Row 2 of four is selected, so the recorded element is expected at row 3 and the unknown item
    // moves from 3 to 4.
    table->selectionModel()->select(table->model()->index(2, 0), QItemSelectionModel::ClearAndSelect);
    table->setCurrentIndex(table->model()->index(2, 0));
    // The answer to the prompt is queued before the click that brings it up.
    m_prompts->alerts.append({"Recording elements", PluginPrompts::FirstButton});
    QPushButton *record = control<QPushButton>(editor, "Record");
    record->click();
    EXPECT_EQ(record->text(), "Stop Recording");
    // Inside the check box, which covers x 110 to 169 and y 120 to 139.
    a11y->pointer = QPoint(130, 125);
    // The first look frames the check box, the next one adds it with Ctrl+Alt held.
    a11y->modifiers = Qt::ControlModifier | Qt::AltModifier;
    // Waiting runs the event loop, without which the recorder could not take its looks.
    ASSERT_TRUE(QTest::qWaitFor([&] { return table->model()->rowCount() == 5; }, 5000));
    EXPECT_EQ(table->model()->index(3, 0).data().toString(), "Tick \u201cTick\u201d");
    EXPECT_EQ(table->currentIndex().row(), 3);
    EXPECT_EQ(undoOf(action)->undoMenuItemTitle(), "Undo Add Element");

    // OK while recording stops it and keeps every item recorded.
    a11y->modifiers = Qt::NoModifier;
    editor->okButton()->click();
    const QVariantList items = dataOf(action).value("Items").toList();
    // Stops the test here if items are missing, since at(4) below needs five of them.
    ASSERT_GE(items.size(), 5);
    EXPECT_EQ(items.at(3).toMap().value("Title"), "Tick");
    // The centre of the check box relative to the window, not the pointer's place: (110 + 30, 120
    // + 10) is (140, 130), less the window's corner (100, 50) gives (40, 80).
    EXPECT_EQ(items.at(3).toMap().value("Point"), "{40, 80}");
    // An item of a type the editor does not know is carried through unchanged.
    EXPECT_EQ(items.at(4), stored.at(3));
}

TEST_F(InterfaceEditorTest, CancelKeepsTheItemsAndAccessibilityOffIsOfferedAndNotValid)
{
    const QVariantList stored {item(1, "", "typed")};
    const auto action = storedAction(kInterface, {{"Action", 1}, {"Items", stored}});
    QVEActionEditor *editor = open(action);
    ASSERT_NE(editor, nullptr);
    auto *table = control<QAbstractItemView>(editor, "Recorded elements");
    table->setCurrentIndex(table->model()->index(0, 0));
    // Delete changes only the data being edited: the table is empty at once, yet after Cancel the
    // action still holds its stored item.
    control<QPushButton>(editor, "Delete")->click();
    EXPECT_EQ(table->model()->rowCount(), 0);
    editor->cancelButton()->click();
    EXPECT_EQ(dataOf(action).value("Items").toList(), stored);

    // With accessibility off the action is not valid. Opening its editor raises the prompt, and
    // the queued first button turns accessibility on, which makes the action valid again.
    a11y->enabled = false;
    EXPECT_FALSE(action->isValid());
    m_prompts->alerts.append({"Accessibility is off", PluginPrompts::FirstButton});
    editor = open(action);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(a11y->enabled, true);
    EXPECT_TRUE(action->isValid());
}

TEST_F(InterfaceEditorTest, TheEditMenusCutCopyPasteAndClearActOnTheFocusedItemsTable)
{
    // The clipboard is shared by the whole process; content left by another test could enable
    // Paste in the first check below.
    QApplication::clipboard()->clear();
    const QVariantList stored {item(0, "Press", ""), item(2, "Tick", 1), item(4, "{85, 160}", 37.5)};
    const auto action = storedAction(kInterface, {{"Action", 1}, {"Items", stored}});
    QVEActionEditor *editor = open(action);
    ASSERT_NE(editor, nullptr);
    auto *table = control<QAbstractItemView>(editor, "Recorded elements");
    editor->activateWindow();
    table->setFocus();
    // Focus arrives only once the window is active, which may take a few turns of the event loop,
    // and the command target is looked up through it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return table->hasFocus(); }, 5000));
    // The Edit menu's items reach the table through the focus, as the menu and its keys do.
    QAbstractItemView *focusedTable = nullptr;
    TableCommandTarget *target = TableCommandTarget::focused(&focusedTable);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(focusedTable, table);
    EXPECT_EQ(target->undoManager(table), undoOf(action));
    // Selects exactly the given rows and makes the last one current. NoUpdate moves the current
    // row without touching the selection. For an empty list the current row stays, so commands
    // must go by the selection alone.
    const auto select = [&](const QList<int> &rows) {
        table->selectionModel()->clearSelection();
        for (int row : rows)
            table->selectionModel()->select(table->model()->index(row, 0), QItemSelectionModel::Select);
        if (!rows.isEmpty())
            table->selectionModel()->setCurrentIndex(
                table->model()->index(rows.last(), 0), QItemSelectionModel::NoUpdate);
    };
    // Reads the data being edited, so each step can be checked before OK stores it.
    const auto items = [&] {
        return action->editedDataValue()->value("Items").toList();
    };

    select({});
    for (TableCommand command : {TableCommand::Cut, TableCommand::Copy, TableCommand::Clear, TableCommand::Paste})
        EXPECT_FALSE(target->isEnabled(command, table)) << int(command);

    // Copy: rows 0 and 2 on the clipboard, no step.
    select({0, 2});
    target->perform(TableCommand::Copy, table);
    EXPECT_FALSE(undoOf(action)->canUndo());
    ASSERT_TRUE(target->isEnabled(TableCommand::Paste, table));

    // Paste after the selected row, as one step.
    select({1});
    target->perform(TableCommand::Paste, table);
    // Rows 0 and 2 were copied and go in after row 1, so 0, 1, 2 becomes 0, 1, 0, 2, 2; the first
    // pasted row, 2, becomes current.
    EXPECT_EQ(items(), (QVariantList {stored[0], stored[1], stored[0], stored[2], stored[2]}));
    EXPECT_EQ(undoOf(action)->undoMenuItemTitle(), "Undo Paste Elements");
    EXPECT_EQ(table->currentIndex().row(), 2);

    // Cut: the row leaves and goes to the clipboard; pasted with nothing selected, it goes first.
    select({3});
    target->perform(TableCommand::Cut, table);
    // Row 3 was the pasted copy of item 2, which is now the only item on the clipboard.
    EXPECT_EQ(items(), (QVariantList {stored[0], stored[1], stored[0], stored[2]}));
    EXPECT_EQ(undoOf(action)->undoMenuItemTitle(), "Undo Cut Elements");
    select({});
    target->perform(TableCommand::Paste, table);
    EXPECT_EQ(items(), (QVariantList {stored[2], stored[0], stored[1], stored[0], stored[2]}));

    // Clear deletes without touching the clipboard.
    select({0, 1});
    target->perform(TableCommand::Clear, table);
    // The two rows removed were the item just pasted at the top and the original first one.
    EXPECT_EQ(items(), (QVariantList {stored[1], stored[0], stored[2]}));
    EXPECT_EQ(undoOf(action)->undoMenuItemTitle(), "Undo Delete Elements");

    // Each step undoes alone, back to the stored list.
    for (int step = 0; step < 4; ++step)
        undoOf(action)->undo();
    // The four steps are paste, cut, paste and clear; the copy made none.
    EXPECT_EQ(items(), stored);

    // Damaged clipboard data of the type adds nothing.
    auto *damaged = new QMimeData;
    damaged->setData("InterfaceItem", "not a property list");
    // The clipboard takes ownership of the data object, so the test does not delete it.
    QApplication::clipboard()->setMimeData(damaged);
    select({0});
    target->perform(TableCommand::Paste, table);
    EXPECT_EQ(items(), stored);

    // After all the undoing, OK must store the list exactly as it was.
    editor->okButton()->click();
    EXPECT_EQ(dataOf(action).value("Items").toList(), stored);
    QApplication::clipboard()->clear();
}
