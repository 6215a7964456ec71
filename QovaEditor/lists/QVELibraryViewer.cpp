/*
 * Runs one tree of the library: sets up the view, gives it a model when connected, and carries out
 * the commands chosen for its rows. The kind given at construction decides the model, the store
 * and the commands offered. Until the model exists, no command is enabled and no row stands for an
 * object. Commands from the context menu and from double clicks meet in perform(), which checks
 * them and passes the selected IDs to the store's manager. Mouse presses on the viewport are
 * watched too, to open a menu of the objects that use a row's object.
 */
#include "QVELibraryViewer.h"

#include "QVEActionsLibraryModel.h"
#include "QVEContextsModel.h"
#include "QVELaunchersModel.h"
#include "QVEListDelegate.h"

#include <QVAction.h>
#include <QVContext.h>
#include <QVEActionsManager.h>
#include <QVEContextsManager.h>
#include <QVELaunchersManager.h>
#include <QVEMainObject.h>
#include <QVEModelsManager.h>
#include <QVEStrings.h>
#include <QVLauncher.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QTreeView>

namespace {

// Linked objects of other classes fail the cast and drop out, and an object linked more than once
// is listed once, where it first appears.
QList<QVEMainObject *> mainObjects(const QList<QVLinkingObject *> &linked)
{
    QList<QVEMainObject *> users;
    for (QVLinkingObject *object : linked) {
        auto *user = dynamic_cast<QVEMainObject *>(object);
        if (user && !users.contains(user))
            users.append(user);
    }
    return users;
}

// One entry of a context menu. The two texts point to string literals, so nobody has to free them.
struct CommandItem
{
    TableCommand command;
    const char *key;
    const char *fallback;
};

// The commands each tree answers, in the order of its context menu.
QList<CommandItem> commandsOf(QVELibraryViewer::Kind kind)
{
    const QList<CommandItem> common = {{TableCommand::Edit, "Modifier", "Edit"}, {TableCommand::Copy, "Copier", "Copy"},
        {TableCommand::Clear, "Supprimer", "Delete"}};
    if (kind != QVELibraryViewer::Kind::Actions)
        return common;
    return common
        + QList<CommandItem> {{TableCommand::Paste, "Coller", "Paste"},
            {TableCommand::Duplicate, "Dupliquer", "Duplicate"}, {TableCommand::Export, "Exporter", "Export…"},
            {TableCommand::Run, "Tester", "Test"},
            {TableCommand::NewShortcut, "NouveauRaccourciAvecActions", "New Shortcut with These Actions"},
            {TableCommand::NewMenu, "NouveauMenuAvecActions", "New Menu with These Actions"},
            {TableCommand::NewPalette, "NouvellePaletteAvecActions", "New Palette with These Actions"}};
}

} // namespace

QVELibraryViewer::QVELibraryViewer(Kind kind, QVEListsHost host, QObject *parent)
    : QObject(parent)
    , m_kind(kind)
    , m_host(std::move(host))
    , m_tree(new QTreeView)
{
    // Indexed by the number of the kind, so the order must follow the values of Kind.
    static const char *const names[] = {"Launchers Library", "Actions Library", "Contexts Library"};
    m_tree->setAccessibleName(QString::fromLatin1(names[int(kind)]));
    m_tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tree->setDragEnabled(true);
    m_tree->setDragDropMode(QAbstractItemView::DragOnly);
    m_tree->setDefaultDropAction(Qt::MoveAction);
    m_tree->setAcceptDrops(false);
    // doubleClicked() opens and closes the groups itself. With Qt's own handling on as well, one
    // double click would toggle a group twice and leave it as it was.
    m_tree->setExpandsOnDoubleClick(false);
    // The view measures one row and uses its height for all, so the delegate must not give rows
    // different heights.
    m_tree->setUniformRowHeights(true);
    m_tree->setItemDelegate(new QVEListDelegate(kind == Kind::Actions ? QList<int> {1, 2} : QList<int> {1}, m_tree));
    m_viewport = m_tree->viewport();
    m_viewport->installEventFilter(this);
    connect(m_tree, &QTreeView::doubleClicked, this, &QVELibraryViewer::doubleClicked);
    // Ties this viewer to the view, which is how a lookup through TableCommandTarget::targetOf()
    // gets from the tree back to it.
    TableCommandTarget::attach(m_tree, this);
}

