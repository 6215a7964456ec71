/*
 * Runs one table of objects for a list kind: a filtered, sorted model feeds the table, and menu
 * choices, clicks and drops become calls of the kind's functions. The selection is passed around
 * as object IDs, since sorting, filtering and resets move rows. Commands from the action menu and
 * from the window share one path, isEnabled and then perform. A drag is judged by validateDrop,
 * which may start a timer that opens an editor, and a drop ends in acceptDrop. A selection given
 * to setSelectionDict waits until a later call shows one of its rows.
 */
#include "QVEObjectsViewer.h"

#include <algorithm>
#include <chrono>

#include "QVEListDelegate.h"
#include "QVEListKind.h"
#include "QVEListModel.h"

#include <NotificationCenter.h>
#include <QVEHooks.h>
#include <QVEImporter.h>
#include <QVEMainObject.h>
#include <QVEObjectListModel.h>
#include <QVEPasteboard.h>
#include <QVEShortcutsManager.h>
#include <QVEStore.h>
#include <QVEStrings.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDragMoveEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLoggingCategory>
#include <QMenu>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <StripedTableView.h>

Q_DECLARE_LOGGING_CATEGORY(lcEditorLists)
// Off by default: the start-up benchmark turns it on to learn when a list first shows its rows.
Q_LOGGING_CATEGORY(lcEditorTiming, "qova.editor.timing", QtWarningMsg)

namespace {

// The keys of the dictionary that selectionDict gives out and setSelectionDict reads back.
// Changing one of these texts makes a selection saved under the old text unreadable.
const QString kSelectionType = QStringLiteral("selectiontype");
const QString kSelectionParam1 = QStringLiteral("selectionparam1");
const QString kSelectionParam2 = QStringLiteral("selectionparam2");
const QString kSelectionString = QStringLiteral("selectionstring");
const QString kSortIdentifier = QStringLiteral("sortidentifier");
const QString kSortOrder = QStringLiteral("sortorder");
const QString kSelectedIDs = QStringLiteral("selectedids");

// The action menu's items, in order: their names, texts and commands.
struct MenuItem
{
    // Identifies the item in actionMenu, which treats 5, 6, 7 and 8 specially. It is also the
    // action's data, by which the enabling code finds its entry again.
    int tag;
    const char *name;
    // Null for the item whose title comes from the kind (its run title) instead of this table.
    const char *key;
    // Read as UTF-8, because a text here may hold a character outside ASCII, such as the ellipsis
    // of the export item.
    const char *fallback;
    // Empty for items that call a method of the viewer directly; those are not enabled or disabled
    // when the menu opens.
    std::optional<TableCommand> command;
};

const MenuItem kMenuItems[] = {
    {1, "edit", "Modifier", "Edit", TableCommand::Edit},
    {2, "run", nullptr, nullptr, TableCommand::Run},
    {3, "duplicate", "Dupliquer", "Duplicate", TableCommand::Duplicate},
    {4, "export", "Exporter", "Export…", TableCommand::Export},
    {5, "clear", "Effacer", "Delete", TableCommand::Clear},
    {6, "new", "Nouveau", "New", std::nullopt},
    {7, "newMenuWithObject", "NouveauMenuAvecSelection", "New Menu of the Selection", std::nullopt},
    {8, "newPaletteWithObject", "NouvellePaletteAvecSelection", "New Palette of the Selection", std::nullopt},
    {9, "clearStructure", "EffacerStructure", "Delete Alone", TableCommand::ClearStructure},
};

// URLs that are not local files are left out, so data holding only web links gives an empty list.
QStringList localFiles(const QMimeData *data)
{
    QStringList files;
    for (const QUrl &url : data->urls()) {
        if (url.isLocalFile())
            files << url.toLocalFile();
    }
    return files;
}

} // namespace

