/*
 * Keeps a two-level tree of object IDs, with one sorted list per type and a list of the types that
 * have a top row. The view's questions are answered from these lists, while types and names come
 * from the subclass. Additions and removals are patched in row by row; a changed type falls back
 * to a full reload. Both lists must change inside the same begin and end calls, or the row counts
 * would disagree with what the views were told.
 */
#include "QVEGroupedIDsModel.h"

#include <QVEImages.h>

#include <QLoggingCategory>
#include <algorithm>

Q_DECLARE_LOGGING_CATEGORY(lcEditorLists)

namespace {

constexpr quintptr kTopRow = 0;

} // namespace

// The groups start empty: loading them calls pure virtual functions, which exist only once the
// subclass is under construction, so the subclass has to call reloadRows() itself.
QVEGroupedIDsModel::QVEGroupedIDsModel(Shape shape, QObject *parent)
    : QVEStoreTreeModel(parent)
    , m_shape(shape)
    , m_groups(shape.types)
{
}

void QVEGroupedIDsModel::sortGroup(QList<quint32> &group) const
{
    std::stable_sort(group.begin(), group.end(), [this](quint32 a, quint32 b) { return nameLess(a, b); });
}

// The binary search needs the group to be sorted by the names as they are now; it gives the first
// row whose name is not less than the new one's.
int QVEGroupedIDsModel::insertionRow(int type, quint32 id) const
{
    const auto &group = m_groups.at(type);
    return int(std::lower_bound(group.begin(), group.end(), id, [this](quint32 a, quint32 b) { return nameLess(a, b); })
        - group.begin());
}

void QVEGroupedIDsModel::rebuildTop()
{
    m_top.clear();
    if (m_shape.allObjectsRow)
        m_top << kAllObjects;
    // Going up through the types keeps m_top in ascending order, with kAllObjects (-1) in front.
    // The search for a place in addIDs() relies on this.
    for (int type = 0; type < m_groups.size(); ++type) {
        if (!m_groups.at(type).isEmpty())
            m_top << type;
    }
}

// Searches the model's own lists and not the store, so an object can still be found and removed
// after the store has dropped it.
std::optional<int> QVEGroupedIDsModel::typeOfObject(quint32 id) const
{
    for (int type = 0; type < m_groups.size(); ++type) {
        if (m_groups.at(type).contains(id))
            return type;
    }
    return std::nullopt;
}

void QVEGroupedIDsModel::addIDs(const QList<quint32> &ids)
{
    for (quint32 id : ids) {
        const std::optional<int> stored = storedType(id);
        // Skips an ID the store does not know and one that already has its place, so a repeated
        // notice adds no second row.
        if (!stored || typeOfObject(id)) {
            qCDebug(lcEditorLists, "%s: no new object %u to add", metaObject()->className(), id);
            continue;
        }
        const int type = *stored;
        if (type < 0 || type >= m_groups.size())
            continue;
        auto &group = m_groups[type];
        if (group.isEmpty()) {
            // With m_top holding -1, 0 and 3, a first object of type 2 stops the walk at position
            // 2, before type 3.
            int at = 0;
            while (at < m_top.size() && m_top.at(at) < type)
                ++at;
            beginInsertRows({}, at, at);
            group.append(id);
            rebuildTop();
            endInsertRows();
        } else if (!hasRows(type)) {
            group.append(id); // a flat group has one row whatever it holds
        } else {
            const int row = insertionRow(type, id);
            beginInsertRows(groupIndex(type), row, row);
            group.insert(row, id);
            endInsertRows();
            // The group's text holds its object count, so its row must be painted again as well.
            const QModelIndex groupRow = groupIndex(type);
            Q_EMIT dataChanged(groupRow, groupRow);
        }
    }
}

void QVEGroupedIDsModel::removeIDs(const QList<quint32> &ids)
{
    for (quint32 id : ids) {
        const std::optional<int> type = typeOfObject(id);
        if (!type)
            continue;
        auto &group = m_groups[*type];
        if (group.size() == 1) {
            // The position has to be read before rebuildTop() takes the type out of m_top.
            const int at = int(m_top.indexOf(*type));
            beginRemoveRows({}, at, at);
            group.clear();
            rebuildTop();
            endRemoveRows();
        } else if (!hasRows(*type)) {
            group.removeOne(id);
        } else {
            const int row = int(group.indexOf(id));
            beginRemoveRows(groupIndex(*type), row, row);
            group.removeAt(row);
            endRemoveRows();
            const QModelIndex groupRow = groupIndex(*type);
            Q_EMIT dataChanged(groupRow, groupRow);
        }
    }
}