QVELibraryViewer::~QVELibraryViewer()
{
    if (m_viewport)
        m_viewport->removeEventFilter(this);
    // A tree that has been put into a widget is deleted by that parent; only one without a parent
    // is deleted here.
    if (m_tree && !m_tree->parent())
        delete m_tree.data();
}

void QVELibraryViewer::connectViewer()
{
    // A repeated call stops here, so the tree keeps its model, selection and open groups.
    if (m_model)
        return;
    switch (m_kind) {
    case Kind::Launchers:
        m_model = new QVELaunchersModel(this);
        break;
    case Kind::Actions:
        m_model = new QVEActionsLibraryModel(this);
        break;
    case Kind::Contexts:
        m_model = new QVEContextsModel(QVEContextsModel::Library, this);
        break;
    }
    connect(m_model, &QVEStoreTreeModel::severalRemoved, this, &QVELibraryViewer::selectFirstRow);
    // The header has no sections before the model is set, so the settings for single sections have
    // to come after this.
    m_tree->setModel(m_model);
    QHeaderView *header = m_tree->header();
    // Otherwise the last column would take the spare width. As it is, the name column gets it: in
    // a 400-pixel tree with two columns, 344 pixels go to the name and 56 to the other.
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int column = 1; column < m_model->columnCount(); ++column) {
        header->setSectionResizeMode(column, QHeaderView::Fixed);
        header->resizeSection(column, 56);
    }
}