QVEObjectsViewer::QVEObjectsViewer(const QVEListKind &kind, QVEListsHost host, QObject *parent)
    : QObject(parent)
    , m_kind(kind)
    , m_host(std::move(host))
    , m_table(new StripedTableView)
    , m_model(new QVEListModel(kind, this))
{
    // The table is made without a parent, so the viewer must delete it unless a window it was put
    // in has done so. This second, guarded pointer tells the destructor which of the two happened.
    m_ownedTable = m_table;
    // Type 0 stands for all objects and order -1 for ascending. The sort entries are overwritten
    // by applySort at the end of the constructor.
    m_selection = {{kSelectionType, 0}, {kSelectionParam1, QString()}, {kSelectionParam2, QString()},
        {kSelectionString, QString()}, {kSortIdentifier, QString()}, {kSortOrder, -1}};

    m_table->setObjectName(QStringLiteral("QVEObjectsTable%1").arg(kind.identifier));
    m_table->setAccessibleName(kind.name());
    // The model must be set before the column widths, as the header has no sections without it. It
    // must also come before the reset connections below: slots run in the order they were
    // connected, so the view has dropped its old selection by the time the kept objects are
    // selected again.
    m_table->setModel(m_model);
    m_table->verticalHeader()->setDefaultSectionSize(20);
    QList<int> imageOnly;
    for (size_t i = 0; i < kind.columns.size(); ++i) {
        m_table->setColumnWidth(int(i), kind.columns[i].width);
        if (kind.columns[i].imageOnly)
            imageOnly << int(i);
    }
    m_table->setItemDelegate(new QVEListDelegate(imageOnly, m_table));
    QHeaderView *header = m_table->horizontalHeader();
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    // Clicks are handled here rather than by the table's own sorting, so that headerClicked can
    // refuse columns that do not sort and record the order in the saved selection.
    connect(header, &QHeaderView::sectionClicked, this, &QVEObjectsViewer::headerClicked);

    m_table->setDragEnabled(true);
    m_table->setAcceptDrops(true);
    m_table->setDragDropMode(QAbstractItemView::DragDrop);
    m_table->setDefaultDropAction(Qt::MoveAction);
    // Kept as a plain pointer for eventFilter, which only compares it with the watched object.
    m_tableViewport = m_table->viewport();
    m_tableViewport->installEventFilter(this);
    // Double-clicks and Return edit the rows; the context menu is the action menu.
    m_table->setCommandTarget(this);

    // The time is the monotonic clock's, so that a program that started the editor can tell how
    // long the list took to show from its own reading of that clock.
    connect(m_table, &StripedTableView::firstPaintedWithRows, this, [this](int rows) {
        qCInfo(lcEditorTiming, "QVEObjectsViewer: the %s list first painted with %d rows at %lld ns",
            qPrintable(m_kind.nameDefault), rows,
            qint64(std::chrono::duration_cast<std::chrono::nanoseconds>(
                std::chrono::steady_clock::now().time_since_epoch())
                       .count()));
    });
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &QVEObjectsViewer::updateCount);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &QVEObjectsViewer::updateCount);
    connect(m_model, &QAbstractItemModel::layoutChanged, this, &QVEObjectsViewer::updateCount);
    // A store read again resets the rows: the selected objects are selected again by ID.
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this, [this] { m_keptIDs = selectedIDs(); });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        // The kept IDs are not cleared here: after a reset that left the store empty none of them
        // has a row yet, and the notification below needs them for its second try.
        selectIDs(m_keptIDs);
        updateCount();
    });
    // A store emptied and filled again tells its lists once it is done: the objects kept from
    // before the reset are selected again then.
    qova::NotificationCenter::defaultCenter().addObserver(
        kind.updateNotification,
        [this](const QString &, const QVariantMap &) {
            // With nothing kept from a reset, an ordinary update must leave the user's current
            // selection alone.
            if (m_keptIDs.isEmpty())
                return;
            selectIDs(m_keptIDs);
            m_keptIDs.clear();
        },
        this);
    applySort();
}

