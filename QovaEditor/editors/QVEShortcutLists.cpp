/*
 * Models the tables of references to launchers, contexts and actions that the editing windows
 * show. Each row is a reference map holding an object's ID and settings, while the object itself
 * comes from its manager by that ID. A Kind record carries all that differs between the three
 * lists, namely map keys, undo titles, pasteboard types and lookup callbacks, so one class can
 * serve them. Pastes and drops from elsewhere meet in insertFromMimeData(), while a drag within
 * the same table becomes a row move. The actions list adds columns computed from the parameter
 * maps nested in each reference.
 */
#include "QVEShortcutLists.h"

#include "QVEShortcutEditorLog.h"

#include "QVAction.h"
#include "QVContext.h"
#include "QVEActionsManager.h"
#include "QVEContextsManager.h"
#include "QVEImages.h"
#include "QVELaunchersManager.h"
#include "QVEPasteboard.h"
#include "QVERunParamsEditor.h"
#include "QVEStrings.h"
#include "QVEValues.h"
#include "QVLauncher.h"
#include "QVShortcut.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPixmap>

using namespace QVEValues;

namespace {

// Pairs a lookup key with its default format; %1 stands for a name in the singular titles and for
// a count in the plural ones.
QVEEditingList::TitleKey key(const char *k, const char *defaultFormat)
{
    return {QString::fromLatin1(k), QString::fromLatin1(defaultFormat)};
}

// Gives the target rows for a block of new entries: first 3 and count 2 yield 3 and 4, and a count
// of 0 yields an empty list.
QList<int> consecutive(int first, qsizetype count)
{
    QList<int> rows;
    for (qsizetype i = 0; i < count; ++i)
        rows.append(first + int(i));
    return rows;
}

} // namespace

// ---- Kinds ----

QVEAuxRefList::Kind QVEAuxRefList::launchersKind()
{
    // allowsDuplicates stays false, so launchers already listed are filtered out on insertion.
    // dictionaryNameKey stays empty, so nameOfWholeDictionary() falls through to the base class.
    Kind kind;
    kind.keys = {QStringLiteral("cutlauncherID"), QStringLiteral("cutlauncheractive"), QStringLiteral("launcherID")};
    kind.titles = {key("AnnulerAjouterLanceur", "Add Launcher %1"), key("AnnulerAjouterLanceurs", "Add %1 Launchers"),
        key("AnnulerSupprimerLanceur", "Remove Launcher %1"), key("AnnulerSupprimerLanceurs", "Remove %1 Launchers"),
        key("AnnulerDeplacerLanceur", "Move Launcher %1"), key("AnnulerDeplacerLanceurs", "Move %1 Launchers")};
    kind.copyOne = key("AnnulerCopierLanceur", "Copy Launcher %1");
    kind.copyMany = key("AnnulerCopierLanceurs", "Copy %1 Launchers");
    kind.pasteOne = key("AnnulerCollerLanceur", "Paste Launcher %1");
    kind.pasteMany = key("AnnulerCollerLanceurs", "Paste %1 Launchers");
    kind.cut = key("AnnulerCouperLanceur", "Cut Launcher %1");
    kind.refType = QVERefPasteboard::kLauncherRefType;
    kind.refKey = QVERefPasteboard::kLauncherRefKey;
    kind.objectType = QVEPasteboard::kLauncherType;
    kind.objectKey = QVEPasteboard::kLauncherKey;
    // The manager is asked at each call and no object is captured, so the lookup follows the
    // store's present content.
    kind.objectWithID = [](quint32 id) -> std::shared_ptr<QVAuxObject> {
        return QVELaunchersManager::sharedManager().launcherWithID(id);
    };
    kind.newReference = &QVLauncher::newLauncherRefDictWithLauncherDict;
    return kind;
}

