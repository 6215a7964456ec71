// The shortcut window inside the editor program's shell, in process on a private X server and bus:
// Return in the shortcuts list opens it, the Edit menu's commands cut and paste its rows, and the Edit
// menu's Undo and Redo follow its steps.
#include "EditingWindowsInProgram.h"
#include "TestActionClass.h"

#include "QVEActionsManager.h"
#include "QVEController.h"
#include "QVEEditingWindows.h"
#include "QVEMainLists.h"
#include "QVEMainWindow.h"
#include "QVEShellServices.h"
#include "QVEShortcutEditorWindow.h"
#include "QVEShortcutLists.h"
#include "QVEShortcutsManager.h"
#include "QVObjectFiles.h"
#include "QVShortcut.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using namespace qova::test;

namespace {

class ShortcutWindowInProgram : public EditingWindowsInProgramTest
{
protected:
    void SetUp() override
    {
        EditingWindowsInProgramTest::SetUp();
        registerTestStoreActionClass();
    }
    static QString names(const QVEAuxRefList *list)
    {
        QString text;
        for (int row = 0; row < list->count(); ++row)
            text += list->auxAt(row)->nameValue();
        return text;
    }

    // As the user does: the menu opens (its items follow the focused table), then the item.
    static void chooseFromItsMenu(QAction *item)
    {
        for (QObject *owner : item->associatedObjects())
            if (auto *menu = qobject_cast<QMenu *>(owner))
                Q_EMIT menu->aboutToShow();
        ASSERT_TRUE(item->isEnabled()) << qPrintable(item->objectName());
        item->trigger();
    }
};

} // namespace

TEST_F(ShortcutWindowInProgram, ReturnInTheListOpensItAndTheEditMenuWorksOnItsRows)
{
    writeEmptyObjectFiles();
    QVEController controller {QString()};
    controller.shellServices()->shortcutEditorFactory = [] {
        return QVEShortcutEditorWindow::make();
    };
    installMainLists(controller);
    controller.finishLaunching();
    QVEEditingWindows::shared().setDontAnimate(true);
    ASSERT_NE(controller.mainWindow(), nullptr);

    auto &actions = QVEActionsManager::sharedManager();
    QVariantList models;
    for (int i = 0; i < 2; ++i)
        models << QVariantMap {{"modelclass", QString::fromLatin1(TestStoreActionClass::kName)}, {"modelID", 1}};
    QVariantList dictionaries;
    for (const QVariant &made : actions.newActionsWithModels(models)) {
        const auto action = actions.actionWithID(made.toMap().value("actionID").toUInt());
        action->setNameValue(dictionaries.isEmpty() ? "a" : "b");
        dictionaries << action->dictValue();
    }
    auto &shortcuts = QVEShortcutsManager::sharedManager();
    QVariantMap data = QVShortcut::newDataWithActionsDict(dictionaries);
    data.insert("cutcontexts", QVariantList {QVariantMap {{"cutcontextID", 0}, {"cutcontextactive", true}}});
    shortcuts.addShortcuts({data}, false, true);
    const auto shortcut = shortcuts.objectWithID(data.value("cutID").toUInt());
    ASSERT_TRUE(shortcut);
    endEvent();

    // Return on the shortcut's row in the main window's list.
    auto *list = controller.mainWindow()->findChild<QTableView *>("QVEObjectsTable1");
    ASSERT_NE(list, nullptr);
    activate(controller.mainWindow());
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->model()->rowCount() == 1; }, 5000));
    list->setFocus();
    list->selectRow(0);
    QTest::keyClick(list, Qt::Key_Return);
    auto window = std::dynamic_pointer_cast<QVEShortcutEditorWindow>(shortcut->editor());
    ASSERT_NE(window, nullptr);
    activate(window.get());

    // Cut the first row, paste it after the one left: the Edit menu's commands reach the table.
    QTableView *table = window->actionsTable();
    table->setFocus();
    window->actionsList()->selectRow(0);
    // The key, right after the row was selected: the item follows the selection.
    ASSERT_TRUE(controller.action("cut")->isEnabled());
    QTest::keyClick(table, Qt::Key_X, Qt::ControlModifier);
    endEvent();
    EXPECT_EQ(names(window->actionsList()), "b");
    chooseFromItsMenu(controller.action("paste"));
    endEvent();
    EXPECT_EQ(names(window->actionsList()), "ba");

    // The Edit menu's Undo and Redo act on the window's steps.
    chooseFromItsMenu(controller.action("undo"));
    EXPECT_EQ(names(window->actionsList()), "b");
    chooseFromItsMenu(controller.action("undo"));
    EXPECT_EQ(names(window->actionsList()), "ab");
    chooseFromItsMenu(controller.action("redo"));
    chooseFromItsMenu(controller.action("redo"));
    EXPECT_EQ(names(window->actionsList()), "ba");

    window->okButton()->click();
    EXPECT_FALSE(shortcut->editor());
    QStringList stored;
    for (const QVariant &reference : shortcut->actionsDictArray())
        stored << actions.actionWithID(reference.toMap().value("cutactionID").toUInt())->nameValue();
    EXPECT_EQ(stored, (QStringList {"b", "a"}));
}

// A rename typed in an open shortcut window and not yet confirmed: Save & Quit asks about it
// (Cancel keeps everything open), and the session's end (SIGTERM, SIGHUP, the session manager)
// takes it as OK and saves it.
TEST_F(ShortcutWindowInProgram, QuitAsksAboutOpenWindowsAndTheSessionEndKeepsTheirChanges)
{
    writeEmptyObjectFiles();
    QVEController controller {QString()};
    controller.shellServices()->shortcutEditorFactory = [] {
        return QVEShortcutEditorWindow::make();
    };
    installMainLists(controller);
    controller.finishLaunching();
    QVEEditingWindows::shared().setDontAnimate(true);
    auto &shortcuts = QVEShortcutsManager::sharedManager();
    QVariantMap data = QVShortcut::newData();
    data.insert("cutname", "before");
    shortcuts.addShortcuts({data}, false, true);
    const quint32 id = data.value("cutID").toUInt();
    ASSERT_TRUE(controller.MIUpdateNow());
    const auto savedName = [&] {
        const QVObjectFiles::ReadResult read
            = QVObjectFiles::readObjectFile(objectsFolder(), QVObjectFiles::Kind::Shortcuts);
        return read.array.value(0).toMap().value("cutname").toString();
    };
    const auto openAndRename = [&] {
        shortcuts.editObjectsID({id});
        auto window = std::dynamic_pointer_cast<QVEShortcutEditorWindow>(shortcuts.objectWithID(id)->editor());
        EXPECT_TRUE(window);
        if (window)
            window->nameField()->setText("after");
        return window;
    };

    auto window = openAndRename();
    ASSERT_TRUE(window);
    m_prompts->expect("Keep the changes of the open editing windows", PromptService::SecondButton);
    EXPECT_FALSE(controller.settleEditingWindows(true));
    EXPECT_TRUE(window->isEdited());
    m_prompts->expect("Keep the changes of the open editing windows", PromptService::ThirdButton);
    EXPECT_TRUE(controller.settleEditingWindows(true));
    EXPECT_FALSE(window->isEdited());
    EXPECT_EQ(shortcuts.objectWithID(id)->nameValue(), "before");

    window = openAndRename();
    controller.saveForSessionEnd();
    EXPECT_FALSE(window->isEdited());
    EXPECT_EQ(savedName(), "after");
}
