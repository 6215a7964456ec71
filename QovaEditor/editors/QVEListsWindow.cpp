/*
 * Runs the launchers and contexts tables shared by several editing windows. The constructor
 * records each list, its table and its remove button as one entry of m_lists, and the loops over
 * that vector treat a list added by a subclass in the same way. Table commands are checked by
 * isEnabled() and then carried out by perform() on the list that auxListOf() finds. The "+" menus
 * first create an object in a shared manager, then insert its dictionary as a row. Between
 * observeStores() and stopObserving(), store notices drop or replace rows.
 */
#include "QVEListsWindow.h"

#include "NotificationCenter.h"
#include "QVAction.h"
#include "QVContext.h"
#include "QVEActionsManager.h"
#include "QVEContextsManager.h"
#include "QVEHooks.h"
#include "QVEImages.h"
#include "QVELaunchersManager.h"
#include "QVEModelsManager.h"
#include "QVENotifications.h"
#include "QVEPasteboard.h"
#include "QVEShortcutLists.h"
#include "QVEStrings.h"
#include "QVHostServices.h"
#include "QVLauncher.h"
#include "StripedTableView.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPixmap>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

QVEListsWindow::QVEListsWindow(
    const QVEEditingKind &kind, const QString &lastContextKey, const QString &lastContextFallback)
    : QVEEditingFrame(kind)
    , m_lastContextKey(lastContextKey)
    , m_lastContextFallback(lastContextFallback)
    , m_launchers(new QVEAuxRefList(QVEAuxRefList::launchersKind(), this))
    , m_contexts(new QVEAuxRefList(QVEAuxRefList::contextsKind(), this))
{
    m_launchersTable = makeTable(this, QStringLiteral("Launchers"), m_launchers);
    m_contextsTable = makeTable(this, QStringLiteral("Contexts"), m_contexts);
    for (QTableView *table : {m_launchersTable, m_contextsTable})
        table->horizontalHeader()->setSectionResizeMode(QVEAuxRefList::ActiveColumn, QHeaderView::ResizeToContents);
    m_addLauncher = makeAddButton(this, QStringLiteral("Add launcher"));
    m_addContext = makeAddButton(this, QStringLiteral("Add context"));
    m_removeLauncher = makeRemoveButton(this, QStringLiteral("Remove launchers"));
    m_removeContext = makeRemoveButton(this, QStringLiteral("Remove contexts"));
    // addList() copies the raw pointers into m_lists, so both tables and both buttons must exist
    // by now.
    addList(m_launchers, m_launchersTable, m_removeLauncher);
    addList(m_contexts, m_contextsTable, m_removeContext);
    for (QTableView *table : {m_launchersTable, m_contextsTable}) {
        // The cast holds because makeTable() built both tables. The handler captures the table, as
        // a row number alone would not tell which list was meant.
        connect(static_cast<StripedTableView *>(table), &StripedTableView::rowDoubleClicked, this,
            [this, table](int, int column) {
                if (column == QVEAuxRefList::NameColumn)
                    editSelected(table);
            });
    }
    // Launchers may all be removed, so this button goes straight to the list. The contexts button
    // passes through the guard that keeps at least one context.
    connect(m_removeLauncher, &QPushButton::clicked, m_launchers, &QVEEditingList::removeSelectedEntries);
    connect(m_removeContext, &QPushButton::clicked, this, &QVEListsWindow::removeSelectedContexts);
}

QVEListsWindow::~QVEListsWindow()
{
    // The observers capture this window and must go before it does. The tables are child widgets,
    // deleted later by the QWidget destructor when this class's part no longer exists, so they are
    // detached from their command target here.
    stopObserving();
    for (const ListEntry &entry : m_lists)
        TableCommandTarget::detach(entry.table);
}

// The answer can be shorter than rows: for rows 0, 2 and 3 with the object of row 2 gone, it holds
// two IDs. Don't match the two lists by position.
QList<quint32> QVEListsWindow::idsOf(const QVEAuxRefList *list, const QList<int> &rows)
{
    QList<quint32> ids;
    for (const int row : rows) {
        if (const auto object = list->auxAt(row))
            ids.append(object->IDValue());
    }
    return ids;
}

// ---- Building ----