QVEObjectsViewer::~QVEObjectsViewer()
{
    // The observer and the command target both refer to this object, so they are removed before
    // the table and the members go.
    qova::NotificationCenter::defaultCenter().removeObserver(this);
    TableCommandTarget::detach(m_table);
    // The table may already have gone with a window it was left in.
    delete m_ownedTable.data();
}

QWidget *QVEObjectsViewer::view()
{
    return m_table;
}

// Builds a new menu at each call, owned by the table. The commands are asked about again when it
// opens, and once more when an item is chosen, because the selection or the clipboard may have
// changed in between.
QMenu *QVEObjectsViewer::actionMenu()
{
    auto *menu = new QMenu(m_table);
    menu->setAccessibleName(QVEStrings::localized(QStringLiteral("MenuAction"), QStringLiteral("Action")));
    for (const MenuItem &item : kMenuItems) {
        // These two items make menus and palettes out of the selected rows, so they appear just
        // for kinds whose rows can be used that way.
        if ((item.tag == 7 || item.tag == 8) && !m_kind.makesMenusOfRows)
            continue;
        const QString title = item.key
            ? QVEStrings::localized(QString::fromLatin1(item.key), QString::fromUtf8(item.fallback))
            : QVEStrings::localized(m_kind.runTitleKey, m_kind.runTitleDefault);
        QAction *action = menu->addAction(title);
        action->setObjectName(QString::fromLatin1(item.name));
        action->setData(item.tag);
        action->setProperty("accessibleName", title);
        if (item.command) {
            // Copied out of the table entry so that the lambda holds the plain command.
            const TableCommand command = *item.command;
            connect(action, &QAction::triggered, this, [this, command] {
                if (isEnabled(command, m_table))
                    perform(command, m_table);
            });
        } else if (item.tag == 6) {
            connect(action, &QAction::triggered, this,
                [this] { newObject(QVEWindowServices::current()->selectedContextDict()); });
        } else if (item.tag == 7) {
            connect(action, &QAction::triggered, this, &QVEObjectsViewer::newMenuWithObject);
        } else {
            connect(action, &QAction::triggered, this, &QVEObjectsViewer::newPaletteWithObject);
        }
        if (item.tag == 5)
            menu->addSeparator();
    }
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        for (QAction *action : menu->actions()) {
            for (const MenuItem &item : kMenuItems) {
                // A separator has no data, which reads as 0 and matches no tag, so it passes
                // through this loop untouched.
                if (item.tag == action->data().toInt() && item.command)
                    action->setEnabled(isEnabled(*item.command, m_table));
            }
        }
    });
    return menu;
}

// ---- The window's calls ----

void QVEObjectsViewer::initViewer()
{
}

// The lists write to the same text field of the window. Only a connected viewer writes its count
// there, so this call also replaces the text the previous list left.
void QVEObjectsViewer::connectViewer()
{
    m_connected = true;
    showCount();
    m_table->setFocus(Qt::OtherFocusReason);
}

void QVEObjectsViewer::disconnectViewer()
{
    m_connected = false;
}

void QVEObjectsViewer::showObjectsNameContains(const QString &text)
{
    m_selection[kSelectionString] = text;
    m_model->setSearchText(text);
    updateCount();
}

namespace {

// The saved selection is taken at the first showing that holds one of its rows: at start the
// outline's context may change once more before the saved one is shown.
bool anyShown(const QVEListModel &model, const QList<quint32> &ids)
{
    return std::any_of(ids.cbegin(), ids.cend(), [&model](quint32 id) { return model.rowOfObjectID(id) >= 0; });
}

} // namespace

