/*
 * Holds the launchers as an ordered list of rows plus an index from ID to row, and carries out
 * adding, deleting, replacing, exporting and looking them up. Every change to the rows here goes
 * through a base-class helper that takes both the list and the index, so the two stay in step.
 * Loading and import use the plain paths, setLaunchers and insertLauncherObject, while user edits
 * go through addLaunchersAt and delLaunchersID. Those two register each other as undo steps and
 * then post notifications so that the views refresh. Objects cross the store's edge as
 * dictionaries, which is also the form that undo steps keep.
 */
#include "QVELaunchersManager.h"

#include "QVEDeletionGroup.h"

#include "QVEHooks.h"
#include "QVEMainObject.h"
#include "QVENotifications.h"
#include "QVEPasteboard.h"
#include "QVEShortcutsManager.h"
#include "QVEStrings.h"
#include "QVEValues.h"
#include "QVEditorLog.h"
#include "QVHostServices.h"
#include "QVLauncher.h"

#include "KeyText.h"
#include "PropertyList.h"
#include "UndoManager.h"

#include <QMimeData>

using namespace QVEValues;
namespace N = QVENotifications;

namespace {
const QString kLauncherID = QStringLiteral("launcherID");
} // namespace

QVELaunchersManager &QVELaunchersManager::sharedManager()
{
    // Created on first use and deliberately left undeleted, so no destructor runs at exit while
    // other static objects may still refer to the store.
    static QVELaunchersManager *store = new QVELaunchersManager();
    return *store;
}

QVELaunchersManager::QVELaunchersManager()
    : QVEStore(QVObjectFiles::Kind::Launchers, QStringLiteral("QVELaunchersManager"))
{
    registerStore(this);
}

QVELaunchersManager::~QVELaunchersManager() = default;

std::shared_ptr<QVLauncher> QVELaunchersManager::launcherWithID(quint32 id) const
{
    // The index yields a row, negative when the ID is absent, so the result is only right while
    // m_index matches m_launchers. Code that changes the vector directly would make this return
    // the wrong launcher.
    const qsizetype at = m_index.find(id, m_launchers);
    return at < 0 ? nullptr : m_launchers[size_t(at)];
}

int QVELaunchersManager::rowOfObjectID(quint32 id) const
{
    return int(m_index.find(id, m_launchers));
}

std::optional<quint32> QVELaunchersManager::objectIDAtRow(int row) const
{
    return idAtRow(m_launchers, row);
}

std::shared_ptr<QVLauncher> QVELaunchersManager::objectAtRow(int row) const
{
    // Having an ID at the row is the range check; without it the subscript would run on a negative
    // or too large row.
    return objectIDAtRow(row) ? m_launchers[size_t(row)] : nullptr;
}

// Searches in row order and returns the first match, or null. Equality is left to
// isEqualLauncherType, so it depends on type and parameters and not on ID or name.
std::shared_ptr<QVLauncher> QVELaunchersManager::launcherWithTypeWithParams(int type, const QVariantMap &params) const
{
    for (const auto &launcher : m_launchers) {
        if (launcher->isEqualLauncherType(type, params))
            return launcher;
    }
    return nullptr;
}

std::vector<std::shared_ptr<QVLauncher>> QVELaunchersManager::launchersOfType(int type) const
{
    std::vector<std::shared_ptr<QVLauncher>> found;
    for (const auto &launcher : m_launchers) {
        if (launcher->launcherType() == type)
            found.push_back(launcher);
    }
    return found;
}

// The result shares ownership and is separate from the rows, so a caller can delete the launchers
// it lists while walking through it.
std::vector<std::shared_ptr<QVLauncher>> QVELaunchersManager::unusedLaunchers() const
{
    std::vector<std::shared_ptr<QVLauncher>> found;
    for (const auto &launcher : m_launchers) {
        if (!launcher->isUsed())
            found.push_back(launcher);
    }
    return found;
}

std::vector<std::shared_ptr<QVLauncher>> QVELaunchersManager::launchersNotValid() const
{
    std::vector<std::shared_ptr<QVLauncher>> found;
    for (const auto &launcher : m_launchers) {
        if (!launcher->isValid())
            found.push_back(launcher);
    }
    return found;
}

