/*
 * Builds the pane holding a tree of contexts, add and delete buttons and a context menu, and turns
 * what the user does there into calls on the shared contexts store and the host. Every change of
 * selection ends in announceSelection, which tells the host which context's objects to list. A
 * model reset is bracketed by two slots: one notes the selection before the rows go, the other
 * finds it again afterwards. Drops pass through validateDrop and then acceptDrop, which reads the
 * same data again and relies on the checks already made. Menu commands go through isEnabled both
 * when the menu opens and when they run.
 */
#include "QVEContextsOutline.h"

#include <DesktopApplications.h>
#include <QVContext.h>
#include <QVEContextsManager.h>
#include <QVEImages.h>
#include <QVEMainObject.h>
#include <QVEMenusManager.h>
#include <QVEPalettesManager.h>
#include <QVEPasteboard.h>
#include <QVEShortcutsManager.h>
#include <QVEStrings.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLoggingCategory>
#include <QMenu>
#include <QMimeData>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

Q_DECLARE_LOGGING_CATEGORY(lcEditorLists)

namespace {

QVEContextsManager &store()
{
    return QVEContextsManager::sharedManager();
}

// The objects a drop on a context moves or copies, by the first format the drag offers.
struct DroppedKind
{
    // References to the pasteboard's own strings, not copies, so a row stays valid only as long as
    // those strings do.
    const QString &type;
    const QString &key;
    // The key under which each dragged dictionary holds its object's ID.
    const char *idKey;
    // A function rather than a reference to the store, so building the table touches no manager;
    // the manager is asked for when a drop is examined.
    QVEStore &(*store)();
};

// The order decides: when a drag offers several of these formats, the first row that matches wins,
// so shortcuts come before menus and menus before palettes.
const DroppedKind kDroppedKinds[] = {
    {QVEPasteboard::kShortcutType, QVEPasteboard::kShortcutKey, "cutID",
        []() -> QVEStore & {
            return QVEShortcutsManager::sharedManager();
        }},
    {QVEPasteboard::kMenuType, QVEPasteboard::kMenuKey, "menuID",
        []() -> QVEStore & {
            return QVEMenusManager::sharedManager();
        }},
    {QVEPasteboard::kPaletteType, QVEPasteboard::kPaletteKey, "paletteID",
        []() -> QVEStore & {
            return QVEPalettesManager::sharedManager();
        }},
};

// Null means the drag holds none of the three kinds, and callers then try it as files. The data is
// used without a test, so it must not be null.
const DroppedKind *droppedKind(const QMimeData *data)
{
    for (const DroppedKind &kind : kDroppedKinds) {
        if (data->hasFormat(kind.type))
            return &kind;
    }
    return nullptr;
}

// Resolves the dragged dictionaries to the live objects of the kind's store, in drag order. An
// entry with a missing or non-numeric ID, or one whose ID the store does not know, is skipped, so
// the result can be shorter than the drag, or empty.
QList<QVEMainObject *> droppedObjects(const QMimeData *data, const DroppedKind &kind)
{
    QList<QVEMainObject *> objects;
    for (const QVariant &dictionary :
        QVEPasteboard::dictionariesFromMimeData(data, kind.type, kind.key).value_or(QVariantList())) {
        bool ok = false;
        const quint32 id = dictionary.toMap().value(QString::fromLatin1(kind.idKey)).toUInt(&ok);
        QVEMainObject *object = ok ? kind.store().mainObjectWithID(id) : nullptr;
        if (object)
            objects << object;
    }
    return objects;
}

// Local paths only, in the order of the drag: a web address among the URLs is passed over, and a
// drag of nothing else gives an empty list.
QStringList droppedFiles(const QMimeData *data)
{
    QStringList files;
    for (const QUrl &url : data->urls()) {
        if (url.isLocalFile())
            files << url.toLocalFile();
    }
    return files;
}

} // namespace

