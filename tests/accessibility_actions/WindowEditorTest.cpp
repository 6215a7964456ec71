// The window family's views in the real action editor: stored data to view, edits to OK data,
// model changes that reset the values and keep the corner, centring switches, the scroll view,
// undo and redo with titles and names, Cancel.
#include "PluginEditorFixture.h"

#include <QVScreenPoint.h>
#include <UndoManager.h>

#include <QGuiApplication>
#include <QScreen>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

using namespace qova::test;

namespace {

// The family's identifier. Which action of the family is meant is given by the number under Action
// in the data.
const QString kWindow = QStringLiteral("WindowShortcut");

class WindowEditorTest : public PluginEditorTest
{
protected:
    static void typeNumber(QSpinBox *field, int value)
    {
        field->setValue(value);
        Q_EMIT field->editingFinished();
        endEvent();
    }
};

} // namespace

TEST_F(WindowEditorTest, AMoveActionsModelChangeResetsTheValuesKeepsTheCornerAndUndoesWhole)
{
    const auto action = storedAction(
        kWindow, {{"Action", 8}, {"XValue", 120}, {"YValue", 40}, {"Origin", 2}}, "Move Window to 120, 40");
    QVEActionEditor *editor = open(action);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(control<QSpinBox>(editor, "X")->value(), 120);
    // The corner is kept as the entry's data, so the test does not depend on the entries' order or
    // wording.
    EXPECT_EQ(control<QComboBox>(editor, "Measured from")->currentData(), 2);
    EXPECT_NE(editor->findChild<QLabel *>("EngineNote"), nullptr);
    expectNamedControls(editor);
    saveScreenshot(editor, "window-move");

    choose(control<QComboBox>(editor, "Action"), "Move Window by an Offset");
    EXPECT_EQ(undoOf(action)->undoMenuItemTitle(), "Undo Change Action to Move Window by an Offset");
    // This is a copy of the data at this moment, so it has to be fetched again after each undo or
    // redo.
    auto edited = *action->editedDataValue();
    EXPECT_EQ(edited.value("Action"), 9);
    // A position of 120, 40 would make no sense as an offset, so both values start again at 0. The
    // corner means the same in both models and stays at 2.
    EXPECT_EQ(edited.value("XValue"), 0);
    EXPECT_EQ(edited.value("YValue"), 0);
    EXPECT_EQ(edited.value("Origin"), 2);
    EXPECT_EQ(editor->possibleActionName(), "Move Window by 0, 0");

    undoOf(action)->undo();
    // A single undo brings back the model, the values and the name, so the change and its resets
    // have to be registered as one step.
    edited = *action->editedDataValue();
    EXPECT_EQ(edited.value("Action"), 8);
    EXPECT_EQ(edited.value("XValue"), 120);
    EXPECT_EQ(editor->possibleActionName(), "Move Window to 120, 40");
    undoOf(action)->redo();
    EXPECT_EQ(action->editedDataValue()->value("Action"), 9);

    // A typed value counts at OK without leaving the field.
    control<QSpinBox>(editor, "Offset Y")->setValue(-15);
    // setValue() does not emit editingFinished(), so at this point the field holds a number it has
    // not reported as finished. OK has to collect it.
    editor->okButton()->click();
    EXPECT_EQ(dataOf(action), (QVariantMap {{"Action", 9}, {"XValue", 0}, {"YValue", -15}, {"Origin", 2}}));
}

TEST_F(WindowEditorTest, CentringHasNoCornerAndSwitchesWithTitles)
{
    // For centring, XValue and YValue are switches and not distances: 0 leaves that direction
    // alone and 1 centres it. Here only the vertical one is on.
    const auto action = storedAction(kWindow, {{"Action", 23}, {"XValue", 0}, {"YValue", 1}, {"Origin", 0}});
    QVEActionEditor *editor = open(action);
    ASSERT_NE(editor, nullptr);
    EXPECT_FALSE(control<QComboBox>(editor, "Measured from")->isEnabled());
    QCheckBox *horizontal = control<QCheckBox>(editor, "Center horizontally");
    EXPECT_FALSE(horizontal->isChecked());
    EXPECT_TRUE(control<QCheckBox>(editor, "Center vertically")->isChecked());
    click(horizontal);
    EXPECT_TRUE(horizontal->isChecked());
    EXPECT_EQ(undoOf(action)->undoMenuItemTitle(), "Undo Center Horizontally");
    EXPECT_EQ(action->editedDataValue()->value("XValue"), 1);
    undoOf(action)->undo();
    // The same check box is read before and after the undo, so the view has to refresh its
    // controls in place.
    EXPECT_FALSE(horizontal->isChecked());
    // Cancel keeps the stored data.
    editor->cancelButton()->click();
    EXPECT_EQ(dataOf(action), (QVariantMap {{"Action", 23}, {"XValue", 0}, {"YValue", 1}, {"Origin", 0}}));
}

TEST_F(WindowEditorTest, ANewScrollActionAndItsCountAndUnit)
{
    const auto action = newAction(kWindow, 16);
    // A new action gets its starting values from its model: one unit, with unit 0, which the name
    // shows as Lines.
    EXPECT_EQ(dataOf(action), (QVariantMap {{"Action", 16}, {"Unit", 0}, {"Count", 1}}));
    EXPECT_EQ(action->nameValue(), "Scroll Down 1 Lines");
    QVEActionEditor *editor = open(action);
    ASSERT_NE(editor, nullptr);
    saveScreenshot(editor, "window-scroll");
    choose(control<QComboBox>(editor, "Unit"), "Pages");
    EXPECT_EQ(undoOf(action)->undoMenuItemTitle(), "Undo Change Unit to Pages");
    // The name is put together from the count and the unit word as it stands, so a count of 1
    // still reads Pages.
    EXPECT_EQ(editor->possibleActionName(), "Scroll Down 1 Pages");
    control<QSpinBox>(editor, "Count")->setValue(3);
    editor->okButton()->click();
    EXPECT_EQ(dataOf(action), (QVariantMap {{"Action", 16}, {"Unit", 1}, {"Count", 3}}));
}