QVEAuxRefList::Kind QVEAuxRefList::contextsKind()
{
    Kind kind;
    kind.keys = {QStringLiteral("cutcontextID"), QStringLiteral("cutcontextactive"), QStringLiteral("contextID")};
    kind.titles = {key("AnnulerAjouterContexte", "Add Context %1"), key("AnnulerAjouterContextes", "Add %1 Contexts"),
        key("AnnulerSupprimerContexte", "Remove Context %1"), key("AnnulerSupprimerContextes", "Remove %1 Contexts"),
        key("AnnulerDeplacerContexte", "Move Context %1"), key("AnnulerDeplacerContextes", "Move %1 Contexts")};
    kind.copyOne = key("AnnulerCopierContexte", "Copy Context %1");
    kind.copyMany = key("AnnulerCopierContextes", "Copy %1 Contexts");
    kind.pasteOne = key("AnnulerCollerContexte", "Paste Context %1");
    kind.pasteMany = key("AnnulerCollerContextes", "Paste %1 Contexts");
    kind.cut = key("AnnulerCouperContexte", "Cut Context %1");
    kind.refType = QVERefPasteboard::kContextRefType;
    kind.refKey = QVERefPasteboard::kContextRefKey;
    kind.objectType = QVEPasteboard::kContextType;
    kind.objectKey = QVEPasteboard::kContextKey;
    kind.objectWithID = [](quint32 id) -> std::shared_ptr<QVAuxObject> {
        return QVEContextsManager::sharedManager().contextWithID(id);
    };
    kind.newReference = &QVContext::newContextRefDictWithContextDict;
    // A context dictionary carries its own name under this entry, which nameOfWholeDictionary()
    // prefers to the base class's answer.
    kind.dictionaryNameKey = QStringLiteral("contextname");
    return kind;
}

QVEAuxRefList::Kind QVEActionRefList::actionsKind()
{
    Kind kind;
    kind.keys = {QStringLiteral("cutactionID"), QStringLiteral("cutactionactive"), QStringLiteral("actionID")};
    kind.titles = {key("AnnulerAjouterAction", "Add Action %1"), key("AnnulerAjouterActions", "Add %1 Actions"),
        key("AnnulerSupprimerAction", "Remove Action %1"), key("AnnulerSupprimerActions", "Remove %1 Actions"),
        key("AnnulerDeplacerAction", "Move Action %1"), key("AnnulerDeplacerActions", "Move %1 Actions")};
    kind.copyOne = key("AnnulerCopierAction", "Copy Action %1");
    kind.copyMany = key("AnnulerCopierActions", "Copy %1 Actions");
    kind.pasteOne = key("AnnulerCollerAction", "Paste Action %1");
    kind.pasteMany = key("AnnulerCollerActions", "Paste %1 Actions");
    kind.cut = key("AnnulerCouperAction", "Cut Action %1");
    kind.refType = QVERefPasteboard::kCutActionType;
    kind.refKey = QVERefPasteboard::kCutActionKey;
    kind.objectType = QVEPasteboard::kActionType;
    kind.objectKey = QVEPasteboard::kActionKey;
    kind.objectWithID = [](quint32 id) -> std::shared_ptr<QVAuxObject> {
        return QVEActionsManager::sharedManager().actionWithID(id);
    };
    kind.newReference = &QVShortcut::newActionRefDictWithActionDict;
    // The same action may be several steps of one shortcut, so insertFromMimeData() skips the
    // filter against listed rows for this kind.
    kind.allowsDuplicates = true;
    kind.dictionaryNameKey = QStringLiteral("actionname");
    return kind;
}

// ---- References to stored objects ----

QVEAuxRefList::QVEAuxRefList(const Kind &kind, QObject *parent)
    : QVEEditingList(kind.keys, kind.titles, parent)
    , m_kind(kind)
{
    // Only the reference type is registered here; the whole-object type is handled separately, in
    // canPaste() and insertFromMimeData().
    setPasteboard(kind.refType, kind.refKey);
    setActiveColumn(ActiveColumn, &boolValue);
    setFormatter(&QVEStrings::format);
}

// A reference without an ID entry gives null and the store is not asked. The result is a
// QVAuxObject pointer with its type erased, so it must be cast back to exactly QVAuxObject, as
// nameOfObject() does; casting straight to a derived class would be wrong.
std::shared_ptr<void> QVEAuxRefList::objectOfReference(const QVariantMap &reference) const
{
    if (!reference.contains(m_kind.keys.referenceID))
        return {};
    return m_kind.objectWithID(idOfReference(reference));
}

QVariantMap QVEAuxRefList::referenceOfDictionary(const QVariantMap &dictionary) const
{
    return m_kind.newReference(dictionary);
}

QString QVEAuxRefList::nameOfObject(const std::shared_ptr<void> &object, const QVariantMap &) const
{
    return std::static_pointer_cast<QVAuxObject>(object)->nameValue();
}

// Prefers the name written in the dictionary, and leaves the rest to the base class when the kind
// has no name key or the dictionary lacks that entry.
QString QVEAuxRefList::nameOfWholeDictionary(const QVariantMap &dictionary) const
{
    if (!m_kind.dictionaryNameKey.isEmpty() && dictionary.contains(m_kind.dictionaryNameKey))
        return dictionary.value(m_kind.dictionaryNameKey).toString();
    return QVEEditingList::nameOfWholeDictionary(dictionary);
}

