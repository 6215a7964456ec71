#pragma once

#include "QVEStoreTreeModel.h"

#include <QList>
#include <optional>

/// The outlines that show a store's objects by ID in groups, one group per object type: the top
/// rows are the groups that have objects, in type order (after a row for all objects when asked
/// for), each over its objects sorted by name. A group appears with its first object and goes
/// with its last. One group may be flat: its top row stands for its object, which has no row of
/// its own. Top rows carry 0 as internal ID, an object's row its group's type + 1.
class QVEGroupedIDsModel : public QVEStoreTreeModel
{
    Q_OBJECT

public:
    static constexpr int kAllObjects = -1;
    struct Shape
    {
        int types = 0;
        bool allObjectsRow = false;
        int flatType = -2; // none
    };
    QVEGroupedIDsModel(Shape shape, QObject *parent);

    /// The type of a group row (kAllObjects for the row of all objects); nullopt on object rows.
    std::optional<int> groupType(const QModelIndex &index) const;
    QModelIndex groupIndex(int type) const;
    /// An object row's object, the flat group's object on its row; nullopt on the other groups.
    std::optional<quint32> objectID(const QModelIndex &index) const override;
    /// The row of an object (the flat group's row for its object).
    QModelIndex indexOfID(quint32 id) const override;

    void addIDs(const QList<quint32> &ids) override;
    void removeIDs(const QList<quint32> &ids) override;
    /// Sorts every group again, each persistent index (a selection, the current row) staying on
    /// its object's row; an object that changed type, or went without a notice, builds all again.
    void resortRows() override;
    void reloadRows() override;

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    bool hasChildren(const QModelIndex &parent = {}) const override;

protected:
    /// The type of the store's object; nullopt when the store has none with that ID.
    virtual std::optional<int> storedType(quint32 id) const = 0;
    /// Every object of the store, in store order.
    virtual QList<quint32> storedIDs() const = 0;
    virtual bool nameLess(quint32 a, quint32 b) const = 0;

    qsizetype groupSize(int type) const { return m_groups.value(type).size(); }
    /// A group's row in the name column: "name (count)" in bold with `imageName`'s image.
    QVariant groupData(int type, int role, const QString &name, const QString &imageName) const;

private:
    bool hasRows(int type) const { return type >= 0 && type < m_groups.size() && type != m_shape.flatType; }
    std::optional<int> typeOfObject(quint32 id) const;
    int insertionRow(int type, quint32 id) const;
    void rebuildTop();
    void sortGroup(QList<quint32> &group) const;

    Shape m_shape;
    QList<QList<quint32>> m_groups;
    // The top rows' group types, in order.
    QList<int> m_top;
};