void QVEObjectsViewer::showAllObjects()
{
    // The context ID stored by showObjectsWithContextID stays in the dictionary; the type 0 says
    // that no context limits the rows.
    m_selection[kSelectionType] = 0;
    m_model->setContextFilter(std::nullopt);
    // The restored IDs are used once. If 4 and 9 were saved and only 9 is shown now, 9 is selected
    // and 4 is forgotten, so later context changes do not alter the selection again.
    if (anyShown(*m_model, m_restoredIDs)) {
        selectIDs(m_restoredIDs);
        m_restoredIDs.clear();
    }
    updateCount();
}

void QVEObjectsViewer::showObjectsWithContextID(quint32 contextID)
{
    // Type 3 means the objects of one context, whose ID is the first parameter.
    m_selection[kSelectionType] = 3;
    m_selection[kSelectionParam1] = QVariant::fromValue(contextID);
    m_model->setContextFilter(contextID);
    if (anyShown(*m_model, m_restoredIDs)) {
        selectIDs(m_restoredIDs);
        m_restoredIDs.clear();
    }
    updateCount();
}

void QVEObjectsViewer::updateShownObjects()
{
    // Only repaints. The rows, their order and the filter stay as they are.
    m_table->viewport()->update();
}

// The selected IDs are read from the table at each call and added to a copy, so m_selection itself
// never holds an outdated list of them.
QVariantMap QVEObjectsViewer::selectionDict() const
{
    QVariantMap selection = m_selection;
    QVariantList ids;
    for (quint32 id : selectedIDs())
        ids.append(QVariant::fromValue(id));
    selection[kSelectedIDs] = ids;
    return selection;
}

// Restores the sorting at once, but only remembers the selected IDs: the rows they belong to may
// not be shown until the window sets the context.
void QVEObjectsViewer::setSelectionDict(const QVariantMap &selection)
{
    m_selection = selection;
    // The context and the search come from the window again, never from the saved state.
    m_selection[kSelectionType] = 0;
    m_selection[kSelectionString] = QString();
    m_model->setSearchText(QString());
    // An identifier that the kind does not have gives a negative column, and the list then sorts
    // on its first one.
    const int column = m_kind.columnOf(selection.value(kSortIdentifier).toString());
    m_sortColumn = column < 0 ? 0 : column;
    // A missing order counts as -1, ascending; any other number, such as the 1 written by
    // applySort, means descending.
    m_sortOrder = selection.value(kSortOrder, -1).toInt() == -1 ? Qt::AscendingOrder : Qt::DescendingOrder;
    m_restoredIDs.clear();
    for (const QVariant &id : selection.value(kSelectedIDs).toList())
        m_restoredIDs << id.toUInt();
    m_selection.remove(kSelectedIDs);
    applySort();
}

void QVEObjectsViewer::newObject(const std::optional<QVariantMap> &contextDict)
{
    // One context becomes a list of one, and no context stays nullopt rather than becoming an
    // empty list.
    m_kind.newObject(contextDict ? std::optional<QVariantList>(QVariantList {*contextDict}) : std::nullopt);
}

// Like editObjects and duplicateObjects, this takes the same path as the action menu, so with no
// selection it does nothing.
void QVEObjectsViewer::deleteObjects()
{
    if (isEnabled(TableCommand::Clear, m_table))
        perform(TableCommand::Clear, m_table);
}

void QVEObjectsViewer::editObjects()
{
    if (isEnabled(TableCommand::Edit, m_table))
        perform(TableCommand::Edit, m_table);
}

void QVEObjectsViewer::duplicateObjects()
{
    if (isEnabled(TableCommand::Duplicate, m_table))
        perform(TableCommand::Duplicate, m_table);
}

void QVEObjectsViewer::showMainObject(QVEMainObject *object)
{
    if (!object)
        return;
    const int row = m_model->rowOfObjectID(object->IDValue());
    // An ID alone is not enough: another object may carry the same number as a row here. The
    // pointers must match too, otherwise the selection stays as it was.
    if (row < 0 || m_model->objectAtRow(row) != object)
        return;
    selectIDs({object->IDValue()});
    m_table->scrollTo(m_model->index(row, 0));
}