// ---- Clipboard ----

bool QVEAuxRefList::cutSelected()
{
    const int selected = selectedRow();
    // The copy comes before the removal, so a failed copy leaves the rows in the list.
    if (selected < 0 || !copySelected())
        return false;
    // Read the name now: once the rows are removed, this row number means another entry or none.
    const QString name = nameOfReference(referenceAt(selected));
    if (!removeSelectedEntries())
        return false;
    // Titled after the removal so that the step reads as a cut. There is no plural form: cutting
    // three rows still names only the selected one.
    setUndoTitle(format(m_kind.cut, {name}));
    return true;
}

// Null data is refused here. insertFromMimeData() uses its data unchecked, so its callers test
// this first.
bool QVEAuxRefList::canPaste(const QMimeData *data) const
{
    return data && (data->hasFormat(m_kind.refType) || data->hasFormat(m_kind.objectType));
}

bool QVEAuxRefList::paste(const QMimeData *data)
{
    if (!canPaste(data))
        return false;
    // Row -1 asks for the place after the selected row.
    return insertFromMimeData(data, -1, true);
}

bool QVEAuxRefList::insertFromMimeData(const QMimeData *data, int row, bool pasting)
{
    // References win when the data holds both types, since they also carry the row's own settings;
    // whole objects are read only when no reference type is present.
    const bool real = !data->hasFormat(m_kind.refType);
    const std::optional<QVariantList> read = real
        ? QVEPasteboard::dictionariesFromMimeData(data, m_kind.objectType, m_kind.objectKey)
        : QVEPasteboard::dictionariesFromMimeData(data, m_kind.refType, m_kind.refKey);
    if (!read)
        return false;
    // The filter is told which form the entries have, since a whole object and a reference are
    // different maps.
    const QVariantList kept = m_kind.allowsDuplicates ? *read : withoutListed(*read, real);
    if (kept.isEmpty())
        return true; // all listed already: their rows are selected, nothing else
    // A paste goes after the selected row, read after the listed rows were selected.
    const int first = row >= 0 ? std::min(row, count()) : selectedRow() + 1;
    // The rows are contiguous from first: pasting three entries with row 2 selected fills rows 3,
    // 4 and 5. A drop row past the end is brought back to count(), so row 9 in a list of five
    // becomes 5.
    const QList<int> added = addEntries(kept, real, consecutive(first, kept.size()), first);
    if (added.isEmpty())
        return false;
    // kept is not empty here, so first() is valid. The name is used only in the singular titles.
    // Pastes and dropped references get their own title below, while dropped whole objects get
    // none here and emit objectsDropped() instead.
    const QString one = real ? nameOfDictionary(kept.first().toMap()) : nameOfReference(kept.first().toMap());
    if (pasting)
        setUndoTitle(kept.size() > 1 ? format(m_kind.pasteMany, {QString::number(kept.size())})
                                     : format(m_kind.pasteOne, {one}));
    else if (!real)
        setUndoTitle(
            kept.size() > 1 ? format(m_kind.copyMany, {QString::number(kept.size())}) : format(m_kind.copyOne, {one}));
    else
        Q_EMIT objectsDropped();
    return true;
}

// ---- Item model ----

QString QVEAuxRefList::columnIdentifier(int column) const
{
    switch (column) {
    case ActiveColumn:
        return QStringLiteral("active");
    case NameColumn:
        return QStringLiteral("name");
    default:
        return {};
    }
}

int QVEAuxRefList::columnCount(const QModelIndex &parent) const
{
    // The table is flat, so a valid parent has no columns. FirstOwnColumn is 2, which is also the
    // count of the shared columns before it.
    return parent.isValid() ? 0 : int(FirstOwnColumn);
}

QVariant QVEAuxRefList::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= count())
        return {};
    switch (index.column()) {
    case ActiveColumn:
        return activeCell(index.row(), role);
    case NameColumn:
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return auxAt(index.row())->nameValue();
        if (role == Qt::DecorationRole)
            return QVEImages::sharpIconOf(*auxAt(index.row()));
        return {};
    default:
        return {};
    }
}

QVariant QVEAuxRefList::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case ActiveColumn:
        return QString();
    case NameColumn:
        return QVEStrings::localized(QStringLiteral("ColonneNom"), QStringLiteral("Name"));
    default:
        return {};
    }
}

QStringList QVEAuxRefList::mimeTypes() const
{
    return {m_kind.refType, m_kind.objectType};
}

