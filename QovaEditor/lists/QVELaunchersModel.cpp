#include "QVELaunchersModel.h"

#include <QVEImages.h>
#include <QVELaunchersManager.h>
#include <QVENotifications.h>
#include <QVEPasteboard.h>
#include <QVEStrings.h>
#include <QVLauncher.h>

#include <QFont>
#include <QIcon>
#include <QLoggingCategory>
#include <QMimeData>

Q_DECLARE_LOGGING_CATEGORY(lcEditorLists)

namespace N = QVENotifications;

namespace {

// Children carry their group's type + 1 as internal ID; top rows carry 0.
constexpr quintptr kTopRow = 0;

QVELaunchersManager &store()
{
    return QVELaunchersManager::sharedManager();
}

bool nameLess(quint32 a, quint32 b)
{
    const auto x = store().launcherWithID(a);
    const auto y = store().launcherWithID(b);
    if (!x || !y)
        return bool(x) && !y ? true : a < b;
    const int c = QVELaunchersManager::sortLaunchersNameAscending(*x, *y);
    return c != 0 ? c < 0 : a < b;
}

} // namespace

QVELaunchersModel::QVELaunchersModel(QObject *parent)
    : QVEGroupedIDsModel(parent)
{
    m_token = qova::NotificationCenter::defaultCenter().addObserver(
        N::kUpdateLaunchers, [this](const QString &, const QVariantMap &userInfo) { updateLaunchers(userInfo); }, this);
    connect(store().rowSignals(), &QVEStoreSignals::objectChanged, this, [this](quint32 id) {
        const QModelIndex changed = indexOfLauncherID(id);
        if (changed.isValid())
            Q_EMIT dataChanged(changed, changed.siblingAtColumn(kUsedColumn));
    });
    reloadLaunchers();
}

QVELaunchersModel::~QVELaunchersModel()
{
    qova::NotificationCenter::defaultCenter().removeObserver(this);
}

QString QVELaunchersModel::typeName(int type)
{
    return QVEStrings::localized(
        QStringLiteral("LauncherTypeName%1").arg(type), QVLauncher::descriptionForLauncherType(type));
}

void QVELaunchersModel::updateLaunchers(const QVariantMap &userInfo)
{
    QList<quint32> ids;
    for (const QVariant &id : userInfo.value(N::kUpdateParameterKey).toList())
        ids << id.toUInt();
    switch (userInfo.value(N::kUpdateActionKey, -1).toInt()) {
    case N::Added:
        addLaunchersWithID(ids);
        break;
    case N::Deleted:
        removeLaunchersWithID(ids);
        if (ids.size() >= 2)
            Q_EMIT severalRemoved();
        break;
    case N::Changed:
        resortLaunchers();
        break;
    case N::Reload:
        reloadLaunchers();
        break;
    default:
        break;
    }
}

void QVELaunchersModel::rebuildTop()
{
    m_top.clear();
    for (int type = 0; type < kTypes; ++type) {
        if (!m_groups[size_t(type)].isEmpty())
            m_top << type;
    }
}

void QVELaunchersModel::sortGroup(int type)
{
    auto &group = m_groups[size_t(type)];
    std::stable_sort(group.begin(), group.end(), nameLess);
}

int QVELaunchersModel::insertionRow(int type, quint32 id) const
{
    const auto &group = m_groups[size_t(type)];
    return int(std::lower_bound(group.begin(), group.end(), id, nameLess) - group.begin());
}

std::optional<int> QVELaunchersModel::typeOfLauncher(quint32 id) const
{
    for (int type = 0; type < kTypes; ++type) {
        if (m_groups[size_t(type)].contains(id))
            return type;
    }
    return std::nullopt;
}

void QVELaunchersModel::addLaunchersWithID(const QList<quint32> &ids)
{
    for (quint32 id : ids) {
        const auto launcher = store().launcherWithID(id);
        if (!launcher || typeOfLauncher(id))
            continue;
        const int type = launcher->launcherType();
        if (type < 0 || type >= kTypes)
            continue;
        auto &group = m_groups[size_t(type)];
        if (group.isEmpty()) {
            int at = 0;
            while (at < m_top.size() && m_top.at(at) < type)
                ++at;
            beginInsertRows({}, at, at);
            group.append(id);
            rebuildTop();
            endInsertRows();
        } else {
            const int row = insertionRow(type, id);
            beginInsertRows(groupIndex(type), row, row);
            group.insert(row, id);
            endInsertRows();
            const QModelIndex groupRow = groupIndex(type);
            Q_EMIT dataChanged(groupRow, groupRow);
        }
    }
}

