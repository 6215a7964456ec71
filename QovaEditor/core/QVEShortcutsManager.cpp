/*
 * Holds the editor's shortcuts in row order with an index by ID, and carries out the edits on
 * them: adding, deleting, duplicating, pasting, exporting and opening in a window. Undoable edits
 * funnel into addShortcutsAt() and delShortcutsID(), which change the rows, register each other as
 * undo and post the update notification. Loading through setShortcuts() registers no undo step. A
 * deletion can also pass the actions and launchers that the shortcuts used to their own stores,
 * and the constructor's observers settle the links again when those stores give objects back.
 */
#include "QVEShortcutsManager.h"

#include "QVAction.h"
#include "QVContext.h"
#include "QVEActionsManager.h"
#include "QVEContextsManager.h"
#include "QVEDeletionGroup.h"
#include "QVEHooks.h"
#include "QVELaunchersManager.h"
#include "QVENotifications.h"
#include "QVEPasteboard.h"
#include "QVEStrings.h"
#include "QVEValues.h"
#include "QVEditorLog.h"
#include "QVHostServices.h"
#include "QVLauncher.h"
#include "QVShortcut.h"

#include "NotificationCenter.h"
#include "PropertyList.h"
#include "UndoManager.h"

#include <QMimeData>

#include <algorithm>

using namespace QVEValues;
namespace N = QVENotifications;

namespace {

const QString kCutID = QStringLiteral("cutID");
const QString kCutName = QStringLiteral("cutname");

// Compares whole dictionaries, so an action used by two exported shortcuts is written once. Each
// call scans the list from the start.
void appendOnce(QVariantList &list, const QVariant &dictionary)
{
    for (const QVariant &existing : std::as_const(list)) {
        if (plistEqual(existing, dictionary))
            return;
    }
    list.append(dictionary);
}

} // namespace

// Created at the first use and never deleted, so destruction of statics at exit cannot take the
// store away from code that still refers to it.
QVEShortcutsManager &QVEShortcutsManager::sharedManager()
{
    static QVEShortcutsManager *store = new QVEShortcutsManager();
    return *store;
}

QVEShortcutsManager::QVEShortcutsManager()
    : QVEStore(QVObjectFiles::Kind::Shortcuts, QStringLiteral("QVEShortcutsManager"))
{
    registerStore(this);
    // Actions, launchers and contexts given back (by undo, or a reload) come back without
    // users: the shortcuts that name them take their places among those users again, as menus
    // and palettes do.
    const std::pair<QString, QVObjectFiles::Kind> kinds[] = {{N::kUpdateActions, QVObjectFiles::Kind::Actions},
        {N::kUpdateLaunchers, QVObjectFiles::Kind::Launchers}, {N::kUpdateContexts, QVObjectFiles::Kind::Contexts}};
    for (const auto &[name, kind] : kinds) {
        qova::NotificationCenter::defaultCenter().addObserver(
            name,
            [this, kind = kind](const QString &, const QVariantMap &userInfo) {
                const int what = userInfo.value(N::kUpdateActionKey).toInt();
                if (what != N::Added && what != N::Reload)
                    return;
                QSet<quint32> ids;
                // A reload passes an empty set on to settleLinks(). An addition without a readable
                // ID must therefore return here, or it would look the same as a reload.
                if (what == N::Added) {
                    for (const QVariant &id : listValue(userInfo.value(N::kUpdateParameterKey)))
                        if (const auto value = idValue(id))
                            ids.insert(*value);
                    if (ids.isEmpty())
                        return;
                }
                // Iterates over a copy, so a change to m_shortcuts during settleLinks() cannot
                // invalidate the loop, and each shortcut stays alive through its call.
                const auto shortcuts = m_shortcuts;
                for (const auto &shortcut : shortcuts)
                    shortcut->settleLinks(kind, ids);
            },
            this);
    }
}

QVEShortcutsManager::~QVEShortcutsManager() = default;

// The index gives the row, or a negative number when no shortcut has the ID; rowOfObjectID() hands
// that same number to its callers.
std::shared_ptr<QVShortcut> QVEShortcutsManager::objectWithID(quint32 id) const
{
    const qsizetype at = m_index.find(id, m_shortcuts);
    return at < 0 ? nullptr : m_shortcuts[size_t(at)];
}