StripedTableView *QVEListsWindow::makeTable(QWidget *parent, const QString &name, QAbstractItemModel *model)
{
    auto *table = new StripedTableView(parent);
    table->setAccessibleName(name);
    // A view does not own its model; the lists belong to the window that created them.
    table->setModel(model);
    // Double-clicks act by column (the window's own handler), never as the Edit command.
    table->setEditsOnDoubleClick(false);
    table->setDragEnabled(true);
    table->setAcceptDrops(true);
    table->setDropIndicatorShown(true);
    table->setDragDropMode(QAbstractItemView::DragDrop);
    // Rows move by the list's own row move; the view never clears or removes dragged cells.
    table->setDragDropOverwriteMode(false);
    // A drag without modifier keys proposes a move, so reordering rows does not duplicate them.
    table->setDefaultDropAction(Qt::MoveAction);
    return table;
}

QToolButton *QVEListsWindow::makeAddButton(QWidget *parent, const QString &name)
{
    auto *button = new QToolButton(parent);
    button->setText(QStringLiteral("+"));
    button->setAccessibleName(name);
    button->setPopupMode(QToolButton::InstantPopup);
    // The menu starts empty and is filled by buildAddMenus(), which relies on menu() not being
    // null. setMenu() takes no ownership, hence the button as parent.
    button->setMenu(new QMenu(button));
    return button;
}

QPushButton *QVEListsWindow::makeRemoveButton(QWidget *parent, const QString &name)
{
    auto *button = new QPushButton(QStringLiteral("\u2212"), parent);
    button->setAccessibleName(name);
    button->setFixedWidth(32);
    return button;
}

// Text that already has an ampersand is returned unchanged. Otherwise the mark goes before the
// letter's first occurrence in either case: "Contexts" with x finds position 5 and gives
// "Conte&xts". A letter that is absent puts the mark at position 0.
QString QVEListsWindow::withLetter(const QString &text, QChar letter)
{
    if (text.contains(u'&'))
        return text;
    const qsizetype at = text.indexOf(letter, 0, Qt::CaseInsensitive);
    QString marked = text;
    return marked.insert(at < 0 ? 0 : at, u'&');
}

QAction *QVEListsWindow::heading(QMenu *menu, const QString &title, const QIcon &icon)
{
    QAction *action = menu->addAction(icon, title);
    // Disabled, so the entry reads as a title and cannot be chosen.
    action->setEnabled(false);
    return action;
}

QAction *QVEListsWindow::heading(QMenu *menu, const QString &title)
{
    return heading(menu, title, QIcon());
}

QVBoxLayout *QVEListsWindow::tableBox(
    QWidget *content, const QString &title, QTableView *table, QToolButton *add, QPushButton *remove)
{
    auto *box = new QVBoxLayout;
    auto *label = new QLabel(title, content);
    // The buddy makes the label's Alt+letter move the focus to the table, which is what
    // withLetter() marks the title for.
    label->setBuddy(table);
    box->addWidget(label);
    box->addWidget(table, 1);
    auto *buttons = new QHBoxLayout;
    // A table may come without a "+" button; the remove button is required.
    if (add)
        buttons->addWidget(add);
    buttons->addWidget(remove);
    buttons->addStretch(1);
    box->addLayout(buttons);
    return box;
}

// content becomes the parent of the labels only. The returned layout has no parent yet, so the
// caller has to install it. Equal stretch factors give both tables the same share of the width.
QHBoxLayout *QVEListsWindow::launchersAndContextsBox(QWidget *content) const
{
    auto *lower = new QHBoxLayout;
    lower->addLayout(tableBox(content, withLetter(QVEStrings::text("Lanceurs", "Launchers"), u'l'), m_launchersTable,
                         m_addLauncher, m_removeLauncher),
        1);
    lower->addLayout(tableBox(content, withLetter(QVEStrings::text("Contextes", "Contexts"), u'x'), m_contextsTable,
                         m_addContext, m_removeContext),
        1);
    return lower;
}

void QVEListsWindow::addList(QVEEditingList *list, QTableView *table, QPushButton *remove)
{
    m_lists.push_back({list, table, remove});
    list->setView(table);
    // A plain QTableView is accepted too, but it is then given no command target.
    if (auto *striped = qobject_cast<StripedTableView *>(table))
        striped->setCommandTarget(this);
    connect(list, &QVEEditingList::entriesAdded, this, &QVEListsWindow::updateRemoveButtons);
    connect(list, &QVEEditingList::entriesRemoved, this, &QVEListsWindow::updateRemoveButtons);
    // A move leaves the number of selected rows alone, so repainting is enough and the remove
    // buttons need no update.
    connect(list, &QVEEditingList::entriesMoved, this, [table] { table->viewport()->update(); });
    if (auto *aux = qobject_cast<QVEAuxRefList *>(list))
        connect(aux, &QVEAuxRefList::objectsDropped, this, [this] { raise(); });
}

