#pragma once

#include "QVEStoreSignals.h"
#include "QVObjectFiles.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

class QVEIDIndex;
class QVEMainObject;
struct QVEListColumn;

namespace qova {
class UndoManager;
}

/// What every store of the editor shares: one kind of object, its own undo manager, the
/// update notifications, and its part in the object files and in imports.
///
/// A store holds its objects in file order, in shared pointers, and finds them by ID (the first
/// one in order). New objects take their IDs from their class's counter (quint32, never given
/// twice; "nextID" of the kind's file). A user command registers its inverse on the store's
/// undo manager and then names the step (setUndoTitle, which does nothing while an undo or redo
/// runs); an undo or redo registers the opposite command in turn. Every command ends by posting
/// the store's update notification (QVENotifications).
///
/// The six stores register themselves (registerStore) when they are made, so that stores and
/// the importer reach one another by class name ("QVEMenusManager") and the object files by
/// kind, without linking to each other's layers.
///
/// Read-only kinds: when the kind's file exists but cannot be read, the files layer marks the
/// store read-only for the session: it is never saved (the file on disk stays as it is) and
/// refuses to add objects, so that no ID of the unread file is handed out twice.
///
/// Main thread only.
class QVEStore
{
public:
    QVEStore(QVObjectFiles::Kind kind, const QString &className);
    virtual ~QVEStore();
    QVEStore(const QVEStore &) = delete;
    QVEStore &operator=(const QVEStore &) = delete;

    QVObjectFiles::Kind kind() const { return m_kind; }
    /// "QVEActionsManager", "QVEShortcutsManager", ...
    QString className() const { return m_className; }
    qova::UndoManager *undoManager() const { return m_undoManager.get(); }

    // ---- Object files ----
    /// The array written to the kind's file: the objects' dictionaries, in order, less those
    /// the store's own rules leave out.
    virtual QVariantList dictArrayForFile() = 0;
    /// Appends one object per dictionary read from the file: no undo, no notification.
    virtual void setObjectsFromFile(const QVariantList &dictionaries) = 0;
    /// The kind's counter ("nextID"), unchanged.
    virtual quint32 currentObjectID() const = 0;
    virtual void setNextObjectID(quint32 id) = 0;
    /// Takes the next ID from the kind's counter.
    virtual quint32 nextObjectID() = 0;
    virtual int objectCount() const = 0;
    /// Drops every object (the revert of the object files; tests). Registers no undo.
    virtual void removeAllObjects() = 0;

    // ---- Imports ----
    /// Appends one object made from the dictionary (its ID as given): no undo, no notification.
    virtual void addObjectDictionary(const QVariantMap &dictionary) = 0;
    /// Posts the notification that makes the lists read the store again.
    virtual void postReload() = 0;
    /// The shortcut, menu or palette of that ID; null for the other stores and unknown IDs.
    virtual QVEMainObject *mainObjectWithID(quint32 id) const;

    // ---- Rows ----
    /// The row signals of the store (owned by the store).
    QVEStoreSignals *rowSignals() const { return m_rowSignals.get(); }
    /// The row of the (first) object with that ID; -1 when none.
    virtual int rowOfObjectID(quint32 id) const;
    /// The ID of the object at a row; nothing (and a log line) for a row outside the store.
    virtual std::optional<quint32> objectIDAtRow(int row) const;
    /// The shortcut, menu or palette at a row; null for the other stores and rows outside.
    virtual QVEMainObject *mainObjectAtRow(int row) const;
    /// The columns its objects answer for the lists (QVEMainObject::listCell); empty for the
    /// stores of actions, launchers and contexts.
    virtual const std::vector<QVEListColumn> &listColumns() const;
    /// Tells the lists that the object with that ID changed.
    void announceChange(quint32 id) const;

