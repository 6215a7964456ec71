// The editing windows inside the editor program's shell, in process on a private X server and
// bus with the real host services and scripted prompts: the engine's "editaction" opens an action's
// window; the Window menu follows it; the Edit menu's Undo acts on the active window's history;
// keys reach a plug-in that records them, menu shortcuts included; the engine's "testedited" and
// the Test button without an engine show the alert.
#include "EditingWindowsInProgram.h"
#include "FixtureViewAction.h"

#include "QVEActionEditor.h"
#include "QVEController.h"
#include "QVEEditingWindows.h"
#include "QVEMainWindow.h"

#include <PropertyList.h>
#include <QVContext.h>
#include <QVEActionsManager.h>
#include <UndoManager.h>

#include <QAction>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace qova::test;

namespace {

class EditingWindowsInProgram : public EditingWindowsInProgramTest
{
protected:
    void SetUp() override
    {
        EditingWindowsInProgramTest::SetUp();
        registerFixtureViewClass();
    }
    static QStringList windowMenuTitles(QVEController &controller)
    {
        QStringList titles;
        for (QAction *menu : controller.mainWindow()->menuBar()->actions()) {
            if (menu->menu() && menu->menu()->accessibleName() == "Window") {
                for (QAction *item : menu->menu()->actions())
                    if (!item->isSeparator() && item->objectName() != "mainWindowItem")
                        titles << item->text();
            }
        }
        return titles;
    }
};

} // namespace

TEST_F(EditingWindowsInProgram, TheEnginesRequestOpensTheWindowAndTheMenusFollowIt)
{
    writeEmptyObjectFiles();
    QVEController controller {QString()};
    controller.finishLaunching();
    QVEEditingWindows::shared().setDontAnimate(true);
    ASSERT_NE(controller.mainWindow(), nullptr);

    QVariantMap data = FixtureViewClass().newDataForAction(1);
    QVEActionsManager::sharedManager().addActionObject(data);
    const quint32 id = data.value("actionID").toUInt();
    const auto action
        = std::dynamic_pointer_cast<FixtureViewAction>(QVEActionsManager::sharedManager().actionWithID(id));
    ASSERT_NE(action, nullptr);

    controller.launcherNotification({{"action", "editaction"}, {"param0", id}});
    auto *editor = dynamic_cast<QVEActionEditor *>(action->editor().get());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(windowMenuTitles(controller), QStringList {"Action: Fixture"});
    activate(editor);

    // A rename is one step of the Edit menu's Undo while the window is active.
    editor->nameField()->setText("Renamed");
    QTest::keyClick(editor->nameField(), Qt::Key_Return);
    endEvent();
    EXPECT_EQ(windowMenuTitles(controller), QStringList {"Action: Renamed"});
    EXPECT_EQ(controller.activeUndoManager(), action->undoManager());
    QAction *undo = controller.action("undo");
    ASSERT_TRUE(QTest::qWaitFor([&] { return undo->isEnabled(); }, 5000));
    EXPECT_EQ(undo->text(), "Undo Rename Action to “Renamed”");
    undo->trigger();
    EXPECT_EQ(editor->nameField()->text(), "Fixture");
    EXPECT_EQ(windowMenuTitles(controller), QStringList {"Action: Fixture"});

    // A plug-in that records keys gets them all, the menus' own included.
    action->recording = true;
    QSignalSpy quits(controller.action("terminate"), &QAction::triggered);
    action->field()->setFocus();
    QTest::keyClick(action->field(), Qt::Key_Q, Qt::ControlModifier);
    QTest::keyClick(action->field(), Qt::Key_Tab);
    action->keys.removeAll(Qt::Key_Control);
    EXPECT_EQ(action->keys, (QList<int> {Qt::Key_Q, Qt::Key_Tab}));
    EXPECT_EQ(quits.size(), 0);
    action->recording = false;

    // The engine's "testedited" tests the front window's action: no engine owns its name here.
    m_prompts->expect("", PromptService::FirstButton);
    controller.launcherNotification({{"action", "testedited"}});
    EXPECT_EQ(m_prompts->asked.size(), 1);
    m_prompts->expect("", PromptService::FirstButton);
    editor->testButton()->click();
    EXPECT_EQ(m_prompts->asked.size(), 2);
    EXPECT_EQ(m_prompts->asked.at(0), m_prompts->asked.at(1));

    editor->cancelButton()->click();
    EXPECT_TRUE(windowMenuTitles(controller).isEmpty());
    EXPECT_EQ(action->nameValue(), "Fixture");
}

TEST_F(EditingWindowsInProgram, AWindowOpenedAfterTheControllerEndedZoomsFromTheCorner)
{
    writeEmptyObjectFiles();
    {
        QVEController controller {QString()};
        controller.finishLaunching();
    }
    // The zoom asks where the object's row is: the ended controller is not reached.
    struct Windows : TestWindowServices
    {
        std::shared_ptr<QVActionEditorController> newActionEditor() override { return QVEActionEditor::create(); }
    };
    QVEWindowServices::install(std::make_shared<Windows>());
    QVEEditingWindows::shared().setDontAnimate(false);
    QVariantMap data = FixtureViewClass().newDataForAction(1);
    QVEActionsManager::sharedManager().addActionObject(data);
    const auto action = QVEActionsManager::sharedManager().actionWithID(data.value("actionID").toUInt());
    QVEActionsManager::sharedManager().editActionsID({action->IDValue()});
    auto *editor = dynamic_cast<QVEActionEditor *>(action->editor().get());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->geometry().topLeft(), QPoint(0, 0));
    editor->abortEditing();
    QVEEditingWindows::shared().setDontAnimate(true);
}
