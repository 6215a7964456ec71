#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QPointer>

class QVEStore;

/// One table model for the list of any store of main objects (shortcuts, menus, palettes): one
/// row per object in store order, the columns the store's objects answer (QVEStore::listColumns,
/// QVEMainObject::listCell). It follows the store's row signals, so an insertion, a removal, a
/// move or a change of one object touches only its rows: selections and scrolling of the views
/// above it stay; only a reset of the store resets it. Sorting and filtering belong to a proxy
/// above it (sort keys under SortKeyRole). A change in another store (an action renamed, a menu
/// that now uses a shortcut) refreshes the columns that show other objects, for every row.
///
/// The model holds no object: it asks the store at each call, by row, so nothing it keeps can
/// outlive what the store frees. Main thread only.
class QVEObjectListModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Role : int {
        /// The value the column sorts on (null when the column does not sort).
        SortKeyRole = Qt::UserRole + 1,
        /// The object's ID (quint32).
        ObjectIDRole,
    };

    explicit QVEObjectListModel(QVEStore *store, QObject *parent = nullptr);

    QVEStore *store() const { return m_store; }
    /// The row of the object with that ID; -1 when none.
    int rowOfObjectID(quint32 id) const;
    QModelIndex indexOfObjectID(quint32 id, int column = 0) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    /// Display: the column's text; decoration: its image; SortKeyRole, ObjectIDRole. A row
    /// outside the store gives an empty value and a log line.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    /// The column's identifier ("name", "commands", ...), horizontally.
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    void followStore();
    void objectChanged(quint32 id);
    void othersChanged();
    void aboutToBeReordered();
    void reordered();

    QVEStore *m_store = nullptr;
    int m_columns = 0;
    // The first and last of the columns that show other objects; -1 when none.
    int m_firstOthers = -1;
    int m_lastOthers = -1;
    // While the store reorders: the IDs under the persistent indexes.
    QModelIndexList m_persistentBefore;
    QList<quint32> m_persistentIDs;
};