    // ---- Menus and palettes made of other objects ----
    /// What a new menu or palette is made of.
    enum class Source { Actions, Shortcuts, Contexts, Launchers };
    /// Adds one new object made of the dictionaries (its items, contexts or launchers; with
    /// contexts, shortcut items limited to those contexts), opened in its editing window and
    /// shown in the lists, as one undo step. False (with a log line) for the stores that make
    /// no such object.
    virtual bool newObjectWith(
        Source source, const QVariantList &dictionaries, const std::optional<QVariantList> &contexts = std::nullopt);
    /// The command of a selection: hands the dictionaries of the found objects to the store of
    /// that class name ("QVEMenusManager", "QVEPalettesManager"). Nothing found, nothing made.
    static void newObjectInStoreNamed(const QString &className, Source source, const QVariantList &dictionaries,
        const std::optional<QVariantList> &contexts = std::nullopt);

    // ---- Preferences ----
    /// Takes the values that the kind's new objects get from "Preferences.plist" (the whole
    /// file's dictionary; a missing key reads as NO, 0 or the point (0, 0)). Objects already
    /// there keep theirs.
    virtual void applyPreferences(const QVariantMap &preferences) { Q_UNUSED(preferences); }

    // ---- Read-only kind ----
    bool isReadOnly() const { return m_readOnly; }
    QString readOnlyReason() const { return m_readOnlyReason; }
    void setReadOnly(bool readOnly, const QString &reason = {});
    /// True (with a log line naming the operation) when the store is read-only.
    bool refuseWhenReadOnly(const char *operation) const;

    // ---- Registry ----
    static void registerStore(QVEStore *store);
    static void unregisterStore(QVEStore *store);
    static QVEStore *storeNamed(const QString &className);
    static QVEStore *storeForKind(QVObjectFiles::Kind kind);

    /// -1, 0 or 1 as a comes before, with or after b, ignoring case: the stores' sorts by name.
    static int compareIgnoringCase(const QString &a, const QString &b);

    /// pluralKey filled with count when count > 1, else singularKey filled with name.
    static QString countedTitle(const QString &pluralKey, const QString &pluralDefault, const QString &singularKey,
        const QString &singularDefault, int count, const QString &name);

protected:
    // The only functions that change a store's array of objects. Objects that know their place
    // in a store (QVEStoreMembership) are marked on the way in and out.
    template<typename T>
    void insertRow(std::vector<std::shared_ptr<T>> &objects, QVEIDIndex &index, size_t at, std::shared_ptr<T> object);
    /// Appends the objects as one range of rows.
    template<typename T>
    void appendRows(std::vector<std::shared_ptr<T>> &objects, QVEIDIndex &index, std::vector<std::shared_ptr<T>> added);
    /// Removes the object from the array (found by identity); false when it is not there.
    template<typename T>
    bool eraseRow(std::vector<std::shared_ptr<T>> &objects, QVEIDIndex &index, const std::shared_ptr<T> &object);
    /// Puts objects back at their rows (in ascending order, each row counted with the ones
    /// before it in place, as eraseRows gave them): one insertion per run of neighbouring rows.
    /// A row past the end appends.
    template<typename T>
    void insertRows(std::vector<std::shared_ptr<T>> &objects, QVEIDIndex &index,
        std::vector<std::pair<int, std::shared_ptr<T>>> placed);
    /// Removes the objects (found by identity) from the array: one removal per run of
    /// neighbouring rows, the last run first. Objects not there are passed over. Returns the
    /// objects removed with the rows they had, in ascending order of row.
    template<typename T>
    std::vector<std::pair<int, std::shared_ptr<T>>> eraseRows(
        std::vector<std::shared_ptr<T>> &objects, QVEIDIndex &index, const std::vector<std::shared_ptr<T>> &removed);
    /// Moves rows first..last before the row destination (counted before the move).
    template<typename T>
    bool moveRows(std::vector<std::shared_ptr<T>> &objects, QVEIDIndex &index, int first, int last, int destination);
    /// Sorts the whole array (stably) with the comparison.
    template<typename T, typename Less>
    void reorderRows(std::vector<std::shared_ptr<T>> &objects, QVEIDIndex &index, Less less);
    /// Empties the array.
    template<typename T>
    void resetRows(std::vector<std::shared_ptr<T>> &objects, QVEIDIndex &index);
    /// The ID at a row of the array, or nothing with a log line.
    template<typename T>
    std::optional<quint32> idAtRow(const std::vector<std::shared_ptr<T>> &objects, int row) const;
    void logRowOutside(int row, int count) const;

