/*
 * Keeps a table of references and, row for row beside it, the objects they stand for, and edits
 * both with undo. The insert and replace primitives change the two lists and tell the views. On
 * them and on direct removals stand addEntries(), removeEntries() and moveEntries(), which
 * register their inverse, set the undo title, restore the selection and emit a signal. Running an
 * inverse calls one of these methods again, which registers the opposite step in turn. The rest
 * turns rows into property list data for the clipboard and drags, and back.
 */
#include "QVEEditingList.h"

#include "QVEWidgetsLog.h"
#include "UndoManager.h"

#include <PropertyList.h>

#include <QAbstractItemView>
#include <QClipboard>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QMimeData>
#include <algorithm>

namespace {

// std::unique drops equal neighbours only, so the sort has to come first: 3, 1, 3 becomes 1, 3.
QList<int> sortedUnique(QList<int> rows)
{
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

// Used until setFormatter() gives another one: the key is ignored and %1, %2 and so on are
// replaced by the arguments, so "Add %1" with "Mail" gives "Add Mail".
QString defaultFormat(const QString &, const QString &format, const QStringList &arguments)
{
    QString text = format;
    for (qsizetype i = 0; i < arguments.size(); ++i)
        text.replace(QStringLiteral("%") + QString::number(i + 1), arguments.at(i));
    return text;
}

} // namespace

QVEEditingList::QVEEditingList(const Keys &keys, const Titles &titles, QObject *parent)
    : QAbstractTableModel(parent)
    , m_keys(keys)
    , m_titles(titles)
    , m_formatter(&defaultFormat)
{
}

QVEEditingList::~QVEEditingList()
{
    // The registered steps hold a bare pointer to this list, so they must leave the undo manager
    // before the list is gone.
    dropUndoSteps();
}

void QVEEditingList::setUndoManager(qova::UndoManager *undoManager)
{
    // Steps left with the previous manager would still act on this list. Setting the same manager
    // again keeps its steps.
    if (m_undoManager && m_undoManager != undoManager)
        dropUndoSteps();
    m_undoManager = undoManager;
}

qova::UndoManager *QVEEditingList::undoManager() const
{
    return m_undoManager;
}

void QVEEditingList::setView(QAbstractItemView *view)
{
    m_view = view;
}

QAbstractItemView *QVEEditingList::view() const
{
    return m_view;
}

void QVEEditingList::setFormatter(Formatter formatter)
{
    // An empty formatter brings the default back, so format() can call m_formatter without testing
    // it.
    m_formatter = formatter ? std::move(formatter) : Formatter(&defaultFormat);
}

void QVEEditingList::setReferences(const QVariantList &references)
{
    // The test is needed because an empty list would announce the removal of rows 0 to -1, which
    // is no valid range.
    if (!m_references.isEmpty()) {
        beginRemoveRows({}, 0, count() - 1);
        m_references.clear();
        m_objects.clear();
        endRemoveRows();
    }
    // Inserting at count() rather than at a running index closes the gap when a reference without
    // an object is left out. Loading registers no undo step.
    for (const QVariant &reference : references)
        insertReference(reference.toMap(), count());
}

void QVEEditingList::dropUndoSteps()
{
    if (m_undoManager)
        m_undoManager->removeAllActionsWithTarget(this);
}

// ---- Queries ----

QVariantList QVEEditingList::references() const
{
    return m_references;
}

QVariantMap QVEEditingList::referenceAt(int row) const
{
    if (row < 0 || row >= count()) {
        qCWarning(lcEditorWidgets) << "QVEEditingList referenceAt - row" << row << "outside the list of" << count();
        return {};
    }
    return m_references.at(row).toMap();
}

std::shared_ptr<void> QVEEditingList::objectAt(int row) const
{
    if (row < 0 || row >= count()) {
        qCWarning(lcEditorWidgets) << "QVEEditingList objectAt - row" << row << "outside the list of" << count();
        return {};
    }
    return m_objects.at(size_t(row));
}

int QVEEditingList::indexOfIDFrom(quint32 id, int from) const
{
    // A negative start counts as 0, and a start beyond the end finds nothing and gives -1.
    for (int row = std::max(from, 0); row < count(); ++row) {
        if (idOfReference(m_references.at(row).toMap()) == id)
            return row;
    }
    return -1;
}

quint32 QVEEditingList::idOfReference(const QVariantMap &reference) const
{
    // A missing ID, or one that is no number, reads as 0.
    return reference.value(m_keys.referenceID).toUInt();
}

quint32 QVEEditingList::idOfDictionary(const QVariantMap &dictionary) const
{
    return dictionary.value(m_keys.objectID).toUInt();
}

int QVEEditingList::selectedRow() const
{
    if (!m_view || !m_view->selectionModel())
        return -1;
    const QItemSelectionModel *selection = m_view->selectionModel();
    const QModelIndex current = selection->currentIndex();
    // The current row can be unselected, for instance after a click that deselects it, so it
    // counts only while selected. Otherwise the lowest selected row on screen, the highest number,
    // is taken.
    if (current.isValid() && current.model() == this && selection->isRowSelected(current.row(), {}))
        return current.row();
    const QList<int> rows = selectedRows();
    return rows.isEmpty() ? -1 : rows.last();
}

QList<int> QVEEditingList::selectedRows() const
{
    QList<int> rows;
    if (!m_view || !m_view->selectionModel())
        return rows;
    for (const QModelIndex &index : m_view->selectionModel()->selectedIndexes()) {
        // Indexes of another model, such as a proxy set on the view, have row numbers that mean
        // nothing here. A selected row gives one index per column, hence the duplicates removed
        // below.
        if (index.model() == this && index.row() < count())
            rows.append(index.row());
    }
    return sortedUnique(rows);
}

QString QVEEditingList::nameOfReference(const QVariantMap &reference) const
{
    // The object is asked for anew instead of being read from m_objects, so an entry whose object
    // can no longer be found has an empty name.
    const std::shared_ptr<void> object = objectOfReference(reference);
    return object ? nameOfObject(object, reference) : QString();
}

QString QVEEditingList::nameOfDictionary(const QVariantMap &dictionary) const
{
    return nameOfWholeDictionary(dictionary);
}

QString QVEEditingList::format(const TitleKey &title, const QStringList &arguments) const
{
    return m_formatter(title.key, title.defaultFormat, arguments);
}

// ---- Primitives ----

bool QVEEditingList::insertReference(const QVariantMap &reference, int row)
{
    // A row equal to count() is allowed and appends.
    if (row < 0 || row > count()) {
        qCWarning(lcEditorWidgets) << "QVEEditingList insertReference - row" << row << "outside the list of" << count();
        return false;
    }
    // The object is found before beginInsertRows(), because once a view has been told of an
    // insertion, it must take place.
    std::shared_ptr<void> object = objectOfReference(reference);
    if (!object) {
        qCWarning(lcEditorWidgets) << "QVEEditingList insertReference - the object" << idOfReference(reference)
                                   << "is no longer stored; its row is left out";
        return false;
    }
    beginInsertRows({}, row, row);
    // Both lists change at the same index between the begin and end calls; every other method
    // relies on row n of one matching row n of the other.
    m_references.insert(row, reference);
    m_objects.insert(m_objects.begin() + row, std::move(object));
    endInsertRows();
    return true;
}

bool QVEEditingList::insertDictionary(const QVariantMap &dictionary, int row)
{
    if (row < 0 || row > count()) {
        qCWarning(lcEditorWidgets) << "QVEEditingList insertDictionary - row" << row << "outside the list of"
                                   << count();
        return false;
    }
    std::shared_ptr<void> object = objectOfDictionary(dictionary);
    if (!object) {
        qCWarning(lcEditorWidgets) << "QVEEditingList insertDictionary - the object" << idOfDictionary(dictionary)
                                   << "is no longer stored; its row is left out";
        return false;
    }
    beginInsertRows({}, row, row);
    // Only the reference derived from the dictionary is kept in the row, while the object was made
    // from the whole dictionary.
    m_references.insert(row, referenceOfDictionary(dictionary));
    m_objects.insert(m_objects.begin() + row, std::move(object));
    endInsertRows();
    return true;
}

bool QVEEditingList::replaceReference(int row, const QVariantMap &reference)
{
    if (row < 0 || row >= count()) {
        qCWarning(lcEditorWidgets) << "QVEEditingList replaceReference - row" << row << "outside the list of"
                                   << count();
        return false;
    }
    m_references[row] = reference;
    // The range spans all columns, since one reference can feed several cells. The object in
    // m_objects stays, and no undo step is registered.
    Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
    Q_EMIT referenceChanged(row);
    return true;
}

bool QVEEditingList::replaceRow(int row, const QVariantMap &reference, const std::shared_ptr<void> &object)
{
    if (row < 0 || row >= count() || !object) {
        qCWarning(lcEditorWidgets) << "QVEEditingList replaceRow - row" << row << "outside the list of" << count()
                                   << "or no object";
        return false;
    }
    // The object goes in first, so that receivers of the signals sent by replaceReference() find
    // both parts already new.
    m_objects[size_t(row)] = object;
    return replaceReference(row, reference);
}

// ---- Undoable steps ----

void QVEEditingList::registerInverse(std::function<void()> inverse)
{
    if (m_undoManager)
        m_undoManager->registerUndoWithTarget(this, std::move(inverse));
}

void QVEEditingList::setUndoTitle(const QString &title)
{
    // During an undo or redo the step keeps the title it got when the user made it.
    if (m_undoManager && !m_undoManager->isUndoing() && !m_undoManager->isRedoing())
        m_undoManager->setActionName(title);
}

QList<int> QVEEditingList::addEntries(
    const QVariantList &dictionaries, bool real, const QList<int> &rows, int selectAfter, bool isUndo)
{
    // The rows are final positions: with ascending rows, entry i ends at rows[i] once the earlier
    // ones are in. Putting B and D back into A C at rows 1 and 3 gives A B C D.
    if (dictionaries.size() != rows.size()) {
        qCWarning(lcEditorWidgets) << "QVEEditingList addEntries -" << dictionaries.size() << "dictionaries for"
                                   << rows.size() << "rows; nothing added";
        return {};
    }
    QList<int> inserted;
    int skipped = 0;
    for (qsizetype i = 0; i < dictionaries.size(); ++i) {
        const QVariantMap dictionary = dictionaries.at(i).toMap();
        // Each entry left out moves the later ones up by one: for rows 2, 3 and 4 with the first
        // refused, the others go in at 2 and 3. The clamp keeps a row within the list as it is
        // now.
        const int row = std::clamp(rows.at(i) - skipped, 0, count());
        const bool in = real ? insertDictionary(dictionary, row) : insertReference(dictionary, row);
        if (!in) {
            ++skipped;
            continue;
        }
        // An insertion at or above an earlier new row pushes that row down: after 5, inserting at
        // 2 turns the record into 6 and 2.
        for (int &earlier : inserted) {
            if (earlier >= row)
                ++earlier;
        }
        inserted.append(row);
    }
    inserted = sortedUnique(inserted);
    if (inserted.isEmpty())
        return inserted;

    // The inverse names the rows really filled, not those asked for, so undoing cannot remove a
    // neighbour of an entry that was left out.
    registerInverse([this, inserted, selectAfter] { removeEntries(inserted, selectAfter, true); });
    if (!isUndo) {
        if (dictionaries.size() > 1) {
            setUndoTitle(format(m_titles.addMany, {QString::number(dictionaries.size())}));
        } else {
            const QVariantMap dictionary = dictionaries.first().toMap();
            setUndoTitle(format(m_titles.addOne, {real ? nameOfDictionary(dictionary) : nameOfReference(dictionary)}));
        }
    }
    // selectAfter is selected along with the new rows and becomes the current one;
    // applySelection() ignores it when it lies outside the list.
    applySelection(inserted + QList<int> {selectAfter}, selectAfter);
    Q_EMIT entriesAdded(int(inserted.size()));
    return inserted;
}

QVariantList QVEEditingList::removeEntries(const QList<int> &rows, int selectAfter, bool isUndo)
{
    QList<int> inside;
    for (const int row : sortedUnique(rows)) {
        if (row < 0 || row >= count())
            qCWarning(lcEditorWidgets) << "QVEEditingList removeEntries - row" << row << "outside the list of"
                                       << count() << "skipped";
        else
            inside.append(row);
    }
    if (inside.isEmpty())
        return {};

    QVariantList removed;
    QString firstName;
    int after = selectAfter;
    // Going from the bottom up keeps the row numbers still to be removed valid. Prepending puts
    // the references back in ascending order, so removed[i] belongs to inside[i], as the inverse
    // needs.
    for (qsizetype i = inside.size() - 1; i >= 0; --i) {
        const int row = inside.at(i);
        removed.prepend(m_references.at(row));
        // The top entry is the last to go; its name is read while it is still in the list and
        // serves the title of a single removal.
        if (i == 0)
            firstName = nameOfReference(m_references.at(row).toMap());
        beginRemoveRows({}, row, row);
        m_references.removeAt(row);
        m_objects.erase(m_objects.begin() + row);
        endRemoveRows();
        // Follows the wanted entry as rows above it go: with selectAfter 5 and rows 1 and 3
        // removed, it ends at 3. When the wanted row itself is removed, the number stays and names
        // the entry that moved up into it.
        if (after > row)
            --after;
    }

    // The entries return as references, so insertReference() looks their objects up again and
    // leaves out those that are gone by then.
    registerInverse([this, removed, inside, selectAfter] { addEntries(removed, false, inside, selectAfter, true); });
    if (!isUndo) {
        if (inside.size() > 1)
            setUndoTitle(format(m_titles.removeMany, {QString::number(inside.size())}));
        else
            setUndoTitle(format(m_titles.removeOne, {firstName}));
    }
    // Removing the end of the list selects the new last row; an emptied list gives -1 and a
    // cleared selection.
    after = std::min(after, count() - 1);
    applySelection(after >= 0 ? QList<int> {after} : QList<int> {}, after);
    Q_EMIT entriesRemoved(int(inside.size()));
    return removed;
}

bool QVEEditingList::moveEntries(const QVERowMove &move, bool isUndo)
{
    const QVERowMovePlan plan = QVERowMovePlan::of(count(), move);
    // A refused plan leaves the list untouched and registers nothing. The test must come before
    // from.first() is read.
    if (!plan.valid)
        return false;
    const QString firstName = nameOfReference(m_references.at(move.from.first()).toMap());

    // Copies in first, then the moved entries out, so the view sees rows inserted and removed.
    for (qsizetype i = 0; i < move.from.size(); ++i) {
        const int target = plan.insertRows.at(i);
        // Sources are counted before any insertion: follow them through the earlier copies.
        int source = move.from.at(i);
        // With A B C D E and rows 2 and 4 going in at 0 and 1, the first copy gives C A B C D E. E
        // then sits at 5 instead of 4, which this loop works out.
        for (qsizetype j = 0; j < i; ++j) {
            if (plan.insertRows.at(j) <= source)
                ++source;
        }
        // Copied out first, because inserting into the same list can move its storage. Until the
        // removal below, both rows share one object.
        const QVariant reference = m_references.at(source);
        const std::shared_ptr<void> object = m_objects.at(size_t(source));
        beginInsertRows({}, target, target);
        m_references.insert(target, reference);
        m_objects.insert(m_objects.begin() + target, object);
        endInsertRows();
    }
    // These rows are counted with all copies in place and taken from the bottom up. In the example
    // C E A B C D E loses rows 6 and 4, leaving C E A B D.
    for (qsizetype i = plan.removeRows.size() - 1; i >= 0; --i) {
        const int row = plan.removeRows.at(i);
        beginRemoveRows({}, row, row);
        m_references.removeAt(row);
        m_objects.erase(m_objects.begin() + row);
        endRemoveRows();
    }

    const QVERowMove inverse = plan.inverse;
    registerInverse([this, inverse] { moveEntries(inverse, true); });
    if (!isUndo) {
        if (move.from.size() > 1)
            setUndoTitle(format(m_titles.moveMany, {QString::number(move.from.size())}));
        else
            setUndoTitle(format(m_titles.moveOne, {firstName}));
    }
    // The moved entries stay selected at their new rows, with the first of them current.
    applySelection(plan.finalRows, plan.finalRows.first());
    Q_EMIT entriesMoved();
    return true;
}

// ---- Steps built on them ----

bool QVEEditingList::removeSelectedEntries()
{
    const QList<int> rows = selectedRows();
    if (rows.isEmpty())
        return false;
    return !removeEntries(rows, selectedRow()).isEmpty();
}

bool QVEEditingList::invertActiveAt(int row)
{
    if (row < 0 || row >= count() || m_keys.referenceActive.isEmpty()) {
        qCWarning(lcEditorWidgets) << "QVEEditingList invertActiveAt - row" << row << "outside the list of" << count();
        return false;
    }
    QVariantMap reference = m_references.at(row).toMap();
    // A plain bool is stored whatever type the flag had before, so a reader given to
    // setActiveColumn() has to understand bools too. The change is announced by referenceChanged()
    // and is not an undo step.
    reference.insert(m_keys.referenceActive, !isActiveAt(row));
    return replaceReference(row, reference);
}

bool QVEEditingList::isActiveAt(int row) const
{
    const QVariant flag = referenceAt(row).value(m_keys.referenceActive);
    // Without a reader a missing flag counts as inactive.
    return m_readFlag ? m_readFlag(flag) : flag.toBool();
}

bool QVEEditingList::invertActiveOfSelected()
{
    const QList<int> rows = selectedRows();
    // Each row is switched by itself, so a mixed selection stays mixed: on and off become off and
    // on.
    for (const int row : rows)
        invertActiveAt(row);
    return !rows.isEmpty();
}

void QVEEditingList::selectRow(int row)
{
    if (row < 0 || row >= count())
        return;
    applySelection({row}, row);
}

int QVEEditingList::removeStaleEntries()
{
    QList<int> stale;
    for (int row = 0; row < count(); ++row) {
        // A fresh lookup is needed, since m_objects still holds the object the row was created
        // with. All stale rows go in one removal and so in one undo step.
        if (!objectOfReference(m_references.at(row).toMap()))
            stale.append(row);
    }
    if (stale.isEmpty())
        return 0;
    return int(removeEntries(stale, selectedRow()).size());
}

QList<int> QVEEditingList::substitute(quint32 oldID, const QVariantMap &replacement)
{
    QList<int> touched;
    int row = indexOfID(oldID);
    while (row >= 0) {
        // An empty result means nothing was removed; leaving the loop then keeps it from finding
        // the same row forever.
        if (removeEntries({row}, row).isEmpty())
            break;
        // Rows are noted as counted at that moment: an ID at rows 1 and 4 gives 1 and 3 without a
        // replacement, because the first removal moves the second up.
        touched.append(row);
        if (!replacement.isEmpty())
            addEntries({replacement}, true, {row}, row);
        // With a replacement the row is filled again: look further on, so that a replacement
        // naming the same ID is not taken for another row to substitute.
        row = indexOfIDFrom(oldID, replacement.isEmpty() ? row : row + 1);
    }
    return touched;
}

QVariantList QVEEditingList::withoutListed(const QVariantList &dictionaries, bool real)
{
    QVariantList kept;
    for (const QVariant &value : dictionaries) {
        const QVariantMap dictionary = value.toMap();
        // The flag tells which key holds the ID, that of a whole dictionary or that of a
        // reference. An entry already listed is selected instead of kept; with several, the last
        // one found stays selected.
        const int row = indexOfID(real ? idOfDictionary(dictionary) : idOfReference(dictionary));
        if (row >= 0)
            selectRow(row);
        else
            kept.append(dictionary);
    }
    return kept;
}

// ---- Selection ----

void QVEEditingList::applySelection(const QList<int> &rows, int current)
{
    if (!m_view || !m_view->selectionModel())
        return;
    QItemSelectionModel *selection = m_view->selectionModel();
    QItemSelection chosen;
    for (const int row : rows) {
        // Callers may pass -1 or a row that no longer exists; it is skipped. If no row is left,
        // the selection is cleared.
        if (row >= 0 && row < count())
            chosen.select(index(row, 0), index(row, std::max(0, columnCount() - 1)));
    }
    selection->select(chosen, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    if (current >= 0 && current < count()) {
        // NoUpdate moves the keyboard position without touching the selection just made, which may
        // span several rows.
        selection->setCurrentIndex(index(current, 0), QItemSelectionModel::NoUpdate);
        m_view->scrollTo(index(current, 0));
    }
}

// ---- Item model ----

int QVEEditingList::rowCount(const QModelIndex &parent) const
{
    // The table is flat: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : count();
}

int QVEEditingList::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 1;
}

QVariant QVEEditingList::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= count() || role != Qt::DisplayRole)
        return {};
    return nameOfReference(m_references.at(index.row()).toMap());
}