QVariantList QVELaunchersManager::launchersDictArray() const
{
    QVariantList array;
    array.reserve(qsizetype(m_launchers.size()));
    for (const auto &launcher : m_launchers)
        array.append(launcher->dictValue());
    return array;
}

// Appends to the rows already held and does not replace them; removeAllObjects is what empties the
// store. IDs are not checked for duplicates here, and this method itself registers no undo and
// posts nothing.
void QVELaunchersManager::setLaunchers(const QVariantList &dictionaries)
{
    std::vector<std::shared_ptr<QVLauncher>> read;
    read.reserve(size_t(dictionaries.size()));
    for (const QVariant &dictionary : dictionaries)
        read.push_back(QVLauncher::launcherWithDictionaryInEditor(mapValue(dictionary)));
    appendRows(m_launchers, m_index, std::move(read));
}

void QVELaunchersManager::addLauncherObject(const QVariantMap &dictionary)
{
    insertLauncherObject(dictionary, int(m_launchers.size()));
}

void QVELaunchersManager::insertLauncherObject(const QVariantMap &dictionary, int index)
{
    // An index equal to the size is accepted and means append: with 3 launchers, 0 to 3 are valid
    // and 4 is logged and refused. addLauncherObject relies on this.
    if (index < 0 || index > int(m_launchers.size())) {
        qCWarning(lcEditorStores, "QVELaunchersManager insert at %d refused: the store holds %d objects", index,
            int(m_launchers.size()));
        return;
    }
    insertRow(m_launchers, m_index, size_t(index), QVLauncher::launcherWithDictionaryInEditor(dictionary));
}

// Reuses an existing launcher of the same type and parameters before making one. The read-only
// test comes after that search, so a read-only store can still hand out a launcher it holds, and
// null means that a new one was needed but refused.
std::shared_ptr<QVLauncher> QVELaunchersManager::newLauncherWithDict(const QVariantMap &dictionary)
{
    const int type = int(intValue(dictionary.value(QStringLiteral("launchertype"))));
    if (auto equal = launcherWithTypeWithParams(type, mapValue(dictionary.value(QStringLiteral("launcherparams")))))
        return equal;
    if (refuseWhenReadOnly("newLauncherWithDict"))
        return nullptr;
    addLaunchers({QVLauncher::newDataWithDict(dictionary)}, false);
    // addLaunchers returns nothing, so the new launcher is found through the ID counter: if the
    // counter now stands at 43, the launcher just made is expected under 42. Drawing another
    // launcher ID between newDataWithDict and this line would make the lookup miss it.
    return launcherWithID(QVLauncher::currentLauncherID() - 1);
}

void QVELaunchersManager::addLaunchers(const QVariantList &dictionaries, bool isUndo)
{
    addLaunchersAt(dictionaries, isUndo, {});
}