void QVELaunchersModel::removeLaunchersWithID(const QList<quint32> &ids)
{
    for (quint32 id : ids) {
        const std::optional<int> type = typeOfLauncher(id);
        if (!type)
            continue;
        auto &group = m_groups[size_t(*type)];
        if (group.size() == 1) {
            const int at = int(m_top.indexOf(*type));
            beginRemoveRows({}, at, at);
            group.clear();
            rebuildTop();
            endRemoveRows();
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

void QVELaunchersModel::resortLaunchers()
{
    for (int type = 0; type < kTypes; ++type) {
        for (quint32 id : std::as_const(m_groups[size_t(type)])) {
            const auto launcher = store().launcherWithID(id);
            if (!launcher || launcher->launcherType() != type) {
                reloadLaunchers();
                return;
            }
        }
    }
    resortGroups(m_groups, m_top, nameLess);
}

void QVELaunchersModel::reloadLaunchers()
{
    beginResetModel();
    for (int type = 0; type < kTypes; ++type) {
        auto &group = m_groups[size_t(type)];
        group.clear();
        for (const auto &launcher : store().launchersOfType(type))
            group.append(launcher->IDValue());
        sortGroup(type);
    }
    rebuildTop();
    endResetModel();
}

QModelIndex QVELaunchersModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column < 0 || column > kUsedColumn || row < 0)
        return {};
    if (!parent.isValid())
        return row < m_top.size() ? createIndex(row, column, kTopRow) : QModelIndex();
    const std::optional<int> type = groupType(parent);
    if (!type || row >= m_groups[size_t(*type)].size())
        return {};
    return createIndex(row, column, quintptr(*type + 1));
}

QModelIndex QVELaunchersModel::parent(const QModelIndex &child) const
{
    if (!child.isValid() || child.internalId() == kTopRow)
        return {};
    const int at = int(m_top.indexOf(int(child.internalId()) - 1));
    return at < 0 ? QModelIndex() : createIndex(at, 0, kTopRow);
}

int QVELaunchersModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return int(m_top.size());
    if (parent.column() != 0)
        return 0;
    const std::optional<int> type = groupType(parent);
    return type ? int(m_groups[size_t(*type)].size()) : 0;
}

int QVELaunchersModel::columnCount(const QModelIndex &) const
{
    return 2;
}

bool QVELaunchersModel::hasChildren(const QModelIndex &parent) const
{
    return rowCount(parent) > 0;
}

std::optional<int> QVELaunchersModel::groupType(const QModelIndex &index) const
{
    if (!index.isValid() || index.model() != this || index.internalId() != kTopRow || index.row() >= m_top.size())
        return std::nullopt;
    return m_top.at(index.row());
}

std::optional<quint32> QVELaunchersModel::launcherID(const QModelIndex &index) const
{
    if (!index.isValid() || index.model() != this || index.internalId() == kTopRow)
        return std::nullopt;
    const auto &group = m_groups[index.internalId() - 1];
    if (index.row() >= group.size())
        return std::nullopt;
    return group.at(index.row());
}

QModelIndex QVELaunchersModel::groupIndex(int type) const
{
    const int at = int(m_top.indexOf(type));
    return at < 0 ? QModelIndex() : createIndex(at, 0, kTopRow);
}

QModelIndex QVELaunchersModel::indexOfLauncherID(quint32 id) const
{
    const std::optional<int> type = typeOfLauncher(id);
    if (!type)
        return {};
    return createIndex(int(m_groups[size_t(*type)].indexOf(id)), 0, quintptr(*type + 1));
}

QVariant QVELaunchersModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.model() != this)
        return {};
    if (const std::optional<int> type = groupType(index)) {
        if (index.column() != kNameColumn)
            return {};
        switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return QStringLiteral("%1 (%2)").arg(typeName(*type)).arg(m_groups[size_t(*type)].size());
        case Qt::FontRole: {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        case Qt::DecorationRole:
            return QVEImages::iconWithName(QStringLiteral("launcher%1").arg(*type));
        case GroupTypeRole:
            return *type;
        default:
            return {};
        }
    }
    const std::optional<quint32> id = launcherID(index);
    const auto launcher = id ? store().launcherWithID(*id) : nullptr;
    if (!launcher)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        if (index.column() == kUsedColumn)
            return role == Qt::AccessibleTextRole ? QVariant(launcher->isUsed() ? tr("used") : tr("not used"))
                                                  : QVariant();
        return launcher->nameValue();
    case Qt::DecorationRole:
        if (index.column() == kUsedColumn)
            return QVEImages::iconWithName(
                launcher->isUsed() ? QStringLiteral("usedobject") : QStringLiteral("uncheck"));
        return {};
    case LauncherIDRole:
        return QVariant::fromValue(*id);
    case UsedRole:
        return launcher->isUsed();
    default:
        return {};
    }
}

QVariant QVELaunchersModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return section == kNameColumn ? QVEStrings::localized(QStringLiteral("ColonneNom"), QStringLiteral("Name"))
                                  : QVEStrings::localized(QStringLiteral("ColonneUtilise"), QStringLiteral("Used"));
}

Qt::ItemFlags QVELaunchersModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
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
    std::sort(rows.begin(), rows.end(), [this](const QModelIndex &a, const QModelIndex &b) {
        const QModelIndex pa = parent(a), pb = parent(b);
        if (pa.row() != pb.row())
            return pa.row() < pb.row();
        return a.row() < b.row();
    });
    for (const QModelIndex &index : std::as_const(rows)) {
        const std::optional<quint32> id = launcherID(index);
        const auto launcher = id ? store().launcherWithID(*id) : nullptr;
        if (!launcher)
            return nullptr; // a group row among them: no drag
        if (seen.contains(*id))
            continue;
        seen << *id;
        dictionaries.append(launcher->dictValue());
    }
    if (dictionaries.isEmpty())
        return nullptr;
    return QVEPasteboard::mimeDataWithDictionaries(
        QVEPasteboard::kLauncherType, QVEPasteboard::kLauncherKey, dictionaries);
}
