// The pause family's three views: the delay with its typed value and undo selection, the
// application wait's model pop-up and the window wait's title and switches, with the title
// shown again when an undo returns to a model that uses it.
#include "PluginEditorFixture.h"

#include <ApplicationMenuButton.h>
#include <UndoManager.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace qova::test;

namespace {

const QString kPause = QStringLiteral("PauseShortcut");

class PauseEditorTest : public PluginEditorTest
{
};

// Types into the spin box's inner line edit. Selecting everything first makes the insert replace
// the old text, interpretText() turns the text into the value, and editingFinished is emitted by
// hand because the field is not actually left.
void typeSeconds(QDoubleSpinBox *field, const QString &text)
{
    field->setFocus();
    field->selectAll();
    field->findChild<QLineEdit *>()->insert(text);
    field->interpretText();
    Q_EMIT field->editingFinished();
}

} // namespace

TEST_F(PauseEditorTest, ADelayIsTypedUndoneWithItsTextSelectedAndNamed)
{
    const auto action = newAction(kPause, 1);
    EXPECT_EQ(action->nameValue(), "Pause 0 s");
    EXPECT_EQ(dataOf(action), QVariantMap({{"Action", 1}, {"Seconds", 0.0}}));
    QVEActionEditor *editor = open(action);
    auto *seconds = control<QDoubleSpinBox>(editor, "Delay in seconds");
    EXPECT_EQ(editor->findChild<QLabel *>("EngineNote"), nullptr) << "the engine runs pauses";
    expectNamedControls(editor);
    saveScreenshot(editor, "pause-delay");

    typeSeconds(seconds, "2.5");
    endEvent();
    EXPECT_EQ(undoOf(action)->undoMenuItemTitle(), "Undo Change Delay to 2.5");
    EXPECT_EQ(editor->possibleActionName(), "Pause 2.5 s");
    // The same value again makes no step.
    typeSeconds(seconds, "2.5");
    endEvent();
    ASSERT_TRUE(undoOf(action)->undo());
    // One undo empties the stack although "2.5" was typed twice, which proves that the repeated
    // value added no step.
    EXPECT_FALSE(undoOf(action)->canUndo());
    EXPECT_EQ(seconds->value(), 0.0);
    // The selection covers the number as displayed, "0" without decimals, although the stored
    // value is a real.
    EXPECT_EQ(seconds->findChild<QLineEdit *>()->selectedText(), "0");
    ASSERT_TRUE(undoOf(action)->redo());
    EXPECT_EQ(seconds->findChild<QLineEdit *>()->selectedText(), "2.5");
    // Below zero is no delay.
    typeSeconds(seconds, "-3");
    endEvent();
    // Whether the field refuses the minus sign or corrects the value is left open; what counts is
    // that nothing below zero is shown or stored.
    EXPECT_GE(seconds->value(), 0.0);
    editor->okButton()->click();
    EXPECT_GE(dataOf(action).value("Seconds").toDouble(), 0.0);
    // The type is checked separately so that a whole number of seconds is still stored as a real
    // and not as an integer.
    EXPECT_EQ(dataOf(action).value("Seconds").typeId(), QMetaType::Double);
}

TEST_F(PauseEditorTest, AModelWithoutApplicationBlanksThePopUpAndKeepsTheName)
{
    const auto action = storedAction(kPause, {{"Action", 2}, {"Application", "firefox"}}, "Wait");
    QVEActionEditor *editor = open(action);
    auto *models = control<QComboBox>(editor, "Wait for");
    auto *application = control<ApplicationMenuButton>(editor, "Application");
    EXPECT_TRUE(application->isEnabled());
    EXPECT_FALSE(application->text().isEmpty());
    saveScreenshot(editor, "pause-application");

    choose(models, "Wait until the front application changes");
    EXPECT_FALSE(application->isEnabled());
    // The blank concerns the display alone: the application stays in the edited data, as the undo
    // and the stored result below show.
    EXPECT_TRUE(application->text().isEmpty());
    EXPECT_EQ(undoOf(action)->undoMenuItemTitle(), "Undo Choose Wait until the front application changes");
    EXPECT_EQ(editor->possibleActionName(), "Wait for another application");
    // Undo shows the application again.
    ASSERT_TRUE(undoOf(action)->undo());
    EXPECT_TRUE(application->isEnabled());
    EXPECT_EQ(application->applicationName(), "firefox");
    ASSERT_TRUE(undoOf(action)->redo());
    editor->okButton()->click();
    // Model 3 uses no application, yet OK stores "firefox" with it. The window view differs here:
    // its unused title is stored empty.
    EXPECT_EQ(dataOf(action), QVariantMap({{"Action", 3}, {"Application", "firefox"}}));
}