// Adds launchers as one undoable step. Entry i of rows is the row for entry i of dictionaries; an
// empty list means append. With isUndo set, nothing is marked new, no undo title is set and no
// editor opens.
void QVELaunchersManager::addLaunchersAt(const QVariantList &dictionaries, bool isUndo, const QList<int> &rows)
{
    if (dictionaries.isEmpty() || refuseWhenReadOnly("addLaunchers"))
        return;
    QList<quint32> ids;
    // IDs accepted earlier in this call. They need their own set because launcherWithID cannot see
    // them until the rows are inserted after the loop: given IDs 5 and 5, the second is skipped
    // through this set.
    QSet<quint32> adding;
    std::vector<std::shared_ptr<QVLauncher>> added;
    std::vector<std::pair<int, std::shared_ptr<QVLauncher>>> placed;
    for (qsizetype i = 0; i < dictionaries.size(); ++i) {
        const QVariantMap dictionary = mapValue(dictionaries.at(i));
        if (const auto id = idValue(dictionary.value(kLauncherID));
            id && (adding.contains(*id) || launcherWithID(*id))) {
            // Never two launchers under one ID, whatever an undo history asks.
            qCWarning(
                lcEditorStores, "QVELaunchersManager addLaunchers: launcher %u is there already, not added again", *id);
            continue;
        }
        auto launcher = QVLauncher::launcherWithDictionaryInEditor(dictionary);
        ids << launcher->IDValue();
        adding.insert(launcher->IDValue());
        // Indexed by i, the place in the input, and not by the number added, so a skipped
        // duplicate does not shift the rows of those after it.
        if (i < rows.size())
            placed.emplace_back(rows.at(i), launcher);
        added.push_back(std::move(launcher));
    }
    if (ids.isEmpty())
        return;
    // One range of rows for the lists (or one per run of rows given back); new ones are marked
    // once in the store.
    std::vector<std::shared_ptr<QVLauncher>> marked = isUndo ? std::vector<std::shared_ptr<QVLauncher>>() : added;
    // Given rows are used only if every added launcher has one. With 3 launchers and 2 rows,
    // placed holds 2 and added 3, so all three are appended.
    if (placed.size() == added.size())
        insertRows(m_launchers, m_index, std::move(placed));
    else
        appendRows(m_launchers, m_index, std::move(added));
    for (const auto &launcher : marked)
        launcher->setIsNew(true);
    // The undo step names launchers by ID, so it still finds them after other changes have moved
    // their rows.
    undoManager()->registerUndo([this, ids] { delLaunchersID(ids, false, true); });
    if (!isUndo) {
        setUndoTitle(QVEStrings::counted(QStringLiteral("AnnulerAjouterLanceurs"), dictionaries.size(),
            QStringLiteral("Add Launcher"), QStringLiteral("Add %1 Launchers")));
        editLaunchersID(ids);
    }
    post(N::kUpdateLaunchers, N::updateInfo(N::Added, N::idList(ids)));
}

// Deletes the launchers that exist and agree to go, as one undoable step. If none qualifies, it
// registers no undo and posts nothing.
void QVELaunchersManager::delLaunchersID(const QList<quint32> &ids, bool withMessage, bool isUndo)
{
    QSet<quint32> taken;
    std::vector<std::shared_ptr<QVLauncher>> launchers;
    for (quint32 id : ids) {
        const auto launcher = launcherWithID(id);
        // canDeleteWithMessage is tested last, so a missing launcher or one already taken is not
        // asked.
        if (!launcher || taken.contains(id) || !launcher->canDeleteWithMessage(withMessage))
            continue;
        taken.insert(id);
        launchers.push_back(launcher);
    }
    // Out of the store first: their windows, ended by willDelete, find nothing left to delete.
    QVariantList deleted;
    QList<quint32> deletedIDs;
    QList<int> rows;
    // Dictionary, ID and row are collected in the same pass, so the three lists run parallel as
    // addLaunchersAt needs. The dictionaries are taken before willDelete can alter the launchers.
    for (const auto &[row, launcher] : eraseRows(m_launchers, m_index, launchers)) {
        deleted << launcher->dictValue();
        deletedIDs << launcher->IDValue();
        rows << row;
    }
    for (const auto &launcher : launchers) {
        launcher->willDelete();
        // Carries no kWithKey, unlike the post in substituteLauncher: the launcher goes away with
        // nothing in its place.
        post(N::kSubstituteLauncher, {{N::kWhatKey, idVariant(launcher->IDValue())}});
    }
    launchers.clear();
    if (deleted.isEmpty())
        return;
    // Launchers deleted with a shortcut come back with the shortcut's undo step.
    const auto restore = [this](const QVariantList &dictionaries, const QList<int> &at) {
        addLaunchersAt(dictionaries, true, at);
    };
    // When the deletion group takes the launchers, it is given the restore function as well, and
    // no separate undo step or title is made here. Registering one too would restore them twice.
    if (!QVEDeletionGroup::takeDeleted(undoManager(), deletedIDs, deleted, rows, restore)) {
        undoManager()->registerUndo([deleted, rows, restore] { restore(deleted, rows); });
        if (!isUndo)
            setUndoTitle(QVEStrings::counted(QStringLiteral("AnnulerSupprimerLanceurs"), deleted.size(),
                QStringLiteral("Delete Launcher"), QStringLiteral("Delete %1 Launchers")));
    }
    post(N::kUpdateLaunchers, N::updateInfo(N::Deleted, N::idList(ids)));
    post(N::kUpdateShortcuts);
    post(N::kUpdateMenus);
    post(N::kUpdatePalettes);
}