// Position and action are ignored: a matching type is enough anywhere in the table, and
// dropMimeData() works out the row.
bool QVEAuxRefList::canDropMimeData(const QMimeData *data, Qt::DropAction, int, int, const QModelIndex &) const
{
    return canPaste(data);
}

bool QVEAuxRefList::dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int, const QModelIndex &parent)
{
    if (!canPaste(data)) {
        qCWarning(lcShortcutEditor) << "QVEAuxRefList dropMimeData - the drop holds none of" << mimeTypes();
        return false;
    }
    // Qt gives row -1 for a drop onto an item and names that item as the parent, so both are
    // needed to find the target row.
    const int dropRow = dropRowOf(row, parent);
    // This test must come before the insertion. Otherwise dragging a launcher within its table
    // would be filtered out as already listed, and dragging an action would add a second row.
    if (isOwnMove(data, action))
        return moveDroppedRows(dropRow);
    return insertFromMimeData(data, dropRow, false);
}

// ---- Actions ----

QVEActionRefList::QVEActionRefList(QObject *parent)
    : QVEAuxRefList(actionsKind(), parent)
{
}

QString QVEActionRefList::repeatText(const QVariantMap &runParams)
{
    // -1 means endless. Other values below 1 count as a single run, so 0 gives "1 time" and 3
    // gives "3 times" with the default texts.
    const qint64 repeat = intValue(runParams.value(QStringLiteral("runrepeatnum")));
    if (repeat == -1)
        return QVEStrings::localized(QStringLiteral("Infini"), QStringLiteral("until stopped"));
    // 0 is the stored form of a single run.
    return QVEStrings::counted(
        QStringLiteral("NombreFois"), qMax<qint64>(repeat, 1), QStringLiteral("%n time"), QStringLiteral("%n times"));
}

// Shows one decimal, with a point whatever the locale: a pause of 2 reads "2.0 s" with the default
// unit.
QString QVEActionRefList::pauseText(const QVariantMap &runParams)
{
    return QStringLiteral("%1 %2").arg(
        QString::number(doubleValue(runParams.value(QStringLiteral("runrepeatpause"))), 'f', 1),
        QVEStrings::localized(QStringLiteral("Seconde"), QStringLiteral("s")));
}

QVEActionRefList::DoubleClick QVEActionRefList::doubleClickOfColumn(int column)
{
    // The active column falls to Nothing, so a double-click on the check box opens neither panel
    // nor editor.
    switch (column) {
    case RepeatColumn:
    case PauseColumn:
    case SuccessColumn:
    case FailureColumn:
        return DoubleClick::Parameters;
    case StepColumn:
    case NameColumn:
        return DoubleClick::EditAction;
    default:
        return DoubleClick::Nothing;
    }
}

QVariant QVEActionRefList::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Sections 0 and 1 go to the base class, as do other orientations and roles. StepColumn starts
    // at FirstOwnColumn, so the numbering continues without a gap.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < FirstOwnColumn)
        return QVEAuxRefList::headerData(section, orientation, role);
    switch (section) {
    case StepColumn:
        return QStringLiteral("#");
    case RepeatColumn:
        return QVEStrings::localized(QStringLiteral("ColonneRepetition"), QStringLiteral("Runs"));
    case PauseColumn:
        return QVEStrings::localized(QStringLiteral("ColonnePause"), QStringLiteral("Pause"));
    case SuccessColumn:
        return QVEStrings::localized(QStringLiteral("ColonneSucces"), QStringLiteral("Success"));
    case FailureColumn:
        return QVEStrings::localized(QStringLiteral("ColonneEchec"), QStringLiteral("Failure"));
    default:
        return {};
    }
}

QString QVEActionRefList::columnIdentifier(int column) const
{
    switch (column) {
    case StepColumn:
        return QStringLiteral("step");
    case RepeatColumn:
        return QStringLiteral("repeat");
    case PauseColumn:
        return QStringLiteral("pause");
    case SuccessColumn:
        return QStringLiteral("resultsuccess");
    case FailureColumn:
        return QStringLiteral("resultfailure");
    default:
        // The shared columns get their identifiers from the base class, which returns an empty
        // string for unknown columns.
        return QVEAuxRefList::columnIdentifier(column);
    }
}

int QVEActionRefList::columnCount(const QModelIndex &parent) const
{
    // Gives 7, for columns 0 to 6. It relies on FailureColumn being the last enumerator, so a
    // column added after it must take its place here.
    return parent.isValid() ? 0 : int(FailureColumn) + 1;
}

