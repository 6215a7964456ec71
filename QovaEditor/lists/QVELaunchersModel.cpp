/*
 * Feeds the launchers tree from the launchers store. The base class keeps the rows as IDs, and
 * each request for data looks the launcher up again, so a row whose launcher has gone shows
 * nothing. Construction subscribes to the store's notices and then loads the rows. A drag turns
 * the selected launchers into dictionaries, in tree order and without repeats.
 */
#include "QVELaunchersModel.h"

#include <QVELaunchersManager.h>
#include <QVENotifications.h>
#include <QVEPasteboard.h>
#include <QVEStrings.h>
#include <QVLauncher.h>

#include <QMimeData>

namespace {

QVELaunchersManager &launchersStore()
{
    return QVELaunchersManager::sharedManager();
}

} // namespace

QVELaunchersModel::QVELaunchersModel(QObject *parent)
    : QVEGroupedIDsModel({.types = kTypes}, parent)
{
    followStore(QVENotifications::kUpdateLaunchers, launchersStore().rowSignals());
    // The virtual functions that the reload calls reach this class's versions here, since the base
    // class is already built.
    reloadRows();
}

QString QVELaunchersModel::typeName(int type)
{
    // Type 3, for example, is looked up under the key "LauncherTypeName3".
    return QVEStrings::localized(
        QStringLiteral("LauncherTypeName%1").arg(type), QVLauncher::descriptionForLauncherType(type));
}

std::optional<int> QVELaunchersModel::storedType(quint32 id) const
{
    const auto launcher = launchersStore().launcherWithID(id);
    return launcher ? std::optional<int>(launcher->launcherType()) : std::nullopt;
}

QList<quint32> QVELaunchersModel::storedIDs() const
{
    QList<quint32> ids;
    for (const auto &launcher : launchersStore().allLaunchersArray())
        ids << launcher->IDValue();
    return ids;
}

bool QVELaunchersModel::nameLess(quint32 a, quint32 b) const
{
    const auto x = launchersStore().launcherWithID(a);
    const auto y = launchersStore().launcherWithID(b);
    if (!x || !y)
        return bool(x) && !y ? true : a < b;
    const int c = QVELaunchersManager::sortLaunchersNameAscending(*x, *y);
    // Equal names are ordered by ID, so launchers 7 and 9 of the same name keep that order at
    // every sort.
    return c != 0 ? c < 0 : a < b;
}

int QVELaunchersModel::columnCount(const QModelIndex &) const
{
    return 2;
}

QVariant QVELaunchersModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.model() != this)
        return {};
    // Only group rows have a group type, so everything after this block deals with launcher rows.
    if (const std::optional<int> type = groupType(index)) {
        if (index.column() != kNameColumn)
            return {};
        if (role == GroupTypeRole)
            return *type;
        return groupData(*type, role, typeName(*type), QStringLiteral("launcher%1").arg(*type));
    }
    const std::optional<quint32> id = launcherID(index);
    const auto launcher = id ? launchersStore().launcherWithID(*id) : nullptr;
    if (!launcher)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        // The used column shows an icon alone; its text is given only to accessibility tools.
        if (index.column() == kUsedColumn)
            return role == Qt::AccessibleTextRole ? QVariant(usedText(launcher->isUsed())) : QVariant();
        return launcher->nameValue();
    case Qt::DecorationRole:
        if (index.column() == kUsedColumn)
            return markIcon(launcher->isUsed());
        return {};
    case LauncherIDRole:
        return QVariant::fromValue(*id);
    case UsedRole:
        return launcher->isUsed();
    default:
        return {};
    }
}

Qt::ItemFlags QVELaunchersModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Group rows have no launcher ID, so they can be selected but do not start a drag.
    if (launcherID(index))
        flags |= Qt::ItemIsDragEnabled;
    return flags;
}

QStringList QVELaunchersModel::mimeTypes() const
{
    return {QVEPasteboard::kLauncherType};
}

QMimeData *QVELaunchersModel::mimeData(const QModelIndexList &indexes) const
{
    QVariantList dictionaries;
    QList<quint32> seen;
    QModelIndexList rows = indexes;
    // A selection comes in no fixed order, so it is sorted by group and then by row. A group row's
    // parent is invalid and has row -1, which puts it first, and the loop below gives up at once.
    std::sort(rows.begin(), rows.end(), [this](const QModelIndex &a, const QModelIndex &b) {
        const QModelIndex pa = parent(a), pb = parent(b);
        if (pa.row() != pb.row())
            return pa.row() < pb.row();
        return a.row() < b.row();
    });
    for (const QModelIndex &index : std::as_const(rows)) {
        const std::optional<quint32> id = launcherID(index);
        const auto launcher = id ? launchersStore().launcherWithID(*id) : nullptr;
        if (!launcher)
            return nullptr; // a group row among them: no drag
        // With whole rows selected, the list holds one index per column, so each launcher turns up
        // twice.
        if (seen.contains(*id))
            continue;
        seen << *id;
        dictionaries.append(launcher->dictValue());
    }
    // Qt's item views start no drag when they get null here.
    if (dictionaries.isEmpty())
        return nullptr;
    return QVEPasteboard::mimeDataWithDictionaries(
        QVEPasteboard::kLauncherType, QVEPasteboard::kLauncherKey, dictionaries);
}
