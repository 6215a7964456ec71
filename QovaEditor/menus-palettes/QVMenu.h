#pragma once

#include "QVEObjectEditing.h"
#include "QVMPObject.h"

#include <QImage>
#include <QSet>
#include <memory>

class QMenu;
class QVEMenuEditor;

/// The editor's model of one menu: a named list of items (shortcuts, actions, submenus and
/// separators) shown in the menu bar or popped up by its launchers while one of its contexts
/// is active.
///
/// Menu dictionary: "menuID" (quint32), "menuname", "menuimage" (TIFF data, empty for the
/// default icon), "menuinbar", "menuimageinbar", "menunameinbar", "menushowimage",
/// "menushowcombo" (booleans), "menuitems" (item dictionaries {"menuitemtype" 0 separator,
/// 1 shortcut, 2 action, 3 submenu; "menuitemactive"; "menuitemparams"}), "menulaunchers" and
/// "menucontexts" (references) and "menueditorrect". The menu keeps the whole dictionary it was
/// made from, so keys it does not know, and the exact types of the values it does not change,
/// are written back as read.
///
/// While the menu is in the store, every shortcut, action and menu an item names and every
/// launcher and context it references lists the menu among its users, once per reference.
/// Submenu items never make a cycle: a list of items through which the menu would reach
/// itself is refused.
///
/// Main thread only.
class QVMenu : public QVMPObject, public QVEObjectEditing<QVEMenuEditor>, public std::enable_shared_from_this<QVMenu>
{
public:
    enum ItemType : int { SeparatorItem = 0, ShortcutItem = 1, ActionItem = 2, SubmenuItem = 3 };

    static std::shared_ptr<QVMenu> menuWithDictionaryInEditor(const QVariantMap &dictionary);
    ~QVMenu() override;

    // ---- Class ----
    static int objectIndex() { return 5; }
    static QString newNameValue();
    /// The next free ID, then advances the counter.
    static quint32 nextMenuID();
    static quint32 currentMenuID();
    static void setNextMenuID(quint32 id);
    /// The image "MenuImage", 32 x 32, made once.
    static QImage defaultIcon();
    /// The flags a new menu gets (the preferences set them).
    static void setDefaultInBar(bool on);
    static void setDefaultImageInBar(bool on);
    static void setDefaultNameInBar(bool on);
    static void setDefaultShowImage(bool on);
    static void setDefaultShowCombo(bool on);

    /// Item factories: active items naming a copy of the object's ID.
    static QVariantMap newSeparatorItemDict(const QString &label = {});
    static QVariantMap newItemDictWithShortcutDict(const QVariantMap &shortcut);
    static QVariantMap newItemDictWithActionDict(const QVariantMap &action);
    static QVariantMap newItemDictWithMenuDict(const QVariantMap &menu);

    /// A new menu dictionary under the next ID, active in the universal context.
    static QVariantMap newData();
    static QVariantMap newDataWithActionsDict(const QVariantList &actions);
    static QVariantMap newDataWithShortcutsDict(const QVariantList &shortcuts);
    static QVariantMap newDataWithShortcutsDict(const QVariantList &shortcuts, const QVariantList &contexts);
    static QVariantMap newDataWithContextsDict(const QVariantList &contexts);
    static QVariantMap newDataWithLaunchersDict(const QVariantList &launchers);

    /// The preview of a list of items: one entry per active item, choosing one does nothing.
    /// Owned by the caller. A submenu already open on the way down shows as a disabled entry,
    /// so a damaged file that chains menus back to themselves still gives a finite menu.
    static QMenu *menuWithItemsDict(const QVariantList &items, bool showImage, bool showCombo);
    /// The action of the preview's entries.
    static void doNothing() { }

    // ---- Fields ----
    QImage imageValue() const { return m_image; }
    QImage imageValueWithSize(int size) const;
    bool inBar() const { return m_inBar; }
    bool imageInBar() const { return m_imageInBar; }
    bool nameInBar() const { return m_nameInBar; }
    bool showImage() const { return m_showImage; }
    bool showCombo() const { return m_showCombo; }
    QString linkNameValue() const;

    // ---- Setters (the editor registers their undo) ----
    void setInBar(bool on);
    void setImageInBar(bool on);
    void setNameInBar(bool on);
    void setShowImage(bool on);
    void setShowCombo(bool on);
    /// "menuimage" gets the image's TIFF data as given; the icon a 32-point copy.
    void setImageValue(const QImage &image);
    /// Moves the links from the old items to the new ones. Refused (false, nothing changed,
    /// a log line) when a submenu item would lead back to this menu.
    bool setItemsDictArray(const QVariantList &items);

    // ---- Submenus ----
    /// The menu IDs the items name as submenus, in item order.
    QList<quint32> submenuIDs() const;
    /// Whether these items would let the menu reach itself through submenus (directly or
    /// through a chain of any length).
    bool itemsMakeCycle(const QVariantList &items) const;
    /// Whether a submenu item naming menuID may be added to this menu.
    bool canContainMenuID(quint32 menuID) const;

    // ---- Users and links ----
    const QVELinkedObjects &linkedObjects() const { return m_linked; }
    void addLinkedObject(QVLinkingObject *object) { m_linked.add(object); }
    void removeLinkedObject(QVLinkingObject *object) { m_linked.remove(object); }
    bool isLinkedToObject(const QVLinkingObject *object) const { return m_linked.contains(object); }
    bool isUsed() const { return !m_linked.isEmpty(); }
    /// Links the menu to the shortcuts, actions and submenus its items name.
    void linkToItemObjects() override;

    // ---- Deletion ----
    /// Unused menus only; with ask, a used one tells the user why it stays.
    bool canDeleteWithMessage(bool ask) const;
    /// Unlinks the menu from everything it uses and, with aux, offers its shortcuts, actions,
    /// submenus and launchers to their stores for a silent deletion.
    void willDeleteWithAuxObjects(bool aux);

    // ---- Preview ----
    QMenu *menuValue() const;

    // ---- Editing ----
    void editInEditor(const std::shared_ptr<QVEMenuEditor> &editor);
    bool isEditing() const override { return m_editor != nullptr; }

    // ---- The menus list ----
    enum ListColumn : int { NameColumn, ItemsColumn, LaunchersColumn, LinksColumn, InBarColumn };
    static const std::vector<QVEListColumn> &listColumns();
    QVEListCell listCell(int column, bool withImage = true) const override;

protected:
    void changed() const override;

public:
    /// Drops the editor, then settles the links.
    void releaseEditor();

private:
    QVMenu();
    void read(const QVariantMap &dictionary);
    static QMenu *buildMenu(const QVariantList &items, bool showImage, bool showCombo, QSet<quint32> &chain);

    QImage m_image;
    bool m_inBar = false;
    bool m_imageInBar = false;
    bool m_nameInBar = false;
    bool m_showImage = false;
    bool m_showCombo = false;
    QVELinkedObjects m_linked;
};
