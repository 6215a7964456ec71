/*
 * Holds the editor's actions in one vector in row order, with an index from ID to row; both change
 * together through the shared row helpers, or a lookup by ID would go to the wrong row.
 * Dictionaries from files, models, pasteboards and undo steps become objects in
 * actionFromDictionary, and dictValue turns them back into dictionaries for export, copying and
 * the other stores. Loading goes through setActions and makes no undo step, while edits go through
 * addActionsAt and delActionsID, each of which registers the other as its undo and ends by posting
 * update notifications.
 */
#include "QVEActionsManager.h"

#include "QVAction.h"
#include "QVActionClass.h"
#include "QVEDeletionGroup.h"
#include "QVEFileDrops.h"
#include "QVEHooks.h"
#include "QVEMainObject.h"
#include "QVENotifications.h"
#include "QVEPasteboard.h"
#include "QVEShortcutsManager.h"
#include "QVEStrings.h"
#include "QVEValues.h"
#include "QVEditorLog.h"
#include "QVHostServices.h"

#include "ClassRegistry.h"
#include "PropertyList.h"
#include "UndoManager.h"

#include <QMimeData>

using namespace QVEValues;
namespace N = QVENotifications;

namespace {

const QString kActionID = QStringLiteral("actionID");
const QString kActionName = QStringLiteral("actionname");

} // namespace

QVEActionsManager &QVEActionsManager::sharedManager()
{
    // Made on first use and never deleted, so references to it, and the this captured by the
    // change handler and the undo steps, stay valid until the process ends.
    static QVEActionsManager *store = new QVEActionsManager();
    return *store;
}

QVEActionsManager::QVEActionsManager()
    : QVEStore(QVObjectFiles::Kind::Actions, QStringLiteral("QVEActionsManager"))
{
    registerStore(this);
    // Only an action of this store tells the lists; one deleted, or made apart, changes alone.
    QVAction::setChangeHandler([this](const QVAction &action) {
        // Compares addresses, not just IDs: an action that merely carries the ID of a stored one
        // finds the stored object here, differs from it and stays silent.
        if (actionWithID(action.IDValue()).get() == &action)
            announceChange(action.IDValue());
    });
}

QVEActionsManager::~QVEActionsManager() = default;

std::shared_ptr<QVAction> QVEActionsManager::actionWithID(quint32 id) const
{
    // The index answers a row, or a negative number for an unknown ID, which becomes null here.
    const qsizetype at = m_index.find(id, m_actions);
    return at < 0 ? nullptr : m_actions[size_t(at)];
}

int QVEActionsManager::rowOfObjectID(quint32 id) const
{
    return int(m_index.find(id, m_actions));
}

std::optional<quint32> QVEActionsManager::objectIDAtRow(int row) const
{
    return idAtRow(m_actions, row);
}

std::shared_ptr<QVAction> QVEActionsManager::objectAtRow(int row) const
{
    // objectIDAtRow doubles as the range test, so the vector is indexed only with a row that
    // exists.
    return objectIDAtRow(row) ? m_actions[size_t(row)] : nullptr;
}

std::vector<std::shared_ptr<QVAction>> QVEActionsManager::actionsOfClassWithModelID(
    const QString &className, int model) const
{
    std::vector<std::shared_ptr<QVAction>> found;
    for (const auto &action : m_actions) {
        if (action->className() == className && action->modelID() == model)
            found.push_back(action);
    }
    return found;
}

std::shared_ptr<QVAction> QVEActionsManager::actionOfClassWithParams(
    const QString &className, const QVariantMap &params) const
{
    // The first match in row order wins; the action itself decides what counts as equal.
    for (const auto &action : m_actions) {
        if (action->isEqualActionOfClassWithParams(className, params))
            return action;
    }
    return nullptr;
}

std::vector<std::shared_ptr<QVAction>> QVEActionsManager::unusedActions() const
{
    std::vector<std::shared_ptr<QVAction>> found;
    for (const auto &action : m_actions) {
        if (!action->isUsed())
            found.push_back(action);
    }
    return found;
}

std::vector<std::shared_ptr<QVAction>> QVEActionsManager::actionsNotValid() const
{
    std::vector<std::shared_ptr<QVAction>> found;
    for (const auto &action : m_actions) {
        if (!action->isValid())
            found.push_back(action);
    }
    return found;
}

QVariantList QVEActionsManager::actionsDictArray() const
{
    QVariantList array;
    array.reserve(qsizetype(m_actions.size()));
    for (const auto &action : m_actions)
        array.append(action->dictValue());
    return array;
}