// The pane and the menu have no parent and are deleted in the destructor; the model is a child of
// this object and so outlives the tree that shows it.
QVEContextsOutline::QVEContextsOutline(QVEListsHost host, QObject *parent)
    : QObject(parent)
    , m_host(std::move(host))
    , m_pane(new QWidget)
    , m_tree(new QTreeView(m_pane))
    , m_model(new QVEContextsModel(QVEContextsModel::WithAllObjectsRow, this))
    , m_add(new QToolButton(m_pane))
    , m_delete(new QToolButton(m_pane))
    , m_menu(new QMenu)
{
    // The guarded pointer turns null if a window holding the pane deletes it first; m_pane itself
    // would dangle.
    m_ownedPane = m_pane;
    const QString title = QVEStrings::localized(QStringLiteral("Contextes"), QStringLiteral("Contexts"));
    m_pane->setObjectName(QStringLiteral("QVEContextsPane"));
    m_pane->setAccessibleName(title);
    m_tree->setObjectName(QStringLiteral("CVContextsTable"));
    m_tree->setAccessibleName(title);
    m_tree->setModel(m_model);
    m_tree->setHeaderHidden(true);
    m_tree->setRootIsDecorated(true);
    m_tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setIconSize(QSize(16, 16));
    m_tree->setDragEnabled(true);
    m_tree->setAcceptDrops(true);
    m_tree->setDragDropMode(QAbstractItemView::DragDrop);
    m_tree->setDefaultDropAction(Qt::MoveAction);
    m_treeViewport = m_tree->viewport();
    // Drag events of a scroll area arrive at its viewport, not at the tree, so the filter has to
    // sit there.
    m_treeViewport->installEventFilter(this);
    // The doubleClicked slot opens and closes groups itself; with the tree doing it too, each
    // double click would toggle twice and change nothing.
    m_tree->setExpandsOnDoubleClick(false);
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_tree, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        const QModelIndex index = m_tree->indexAt(at);
        // A right click on an unselected row selects that row alone, while one inside a multiple
        // selection keeps it whole, so the command applies to all of it. Only the selection
        // changes here, not the current index, which is why selectedIndex has to cope with a
        // current row that is not selected.
        if (index.isValid() && (m_model->flags(index) & Qt::ItemIsSelectable)
            && !m_tree->selectionModel()->isSelected(index))
            m_tree->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
        m_tree->setFocus(Qt::MouseFocusReason);
        if (QMenu *menu = contextMenu(nullptr, m_tree))
            menu->popup(m_tree->viewport()->mapToGlobal(at));
    });
    connect(m_tree, &QAbstractItemView::doubleClicked, this, &QVEContextsOutline::doubleClicked);
    connect(
        m_tree->selectionModel(), &QItemSelectionModel::selectionChanged, this, &QVEContextsOutline::announceSelection);
    // A reload (a revert, an import) builds every row again: the selection is taken again, the
    // groups open and the selection is told again, so the list never filters on a context that
    // no row shows.
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        const QModelIndex index = selectedIndex();
        // Taken as an ID because indexes do not survive the reset. The universal group also gives
        // an ID, so it counts as a context here and not as a group.
        m_selectedIDBeforeReset = m_model->contextID(index);
        m_selectionBeforeReset = m_selectedIDBeforeReset                                    ? Selection::Context
            : index.isValid() && m_model->groupType(index) == QVEContextsModel::kAllObjects ? Selection::AllObjects
                                                                                            : Selection::None;
    });
    // The tree connected to this signal in setModel above, so it has already dropped its old rows
    // and selection when this slot selects and expands again. Selecting comes before connected(),
    // which announces whatever is selected by then.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        reselectAfterReset();
        connected();
    });
    // Only top-level rows matter: a group that appears later would otherwise start closed and hide
    // its contexts.
    connect(m_model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &parent, int first) {
        if (!parent.isValid())
            m_tree->expand(m_model->index(first, 0));
    });
    TableCommandTarget::attach(m_tree, this);

    m_add->setObjectName(QStringLiteral("CVAddButton"));
    m_add->setText(QStringLiteral("+"));
    m_add->setAccessibleName(QVEStrings::localized(QStringLiteral("AjouterContexte"), QStringLiteral("Add Context")));
    m_add->setToolTip(m_add->accessibleName());
    // A click opens the menu at once; the button has no action of its own, since a context cannot
    // be made without a type.
    m_add->setPopupMode(QToolButton::InstantPopup);
    auto *types = new QMenu(m_add);
    types->setAccessibleName(m_add->accessibleName());
    // One item per type, 0 to 4, with matching icon and object names: type 2 gives "context2" and
    // "addContext2". Each lambda captures its own copy of the type.
    for (int type = 0; type < QVEContextsModel::kTypes; ++type) {
        QAction *item = types->addAction(
            QVEImages::iconWithName(QStringLiteral("context%1").arg(type)), QVEContextsModel::typeName(type));
        item->setObjectName(QStringLiteral("addContext%1").arg(type));
        item->setData(type);
        item->setProperty("accessibleName", item->text());
        connect(item, &QAction::triggered, this, [this, type] { addObject(type); });
    }
    m_add->setMenu(types);
    m_delete->setObjectName(QStringLiteral("CVDeleteButton"));
    m_delete->setText(QStringLiteral("−"));
    m_delete->setAccessibleName(
        QVEStrings::localized(QStringLiteral("SupprimerContexte"), QStringLiteral("Delete Context")));
    m_delete->setToolTip(m_delete->accessibleName());
    // Stays off until announceSelection finds a context row selected.
    m_delete->setEnabled(false);
    connect(m_delete, &QToolButton::clicked, this, &QVEContextsOutline::delObject);

    auto *layout = new QVBoxLayout(m_pane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(m_tree, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_add);
    buttons->addWidget(m_delete);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    m_menu->setAccessibleName(title);
    const struct
    {
        const char *name;
        const char *key;
        const char *fallback;
        TableCommand command;
    } items[] = {{"cut", "Couper", "Cut", TableCommand::Cut}, {"copy", "Copier", "Copy", TableCommand::Copy},
        {"clear", "Effacer", "Delete", TableCommand::Clear}, {"export", "Exporter", "Export…", TableCommand::Export},
        {"edit", "Modifier", "Edit", TableCommand::Edit}};
    for (const auto &item : items) {
        // The fallback is read as UTF-8 because "Export…" holds a character outside Latin-1; the
        // keys are plain ASCII.
        QAction *action
            = m_menu->addAction(QVEStrings::localized(QString::fromLatin1(item.key), QString::fromUtf8(item.fallback)));
        action->setObjectName(QString::fromLatin1(item.name));
        action->setProperty("accessibleName", action->text());
        const TableCommand command = item.command;
        // Kept on the action so that the aboutToShow slot can tell which command to ask isEnabled
        // about.
        action->setData(int(command));
        connect(action, &QAction::triggered, this, [this, command] { perform(command, m_tree); });
    }
    // States are worked out at each opening, since the selection may have changed since the last
    // one.
    connect(m_menu, &QMenu::aboutToShow, this, [this] {
        for (QAction *action : m_menu->actions())
            action->setEnabled(isEnabled(TableCommand(action->data().toInt()), m_tree));
    });
}

