/*
 * Presents one store as a Qt table, with a row per object and a column per list column. Rows are
 * read live from the store, so its signals are relayed to Qt's begin and end calls around each
 * change. Cell contents come from the object's listCell(). Changes in other stores refresh the
 * columns that show their objects, and a reorder carries persistent indexes over by object ID.
 */
#include "QVEObjectListModel.h"

#include "QVEImages.h"
#include "QVEMainObject.h"
#include "QVEStore.h"
#include "QVEditorLog.h"

// The column count is read once here, so the store's columns must be settled before the model is
// made. Without a store the model stays empty and connects to nothing.
QVEObjectListModel::QVEObjectListModel(QVEStore *store, QObject *parent)
    : QAbstractTableModel(parent)
    , m_store(store)
    , m_columns(store ? int(store->listColumns().size()) : 0)
{
    if (!m_store)
        return;
    const auto &columns = m_store->listColumns();
    for (int column = 0; column < m_columns; ++column) {
        if (!columns[size_t(column)].showsOthers)
            continue;
        // Only the outer bounds are kept: if columns 1 and 3 show other objects, the range is 1 to
        // 3 and column 2 is refreshed along with them.
        if (m_firstOthers < 0)
            m_firstOthers = column;
        m_lastOthers = column;
    }
    followStore();
}

void QVEObjectListModel::followStore()
{
    // Qt needs each begin call before the rows change and its end call after, so the store must
    // emit these signals in pairs around the change.
    QVEStoreSignals *rows = m_store->rowSignals();
    connect(rows, &QVEStoreSignals::rowsAboutToBeInserted, this,
        [this](int first, int last) { beginInsertRows({}, first, last); });
    connect(rows, &QVEStoreSignals::rowsInserted, this, [this] { endInsertRows(); });
    connect(rows, &QVEStoreSignals::rowsAboutToBeRemoved, this,
        [this](int first, int last) { beginRemoveRows({}, first, last); });
    connect(rows, &QVEStoreSignals::rowsRemoved, this, [this] { endRemoveRows(); });
    // The destination is passed on unchanged, so it must follow Qt's convention: the row to insert
    // before, counted before the move. Moving rows 1 and 2 in front of row 5 passes 5.
    connect(rows, &QVEStoreSignals::rowsAboutToBeMoved, this,
        [this](int first, int last, int destination) { beginMoveRows({}, first, last, {}, destination); });
    connect(rows, &QVEStoreSignals::rowsMoved, this, [this] { endMoveRows(); });
    connect(rows, &QVEStoreSignals::aboutToBeReordered, this, &QVEObjectListModel::aboutToBeReordered);
    connect(rows, &QVEStoreSignals::reordered, this, &QVEObjectListModel::reordered);
    connect(rows, &QVEStoreSignals::aboutToBeReset, this, [this] { beginResetModel(); });
    connect(rows, &QVEStoreSignals::reset, this, [this] { endResetModel(); });
    connect(rows, &QVEStoreSignals::objectChanged, this, &QVEObjectListModel::objectChanged);
    if (m_firstOthers < 0)
        return;
    for (QVObjectFiles::Kind kind : QVObjectFiles::kinds()) {
        QVEStore *other = QVEStore::storeForKind(kind);
        // The model's own store is skipped, since its changes already arrive through the
        // connections above.
        if (!other || other == m_store)
            continue;
        QVEStoreSignals *otherRows = other->rowSignals();
        connect(otherRows, &QVEStoreSignals::objectChanged, this, &QVEObjectListModel::othersChanged);
        // Once per change of the other store, not once per run of rows it inserted or removed.
        connect(otherRows, &QVEStoreSignals::rowsChanged, this, &QVEObjectListModel::othersChanged);
        connect(otherRows, &QVEStoreSignals::reset, this, &QVEObjectListModel::othersChanged);
    }
}