// Gives the screen position of the object's row, halfway across the visible table and at the row's
// middle height, or nullopt when the object has no row here.
std::optional<QPoint> QVEObjectsViewer::locationOfObject(const void *object)
{
    if (!object)
        return std::nullopt;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const QVEMainObject *shown = m_model->objectAtRow(row);
        // The caller's pointer has lost its type. With several base classes, the address of the
        // whole object can differ from that of its QVEMainObject part, so both are compared. A row
        // without an object gives null, which cannot match as null was refused above.
        if (shown == object || dynamic_cast<const void *>(shown) == object) {
            const QRect rect = m_table->visualRect(m_model->index(row, 0));
            return m_table->viewport()->mapToGlobal(QPoint(m_table->viewport()->width() / 2, rect.center().y()));
        }
    }
    return std::nullopt;
}

qova::UndoManager *QVEObjectsViewer::undoManager()
{
    return m_kind.store().undoManager();
}

// ---- Selection and sorting ----

QList<quint32> QVEObjectsViewer::selectedIDs() const
{
    QList<int> rows;
    for (const QModelIndex &index : m_table->selectionModel()->selectedRows())
        rows << index.row();
    // The selection model gives rows in no promised order. Sorted, they give the IDs in the order
    // shown: choosing row 5 and then row 2 yields the object of row 2 first.
    std::sort(rows.begin(), rows.end());
    QList<quint32> ids;
    for (int row : std::as_const(rows)) {
        if (const auto id = m_model->objectIDAtRow(row))
            ids << *id;
    }
    return ids;
}

// Replaces the whole selection. IDs without a shown row are skipped, and if none is shown the
// selection ends up empty.
void QVEObjectsViewer::selectIDs(const QList<quint32> &ids)
{
    QItemSelection selection;
    const int last = m_model->columnCount() - 1;
    for (quint32 id : ids) {
        const int row = m_model->rowOfObjectID(id);
        // The range spans all columns because selectedRows, which selectedIDs relies on, reports
        // only rows selected in full.
        if (row >= 0)
            selection.select(m_model->index(row, 0), m_model->index(row, last));
    }
    m_table->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    // Keyboard movement starts from the current index, so it goes to the first object found.
    // NoUpdate keeps this step from changing the selection just made.
    if (!selection.isEmpty())
        m_table->selectionModel()->setCurrentIndex(selection.first().topLeft(), QItemSelectionModel::NoUpdate);
}

void QVEObjectsViewer::headerClicked(int column)
{
    // The store's columns are read with the table's column number, so they must stand in the same
    // order as the kind's columns.
    const auto &columns = m_kind.store().listColumns();
    if (column >= 0 && column < int(columns.size()) && columns[size_t(column)].sortable) {
        // With column 0 ascending, a click on 0 gives descending, another gives ascending again,
        // and a click on 2 gives column 2 ascending.
        if (column != m_sortColumn) {
            m_sortColumn = column;
            m_sortOrder = Qt::AscendingOrder;
        } else {
            m_sortOrder = m_sortOrder == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
        }
    }
    // Runs even when the column does not sort: the header moves its indicator by itself at a
    // click, and this puts it back on the column really in use.
    applySort();
}

// The one place where the sort column and order reach the saved selection, the model and the
// header together, so that the three agree. An out-of-range column falls back to the first.
void QVEObjectsViewer::applySort()
{
    if (m_sortColumn < 0 || m_sortColumn >= int(m_kind.columns.size()))
        m_sortColumn = 0;
    m_selection[kSortIdentifier] = m_kind.columns[size_t(m_sortColumn)].identifier;
    m_selection[kSortOrder] = m_sortOrder == Qt::AscendingOrder ? -1 : 1;
    m_model->sort(m_sortColumn, m_sortOrder);
    m_table->horizontalHeader()->setSortIndicator(m_sortColumn, m_sortOrder);
}