QVEEditingList *QVEListsWindow::listOf(const QAbstractItemView *table) const
{
    for (const ListEntry &entry : m_lists) {
        if (entry.table == table)
            return entry.list;
    }
    return nullptr;
}

// Knows only the two tables built here. A subclass with its own reference list extends this
// method, and isEnabled() and perform() then serve that list too, since both ask here.
QVEAuxRefList *QVEListsWindow::auxListOf(const QAbstractItemView *table) const
{
    if (table == m_launchersTable)
        return m_launchers;
    if (table == m_contextsTable)
        return m_contexts;
    return nullptr;
}

QPushButton *QVEListsWindow::removeButton(QTableView *table) const
{
    for (const ListEntry &entry : m_lists) {
        if (entry.table == table)
            return entry.remove;
    }
    return nullptr;
}

void QVEListsWindow::updateRemoveButtons()
{
    for (const ListEntry &entry : m_lists) {
        // An entry may have been added without a remove button.
        if (entry.remove)
            entry.remove->setEnabled(!entry.list->selectedRows().isEmpty());
    }
}

// ---- Display and closing ----

void QVEListsWindow::setLauncherAndContextReferences(
    qova::UndoManager *undoManager, const QVariantList &launchers, const QVariantList &contexts)
{
    // Each list gets its undo manager before its references, so new content is never loaded while
    // the list is still tied to the previous object's history.
    m_launchers->setUndoManager(undoManager);
    m_launchers->setReferences(launchers);
    m_contexts->setUndoManager(undoManager);
    m_contexts->setReferences(contexts);
}

void QVEListsWindow::dropListsUndoSteps()
{
    for (const ListEntry &entry : m_lists)
        entry.list->dropUndoSteps();
}

void QVEListsWindow::buildAddMenus()
{
    QMenu *launchers = m_addLauncher->menu();
    // clear() deletes the actions the menu owns, along with their connections, so calling this
    // again replaces the items instead of piling them up.
    launchers->clear();
    heading(launchers, QVEStrings::text("Nouveau...", "New\u2026"));
    for (const QVariant &entryValue : QVELaunchersManager::sharedManager().launchersMenuEntries()) {
        const QVariantMap entry = entryValue.toMap();
        const QVariantList variants = entry.value(QStringLiteral("variants")).toList();
        const QIcon icon
            = QVEImages::iconWithName(QStringLiteral("launcher%1").arg(entry.value(QStringLiteral("type")).toInt()));
        const QString title = entry.value(QStringLiteral("title")).toString();
        // A single variant becomes one clickable item under the entry's own title. Three variants
        // give a disabled heading followed by three indented items named after each launcher. An
        // entry without variants leaves just its heading.
        if (variants.size() == 1) {
            const QVariantMap launcher = variants.first().toMap();
            connect(launchers->addAction(icon, title), &QAction::triggered, this,
                [this, launcher] { newLauncherFromTemplate(launcher); });
            continue;
        }
        heading(launchers, title, icon);
        for (const QVariant &variant : variants) {
            const QVariantMap launcher = variant.toMap();
            connect(launchers->addAction(QStringLiteral("    ") + QVLauncher::nameOfLauncherWithDict(launcher)),
                &QAction::triggered, this, [this, launcher] { newLauncherFromTemplate(launcher); });
        }
    }
    launchers->addSeparator();
    showLibraryItem(launchers, QVEWindowServices::LibraryLaunchers);

    QMenu *contexts = m_addContext->menu();
    contexts->clear();
    heading(contexts, QVEStrings::text("Nouveau...", "New\u2026"));
    // The loop needs the context types from AppFrontmost to AppNotRunning to be consecutive
    // values. The number also selects the icon, so type 3 asks for "context3". A type added
    // outside this range would not appear in the menu.
    for (int type = QVContext::AppFrontmost; type <= QVContext::AppNotRunning; ++type) {
        connect(contexts->addAction(QVEImages::iconWithName(QStringLiteral("context%1").arg(type)),
                    QVContext::descriptionForContextType(type)),
            &QAction::triggered, this, [this, type] { newContextOfType(type); });
    }
    contexts->addSeparator();
    showLibraryItem(contexts, QVEWindowServices::LibraryContexts);
}

