#pragma once

#include "QVEItemsList.h"
#include "QVEListsWindow.h"

#include <QString>

class QMimeData;

/// What the menu and palette windows share besides the launchers and contexts: the items table
/// with its "+" and remove buttons, paste by the first type present, the items' table commands
/// (duplicate, run and the window's set-image on items only), opening and running an item's
/// object, the new-action command, and the notices that keep the items valid (rows of deleted
/// objects leave as one undoable step; a substituted action takes its item's row).
class QVEItemsWindow : public QVEListsWindow
{
    Q_OBJECT
public:
    QVEItemsList *itemsList() const { return m_items; }
    QTableView *itemsTable() const { return m_itemsTable; }
    QToolButton *addItemButton() const { return m_addItem; }

    /// The first of the types present decides: the items' own types (items, actions, shortcuts,
    /// menus), then launcher and context references and objects. False when nothing was pasted.
    bool pastePasteboard(const QMimeData *data);
    /// Opens the item's object in its window (a separator: editSeparatorAtIndex()).
    void editItemAtIndex(int row);
    /// Test-runs an action or a shortcut; separators and submenus do nothing.
    void runItemAtIndex(int row);
    /// A new action of the model, added as an item after the selected row.
    void newActionFromModel(const QVariantMap &model);
    virtual void editSeparatorAtIndex(int row) { Q_UNUSED(row); }

    void editSelected(QTableView *table) override;
    bool isEnabled(TableCommand command, QAbstractItemView *table) override;
    void perform(TableCommand command, QAbstractItemView *table) override;

protected:
    QVEItemsWindow(const QVEEditingKind &kind, const QString &lastContextKey, const QString &lastContextFallback,
        const QVEItemsList::Kind &itemsKind);
    /// The set-image command of the items table, when the window has one.
    virtual bool hasSetImage() const { return false; }
    virtual void giveImageFromSelectedItem() { }
    void observeOwnStores(qova::NotificationCenter &center) override;
    QList<std::pair<TableCommand, QString>> contextMenuCommands(QAbstractItemView *table) const override;

    QVEItemsList *m_items = nullptr;
    QTableView *m_itemsTable = nullptr;
    QToolButton *m_addItem = nullptr;
    QPushButton *m_removeItem = nullptr;
};