QVEContextsOutline::~QVEContextsOutline()
{
    TableCommandTarget::detach(m_tree);
    delete m_menu;
    // The pane may already have gone with a window it was left in.
    delete m_ownedPane.data();
}

QWidget *QVEContextsOutline::view()
{
    return m_pane;
}

void QVEContextsOutline::connectViewer()
{
    connected();
}

// Opens every group and tells the host the current selection again. It runs when the viewer is
// connected and after each model reset.
void QVEContextsOutline::connected()
{
    // The keyboard stays where it is (the current list): a reload of the contexts does not
    // take it away from what the user types in.
    m_tree->expandAll();
    announceSelection();
}

// Restores the selection noted before the reset, with fallbacks in order: the same context, then
// the context with ID 0, then the first row. For a reset that lost context 12,
// showContextWithID(12) returns false and showContextWithID(0) is tried next.
void QVEContextsOutline::reselectAfterReset()
{
    if (m_selectionBeforeReset == Selection::AllObjects) {
        m_tree->selectionModel()->setCurrentIndex(m_model->index(0, 0), QItemSelectionModel::ClearAndSelect);
        return;
    }
    if (m_selectionBeforeReset == Selection::Context && m_selectedIDBeforeReset
        && showContextWithID(*m_selectedIDBeforeReset))
        return;
    // The context shown before is gone (or nothing was shown yet): the first context, else every object.
    if (!showContextWithID(0))
        m_tree->selectionModel()->setCurrentIndex(m_model->index(0, 0), QItemSelectionModel::ClearAndSelect);
}

void QVEContextsOutline::reselectViewer()
{
    announceSelection();
}

// The one row that stands for the selection: the current row if it is selected, else the first
// selected one. The two can differ, for example after a Ctrl click deselects the current row or a
// right click selects another. Invalid when nothing is selected.
QModelIndex QVEContextsOutline::selectedIndex() const
{
    const QModelIndexList rows = m_tree->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return {};
    const QModelIndex current = m_tree->selectionModel()->currentIndex();
    return rows.contains(current) ? current : rows.constFirst();
}

