#pragma once

#include "QVMPManager.h"
#include "QVMenu.h"

class QMenu;

/// The editor's store of menus ("Menus.plist"): new menus (empty, of shortcuts, actions,
/// contexts or launchers), duplicate, copy, paste, delete (with the objects only they used)
/// and export, with undo on its own undo manager; the menu preview; the menus' editing windows.
/// Posts "UpdateMenusNotification" after each command.
///
/// A menu without any context stays in the file, where the engine leaves it inactive and the
/// lists can still show and reassign it; the save logs it.
///
/// Main thread only.
class QVEMenusManager : public QVMPManager<QVMenu, QVEMenuEditor>
{
public:
    static QVEMenusManager &sharedManager();
    ~QVEMenusManager() override;

    const std::vector<std::shared_ptr<QVMenu>> &allMenusArray() const { return objects(); }
    std::vector<std::shared_ptr<QVMenu>> menusWithContextID(quint32 contextID) const
    {
        return objectsWithContextID(contextID);
    }

    // ---- Loading and saving ----
    void addMenuObject(const QVariantMap &dictionary) { addObject(dictionary); }
    void insertMenuObject(const QVariantMap &dictionary, int index) { insertObject(dictionary, index); }
    /// Appends the menus, then links every menu to its items' objects.
    void setMenus(const QVariantList &dictionaries) { setObjects(dictionaries); }
    /// The dictionaries to save, in store order.
    QVariantList menusDictArray() const { return objectsDictArray(); }

    // ---- Creating ----
    void newMenu() { addNewObject(QVMenu::newData()); }
    void newMenuWithActions(const QVariantList &actions) { addNewObject(QVMenu::newDataWithActionsDict(actions)); }
    void newMenuWithShortcuts(const QVariantList &shortcuts)
    {
        addNewObject(QVMenu::newDataWithShortcutsDict(shortcuts));
    }
    void newMenuWithShortcuts(const QVariantList &shortcuts, const QVariantList &contexts)
    {
        addNewObject(QVMenu::newDataWithShortcutsDict(shortcuts, contexts));
    }
    void newMenuWithContexts(const QVariantList &contexts) { addNewObject(QVMenu::newDataWithContextsDict(contexts)); }
    void newMenuWithLaunchers(const QVariantList &launchers)
    {
        addNewObject(QVMenu::newDataWithLaunchersDict(launchers));
    }
    void addMenus(const QVariantList &dictionaries, bool withNewID, bool isUndo)
    {
        addObjects(dictionaries, withNewID, isUndo);
    }

    // ---- Commands of the menus list ----
    /// {"QVMenuDicts": the found menus' dictionaries} as "QVMenuPboardType" (owned by the caller).
    QMimeData *copyMenusID(const QList<quint32> &ids) const;
    /// Copies the menus onto the clipboard.
    void copyMenusIDToClipboard(const QList<quint32> &ids) const;
    void duplicateMenusID(const QList<quint32> &ids) { duplicateObjectsID(ids); }
    void delMenusID(const QList<quint32> &ids, bool withMessage, bool auxObjects, bool isUndo)
    {
        deleteObjectsID(ids, withMessage, auxObjects, isUndo);
    }
    /// The preview of the first menu, popped up at the mouse; null when there is nothing to show.
    /// The menu deletes itself when it closes.
    QMenu *runMenusID(const QList<quint32> &ids);
    QVariantList exportDataForMenusID(const QList<quint32> &ids) const { return exportDataForObjectsID(ids); }
    /// The exchange file's dictionary of the menus and what they use.
    QVariantMap exportFileDataForMenusID(const QList<quint32> &ids) const { return exportFileDataForObjectsID(ids); }
    /// Save panel, then the exchange file; false when cancelled or the write failed (alert).
    bool exportMenusID(const QList<quint32> &ids) { return exportObjectsID(ids); }
    void updateMenus() { updateObjects(); }

    /// "MEMenuInBar", "MEMenuImageInBar", "MEMenuNameInBar", "MEMenuShowImage",
    /// "MEMenuShowCombo": the flags of new menus.
    void applyPreferences(const QVariantMap &preferences) override;

protected:
    void setObjects(const QVariantList &dictionaries) override;
    void didAddObjects(const std::vector<std::shared_ptr<QVMenu>> &added) override;

private:
    QVEMenusManager();
};