void QVEObjectsViewer::updateCount()
{
    if (m_connected)
        showCount();
}

void QVEObjectsViewer::showCount()
{
    if (m_host.setTopInfoField) {
        m_host.setTopInfoField(QVEStrings::counted(QStringLiteral("NombreElements"), m_model->rowCount(),
            QStringLiteral("%n element"), QStringLiteral("%n elements")));
    }
}

// An empty list means that no context is selected; the two callers below turn it into nullopt
// before passing it on.
QVariantList QVEObjectsViewer::selectedContextList() const
{
    const auto context = QVEWindowServices::current()->selectedContextDict();
    return context ? QVariantList {*context} : QVariantList();
}

void QVEObjectsViewer::newMenuWithObject()
{
    const QVariantList contexts = selectedContextList();
    QVEShortcutsManager::sharedManager().newMenuWithShortcutsIDContexts(
        selectedIDs(), contexts.isEmpty() ? std::nullopt : std::optional<QVariantList>(contexts));
}

void QVEObjectsViewer::newPaletteWithObject()
{
    const QVariantList contexts = selectedContextList();
    QVEShortcutsManager::sharedManager().newPaletteWithShortcutsIDContexts(
        selectedIDs(), contexts.isEmpty() ? std::nullopt : std::optional<QVariantList>(contexts));
}

// ---- Commands ----

bool QVEObjectsViewer::isEnabled(TableCommand command, QAbstractItemView *table)
{
    if (table != m_table)
        return false;
    // Paste is the one command below that does not depend on this.
    const bool selected = m_table->selectionModel()->hasSelection();
    switch (command) {
    case TableCommand::Edit:
    case TableCommand::Run:
    case TableCommand::Duplicate:
    case TableCommand::Export:
    case TableCommand::Clear:
    case TableCommand::ClearStructure:
        return selected;
    case TableCommand::Copy:
        // A kind without a copy function offers no copying, and perform relies on this check
        // before it calls that function.
        return selected && m_kind.copy;
    case TableCommand::Paste: {
        const QMimeData *clipboard = QApplication::clipboard()->mimeData();
        if (!clipboard)
            return false;
        // One matching format is enough, whatever else the clipboard holds.
        for (const QString &type : m_kind.pasteTypes) {
            if (clipboard->hasFormat(type))
                return true;
        }
        return false;
    }
    default:
        return false;
    }
}

void QVEObjectsViewer::perform(TableCommand command, QAbstractItemView *table)
{
    if (!isEnabled(command, table))
        return;
    // Taken before the command runs, since deleting or duplicating changes the rows and with them
    // the selection.
    const QList<quint32> ids = selectedIDs();
    switch (command) {
    case TableCommand::Edit:
        m_kind.edit(ids);
        break;
    case TableCommand::Run:
        m_kind.run(ids);
        break;
    case TableCommand::Duplicate:
        m_kind.duplicate(ids);
        break;
    case TableCommand::Export:
        m_kind.exportObjects(ids);
        break;
    // Both delete commands call the same function; the flag is all that tells them apart.
    case TableCommand::Clear:
        m_kind.clear(ids, true);
        break;
    case TableCommand::ClearStructure:
        m_kind.clear(ids, false);
        break;
    case TableCommand::Copy:
        // The clipboard takes ownership of the data made here.
        QApplication::clipboard()->setMimeData(m_kind.copy(ids));
        break;
    case TableCommand::Paste:
        m_kind.paste(QApplication::clipboard()->mimeData());
        break;
    default:
        break;
    }
}

QMenu *QVEObjectsViewer::contextMenu(QContextMenuEvent *, QAbstractItemView *table)
{
    return table == m_table ? actionMenu() : nullptr;
}

qova::UndoManager *QVEObjectsViewer::undoManager(QAbstractItemView *)
{
    return undoManager();
}

QString QVEObjectsViewer::runTitle(QAbstractItemView *)
{
    return QVEStrings::localized(m_kind.runTitleKey, m_kind.runTitleDefault);
}

