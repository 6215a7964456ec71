// The interface family's view in the real action editor over a scripted desktop: the items'
// labels, recording an element after the selected row as one step, the frame, committing while
// recording, Cancel, and the desktop's accessibility turned off.
#include "PluginEditorFixture.h"

#include <FakeAccessibility.h>
#include <UndoManager.h>

#include <QAbstractItemView>
#include <QPushButton>
#include <QTest>

using namespace qova;
using namespace qova::test;

namespace {

const QString kInterface = QStringLiteral("InterfaceShortcut");

QVariantMap item(int type, const QString &title, const QVariant &value)
{
    return {{"Type", type}, {"Point", "{10, 10}"}, {"Origin", 0}, {"Title", title}, {"Value", value}};
}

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
        e.states = AccessibleStates().set(AccessibleState::Enabled).set(AccessibleState::Checked);
        tick = a11y->add(window, e);
        a11y->setFront(2, app, window);
    }
    void TearDown() override
    {
        PluginEditorTest::TearDown();
        Accessibility::install(nullptr);
    }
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
    EXPECT_EQ(labels(table),
        (QStringList {"Press button \u201cPress\u201d", "Tick \u201cTick\u201d", "Set slider to 37.5 %", ""}));
    expectNamedControls(editor);
    saveScreenshot(editor, "interface");

    table->selectionModel()->select(table->model()->index(2, 0), QItemSelectionModel::ClearAndSelect);
    table->setCurrentIndex(table->model()->index(2, 0));
    m_prompts->alerts.append({"Recording elements", PluginPrompts::FirstButton});
    QPushButton *record = control<QPushButton>(editor, "Record");
    record->click();
    EXPECT_EQ(record->text(), "Stop Recording");
    a11y->pointer = QPoint(130, 125);
    // The first look frames the check box, the next one adds it with Ctrl+Alt held.
    a11y->modifiers = Qt::ControlModifier | Qt::AltModifier;
    ASSERT_TRUE(QTest::qWaitFor([&] { return table->model()->rowCount() == 5; }, 5000));
    EXPECT_EQ(table->model()->index(3, 0).data().toString(), "Tick \u201cTick\u201d");
    EXPECT_EQ(table->currentIndex().row(), 3);
    EXPECT_EQ(undoOf(action)->undoMenuItemTitle(), "Undo Add 1 Elements");

    // OK while recording stops it and keeps every item recorded.
    a11y->modifiers = Qt::NoModifier;
    editor->okButton()->click();
    const QVariantList items = dataOf(action).value("Items").toList();
    ASSERT_GE(items.size(), 5);
    EXPECT_EQ(items.at(3).toMap().value("Title"), "Tick");
    EXPECT_EQ(items.at(3).toMap().value("Point"), "{40, 80}");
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
    control<QPushButton>(editor, "Delete")->click();
    EXPECT_EQ(table->model()->rowCount(), 0);
    editor->cancelButton()->click();
    EXPECT_EQ(dataOf(action).value("Items").toList(), stored);

    a11y->enabled = false;
    EXPECT_FALSE(action->isValid());
    m_prompts->alerts.append({"Accessibility is off", PluginPrompts::FirstButton});
    editor = open(action);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(a11y->enabled, true);
    EXPECT_TRUE(action->isValid());
}
