/*
 * Presents the stored actions as a tree of families, models and actions, keeping only the action
 * IDs and asking the store for an action when it is needed. reloadRows() builds the nodes from the
 * catalogue, after which addIDs(), removeIDs() and resortRows() change them in place. Empty
 * families and models stay in m_families but have no row, so row numbers come from shownFamilies()
 * and shownModels(), not from positions in the vectors. An index carries its parent node as
 * internal pointer, from which rowKind() tells the level. Family::count has to equal the number of
 * actions in the family's models, as it decides whether the family shows.
 */
#include "QVEActionsLibraryModel.h"

#include <QVAction.h>
#include <QVEActionsManager.h>
#include <QVEImages.h>
#include <QVEModelsManager.h>
#include <QVENotifications.h>
#include <QVEPasteboard.h>
#include <QVEStrings.h>

#include <QFont>
#include <QIcon>
#include <QMimeData>

namespace {

QVEActionsManager &store()
{
    return QVEActionsManager::sharedManager();
}

bool nameLess(quint32 a, quint32 b)
{
    const auto x = store().actionWithID(a);
    const auto y = store().actionWithID(b);
    if (!x || !y)
        return bool(x) && !y ? true : a < b;
    const int c = QVEActionsManager::sortActionsNameAscending(*x, *y);
    // Equal names are ordered by ID, so action 7 comes before action 12 of the same name, whatever
    // order they arrived in.
    return c != 0 ? c < 0 : a < b;
}

} // namespace

// Internal pointers: null on family rows, the family on model rows, the model on action rows.

QVEActionsLibraryModel::QVEActionsLibraryModel(QObject *parent)
    : QVEStoreTreeModel(parent)
{
    followStore(QVENotifications::kUpdateActions, store().rowSignals());
    reloadRows();
}

void QVEActionsLibraryModel::sortModel(Model *model)
{
    std::stable_sort(model->actions.begin(), model->actions.end(), nameLess);
}

void QVEActionsLibraryModel::reloadRows()
{
    // The reset tells views to drop their indexes, which is needed because the internal pointers
    // refer to nodes that clear() destroys.
    beginResetModel();
    m_families.clear();
    // The catalogue's families in the order of their names, each with its models by title.
    for (const QVariant &familyValue : QVEModelsManager::sharedManager().modelsMenuEntries()) {
        const QVariantMap entry = familyValue.toMap();
        // Nodes are held through unique_ptr so that their addresses stay the same when the vectors
        // grow; model->family and the internal pointers of indexes rely on this.
        auto family = std::make_unique<Family>();
        family->familyID = entry.value(QStringLiteral("familyID")).toInt();
        family->name = entry.value(QStringLiteral("title")).toString();
        for (const QVariant &modelValue : entry.value(QStringLiteral("models")).toList()) {
            auto model = std::make_unique<Model>();
            model->family = family.get();
            model->entry = modelValue.toMap();
            model->className = model->entry.value(QStringLiteral("modelclass")).toString();
            model->modelID = model->entry.value(QStringLiteral("modelID")).toInt();
            // A model for which the store has no actions is kept as well, so addIDs() can fill it
            // later without reading the catalogue again.
            for (const auto &action : store().actionsOfClassWithModelID(model->className, model->modelID))
                model->actions.append(action->IDValue());
            sortModel(model.get());
            family->count += int(model->actions.size());
            family->models.push_back(std::move(model));
        }
        m_families.push_back(std::move(family));
    }
    endResetModel();
}

// A family's row is its position in this list. With counts 2, 0 and 5, the third family is at row
// 1.
QList<QVEActionsLibraryModel::Family *> QVEActionsLibraryModel::shownFamilies() const
{
    QList<Family *> shown;
    for (const auto &family : m_families) {
        if (family->count > 0)
            shown << family.get();
    }
    return shown;
}

QList<QVEActionsLibraryModel::Model *> QVEActionsLibraryModel::shownModels(const Family *family)
{
    QList<Model *> shown;
    for (const auto &model : family->models) {
        if (!model->actions.isEmpty())
            shown << model.get();
    }
    return shown;
}

QModelIndex QVEActionsLibraryModel::familyIndex(const Family *family) const
{
    // The cast only matches the element type of the list; nothing is changed through it. A hidden
    // family is not found and gives an invalid index.
    const int row = int(shownFamilies().indexOf(const_cast<Family *>(family)));
    return row < 0 ? QModelIndex() : createIndex(row, 0, nullptr);
}

QModelIndex QVEActionsLibraryModel::modelIndex(const Model *model) const
{
    const int row = int(shownModels(model->family).indexOf(const_cast<Model *>(model)));
    return row < 0 ? QModelIndex() : createIndex(row, 0, model->family);
}