void QVEActionsManager::setActions(const QVariantList &dictionaries)
{
    // The objects are all made before the first row is added, so the store grows by one batch. The
    // size passed as index cannot be out of range, because m_actions does not change during the
    // loop.
    std::vector<std::shared_ptr<QVAction>> read;
    read.reserve(size_t(dictionaries.size()));
    for (const QVariant &dictionary : dictionaries) {
        if (auto action = actionFromDictionary(mapValue(dictionary), int(m_actions.size())))
            read.push_back(std::move(action));
    }
    appendRows(m_actions, m_index, std::move(read));
}

// Notes the mark each action had in the file, by ID, before the objects are made. dictArrayForFile
// needs these later, when an action's own mark may say "unused" only because its users were not
// loaded.
void QVEActionsManager::setObjectsFromFile(const QVariantList &dictionaries)
{
    for (const QVariant &element : dictionaries) {
        const QVariantMap dictionary = mapValue(element);
        // No mark is no "unused" mark: the engine builds such an action.
        const QVariant unused = dictionary.value(QStringLiteral("actionnotused"));
        if (const auto id = idValue(dictionary.value(kActionID)))
            m_readUnused.insert(*id, unused.typeId() == QMetaType::Bool && unused.toBool());
    }
    setActions(dictionaries);
}

// Normally gives the plain dictionaries. When another store is read-only, an action that was used
// when read but looks unused now is written as used. For example, action 12 was read with the mark
// false and its menu could not be read: its dictionary now says true, and false is written in its
// place.
QVariantList QVEActionsManager::dictArrayForFile()
{
    QVariantList array = actionsDictArray();
    bool usersUnread = false;
    // One read-only store among the others is enough, since the users of an action may be in that
    // store. This store's own state does not count, as actions are not their own users here.
    for (QVObjectFiles::Kind kind : QVObjectFiles::kinds()) {
        const QVEStore *store = storeForKind(kind);
        usersUnread |= store && store != this && store->isReadOnly();
    }
    if (!usersUnread)
        return array;
    int kept = 0;
    for (QVariant &element : array) {
        QVariantMap dictionary = element.toMap();
        const auto id = idValue(dictionary.value(kActionID));
        const auto read = id ? m_readUnused.constFind(*id) : m_readUnused.cend();
        // Left as they are: actions whose ID was not in the file, actions already unused when
        // read, and actions that do not claim to be unused now.
        if (read == m_readUnused.cend() || read.value() || !dictionary.value(QStringLiteral("actionnotused")).toBool())
            continue;
        dictionary.insert(QStringLiteral("actionnotused"), false);
        element = dictionary;
        ++kept;
    }
    if (kept)
        qCWarning(lcEditorStores,
            "QVEActionsManager: %d actions keep their used mark, the objects that use them could not be read", kept);
    return array;
}

void QVEActionsManager::addActionObject(const QVariantMap &dictionary)
{
    insertActionObject(dictionary, int(m_actions.size()));
}

// Makes the object but does not store it, so that callers can gather several and add them in one
// go. A null answer has already been logged; callers just leave that entry out.
std::shared_ptr<QVAction> QVEActionsManager::actionFromDictionary(const QVariantMap &dictionary, int index)
{
    bool missing = false;
    auto action = QVAction::actionWithDictionaryInEditor(dictionary, &missing);
    if (!action) {
        qCWarning(lcEditorStores, "QVEActionsManager insertActionObject: not an action dictionary, left out (ID %s)",
            qPrintable(idText(dictionary.value(kActionID))));
        return nullptr;
    }
    // An action whose class is missing is still made and kept. The class is reported once in the
    // life of the store, however many actions name it, because removeAllObjects does not empty
    // this set.
    if (missing && !m_missingClasses.contains(action->className())) {
        m_missingClasses.insert(action->className());
        QVEWindowServices::current()->addMissingPlugin(action->className());
    }
    // An index equal to the size is allowed and means "append": with 5 actions stored, 0 to 5 pass
    // and 6 is refused.
    if (index < 0 || index > int(m_actions.size())) {
        qCWarning(lcEditorStores, "QVEActionsManager insert at %d refused: the store holds %d objects", index,
            int(m_actions.size()));
        return nullptr;
    }
    return action;
}

// Stores one action without an undo step, a "new" mark or an update notification from here; edits
// by the user belong in addActions.
void QVEActionsManager::insertActionObject(const QVariantMap &dictionary, int index)
{
    if (auto action = actionFromDictionary(dictionary, index))
        insertRow(m_actions, m_index, size_t(index), std::move(action));
}

