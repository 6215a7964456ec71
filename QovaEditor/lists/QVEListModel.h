#pragma once

#include <QSortFilterProxyModel>
#include <memory>
#include <optional>
#include <vector>

class QVEListKind;
class QVEMainObject;
class QVEObjectListModel;

/// The rows a list shows: the store's objects (QVEObjectListModel, which follows the store's row
/// signals) limited to one context or not, then to the names containing the search text
/// (ignoring case), sorted on one column. The row count is the number of matches.
///
/// Sorting: values of the sort column compare by their type (texts literally and with case,
/// numbers by value); equal values, and the name column, compare names ignoring case; the
/// descending order reverses both. Changes of the store reach the rows one by one (no reset).
///
/// It is also the table's side of dragging: rows go out as the kind's format. Drops never reach
/// the model: the list viewer's drop target (on the table's viewport) validates and takes them.
class QVEListModel : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    QVEListModel(const QVEListKind &kind, QObject *parent = nullptr);
    ~QVEListModel() override;

    const QVEListKind &kind() const { return m_kind; }
    QVEObjectListModel *objects() const { return m_objects; }

    /// Only the objects with a reference to that context (nullopt: all objects).
    void setContextFilter(std::optional<quint32> contextID);
    std::optional<quint32> contextFilter() const { return m_context; }
    void setSearchText(const QString &text);
    QString searchText() const { return m_search; }

    /// The object shown at a row; null with a log line for a row outside the shown rows.
    QVEMainObject *objectAtRow(int row) const;
    std::optional<quint32> objectIDAtRow(int row) const;
    /// The shown row of the object with that ID; -1 when it is not shown.
    int rowOfObjectID(quint32 id) const;

    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    Qt::DropActions supportedDragActions() const override;
    Qt::DropActions supportedDropActions() const override;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
    // What a row sorts by, made once per row and column until the rows or their values change:
    // a sort compares each row many times. Kept by pointer, so that rows put in or taken out
    // move pointers, not keys.
    struct SortKey
    {
        bool shown = false; ///< the row has an object
        QVariant value;
        QString name;
    };
    const SortKey &sortKey(int sourceRow, int column) const;
    void forgetSortKeys() { m_sortKeys.clear(); }

    const QVEListKind &m_kind;
    QVEObjectListModel *m_objects;
    std::optional<quint32> m_context;
    QString m_search;
    mutable std::vector<std::unique_ptr<SortKey>> m_sortKeys;
    mutable int m_sortKeysColumn = -1;
};