    /// Names the step just registered; nothing while an undo or redo runs.
    void setUndoTitle(const QString &title) const;
    static void post(const QString &name, const QVariantMap &userInfo = {});

private:
    QVObjectFiles::Kind m_kind;
    QString m_className;
    std::unique_ptr<qova::UndoManager> m_undoManager;
    std::unique_ptr<QVEStoreSignals> m_rowSignals;
    bool m_readOnly = false;
    QString m_readOnlyReason;
};

/// Finds a store's objects by ID: the position of the first object with each ID, kept up to date
/// on appends and erasures and made again after any other change.
///
/// An erasure does not move every later position: the index keeps the positions it was made
/// with and the sorted list of positions erased since, and a look-up subtracts the erased ones
/// before it (a binary search). Deleting many rows of a large store therefore never makes the
/// index again. A store holding the same ID twice (a damaged file) falls back to making the index
/// again after each erasure: the next object of that ID has to take the erased one's place.
class QVEIDIndex
{
public:
    /// The object just appended at position.
    void appended(quint32 id, size_t position)
    {
        if (m_dirty)
            return;
        if (m_positions.contains(id))
            m_duplicates = true;
        else
            m_positions.insert(id, position + m_erased.size());
    }
    /// After an insertion elsewhere than at the end, a move, a reordering or a clearing.
    void invalidate()
    {
        m_dirty = true;
        m_erased.clear();
    }
    /// The object with the ID at row is about to be erased from the objects.
    template<typename Objects>
    void erasing(quint32 id, size_t row, const Objects &objects)
    {
        if (m_dirty)
            return;
        const auto it = m_positions.find(id);
        if (m_duplicates || it == m_positions.end() || current(*it) != row || objects[row]->IDValue() != id) {
            invalidate();
            return;
        }
        m_erased.insert(std::upper_bound(m_erased.begin(), m_erased.end(), *it), *it);
        m_positions.erase(it);
    }
    /// The position of the first object with the ID in objects, or -1.
    template<typename Objects>
    qsizetype find(quint32 id, const Objects &objects) const
    {
        if (m_dirty) {
            m_positions.clear();
            m_positions.reserve(qsizetype(objects.size()));
            m_erased.clear();
            m_duplicates = false;
            for (size_t i = 0; i < objects.size(); ++i) {
                if (m_positions.contains(objects[i]->IDValue()))
                    m_duplicates = true;
                else
                    m_positions.insert(objects[i]->IDValue(), i);
            }
            m_dirty = false;
        }
        const auto it = m_positions.constFind(id);
        return it == m_positions.constEnd() ? -1 : qsizetype(current(*it));
    }

private:
    size_t current(size_t made) const
    {
        return made - size_t(std::lower_bound(m_erased.begin(), m_erased.end(), made) - m_erased.begin());
    }

    mutable QHash<quint32, size_t> m_positions;
    mutable std::vector<size_t> m_erased;
    mutable bool m_dirty = false;
    mutable bool m_duplicates = false;
};

/// The class-wide ID counter of one kind of object.
class QVEIDCounter
{
public:
    /// The counter's value, then adds 1 (wrapping at 2^32 is logged).
    quint32 next();
    quint32 current() const { return m_value; }
    void set(quint32 value) { m_value = value; }

private:
    quint32 m_value = 0;
};

/// Where a model object stands towards its store: never in one (made apart, as tests and
/// previews do), in it, or taken out of it. An object taken out changes no more: a window or an
/// undo step that still holds it and calls a setter changes nothing and logs, so a deleted
/// object never links itself again to the objects it names.
class QVEStoreMembership
{
public:
    enum class State : quint8 { Apart, Stored, Removed };
    State storeState() const { return m_storeState; }
    bool isRemovedFromStore() const { return m_storeState == State::Removed; }
    void setStoreState(State state) { m_storeState = state; }

protected:
    /// True, with a log line naming the setter, when the object was taken out of its store.
    bool refuseWhenRemoved(const char *className, const char *setter, quint32 id) const;
    /// After a setter: the store's objectChanged, when the object is in it.
    void announceChangeIn(const QVEStore &store, quint32 id) const
    {
        if (m_storeState == State::Stored)
            store.announceChange(id);
    }

private:
    State m_storeState = State::Apart;
};

