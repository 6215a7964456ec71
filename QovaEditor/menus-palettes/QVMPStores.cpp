#include "QVMPStores.h"

#include "QVAction.h"
#include "QVContext.h"
#include "QVEActionsManager.h"
#include "QVEContextsManager.h"
#include "QVELaunchersManager.h"
#include "QVEMenusManager.h"
#include "QVEShortcutsManager.h"
#include "QVEValues.h"
#include "QVLauncher.h"
#include "QVMenu.h"
#include "QVShortcut.h"

namespace QVMPStores {

std::shared_ptr<QVShortcut> shortcut(quint32 id)
{
    return QVEShortcutsManager::sharedManager().objectWithID(id);
}

std::shared_ptr<QVAction> action(quint32 id)
{
    return QVEActionsManager::sharedManager().actionWithID(id);
}

std::shared_ptr<QVLauncher> launcher(quint32 id)
{
    return QVELaunchersManager::sharedManager().launcherWithID(id);
}

std::shared_ptr<QVContext> context(quint32 id)
{
    return QVEContextsManager::sharedManager().contextWithID(id);
}

std::shared_ptr<QVMenu> menu(quint32 id)
{
    return QVEMenusManager::sharedManager().objectWithID(id);
}

QVariantMap universalContextDict()
{
    if (const auto universal = context(0))
        return universal->dictValue();
    return {{QStringLiteral("contextID"), QVEValues::idVariant(0)}};
}

void deleteActionSilently(quint32 id)
{
    QVEActionsManager::sharedManager().delActionsID({id}, false, false);
}

void deleteShortcutWithAuxObjects(quint32 id)
{
    QVEShortcutsManager::sharedManager().delShortcutsID({id}, false, true, false);
}

void deleteLauncherSilently(quint32 id)
{
    QVELaunchersManager::sharedManager().delLaunchersID({id}, false, false);
}

QVariantMap exportDataForShortcut(quint32 id)
{
    return QVEShortcutsManager::sharedManager().exportDataForShortcutsID({id});
}

std::optional<int> keycodeNumOfLauncher(const QVShortcut &shortcut)
{
    return shortcut.keycodeNumOfLauncher();
}

} // namespace QVMPStores