// ---- The users column ----

QMenu *QVEObjectsViewer::usersMenuAt(const QPoint &viewportPoint)
{
    const QModelIndex index = m_table->indexAt(viewportPoint);
    // The kind must know about users and the click must hit the links column; for a kind without
    // that column the lookup gives no column that matches.
    if (!m_kind.users || !index.isValid() || index.column() != m_kind.columnOf(QStringLiteral("links")))
        return nullptr;
    QVEMainObject *object = m_model->objectAtRow(index.row());
    if (!object)
        return nullptr;
    const QList<QVEMainObject *> users = m_kind.users(*object);
    if (users.isEmpty())
        return nullptr;
    const QRect image = QVEListDelegate::centredImageRect(m_table->visualRect(index), QSize(16, 16));
    // Only the 16 by 16 image reacts, not the rest of the cell.
    if (!image.contains(viewportPoint) || !m_host.usersMenu)
        return nullptr;
    QMenu *menu = m_host.usersMenu(users, m_table);
    // The place to open travels with the menu as a property, and eventFilter reads it. The point
    // is 4 below the image's last pixel row: an image with top 2 and height 16 has bottom 17, so
    // the menu opens at 21 in the viewport, converted to screen coordinates.
    if (menu)
        menu->setProperty("qovaMenuPoint", m_table->viewport()->mapToGlobal(QPoint(image.left(), image.bottom() + 4)));
    return menu;
}

// ---- Drops ----

Qt::DropAction QVEObjectsViewer::validateDrop(
    const QMimeData *data, int row, bool onRow, Qt::DropAction sourceOperation)
{
    // Every validation makes the timers started earlier stale. If one was started at count 5 and
    // the drag is validated again, the count is 6 and that timer does nothing when it fires.
    ++m_dropCount;
    if (!data)
        return Qt::IgnoreAction;
    const int shown = m_model->rowCount();
    const bool onAShownRow = row >= 0 && row < shown;
    if (data->hasFormat(QVEPasteboard::kLauncherType) || data->hasFormat(QVEPasteboard::kContextType)) {
        if (!onAShownRow)
            return Qt::IgnoreAction;
        // Between rows is taken as onto the row below: the drop opens that row's editor.
        scheduleEdit(row);
        return sourceOperation;
    }
    // The row decides what such a drop means. With 3 rows shown, onto row 1 starts the timer for
    // its editor, while between rows or at row 3 it is accepted as a move.
    for (const QString &type : m_kind.objectTypes) {
        if (!data->hasFormat(type))
            continue;
        if (onAShownRow && onRow) {
            scheduleEdit(row);
            return sourceOperation;
        }
        // Between rows or beyond them: the drop makes a new object.
        return Qt::MoveAction;
    }
    if (data->hasUrls()) {
        const QStringList files = localFiles(data);
        // The first local file alone decides here. The suffix is what follows the last dot, so
        // "a.b.qvex" is accepted.
        return !files.isEmpty() && QFileInfo(files.constFirst()).suffix() == QLatin1String("qvex") ? Qt::MoveAction
                                                                                                   : Qt::IgnoreAction;
    }
    return Qt::IgnoreAction;
}

