#pragma once

#include <QList>
#include <QVariantList>
#include <QVariantMap>

#include <QMultiHash>
#include <functional>
#include <memory>

class QVMenu;

/// The engine's menus, read from "menusarray" of "Menus.plist" in file order. Main thread.
class QVMenusManager
{
public:
    static QVMenusManager &sharedManager();
    /// Puts the menus store in the engine's stores and the status items' check after reloads in
    /// the engine's hooks. Once, on the main thread, before the objects are first read.
    static void installInEngine();

    /// A new list from the dictionaries, then every menu's submenus linked.
    void setMenus(const QVariantList &array);
    void addMenuObject(const QVariantMap &dictionary);
    void insertMenuObject(const QVariantMap &dictionary, int index);
    QVMenu *menuWithID(quint32 id) const;
    const QList<std::shared_ptr<QVMenu>> &menusArray() const { return m_menus; }
    /// Every menu leaves its launchers and contexts; the store is empty afterwards.
    void resetMenus();

    /// Whether linking from -> to (to shown as a submenu of from) would close a cycle with
    /// the links made so far; path gets the menus of the cycle, in order.
    bool wouldCloseCycle(quint32 from, quint32 to, QList<quint32> *path) const;
    void noteSubmenuLink(quint32 from, quint32 to);

private:
    QList<std::shared_ptr<QVMenu>> m_menus;
    QMultiHash<quint32, quint32> m_links;
};