void QVEActionsManager::addActionsPboardTypes(const QStringList &types)
{
    for (const QString &type : types) {
        if (!m_pboardTypes.contains(type))
            m_pboardTypes.append(type);
    }
}

QList<quint32> QVEActionsManager::addActions(const QVariantList &dictionaries, bool withNewID, bool isUndo)
{
    return addActionsAt(dictionaries, withNewID, isUndo, {});
}

// Makes the actions first, then stores them together. Entries that are duplicates or not action
// dictionaries are skipped, so the answer can be shorter than the input. With isUndo set, the
// actions are not marked new, no editor opens and no title is set, but the undo step and the
// notification are still made.
QList<quint32> QVEActionsManager::addActionsAt(
    const QVariantList &dictionaries, bool withNewID, bool isUndo, const QList<int> &rows)
{
    if (dictionaries.isEmpty() || refuseWhenReadOnly("addActions"))
        return {};
    QList<quint32> ids;
    // The actions reach the store only after the loop, so actionWithID cannot see those made
    // earlier in this call. Of two dictionaries with ID 12, the second is caught by this set
    // alone.
    QSet<quint32> adding;
    std::vector<std::shared_ptr<QVAction>> added;
    std::vector<std::pair<int, std::shared_ptr<QVAction>>> placed;
    for (qsizetype i = 0; i < dictionaries.size(); ++i) {
        QVariantMap dictionary = mapValue(dictionaries.at(i));
        if (withNewID) {
            // A fresh ID replaces whatever the dictionary carried, so this branch needs no test
            // for duplicates.
            dictionary.insert(kActionID, idVariant(QVAction::nextActionID()));
        } else if (const auto id = idValue(dictionary.value(kActionID));
                   id && (adding.contains(*id) || actionWithID(*id))) {
            // Never two actions under one ID, whatever an undo history asks.
            qCWarning(lcEditorStores, "QVEActionsManager addActions: action %u is there already, not added again", *id);
            continue;
        }
        auto action = actionFromDictionary(dictionary, int(m_actions.size()));
        if (!action)
            continue;
        ids << action->IDValue();
        adding.insert(action->IDValue());
        // The row is looked up by the dictionary's own position, so skipping an entry does not
        // shift the rest: with rows 2, 5 and 7 and the second entry skipped, the others still get
        // 2 and 7.
        if (i < rows.size())
            placed.emplace_back(rows.at(i), action);
        added.push_back(std::move(action));
    }
    // Nothing went in, so there must be no undo step and no notification.
    if (ids.isEmpty())
        return ids;
    // One range of rows for the lists (or one per run of rows given back); new ones are marked
    // once in the store.
    std::vector<std::shared_ptr<QVAction>> marked = isUndo ? std::vector<std::shared_ptr<QVAction>>() : added;
    // The sizes agree only if every action made has a row. Without rows, placed is empty while
    // added is not, and the actions go to the end.
    if (placed.size() == added.size())
        insertRows(m_actions, m_index, std::move(placed));
    else
        appendRows(m_actions, m_index, std::move(added));
    // By now the vector of added actions has been moved away, so this goes through the copy taken
    // before, which is empty for an undo.
    for (const auto &action : marked)
        action->setIsNew(true);
    // Holds IDs, not objects. Run as an undo, delActionsID registers the way back in its turn,
    // which gives the redo.
    undoManager()->registerUndo([this, ids] { delActionsID(ids, false, true); });
    if (!isUndo) {
        setUndoTitle(countedTitle(QStringLiteral("AnnulerAjouterActions"), QStringLiteral("Add %1 Actions"),
            QStringLiteral("AnnulerAjouterAction"), QStringLiteral("Add Action %1"), int(dictionaries.size()),
            stringValue(mapValue(dictionaries.first()).value(kActionName))));
        editActionsID(ids);
    }
    post(N::kUpdateActions, N::updateInfo(N::Added, N::idList(ids)));
    return ids;
}

