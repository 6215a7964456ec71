#pragma once

#include "QVObjectFiles.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <memory>
#include <optional>

class QVEMainObject;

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
    /// Names the step just registered; nothing while an undo or redo runs.
    void setUndoTitle(const QString &title) const;
    static void post(const QString &name, const QVariantMap &userInfo = {});

private:
    QVObjectFiles::Kind m_kind;
    QString m_className;
    std::unique_ptr<qova::UndoManager> m_undoManager;
    bool m_readOnly = false;
    QString m_readOnlyReason;
};

/// Finds a store's objects by ID in constant time: the position of the first object with each ID,
/// kept up to date on appends and made again after any other change.
class QVEIDIndex
{
public:
    /// The object just appended at position.
    void appended(quint32 id, size_t position)
    {
        if (!m_dirty && !m_positions.contains(id))
            m_positions.insert(id, position);
    }
    /// After an insertion elsewhere than at the end, a removal or a clearing.
    void invalidate() { m_dirty = true; }
    /// The position of the first object with the ID in objects, or -1.
    template<typename Objects>
    qsizetype find(quint32 id, const Objects &objects) const
    {
        if (m_dirty) {
            m_positions.clear();
            for (size_t i = 0; i < objects.size(); ++i) {
                if (!m_positions.contains(objects[i]->IDValue()))
                    m_positions.insert(objects[i]->IDValue(), i);
            }
            m_dirty = false;
        }
        const auto it = m_positions.constFind(id);
        return it == m_positions.constEnd() ? -1 : qsizetype(*it);
    }

private:
    mutable QHash<quint32, size_t> m_positions;
    mutable bool m_dirty = false;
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
