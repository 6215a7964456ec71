// The message family's view: stored data to view, edits to OK data, undo and redo with their
// titles, a repeated choice, Cancel, the refused empty first button, and data of other types
// kept as read.
#include "PluginEditorFixture.h"

#include <UndoManager.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace qova::test;

namespace {

const QString kMessage = QStringLiteral("MessageShortcut");

QVariantMap messageData()
{
    return {{"Action", 1}, {"Message1", "Backup done"}, {"Message2", "All files copied"}, {"Button1", "OK"},
        {"Button2", "Stop"}, {"ButtonAction1", 0}, {"ButtonAction2", 1}, {"Unknown", QVariantList {1, "two"}}};
}

class MessageEditorTest : public PluginEditorTest
{
};

} // namespace

TEST_F(MessageEditorTest, EditsReachTheDataOnlyAtOk)
{
    const auto action = storedAction(kMessage, messageData(), "Backup message");
    QVEActionEditor *editor = open(action);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(control<QLineEdit>(editor, "Message")->text(), "Backup done");
    EXPECT_EQ(control<QLineEdit>(editor, "Second button")->text(), "Stop");
    EXPECT_EQ(control<QComboBox>(editor, "Second button does")->currentData().toInt(), 1);
    // This system's engine runs messages: no note says otherwise.
    EXPECT_EQ(editor->findChild<QLabel *>("EngineNote"), nullptr);
    expectNamedControls(editor);
    saveScreenshot(editor, "message");

    const struct
    {
        const char *control;
        const char *text;
        const char *key;
        QVariant stored;
        const char *undo;
    } edits[] = {
        {"Message", "Disk full", "Message1", "Disk full", "Undo Change Message to Disk full"},
        {"Informative text", "", "Message2", "", "Undo Change Text to "},
        {"First button", "Retry", "Button1", "Retry", "Undo Change First Button to Retry"},
        {"Second button", "Cancel", "Button2", "Cancel", "Undo Change Second Button to Cancel"},
    };
    for (const auto &e : edits) {
        SCOPED_TRACE(e.control);
        type(control<QLineEdit>(editor, e.control), e.text);
        EXPECT_EQ(undoOf(action)->undoMenuItemTitle(), e.undo);
        EXPECT_EQ(action->editedDataValue()->value(e.key), e.stored);
    }
    choose(control<QComboBox>(editor, "First button does"), "Stop");
    EXPECT_EQ(undoOf(action)->undoMenuItemTitle(), "Undo Change First Button Action to Stop");
    // The stored data waits for OK.
    EXPECT_EQ(dataOf(action), messageData());

    editor->okButton()->click();
    EXPECT_EQ(action->editor(), nullptr);
    QVariantMap expected = messageData();
    expected.insert({{"Message1", "Disk full"}, {"Message2", ""}, {"Button1", "Retry"}, {"Button2", "Cancel"},
        {"ButtonAction1", 1}});
    EXPECT_EQ(dataOf(action), expected);
    // The name follows no parameter.
    EXPECT_EQ(action->nameValue(), "Backup message");
}

TEST_F(MessageEditorTest, UndoAndRedoRestoreValuesAndSelectWhatTheySet)
{
    const auto action = storedAction(kMessage, messageData());
    QVEActionEditor *editor = open(action);
    auto *message = control<QLineEdit>(editor, "Message");
    auto *stop = control<QComboBox>(editor, "Second button does");
    type(message, "Disk full");
    // The chosen item again makes no step.
    choose(stop, "Stop");
    EXPECT_EQ(undoOf(action)->undoMenuItemTitle(), "Undo Change Message to Disk full");
    choose(stop, "Continue");

    ASSERT_TRUE(undoOf(action)->undo());
    EXPECT_EQ(stop->currentData().toInt(), 1);
    ASSERT_TRUE(undoOf(action)->undo());
    EXPECT_EQ(message->text(), "Backup done");
    EXPECT_EQ(message->selectedText(), "Backup done");
    EXPECT_EQ(undoOf(action)->redoMenuItemTitle(), "Redo Change Message to Disk full");
    ASSERT_TRUE(undoOf(action)->redo());
    EXPECT_EQ(message->text(), "Disk full");
    EXPECT_EQ(message->selectedText(), "Disk full");
    EXPECT_FALSE(undoOf(action)->canUndo() && undoOf(action)->undoMenuItemTitle().contains("Second"));
}

TEST_F(MessageEditorTest, CancelKeepsTheDataAndDropsTheSteps)
{
    const auto action = storedAction(kMessage, messageData());
    QVEActionEditor *editor = open(action);
    type(control<QLineEdit>(editor, "Message"), "Gone");
    choose(control<QComboBox>(editor, "First button does"), "Stop");
    editor->cancelButton()->click();
    EXPECT_EQ(dataOf(action), messageData());
    EXPECT_FALSE(undoOf(action)->canUndo());
    // The next edit starts from the stored values.
    editor = open(action);
    EXPECT_EQ(control<QLineEdit>(editor, "Message")->text(), "Backup done");
}

TEST_F(MessageEditorTest, AnEmptyFirstButtonIsRefusedAndTheWindowStays)
{
    const auto action = storedAction(kMessage, messageData());
    QVEActionEditor *editor = open(action);
    // Typed but not yet left: OK sees the field as it is.
    auto *button = control<QLineEdit>(editor, "First button");
    button->setText(QString());
    m_prompts->alerts = {{"first button needs a title"}};
    editor->okButton()->click();
    EXPECT_NE(action->editor(), nullptr);
    EXPECT_EQ(dataOf(action), messageData());
    type(button, "Fine");
    editor->okButton()->click();
    EXPECT_EQ(action->editor(), nullptr);
    EXPECT_EQ(dataOf(action).value("Button1"), "Fine");
}

TEST_F(MessageEditorTest, ValuesOfOtherTypesAreKeptUntilChanged)
{
    // Numbers stored as reals and a button title of the wrong type: read as values (or empty),
    // written back as read unless the user changes them.
    const QVariantMap odd {
        {"Action", 1}, {"Message1", "Hi"}, {"Button1", 7}, {"ButtonAction1", 1.0}, {"ButtonAction2", true}};
    const auto action = storedAction(kMessage, odd);
    QVEActionEditor *editor = open(action);
    EXPECT_EQ(control<QLineEdit>(editor, "First button")->text(), "");
    EXPECT_EQ(control<QComboBox>(editor, "First button does")->currentData().toInt(), 1);
    type(control<QLineEdit>(editor, "First button"), "OK");
    editor->okButton()->click();
    QVariantMap expected = odd;
    expected.insert("Button1", "OK");
    // Keys the family reads as empty and the user left so are written as shown.
    expected.insert("Message2", "");
    expected.insert("Button2", "");
    EXPECT_EQ(dataOf(action), expected);
    EXPECT_EQ(dataOf(action).value("ButtonAction1").typeId(), QMetaType::Double);
}