// The raw pointer does not share ownership: it is good only while the store or another holder
// keeps the shortcut, so it must not be kept across a deletion.
QVEMainObject *QVEShortcutsManager::mainObjectWithID(quint32 id) const
{
    return objectWithID(id).get();
}

int QVEShortcutsManager::rowOfObjectID(quint32 id) const
{
    return int(m_index.find(id, m_shortcuts));
}

std::optional<quint32> QVEShortcutsManager::objectIDAtRow(int row) const
{
    return idAtRow(m_shortcuts, row);
}

// The optional ID stands in for a range check and is tested before m_shortcuts is indexed.
std::shared_ptr<QVShortcut> QVEShortcutsManager::objectAtRow(int row) const
{
    return objectIDAtRow(row) ? m_shortcuts[size_t(row)] : nullptr;
}

QVEMainObject *QVEShortcutsManager::mainObjectAtRow(int row) const
{
    return objectAtRow(row).get();
}

const std::vector<QVEListColumn> &QVEShortcutsManager::listColumns() const
{
    return QVShortcut::listColumns();
}

// A reference without a readable ID gives an empty optional, which equals no contextID. The break
// keeps a shortcut that names the context twice from being listed twice.
std::vector<std::shared_ptr<QVShortcut>> QVEShortcutsManager::shortcutsWithContextID(quint32 contextID) const
{
    std::vector<std::shared_ptr<QVShortcut>> found;
    for (const auto &shortcut : m_shortcuts) {
        for (const QVariant &reference : shortcut->contextsDictArray()) {
            if (idValue(mapValue(reference).value(QStringLiteral("cutcontextID"))) == contextID) {
                found.push_back(shortcut);
                break;
            }
        }
    }
    return found;
}

// Each shortcut is written, in row order; the test on contexts and users decides only whether a
// line is logged.
QVariantList QVEShortcutsManager::shortcutsDictArray() const
{
    QVariantList array;
    array.reserve(qsizetype(m_shortcuts.size()));
    for (const auto &shortcut : m_shortcuts) {
        // Kept without contexts: the engine leaves it inactive and the lists can still show it
        // and give it a context again.
        if (shortcut->contextsDictArray().isEmpty() && !shortcut->isUsed())
            qCInfo(lcEditorStores, "QVEShortcutsManager: shortcut %u '%s' has no context; saved, inactive",
                shortcut->IDValue(), qPrintable(shortcut->nameValue()));
        array.append(shortcut->dictValue());
    }
    return array;
}

// Reads all the dictionaries first and appends the results in one call, so the lists get one range
// of rows. Refused dictionaries are skipped and the rows already present stay.
void QVEShortcutsManager::setShortcuts(const QVariantList &dictionaries)
{
    std::vector<std::shared_ptr<QVShortcut>> read;
    read.reserve(size_t(dictionaries.size()));
    for (const QVariant &dictionary : dictionaries) {
        if (auto shortcut = shortcutFromDictionary(mapValue(dictionary), int(m_shortcuts.size())))
            read.push_back(std::move(shortcut));
    }
    appendRows(m_shortcuts, m_index, std::move(read));
}

void QVEShortcutsManager::addShortcutObject(const QVariantMap &dictionary)
{
    insertShortcutObject(dictionary, int(m_shortcuts.size()));
}

// Checks and builds but does not insert; null means there is nothing to insert. The index may
// equal the size, which stands for appending: with 3 shortcuts, 0 to 3 pass and 4 is refused.
std::shared_ptr<QVShortcut> QVEShortcutsManager::shortcutFromDictionary(const QVariantMap &dictionary, int index) const
{
    if (index < 0 || index > int(m_shortcuts.size()) || dictionary.isEmpty()) {
        qCWarning(lcEditorStores,
            "error Editor QVShortcutsManager - SMShortcutsArray cnt %d insertShortcutObject %d for %s",
            int(m_shortcuts.size()), index, qPrintable(idText(dictionary.value(kCutID))));
        return nullptr;
    }
    return QVShortcut::shortcutWithDictionaryInEditor(dictionary);
}