// Moves the references of every linked main object from the old launcher to the new one, then
// deletes the old one if asked. Does nothing if either is null.
void QVELaunchersManager::substituteLauncher(
    const std::shared_ptr<QVLauncher> &oldLauncher, const std::shared_ptr<QVLauncher> &newLauncher, bool deleteOld)
{
    if (!oldLauncher || !newLauncher)
        return;
    const QVariantMap oldRef = QVLauncher::newLauncherRefDictWithLauncherDict(oldLauncher->dictValue());
    const QVariantMap newRef = QVLauncher::newLauncherRefDictWithLauncherDict(newLauncher->dictValue());
    // Walks a snapshot because replaceLauncherDict changes the very links being visited.
    for (QVLinkingObject *user : oldLauncher->linkedObjects().uniqueSnapshot()) {
        if (auto *object = dynamic_cast<QVEMainObject *>(user)) {
            // Every active reference to the old launcher moves, not only the first.
            for (int guard = oldLauncher->linkedObjects().size(); guard > 0 && oldLauncher->isLinkedToObject(user);
                 --guard) {
                // A replacement that leaves the link count unchanged made no progress, so the loop
                // stops. With two links from this user and one from another, the guard starts at
                // 3, the count goes 3, 2, 1, and the loop ends once this user is no longer linked.
                const int before = oldLauncher->linkedObjects().size();
                object->replaceLauncherDict(oldRef, newRef);
                if (oldLauncher->linkedObjects().size() == before)
                    break;
            }
        }
    }
    post(N::kSubstituteLauncher,
        {{N::kWhatKey, idVariant(oldLauncher->IDValue())}, {N::kWithKey, idVariant(newLauncher->IDValue())}});
    // Comes after the references have moved and the substitution has been posted, so listeners
    // hear of the replacement before the deletion.
    if (deleteOld)
        delLaunchersID({oldLauncher->IDValue()}, false, false);
}

void QVELaunchersManager::editLaunchersID(const QList<quint32> &ids)
{
    for (quint32 id : ids) {
        const auto launcher = launcherWithID(id);
        // edit() is called first and a true result ends the work for this launcher; canEdit() is
        // only consulted, and a new editor requested, when it returns false.
        if (!launcher || launcher->edit() || !launcher->canEdit())
            continue;
        if (auto editor = QVEWindowServices::current()->newLauncherEditor())
            launcher->editInEditor(editor);
    }
}

QMimeData *QVELaunchersManager::copyLaunchersID(const QList<quint32> &ids) const
{
    return QVEPasteboard::mimeDataWithDictionaries(
        QVEPasteboard::kLauncherType, QVEPasteboard::kLauncherKey, exportDataForLaunchersID(ids));
}

// Follows the order of ids, not of rows, and leaves out unknown IDs. Copying, exporting and the
// new shortcut, menu and palette commands all take their data from here.
QVariantList QVELaunchersManager::exportDataForLaunchersID(const QList<quint32> &ids) const
{
    QVariantList data;
    for (quint32 id : ids) {
        if (const auto launcher = launcherWithID(id))
            data << launcher->dictValue();
    }
    return data;
}

bool QVELaunchersManager::exportLaunchersID(const QList<quint32> &ids)
{
    const auto path = QVEWindowServices::current()->saveExchangeFilePath(
        QVEStrings::localized(QStringLiteral("ExporterLanceurs"), QStringLiteral("Export Launchers")),
        QVEStrings::localized(QStringLiteral("LanceursExportes"), QStringLiteral("Launchers")));
    // Without a path nothing is written and no alert appears; false therefore covers this case as
    // well as a failed write, which is logged and shown.
    if (!path)
        return false;
    QString error;
    // "exportedlaunchers" is the key under which QVEImporter expects launchers, so the two must
    // change together.
    if (qova::PropertyList::writeFile(
            *path, QVariantMap {{QStringLiteral("exportedlaunchers"), exportDataForLaunchersID(ids)}}, &error))
        return true;
    qCWarning(lcEditorStores, "QVELaunchersManager export to %s failed: %s", qPrintable(*path), qPrintable(error));
    QVHostServices::current()->runAlertPanel(
        QVEStrings::localized(QStringLiteral("ErreurFichier"), QStringLiteral("File error")),
        QVEStrings::localized(
            QStringLiteral("LanceursPasExportes"), QStringLiteral("The launchers were not exported.")),
        QStringLiteral("OK"));
    return false;
}