void QVEActionsManager::delActionsID(const QList<quint32> &ids, bool withMessage, bool isUndo)
{
    // The actions stay in the store while this loop runs, so an ID listed twice would be found
    // twice; the set keeps the second from being asked about and deleted again.
    QSet<quint32> taken;
    std::vector<std::shared_ptr<QVAction>> actions;
    for (quint32 id : ids) {
        const auto action = actionWithID(id);
        if (!action || taken.contains(id) || !action->canDeleteWithMessage(withMessage))
            continue;
        taken.insert(id);
        actions.push_back(action);
    }
    // Out of the store first: their windows, ended by willDelete, find nothing left to delete.
    QVariantList deleted;
    QList<quint32> deletedIDs;
    QList<int> rows;
    QString lastName;
    // Dictionary, ID and row are collected in the same pass, so the three lists match entry by
    // entry, as the restore step requires.
    for (const auto &[row, action] : eraseRows(m_actions, m_index, actions)) {
        deleted << action->dictValue();
        deletedIDs << action->IDValue();
        rows << row;
        lastName = action->nameValue();
    }
    for (const auto &action : actions) {
        action->willDelete();
        post(N::kSubstituteAction, {{N::kWhatKey, idVariant(action->IDValue())}});
    }
    // Lets go of the objects; from here on only their dictionaries are needed, and undo builds new
    // objects from those.
    actions.clear();
    if (deleted.isEmpty())
        return;
    // Actions deleted with a shortcut come back with the shortcut's undo step.
    const auto restore = [this](const QVariantList &dictionaries, const QList<int> &at) {
        addActionsAt(dictionaries, false, true, at);
    };
    // A deletion group that takes these actions gets everything needed to restore them. Only when
    // none does are an undo step and a title made here, otherwise the same actions would be given
    // back twice.
    if (!QVEDeletionGroup::takeDeleted(undoManager(), deletedIDs, deleted, rows, restore)) {
        undoManager()->registerUndo([deleted, rows, restore] { restore(deleted, rows); });
        if (!isUndo)
            setUndoTitle(countedTitle(QStringLiteral("AnnulerSupprimerActions"), QStringLiteral("Delete %1 Actions"),
                QStringLiteral("AnnulerSupprimerAction"), QStringLiteral("Delete Action %1"), int(deleted.size()),
                lastName));
    }
    post(N::kUpdateActions, N::updateInfo(N::Deleted, N::idList(ids)));
    // Shortcuts, menus and palettes may have lost references to the deleted actions, so their
    // lists are told as well.
    post(N::kUpdateShortcuts);
    post(N::kUpdateMenus);
    post(N::kUpdatePalettes);
}

namespace {

QVariantMap copyNamed(const QVariantMap &dictionary, const QString &name)
{
    QVariantMap copy = dictionary;
    // The two-argument arg() fills both places in one pass, so a name that itself contains "%2" is
    // kept: "Open %2" becomes "Open %2 copy".
    copy.insert(kActionName,
        QStringLiteral("%1 %2").arg(name, QVEStrings::localized(QStringLiteral("Copie"), QStringLiteral("copy"))));
    return copy;
}

} // namespace

void QVEActionsManager::duplicateActionsID(const QList<quint32> &ids)
{
    QVariantList copies;
    for (quint32 id : ids) {
        if (const auto action = actionWithID(id))
            copies << copyNamed(action->dictValue(), action->nameValue());
    }
    if (copies.isEmpty())
        return;
    // One call for all copies gives one undo step. The copies still carry the originals' IDs, so
    // withNewID must be true or each would be refused as a duplicate.
    addActions(copies, true, false);
    // Comes after addActions, which sets a title of its own for an addition.
    setUndoTitle(QVEStrings::counted(QStringLiteral("AnnulerDupliquerActions"), copies.size(),
        QStringLiteral("Duplicate Action"), QStringLiteral("Duplicate %1 Actions")));
}

std::shared_ptr<QVAction> QVEActionsManager::duplicateActionID(quint32 id)
{
    const auto action = actionWithID(id);
    // Read-only is tested here as well as in addActions: if only that call refused, the lookup by
    // last ID below could answer an action made earlier.
    if (!action || refuseWhenReadOnly("duplicateActionID"))
        return nullptr;
    // isUndo is true only for its quiet effect; the step can still be undone.
    addActions({copyNamed(action->dictValue(), action->nameValue())}, true, true);
    // Finds the copy by the ID just handed out, one below the counter's present value, so nothing
    // may take another ID between the two calls.
    return actionWithID(QVAction::currentActionID() - 1);
}

