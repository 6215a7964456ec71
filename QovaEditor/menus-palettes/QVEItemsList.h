#pragma once

#include "QVEEditingList.h"

#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

class QMimeData;
class QVAction;
class QVMenu;
class QVShortcut;

/// The items of a menu or palette editing window: item dictionaries of the edited object, each
/// with what it shows (a shortcut, an action, a submenu, or a separator's label). The two
/// windows' lists differ only by their kind: keys, pasteboard type, the types they hold.
///
/// Whole-object dictionaries (shortcuts, actions, menus from the lists and the library) become
/// new active items naming the same objects; nothing is copied. Items are looked up by type and
/// ID, since a shortcut and an action may share a number: indexOfID() answers for action items,
/// which substitutions concern. An item of an unknown type or naming an object no longer stored
/// stays out with a log line.
class QVEItemsList : public QVEEditingList
{
    Q_OBJECT
public:
    enum ItemType : int { SeparatorItem = 0, ShortcutItem = 1, ActionItem = 2, SubmenuItem = 3 };
    enum Column { ActiveColumn, TypeColumn, NameColumn, ColumnCount };

    struct Kind
    {
        QString itemType, itemActive, itemParams;
        QString shortcutID, actionID, submenuID, separatorLabel;
        QString itemPboardType, itemPboardKey;
        /// Types of whole objects it takes besides shortcuts and actions (menus).
        bool takesMenus = false;
        std::function<QVariantMap(const QVariantMap &)> itemOfShortcut, itemOfAction, itemOfMenu;
    };
    static Kind menuKind();
    static Kind paletteKind();

    /// What a row shows.
    struct Item
    {
        int type = SeparatorItem;
        std::shared_ptr<QVShortcut> shortcut;
        std::shared_ptr<QVAction> action;
        std::shared_ptr<QVMenu> menu;
        QString label;
        QString name() const;
    };

    explicit QVEItemsList(const Kind &kind, QObject *parent = nullptr);
    const Kind &kind() const { return m_kind; }
    std::shared_ptr<Item> itemAt(int row) const { return objectAt<Item>(row); }
    /// The first row of an item of the type naming the ID; -1 when none.
    int indexOfItem(int type, quint32 id) const;
    int indexOfIDFrom(quint32 id, int from) const override;
    quint32 idOfReference(const QVariantMap &reference) const override;
    int typeOfReference(const QVariantMap &reference) const;

    /// The item dictionaries of whole objects of a pasteboard type (shortcut, action, menu).
    QVariantList itemsOfObjects(const QVariantList &dictionaries, const QString &type) const;
    /// The menu IDs whole-menu dictionaries or item dictionaries name as submenus.
    static QList<quint32> menuIDsOfObjects(const QVariantList &dictionaries);
    QList<quint32> submenuIDsOfItems(const QVariantList &items) const;

    // ---- Steps (undoable, titled with the count) ----
    /// Adds item dictionaries at the rows from row on; selects row. Answers the rows added.
    QList<int> addItemsAt(const QVariantList &items, int row);
    /// A new separator after the selected row, as an undoable step.
    bool addSeparator();
    /// The separator's label, without undo, on the item whose object is given (the row is found
    /// again: the list may have changed meanwhile). False when the item is no longer listed.
    bool setSeparatorLabel(const std::shared_ptr<Item> &item, const QString &label);
    /// The first of the types the list takes present in the data, in the order a paste decides
    /// by (its own items, actions, shortcuts, menus); empty when none.
    QString firstItemType(const QMimeData *data) const;
    /// Pastes the first of its types after the selected row, titled by type and count; false
    /// when nothing was added (menus refused included).
    bool paste(const QMimeData *data);
    bool cutSelected();
    bool duplicateSelected();

    // ---- Item model ----
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QStringList mimeTypes() const override;
    bool canDropMimeData(
        const QMimeData *data, Qt::DropAction action, int row, int column, const QModelIndex &parent) const override;
    bool dropMimeData(
        const QMimeData *data, Qt::DropAction action, int row, int column, const QModelIndex &parent) override;

    /// Asked before menus are added (pasted, dropped): false refuses them all (the window has
    /// told the user). Unset: every menu is taken.
    std::function<bool(const QList<quint32> &menuIDs)> acceptsMenus;

Q_SIGNALS:
    /// Whole objects were dropped (the window comes to the front).
    void objectsDropped();

protected:
    std::shared_ptr<void> objectOfReference(const QVariantMap &reference) const override;
    /// Whole dictionaries reach the list only as substituted actions.
    QVariantMap referenceOfDictionary(const QVariantMap &dictionary) const override;
    QString nameOfObject(const std::shared_ptr<void> &object, const QVariantMap &reference) const override;

private:
    Kind m_kind;
};
