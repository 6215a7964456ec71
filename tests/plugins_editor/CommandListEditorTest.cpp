// The two command-list families (product and other application): their offered and handled
// models, the pop-up's steps and names, and the unhandled model that keeps its data.
#include "PluginEditorFixture.h"

#include <ClassRegistry.h>
#include <QVActionClass.h>
#include <UndoManager.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

using namespace qova::test;

namespace {

class CommandListEditorTest : public PluginEditorTest
{
};

// Looks the family up in the shared registry and returns it as a QVActionClass. The result is a
// pointer the caller has to check: the test below asserts on both lookups before it reads any
// identifier.
std::shared_ptr<QVActionClass> classNamed(const QString &name)
{
    return qova::ClassRegistry::shared().classNamedAs<QVActionClass>(name);
}

} // namespace

TEST_F(CommandListEditorTest, ModelsOfferedHandledAndValid)
{
    const auto qova = classNamed("QovaShortcut");
    const auto ondrel = classNamed("OndrelShortcut");
    ASSERT_TRUE(qova && ondrel);
    EXPECT_EQ(qova->familyID(), 1019);
    EXPECT_EQ(qova->modelsID(), QList<int>({1, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(ondrel->familyID(), 1020);
    // QList equality compares order as well as content, so this also fixes the order in which
    // models are offered: 6 and 7 come before 2.
    EXPECT_EQ(ondrel->modelsID(), QList<int>({1, 6, 7, 2, 3, 4, 5, 8}));

    // Offered, viewable and valid are separate properties. OndrelShortcut 9 is missing from the
    // offered list above and still has a view, while 12 is valid with neither view nor image.
    const struct
    {
        const char *cls;
        int model;
        bool view;
        bool valid;
        bool image;
    } cases[] = {
        {"QovaShortcut", 2, false, false, false},
        {"QovaShortcut", 3, true, true, true},
        {"OndrelShortcut", 9, true, true, true},
        {"OndrelShortcut", 12, false, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.cls).arg(c.model).toStdString());
        // "Kept" is an extra key that must come back unchanged after OK, next to the model number.
        const auto action = storedAction(c.cls, {{"Action", c.model}, {"Kept", "as read"}});
        EXPECT_EQ(action->isValid(), c.valid);
        EXPECT_EQ(!action->imageValueWithSize(32).isNull(), c.image);
        QVEActionEditor *editor = open(action);
        ASSERT_NE(editor, nullptr);
        // The view is recognised by its single combo box. A model without a view must therefore
        // give any other count, and the comparison is then false on both sides.
        EXPECT_EQ(editor->findChildren<QComboBox *>().size() == 1, c.view);
        if (c.view) {
            // The held model shows even when the family does not offer it.
            EXPECT_EQ(control<QComboBox>(editor, "Command")->currentData().toInt(), c.model);
            EXPECT_NE(editor->findChild<QLabel *>("EngineNote"), nullptr);
        }
        // OK accepts the action as it is, whatever its model.
        editor->okButton()->click();
        EXPECT_EQ(action->editor(), nullptr);
        EXPECT_EQ(dataOf(action), QVariantMap({{"Action", c.model}, {"Kept", "as read"}}));
    }
}

TEST_F(CommandListEditorTest, ChoosingACommandStepsOnceAndNamesWhenAsked)
{
    const auto action = newAction("OndrelShortcut", 6);
    EXPECT_EQ(action->nameValue(), "Hide Ondrel");
    QVEActionEditor *editor = open(action);
    auto *commands = control<QComboBox>(editor, "Command");
    QStringList titles;
    for (int i = 0; i < commands->count(); ++i)
        titles << commands->itemText(i);
    EXPECT_EQ(titles.first(), "Show Ondrel");
    saveScreenshot(editor, "ondrel");
    // This has to come before any other choice: canUndo() proves that no step was made only while
    // the undo stack is still empty.
    choose(commands, "Hide Ondrel");
    EXPECT_FALSE(undoOf(action)->canUndo()) << "the command shown again makes no step";
    choose(commands, "Capture Window");
    EXPECT_EQ(undoOf(action)->undoMenuItemTitle(), "Undo Choose Capture Window");
    EXPECT_EQ(editor->possibleActionName(), "Capture Window");
    // The flag is set on the class, not on this action. With it off, the next choice still changes
    // the command but leaves the proposed name at "Capture Window".
    QVAction::setSuggestNameModified(false);
    choose(commands, "Open Ondrel Settings");
    EXPECT_EQ(editor->possibleActionName(), "Capture Window");
    ASSERT_TRUE(undoOf(action)->undo());
    EXPECT_EQ(commands->currentData().toInt(), 3);
    editor->okButton()->click();
    EXPECT_EQ(dataOf(action), QVariantMap({{"Action", 3}}));
    // Undo went back to model 3, and the name proposed when that command was chosen is the one OK
    // stores.
    EXPECT_EQ(action->nameValue(), "Capture Window");
}
