#include "QVEContextsModel.h"

#include <QVContext.h>
#include <QVEContextsManager.h>
#include <QVEImages.h>
#include <QVENotifications.h>
#include <QVEPasteboard.h>
#include <QVEStrings.h>

#include <QFont>
#include <QIcon>
#include <QLoggingCategory>
#include <QMimeData>

Q_DECLARE_LOGGING_CATEGORY(lcEditorLists)

namespace N = QVENotifications;

namespace {

// Children carry their group's type + 1 as internal ID; top rows carry 0.
constexpr quintptr kTopRow = 0;

QVEContextsManager &store()
{
    return QVEContextsManager::sharedManager();
}

bool nameLess(quint32 a, quint32 b)
{
    const auto x = store().contextWithID(a);
    const auto y = store().contextWithID(b);
    if (!x || !y)
        return bool(x) && !y ? true : a < b;
    const int c = QVEContextsManager::sortContextsNameAscending(*x, *y);
    return c != 0 ? c < 0 : a < b;
}

} // namespace

QVEContextsModel::QVEContextsModel(Options options, QObject *parent)
    : QVEGroupedIDsModel(parent)
    , m_options(options)
{
    m_token = qova::NotificationCenter::defaultCenter().addObserver(
        N::kUpdateContexts, [this](const QString &, const QVariantMap &userInfo) { updateContexts(userInfo); }, this);
    connect(store().rowSignals(), &QVEStoreSignals::objectChanged, this, [this](quint32 id) {
        const QModelIndex changed = indexOfContextID(id);
        if (changed.isValid())
            Q_EMIT dataChanged(changed, changed.siblingAtColumn(columnCount() - 1));
    });
    reloadContexts();
}

QVEContextsModel::~QVEContextsModel()
{
    qova::NotificationCenter::defaultCenter().removeObserver(this);
}

QString QVEContextsModel::typeName(int type)
{
    static const char *const fallbacks[] = {"All Objects", "Universal", "Application in Front",
        "Application Not in Front", "Application Running", "Application Not Running"};
    const int at = type + 1;
    return QVEStrings::localized(QStringLiteral("ContextTypeName%1").arg(type),
        at >= 0 && at <= kTypes ? QString::fromLatin1(fallbacks[at]) : QString());
}

void QVEContextsModel::updateContexts(const QVariantMap &userInfo)
{
    QList<quint32> ids;
    for (const QVariant &id : userInfo.value(N::kUpdateParameterKey).toList())
        ids << id.toUInt();
    switch (userInfo.value(N::kUpdateActionKey, -1).toInt()) {
    case N::Added:
        if (m_options.testFlag(Library)) {
            QStringList text;
            for (quint32 id : std::as_const(ids))
                text << QString::number(id);
            qCInfo(lcEditorLists, "addContextsWithID (%s)", qPrintable(text.join(QStringLiteral(", "))));
        }
        addContextsWithID(ids);
        break;
    case N::Deleted:
        removeContextsWithID(ids);
        if (ids.size() >= 2)
            Q_EMIT severalRemoved();
        break;
    case N::Changed:
        resortContexts();
        break;
    case N::Reload:
        reloadContexts();
        break;
    default:
        break;
    }
}

void QVEContextsModel::rebuildTop()
{
    m_top.clear();
    if (m_options.testFlag(WithAllObjectsRow))
        m_top << kAllObjects;
    for (int type = 0; type < kTypes; ++type) {
        if (!m_groups[size_t(type)].isEmpty())
            m_top << type;
    }
}

int QVEContextsModel::topRowOfType(int type) const
{
    return int(m_top.indexOf(type));
}

void QVEContextsModel::sortGroup(int type)
{
    auto &group = m_groups[size_t(type)];
    std::stable_sort(group.begin(), group.end(), nameLess);
}

int QVEContextsModel::insertionRow(int type, quint32 id) const
{
    const auto &group = m_groups[size_t(type)];
    return int(std::lower_bound(group.begin(), group.end(), id, nameLess) - group.begin());
}

std::optional<int> QVEContextsModel::typeOfContext(quint32 id) const
{
    for (int type = 0; type < kTypes; ++type) {
        if (m_groups[size_t(type)].contains(id))
            return type;
    }
    return std::nullopt;
}