// Searches the nodes and not the store, so it also finds an action that the store has already
// dropped. row is written only on success.
QVEActionsLibraryModel::Model *QVEActionsLibraryModel::modelOfAction(quint32 id, qsizetype *row) const
{
    for (const auto &family : m_families) {
        for (const auto &model : family->models) {
            const qsizetype at = model->actions.indexOf(id);
            if (at >= 0) {
                if (row)
                    *row = at;
                return model.get();
            }
        }
    }
    return nullptr;
}

QVEActionsLibraryModel::Model *QVEActionsLibraryModel::modelFor(const QString &className, int modelID) const
{
    for (const auto &family : m_families) {
        for (const auto &model : family->models) {
            if (model->className == className && model->modelID == modelID)
                return model.get();
        }
    }
    return nullptr;
}

void QVEActionsLibraryModel::addIDs(const QList<quint32> &ids)
{
    for (quint32 id : ids) {
        const auto action = store().actionWithID(id);
        // An ID already in the tree is skipped, so an ID repeated in the list cannot add a second
        // row.
        if (!action || modelOfAction(id))
            continue;
        Model *model = modelFor(action->className(), action->modelID());
        if (!model)
            continue; // no model in the catalogue: not shown
        Family *family = model->family;
        // The binary search relies on the model's actions being sorted by nameLess(), as
        // sortModel() leaves them.
        const int row = int(
            std::lower_bound(model->actions.begin(), model->actions.end(), id, nameLess) - model->actions.begin());
        if (family->count == 0) {
            // The family appears with its first action.
            int at = 0;
            // familyIndex() has no row for a family that is still hidden, so the new row is found
            // by counting the shown families ahead of it. With counts 3, 0, 0 and 2, the third
            // family enters at row 1.
            for (const auto &other : m_families) {
                if (other.get() == family)
                    break;
                if (other->count > 0)
                    ++at;
            }
            beginInsertRows({}, at, at);
            // rowCount() is worked out from the actions and the count, so both change between the
            // begin and end calls. The one inserted family row brings its model and action with
            // it; these get no insert signals of their own.
            model->actions.insert(row, id);
            ++family->count;
            endInsertRows();
        } else if (model->actions.isEmpty()) {
            // The family already shows but this model does not, so the model row is what gets
            // announced, placed after the shown models ahead of it.
            int at = 0;
            for (const auto &other : family->models) {
                if (other.get() == model)
                    break;
                if (!other->actions.isEmpty())
                    ++at;
            }
            beginInsertRows(familyIndex(family), at, at);
            model->actions.insert(row, id);
            ++family->count;
            endInsertRows();
        } else {
            beginInsertRows(modelIndex(model), row, row);
            model->actions.insert(row, id);
            ++family->count;
            endInsertRows();
        }
        // The titles of both rows contain the number of actions and need repainting. The indexes
        // are taken only now, since before the insertion either row could still be hidden.
        const QModelIndex familyRow = familyIndex(family);
        const QModelIndex modelRow = modelIndex(model);
        Q_EMIT dataChanged(familyRow, familyRow);
        Q_EMIT dataChanged(modelRow, modelRow);
    }
}

void QVEActionsLibraryModel::removeIDs(const QList<quint32> &ids)
{
    for (quint32 id : ids) {
        qsizetype row = -1;
        Model *model = modelOfAction(id, &row);
        if (!model)
            continue;
        Family *family = model->family;
        // The family's last action takes the whole family row away, with the model and action
        // below it. No title is left to refresh, hence the continue.
        if (family->count == 1) {
            // The row has to be looked up before the action goes, since a family with count 0 is
            // no longer found.
            const QModelIndex familyRow = familyIndex(family);
            beginRemoveRows({}, familyRow.row(), familyRow.row());
            model->actions.removeAt(row);
            --family->count;
            endRemoveRows();
            continue;
        }
        // The model loses its last action while other models of the family still have some: the
        // model row goes and the family row stays.
        if (model->actions.size() == 1) {
            const QModelIndex modelRow = modelIndex(model);
            beginRemoveRows(modelRow.parent(), modelRow.row(), modelRow.row());
            model->actions.removeAt(row);
            --family->count;
            endRemoveRows();
        } else {
            beginRemoveRows(modelIndex(model), int(row), int(row));
            model->actions.removeAt(row);
            --family->count;
            endRemoveRows();
            const QModelIndex modelRow = modelIndex(model);
            Q_EMIT dataChanged(modelRow, modelRow);
        }
        // Reached only while the family still has actions, so its row exists and its title needs
        // the lower count.
        const QModelIndex familyRow = familyIndex(family);
        Q_EMIT dataChanged(familyRow, familyRow);
    }
}