QAction *QVEListsWindow::showLibraryItem(QMenu *menu, int tab)
{
    QAction *item = menu->addAction(QVEStrings::text("AfficherBibliotheque", "Show Library"));
    // The tab number makes the name distinct for each library tab: tab 2 gives
    // AfficherBibliotheque2.
    item->setObjectName(QStringLiteral("AfficherBibliotheque%1").arg(tab));
    // The method is static, so the menu itself is the context object and the connection ends with
    // it. The services are looked up at the click, not when the menu is built.
    QObject::connect(item, &QAction::triggered, menu, [tab] { QVEWindowServices::current()->displayLibrary(tab); });
    return item;
}

void QVEListsWindow::fillActionsMenu(
    QMenu *menu, QObject *receiver, const std::function<void(const QVariantMap &model)> &made)
{
    menu->clear();
    heading(menu, QVEStrings::text("Nouveau...", "New\u2026"));
    for (const QVariant &familyValue : QVEModelsManager::sharedManager().modelsMenuEntries()) {
        const QVariantMap family = familyValue.toMap();
        heading(menu, family.value(QStringLiteral("title")).toString(),
            QVEImages::iconWithName(QStringLiteral("family%1").arg(family.value(QStringLiteral("familyID")).toInt())));
        for (const QVariant &modelValue : family.value(QStringLiteral("models")).toList()) {
            const QVariantMap model = modelValue.toMap();
            QAction *item
                = menu->addAction(QStringLiteral("    ") + model.value(QStringLiteral("modeltitle")).toString());
            // The connection ends when receiver is destroyed, which protects whatever made refers
            // to. Each item keeps its own copy of made and of the model; made must not be empty,
            // since calling an empty std::function throws.
            QObject::connect(item, &QAction::triggered, receiver, [made, model] { made(model); });
        }
    }
    menu->addSeparator();
    showLibraryItem(menu, QVEWindowServices::LibraryActions);
}

std::shared_ptr<QVAction> QVEListsWindow::newActionWithModel(const QVariantMap &model)
{
    auto &store = QVEActionsManager::sharedManager();
    const QList<quint32> ids = store.addActionsWithModels({model}, false);
    // An empty list means that the store added nothing. The null pointer passes that on, and
    // callers must check for it.
    return ids.isEmpty() ? nullptr : store.actionWithID(ids.first());
}

// ---- "+" menus ----

void QVEListsWindow::newLauncherFromTemplate(const QVariantMap &launcher)
{
    const auto made = QVELaunchersManager::sharedManager().newLauncherWithDict(launcher);
    if (!made)
        return;
    // The launcher may already be in this list. Its row is then selected rather than a second
    // reference added.
    if (const int listed = m_launchers->indexOfID(made->IDValue()); listed >= 0) {
        m_launchers->selectRow(listed);
        return;
    }
    // The new row goes just below the selected one: a selection at row 2 inserts at 3. A
    // selectedRow() of -1 gives 0, the top of the list.
    const int row = m_launchers->selectedRow() + 1;
    m_launchers->addEntries({made->dictValue()}, true, {row}, row);
}

void QVEListsWindow::newContextOfType(int type)
{
    auto &store = QVEContextsManager::sharedManager();
    // Success is read from the ID counter, as the call's own result is not used: an unchanged
    // counter means that no context was made.
    const quint32 before = QVContext::currentContextID();
    store.newContextForType(type);
    if (QVContext::currentContextID() == before)
        return;
    // The counter stands one past the newest ID. If it went from 12 to 13, the new context has ID
    // 12. This holds only while nothing else creates a context between the call and this line.
    const auto context = store.contextWithID(QVContext::currentContextID() - 1);
    if (!context)
        return;
    const int row = m_contexts->selectedRow() + 1;
    m_contexts->addEntries({context->dictValue()}, true, {row}, row);
}

// ---- Commands of the lists ----