// Registers no undo step and does not mark the shortcut as new, unlike addShortcuts().
void QVEShortcutsManager::insertShortcutObject(const QVariantMap &dictionary, int index)
{
    if (auto shortcut = shortcutFromDictionary(dictionary, index))
        insertRow(m_shortcuts, m_index, size_t(index), std::move(shortcut));
}

void QVEShortcutsManager::addShortcuts(const QVariantList &dictionaries, bool withNewID, bool isUndo)
{
    addShortcutsAt(dictionaries, withNewID, isUndo, {});
}

// An entry of rows is the target row of the dictionary at the same position; ordinary additions
// pass none. With isUndo, the shortcuts are not marked as new, no undo title is set and no windows
// are opened.
void QVEShortcutsManager::addShortcutsAt(
    const QVariantList &dictionaries, bool withNewID, bool isUndo, const QList<int> &rows)
{
    if (dictionaries.isEmpty() || refuseWhenReadOnly("addShortcuts"))
        return;
    QList<quint32> ids;
    // IDs accepted during this call. Their shortcuts enter the store only after the loop, so
    // objectWithID() cannot yet find a duplicate within the same list.
    QSet<quint32> adding;
    std::vector<std::shared_ptr<QVShortcut>> added;
    std::vector<std::pair<int, std::shared_ptr<QVShortcut>>> placed;
    for (qsizetype i = 0; i < dictionaries.size(); ++i) {
        QVariantMap dictionary = mapValue(dictionaries.at(i));
        if (withNewID) {
            // Replaces the ID the dictionary came with, so a duplicated shortcut does not share
            // its source's ID.
            dictionary.insert(kCutID, idVariant(QVShortcut::nextShortcutID()));
        } else if (const auto id = idValue(dictionary.value(kCutID));
                   id && (adding.contains(*id) || objectWithID(*id))) {
            qCWarning(
                lcEditorStores, "QVEShortcutsManager addShortcuts: shortcut %u is there already, not added again", *id);
            continue;
        }
        // Passing the current size satisfies the index check; the actual row is decided after the
        // loop.
        auto shortcut = shortcutFromDictionary(dictionary, int(m_shortcuts.size()));
        if (!shortcut)
            continue;
        ids << shortcut->IDValue();
        adding.insert(shortcut->IDValue());
        if (i < rows.size())
            placed.emplace_back(rows.at(i), shortcut);
        added.push_back(std::move(shortcut));
    }
    if (ids.isEmpty())
        return;
    // One range of rows for the lists (or one per run of rows given back); new ones are marked
    // once in the store.
    std::vector<std::shared_ptr<QVShortcut>> marked = isUndo ? std::vector<std::shared_ptr<QVShortcut>>() : added;
    // The given rows are used only if each added shortcut has one. Two shortcuts with rows {2}
    // leave one entry in placed against two in added, so both are appended.
    if (placed.size() == added.size())
        insertRows(m_shortcuts, m_index, std::move(placed));
    else
        appendRows(m_shortcuts, m_index, std::move(added));
    for (const auto &shortcut : marked)
        shortcut->setIsNew(true);
    // Holds IDs and not objects, and leaves the actions and launchers alone (auxObjects is false).
    // It is registered with isUndo too; the undo step in delShortcutsID() switches registration
    // off around its call.
    undoManager()->registerUndo([this, ids] { delShortcutsID(ids, false, false, true); });
    if (isUndo) {
        updateShortcuts();
        return;
    }
    setUndoTitle(countedTitle(QStringLiteral("AnnulerAjouterRaccourcis"), QStringLiteral("Add %1 Shortcuts"),
        QStringLiteral("AnnulerAjouterRaccourci"), QStringLiteral("Add Shortcut %1"), int(dictionaries.size()),
        stringValue(mapValue(dictionaries.first()).value(kCutName))));
    editObjectsID(ids);
    updateShortcuts();
}

