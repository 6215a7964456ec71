/*
 * Gives each editor-core test a fresh state in a process whose managers, counters and installed
 * services are shared. SetUp() first points the environment at folders in the test's temporary
 * directory, then sets the bundle paths, installs the recording host and the test window services,
 * and empties the stores. TearDown() runs the pending events, empties the stores again and takes
 * the services out. The other helpers write object files, wait for a window and register the test
 * action class.
 */
#include "EditorCoreFixture.h"

#include "QVAction.h"
#include "QVContext.h"
#include "QVEActionsManager.h"
#include "QVEContextsManager.h"
#include "QVEFiles.h"
#include "QVEHooks.h"
#include "QVELaunchersManager.h"
#include "QVEShortcutsManager.h"
#include "QVEStrings.h"
#include "QVLauncher.h"
#include "QVShortcut.h"

#include "PropertyList.h"

#include <QCoreApplication>
#include <QDir>
#include <QTest>
#include <QWidget>

namespace qova::test {

int RecordingHost::runAlertPanel(
    const QString &title, const QString &message, const QString &, const QString &, const QString &)
{
    alerts << title + " | " + message;
    return answer;
}

void EditorCoreTest::SetUp()
{
    m_config = std::make_unique<ScopedEnv>("XDG_CONFIG_HOME", m_temp.path("config").toUtf8());
    m_local = std::make_unique<ScopedEnv>("QOVA_LOCAL_DOMAIN_DIR", m_temp.path("local").toUtf8());
    QDir().mkpath(m_temp.path("config"));
    const QString bundle = QStringLiteral(QOVA_BUILD_DIR "/Qova.app");
    QVEStrings::setEditorBundlePath(bundle + "/Contents/MacOS/Qova Editor.app");
    QVEFiles::shared().setResourcesPath(bundle + "/Contents/Resources");
    // Drops folders remembered from an earlier test, so that they are worked out again from the
    // variables set above.
    QVEFiles::shared().forgetFolders();
    m_host = std::make_shared<RecordingHost>();
    QVHostServices::install(m_host);
    m_windows = std::make_shared<TestWindowServices>();
    QVEWindowServices::install(m_windows);
    resetStores();
}

void EditorCoreTest::TearDown()
{
    // Pending events have to run while the stores and the installed services are still there.
    endEvent();
    resetStores();
    QVHostServices::install(nullptr);
    QVEWindowServices::install(nullptr);
}

void EditorCoreTest::writeEmptyObjectFiles()
{
    QDir().mkpath(objectsFolder());
    const QVariantList universal {QVContext::newDataForType(QVContext::Universal)};
    const QList<std::pair<QString, QVariantList>> files {{"Actions", {}}, {"Contexts", universal}, {"Launchers", {}},
        {"Shortcuts", {}}, {"Menus", {}}, {"Palettes", {}}};
    for (const auto &[kind, objects] : files) {
        const QString key = kind.toLower() + "array";
        // The key is the file's name in lower case plus "array", as in contextsarray; nextID is 1
        // for Contexts, which holds one object, and 0 for the others. A failed write leaves only
        // this method: the caller goes on, with the test marked as failed.
        ASSERT_TRUE(qova::PropertyList::writeFile(
            objectsFolder() + "/" + kind + ".plist", QVariantMap {{"nextID", objects.size()}, {key, objects}}));
    }
}

void EditorCoreTest::activate(QWidget *window)
{
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window, 10000));
}

void EditorCoreTest::endEvent()
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

void EditorCoreTest::resetStores()
{
    QVEShortcutsManager::sharedManager().removeAllObjects();
    QVEActionsManager::sharedManager().removeAllObjects();
    QVELaunchersManager::sharedManager().removeAllObjects();
    QVEContextsManager::sharedManager().removeAllObjects();
    // The counters restart at 0 so that the IDs a test sees do not depend on the tests run before
    // it.
    QVAction::setNextActionID(0);
    QVShortcut::setNextShortcutID(0);
    QVLauncher::setNextLauncherID(0);
    QVContext::setNextContextID(0);
    QVShortcut::setCopyActions(false);
    QVShortcut::setRunParamsDict({});
    QVShortcut::setActionsRunParamsDict({});
    QVShortcut::setActionsResultParamsDict({});
}

} // namespace qova::test

#include "ClassRegistry.h"
#include "TestActionClass.h"

namespace qova::test {

void registerTestStoreActionClass()
{
    if (!qova::ClassRegistry::shared().classNamed(QString::fromLatin1(TestStoreActionClass::kName)))
        qova::ClassRegistry::shared().registerClass(std::make_shared<TestStoreActionClass>());
}

} // namespace qova::test