// Tells the host what to list. With no selection, or on a group of types 1 to 4, it returns early
// and the list keeps what it showed, so browsing the groups does not empty it.
void QVEContextsOutline::announceSelection()
{
    const QModelIndex index = selectedIndex();
    if (!index.isValid())
        return;
    const std::optional<int> type = m_model->groupType(index);
    if (type && *type >= 1)
        return;
    const std::optional<quint32> id = m_model->contextID(index);
    // The universal group has an ID but also a type, so it leaves the button off, as does the row
    // of all objects.
    m_delete->setEnabled(!type && id);
    // The host may leave this callback unset. An empty ID asks for all objects; the universal
    // group sends its own ID.
    if (m_host.showObjectsOfContext)
        m_host.showObjectsOfContext(type == QVEContextsModel::kAllObjects ? std::nullopt : id);
}

std::optional<quint32> QVEContextsOutline::selectedContextID() const
{
    return m_model->contextID(selectedIndex());
}

// Empty when the selected row stands for no context, and also when the store no longer has the
// context that the row names.
std::optional<QVariantMap> QVEContextsOutline::selectedContextDict() const
{
    const std::optional<quint32> id = selectedContextID();
    const auto context = id ? store().contextWithID(*id) : nullptr;
    return context ? std::optional<QVariantMap>(context->dictValue()) : std::nullopt;
}

// Selects the context's row and makes it visible; false, with the selection untouched, when the
// model has no such row. A new selection reaches the host through selectionChanged, so callers
// need not announce it.
bool QVEContextsOutline::showContextWithID(quint32 contextID)
{
    const QModelIndex index = m_model->indexOfContextID(contextID);
    if (!index.isValid())
        return false;
    // The universal context's row is itself a group at the top and has no parent to open.
    if (index.parent().isValid())
        m_tree->expand(index.parent());
    m_tree->scrollTo(index);
    m_tree->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    return true;
}

// A screen point over the row of the given context, matched by address against the store's
// objects. Empty for null, for an object that is not a context in the tree, and for one whose row
// is scrolled out of view or inside a closed group.
std::optional<QPoint> QVEContextsOutline::locationOfObject(const void *object)
{
    if (!object)
        return std::nullopt;
    const QVEContextsManager &store = QVEContextsManager::sharedManager();
    const QRect shown = m_tree->viewport()->rect();
    // The groups' rows, then the contexts under each.
    for (int group = 0; group < m_model->rowCount(); ++group) {
        const QModelIndex groupIndex = m_model->index(group, 0);
        // Row -1 stands for the group row itself, so a group with two contexts is visited as -1,
        // 0, 1. This is how the universal context is found, as its only row is its group.
        for (int row = -1; row < m_model->rowCount(groupIndex); ++row) {
            const QModelIndex index = row < 0 ? groupIndex : m_model->index(row, 0, groupIndex);
            const auto id = m_model->contextID(index);
            if (!id || store.contextWithID(*id).get() != object)
                continue;
            const QRect rect = m_tree->visualRect(index);
            // A row under a closed group has an empty rectangle.
            if (rect.isEmpty() || !shown.intersects(rect))
                continue;
            // Halfway across the viewport and level with the middle of the row: in a viewport 200
            // wide, x is 100 before mapping to the screen.
            return m_tree->viewport()->mapToGlobal(QPoint(shown.width() / 2, rect.center().y()));
        }
    }
    return std::nullopt;
}

QList<quint32> QVEContextsOutline::selectedContextsIDArray() const
{
    QModelIndexList rows = m_tree->selectionModel()->selectedRows();
    // selectedRows follows the order of selection, not of display; sorting by position hands the
    // store the contexts from top to bottom.
    std::sort(rows.begin(), rows.end(), [this](const QModelIndex &a, const QModelIndex &b) {
        return m_tree->visualRect(a).top() < m_tree->visualRect(b).top();
    });
    QList<quint32> ids;
    for (const QModelIndex &index : std::as_const(rows)) {
        // The row of all objects and the groups of types 1 to 4 have no ID and drop out.
        if (const auto id = m_model->contextID(index))
            ids << *id;
    }
    return ids;
}