template<typename T>
void QVEStore::insertRow(
    std::vector<std::shared_ptr<T>> &objects, QVEIDIndex &index, size_t at, std::shared_ptr<T> object)
{
    const int row = int(at);
    Q_EMIT m_rowSignals->rowsAboutToBeInserted(row, row);
    if constexpr (std::is_base_of_v<QVEStoreMembership, T>)
        object->setStoreState(QVEStoreMembership::State::Stored);
    const bool atEnd = at == objects.size();
    objects.insert(objects.begin() + qsizetype(at), std::move(object));
    if (atEnd)
        index.appended(objects.back()->IDValue(), objects.size() - 1);
    else
        index.invalidate();
    Q_EMIT m_rowSignals->rowsInserted(row, row);
    Q_EMIT m_rowSignals->rowsChanged();
}

template<typename T>
void QVEStore::appendRows(
    std::vector<std::shared_ptr<T>> &objects, QVEIDIndex &index, std::vector<std::shared_ptr<T>> added)
{
    if (added.empty())
        return;
    const int first = int(objects.size());
    Q_EMIT m_rowSignals->rowsAboutToBeInserted(first, first + int(added.size()) - 1);
    objects.reserve(objects.size() + added.size());
    for (auto &object : added) {
        if constexpr (std::is_base_of_v<QVEStoreMembership, T>)
            object->setStoreState(QVEStoreMembership::State::Stored);
        objects.push_back(std::move(object));
        index.appended(objects.back()->IDValue(), objects.size() - 1);
    }
    Q_EMIT m_rowSignals->rowsInserted(first, int(objects.size()) - 1);
    Q_EMIT m_rowSignals->rowsChanged();
}

template<typename T>
void QVEStore::insertRows(
    std::vector<std::shared_ptr<T>> &objects, QVEIDIndex &index, std::vector<std::pair<int, std::shared_ptr<T>>> placed)
{
    size_t i = 0;
    while (i < placed.size()) {
        // A run: rows that follow one another from where the first lands.
        const size_t first = std::min(size_t(std::max(placed[i].first, 0)), objects.size());
        size_t end = i + 1;
        if (first == objects.size()) // the rest lands at the end
            end = placed.size();
        while (end < placed.size() && placed[end].first == placed[end - 1].first + 1)
            ++end;
        const size_t count = end - i;
        Q_EMIT m_rowSignals->rowsAboutToBeInserted(int(first), int(first + count) - 1);
        const bool atEnd = first == objects.size();
        std::vector<std::shared_ptr<T>> run;
        run.reserve(count);
        for (size_t k = i; k < end; ++k) {
            if constexpr (std::is_base_of_v<QVEStoreMembership, T>)
                placed[k].second->setStoreState(QVEStoreMembership::State::Stored);
            run.push_back(std::move(placed[k].second));
        }
        objects.insert(objects.begin() + qsizetype(first), run.begin(), run.end());
        if (atEnd) {
            for (size_t row = first; row < objects.size(); ++row)
                index.appended(objects[row]->IDValue(), row);
        } else {
            index.invalidate();
        }
        Q_EMIT m_rowSignals->rowsInserted(int(first), int(first + count) - 1);
        i = end;
    }
    if (!placed.empty())
        Q_EMIT m_rowSignals->rowsChanged();
}

template<typename T>
bool QVEStore::eraseRow(std::vector<std::shared_ptr<T>> &objects, QVEIDIndex &index, const std::shared_ptr<T> &object)
{
    return !eraseRows(objects, index, {object}).empty();
}