void QVEContextsModel::addContextsWithID(const QList<quint32> &ids)
{
    for (quint32 id : ids) {
        const auto context = store().contextWithID(id);
        if (!context || typeOfContext(id)) {
            qCDebug(lcEditorLists, "QVEContextsModel: no new context %u to add", id);
            continue;
        }
        const int type = context->contextType();
        if (type < 0 || type >= kTypes)
            continue;
        auto &group = m_groups[size_t(type)];
        if (group.isEmpty()) {
            // The group appears with its first context.
            int at = 0;
            while (at < m_top.size() && m_top.at(at) < type)
                ++at;
            beginInsertRows({}, at, at);
            group.append(id);
            rebuildTop();
            endInsertRows();
        } else if (type == 0) {
            // The universal group has no rows of its own; a second one is the store's to refuse.
            group.append(id);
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

void QVEContextsModel::removeContextsWithID(const QList<quint32> &ids)
{
    for (quint32 id : ids) {
        const std::optional<int> type = typeOfContext(id);
        if (!type)
            continue;
        auto &group = m_groups[size_t(*type)];
        if (group.size() == 1) {
            const int at = topRowOfType(*type);
            beginRemoveRows({}, at, at);
            group.clear();
            rebuildTop();
            endRemoveRows();
        } else if (*type == 0) {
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

void QVEContextsModel::resortContexts()
{
    // A context that changed type, or went without a notice, needs the whole tree again.
    for (int type = 0; type < kTypes; ++type) {
        for (quint32 id : std::as_const(m_groups[size_t(type)])) {
            const auto context = store().contextWithID(id);
            if (!context || context->contextType() != type) {
                reloadContexts();
                return;
            }
        }
    }
    resortGroups(m_groups, m_top, nameLess);
}

void QVEContextsModel::reloadContexts()
{
    beginResetModel();
    for (auto &group : m_groups)
        group.clear();
    for (const auto &context : store().allContextsArray()) {
        const int type = context->contextType();
        if (type >= 0 && type < kTypes)
            m_groups[size_t(type)].append(context->IDValue());
    }
    for (int type = 0; type < kTypes; ++type)
        sortGroup(type);
    rebuildTop();
    endResetModel();
}

QModelIndex QVEContextsModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column < 0 || column >= columnCount() || row < 0)
        return {};
    if (!parent.isValid())
        return row < m_top.size() ? createIndex(row, column, kTopRow) : QModelIndex();
    const std::optional<int> type = groupType(parent);
    if (!type || *type < 1 || row >= m_groups[size_t(*type)].size())
        return {};
    return createIndex(row, column, quintptr(*type + 1));
}

QModelIndex QVEContextsModel::parent(const QModelIndex &child) const
{
    if (!child.isValid() || child.internalId() == kTopRow)
        return {};
    const int at = topRowOfType(int(child.internalId()) - 1);
    return at < 0 ? QModelIndex() : createIndex(at, 0, kTopRow);
}

int QVEContextsModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return int(m_top.size());
    if (parent.column() != 0)
        return 0;
    const std::optional<int> type = groupType(parent);
    return type && *type >= 1 ? int(m_groups[size_t(*type)].size()) : 0;
}

int QVEContextsModel::columnCount(const QModelIndex &) const
{
    return m_options.testFlag(Library) ? 2 : 1;
}

QVariant QVEContextsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return section == 0 ? QVEStrings::localized(QStringLiteral("ColonneNom"), QStringLiteral("Name"))
                        : QVEStrings::localized(QStringLiteral("ColonneUtilise"), QStringLiteral("Used"));
}

bool QVEContextsModel::hasChildren(const QModelIndex &parent) const
{
    return rowCount(parent) > 0;
}

std::optional<int> QVEContextsModel::groupType(const QModelIndex &index) const
{
    if (!index.isValid() || index.model() != this || index.internalId() != kTopRow || index.row() >= m_top.size())
        return std::nullopt;
    return m_top.at(index.row());
}

std::optional<quint32> QVEContextsModel::contextID(const QModelIndex &index) const
{
    if (!index.isValid() || index.model() != this)
        return std::nullopt;
    if (index.internalId() == kTopRow) {
        if (groupType(index) == 0 && !m_groups[0].isEmpty())
            return m_groups[0].constFirst();
        return std::nullopt;
    }
    const auto &group = m_groups[index.internalId() - 1];
    if (index.row() >= group.size()) {
        qCWarning(lcEditorLists, "QVEContextsModel: row %d outside its group", index.row());
        return std::nullopt;
    }
    return group.at(index.row());
}

QModelIndex QVEContextsModel::groupIndex(int type) const
{
    const int at = topRowOfType(type);
    return at < 0 ? QModelIndex() : createIndex(at, 0, kTopRow);
}

QModelIndex QVEContextsModel::indexOfContextID(quint32 id) const
{
    const std::optional<int> type = typeOfContext(id);
    if (!type)
        return {};
    if (*type == 0)
        return groupIndex(0);
    return createIndex(int(m_groups[size_t(*type)].indexOf(id)), 0, quintptr(*type + 1));
}

QVariant QVEContextsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.model() != this)
        return {};
    const bool library = m_options.testFlag(Library);
    if (library && (index.column() == kUsedColumn || role == UsedRole)) {
        // The mark of a context row and of the universal group; nothing on the other groups.
        const std::optional<quint32> id = contextID(index);
        const auto context = id ? store().contextWithID(*id) : nullptr;
        if (!context)
            return {};
        switch (role) {
        case Qt::DecorationRole:
            return QVEImages::iconWithName(
                context->isUsed() ? QStringLiteral("usedobject") : QStringLiteral("uncheck"));
        case Qt::AccessibleTextRole:
            return context->isUsed() ? tr("used") : tr("not used");
        case UsedRole:
            return context->isUsed();
        case ContextIDRole:
            return QVariant::fromValue(*id);
        default:
            return {};
        }
    }
    if (const std::optional<int> type = groupType(index)) {
        if (library && *type == 0 && role == Qt::DecorationRole) {
            const std::optional<quint32> id = contextID(index);
            if (const auto universal = id ? store().contextWithID(*id) : nullptr)
                return universal->imageValueWithSize(16);
            return {};
        }
        switch (role) {
        case Qt::DisplayRole:
            if (*type >= 1)
                return QStringLiteral("%1 (%2)").arg(typeName(*type)).arg(m_groups[size_t(*type)].size());
            return typeName(*type);
        case Qt::DecorationRole:
            if (*type >= 1 && index.column() == 0)
                return QVEImages::iconWithName(QStringLiteral("context%1").arg(*type));
            return {};
        case Qt::FontRole:
            if (*type >= 1) {
                QFont bold;
                bold.setBold(true);
                return bold;
            }
            return {};
        case GroupTypeRole:
            return *type;
        case ContextIDRole:
            if (const auto id = contextID(index))
                return QVariant::fromValue(*id);
            return {};
        default:
            return {};
        }
    }
    const std::optional<quint32> id = contextID(index);
    const auto context = id ? store().contextWithID(*id) : nullptr;
    if (!context) {
        if (id)
            qCWarning(lcEditorLists, "QVEContextsModel: no context %u behind its row", *id);
        return {};
    }
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return context->nameValue();
    case Qt::DecorationRole:
        return context->imageValueWithSize(16);
    case ContextIDRole:
        return QVariant::fromValue(*id);
    default:
        return {};
    }
}

