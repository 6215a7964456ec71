#pragma once

#include <QAbstractItemModel>
#include <QList>
#include <functional>
#include <span>

/// The base of the outlines that show objects by ID in groups: the top rows are groups (their
/// internal ID is 0), each child row carries its group's number + 1 as internal ID.
class QVEGroupedIDsModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    using QAbstractItemModel::QAbstractItemModel;

protected:
    /// Sorts every group again with `less`, each persistent index (a selection, the current
    /// row) staying on its object's row. `top` holds the group number of each top row.
    void resortGroups(
        std::span<QList<quint32>> groups, const QList<int> &top, const std::function<bool(quint32, quint32)> &less);
};