// ---- The rows on the pasteboard and in drags ----

void QVEEditingList::setPasteboard(const QString &type, const QString &key)
{
    m_pasteboardType = type;
    m_pasteboardKey = key;
}

QVariantList QVEEditingList::entriesAt(const QList<int> &rows) const
{
    QVariantList entries;
    for (int row : rows) {
        if (row >= 0 && row < count())
            entries << m_references.at(row);
    }
    return entries;
}

QMimeData *QVEEditingList::mimeDataWithEntries(const QVariantList &entries) const
{
    // The entries are wrapped in a dictionary under one key, the form entriesFromMimeData()
    // expects. The caller receives ownership.
    auto *data = new QMimeData;
    data->setData(m_pasteboardType, qova::PropertyList::toData(QVariantMap {{m_pasteboardKey, entries}}));
    return data;
}

std::optional<QVariantList> QVEEditingList::entriesFromMimeData(const QMimeData *data) const
{
    if (!data || m_pasteboardType.isEmpty() || !data->hasFormat(m_pasteboardType))
        return std::nullopt;
    QString error;
    const QVariant plist = qova::PropertyList::fromData(data->data(m_pasteboardType), &error);
    const QVariant array = plist.toMap().value(m_pasteboardKey);
    // The data can come from another program, so its shape is checked first. No value means it
    // cannot be used; an empty list means an array without a single dictionary.
    if (plist.typeId() != QMetaType::QVariantMap || array.typeId() != QMetaType::QVariantList) {
        qCWarning(lcEditorWidgets, "QVEEditingList: %s data holds no array \"%s\" %s", qPrintable(m_pasteboardType),
            qPrintable(m_pasteboardKey), qPrintable(error));
        return std::nullopt;
    }
    QVariantList entries;
    for (const QVariant &element : array.toList()) {
        if (element.typeId() == QMetaType::QVariantMap)
            entries.append(element);
        else
            qCWarning(lcEditorWidgets, "QVEEditingList: an element of %s that is not a dictionary is left out",
                qPrintable(m_pasteboardType));
    }
    return entries;
}