bool QVEListsWindow::removeSelectedContexts()
{
    const QList<int> rows = m_contexts->selectedRows();
    if (rows.isEmpty())
        return false;
    // All or nothing: with three contexts, selecting two removes both, while selecting three
    // removes none and shows the alert. A sole context that is selected is refused in the same
    // way.
    if (rows.size() >= m_contexts->count()) {
        QVHostServices::current()->runAlertPanel(
            QVEStrings::text("ImpossibleEnleverContexte", "The contexts cannot be removed"),
            QVEStrings::localized(m_lastContextKey, m_lastContextFallback), QStringLiteral("OK"), {}, {});
        return false;
    }
    return m_contexts->removeSelectedEntries();
}

void QVEListsWindow::editSelected(QTableView *table)
{
    QVEAuxRefList *list = auxListOf(table);
    if (!list)
        return;
    // Rows whose object is gone are skipped, so a selection made up of such rows opens nothing.
    // The branch below takes every list other than the launchers for contexts; a subclass whose
    // auxListOf() answers a third list must override this method as well.
    const QList<quint32> ids = idsOf(list, list->selectedRows());
    if (ids.isEmpty())
        return;
    if (list == m_launchers)
        QVELaunchersManager::sharedManager().editLaunchersID(ids);
    else
        QVEContextsManager::sharedManager().editContextsID(ids);
}

bool QVEListsWindow::canPasteReferences(const QMimeData *data)
{
    return data
        && (data->hasFormat(QVERefPasteboard::kLauncherRefType) || data->hasFormat(QVEPasteboard::kLauncherType)
            || data->hasFormat(QVERefPasteboard::kContextRefType) || data->hasFormat(QVEPasteboard::kContextType));
}

bool QVEListsWindow::pasteReferences(const QMimeData *data)
{
    // Launchers take precedence: when the data holds both kinds, only the launchers are pasted.
    // The contexts list gets its turn only if the launchers list cannot use the data.
    if (m_launchers->canPaste(data))
        return m_launchers->paste(data);
    return m_contexts->paste(data);
}

// ---- Table commands ----

bool QVEListsWindow::isEnabled(TableCommand command, QAbstractItemView *table)
{
    QVEAuxRefList *list = auxListOf(table);
    // Tables without a reference list offer no commands here, and neither does a window that is
    // not being edited.
    if (!list || !isEdited())
        return false;
    const bool selection = list->selectedRow() >= 0;
    switch (command) {
    case TableCommand::Cut:
    case TableCommand::Copy:
    case TableCommand::Clear:
    case TableCommand::EditTarget:
    case TableCommand::Activate:
        return selection;
    case TableCommand::Paste:
        // Pasting depends on the clipboard alone and needs no selection, unlike the commands
        // above.
        return list->canPaste(QGuiApplication::clipboard()->mimeData());
    default:
        return false;
    }
}

void QVEListsWindow::perform(TableCommand command, QAbstractItemView *table)
{
    // Checked again here because the selection or clipboard may have changed since a menu item was
    // enabled. It also guarantees that the list fetched below is not null.
    if (!isEnabled(command, table))
        return;
    QVEAuxRefList *list = auxListOf(table);
    switch (command) {
    case TableCommand::Cut:
        // cutSelected() would bypass the guard, so a cut that covers every context is split into a
        // copy and a refused removal, which shows the alert.
        if (list == m_contexts && list->selectedRows().size() >= list->count()) {
            // The references reach the clipboard; the last context stays.
            list->copySelected();
            removeSelectedContexts();
        } else {
            list->cutSelected();
        }
        break;
    case TableCommand::Copy:
        list->copySelected();
        break;
    case TableCommand::Paste:
        list->paste(QGuiApplication::clipboard()->mimeData());
        break;
    case TableCommand::Clear:
        if (list == m_contexts)
            removeSelectedContexts();
        else
            list->removeSelectedEntries();
        break;
    case TableCommand::EditTarget:
        editSelected(qobject_cast<QTableView *>(table));
        break;
    case TableCommand::Activate:
        list->invertActiveOfSelected();
        break;
    default:
        break;
    }
}

QList<std::pair<TableCommand, QString>> QVEListsWindow::contextMenuCommands(QAbstractItemView *) const
{
    // The order here is the order in the menu. Commands that do not apply stay visible but
    // disabled, as contextMenu() asks isEnabled() for each.
    return {
        {TableCommand::EditTarget, QVEStrings::text("Editer", "Edit")},
        {TableCommand::Activate, QVEStrings::text("ActiverDesactiver", "Active")},
        {TableCommand::Cut, QVEStrings::text("Couper", "Cut")},
        {TableCommand::Copy, QVEStrings::text("Copier", "Copy")},
        {TableCommand::Paste, QVEStrings::text("Coller", "Paste")},
        {TableCommand::Clear, QVEStrings::text("Enlever", "Remove")},
    };
}

