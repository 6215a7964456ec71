/*
 * Owns the engine's menus and connects them to the engine. Once installed, the engine's store
 * calls arrive at MenusStores, which passes them to the manager and then to its base. setMenus()
 * works in two passes, first building the menus and then linking their submenus, while m_links
 * records the links made so that a cycle can be refused.
 */
#include "QVMenusManager.h"

#include "QVAppl.h"
#include "QVEngineHooks.h"
#include "QVEngineStores.h"
#include "QVMenu.h"
#include "QVMenusLog.h"
#include "QVStatusItemManager.h"

#include <QSet>

namespace {

// Built over the stores current at installation: each override does the manager's part first and
// then calls the base.
class MenusStores : public QVEngineStores
{
public:
    using QVEngineStores::QVEngineStores;
    void resetMenus() override
    {
        QVMenusManager::sharedManager().resetMenus();
        QVEngineStores::resetMenus();
    }
    void setMenus(const QVariantList &array) override
    {
        QVMenusManager::sharedManager().setMenus(array);
        QVEngineStores::setMenus(array);
    }
};

class StatusItemsHooks : public QVStatusItemsHooks
{
public:
    void verifyItems() override { QVStatusItemManager::sharedManager().verifyItems(); }
    void removeAllItems() override { QVStatusItemManager::sharedManager().removeAllItems(); }
};

} // namespace

QVMenusManager &QVMenusManager::sharedManager()
{
    static QVMenusManager manager;
    return manager;
}

void QVMenusManager::installInEngine()
{
    // A second installation would wrap the stores in another MenusStores, so the flag lets just
    // the first call through.
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QVEngineStores::install(std::make_shared<MenusStores>(QVEngineStores::currentShared()));
    QVEngineHooks::shared().statusItems = std::make_shared<StatusItemsHooks>();
}

void QVMenusManager::setMenus(const QVariantList &array)
{
    // Dropping the old menus runs their destructors, which release launchers and contexts. Old
    // links have to go too, or they would count as cycles among the new menus.
    m_menus.clear();
    m_links.clear();
    QVEngineStores::forEachDictionary(array, lcQVMenus(), "QVMenusManager setMenus", "menusarray",
        [this](const QVariantMap &dictionary) { addMenuObject(dictionary); });
    // Runs after the whole list is read, since an item may name a menu further down.
    for (const auto &menu : std::as_const(m_menus))
        menu->linkToItemObjects();
}

void QVMenusManager::addMenuObject(const QVariantMap &dictionary)
{
    insertMenuObject(dictionary, int(m_menus.size()));
}

// Valid positions run from 0 to the list's size, where the size appends. Submenus are not linked
// here; setMenus() does that.
void QVMenusManager::insertMenuObject(const QVariantMap &dictionary, int index)
{
    if (dictionary.isEmpty()) {
        qCWarning(lcQVMenus, "error insertMenuObject %s atIndex: %d", "unknown", index);
        return;
    }
    if (index < 0 || index > m_menus.size()) {
        qCWarning(lcQVMenus, "error insertMenuObject %s atIndex: %d",
            qPrintable(dictionary.value(QStringLiteral("menuname")).toString()), index);
        return;
    }
    if (QVAppl::TraceMgrEng())
        qCInfo(lcQVMenus, "QVMenusManager insertMenuObject: (%d) id %s:%s - context:%s", index,
            qPrintable(dictionary.value(QStringLiteral("menuID")).toString()),
            qPrintable(dictionary.value(QStringLiteral("menuname")).toString()),
            qPrintable(QString::number(dictionary.value(QStringLiteral("menucontexts")).toList().size())));
    // The menu joins the list after its constructor has finished, so menuWithID() cannot find it
    // while it is being built.
    m_menus.insert(index, std::make_shared<QVMenu>(dictionary));
}

// With duplicate IDs the first in list order wins. The pointer stays owned by the store and ends
// with its menu.
QVMenu *QVMenusManager::menuWithID(quint32 id) const
{
    for (const auto &menu : m_menus) {
        if (menu->IDIsEqual(id)) {
            if (QVAppl::TraceMgrEng())
                qCInfo(lcQVMenus, "QVMenusManager menuWithID: (%u) %s", id, qPrintable(menu->name()));
            return menu.get();
        }
    }
    return nullptr;
}

void QVMenusManager::resetMenus()
{
    if (QVAppl::TraceMgrEng())
        qCInfo(lcQVMenus, "QVMenusManager resetMenus");
    // Every menu lets go of its submenus before the first one is destroyed.
    for (const auto &menu : std::as_const(m_menus))
        menu->beforeDealloc();
    m_menus.clear();
    m_links.clear();
}

// With links 1 to 2 and 2 to 3, asking for 3 to 1 walks the trail 1, 2, 3 and gives the path 3, 1,
// 2, 3. A menu naming itself, say 5, gives 5, 5. The path is left untouched when the answer is
// false.
bool QVMenusManager::wouldCloseCycle(quint32 from, quint32 to, QList<quint32> *path) const
{
    // Depth-first from `to` along the links made so far, looking for `from`.
    QList<quint32> trail {to};
    QSet<quint32> seen;
    std::function<bool(quint32)> reaches = [&](quint32 id) -> bool {
        if (id == from)
            return true;
        // A menu reachable by two ways is searched once; its first visit has already failed to
        // find the target.
        if (seen.contains(id))
            return false;
        seen.insert(id);
        const QList<quint32> next = m_links.values(id);
        for (quint32 child : next) {
            trail.append(child);
            if (reaches(child))
                return true;
            // A dead end is taken off, so the trail holds just the way that leads to the target.
            trail.removeLast();
        }
        return false;
    };
    if (!reaches(to))
        return false;
    if (path) {
        *path = QList<quint32> {from};
        if (from != to)
            *path += trail;
        else
            path->append(to);
    }
    return true;
}

// Two items opening the same menu store the pair twice, which the search tolerates.
void QVMenusManager::noteSubmenuLink(quint32 from, quint32 to)
{
    m_links.insert(from, to);
}