TEST_F(PauseEditorTest, TheWindowViewEnablesPerModelAndUndoShowsTheTitleAgain)
{
    const auto action = storedAction(
        kPause, {{"Action", 10}, {"Title", "Report"}, {"IgnoreCase", true}, {"InvertCondition", false}}, "Wait");
    QVEActionEditor *editor = open(action);
    auto *models = control<QComboBox>(editor, "Wait for");
    auto *title = control<QLineEdit>(editor, "Window title");
    auto *ignoreCase = control<QCheckBox>(editor, "Ignore case");
    auto *invert = control<QCheckBox>(editor, "Invert");
    EXPECT_EQ(title->text(), "Report");
    // The caption of this switch depends on the model. It is this text for model 10, empty for 14,
    // and speaks of showing no window for 9.
    EXPECT_EQ(invert->text(), "Title is not the text");
    saveScreenshot(editor, "pause-window");

    // Changing the title makes a step and also proposes a new name built from the title.
    type(title, "Invoice");
    EXPECT_EQ(undoOf(action)->undoMenuItemTitle(), "Undo Change Title to Invoice");
    EXPECT_EQ(editor->possibleActionName(), "Wait for window Invoice");
    // The switch steps and keeps the name.
    click(invert);
    EXPECT_TRUE(invert->isChecked());
    EXPECT_EQ(undoOf(action)->undoMenuItemTitle(), "Undo Invert Condition");
    EXPECT_EQ(editor->possibleActionName(), "Wait for window Invoice");

    // The rows run one after the other in the same editor, so switch states and undo steps carry
    // over from row to row.
    const struct
    {
        const char *model;
        bool titleEnabled;
        bool caseEnabled;
        bool invertEnabled;
        const char *invertText;
    } models14and9[] = {
        {"Wait until the front window changes", false, false, false, ""},
        {"Wait for a window", false, false, true, "Wait until it shows no window"},
    };
    for (const auto &m : models14and9) {
        SCOPED_TRACE(m.model);
        choose(models, m.model);
        EXPECT_EQ(title->isEnabled(), m.titleEnabled);
        // The field is blank for both models, but "Invoice" is still held and returns after the
        // undos below.
        EXPECT_TRUE(title->text().isEmpty());
        EXPECT_EQ(ignoreCase->isEnabled(), m.caseEnabled);
        EXPECT_EQ(invert->isEnabled(), m.invertEnabled);
        EXPECT_EQ(invert->text(), m.invertText);
        // The switches keep their states.
        EXPECT_TRUE(ignoreCase->isChecked());
        // Set by the click above. It must stay checked even for model 14, where the switch is
        // disabled and has no caption.
        EXPECT_TRUE(invert->isChecked());
    }
    // Back to model 10: the edited title shows again, and OK stores it.
    ASSERT_TRUE(undoOf(action)->undo());
    ASSERT_TRUE(undoOf(action)->undo());
    EXPECT_EQ(models->currentData().toInt(), 10);
    EXPECT_TRUE(title->isEnabled());
    EXPECT_EQ(title->text(), "Invoice");
    editor->okButton()->click();
    // The title and the inverted condition come from the edits; "IgnoreCase" is still true as
    // stored, since it was left alone while two other models were shown.
    EXPECT_EQ(dataOf(action),
        QVariantMap({{"Action", 10}, {"Title", "Invoice"}, {"IgnoreCase", true}, {"InvertCondition", true}}));
}

TEST_F(PauseEditorTest, ModelsWithoutTitleStoreItEmpty)
{
    // A stored model-9 title is not shown and OK stores it empty; model 14 after 10 likewise.
    const struct
    {
        QVariantMap stored;
        // Null means that OK is clicked without any choice, so the first case shows what OK alone
        // does to a stored model 9.
        const char *choose;
        QVariantMap expected;
    } cases[] = {
        {{{"Action", 9}, {"Title", "Left over"}, {"IgnoreCase", true}, {"InvertCondition", false}}, nullptr,
            {{"Action", 9}, {"Title", ""}, {"IgnoreCase", false}, {"InvertCondition", false}}},
        {{{"Action", 10}, {"Title", "Mail"}, {"IgnoreCase", false}, {"InvertCondition", false}},
            "Wait until the front window changes",
            {{"Action", 14}, {"Title", ""}, {"IgnoreCase", false}, {"InvertCondition", false}}},
    };
    for (const auto &c : cases) {
        const auto action = storedAction(kPause, c.stored);
        QVEActionEditor *editor = open(action);
        auto *title = control<QLineEdit>(editor, "Window title");
        if (c.choose)
            choose(control<QComboBox>(editor, "Wait for"), c.choose);
        EXPECT_FALSE(title->isEnabled());
        // Holds in both cases, whether the model was read from the data or chosen a moment ago.
        EXPECT_TRUE(title->text().isEmpty());
        editor->okButton()->click();
        // In the first case "IgnoreCase" goes from true to false along with the title, without the
        // user touching it: OK resets what belongs to the unused title. In the second case it was
        // false from the start, so there the title and the model are what change.
        EXPECT_EQ(dataOf(action), c.expected);
    }
}