template<typename T>
std::vector<std::pair<int, std::shared_ptr<T>>> QVEStore::eraseRows(
    std::vector<std::shared_ptr<T>> &objects, QVEIDIndex &index, const std::vector<std::shared_ptr<T>> &removed)
{
    // The rows, by the index where it finds the very object, else by a search.
    std::vector<size_t> rows;
    rows.reserve(removed.size());
    for (const auto &object : removed) {
        if (!object)
            continue;
        const qsizetype found = index.find(object->IDValue(), objects);
        if (found >= 0 && objects[size_t(found)] == object) {
            rows.push_back(size_t(found));
        } else if (const auto it = std::find(objects.begin(), objects.end(), object); it != objects.end()) {
            rows.push_back(size_t(it - objects.begin()));
        }
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    std::vector<std::pair<int, std::shared_ptr<T>>> erased;
    erased.reserve(rows.size());
    for (size_t row : rows)
        erased.emplace_back(int(row), objects[row]);
    // From the last run to the first, so that the rows of the runs still to go stay as they are.
    size_t end = rows.size();
    while (end > 0) {
        size_t start = end - 1;
        while (start > 0 && rows[start - 1] + 1 == rows[start])
            --start;
        const size_t first = rows[start];
        const size_t last = rows[end - 1];
        Q_EMIT m_rowSignals->rowsAboutToBeRemoved(int(first), int(last));
        for (size_t row = last + 1; row-- > first;) {
            if constexpr (std::is_base_of_v<QVEStoreMembership, T>)
                objects[row]->setStoreState(QVEStoreMembership::State::Removed);
            index.erasing(objects[row]->IDValue(), row, objects);
        }
        objects.erase(objects.begin() + qsizetype(first), objects.begin() + qsizetype(last) + 1);
        Q_EMIT m_rowSignals->rowsRemoved(int(first), int(last));
        end = start;
    }
    if (!erased.empty())
        Q_EMIT m_rowSignals->rowsChanged();
    return erased;
}

template<typename T>
bool QVEStore::moveRows(
    std::vector<std::shared_ptr<T>> &objects, QVEIDIndex &index, int first, int last, int destination)
{
    const int count = int(objects.size());
    if (first < 0 || last < first || last >= count || destination < 0 || destination > count) {
        logRowOutside(destination < 0 || destination > count ? destination : last, count);
        return false;
    }
    // Rows put back where they are: nothing moves.
    if (destination >= first && destination <= last + 1)
        return false;
    Q_EMIT m_rowSignals->rowsAboutToBeMoved(first, last, destination);
    const auto begin = objects.begin();
    if (destination < first)
        std::rotate(begin + destination, begin + first, begin + last + 1);
    else
        std::rotate(begin + first, begin + last + 1, begin + destination);
    index.invalidate();
    Q_EMIT m_rowSignals->rowsMoved(first, last, destination);
    return true;
}

template<typename T, typename Less>
void QVEStore::reorderRows(std::vector<std::shared_ptr<T>> &objects, QVEIDIndex &index, Less less)
{
    Q_EMIT m_rowSignals->aboutToBeReordered();
    std::stable_sort(objects.begin(), objects.end(), less);
    index.invalidate();
    Q_EMIT m_rowSignals->reordered();
}

template<typename T>
void QVEStore::resetRows(std::vector<std::shared_ptr<T>> &objects, QVEIDIndex &index)
{
    Q_EMIT m_rowSignals->aboutToBeReset();
    if constexpr (std::is_base_of_v<QVEStoreMembership, T>) {
        for (const auto &object : objects)
            object->setStoreState(QVEStoreMembership::State::Removed);
    }
    objects.clear();
    index.invalidate();
    Q_EMIT m_rowSignals->reset();
}

template<typename T>
std::optional<quint32> QVEStore::idAtRow(const std::vector<std::shared_ptr<T>> &objects, int row) const
{
    if (row < 0 || size_t(row) >= objects.size()) {
        logRowOutside(row, int(objects.size()));
        return std::nullopt;
    }
    return objects[size_t(row)]->IDValue();
}