namespace {

// A picker standing in for the user: it answers later, as the real one does, with the point the
// test chose (or a cancellation).
struct ScriptedPointPicker
{
    // An empty answer is a cancelled pick, and also what a test gets if it sets none.
    std::optional<QPoint> answer;
    int asked = 0;
    // Holds the view's callback between the click and answerNow(), so a test can act in between,
    // for example close the editor.
    QVScreenPoint::Done pending;
    void install()
    {
        // The installed function keeps a pointer to this object, so the object must not be moved
        // or copied while installed, and has to outlive the installation.
        QVScreenPoint::installPicker([this](QWidget *, QVScreenPoint::Done done) {
            ++asked;
            pending = std::move(done);
        });
    }
    void answerNow()
    {
        // The callback is taken out before it runs. A new pick started from inside it would then
        // not be overwritten, and a second answer without a new pick fails the check below.
        auto done = std::exchange(pending, nullptr);
        ASSERT_TRUE(done);
        done(answer);
    }
    // Uninstalling here keeps later tests from calling into an object that is gone.
    ~ScriptedPointPicker() { QVScreenPoint::installPicker(nullptr); }
};

} // namespace

TEST_F(WindowEditorTest, APickedPositionIsMeasuredFromTheChosenCornerOfTheMainScreen)
{
    // The expected values are worked out from the real geometry, so the test holds for any screen
    // size. The screen's own corner is added to the pointer because the main screen need not start
    // at 0, 0.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // The pointer 100 points left of and 50 points above the bottom-right corner.
    const QPoint pointer = screen.topLeft() + QPoint(screen.width() - 100, screen.height() - 50);
    // Corners run clockwise from the top left, and distances count inwards from the chosen one. On
    // an 800 by 600 screen the pointer is 700, 550 from the top left (0), 100, 550 from the top
    // right (1), 100, 50 from the bottom right (2) and 700, 50 from the bottom left (3).
    const struct
    {
        int corner;
        QPoint expected;
    } cases[] = {
        {0, {screen.width() - 100, screen.height() - 50}},
        {1, {100, screen.height() - 50}},
        {2, {100, 50}},
        {3, {screen.width() - 100, 50}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.corner);
        // A picker of its own for each corner starts the count of calls at 0 and is uninstalled at
        // the end of the round.
        ScriptedPointPicker picker;
        picker.install();
        picker.answer = pointer;
        const auto action
            = storedAction(kWindow, {{"Action", 8}, {"XValue", 3}, {"YValue", 4}, {"Origin", c.corner}}, "Stored");
        QVEActionEditor *editor = open(action);
        ASSERT_NE(editor, nullptr);
        QPushButton *pick = control<QPushButton>(editor, "Pick the position on the screen");
        ASSERT_NE(pick, nullptr);
        pick->click();
        EXPECT_EQ(picker.asked, 1);
        // One pick at a time.
        EXPECT_FALSE(pick->isEnabled());
        // Until now the view has only asked. The point arrives here, and with it the new values,
        // the undo step and the button's release.
        picker.answerNow();
        EXPECT_TRUE(pick->isEnabled());
        EXPECT_EQ(control<QSpinBox>(editor, "X")->value(), c.expected.x());
        EXPECT_EQ(control<QSpinBox>(editor, "Y")->value(), c.expected.y());
        EXPECT_EQ(undoOf(action)->undoMenuItemTitle(),
            QStringLiteral("Undo Change Position to %1, %2").arg(c.expected.x()).arg(c.expected.y()));
        EXPECT_EQ(editor->possibleActionName(),
            QStringLiteral("Move Window to %1, %2").arg(c.expected.x()).arg(c.expected.y()));
        // X and Y are set together as one step. The stored 3 and 4 differ from the picked values,
        // so the undo is visible.
        undoOf(action)->undo();
        EXPECT_EQ(control<QSpinBox>(editor, "X")->value(), 3);
        undoOf(action)->redo();
        editor->okButton()->click();
        EXPECT_EQ(dataOf(action),
            (QVariantMap {
                {"Action", 8}, {"XValue", c.expected.x()}, {"YValue", c.expected.y()}, {"Origin", c.corner}}));
    }
}

TEST_F(WindowEditorTest, ACancelledPickOrOneEndingAfterTheViewClosedChangesNothing)
{
    ScriptedPointPicker picker;
    picker.install();
    const QVariantMap stored {{"Action", 8}, {"XValue", 3}, {"YValue", 4}, {"Origin", 0}};
    const auto action = storedAction(kWindow, stored);
    QVEActionEditor *editor = open(action);
    ASSERT_NE(editor, nullptr);
    QPushButton *pick = control<QPushButton>(editor, "Pick the position on the screen");
    pick->click();
    picker.answer = std::nullopt;
    picker.answerNow();
    EXPECT_TRUE(pick->isEnabled());
    EXPECT_EQ(control<QSpinBox>(editor, "X")->value(), 3);
    // A cancelled pick must not leave an empty step behind, or Undo would be offered with nothing
    // to take back.
    EXPECT_FALSE(undoOf(action)->canUndo());

    // The user points while the view is cancelled: the late answer is dropped.
    pick->click();
    editor->cancelButton()->click();
    picker.answer = QPoint(10, 20);
    // A real point comes back although its view has been cancelled, so the callback must notice
    // that before it touches a control or the action's data.
    picker.answerNow();
    EXPECT_EQ(dataOf(action), stored);
}