void QVEActionsLibraryModel::resortRows()
{
    // An action that changed its class or model, or went without a notice, needs the whole tree.
    for (const auto &family : m_families) {
        for (const auto &model : family->models) {
            for (quint32 id : std::as_const(model->actions)) {
                const auto action = store().actionWithID(id);
                if (!action || action->className() != model->className || action->modelID() != model->modelID) {
                    reloadRows();
                    return;
                }
            }
        }
    }
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Read after the signal, because views may create persistent indexes in answer to it, and
    // those must be moved too.
    const QModelIndexList before = persistentIndexList();
    QList<std::optional<quint32>> keys;
    // The IDs are noted before sorting: an action index knows only its model and its row, and
    // after the sort that row may hold another action.
    for (const QModelIndex &index : before)
        keys << actionID(index);
    for (const auto &family : m_families) {
        for (const auto &model : family->models)
            sortModel(model.get());
    }
    QModelIndexList after;
    for (qsizetype i = 0; i < before.size(); ++i) {
        if (!keys.at(i)) {
            after << before.at(i); // families and models keep their places
            continue;
        }
        // An action stays within its model here, so only its row differs, for example 1 where it
        // was 4. indexOfActionID() answers for column 0, so the old column is put back.
        const QModelIndex moved = indexOfActionID(*keys.at(i));
        after << (moved.isValid() ? moved.siblingAtColumn(before.at(i).column()) : QModelIndex());
    }
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// Tells the level from the internal pointer alone. The pointer is compared with the family
// addresses and not dereferenced; a non-null one that is no family is taken to be a model, which
// makes the row an action. An index of another model counts as None, just like the invisible root.
QVEActionsLibraryModel::RowKind QVEActionsLibraryModel::rowKind(const QModelIndex &index) const
{
    if (!index.isValid() || index.model() != this)
        return RowKind::None;
    void *pointer = index.internalPointer();
    if (!pointer)
        return RowKind::Family;
    for (const auto &family : m_families) {
        if (family.get() == pointer)
            return RowKind::Model;
    }
    return RowKind::Action;
}

std::optional<quint32> QVEActionsLibraryModel::objectID(const QModelIndex &index) const
{
    if (rowKind(index) != RowKind::Action)
        return std::nullopt;
    const auto *model = static_cast<const Model *>(index.internalPointer());
    // An index kept from before a removal can point past the end of the shortened list; it then
    // has no ID.
    if (index.row() >= model->actions.size())
        return std::nullopt;
    return model->actions.at(index.row());
}

QModelIndex QVEActionsLibraryModel::indexOfID(quint32 id) const
{
    qsizetype row = -1;
    Model *model = modelOfAction(id, &row);
    return model ? createIndex(int(row), 0, model) : QModelIndex();
}

QModelIndex QVEActionsLibraryModel::index(int row, int column, const QModelIndex &parent) const
{
    if (row < 0 || column < 0 || column > kValidColumn)
        return {};
    switch (rowKind(parent)) {
    case RowKind::None: {
        return row < shownFamilies().size() ? createIndex(row, column, nullptr) : QModelIndex();
    }
    case RowKind::Family: {
        // value() gives null for a row out of range, so a parent whose row no longer exists yields
        // an invalid index.
        Family *family = shownFamilies().value(parent.row());
        if (!family || row >= shownModels(family).size())
            return {};
        return createIndex(row, column, family);
    }
    case RowKind::Model: {
        Model *model = shownModels(static_cast<Family *>(parent.internalPointer())).value(parent.row());
        if (!model || row >= model->actions.size())
            return {};
        return createIndex(row, column, model);
    }
    case RowKind::Action:
        return {};
    }
    return {};
}

QModelIndex QVEActionsLibraryModel::parent(const QModelIndex &child) const
{
    // The internal pointer already is the parent node, so only the row of that node among the
    // shown ones has to be worked out. The parent index is in column 0, whatever column the child
    // has.
    switch (rowKind(child)) {
    case RowKind::Model:
        return familyIndex(static_cast<Family *>(child.internalPointer()));
    case RowKind::Action:
        return modelIndex(static_cast<Model *>(child.internalPointer()));
    default:
        return {};
    }
}

int QVEActionsLibraryModel::rowCount(const QModelIndex &parent) const
{
    // Children hang on column 0 only, as is usual for Qt tree models; the mark columns have none.
    if (parent.isValid() && parent.column() != 0)
        return 0;
    switch (rowKind(parent)) {
    case RowKind::None:
        return int(shownFamilies().size());
    case RowKind::Family: {
        Family *family = shownFamilies().value(parent.row());
        return family ? int(shownModels(family).size()) : 0;
    }
    case RowKind::Model: {
        Model *model = shownModels(static_cast<Family *>(parent.internalPointer())).value(parent.row());
        return model ? int(model->actions.size()) : 0;
    }
    case RowKind::Action:
        return 0;
    }
    return 0;
}

int QVEActionsLibraryModel::columnCount(const QModelIndex &) const
{
    return 3;
}

bool QVEActionsLibraryModel::hasChildren(const QModelIndex &parent) const
{
    return rowCount(parent) > 0;
}

QVariant QVEActionsLibraryModel::data(const QModelIndex &index, int role) const
{
    switch (rowKind(index)) {
    case RowKind::None:
        return {};
    case RowKind::Family: {
        const Family *family = shownFamilies().value(index.row());
        if (!family || index.column() != kNameColumn)
            return {};
        switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return QStringLiteral("%1 (%2)").arg(family->name).arg(family->count);
        case Qt::FontRole:
            return boldFont();
        case Qt::DecorationRole:
            return QVEImages::iconWithName(QStringLiteral("family%1").arg(family->familyID));
        case FamilyIDRole:
            return family->familyID;
        default:
            return {};
        }
    }
    case RowKind::Model: {
        const Model *model = shownModels(static_cast<Family *>(index.internalPointer())).value(index.row());
        if (!model || index.column() != kNameColumn)
            return {};
        switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return QStringLiteral("%1 (%2)")
                .arg(model->entry.value(QStringLiteral("modeltitle")).toString())
                .arg(model->actions.size());
        case Qt::FontRole: {
            QFont italic;
            italic.setItalic(true);
            return italic;
        }
        case ModelEntryRole:
            return model->entry;
        default:
            return {};
        }
    }
    case RowKind::Action:
        break;
    }
    // An action that has left the store while its ID is still in the tree gives empty data, until
    // removeIDs() or a reload takes the row out.
    const std::optional<quint32> id = actionID(index);
    const auto action = id ? store().actionWithID(*id) : nullptr;
    if (!action)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        // The two mark columns show an icon without text; AccessibleTextRole puts the same state
        // into words for screen readers.
        return index.column() == kNameColumn ? QVariant(action->nameValue()) : QVariant();
    case Qt::AccessibleTextRole:
        if (index.column() == kUsedColumn)
            return usedText(action->isUsed());
        if (index.column() == kValidColumn)
            return action->isValid() ? tr("valid") : tr("not valid");
        return action->nameValue();
    case Qt::DecorationRole:
        if (index.column() == kUsedColumn)
            return markIcon(action->isUsed());
        if (index.column() == kValidColumn)
            return markIcon(action->isValid(), QStringLiteral("check"));
        return QVEImages::sharpIconOf(*action);
    case ActionIDRole:
        return QVariant::fromValue(*id);
    case UsedRole:
        return action->isUsed();
    case ValidRole:
        return action->isValid();
    default:
        return {};
    }
}

