/*
 * Sorts and filters a kind's objects for a list view, as a proxy over a model of the store's rows.
 * filterAcceptsRow() keeps the rows that pass both the context and the search, and lessThan()
 * orders them by keys that sortKey() makes on demand and keeps per source row. The handlers set up
 * in the constructor keep those keys in step with the source. Row numbers come in two kinds:
 * objectAtRow(), objectIDAtRow() and rowOfObjectID() deal in shown rows, the filter and the keys
 * in source rows.
 */
#include "QVEListModel.h"

#include "QVEListKind.h"
#include "QVEObjectsViewer.h"

#include <QVEMainObject.h>
#include <QVEObjectListModel.h>
#include <QVEPasteboard.h>
#include <QVEStore.h>
#include <QVEStrings.h>
#include <algorithm>

#include <QLoggingCategory>
#include <QMimeData>

Q_LOGGING_CATEGORY(lcEditorLists, "qova.editor.lists")

namespace {

bool holdsContext(const QVEMainObject &object, quint32 contextID)
{
    for (const QVariant &reference : object.contextsDictArray()) {
        bool ok = false;
        // An entry without this key, or with a value that is no number, leaves ok false, so it
        // can't pass for context 0.
        const quint32 id = reference.toMap().value(QStringLiteral("cutcontextID")).toUInt(&ok);
        if (ok && id == contextID)
            return true;
    }
    return false;
}

// -1, 0, 1 as the values order: texts literally, numbers by value.
int compareValues(const QVariant &a, const QVariant &b)
{
    // One text is enough to compare both as texts: 10 then comes before "9", and "Zoo" before
    // "apple" because capitals have lower codes.
    if (a.typeId() == QMetaType::QString || b.typeId() == QMetaType::QString) {
        const int c = QString::compare(a.toString(), b.toString(), Qt::CaseSensitive);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    const double x = a.toDouble();
    const double y = b.toDouble();
    return x < y ? -1 : (x > y ? 1 : 0);
}

} // namespace

QVEListModel::QVEListModel(const QVEListKind &kind, QObject *parent)
    : QSortFilterProxyModel(parent)
    , m_kind(kind)
    , m_objects(new QVEObjectListModel(&kind.store(), this))
{
    // Connected before the proxy's own connections: the keys follow the rows before it sorts
    // again. Rows put in or taken out move the other rows' keys along (a deletion undone puts
    // rows back one run at a time, and each run is sorted in among keys already made); changed
    // rows forget their own keys; anything else forgets them all.
    connect(m_objects, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &parent, int first, int last) {
        // The rows are already in when this runs: 10 keys and new rows 3 to 4 must match a count
        // of 12. Any other sum means there was no full set of keys to move along.
        if (parent.isValid() || m_sortKeys.size() + size_t(last - first + 1) != size_t(m_objects->rowCount()))
            return forgetSortKeys();
        // Empty slots, which sortKey() fills when a comparison first needs them. They are moved in
        // because a unique_ptr can't be copied.
        std::vector<std::unique_ptr<SortKey>> added(size_t(last - first + 1));
        m_sortKeys.insert(
            m_sortKeys.begin() + first, std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
    });
    connect(m_objects, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex &parent, int first, int last) {
        if (parent.isValid() || m_sortKeys.size() != size_t(m_objects->rowCount()) + size_t(last - first + 1))
            return forgetSortKeys();
        // Qt's last row is part of the range, while erase() stops before its end, hence the + 1.
        m_sortKeys.erase(m_sortKeys.begin() + first, m_sortKeys.begin() + last + 1);
    });
    connect(m_objects, &QAbstractItemModel::dataChanged, this,
        [this](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
            if (m_sortKeys.size() != size_t(m_objects->rowCount()) || !topLeft.isValid() || !bottomRight.isValid())
                return forgetSortKeys();
            // A key holds the sorted column's value and the name (column 0): a change in other
            // columns leaves it as it is.
            if (topLeft.column() > 0
                && (m_sortKeysColumn < topLeft.column() || m_sortKeysColumn > bottomRight.column()))
                return;
            // Empties the slots but keeps their places, so the next comparisons rebuild only these
            // rows' keys.
            for (int row = std::max(0, topLeft.row()); row <= bottomRight.row() && size_t(row) < m_sortKeys.size();
                 ++row)
                m_sortKeys[size_t(row)].reset();
        });
    // Forgetting on both sides of a change also discards keys that a comparison may have made
    // between the two signals.
    connect(m_objects, &QAbstractItemModel::rowsAboutToBeMoved, this, &QVEListModel::forgetSortKeys);
    connect(m_objects, &QAbstractItemModel::rowsMoved, this, &QVEListModel::forgetSortKeys);
    connect(m_objects, &QAbstractItemModel::layoutAboutToBeChanged, this, &QVEListModel::forgetSortKeys);
    connect(m_objects, &QAbstractItemModel::layoutChanged, this, &QVEListModel::forgetSortKeys);
    connect(m_objects, &QAbstractItemModel::modelAboutToBeReset, this, &QVEListModel::forgetSortKeys);
    connect(m_objects, &QAbstractItemModel::modelReset, this, &QVEListModel::forgetSortKeys);
    // Qt runs slots in the order they were connected, and the proxy connects its own here, so this
    // call has to stay below the handlers.
    setSourceModel(m_objects);
    setDynamicSortFilter(true);
    setSortRole(QVEObjectListModel::SortKeyRole);
}

QVEListModel::~QVEListModel() = default;

