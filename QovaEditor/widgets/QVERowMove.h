#pragma once

#include <QList>

/// The row move of every editing list (actions, launchers, contexts, menu and palette items,
/// context rules), as a pure function.
///
/// A move takes the rows `from` (ascending, inside the list) and puts their entries at the rows
/// `to` (ascending, one per moved row): the i-th entry is copied in at the i-th target, each
/// target counted in the list that already holds the earlier copies, and then the moved entries
/// themselves are taken out. For a drop above row r the targets are r, r + 1, ...; the entries
/// then stand, in their order, just before the first entry that is not moved and whose row was
/// at least r (a b c d with a dropped above row 3 gives b c a d).
///
/// The inverse is a move of the same kind: applied to the list after the move, it gives back the
/// order before it, and its own inverse is the move again.
struct QVERowMove
{
    QList<int> from;
    QList<int> to;

    friend bool operator==(const QVERowMove &, const QVERowMove &) = default;

    /// The move that drops the rows above row r: to = r, r + 1, ...
    static QVERowMove dropAbove(const QList<int> &rows, int r);
};

/// What a move does to a list of `count` entries.
struct QVERowMovePlan
{
    /// False (and logged) when the move does not fit the list: rows outside it, rows not
    /// strictly ascending, or as many targets as sources missing. Nothing else is then set.
    bool valid = false;
    /// The rows at which the copies are inserted, in order: the targets as given.
    QList<int> insertRows;
    /// The rows of the moved entries in the list that holds the copies, ascending: removed
    /// from the last to the first, they leave the list after the move.
    QList<int> removeRows;
    /// Where the moved entries stand after the move, ascending.
    QList<int> finalRows;
    /// The new order: element i is the row, before the move, of the entry now at row i.
    QList<int> order;
    /// The move that puts every entry back.
    QVERowMove inverse;

    static QVERowMovePlan of(int count, const QVERowMove &move);

    /// The entries reordered (the list must have the count the plan was made for).
    template<typename T>
    QList<T> applied(const QList<T> &list) const
    {
        QList<T> result;
        if (!valid || order.size() != list.size())
            return list;
        result.reserve(list.size());
        for (const int row : order)
            result.append(list.at(row));
        return result;
    }
};