// Works in a fixed order: choose what may go, take out the rows, cut the links, delete the actions
// and launchers that were handed over, then register one undo step. Unknown IDs and shortcuts that
// canDeleteWithMessage() refuses are passed over.
void QVEShortcutsManager::delShortcutsID(
    const QList<quint32> &requested, bool withMessage, bool auxObjects, bool isUndo)
{
    // In the store's order, as any alerts come; the undo puts each back at its row.
    QList<quint32> ids = requested;
    // Unknown IDs have a negative row, so they sort to the front and are skipped in the loop
    // below.
    std::stable_sort(
        ids.begin(), ids.end(), [this](quint32 a, quint32 b) { return rowOfObjectID(a) < rowOfObjectID(b); });
    // Has to exist before the action and launcher stores delete anything below: its
    // restoreOperation() supplies the part of the undo step that gives their objects back.
    QVEDeletionGroup group(undoManager());
    std::vector<std::shared_ptr<QVShortcut>> shortcuts;
    QSet<quint32> taken;
    for (quint32 id : std::as_const(ids)) {
        const auto shortcut = objectWithID(id);
        // The test on taken comes before canDeleteWithMessage(), so an ID listed twice does not
        // raise a second alert once it has been accepted.
        if (!shortcut || taken.contains(id) || !shortcut->canDeleteWithMessage(withMessage))
            continue;
        taken.insert(id);
        shortcuts.push_back(shortcut);
    }
    // Out of the store first: their windows, ended below, find nothing left to delete, and
    // whatever still holds a shortcut can no longer change it.
    QVariantList deleted;
    QList<quint32> deletedIDs;
    QList<int> rows;
    QString lastName;
    // The dictionaries are taken here, before unlinkForDeletion() cuts the links, so that undo
    // gets the references as they were. Each row is kept beside its dictionary at the same
    // position, as addShortcutsAt() expects.
    for (const auto &[row, shortcut] : eraseRows(m_shortcuts, m_index, shortcuts)) {
        deleted << shortcut->dictValue();
        deletedIDs << shortcut->IDValue();
        rows << row;
        lastName = shortcut->nameValue();
    }
    // The actions and launchers they used go in one deletion per store, once no deleted
    // shortcut names them any more.
    QList<quint32> actionIDs;
    QList<quint32> launcherIDs;
    for (const auto &shortcut : shortcuts)
        shortcut->unlinkForDeletion(auxObjects, actionIDs, launcherIDs);
    // Drops the references held here, so a shortcut with no other holder is destroyed before its
    // actions and launchers are deleted.
    shortcuts.clear();
    if (!actionIDs.isEmpty())
        QVEActionsManager::sharedManager().delActionsID(actionIDs, false, false);
    if (!launcherIDs.isEmpty())
        QVELaunchersManager::sharedManager().delLaunchersID(launcherIDs, false, false);
    if (deleted.isEmpty())
        return;
    const auto restore = [this](const QVariantList &dictionaries, const QList<int> &at) {
        addShortcutsAt(dictionaries, false, true, at);
    };
    // When takeDeleted() accepts the record, no step or title is registered here; restore goes
    // along with the record so that the shortcuts can be put back from there.
    if (!QVEDeletionGroup::takeDeleted(undoManager(), deletedIDs, deleted, rows, restore)) {
        // One step gives back the shortcuts with the actions and launchers they took along; its
        // redo deletes them again, with the same objects.
        undoManager()->registerUndo(
            [this, deleted, deletedIDs, rows, auxObjects, restore, others = group.restoreOperation()] {
                // The actions and launchers come back first, so the references in the restored
                // shortcuts find their objects in the stores.
                if (others)
                    others();
                // restore() ends in addShortcutsAt(), which registers an undo with auxObjects
                // false. Registration is off meanwhile, so that the only redo is the one below,
                // which keeps the caller's auxObjects.
                undoManager()->disableUndoRegistration();
                restore(deleted, rows);
                undoManager()->enableUndoRegistration();
                undoManager()->registerUndo(
                    [this, deletedIDs, auxObjects] { delShortcutsID(deletedIDs, false, auxObjects, true); });
            });
        if (!isUndo)
            setUndoTitle(countedTitle(QStringLiteral("AnnulerSupprimerRaccourcis"),
                QStringLiteral("Delete %1 Shortcuts"), QStringLiteral("AnnulerSupprimerRaccourci"),
                QStringLiteral("Delete Shortcut %1"), int(deleted.size()), lastName));
    }
    updateShortcuts();
}

