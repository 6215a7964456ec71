#include "QVRunnerInstall.h"

#include "QVActionsManager.h"
#include "QVEngineFolders.h"
#include "QVEngineHooks.h"
#include "QVEngineStores.h"
#include "QVReport.h"
#include "QVRunServices.h"
#include "QVShortcutsManager.h"
#include "QVTester.h"

namespace {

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
    QVReport::shared().setAuxThreadHooks(
        [] { QVRunServices::shared().startAuxThread(); }, [] { QVRunServices::shared().stopAuxThread(); });
}
