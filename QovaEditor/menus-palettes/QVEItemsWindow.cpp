/*
 * Backs a window built around one table of items, where a row can stand for an action, a shortcut,
 * a menu or a separator. Double clicks and table commands lead either to m_items, which holds the
 * rows, or to the shared manager for the kind of object behind a row. Commands for the other
 * tables go on to QVEListsWindow, except paste, where the clipboard content picks the list. Store
 * notices come back the other way and refresh the rows or replace one. Paste, the new-action
 * command and the table commands test isEdited() first, so they do nothing while no object is
 * being edited.
 */
#include "QVEItemsWindow.h"

#include "NotificationCenter.h"
#include "QVAction.h"
#include "QVEActionsManager.h"
#include "QVEMenusManager.h"
#include "QVENotifications.h"
#include "QVEShortcutsManager.h"
#include "QVEStrings.h"
#include "QVMenu.h"
#include "QVShortcut.h"
#include "StripedTableView.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMimeData>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>

QVEItemsWindow::QVEItemsWindow(const QVEEditingKind &kind, const QString &lastContextKey,
    const QString &lastContextFallback, const QVEItemsList::Kind &itemsKind)
    : QVEListsWindow(kind, lastContextKey, lastContextFallback)
    , m_items(new QVEItemsList(itemsKind, this))
{
    m_itemsTable = makeTable(this, QStringLiteral("Items"), m_items);
    QHeaderView *header = m_itemsTable->horizontalHeader();
    header->setSectionResizeMode(QVEItemsList::ActiveColumn, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(QVEItemsList::TypeColumn, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(QVEItemsList::NameColumn, QHeaderView::Stretch);
    m_addItem = makeAddButton(this, QStringLiteral("Add item"));
    m_removeItem = makeRemoveButton(this, QStringLiteral("Remove items"));
    addList(m_items, m_itemsTable, m_removeItem);
    // A drag can start in another window, so this one comes to the front when it receives the
    // drop.
    connect(m_items, &QVEItemsList::objectsDropped, this, [this] { raise(); });
    connect(m_removeItem, &QPushButton::clicked, m_items, &QVEEditingList::removeSelectedEntries);
    // The cast is unchecked: it relies on makeTable() building a StripedTableView, although the
    // member is typed as a plain QTableView. Double clicks in the active column are left out, so
    // toggling that cell quickly does not open the item's editor.
    connect(static_cast<StripedTableView *>(m_itemsTable), &StripedTableView::rowDoubleClicked, this,
        [this](int row, int column) {
            if (column != QVEItemsList::ActiveColumn)
                editItemAtIndex(row);
        });
}

// The items get the first chance. Data that holds both an item type and launcher or context
// references goes to the items list alone, and the result is that of m_items->paste(), with no
// second try as references when it fails.
bool QVEItemsWindow::pastePasteboard(const QMimeData *data)
{
    if (!isEdited() || !data)
        return false;
    if (!m_items->firstItemType(data).isEmpty())
        return m_items->paste(data);
    return pasteReferences(data);
}

void QVEItemsWindow::editItemAtIndex(int row)
{
    // Rows reach this from double clicks and from selections, so an index outside 0 to count() - 1
    // is ignored rather than passed to itemAt().
    if (row < 0 || row >= m_items->count())
        return;
    const auto item = m_items->itemAt(row);
    // At most one branch runs, tested in the order action, shortcut, menu. A row with none of the
    // three objects counts as a separator, which is why editSeparatorAtIndex() has to check the
    // type itself.
    if (item->action)
        QVEActionsManager::sharedManager().editActionsID({item->action->IDValue()});
    else if (item->shortcut)
        QVEShortcutsManager::sharedManager().editObjectsID({item->shortcut->IDValue()});
    else if (item->menu)
        QVEMenusManager::sharedManager().editObjectsID({item->menu->IDValue()});
    else
        editSeparatorAtIndex(row);
}

// Uses the same bounds rule as editItemAtIndex(), but has no branch for menus or separators: in a
// mixed selection those rows are passed over and the rest still run.
void QVEItemsWindow::runItemAtIndex(int row)
{
    if (row < 0 || row >= m_items->count())
        return;
    const auto item = m_items->itemAt(row);
    if (item->action)
        QVEActionsManager::sharedManager().runActionsID({item->action->IDValue()});
    else if (item->shortcut)
        QVEShortcutsManager::sharedManager().runShortcutsID({item->shortcut->IDValue()});
}

void QVEItemsWindow::newActionFromModel(const QVariantMap &model)
{
    if (!isEdited())
        return;
    const auto action = newActionWithModel(model);
    // isEdited() is asked a second time in case editing ended while the action was being made; the
    // item must not be added to a list that is no longer edited.
    if (!action || !isEdited())
        return;
    // The new item goes just below the selection: with row 2 selected it is inserted at row 3. An
    // empty result means nothing was added, and the function then leaves before it touches the
    // undo title.
    if (m_items->addItemsAt({m_items->kind().itemOfAction(action->dictValue())}, m_items->selectedRow() + 1).isEmpty())
        return;
    m_items->setUndoTitle(QVEStrings::format(
        QStringLiteral("AnnulerAjouterAction"), QStringLiteral("Add Action %1"), {action->nameValue()}));
}

void QVEItemsWindow::editSelected(QTableView *table)
{
    if (table != m_itemsTable) {
        QVEListsWindow::editSelected(table);
        return;
    }
    // Opens an editor for each selected row, not just the first one.
    for (const int row : m_items->selectedRows())
        editItemAtIndex(row);
}

// ---- Table commands ----

bool QVEItemsWindow::isEnabled(TableCommand command, QAbstractItemView *table)
{
    if (!isEdited() || !listOf(table))
        return false;
    // Any table pastes: the type on the clipboard, not the table, decides the list.
    if (command == TableCommand::Paste) {
        const QMimeData *data = QGuiApplication::clipboard()->mimeData();
        return !m_items->firstItemType(data).isEmpty() || canPasteReferences(data);
    }
    // This test must stay below the paste test. Above it, the other tables would answer for paste
    // by the base class's rules and not by what the clipboard holds.
    if (table != m_itemsTable)
        return QVEListsWindow::isEnabled(command, table);
    switch (command) {
    case TableCommand::Cut:
    case TableCommand::Copy:
    case TableCommand::Clear:
    case TableCommand::EditTarget:
    case TableCommand::Duplicate:
    case TableCommand::Run:
    case TableCommand::Activate:
        // Row 0 is a valid selection, hence the comparison with >= 0.
        return m_items->selectedRow() >= 0;
    case TableCommand::SetImageToObject:
        return hasSetImage() && m_items->selectedRow() >= 0;
    default:
        return false;
    }
}

void QVEItemsWindow::perform(TableCommand command, QAbstractItemView *table)
{
    // Asks isEnabled() again, so a call made without asking first, or after the selection or the
    // clipboard has changed, does nothing.
    if (!isEnabled(command, table))
        return;
    // Lives until the function returns, so it covers the whole command, including the calls handed
    // to the base class.
    Busy busy(this);
    if (command == TableCommand::Paste) {
        pastePasteboard(QGuiApplication::clipboard()->mimeData());
        return;
    }
    // Paste has already returned by now, in the same order as in isEnabled(). If this hand-over
    // came first, a paste aimed at the launchers or contexts table would never reach
    // pastePasteboard().
    if (table != m_itemsTable) {
        QVEListsWindow::perform(command, table);
        return;
    }
    switch (command) {
    case TableCommand::Cut:
        m_items->cutSelected();
        break;
    case TableCommand::Copy:
        m_items->copySelected();
        break;
    case TableCommand::Clear:
        m_items->removeSelectedEntries();
        break;
    case TableCommand::EditTarget:
        editSelected(m_itemsTable);
        break;
    case TableCommand::Duplicate:
        m_items->duplicateSelected();
        break;
    case TableCommand::Run:
        for (const int row : m_items->selectedRows())
            runItemAtIndex(row);
        break;
    case TableCommand::Activate:
        m_items->invertActiveOfSelected();
        break;
    case TableCommand::SetImageToObject:
        giveImageFromSelectedItem();
        break;
    default:
        break;
    }
}

QList<std::pair<TableCommand, QString>> QVEItemsWindow::contextMenuCommands(QAbstractItemView *table) const
{
    if (table != m_itemsTable)
        return QVEListsWindow::contextMenuCommands(table);
    QList<std::pair<TableCommand, QString>> commands {
        {TableCommand::EditTarget, QVEStrings::text("Editer", "Edit")},
        {TableCommand::Run, QVEStrings::text("Tester", "Test")},
        {TableCommand::Activate, QVEStrings::text("ActiverDesactiver", "Active")},
    };
    // Appended between the two fixed groups, so the entry follows Active when the window has this
    // command and the order of the others is the same either way.
    if (hasSetImage())
        commands.append(
            {TableCommand::SetImageToObject, QVEStrings::text("UtiliserIconeMenu", "Use Icon for the Menu")});
    commands.append({
        {TableCommand::Duplicate, QVEStrings::text("Dupliquer", "Duplicate")},
        {TableCommand::Cut, QVEStrings::text("Couper", "Cut")},
        {TableCommand::Copy, QVEStrings::text("Copier", "Copy")},
        {TableCommand::Paste, QVEStrings::text("Coller", "Paste")},
        {TableCommand::Clear, QVEStrings::text("Enlever", "Remove")},
    });
    return commands;
}

// ---- Store notices ----

void QVEItemsWindow::observeOwnStores(qova::NotificationCenter &center)
{
    // Rows of deleted objects leave, all of them as one step, with the store's update.
    QList<QString> updates {QVENotifications::kUpdateShortcuts, QVENotifications::kUpdateActions};
    // A list whose kind does not take menus has no menu rows to refresh, so it does not listen for
    // menu updates.
    if (m_items->kind().takesMenus)
        updates.append(QVENotifications::kUpdateMenus);
    for (const QString &name : updates) {
        center.addObserver(
            name, [this](const QString &, const QVariantMap &) { updateList(m_items); }, this);
    }
    center.addObserver(
        QVENotifications::kSubstituteAction,
        [this](const QString &, const QVariantMap &info) {
            // A notice without a replacement is ignored. With one, the ID is looked up in the
            // actions store, and the row changes only if that action exists; the list receives the
            // action's dictionary, not the object.
            if (!info.contains(QVENotifications::kWithKey))
                return;
            const auto action
                = QVEActionsManager::sharedManager().actionWithID(info.value(QVENotifications::kWithKey).toUInt());
            if (action)
                m_items->substitute(info.value(QVENotifications::kWhatKey).toUInt(), action->dictValue());
        },
        this);
}