// The new shortcut is found as the current ID minus one, so the dictionary must carry the ID last
// taken from the counter: with the counter at 42, shortcut 41 is shown.
void QVEShortcutsManager::addNewShortcut(const QVariantMap &dictionary)
{
    addShortcuts({dictionary}, false, false);
    if (const auto shortcut = objectWithID(QVShortcut::currentShortcutID() - 1))
        QVEWindowServices::current()->showMainObject(shortcut.get());
}

void QVEShortcutsManager::newShortcut()
{
    if (refuseWhenReadOnly("newShortcut"))
        return;
    addNewShortcut(QVShortcut::newData());
}

// An empty list of actions makes nothing, whereas newShortcutWithContexts() and
// newShortcutWithLaunchers() go on with an empty list.
void QVEShortcutsManager::newShortcutWithActions(const QVariantList &actions)
{
    if (actions.isEmpty() || refuseWhenReadOnly("newShortcutWithActions"))
        return;
    addNewShortcut(QVShortcut::newDataWithActionsDict(actions));
}

void QVEShortcutsManager::newShortcutWithActionsContexts(const QVariantList &actions, const QVariantList &contexts)
{
    if (actions.isEmpty() || refuseWhenReadOnly("newShortcutWithActionsContexts"))
        return;
    addNewShortcut(QVShortcut::newDataWithActionsDictContextsDict(actions, contexts));
    // Opens the first action for editing as well. The key here is the action's own "actionID"; a
    // shortcut's reference to it uses "cutactionID".
    if (const auto id = idValue(mapValue(actions.first()).value(QStringLiteral("actionID"))))
        QVEActionsManager::sharedManager().editActionsID({*id});
}

void QVEShortcutsManager::newShortcutWithContexts(const QVariantList &contexts)
{
    if (refuseWhenReadOnly("newShortcutWithContexts"))
        return;
    addNewShortcut(QVShortcut::newDataWithContextsDict(contexts));
}

void QVEShortcutsManager::newShortcutWithLaunchers(const QVariantList &launchers)
{
    if (refuseWhenReadOnly("newShortcutWithLaunchers"))
        return;
    addNewShortcut(QVShortcut::newDataWithLaunchersDict(launchers));
}

// Copies are made from the dictionaries and still carry the old IDs until addShortcuts() replaces
// them, which is why withNewID must be true. Unknown IDs are skipped.
void QVEShortcutsManager::duplicateShortcutsID(const QList<quint32> &ids)
{
    if (refuseWhenReadOnly("duplicateShortcutsID"))
        return;
    QVariantList copies;
    auto &actions = QVEActionsManager::sharedManager();
    for (quint32 id : ids) {
        const auto shortcut = objectWithID(id);
        if (!shortcut)
            continue;
        QVariantMap copy = shortcut->dictValue();
        copy.insert(kCutName,
            QStringLiteral("%1 %2").arg(
                shortcut->nameValue(), QVEStrings::localized(QStringLiteral("Copie"), QStringLiteral("copy"))));
        // With copyActions() on, references are pointed at duplicates, so the copy's actions can
        // be edited apart from the original's. A reference whose action cannot be duplicated keeps
        // its old ID and goes on sharing the action.
        if (QVShortcut::copyActions()) {
            QVariantList references = listValue(copy.value(QStringLiteral("cutactions")));
            for (QVariant &element : references) {
                QVariantMap reference = mapValue(element);
                const auto actionID = idValue(reference.value(QStringLiteral("cutactionID")));
                if (const auto duplicate = actionID ? actions.duplicateActionID(*actionID) : nullptr) {
                    // reference is a separate value, so the new ID takes effect only once it is
                    // written back to element, and the list back to copy.
                    reference.insert(QStringLiteral("cutactionID"), idVariant(duplicate->IDValue()));
                    element = reference;
                }
            }
            copy.insert(QStringLiteral("cutactions"), references);
        }
        copies << copy;
    }
    if (copies.isEmpty())
        return;
    addShortcuts(copies, true, false);
    // Comes after addShortcuts(), which sets an "Add" title of its own that this one replaces.
    setUndoTitle(QVEStrings::counted(QStringLiteral("AnnulerDupliquerRaccourcis"), copies.size(),
        QStringLiteral("Duplicate Shortcut"), QStringLiteral("Duplicate %1 Shortcuts")));
}