void QVEActionsManager::substituteAction(
    const std::shared_ptr<QVAction> &oldAction, const std::shared_ptr<QVAction> &newAction, bool deleteOld)
{
    if (!oldAction || !newAction)
        return;
    const QVariantMap oldDict = oldAction->dictValue();
    const QVariantMap newDict = newAction->dictValue();
    // A copy without repeats, because replaceActionDict can change the old action's list of users
    // while the loop below runs.
    QList<QVLinkingObject *> users;
    for (QVLinkingObject *user : oldAction->linkedObjects()) {
        if (!users.contains(user))
            users << user;
    }
    for (QVLinkingObject *user : users) {
        if (auto *object = dynamic_cast<QVEMainObject *>(user))
            object->replaceActionDict(oldDict, newDict);
    }
    post(N::kSubstituteAction,
        {{N::kWhatKey, idVariant(oldAction->IDValue())}, {N::kWithKey, idVariant(newAction->IDValue())}});
    // Must stay last: users have moved to the new action by then, and deleting first would make
    // them drop their references instead.
    if (deleteOld)
        delActionsID({oldAction->IDValue()}, false, false);
}

namespace {

// Answers null, with a log line, when no action class is registered under the model's name;
// callers skip that model and go on with the rest.
std::shared_ptr<QVActionClass> modelClass(const QVariantMap &model)
{
    const QString name = stringValue(model.value(QStringLiteral("modelclass")));
    auto cls = qova::ClassRegistry::shared().classNamedAs<QVActionClass>(name);
    if (!cls)
        qCWarning(lcEditorStores, "QVEActionsManager: no action class %s for a model", qPrintable(name));
    return cls;
}

} // namespace

QVariantList QVEActionsManager::newActionsWithModels(const QVariantList &models)
{
    QVariantList added;
    for (const QVariant &element : models) {
        const QVariantMap model = mapValue(element);
        const auto cls = modelClass(model);
        if (!cls)
            continue;
        const QVariantMap dictionary = cls->newDataForAction(int(intValue(model.value(QStringLiteral("modelID")))));
        // The dictionary keeps the ID it came with, so that the next line can find the stored
        // action by it.
        addActions({dictionary}, false, true);
        if (const auto action = actionWithID(idOr0(dictionary.value(kActionID))))
            added << action->dictValue();
    }
    return added;
}

QList<quint32> QVEActionsManager::addActionsWithModels(const QVariantList &models, bool isUndo)
{
    QVariantList dictionaries;
    for (const QVariant &element : models) {
        const QVariantMap model = mapValue(element);
        if (const auto cls = modelClass(model))
            dictionaries << cls->newDataForAction(int(intValue(model.value(QStringLiteral("modelID")))));
    }
    // All models go in with one call and share one undo step, unlike newActionsWithModels, which
    // adds them one at a time.
    return addActions(dictionaries, false, isUndo);
}

bool QVEActionsManager::newActionsForClassForActionWithPasteboard(
    const QString &className, int model, const QMimeData *pasteboard)
{
    const auto cls = qova::ClassRegistry::shared().classNamedAs<QVActionClass>(className);
    if (!cls || !pasteboard)
        return false;
    const QVariantList dictionaries = cls->newDatasWithPasteboardForAction(pasteboard, model);
    if (dictionaries.isEmpty())
        return false;
    addActions(dictionaries, false, false);
    return true;
}

void QVEActionsManager::pastePasteboard(const QMimeData *pasteboard)
{
    const std::optional<QVariantMap> model = QVEFileDrops::modelForPasteboard(pasteboard);
    if (!model)
        return;
    newActionsForClassForActionWithPasteboard(stringValue(model->value(QStringLiteral("modelclass"))),
        int(intValue(model->value(QStringLiteral("modelID")))), pasteboard);
}

void QVEActionsManager::pasteModelsWithPasteboard(const QMimeData *pasteboard)
{
    const auto models
        = QVEPasteboard::dictionariesFromMimeData(pasteboard, QVEPasteboard::kModelType, QVEPasteboard::kModelKey);
    if (models)
        addActionsWithModels(*models, false);
}

QMimeData *QVEActionsManager::copyActionsID(const QList<quint32> &ids) const
{
    return QVEPasteboard::mimeDataWithDictionaries(
        QVEPasteboard::kActionType, QVEPasteboard::kActionKey, exportDataForActionsID(ids));
}

// Keeps the order of the IDs and leaves out unknown ones. Copying, file export and the new
// shortcut, menu and palette commands all take their data from here.
QVariantList QVEActionsManager::exportDataForActionsID(const QList<quint32> &ids) const
{
    QVariantList data;
    for (quint32 id : ids) {
        if (const auto action = actionWithID(id))
            data << action->dictValue();
    }
    return data;
}