bool QVEEditingList::copySelected()
{
    const QList<int> rows = selectedRows();
    if (rows.isEmpty())
        return false;
    // The clipboard takes ownership of the data.
    QGuiApplication::clipboard()->setMimeData(mimeDataOfRows(rows));
    return true;
}

QMimeData *QVEEditingList::mimeData(const QModelIndexList &indexes) const
{
    if (m_pasteboardType.isEmpty())
        return QAbstractTableModel::mimeData(indexes);
    QList<int> rows;
    for (const QModelIndex &index : indexes) {
        // A dragged row brings one index for each of its columns and must be listed once.
        if (index.isValid() && !rows.contains(index.row()))
            rows << index.row();
    }
    std::sort(rows.begin(), rows.end());
    // Remembered for moveDroppedRows(), which moves by row number instead of decoding the data.
    m_dragged = rows;
    auto *data = mimeDataOfRows(rows);
    // The source is told by the data: a drop in the same list moves.
    data->setProperty("qova.list.source", QVariant::fromValue(static_cast<const void *>(this)));
    return data;
}

Qt::DropActions QVEEditingList::supportedDropActions() const
{
    return Qt::CopyAction | Qt::MoveAction;
}

Qt::DropActions QVEEditingList::supportedDragActions() const
{
    return Qt::CopyAction | Qt::MoveAction;
}