Qt::ItemFlags QVEContextsModel::flags(const QModelIndex &index) const
{
    if (m_options.testFlag(Library)) {
        if (!index.isValid())
            return Qt::NoItemFlags;
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (contextID(index))
            flags |= Qt::ItemIsDragEnabled;
        return flags;
    }
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    const std::optional<int> type = groupType(index);
    if (type && *type >= 1) // the type groups cannot be selected
        return Qt::ItemIsEnabled | Qt::ItemIsDropEnabled;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDropEnabled;
    if (!type || *type == 0)
        flags |= Qt::ItemIsDragEnabled;
    return flags;
}

QStringList QVEContextsModel::mimeTypes() const
{
    if (m_options.testFlag(Library))
        return {QVEPasteboard::kContextType};
    return {QVEPasteboard::kShortcutType, QVEPasteboard::kMenuType, QVEPasteboard::kPaletteType,
        QStringLiteral("text/uri-list")};
}

QMimeData *QVEContextsModel::mimeData(const QModelIndexList &indexes) const
{
    QModelIndexList rows;
    for (const QModelIndex &index : indexes) {
        if (index.column() == 0)
            rows << index; // one per row, whatever columns the selection spans
    }
    std::sort(rows.begin(), rows.end(), [this](const QModelIndex &a, const QModelIndex &b) {
        const QModelIndex pa = parent(a), pb = parent(b);
        const int ta = pa.isValid() ? pa.row() : a.row(), tb = pb.isValid() ? pb.row() : b.row();
        if (ta != tb)
            return ta < tb;
        return (pa.isValid() ? a.row() : -1) < (pb.isValid() ? b.row() : -1);
    });
    QVariantList dictionaries;
    for (const QModelIndex &index : std::as_const(rows)) {
        const std::optional<quint32> id = contextID(index);
        const auto context = id ? store().contextWithID(*id) : nullptr;
        if (!context) {
            // A type group (or the row of all objects) among the rows: no drag.
            return nullptr;
        }
        dictionaries.append(context->dictValue());
    }
    if (dictionaries.isEmpty())
        return nullptr;
    return QVEPasteboard::mimeDataWithDictionaries(
        QVEPasteboard::kContextType, QVEPasteboard::kContextKey, dictionaries);
}

Qt::DropActions QVEContextsModel::supportedDragActions() const
{
    return m_options.testFlag(Library) ? Qt::DropActions(Qt::MoveAction) : Qt::MoveAction | Qt::LinkAction;
}

Qt::DropActions QVEContextsModel::supportedDropActions() const
{
    return m_options.testFlag(Library) ? Qt::DropActions(Qt::IgnoreAction)
                                       : Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
}