// Finds the new context through the ID counter: if it stood at 7 before the call and at 8 after,
// the new context is 7. An unchanged counter means nothing was made, and the selection stays.
void QVEContextsOutline::addObject(int type)
{
    const quint32 before = QVContext::currentContextID();
    store().newContextForType(type);
    // The store refuses a second universal context: nothing new to show then.
    if (QVContext::currentContextID() != before)
        showContextWithID(QVContext::currentContextID() - 1);
}

void QVEContextsOutline::delObject()
{
    store().delContextsID(selectedContextsIDArray(), false);
    announceSelection();
}

// The row of all objects does nothing, a group of types 1 to 4 opens or closes, and a context or
// the universal group goes to the editor.
void QVEContextsOutline::doubleClicked(const QModelIndex &index)
{
    const std::optional<int> type = m_model->groupType(index);
    if (type == QVEContextsModel::kAllObjects)
        return;
    if (type && *type >= 1) {
        m_tree->setExpanded(index, !m_tree->isExpanded(index));
        return;
    }
    if (const auto id = m_model->contextID(index))
        store().editContextsID({*id});
}

// ---- Commands ----

bool QVEContextsOutline::isEnabled(TableCommand command, QAbstractItemView *table)
{
    if (table != m_tree)
        return false;
    const QModelIndex index = selectedIndex();
    const std::optional<int> type = m_model->groupType(index);
    // The validity test keeps an empty selection from passing for a context row, which is also
    // recognised by having no group type.
    const bool contextRow = index.isValid() && !type;
    const bool contextOrUniversal = contextRow || type == 0;
    switch (command) {
    case TableCommand::Cut:
    case TableCommand::Clear:
        // The universal context can be copied, exported and edited, but not cut or cleared.
        return contextRow;
    case TableCommand::Copy:
    case TableCommand::Export:
    case TableCommand::Edit:
        return contextOrUniversal;
    default:
        return false;
    }
}

void QVEContextsOutline::perform(TableCommand command, QAbstractItemView *table)
{
    // Asked again here because a command can arrive without the menu having been opened.
    if (!isEnabled(command, table))
        return;
    const QList<quint32> ids = selectedContextsIDArray();
    switch (command) {
    case TableCommand::Cut:
    case TableCommand::Clear:
        // Cut deletes only: the clipboard keeps what it held.
        store().delContextsID(ids, false);
        announceSelection();
        break;
    case TableCommand::Copy:
        // The clipboard takes ownership of the data, so it must not be deleted or reused here.
        QApplication::clipboard()->setMimeData(store().copyContextsID(ids));
        break;
    case TableCommand::Export:
        store().exportContextsID(ids);
        break;
    case TableCommand::Edit:
        store().editContextsID(ids);
        break;
    default:
        break;
    }
}

QMenu *QVEContextsOutline::contextMenu(QContextMenuEvent *, QAbstractItemView *table)
{
    return table == m_tree ? m_menu : nullptr;
}

qova::UndoManager *QVEContextsOutline::undoManager(QAbstractItemView *)
{
    return store().undoManager();
}

// ---- Drops ----

Qt::DropAction QVEContextsOutline::validateDrop(
    const QMimeData *data, const QModelIndex &target, bool onRow, Qt::DropAction sourceOperation) const
{
    if (!data || !target.isValid())
        return Qt::IgnoreAction;
    const std::optional<int> type = m_model->groupType(target);
    if (const DroppedKind *kind = droppedKind(data)) {
        // Of the group rows, only the universal one takes objects, and only when the drop is on
        // the row: type 0 on the row passes, while type 0 between rows, type 2 and the row of all
        // objects are refused.
        if (type && !(*type == 0 && onRow))
            return Qt::IgnoreAction;
        if (!type && !onRow)
            return Qt::IgnoreAction;
        // The context whose objects are shown already holds them.
        if (target == selectedIndex())
            return Qt::IgnoreAction;
        // Objects whose editing window is open keep their contexts: a drop of only those would
        // change nothing.
        const QList<QVEMainObject *> objects = droppedObjects(data, *kind);
        // Also true for an empty list, so a drag whose entries match no stored object is refused
        // too. One object not being edited is enough to let the whole drop through.
        if (std::none_of(objects.cbegin(), objects.cend(), [](QVEMainObject *object) { return !object->isEditing(); }))
            return Qt::IgnoreAction;
        return sourceOperation;
    }
    // Files go to a group of types 1 to 4, on the row or between rows, since the group supplies
    // the new context's type. The answer is a copy whatever the source proposes, so the source is
    // not asked to remove its files.
    if (type && *type >= 1 && data->hasUrls() && !droppedFiles(data).isEmpty())
        return Qt::CopyAction;
    return Qt::IgnoreAction;
}

