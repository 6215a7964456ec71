#include "QVEGroupedIDsModel.h"

#include <algorithm>

void QVEGroupedIDsModel::resortGroups(
    std::span<QList<quint32>> groups, const QList<int> &top, const std::function<bool(quint32, quint32)> &less)
{
    constexpr quintptr kTopRow = 0;
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    QList<std::pair<quintptr, quint32>> keys;
    for (const QModelIndex &index : before) {
        const quintptr group = index.internalId();
        keys.append({group, group == kTopRow ? quint32(top.value(index.row())) : groups[group - 1].value(index.row())});
    }
    for (QList<quint32> &group : groups)
        std::stable_sort(group.begin(), group.end(), less);
    QModelIndexList after;
    for (qsizetype i = 0; i < before.size(); ++i) {
        const auto [group, key] = keys.at(i);
        const int row = group == kTopRow ? int(top.indexOf(int(key))) : int(groups[group - 1].indexOf(key));
        after << (row < 0 ? QModelIndex() : createIndex(row, before.at(i).column(), group));
    }
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
