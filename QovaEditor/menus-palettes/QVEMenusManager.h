#pragma once

#include "QVEStore.h"

#include <QList>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <vector>

class QMenu;
class QMimeData;
class QVEMenuEditor;
class QVMenu;

/// The editor's store of menus ("Menus.plist"): new menus (empty, of shortcuts, actions,
/// contexts or launchers), duplicate, copy, paste, delete (with the objects only they used)
/// and export, with undo on its own undo manager; the menu preview; the menus' editing windows.
/// Posts "UpdateMenusNotification" after each command.
///
/// A menu without any context stays in the file, where the engine leaves it inactive and the
/// lists can still show and reassign it; the save logs it.
///
/// Main thread only.
class QVEMenusManager : public QVEStore
{
public:
    using EditorFactory = std::function<std::shared_ptr<QVEMenuEditor>()>;

    static QVEMenusManager &sharedManager();
    ~QVEMenusManager() override;

    /// How editing windows are made (the windows layer installs it; none: no window opens).
    static void setEditorFactory(EditorFactory factory);

    const std::vector<std::shared_ptr<QVMenu>> &allMenusArray() const { return m_menus; }
    std::vector<std::shared_ptr<QVMenu>> menusWithContextID(quint32 contextID) const;
    std::shared_ptr<QVMenu> objectWithID(quint32 id) const;

    // ---- Loading and saving ----
    void addMenuObject(const QVariantMap &dictionary);
    void insertMenuObject(const QVariantMap &dictionary, int index);
    /// Appends the menus, then links every menu to its items' objects.
    void setMenus(const QVariantList &dictionaries);
    /// The dictionaries to save, in store order.
    QVariantList menusDictArray() const;

    // ---- Creating ----
    void newMenu();
    void newMenuWithActions(const QVariantList &actions);
    void newMenuWithShortcuts(const QVariantList &shortcuts);
    void newMenuWithShortcuts(const QVariantList &shortcuts, const QVariantList &contexts);
    void newMenuWithContexts(const QVariantList &contexts);
    void newMenuWithLaunchers(const QVariantList &launchers);
    void addMenus(const QVariantList &dictionaries, bool withNewID, bool isUndo);

    // ---- Commands of the menus list ----
    void pastePasteboard(const QMimeData *pasteboard);
    void pasteShortcutsWithPasteboard(const QMimeData *pasteboard);
    void pasteActionsWithPasteboard(const QMimeData *pasteboard);
    /// {"QVMenuDicts": the found menus' dictionaries} as "QVMenuPboardType" (owned by the caller).
    QMimeData *copyMenusID(const QList<quint32> &ids) const;
    /// Copies the menus onto the clipboard.
    void copyMenusIDToClipboard(const QList<quint32> &ids) const;
    void duplicateMenusID(const QList<quint32> &ids);
    void delMenusID(const QList<quint32> &ids, bool withMessage, bool auxObjects, bool isUndo);
    /// The preview of the first menu, popped up at the mouse; null when there is nothing to show.
    /// The menu deletes itself when it closes.
    QMenu *runMenusID(const QList<quint32> &ids);
    QVariantList exportDataForMenusID(const QList<quint32> &ids) const;
    /// The exchange file's dictionary of the menus and what they use.
    QVariantMap exportFileDataForMenusID(const QList<quint32> &ids) const;
    /// Save panel, then the exchange file; false when cancelled or the write failed (alert).
    bool exportMenusID(const QList<quint32> &ids);
    void editObjectsID(const QList<quint32> &ids);
    void updateMenus();

    // QVEStore
    QVariantList dictArrayForFile() override { return menusDictArray(); }
    void setObjectsFromFile(const QVariantList &dictionaries) override { setMenus(dictionaries); }
    quint32 currentObjectID() const override;
    void setNextObjectID(quint32 id) override;
    quint32 nextObjectID() override;
    int objectCount() const override { return int(m_menus.size()); }
    void removeAllObjects() override;
    void addObjectDictionary(const QVariantMap &dictionary) override { addMenuObject(dictionary); }
    void postReload() override { updateMenus(); }
    QVEMainObject *mainObjectWithID(quint32 id) const override;

private:
    QVEMenusManager();
    void showNewMenu();

    std::vector<std::shared_ptr<QVMenu>> m_menus;
};