QMenu *QVEListsWindow::contextMenu(QContextMenuEvent *event, QAbstractItemView *table)
{
    // listOf() is used rather than auxListOf(), so lists of other kinds added by a subclass get a
    // menu too.
    QVEEditingList *list = listOf(table);
    if (!list)
        return nullptr;
    table->setFocus(Qt::PopupFocusReason);
    // The clicked row alone, when it was not selected. The menu key asks about the current row:
    // its position comes in the table's coordinates, above the header, not the rows'.
    const QModelIndex clicked = event->reason() == QContextMenuEvent::Keyboard
        ? table->currentIndex()
        : table->indexAt(table->viewport()->mapFromGlobal(event->globalPos()));
    // Must come before the items are built, because isEnabled() reads the selection. With rows 1
    // to 3 selected, a click on 2 keeps all three, while a click on 5 leaves only 5 selected.
    if (clicked.isValid() && !list->selectedRows().contains(clicked.row()))
        list->selectRow(clicked.row());
    auto *menu = new QMenu(this);
    for (const auto &[command, title] : contextMenuCommands(table)) {
        QAction *item = menu->addAction(title);
        item->setEnabled(isEnabled(command, table));
        // The table may be destroyed while the menu is still around; the guarded pointer then
        // turns null and the item does nothing.
        QPointer<QAbstractItemView> view = table;
        // A copy: clang before 16 cannot capture a structured binding.
        connect(item, &QAction::triggered, this, [this, command = command, view] {
            if (view)
                perform(command, view);
        });
    }
    return menu;
}

qova::UndoManager *QVEListsWindow::undoManager(QAbstractItemView *)
{
    // Every table shares the frame's manager, so the argument is ignored. The qualified name is
    // required, since this overload hides the frame's method of the same name.
    return QVEEditingFrame::undoManager();
}

// ---- Store notices ----

void QVEListsWindow::observeStores()
{
    // A second registration would make each notice run its handler twice.
    if (m_observing)
        return;
    m_observing = true;
    // Each observer is registered with this window as its owner, which is the key stopObserving()
    // uses to remove them all in one call.
    auto &center = qova::NotificationCenter::defaultCenter();
    center.addObserver(
        QVENotifications::kUpdateLaunchers, [this](const QString &, const QVariantMap &) { updateList(m_launchers); },
        this);
    center.addObserver(
        QVENotifications::kUpdateContexts, [this](const QString &, const QVariantMap &) { updateList(m_contexts); },
        this);
    center.addObserver(
        QVENotifications::kSubstituteLauncher,
        [this](const QString &, const QVariantMap &info) { substitute(m_launchers, info); }, this);
    center.addObserver(
        QVENotifications::kSubstituteContext,
        [this](const QString &, const QVariantMap &info) { substitute(m_contexts, info); }, this);
    observeOwnStores(center);
}

void QVEListsWindow::stopObserving()
{
    if (!m_observing)
        return;
    m_observing = false;
    qova::NotificationCenter::defaultCenter().removeObserver(this);
}

void QVEListsWindow::updateList(QVEEditingList *list)
{
    // Stale rows leave first, so the range redrawn below covers the remaining ones: four rows and
    // three columns give cells (0, 0) to (3, 2). An empty list has no last cell to name and is
    // skipped.
    list->removeStaleEntries();
    // Names and icons may have changed.
    if (list->count() > 0)
        Q_EMIT list->dataChanged(list->index(0, 0), list->index(list->count() - 1, list->columnCount() - 1));
}

QList<int> QVEListsWindow::substitute(QVEAuxRefList *list, const QVariantMap &userInfo)
{
    const quint32 what = userInfo.value(QVENotifications::kWhatKey).toUInt();
    QVariantMap replacement;
    // The replacement stays empty both when the notice names no successor and when the successor
    // cannot be found; the list receives the same empty map in either case. Asking the list's own
    // kind for the object lets one method serve launchers and contexts.
    if (userInfo.contains(QVENotifications::kWithKey)) {
        const auto object = list->kind().objectWithID(userInfo.value(QVENotifications::kWithKey).toUInt());
        if (object)
            replacement = object->dictValue();
    }
    return list->substitute(what, replacement);
}