bool QVEEditingList::removeRows(int, int, const QModelIndex &)
{
    // After a move drop the view asks its model to remove the selected rows. moveEntries() has
    // already done the move and selected the moved entries, so agreeing here would delete them.
    return false;
}

int QVEEditingList::dropRowOf(int row, const QModelIndex &parent) const
{
    // A drop between rows gives the row; a drop on a cell gives -1 and that cell as parent, and
    // lands above it; a drop on the empty area goes to the end.
    return std::clamp(row >= 0 ? row : (parent.isValid() ? parent.row() : count()), 0, count());
}

bool QVEEditingList::isOwnMove(const QMimeData *data, Qt::DropAction action) const
{
    // The pointer serves for comparison alone. Data from another list carries a different one and
    // data from another program none, so both fail the test.
    return action == Qt::MoveAction && data && data->hasFormat(m_pasteboardType)
        && data->property("qova.list.source").value<const void *>() == this;
}

bool QVEEditingList::moveDroppedRows(int dropRow)
{
    return moveEntries(QVERowMove::dropAbove(m_dragged, dropRow));
}

void QVEEditingList::setActiveColumn(int column, FlagReader readFlag)
{
    m_activeColumn = column;
    m_readFlag = readFlag;
}

QVariant QVEEditingList::activeCell(int row, int role) const
{
    if (role == Qt::CheckStateRole)
        return isActiveAt(row) ? Qt::Checked : Qt::Unchecked;
    if (role == Qt::AccessibleTextRole)
        return isActiveAt(row) ? QStringLiteral("active") : QStringLiteral("inactive");
    return {};
}