QVariant QVEActionRefList::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= count())
        return {};
    if (index.column() < FirstOwnColumn)
        return QVEAuxRefList::data(index, role);
    // The parameters belong to the reference and not to the action, so an action listed twice can
    // have different pauses and repeats in each row. A missing entry reads as an empty map.
    const QVariantMap reference = referenceAt(index.row());
    const QVariantMap runParams = reference.value(QStringLiteral("cutactionrunparams")).toMap();
    const QVariantMap resultParams = reference.value(QStringLiteral("cutactionresultparams")).toMap();
    const bool text = role == Qt::DisplayRole || role == Qt::AccessibleTextRole;
    switch (index.column()) {
    case StepColumn:
        // The step is derived from the position and not stored, so it stays right after moves and
        // removals.
        return text ? QVariant(QString::number(index.row() + 1)) : QVariant();
    case RepeatColumn:
        return text ? QVariant(repeatText(runParams)) : QVariant();
    case PauseColumn:
        return text ? QVariant(pauseText(runParams)) : QVariant();
    case SuccessColumn:
    case FailureColumn: {
        // The map key for failure is "resultfailing", whereas columnIdentifier() returns
        // "resultfailure"; the two are not interchangeable.
        const qint64 code = intValue(resultParams.value(
            index.column() == SuccessColumn ? QStringLiteral("resultsuccess") : QStringLiteral("resultfailing")));
        // The code selects both icon and label: 2 gives the icon "result2" and the text key
        // "ResultLabel2". These columns have no display text, so the tooltip and accessible text
        // are what put the result into words.
        if (role == Qt::DecorationRole)
            return QVEImages::iconWithName(QStringLiteral("result%1").arg(code));
        if (role == Qt::ToolTipRole || role == Qt::AccessibleTextRole)
            return QVEStrings::localized(
                QStringLiteral("ResultLabel%1").arg(code), QStringLiteral("result %1").arg(code));
        return {};
    }
    default:
        return {};
    }
}

// Each row gets its own copy, even when two rows share an action. Rows are replaced in place, so
// the remaining numbers in the list stay valid during the loop. A row without an object, or whose
// copy fails, is left as it was.
void QVEActionRefList::substituteWithCopies(const QList<int> &rows)
{
    for (const int row : rows) {
        const std::shared_ptr<QVAuxObject> action = auxAt(row);
        if (!action)
            continue;
        const std::shared_ptr<QVAction> copy = QVEActionsManager::sharedManager().duplicateActionID(action->IDValue());
        if (!copy) {
            qCWarning(lcShortcutEditor) << "QVEActionRefList substituteWithCopies - no copy of action"
                                        << action->IDValue();
            continue;
        }
        const QVariantMap old = referenceAt(row);
        // The new reference points to the copy's ID. Only the three entries below are carried over
        // from the old row; one that was absent there keeps whatever the new reference has.
        QVariantMap reference = QVShortcut::newActionRefDictWithActionDict(copy->dictValue());
        for (const char *k : {"cutactionactive", "cutactionrunparams", "cutactionresultparams"}) {
            if (old.contains(QString::fromLatin1(k)))
                reference.insert(QString::fromLatin1(k), old.value(QString::fromLatin1(k)));
        }
        // Cast to QVAuxObject because the list's objects are read back as that type.
        replaceRow(row, reference, std::static_pointer_cast<QVAuxObject>(copy));
    }
}

bool QVEActionRefList::editRunResultParametersAt(int row)
{
    // Without an object there is no name for the title, so the panel is not opened.
    const std::shared_ptr<QVAuxObject> action = auxAt(row);
    if (!action)
        return false;
    const QVariantMap reference = referenceAt(row);
    const QString title = QVEStrings::format(
        QStringLiteral("EditRunResultParamsActionTitle"), QStringLiteral("Action %1"), {action->nameValue()});
    const std::optional<QVariantMap> edited = QVERunResultParamsEditor::sharedEditor().editRunResultParameters(
        {{QStringLiteral("runparams"), reference.value(QStringLiteral("cutactionrunparams")).toMap()},
            {QStringLiteral("resultparams"), reference.value(QStringLiteral("cutactionresultparams")).toMap()}},
        title);
    if (!edited)
        return false;
    // Starting from the whole reference keeps the ID and the active flag; only the two parameter
    // maps are overwritten, each with what the panel returned.
    QVariantMap changed = reference;
    changed.insert(QStringLiteral("cutactionrunparams"), edited->value(QStringLiteral("runparams")));
    changed.insert(QStringLiteral("cutactionresultparams"), edited->value(QStringLiteral("resultparams")));
    return replaceReference(row, changed);
}