void QVEObjectListModel::othersChanged()
{
    // Which rows refer to the changed object is not known here, so all of them are refreshed. An
    // empty list has no last row to name.
    const int rows = rowCount();
    if (rows > 0)
        Q_EMIT dataChanged(index(0, m_firstOthers), index(rows - 1, m_lastOthers));
}

int QVEObjectListModel::rowOfObjectID(quint32 id) const
{
    return m_store ? m_store->rowOfObjectID(id) : -1;
}

QModelIndex QVEObjectListModel::indexOfObjectID(quint32 id, int column) const
{
    const int row = rowOfObjectID(id);
    return row < 0 ? QModelIndex() : index(row, column);
}

int QVEObjectListModel::rowCount(const QModelIndex &parent) const
{
    // The table is flat: a valid parent is a cell, and cells have no children.
    return parent.isValid() || !m_store ? 0 : m_store->objectCount();
}

int QVEObjectListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_columns;
}

QVariant QVEObjectListModel::data(const QModelIndex &index, int role) const
{
    if (!m_store || !index.isValid() || index.column() >= m_columns)
        return {};
    if (role != Qt::DisplayRole && role != Qt::DecorationRole && role != SortKeyRole && role != ObjectIDRole)
        return {};
    // The store logs a row outside it.
    const QVEMainObject *object = m_store->mainObjectAtRow(index.row());
    if (!object)
        return {};
    // Answered before listCell() so that an ID lookup builds no cell.
    if (role == ObjectIDRole)
        return QVariant::fromValue(object->IDValue());
    // Images are requested only for decoration, which keeps sorting and filtering on text cheap.
    QVEListCell cell = object->listCell(index.column(), role == Qt::DecorationRole);
    switch (role) {
    case Qt::DisplayRole:
        return cell.text;
    case Qt::DecorationRole:
        // A named icon wins over the image pair, and the pair over the single image.
        if (!cell.imageName.isEmpty())
            return QVEImages::iconWithName(cell.imageName);
        if (!cell.doubleImage.isNull())
            return QVEImages::sharpIcon(cell.image, cell.doubleImage);
        return cell.image.isNull() ? QVariant() : QVariant(cell.image);
    default:
        return cell.sortKey;
    }
}

QVariant QVEObjectListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || !m_store || section < 0 || section >= m_columns)
        return {};
    return m_store->listColumns()[size_t(section)].identifier;
}

void QVEObjectListModel::objectChanged(quint32 id)
{
    const int row = rowOfObjectID(id);
    if (row < 0) {
        qCDebug(lcEditorStores, "QVEObjectListModel: object %u changed but is not in %s", id,
            qPrintable(m_store->className()));
        return;
    }
    Q_EMIT dataChanged(index(row, 0), index(row, qMax(m_columns - 1, 0)));
}

void QVEObjectListModel::aboutToBeReordered()
{
    // Emitted before the indexes are collected, because listeners may create persistent indexes in
    // response and those must be carried over too.
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    m_persistentBefore = persistentIndexList();
    m_persistentIDs.clear();
    m_persistentIDs.reserve(m_persistentBefore.size());
    // The store still has its old order here, so rows can be turned into IDs; a row without one is
    // noted as 0.
    for (const QModelIndex &index : std::as_const(m_persistentBefore))
        m_persistentIDs << m_store->objectIDAtRow(index.row()).value_or(0);
}

void QVEObjectListModel::reordered()
{
    QModelIndexList after;
    after.reserve(m_persistentBefore.size());
    for (qsizetype i = 0; i < m_persistentBefore.size(); ++i) {
        const int row = m_store->rowOfObjectID(m_persistentIDs.at(i));
        // An index on ID 7 at row 0 moves to row 3 if the store now has 7 there, keeping its
        // column. An ID no longer found gives an invalid index.
        after << (row < 0 ? QModelIndex() : index(row, m_persistentBefore.at(i).column()));
    }
    changePersistentIndexList(m_persistentBefore, after);
    m_persistentBefore.clear();
    m_persistentIDs.clear();
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
