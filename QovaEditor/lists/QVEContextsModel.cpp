/*
 * Lists the stored contexts under groups for their types, in one of two modes chosen by the
 * options. With Library set there is a second column for the used mark, and contexts can be
 * dragged out but nothing dropped in; without it there is one column and the rows accept drops.
 * storedIDs(), storedType() and nameLess() read the contexts store, while data(), flags() and
 * mimeData() ask groupType() and contextID() what a row stands for. Type 0 is the universal group,
 * whose row can itself stand for a context; types from 1 are plain headings.
 */
#include "QVEContextsModel.h"

#include <QVContext.h>
#include <QVEContextsManager.h>
#include <QVEImages.h>
#include <QVENotifications.h>
#include <QVEPasteboard.h>
#include <QVEStrings.h>

#include <QLoggingCategory>
#include <QMimeData>

Q_DECLARE_LOGGING_CATEGORY(lcEditorLists)

namespace {

QVEContextsManager &contextsStore()
{
    return QVEContextsManager::sharedManager();
}

} // namespace

QVEContextsModel::QVEContextsModel(Options options, QObject *parent)
    : QVEGroupedIDsModel({.types = kTypes, .allObjectsRow = options.testFlag(WithAllObjectsRow), .flatType = 0}, parent)
    , m_options(options)
{
    followStore(QVENotifications::kUpdateContexts, contextsStore().rowSignals());
    reloadRows();
}

QString QVEContextsModel::typeName(int type)
{
    static const char *const fallbacks[] = {"All Objects", "Universal", "Application in Front",
        "Application Not in Front", "Application Running", "Application Not Running"};
    // The table starts at type -1, so type -1 reads entry 0, "All Objects", and type 4 reads entry
    // 5. A type outside the range gets an empty fallback. With six entries here, kTypes must not
    // exceed 5 unless the table grows with it.
    const int at = type + 1;
    return QVEStrings::localized(QStringLiteral("ContextTypeName%1").arg(type),
        at >= 0 && at <= kTypes ? QString::fromLatin1(fallbacks[at]) : QString());
}

void QVEContextsModel::update(int code, const QList<quint32> &ids)
{
    // Only additions to the library are logged; the change itself is passed on in either mode.
    if (code == QVENotifications::Added && m_options.testFlag(Library)) {
        QStringList text;
        for (quint32 id : ids)
            text << QString::number(id);
        qCInfo(lcEditorLists, "addContextsWithID (%s)", qPrintable(text.join(QStringLiteral(", "))));
    }
    QVEGroupedIDsModel::update(code, ids);
}

std::optional<int> QVEContextsModel::storedType(quint32 id) const
{
    const auto context = contextsStore().contextWithID(id);
    // No value means that the store does not have the ID, which differs from 0, the universal
    // type.
    return context ? std::optional<int>(context->contextType()) : std::nullopt;
}

QList<quint32> QVEContextsModel::storedIDs() const
{
    QList<quint32> ids;
    for (const auto &context : contextsStore().allContextsArray())
        ids << context->IDValue();
    return ids;
}

bool QVEContextsModel::nameLess(quint32 a, quint32 b) const
{
    const auto x = contextsStore().contextWithID(a);
    const auto y = contextsStore().contextWithID(b);
    if (!x || !y)
        return bool(x) && !y ? true : a < b;
    const int c = QVEContextsManager::sortContextsNameAscending(*x, *y);
    // Contexts with equal names are ordered by ID, which keeps their order the same from one sort
    // to the next.
    return c != 0 ? c < 0 : a < b;
}

int QVEContextsModel::columnCount(const QModelIndex &) const
{
    return m_options.testFlag(Library) ? 2 : 1;
}

QVariant QVEContextsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.model() != this)
        return {};
    const bool library = m_options.testFlag(Library);
    // UsedRole is answered in either column, while the mark column takes this branch for every
    // role, so it shows neither the name nor the context's own icon.
    if (library && (index.column() == kUsedColumn || role == UsedRole)) {
        // The mark of a context row and of the universal group; nothing on the other groups.
        const std::optional<quint32> id = contextID(index);
        const auto context = id ? contextsStore().contextWithID(*id) : nullptr;
        if (!context)
            return {};
        switch (role) {
        case Qt::DecorationRole:
            return markIcon(context->isUsed());
        case Qt::AccessibleTextRole:
            return usedText(context->isUsed());
        case UsedRole:
            return context->isUsed();
        case ContextIDRole:
            return QVariant::fromValue(*id);
        default:
            return {};
        }
    }
    if (const std::optional<int> type = groupType(index)) {
        if (role == GroupTypeRole)
            return *type;
        // A group row gives an ID only if a context stands behind it, as can be the case for the
        // universal one.
        if (role == ContextIDRole) {
            const auto id = contextID(index);
            return id ? QVariant::fromValue(*id) : QVariant();
        }
        if (*type >= 1)
            return groupData(*type, role, typeName(*type), QStringLiteral("context%1").arg(*type));
        // Only types below 1 get here. They show their plain name, and in the library the
        // universal row also has the icon of its context.
        if (role == Qt::DisplayRole)
            return typeName(*type);
        if (library && *type == 0 && role == Qt::DecorationRole) {
            const std::optional<quint32> id = contextID(index);
            if (const auto universal = id ? contextsStore().contextWithID(*id) : nullptr)
                return QVEImages::sharpIconOf(*universal);
        }
        return {};
    }
    const std::optional<quint32> id = contextID(index);
    const auto context = id ? contextsStore().contextWithID(*id) : nullptr;
    if (!context) {
        // An ID that the store does not know means that the rows and the store disagree, hence the
        // warning; a row without an ID is just left empty.
        if (id)
            qCWarning(lcEditorLists, "QVEContextsModel: no context %u behind its row", *id);
        return {};
    }
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return context->nameValue();
    case Qt::DecorationRole:
        return QVEImages::sharpIconOf(*context);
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
        // This includes the universal row when it has a context behind it.
        if (contextID(index))
            flags |= Qt::ItemIsDragEnabled;
        return flags;
    }
    // The invalid index stands for the empty area of a view, which takes drops as well.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    const std::optional<int> type = groupType(index);
    if (type && *type >= 1) // the type groups cannot be selected
        return Qt::ItemIsEnabled | Qt::ItemIsDropEnabled;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDropEnabled;
    // Context rows and the universal row can be dragged; the row of all objects, type -1, can be
    // selected and dropped on but not dragged.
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
        // Orders by top-level row first and then by the row below it, where -1 puts a group row
        // ahead of its own children. Child 2 of group 1 has the key (1, 2) and so follows group 1
        // itself, (1, -1).
        const QModelIndex pa = parent(a), pb = parent(b);
        const int ta = pa.isValid() ? pa.row() : a.row(), tb = pb.isValid() ? pb.row() : b.row();
        if (ta != tb)
            return ta < tb;
        return (pa.isValid() ? a.row() : -1) < (pb.isValid() ? b.row() : -1);
    });
    QVariantList dictionaries;
    for (const QModelIndex &index : std::as_const(rows)) {
        const std::optional<quint32> id = contextID(index);
        const auto context = id ? contextsStore().contextWithID(*id) : nullptr;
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
    // IgnoreAction means that the library offers no drop action, in line with flags(), which
    // leaves out ItemIsDropEnabled there.
    return m_options.testFlag(Library) ? Qt::DropActions(Qt::IgnoreAction)
                                       : Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
}