// Makes the first top row current and the only one selected. In the launchers tree this is a group
// row, so the commands on objects are disabled after it.
void QVELibraryViewer::selectFirstRow()
{
    if (!m_model || m_model->rowCount() == 0)
        return;
    const QModelIndex first = m_model->index(0, 0);
    m_tree->selectionModel()->setCurrentIndex(first, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

std::optional<quint32> QVELibraryViewer::objectID(const QModelIndex &index) const
{
    if (!m_model || !index.isValid())
        return std::nullopt;
    // Asks with the first column's index, so a click in any column finds the row's object.
    return m_model->objectID(index.siblingAtColumn(0));
}

// Stricter than objectID(): a group row that stands for an object can be edited and copied, but it
// is no object row and so cannot be deleted.
bool QVELibraryViewer::isObjectRow(const QModelIndex &index) const
{
    if (!objectID(index))
        return false;
    // The contexts' first group stands for the universal context but is a group row.
    return m_kind != Kind::Contexts || !static_cast<QVEContextsModel *>(m_model)->groupType(index.siblingAtColumn(0));
}

QList<quint32> QVELibraryViewer::selectedIDs() const
{
    if (!m_model)
        return {};
    QModelIndexList rows = m_tree->selectionModel()->selectedRows(0);
    // Row order: the order the tree shows them in.
    std::sort(rows.begin(), rows.end(), [this](const QModelIndex &a, const QModelIndex &b) {
        // Positions are relative to the viewport, so rows scrolled off above it have negative tops
        // and still sort first.
        return m_tree->visualRect(a).top() < m_tree->visualRect(b).top();
    });
    QList<quint32> ids;
    for (const QModelIndex &row : std::as_const(rows)) {
        // An object that is selected in more than one row is passed on once.
        if (const auto id = objectID(row); id && !ids.contains(*id))
            ids << *id;
    }
    return ids;
}

QList<QVEMainObject *> QVELibraryViewer::usersOf(quint32 id) const
{
    switch (m_kind) {
    case Kind::Launchers:
        // A launcher that is no longer in the store gives an empty list, which usersMenuAt() takes
        // as having no menu. The other kinds do the same.
        if (const auto launcher = QVELaunchersManager::sharedManager().launcherWithID(id))
            return mainObjects(launcher->linkedObjects().uniqueSnapshot());
        return {};
    case Kind::Actions:
        if (const auto action = QVEActionsManager::sharedManager().actionWithID(id))
            return mainObjects(action->linkedObjects());
        return {};
    case Kind::Contexts:
        if (const auto context = QVEContextsManager::sharedManager().contextWithID(id))
            return mainObjects(context->linkedObjects().uniqueSnapshot());
        return {};
    }
    return {};
}

// Gives null unless the point lies on the image in the used column of a row whose object has
// users.
QMenu *QVELibraryViewer::usersMenuAt(const QPoint &viewportPoint)
{
    const QModelIndex index = m_tree->indexAt(viewportPoint);
    if (!index.isValid() || index.column() != usedColumn())
        return nullptr;
    const std::optional<quint32> id = objectID(index);
    if (!id)
        return nullptr;
    const QList<QVEMainObject *> users = usersOf(*id);
    if (users.isEmpty())
        return nullptr;
    // The cell is wider than the 16-pixel image, and a press beside the image must open nothing.
    const QRect image = QVEListDelegate::centredImageRect(m_tree->visualRect(index), QSize(16, 16));
    if (!image.contains(viewportPoint) || !m_host.usersMenu)
        return nullptr;
    QMenu *menu = m_host.usersMenu(users, m_tree);
    // The menu carries its own screen position for eventFilter() to read: the image's left edge, 4
    // pixels below its bottom.
    if (menu)
        menu->setProperty("qovaMenuPoint", m_viewport->mapToGlobal(QPoint(image.left(), image.bottom() + 4)));
    return menu;
}

void QVELibraryViewer::doubleClicked(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    // The second test adds the contexts' group row that stands for an object, so double-clicking
    // it edits instead of expanding.
    if (isObjectRow(index) || (m_kind == Kind::Contexts && objectID(index))) {
        // A null table stands for this viewer's tree. The edit covers the whole selection, not
        // just the row that was clicked.
        perform(TableCommand::Edit, nullptr);
        return;
    }
    const QModelIndex row = index.siblingAtColumn(0);
    const bool expanded = m_tree->isExpanded(row);
    // With Ctrl held, the clicked group sets the direction for all: if it is open everything
    // closes, otherwise everything opens.
    if (QVEDragSource::currentModifiers().testFlag(Qt::ControlModifier)) {
        if (expanded)
            hideAllItems();
        else
            expandAllItems();
        return;
    }
    m_tree->setExpanded(row, !expanded);
}

void QVELibraryViewer::expandAllItems()
{
    m_tree->expandAll();
}

void QVELibraryViewer::hideAllItems()
{
    m_tree->collapseAll();
}

bool QVELibraryViewer::isEnabled(TableCommand command, QAbstractItemView *table)
{
    if (table && table != m_tree)
        return false;
    if (!m_model)
        return false;
    const QModelIndexList rows = m_tree->selectionModel()->selectedRows(0);
    const QModelIndex current = m_tree->selectionModel()->currentIndex().siblingAtColumn(0);
    // One row decides for the whole selection: the current row if it is selected, else the first
    // one selected. A Ctrl-click can leave the current row unselected, so being current is not
    // enough. With rows 2 and 5 selected and 5 current, row 5 decides.
    const QModelIndex selected = rows.isEmpty() ? QModelIndex() : rows.contains(current) ? current : rows.constFirst();
    // With nothing selected the index is invalid and this is false, which disables every command
    // but Paste.
    const bool object = isObjectRow(selected);
    switch (command) {
    case TableCommand::Copy:
    case TableCommand::Edit:
        // The universal context's group stands for it.
        return bool(objectID(selected));
    case TableCommand::Clear:
        return object;
    case TableCommand::Paste:
        // Paste depends on the clipboard and not on the selection, so it also works in an empty
        // tree.
        return m_kind == Kind::Actions
            && QVEModelsManager::sharedManager().canAddModelWithPasteboard(QApplication::clipboard()->mimeData());
    case TableCommand::Export:
    case TableCommand::Duplicate:
    case TableCommand::Run:
    case TableCommand::NewShortcut:
    case TableCommand::NewMenu:
    case TableCommand::NewPalette:
        return m_kind == Kind::Actions && object;
    default:
        return false;
    }
}

void QVELibraryViewer::perform(TableCommand command, QAbstractItemView *table)
{
    // Checked again at this point, because the selection or the clipboard may have changed since a
    // menu entry was enabled.
    if (!isEnabled(command, table))
        return;
    // The IDs are collected before the store acts, since a deletion changes the rows and the
    // selection with them.
    const QList<quint32> ids = selectedIDs();
    switch (m_kind) {
    case Kind::Launchers: {
        auto &store = QVELaunchersManager::sharedManager();
        // The clipboard takes ownership of the data it is given.
        if (command == TableCommand::Copy)
            QApplication::clipboard()->setMimeData(store.copyLaunchersID(ids));
        else if (command == TableCommand::Clear)
            store.delLaunchersID(ids, true, false);
        else if (command == TableCommand::Edit)
            store.editLaunchersID(ids);
        break;
    }
    case Kind::Contexts: {
        auto &store = QVEContextsManager::sharedManager();
        if (command == TableCommand::Copy)
            QApplication::clipboard()->setMimeData(store.copyContextsID(ids));
        else if (command == TableCommand::Clear)
            store.delContextsID(ids, false);
        else if (command == TableCommand::Edit)
            store.editContextsID(ids);
        break;
    }
    case Kind::Actions: {
        auto &store = QVEActionsManager::sharedManager();
        switch (command) {
        case TableCommand::Copy:
            QApplication::clipboard()->setMimeData(store.copyActionsID(ids));
            break;
        case TableCommand::Paste:
            // The only command of this group that ignores the selected IDs.
            store.pastePasteboard(QApplication::clipboard()->mimeData());
            break;
        case TableCommand::Clear:
            store.delActionsID(ids, true, false);
            break;
        case TableCommand::Export:
            store.exportActionsID(ids);
            break;
        case TableCommand::Edit:
            store.editActionsID(ids);
            break;
        case TableCommand::Duplicate:
            store.duplicateActionsID(ids);
            break;
        case TableCommand::Run:
            store.runActionsID(ids);
            break;
        case TableCommand::NewShortcut:
            store.newShortcutWithActionsID(ids);
            break;
        case TableCommand::NewMenu:
            store.newMenuWithActionsID(ids);
            break;
        case TableCommand::NewPalette:
            store.newPaletteWithActionsID(ids);
            break;
        default:
            break;
        }
        break;
    }
    }
}

QMenu *QVELibraryViewer::contextMenu(QContextMenuEvent *, QAbstractItemView *table)
{
    if (table != m_tree || !m_model)
        return nullptr;
    // Built afresh at each call, so the enabled states match the selection at that moment. The
    // tree is its parent and deletes it at the latest when it goes itself.
    auto *menu = new QMenu(m_tree);
    menu->setAccessibleName(m_tree->accessibleName());
    for (const CommandItem &item : commandsOf(m_kind)) {
        QAction *action
            = menu->addAction(QVEStrings::localized(QString::fromLatin1(item.key), QString::fromLatin1(item.fallback)));
        // A command that cannot run now stays in the menu, greyed out, so the entries keep their
        // places.
        action->setEnabled(isEnabled(item.command, m_tree));
        // Copied for the lambda, because the list that the item refers to is gone by the time the
        // action is triggered.
        const TableCommand command = item.command;
        connect(action, &QAction::triggered, this, [this, command] { perform(command, m_tree); });
    }
    return menu;
}

// The undo manager comes from the same store that perform() changes for this kind.
qova::UndoManager *QVELibraryViewer::undoManager(QAbstractItemView *)
{
    switch (m_kind) {
    case Kind::Launchers:
        return QVELaunchersManager::sharedManager().undoManager();
    case Kind::Actions:
        return QVEActionsManager::sharedManager().undoManager();
    case Kind::Contexts:
        return QVEContextsManager::sharedManager().undoManager();
    }
    return nullptr;
}

QString QVELibraryViewer::runTitle(QAbstractItemView *)
{
    // Uses the same key as the context menu's Run entry, so both read alike; the kinds without
    // that command give an empty title.
    return m_kind == Kind::Actions ? QVEStrings::localized(QStringLiteral("Tester"), QStringLiteral("Test"))
                                   : QString();
}

bool QVELibraryViewer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_viewport || event->type() != QEvent::MouseButtonPress)
        return QObject::eventFilter(watched, event);
    auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() == Qt::LeftButton) {
        if (QMenu *menu = usersMenuAt(mouse->position().toPoint())) {
            // popup() returns at once and nothing here keeps the menu, so it has to delete itself
            // when it closes.
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(menu->property("qovaMenuPoint").toPoint());
        }
    }
    // The press is not consumed: the tree still handles it and selects the row, whether or not a
    // menu was opened.
    return QObject::eventFilter(watched, event);
}
