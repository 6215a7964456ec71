// One format both ways: object files saved by the editor core run in the real engine.
#include "../engine/EngineEndToEnd.h"

#include "QVAction.h"
#include "QVEActionsManager.h"
#include "QVEFiles.h"
#include "QVELaunchersManager.h"
#include "QVEShortcutsManager.h"
#include "QVEStrings.h"
#include "QVLauncher.h"
#include "QVShortcut.h"
#include "support/TempDir.h"

#include <KeyCode.h>

#include <QDir>
#include <QTest>

#include <gtest/gtest.h>

#include "../engine/XTestKeyboard.h" // last: Xlib's macros

using namespace qova;
using namespace qova::test;

namespace {

class EditorFilesInEngine : public EngineEndToEnd
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(keyboard.isValid());
        EngineEndToEnd::SetUp();
        m_config = std::make_unique<ScopedEnv>("XDG_CONFIG_HOME", m_temp.path("config").toUtf8());
        m_local = std::make_unique<ScopedEnv>("QOVA_LOCAL_DOMAIN_DIR", m_temp.path("local").toUtf8());
        QVEStrings::setEditorBundlePath(QStringLiteral(QOVA_BUILD_DIR "/Qova.app/Contents/MacOS/Qova Editor.app"));
        QVEFiles::shared().setResourcesPath(m_bundle + "/Contents/Resources");
        QVEFiles::shared().forgetFolders();
    }

    XTestKeyboard keyboard;
    std::unique_ptr<ScopedEnv> m_config;
    std::unique_ptr<ScopedEnv> m_local;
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
    actions.addActions(
        {QVariantMap {{"actionclass", "CommandShortcut"}, {"actionname", "mark it"},
            {"actiondata", EngineObjects::command(EngineObjects::markCommand("editor", m_marks)).value("actiondata")}}},
        true, false);
    const quint32 actionID = QVAction::currentActionID() - 1;
    QVariantMap variant = QVLauncher::datasForType(QVLauncher::HotKey).first().toMap();
    QVariantMap params = variant.value("launcherparams").toMap();
    params.insert("launcherkeycode", KeyFlag::kControl | KeyFlag::kOption | VirtualKey::J);
    variant.insert("launcherparams", params);
    auto launcher = QVELaunchersManager::sharedManager().newLauncherWithDict(variant);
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