// Applies a drop and returns whether anything was taken. Objects are tied to the target context; a
// file becomes a new context of the target group's type. It does not repeat the checks on editing
// or on the selected row, so validateDrop must have run first.
bool QVEContextsOutline::acceptDrop(const QMimeData *data, const QModelIndex &target, Qt::DropAction operation)
{
    const std::optional<int> type = m_model->groupType(target);
    if (const DroppedKind *kind = droppedKind(data)) {
        const std::optional<quint32> targetID = m_model->contextID(target);
        const auto targetContext = targetID ? store().contextWithID(*targetID) : nullptr;
        if (!targetContext)
            return false;
        const bool copy = operation == Qt::CopyAction;
        // Read before the loop and before the selection moves: this is the context the objects are
        // dragged out of. It is empty when all objects are shown, and a move then only adds the
        // target.
        const std::optional<quint32> shownID = selectedContextID();
        const auto shown = shownID ? store().contextWithID(*shownID) : nullptr;
        for (QVEMainObject *object : droppedObjects(data, *kind)) {
            // Added before the shown context is removed, so a moved object gains its new context
            // before it loses the old one.
            object->addAuxObjects({targetContext.get()});
            if (!copy && shown)
                object->removeAuxObjects({shown.get()});
        }
        // After a move the list follows the objects to their new context; after a copy it stays
        // where it was.
        if (!copy)
            showContextWithID(*targetID);
        return true;
    }
    if (!type || *type < 1)
        return false;
    const QStringList files = droppedFiles(data);
    if (files.isEmpty())
        return false;
    // Only the first file counts.
    const QString name = contextNameForFile(files.constFirst());
    if (name.isEmpty())
        return false;
    QVariantMap dictionary = QVContext::newDataForType(*type);
    dictionary[QStringLiteral("contextname")] = name;
    // Replaces the whole parameter map that newDataForType may have given, rather than adding to
    // it. The same name serves as the context's title and as the application it refers to.
    dictionary[QStringLiteral("contextparams")] = QVariantMap {{QStringLiteral("contextactivatedapplication"), name}};
    store().addContextObject(dictionary);
    store().updateContexts();
    store().reloadContexts();
    return true;
}

Qt::DropAction QVEContextsOutline::validateDropAt(
    const QMimeData *data, const QVEDropPlace &place, Qt::DropAction source)
{
    return validateDrop(data, place.index, place.onRow, source);
}

// Whether the drop was on the row or between rows is not passed on: it only matters to validation,
// which has already settled it.
bool QVEContextsOutline::acceptDropAt(const QMimeData *data, const QVEDropPlace &place, Qt::DropAction operation)
{
    return acceptDrop(data, place.index, operation);
}

QStringList QVEContextsOutline::acceptedTypes() const
{
    return m_model->mimeTypes();
}

// Tries the desktop entry's application first, then the ".app" rule, then the plain file name. A
// desktop entry that names no application falls through and gives its own file name, such as
// "tool.desktop". A path without a last part, such as "/", gives an empty name, which acceptDrop
// refuses.
QString QVEContextsOutline::contextNameForFile(const QString &path)
{
    const QFileInfo file(path);
    // A folder whose name ends in ".desktop" is not read as an entry.
    if (file.isFile() && file.suffix() == QLatin1String("desktop")) {
        const QString application = DesktopApplications::applicationNameOfDesktopEntry(path);
        if (!application.isEmpty())
            return application;
    }
    // Only the last suffix goes: "My.Tool.app" gives "My.Tool".
    if (file.suffix() == QLatin1String("app"))
        return file.completeBaseName();
    return file.fileName();
}

bool QVEContextsOutline::eventFilter(QObject *watched, QEvent *event)
{
    // Compared, not asked of the tree: the viewport is still sending events while the tree is
    // half destroyed.
    if (watched != m_treeViewport)
        return QObject::eventFilter(watched, event);
    // Returning true stops the event here, so the tree's own drag handling does not act on it as
    // well.
    if (handleDragEvent(m_tree, event))
        return true;
    return QObject::eventFilter(watched, event);
}