bool QVEObjectsViewer::acceptDrop(const QMimeData *data, int row, bool onRow)
{
    Q_UNUSED(row);
    if (!data)
        return false;
    // The drag may have come from another program, whose window would otherwise stay in front of
    // the result.
    auto toFront = [this] {
        m_table->window()->raise();
        m_table->window()->activateWindow();
    };
    // Actions are tried before shortcuts, so data that carries both formats is taken as actions if
    // the kind can use them. Data that cannot be read is passed on as an empty list.
    if (!onRow && data->hasFormat(QVEPasteboard::kActionType) && m_kind.newFromActions) {
        toFront();
        m_kind.newFromActions(
            QVEPasteboard::dictionariesFromMimeData(data, QVEPasteboard::kActionType, QVEPasteboard::kActionKey)
                .value_or(QVariantList()));
        return true;
    }
    if (!onRow && data->hasFormat(QVEPasteboard::kShortcutType) && m_kind.newFromShortcuts) {
        toFront();
        m_kind.newFromShortcuts(
            QVEPasteboard::dictionariesFromMimeData(data, QVEPasteboard::kShortcutType, QVEPasteboard::kShortcutKey)
                .value_or(QVariantList()));
        return true;
    }
    if (data->hasUrls()) {
        bool imported = false;
        for (const QString &file : localFiles(data)) {
            // Other files in the same drop are passed over without stopping the import of the
            // rest.
            if (QFileInfo(file).suffix() != QLatin1String("qvex"))
                continue;
            if (!imported)
                toFront();
            // The import stands first in the condition: the other way round, one success would
            // skip the files after it. The result is true when at least one file was imported.
            imported = QVEImporter::sharedImporter().importFromFile(file).ok || imported;
        }
        return imported;
    }
    // Launchers, contexts, and objects dropped onto a row add nothing: the row's editor opens.
    return false;
}

Qt::DropAction QVEObjectsViewer::validateDropAt(const QMimeData *data, const QVEDropPlace &place, Qt::DropAction source)
{
    // Between rows is taken as onto the row below it.
    return validateDrop(data, place.row, place.onRow, source);
}

bool QVEObjectsViewer::acceptDropAt(const QMimeData *data, const QVEDropPlace &place, Qt::DropAction)
{
    return acceptDrop(data, place.row, place.onRow);
}

QStringList QVEObjectsViewer::acceptedTypes() const
{
    // The model takes no drops itself, but its list of formats also says what the table accepts.
    return m_model->mimeTypes();
}

void QVEObjectsViewer::scheduleEdit(int row)
{
    // The object, not the row: a list sorted or filtered meanwhile never opens another one.
    m_dropObjectID = m_model->objectIDAtRow(row);
    const int count = m_dropCount;
    // With the viewer as context object, the timer is dropped if the viewer goes first. The count
    // is captured by value, to be compared with the count at that later time.
    QTimer::singleShot(kSpringLoadedMs, this, [this, count] { editWithDropCount(count); });
}

// Opens the editor only if no validation has come since the timer was started and the row had an
// object.
void QVEObjectsViewer::editWithDropCount(int count)
{
    if (count != m_dropCount || !m_dropObjectID)
        return;
    // Uses up this count, so that no other timer holding the same one opens the editor again.
    ++m_dropCount;
    const quint32 id = *m_dropObjectID;
    // The object may have been deleted while the drag rested on its row, so the ID is looked up
    // again before it is used.
    if (!m_kind.store().mainObjectWithID(id)) {
        qCInfo(lcEditorLists, "QVEObjectsViewer: the object %u under the drag is gone; no editor opens", id);
        return;
    }
    Q_EMIT springLoadedEdit(id);
    m_kind.edit({id});
}

bool QVEObjectsViewer::eventFilter(QObject *watched, QEvent *event)
{
    // Compared, not asked of the table: the viewport is still sending events while the table
    // is half destroyed.
    if (watched != m_tableViewport)
        return QObject::eventFilter(watched, event);
    // Drag events are offered to the drop handling first; those it takes never reach the table's
    // own drag code.
    if (handleDragEvent(m_table, event))
        return true;
    switch (event->type()) {
    case QEvent::DragLeave:
        dragExited();
        return false;
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            break;
        // The event is not consumed even when a menu opens, so the table still gets its mouse
        // release and can finish the click.
        if (QMenu *menu = usersMenuAt(mouse->position().toPoint())) {
            // Nobody keeps a pointer to the menu and popup returns at once, so the menu must
            // delete itself when it closes.
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(menu->property("qovaMenuPoint").toPoint());
        }
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