Qt::ItemFlags QVEEditingList::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
    if (index.column() == m_activeColumn)
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

bool QVEEditingList::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Checkboxes ask for a state while invertActiveAt() only flips it, so a request for the state
    // already held must stop here: checking an active entry would otherwise switch it off.
    if (!index.isValid() || index.column() != m_activeColumn || role != Qt::CheckStateRole || !value.isValid()
        || (value.toInt() == Qt::Checked) == isActiveAt(index.row()))
        return false;
    return invertActiveAt(index.row());
}

// ---- Defaults for a list without objects ----

std::shared_ptr<void> QVEEditingList::objectOfReference(const QVariantMap &reference) const
{
    // Each entry is its own object and the result is not null, so rows of such a list are not
    // refused or found stale.
    return std::make_shared<QVariantMap>(reference);
}

std::shared_ptr<void> QVEEditingList::objectOfDictionary(const QVariantMap &dictionary) const
{
    // Going through the reference lets a subclass that overrides just objectOfReference() serve
    // both kinds of insertion.
    return objectOfReference(referenceOfDictionary(dictionary));
}

QVariantMap QVEEditingList::referenceOfDictionary(const QVariantMap &dictionary) const
{
    return dictionary;
}

QString QVEEditingList::nameOfObject(const std::shared_ptr<void> &, const QVariantMap &) const
{
    return {};
}

QString QVEEditingList::nameOfWholeDictionary(const QVariantMap &dictionary) const
{
    const std::shared_ptr<void> object = objectOfDictionary(dictionary);
    return object ? nameOfObject(object, referenceOfDictionary(dictionary)) : QString();
}