void QVEGroupedIDsModel::resortRows()
{
    for (int type = 0; type < m_groups.size(); ++type) {
        for (quint32 id : std::as_const(m_groups.at(type))) {
            // For an object that has left the store the value is nullopt, which differs from every
            // type, so one test catches both cases.
            if (storedType(id) != type) {
                reloadRows();
                return;
            }
        }
    }
    // This signal goes out before the persistent indexes are read, because listeners may create
    // more of them in answer to it.
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    QList<std::pair<quintptr, quint32>> keys;
    // Notes what each index stands for, since its row number means nothing after the sort: the
    // type for a top row, the object's ID for the others. The type -1 passes through quint32 as
    // 4294967295 and is turned back by int(key) below.
    for (const QModelIndex &index : before) {
        const quintptr group = index.internalId();
        keys.append(
            {group, group == kTopRow ? quint32(m_top.value(index.row())) : m_groups.at(group - 1).value(index.row())});
    }
    for (QList<quint32> &group : m_groups)
        sortGroup(group);
    QModelIndexList after;
    for (qsizetype i = 0; i < before.size(); ++i) {
        const auto [group, key] = keys.at(i);
        const int row = group == kTopRow ? int(m_top.indexOf(int(key))) : int(m_groups.at(group - 1).indexOf(key));
        // A row that cannot be found becomes an invalid index instead of being left out, because
        // both lists must match entry by entry.
        after << (row < 0 ? QModelIndex() : createIndex(row, before.at(i).column(), group));
    }
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void QVEGroupedIDsModel::reloadRows()
{
    beginResetModel();
    for (auto &group : m_groups)
        group.clear();
    for (quint32 id : storedIDs()) {
        const std::optional<int> type = storedType(id);
        // Objects whose type lies outside the groups get no row: with 8 types, only 0 to 7 are
        // shown.
        if (type && *type >= 0 && *type < m_groups.size())
            m_groups[*type].append(id);
    }
    for (auto &group : m_groups)
        sortGroup(group);
    rebuildTop();
    endResetModel();
}

QModelIndex QVEGroupedIDsModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column < 0 || column >= columnCount() || row < 0)
        return {};
    if (!parent.isValid())
        return row < m_top.size() ? createIndex(row, column, kTopRow) : QModelIndex();
    const std::optional<int> type = groupType(parent);
    if (!type || !hasRows(*type) || row >= m_groups.at(*type).size())
        return {};
    // The internal ID names the type and not the group's row, so a child finds its parent even
    // after other groups have appeared above it. For type 3 it is 4, and parent() takes the 1 off
    // again.
    return createIndex(row, column, quintptr(*type + 1));
}

QModelIndex QVEGroupedIDsModel::parent(const QModelIndex &child) const
{
    if (!child.isValid() || child.internalId() == kTopRow)
        return {};
    return groupIndex(int(child.internalId()) - 1);
}

int QVEGroupedIDsModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return int(m_top.size());
    // By the convention of Qt's models, only the first column has children.
    if (parent.column() != 0)
        return 0;
    const std::optional<int> type = groupType(parent);
    return type && hasRows(*type) ? int(m_groups.at(*type).size()) : 0;
}

bool QVEGroupedIDsModel::hasChildren(const QModelIndex &parent) const
{
    return rowCount(parent) > 0;
}

std::optional<int> QVEGroupedIDsModel::groupType(const QModelIndex &index) const
{
    // The row is checked against m_top too, so an outdated index gives nullopt instead of a read
    // past the end.
    if (!index.isValid() || index.model() != this || index.internalId() != kTopRow || index.row() >= m_top.size())
        return std::nullopt;
    return m_top.at(index.row());
}

QModelIndex QVEGroupedIDsModel::groupIndex(int type) const
{
    const int at = int(m_top.indexOf(type));
    return at < 0 ? QModelIndex() : createIndex(at, 0, kTopRow);
}

std::optional<quint32> QVEGroupedIDsModel::objectID(const QModelIndex &index) const
{
    if (!index.isValid() || index.model() != this)
        return std::nullopt;
    if (index.internalId() == kTopRow) {
        const std::optional<int> type = groupType(index);
        // The default flatType of -2 matches neither a real type nor kAllObjects, so without a
        // flat group the list is not read here.
        if (type && *type == m_shape.flatType && !m_groups.at(*type).isEmpty())
            return m_groups.at(*type).constFirst();
        return std::nullopt;
    }
    const auto &group = m_groups.at(index.internalId() - 1);
    if (index.row() >= group.size()) {
        qCWarning(lcEditorLists, "%s: row %d outside its group", metaObject()->className(), index.row());
        return std::nullopt;
    }
    return group.at(index.row());
}

QModelIndex QVEGroupedIDsModel::indexOfID(quint32 id) const
{
    const std::optional<int> type = typeOfObject(id);
    if (!type)
        return {};
    if (!hasRows(*type))
        return groupIndex(*type);
    return createIndex(int(m_groups.at(*type).indexOf(id)), 0, quintptr(*type + 1));
}

QVariant QVEGroupedIDsModel::groupData(int type, int role, const QString &name, const QString &imageName) const
{
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return QStringLiteral("%1 (%2)").arg(name).arg(groupSize(type));
    case Qt::FontRole:
        return boldFont();
    case Qt::DecorationRole:
        return QVEImages::iconWithName(imageName);
    default:
        return {};
    }
}