void QVEListModel::setContextFilter(std::optional<quint32> contextID)
{
    if (contextID == m_context)
        return;
    m_context = contextID;
    invalidateRowsFilter();
}

void QVEListModel::setSearchText(const QString &text)
{
    if (text == m_search)
        return;
    m_search = text;
    invalidateRowsFilter();
}

bool QVEListModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    if (sourceParent.isValid())
        return false;
    // The source row is used as the store's row number as it stands, so the source model must keep
    // the store's order.
    const QVEMainObject *object = m_objects->store()->mainObjectAtRow(sourceRow);
    if (!object)
        return false;
    if (m_context && !holdsContext(*object, *m_context))
        return false;
    // A match anywhere in the name counts, in either case: "MEN" finds "Documents".
    return m_search.isEmpty() || object->nameValue().contains(m_search, Qt::CaseInsensitive);
}

const QVEListModel::SortKey &QVEListModel::sortKey(int sourceRow, int column) const
{
    const size_t rows = size_t(m_objects->rowCount());
    // A key holds one column's value and is found by source row alone, so another column or
    // another row count makes the whole set useless.
    if (column != m_sortKeysColumn || m_sortKeys.size() != rows) {
        m_sortKeys.clear();
        m_sortKeys.resize(rows);
        m_sortKeysColumn = column;
    }
    static const SortKey none;
    if (sourceRow < 0 || size_t(sourceRow) >= rows)
        return none;
    std::unique_ptr<SortKey> &key = m_sortKeys[size_t(sourceRow)];
    if (!key) {
        key = std::make_unique<SortKey>();
        if (const QVEMainObject *object = m_objects->store()->mainObjectAtRow(sourceRow)) {
            key->shown = true;
            if (column > 0)
                key->value = object->listCell(column, false).sortKey;
            key->name = object->nameValue();
        }
    }
    return *key;
}

bool QVEListModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    const int column = left.column();
    // Both calls name the same column, so the second can't clear the key that a refers to.
    const SortKey &a = sortKey(left.row(), column);
    const SortKey &b = sortKey(right.row(), column);
    // A row without an object comes before a row with one; two such rows give false both ways, as
    // a sort needs for equals.
    if (!a.shown || !b.shown)
        return b.shown;
    if (column > 0) {
        const int c = compareValues(a.value, b.value);
        if (c != 0)
            return c < 0;
    }
    return QVEStore::compareIgnoringCase(a.name, b.name) < 0;
}

QVEMainObject *QVEListModel::objectAtRow(int row) const
{
    if (row < 0 || row >= rowCount()) {
        qCWarning(lcEditorLists, "QVEObjectsViewer: row %d outside the %d rows shown in %s", row, rowCount(),
            qPrintable(m_kind.nameDefault));
        return nullptr;
    }
    // Sorting and filtering make the shown row differ from the source row, hence the mapping
    // before the store is asked.
    return m_objects->store()->mainObjectAtRow(mapToSource(index(row, 0)).row());
}

std::optional<quint32> QVEListModel::objectIDAtRow(int row) const
{
    if (const QVEMainObject *object = objectAtRow(row))
        return object->IDValue();
    return std::nullopt;
}

int QVEListModel::rowOfObjectID(quint32 id) const
{
    const QModelIndex source = m_objects->indexOfObjectID(id);
    // An object hidden by the filter also gives -1, the row of an invalid index.
    return source.isValid() ? mapFromSource(source).row() : -1;
}

QVariant QVEListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= int(m_kind.columns.size()))
        return QSortFilterProxyModel::headerData(section, orientation, role);
    const QVEListColumnView &column = m_kind.columns[size_t(section)];
    if (role == Qt::DisplayRole)
        return QVEStrings::localized(column.titleKey, column.titleDefault);
    if (role == Qt::UserRole)
        return column.identifier;
    return QSortFilterProxyModel::headerData(section, orientation, role);
}

Qt::ItemFlags QVEListModel::flags(const QModelIndex &index) const
{
    const Qt::ItemFlags flags = QSortFilterProxyModel::flags(index) & ~Qt::ItemIsEditable;
    // An invalid index stands for the list's root, and its drop flag is what lets Qt offer drops
    // between rows.
    return index.isValid() ? flags | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled : flags | Qt::ItemIsDropEnabled;
}

QStringList QVEListModel::mimeTypes() const
{
    QStringList types = m_kind.objectTypes;
    types << QVEPasteboard::kLauncherType << QVEPasteboard::kContextType << QStringLiteral("text/uri-list");
    return types;
}

QMimeData *QVEListModel::mimeData(const QModelIndexList &indexes) const
{
    QList<int> rows;
    // The selection can hold an index for each column, so a row of five columns may come five
    // times; it is kept once.
    for (const QModelIndex &index : indexes) {
        if (index.isValid() && !rows.contains(index.row()))
            rows.append(index.row());
    }
    // Puts the dictionaries in the order shown, whatever the order of selection.
    std::sort(rows.begin(), rows.end());
    QVariantList dictionaries;
    for (int row : std::as_const(rows)) {
        if (const QVEMainObject *object = objectAtRow(row))
            dictionaries.append(object->dictValue());
    }
    return QVEPasteboard::mimeDataWithDictionaries(m_kind.dragType, m_kind.dragKey, dictionaries);
}

Qt::DropActions QVEListModel::supportedDragActions() const
{
    return Qt::CopyAction | Qt::MoveAction;
}

Qt::DropActions QVEListModel::supportedDropActions() const
{
    // Links are taken for drops only; drags from this list don't offer them.
    return Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
}