void QVELaunchersManager::newShortcutWithLaunchersID(const QList<quint32> &ids)
{
    const QVariantList dictionaries = exportDataForLaunchersID(ids);
    if (!dictionaries.isEmpty())
        QVEShortcutsManager::sharedManager().newShortcutWithLaunchers(dictionaries);
}

int QVELaunchersManager::sortLaunchersNameAscending(const QVLauncher &a, const QVLauncher &b)
{
    return compareIgnoringCase(a.nameValue(), b.nameValue());
}

void QVELaunchersManager::newMenuWithLaunchersID(const QList<quint32> &ids)
{
    // The target store is named by string, so this file needs no header of the menus store.
    newObjectInStoreNamed(QStringLiteral("QVEMenusManager"), Source::Launchers, exportDataForLaunchersID(ids));
}

void QVELaunchersManager::newPaletteWithLaunchersID(const QList<quint32> &ids)
{
    newObjectInStoreNamed(QStringLiteral("QVEPalettesManager"), Source::Launchers, exportDataForLaunchersID(ids));
}

QVariantList QVELaunchersManager::launchersMenuEntries() const
{
    QVariantList entries;
    for (int type = 0; type <= 7; ++type) {
        // The same text serves as lookup key and as fallback, so type 3 without a translation
        // shows as "LauncherTypeName3".
        entries << QVariantMap {{QStringLiteral("title"),
                                    QVEStrings::localized(QStringLiteral("LauncherTypeName%1").arg(type),
                                        QStringLiteral("LauncherTypeName%1").arg(type))},
            {QStringLiteral("type"), type}, {QStringLiteral("variants"), QVLauncher::datasForType(type)}};
    }
    return entries;
}

QString QVELaunchersManager::labelOfConflictingKeyBasedLaunchers() const
{
    // Each clashing key once: several launchers on one key read the same.
    QStringList names;
    const auto &keys = qova::KeyText::shared();
    for (const auto &launcher : m_launchers) {
        if (launcher->launcherType() != QVLauncher::HotKey)
            continue;
        const int first = launcher->keycodeKeyEvent();
        const int second = launcher->secondKeycodeKeyEvent();
        const bool clash
            = keys.isSystemHotkeycode(first) || (second != -1 && keys.isSystemHotkeycode((first & ~127) + second));
        if (!clash)
            continue;
        const QString name = launcher->nameValue();
        if (!names.contains(name))
            names.append(name);
    }
    return names.join(QStringLiteral(", "));
}

void QVELaunchersManager::updateLaunchersWithDictionary(const QVariantMap &userInfo)
{
    post(N::kUpdateLaunchers, userInfo);
}

void QVELaunchersManager::updateLaunchers()
{
    post(N::kUpdateLaunchers, N::updateInfo(N::Changed));
}

void QVELaunchersManager::reloadLaunchers()
{
    post(N::kUpdateLaunchers, N::updateInfo(N::Reload));
}

// The ID counter belongs to QVLauncher, not to this store; this and the next two methods only pass
// it through.
quint32 QVELaunchersManager::currentObjectID() const
{
    return QVLauncher::currentLauncherID();
}

void QVELaunchersManager::setNextObjectID(quint32 id)
{
    QVLauncher::setNextLauncherID(id);
}

quint32 QVELaunchersManager::nextObjectID()
{
    return QVLauncher::nextLauncherID();
}

void QVELaunchersManager::removeAllObjects()
{
    resetRows(m_launchers, m_index);
    // Undo steps hold IDs, rows and dictionaries of the launchers just removed, and would
    // otherwise act on whatever is loaded next.
    undoManager()->removeAllActions();
    setReadOnly(false);
}
