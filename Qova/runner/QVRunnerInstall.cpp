/*
 * Connects the engine to the runner: installInEngine replaces the engine's stores with ones that
 * pass their arrays on to the runner's managers, and sets the hooks for stopping, testing,
 * reloading and counting report threads. During a reload, buildObjectsAside makes new objects from
 * the files just read and leaves them with the managers; setActions and setShortcuts then hand the
 * arrays over, and a manager can take the set built from that very array.
 */
#include "QVRunnerInstall.h"

#include "QVActionsManager.h"
#include "QVEngineFolders.h"
#include "QVEngineHooks.h"
#include "QVEngineStores.h"
#include "QVLaunchersManager.h"
#include "QVReport.h"
#include "QVRunServices.h"
#include "QVShortcutsManager.h"
#include "QVTester.h"

#include <algorithm>

namespace {

// Each override tells the runner's manager first and then the base class, so the manager has been
// called by the time the base does its own part.
class RunnerStores : public QVEngineStores
{
public:
    using QVEngineStores::QVEngineStores;

    void resetShortcuts() override
    {
        QVShortcutsManager::sharedManager().resetShortcuts();
        QVEngineStores::resetShortcuts();
    }
    void resetActions() override
    {
        QVActionsManager::sharedManager().resetActions();
        QVEngineStores::resetActions();
    }
    void setActions(const QVariantList &array) override
    {
        QVActionsManager::sharedManager().setActions(array);
        QVEngineStores::setActions(array);
    }
    void setShortcuts(const QVariantList &array) override
    {
        QVShortcutsManager::sharedManager().setShortcuts(array);
        QVEngineStores::setShortcuts(array);
    }
};

class RunnerShortcutsHooks : public QVShortcutsHooks
{
public:
    void stopAllShortcuts() override
    {
        QVShortcutsManager::sharedManager().stopAllShortcuts();
        QVTester::sharedTester().stopAllTests();
    }
};

class RunnerTesterHooks : public QVTesterHooks
{
public:
    void runActionInThread(const QVariantMap &action) override { QVTester::sharedTester().runActionInThread(action); }
    void runShortcutInThread(const QVariantMap &payload) override
    {
        QVTester::sharedTester().runShortcutInThread(payload);
    }
};

// The actions, launchers and shortcuts of a reload, built on the reading thread while the objects
// in use go on serving: the swap then only exchanges the sets and links the new shortcuts.
void buildObjectsAside(const QVEngineFolders::ReadFiles &files, QVLaunchersManager &launchersManager)
{
    // The files stand in the order of QVObjectFiles::kinds(), so the place of a kind there is its
    // place in files. A file whose status is not Ok gives an empty array.
    const auto arrayOf = [&files](QVObjectFiles::Kind kind) {
        const auto &kinds = QVObjectFiles::kinds();
        const auto at = std::find(kinds.begin(), kinds.end(), kind) - kinds.begin();
        const QVObjectFiles::ReadResult &file = files.at(size_t(at));
        return file.status == QVObjectFiles::ReadResult::Status::Ok ? file.array : QVariantList();
    };
    auto batch = std::make_shared<const int>(0);
    // Actions and launchers come first: the shortcuts find theirs by ID in these two sets, not in
    // the stores in use.
    auto actions = QVActionsManager::buildActionsAside(arrayOf(QVObjectFiles::Kind::Actions), batch);
    auto launchers = launchersManager.buildLaunchersAside(arrayOf(QVObjectFiles::Kind::Launchers), batch);
    auto shortcuts
        = QVShortcutsManager::buildShortcutsAside(arrayOf(QVObjectFiles::Kind::Shortcuts), *actions, *launchers);
    // Handed over after the shortcuts are built, since moving the pointers empties them.
    QVActionsManager::sharedManager().keepBuiltAside(std::move(actions));
    launchersManager.keepBuiltAside(std::move(launchers));
    QVShortcutsManager::sharedManager().keepBuiltAside(std::move(shortcuts));
}

} // namespace

void QVRunnerInstall::installInEngine()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QVEngineStores::install(std::make_shared<RunnerStores>(QVEngineStores::currentShared()));
    auto &hooks = QVEngineHooks::shared();
    hooks.shortcuts = std::make_shared<RunnerShortcutsHooks>();
    hooks.tester = std::make_shared<RunnerTesterHooks>();
    QVEngineFolders::shared().setClearLastRunHook([] { QVRunServices::shared().clearLastCutActions(); });
    QVEngineFolders::shared().setBuildAsideHook([]() -> QVEngineFolders::BuildAside {
        // Found on the main thread, where the manager is made and replaced; the reading holds it.
        std::shared_ptr<QVLaunchersManager> launchers = QVLaunchersManager::sharedPointer();
        return [launchers](const QVEngineFolders::ReadFiles &files) {
            buildObjectsAside(files, *launchers);
        };
    });
    // Each start needs its stop, or the count stays up and waitForAuxThreadsAtMost runs into its
    // timeout.
    QVReport::shared().setAuxThreadHooks(
        [] { QVRunServices::shared().startAuxThread(); }, [] { QVRunServices::shared().stopAuxThread(); });
}