void QVEShortcutsManager::pastePasteboard(const QMimeData *pasteboard)
{
    if (pasteboard && pasteboard->hasFormat(QVEPasteboard::kActionType))
        pasteActionsWithPasteboard(pasteboard);
}

void QVEShortcutsManager::pasteActionsWithPasteboard(const QMimeData *pasteboard)
{
    const auto actions
        = QVEPasteboard::dictionariesFromMimeData(pasteboard, QVEPasteboard::kActionType, QVEPasteboard::kActionKey);
    if (!actions || actions->isEmpty())
        return;
    // The counter tells whether a shortcut was made, as newShortcutWithActions() returns nothing
    // and gives up when the store is read-only. Without this check the paste title could land on
    // an earlier undo step.
    const quint32 before = QVShortcut::currentShortcutID();
    newShortcutWithActions(*actions);
    if (QVShortcut::currentShortcutID() == before)
        return;
    setUndoTitle(countedTitle(QStringLiteral("AnnulerCollerActions"), QStringLiteral("Paste %1 Actions"),
        QStringLiteral("AnnulerCollerAction"), QStringLiteral("Paste Action %1"), int(actions->size()),
        stringValue(mapValue(actions->first()).value(QStringLiteral("actionname")))));
}

// Unknown IDs are left out; if none is known, the result is still mime data, with an empty array.
QMimeData *QVEShortcutsManager::copyShortcutsID(const QList<quint32> &ids) const
{
    QVariantList dictionaries;
    for (quint32 id : ids) {
        if (const auto shortcut = objectWithID(id))
            dictionaries << shortcut->dictValue();
    }
    return QVEPasteboard::mimeDataWithDictionaries(
        QVEPasteboard::kShortcutType, QVEPasteboard::kShortcutKey, dictionaries);
}

// Collects the shortcuts with the actions, contexts and launchers they refer to.
// "exportedshortcuts" is present even when empty, the other keys only when they have content. A
// reference whose object is not in its store adds nothing to those lists but stays in the
// shortcut's dictionary.
QVariantMap QVEShortcutsManager::exportDataForShortcutsID(const QList<quint32> &ids) const
{
    QVariantList shortcuts;
    QVariantList actions;
    QVariantList contexts;
    QVariantList launchers;
    auto &actionStore = QVEActionsManager::sharedManager();
    auto &contextStore = QVEContextsManager::sharedManager();
    auto &launcherStore = QVELaunchersManager::sharedManager();
    for (quint32 id : ids) {
        const auto shortcut = objectWithID(id);
        if (!shortcut)
            continue;
        shortcuts << shortcut->dictValue();
        for (const QVariant &reference : shortcut->actionsDictArray()) {
            const auto refID = idValue(mapValue(reference).value(QStringLiteral("cutactionID")));
            if (const auto action = refID ? actionStore.actionWithID(*refID) : nullptr)
                appendOnce(actions, action->dictValue());
        }
        for (const QVariant &reference : shortcut->contextsDictArray()) {
            const auto refID = idValue(mapValue(reference).value(QStringLiteral("cutcontextID")));
            if (const auto context = refID ? contextStore.contextWithID(*refID) : nullptr)
                appendOnce(contexts, context->dictValue());
        }
        for (const QVariant &reference : shortcut->launchersDictArray()) {
            const auto refID = idValue(mapValue(reference).value(QStringLiteral("cutlauncherID")));
            if (const auto launcher = refID ? launcherStore.launcherWithID(*refID) : nullptr)
                appendOnce(launchers, launcher->dictValue());
        }
    }
    QVariantMap data {{QStringLiteral("exportedshortcuts"), shortcuts}};
    if (!actions.isEmpty())
        data.insert(QStringLiteral("exportedactions"), actions);
    if (!contexts.isEmpty())
        data.insert(QStringLiteral("exportedcontexts"), contexts);
    if (!launchers.isEmpty())
        data.insert(QStringLiteral("exportedlaunchers"), launchers);
    return data;
}

