// One format both ways: object files saved by the editor core run in the real engine.

#include "QVAction.h"
#include "QVEActionsManager.h"
#include "QVEFiles.h"
#include "QVEHooks.h"
#include "QVELaunchersManager.h"
#include "QVEShortcutsManager.h"
#include "QVEStrings.h"
#include "QVHostServices.h"
#include "QVLauncher.h"
#include "QVShortcut.h"
#include "support/TempDir.h"

#include <KeyCode.h>

#include <QDir>
#include <QTest>

#include <gtest/gtest.h>

#include "EditorInEngine.h" // last: Xlib's macros

using namespace qova;
using namespace qova::test;

namespace {

// An open shortcut window holding other action references than the stored shortcut.
class OpenShortcutWindow : public QVEShortcutEditor
{
public:
    void displayWithShortcut(const std::shared_ptr<QVShortcut> &) override { }
    void abortEditing() override { }
    void makeFront() override { }
    QVariantMap editedRunParametersDict() const override { return {{"runrepeatnum", 0}, {"runrepeatpause", 0.0}}; }
    QVariantList editedActionsDictArray() const override { return references; }
    QVariantList references;
};

class EditorFilesInEngine : public EditorInEngine
{
};

} // namespace

TEST_F(EditorFilesInEngine, HotKeyMadeInTheEditorFiresInTheEngine)
{
    // A first run of the editor: the engine bundle's default files are copied and read.
    const QVEFiles::ReadResult read = QVEFiles::shared().readPrefs();
    ASSERT_TRUE(read.unreadable.isEmpty());
    EXPECT_EQ(read.read.size(), 4);

    // Made the way the windows will make them: an action, a key launcher from the new-launcher
    // menu's variant, and a shortcut of the action that the launcher starts.
    auto &actions = QVEActionsManager::sharedManager();
    const quint32 actionID = markingActions({"editor"}).first();
    auto launcher = controlAltJLauncher();
    ASSERT_TRUE(launcher);
    auto &shortcuts = QVEShortcutsManager::sharedManager();
    shortcuts.newShortcutWithActions({actions.actionWithID(actionID)->dictValue()});
    auto shortcut = shortcuts.objectWithID(QVShortcut::currentShortcutID() - 1);
    ASSERT_TRUE(shortcut);
    shortcut->addAuxObjects({launcher.get()});
    ASSERT_TRUE(QVEFiles::shared().writePrefs().ok());

    startEngine();
    keyboard.settleFirstKey();
    keyboard.combo(XK_j);
    EXPECT_TRUE(QTest::qWaitFor([&] { return marks().contains("editor"); }, 10000)) << qPrintable(m_engine->output());
}

// The Test button of an open shortcut window: the engine runs what the window holds now, not
// the stored shortcut, with the actions the window names.
TEST_F(EditorFilesInEngine, ShortcutTestedFromItsWindowRunsTheWindowsActions)
{
    ASSERT_TRUE(QVEFiles::shared().readPrefs().unreadable.isEmpty());
    auto &actions = QVEActionsManager::sharedManager();
    const QList<quint32> ids = markingActions({"stored", "edited"});
    const quint32 stored = ids[0];
    const quint32 edited = ids[1];
    auto &shortcuts = QVEShortcutsManager::sharedManager();
    shortcuts.addShortcuts(
        {QVShortcut::newDataWithActionsDict({actions.actionWithID(stored)->dictValue()})}, false, true);
    const auto shortcut = shortcuts.objectWithID(QVShortcut::currentShortcutID() - 1);
    ASSERT_TRUE(shortcut);
    ASSERT_TRUE(QVEFiles::shared().writePrefs().ok());
    startEngine();

    const auto host = std::make_shared<EngineRunningHost>();
    QVHostServices::install(host);
    auto window = std::make_shared<OpenShortcutWindow>();
    window->references = {QVShortcut::newActionRefDictWithActionDict(actions.actionWithID(edited)->dictValue())};
    shortcut->editInEditor(window);
    shortcuts.runShortcutsID({shortcut->IDValue()});
    EXPECT_TRUE(QTest::qWaitFor([&] { return marks().contains("edited"); }, 20000)) << qPrintable(m_engine->output());
    QTest::qWait(300);
    EXPECT_EQ(marks(), QStringList {"edited"});
    EXPECT_TRUE(host->alerts.isEmpty()) << qPrintable(host->alerts.join('\n'));
    shortcut->releaseEditor();
    QVHostServices::install(nullptr);
}
