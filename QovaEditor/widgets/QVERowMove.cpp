#include "QVERowMove.h"

#include "QVEWidgetsLog.h"

namespace {

bool strictlyAscending(const QList<int> &rows)
{
    for (qsizetype i = 1; i < rows.size(); ++i) {
        if (rows.at(i) <= rows.at(i - 1))
            return false;
    }
    return true;
}

} // namespace

QVERowMove QVERowMove::dropAbove(const QList<int> &rows, int r)
{
    QVERowMove move;
    move.from = rows;
    for (qsizetype i = 0; i < rows.size(); ++i)
        move.to.append(r + int(i));
    return move;
}

QVERowMovePlan QVERowMovePlan::of(int count, const QVERowMove &move)
{
    QVERowMovePlan plan;
    const auto refuse = [&](const char *why) {
        qCWarning(lcEditorWidgets) << "QVERowMovePlan of - move refused:" << why << "(count" << count << "from"
                                   << move.from << "to" << move.to << ")";
        return QVERowMovePlan {};
    };
    if (move.from.isEmpty() || move.from.size() != move.to.size())
        return refuse("as many targets as sources are needed");
    if (!strictlyAscending(move.from) || !strictlyAscending(move.to))
        return refuse("rows not strictly ascending");
    if (move.from.first() < 0 || move.from.last() >= count)
        return refuse("a source outside the list");
    const int moved = int(move.from.size());
    for (int i = 0; i < moved; ++i) {
        // Each target is counted in the list that already holds the copies before it.
        if (move.to.at(i) < 0 || move.to.at(i) > count + i)
            return refuse("a target outside the list");
    }

    // The list with the copies in it, as rows of the list before the move.
    QList<int> withCopies;
    withCopies.reserve(count + moved);
    for (int row = 0; row < count; ++row)
        withCopies.append(row);
    QList<int> originals = move.from;
    for (int i = 0; i < moved; ++i) {
        const int target = move.to.at(i);
        withCopies.insert(target, move.from.at(i));
        for (int &row : originals) {
            if (target <= row)
                ++row;
        }
    }

    plan.valid = true;
    plan.insertRows = move.to;
    plan.removeRows = originals;
    plan.order = withCopies;
    for (qsizetype i = originals.size() - 1; i >= 0; --i)
        plan.order.removeAt(originals.at(i));
    // Targets ascend, so no later copy shifts an earlier one: copy i stands at to[i] in the
    // list with the copies, less the originals taken out above it.
    for (const int target : move.to) {
        int removedAbove = 0;
        for (const int row : originals) {
            if (row < target)
                ++removedAbove;
        }
        plan.finalRows.append(target - removedAbove);
    }
    plan.inverse.from = plan.finalRows;
    plan.inverse.to = originals;
    return plan;
}