bool QVEActionsManager::exportActionsID(const QList<quint32> &ids)
{
    // Only the first action's name goes to the save panel; an empty list or an unknown first ID
    // gives an empty string.
    const auto first = ids.isEmpty() ? nullptr : actionWithID(ids.first());
    const auto path = QVEWindowServices::current()->saveExchangeFilePath(
        QVEStrings::localized(QStringLiteral("ExporterAction"), QStringLiteral("Export Actions")),
        first ? first->nameValue() : QString());
    // Cancelling is not an error, so it ends here without the log line and alert that a failed
    // write gets.
    if (!path)
        return false;
    QString error;
    if (qova::PropertyList::writeFile(
            *path, QVariantMap {{QStringLiteral("exportedactions"), exportDataForActionsID(ids)}}, &error))
        return true;
    qCWarning(lcEditorStores, "QVEActionsManager export to %s failed: %s", qPrintable(*path), qPrintable(error));
    QVHostServices::current()->runAlertPanel(
        QVEStrings::localized(QStringLiteral("ErreurFichier"), QStringLiteral("File error")),
        QVEStrings::localized(QStringLiteral("ActionPasExporte"), QStringLiteral("The actions were not exported.")),
        QStringLiteral("OK"));
    return false;
}

void QVEActionsManager::editActionsID(const QList<quint32> &ids)
{
    for (quint32 id : ids) {
        const auto action = actionWithID(id);
        // When edit() answers true there is nothing more to do; otherwise the window services
        // supply an editor, and if they give none the action is left alone.
        if (!action || action->edit())
            continue;
        if (auto editor = QVEWindowServices::current()->newActionEditor())
            action->editInEditor(editor);
    }
}

void QVEActionsManager::runActionsID(const QList<quint32> &ids)
{
    for (quint32 id : ids) {
        if (const auto action = actionWithID(id))
            action->test();
    }
}

void QVEActionsManager::newShortcutWithActionsID(const QList<quint32> &ids)
{
    const QVariantList dictionaries = exportDataForActionsID(ids);
    // Without this test, a list of unknown IDs would ask for a shortcut made from no actions.
    if (!dictionaries.isEmpty())
        QVEShortcutsManager::sharedManager().newShortcutWithActions(dictionaries);
}

void QVEActionsManager::newMenuWithActionsID(const QList<quint32> &ids)
{
    // The menus' store is reached by its name, so this code needs no header of it; the palettes'
    // store below likewise.
    newObjectInStoreNamed(QStringLiteral("QVEMenusManager"), Source::Actions, exportDataForActionsID(ids));
}

void QVEActionsManager::newPaletteWithActionsID(const QList<quint32> &ids)
{
    newObjectInStoreNamed(QStringLiteral("QVEPalettesManager"), Source::Actions, exportDataForActionsID(ids));
}

int QVEActionsManager::sortActionsNameAscending(const QVAction &a, const QVAction &b)
{
    return compareIgnoringCase(a.nameValue(), b.nameValue());
}

int QVEActionsManager::sortModelsTitleAscending(const QVariant &a, const QVariant &b)
{
    const QString key = QStringLiteral("modeltitle");
    return compareIgnoringCase(stringValue(mapValue(a).value(key)), stringValue(mapValue(b).value(key)));
}

void QVEActionsManager::updateActions()
{
    post(N::kUpdateActions, N::updateInfo(N::Changed));
}

void QVEActionsManager::reloadActions()
{
    post(N::kUpdateActions, N::updateInfo(N::Reload));
}

void QVEActionsManager::updateActionsWithDictionary(const QVariantMap &userInfo)
{
    post(N::kUpdateActions, userInfo);
}

quint32 QVEActionsManager::currentObjectID() const
{
    // The ID counter belongs to QVAction, not to this store, so actions made apart from the store
    // draw on the same sequence.
    return QVAction::currentActionID();
}

void QVEActionsManager::setNextObjectID(quint32 id)
{
    QVAction::setNextActionID(id);
}

quint32 QVEActionsManager::nextObjectID()
{
    return QVAction::nextActionID();
}

void QVEActionsManager::removeAllObjects()
{
    resetRows(m_actions, m_index);
    // Marks of the old content must not outlive it: an action loaded later under the same ID would
    // be judged by them.
    m_readUnused.clear();
    // Clears undo steps, not stored actions. The steps hold IDs and dictionaries of the content
    // just dropped and could no longer be applied sensibly.
    undoManager()->removeAllActions();
    setReadOnly(false);
}