Qt::ItemFlags QVEActionsLibraryModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Family and model rows can be selected but not dragged; mimeData() also refuses a selection
    // that includes one of them.
    if (rowKind(index) == RowKind::Action)
        flags |= Qt::ItemIsDragEnabled;
    return flags;
}

QStringList QVEActionsLibraryModel::mimeTypes() const
{
    return {QVEPasteboard::kActionType};
}

QMimeData *QVEActionsLibraryModel::mimeData(const QModelIndexList &indexes) const
{
    QList<quint32> ids;
    for (const QModelIndex &index : indexes) {
        const std::optional<quint32> id = actionID(index);
        if (!id)
            return nullptr; // a family or model row among them: no drag
        // A selected row can arrive as three indexes, one for each column, all with the same ID;
        // it must go out once.
        if (!ids.contains(*id))
            ids << *id;
    }
    // In row order: the tree's order, family by family, model by model.
    QVariantList dictionaries;
    for (const auto &family : m_families) {
        for (const auto &model : family->models) {
            for (quint32 id : std::as_const(model->actions)) {
                if (!ids.contains(id))
                    continue;
                if (const auto action = store().actionWithID(id))
                    dictionaries.append(action->dictValue());
            }
        }
    }
    // Actions that the store no longer has were left out above, so the result can be empty even
    // though IDs were selected.
    if (dictionaries.isEmpty())
        return nullptr;
    return QVEPasteboard::mimeDataWithDictionaries(QVEPasteboard::kActionType, QVEPasteboard::kActionKey, dictionaries);
}
