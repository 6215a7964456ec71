#pragma once

#include <QList>
#include <QVariantList>
#include <functional>
#include <vector>

namespace qova {
class UndoManager;
} // namespace qova

/// One deletion across the stores: the objects a store's deletion takes with it from the other
/// stores (the actions and launchers of a deleted shortcut, the shortcuts of a deleted menu) come
/// back with the same undo step and go again with its redo.
///
/// The store that deletes opens a group for the length of its deletion; a group opened while one
/// is open joins it (its store is then one of the others). The other stores, while a group is
/// open, hand what they delete to it (takeDeleted) instead of recording their own undo step. The
/// deleting store then records one step that runs restoreOperation() before it gives its own
/// objects back, and records its deletion again (with the objects it takes along) for redo.
///
/// Main thread only.
class QVEDeletionGroup
{
public:
    /// Puts the objects (dictionaries of one store, as its undo would give them back) back at
    /// their rows (ascending, as they were taken).
    using Restore = std::function<void(const QVariantList &, const QList<int> &)>;

    explicit QVEDeletionGroup(qova::UndoManager *owner);
    ~QVEDeletionGroup();
    QVEDeletionGroup(const QVEDeletionGroup &) = delete;
    QVEDeletionGroup &operator=(const QVEDeletionGroup &) = delete;

    /// Whether this group is the deletion's own (not one that joined an open group).
    bool isOutermost() const { return m_outer == nullptr; }

    /// A store's deletion of objects (their IDs, dictionaries and rows, in the same order, rows
    /// ascending) while the deletion of another store is under way: they join the open group, to
    /// be given back with restore (the store's own history records nothing of them). False when
    /// no group of another store is open: the store records its own undo step.
    static bool takeDeleted(qova::UndoManager *store, const QList<quint32> &ids, const QVariantList &dictionaries,
        const QList<int> &rows, Restore restore);

    /// What the group took from the other stores: each store's objects given back at the rows
    /// they had (its last deletion first), none of them recorded in its store's history. Empty
    /// when the group took nothing.
    std::function<void()> restoreOperation() const;

private:
    struct Taken
    {
        qova::UndoManager *store = nullptr;
        Restore restore;
        /// Each deletion of the store: its dictionaries and rows.
        std::vector<std::pair<QVariantList, QList<int>>> deletions;
    };

    qova::UndoManager *m_owner;
    QVEDeletionGroup *m_outer;
    std::vector<Taken> m_taken;
};