// False covers both the case where no path was given and a failed write; only the failed write is
// logged and shown to the user.
bool QVEShortcutsManager::exportShortcutsID(const QList<quint32> &ids)
{
    const auto first = ids.isEmpty() ? nullptr : objectWithID(ids.first());
    const auto path = QVEWindowServices::current()->saveExchangeFilePath(
        QVEStrings::localized(QStringLiteral("ExporterRaccourcis"), QStringLiteral("Export Shortcuts")),
        first ? first->nameValue() : QString());
    if (!path)
        return false;
    QString error;
    if (qova::PropertyList::writeFile(*path, exportDataForShortcutsID(ids), &error))
        return true;
    qCWarning(lcEditorStores, "QVEShortcutsManager export to %s failed: %s", qPrintable(*path), qPrintable(error));
    QVHostServices::current()->runAlertPanel(
        QVEStrings::localized(QStringLiteral("ErreurFichier"), QStringLiteral("File error")),
        QVEStrings::localized(
            QStringLiteral("RaccourcisPasExportes"), QStringLiteral("The shortcuts were not exported.")),
        QStringLiteral("OK"));
    return false;
}

// An editor is requested only when edit() returns false, and a null editor leaves that shortcut
// unopened while the loop goes on.
void QVEShortcutsManager::editObjectsID(const QList<quint32> &ids)
{
    for (quint32 id : ids) {
        const auto shortcut = objectWithID(id);
        if (!shortcut || shortcut->edit())
            continue;
        if (auto editor = QVEWindowServices::current()->newShortcutEditor())
            shortcut->editInEditor(editor);
    }
}

// Each ID is looked up just before its run, and the local shared_ptr keeps the shortcut alive
// through test() even if the store drops it meanwhile.
void QVEShortcutsManager::runShortcutsID(const QList<quint32> &ids)
{
    for (quint32 id : ids) {
        if (const auto shortcut = objectWithID(id))
            shortcut->test();
    }
}

// Takes only the shortcuts' dictionaries from the export data. The optional contexts are passed on
// unchanged, so the receiver can tell "none given" from an empty list. The target store is reached
// by name, which avoids a direct dependency on its class.
void QVEShortcutsManager::newMenuWithShortcutsIDContexts(
    const QList<quint32> &ids, const std::optional<QVariantList> &contexts)
{
    newObjectInStoreNamed(QStringLiteral("QVEMenusManager"), Source::Shortcuts,
        listValue(exportDataForShortcutsID(ids).value(QStringLiteral("exportedshortcuts"))), contexts);
}

void QVEShortcutsManager::newPaletteWithShortcutsIDContexts(
    const QList<quint32> &ids, const std::optional<QVariantList> &contexts)
{
    newObjectInStoreNamed(QStringLiteral("QVEPalettesManager"), Source::Shortcuts,
        listValue(exportDataForShortcutsID(ids).value(QStringLiteral("exportedshortcuts"))), contexts);
}

void QVEShortcutsManager::updateShortcuts()
{
    post(N::kUpdateShortcuts);
}

quint32 QVEShortcutsManager::currentObjectID() const
{
    return QVShortcut::currentShortcutID();
}

void QVEShortcutsManager::setNextObjectID(quint32 id)
{
    QVShortcut::setNextShortcutID(id);
}

quint32 QVEShortcutsManager::nextObjectID()
{
    return QVShortcut::nextShortcutID();
}

// The rows are emptied first, while the local copy keeps the shortcuts alive until each has had
// its willDeleteWithAuxObjects() call; false leaves their actions and launchers alone. The undo
// steps are dropped because they name IDs and rows of the shortcuts just removed.
void QVEShortcutsManager::removeAllObjects()
{
    const auto shortcuts = m_shortcuts;
    resetRows(m_shortcuts, m_index);
    for (const auto &shortcut : shortcuts)
        shortcut->willDeleteWithAuxObjects(false);
    undoManager()->removeAllActions();
    setReadOnly(false);
}
