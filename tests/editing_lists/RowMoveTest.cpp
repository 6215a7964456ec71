/*
 * Checks the arithmetic of moving rows within a list, without any model or view. A move is turned
 * into a plan for a list of a given length, the plan is applied to the entries, and the plan's
 * inverse is planned and applied to the result to get the first order back. Named drops are
 * compared with written-out orders, a six-row list is then run through every set of rows and every
 * drop position, and moves that do not fit a four-row list must give an invalid plan.
 */
#include "QVERowMove.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <algorithm>

namespace {

// Splits at spaces and skips empty parts, so extra spaces never add an entry.
QList<QString> letters(const QString &text)
{
    QList<QString> list;
    for (const QString &word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        list.append(word);
    return list;
}

struct DropCase
{
    const char *name;
    const char *list;
    // Row numbers in the list before the move, in ascending order, since a plan refuses other
    // orders.
    QList<int> rows;
    // Also counted before the move; the list's length means after the last row, as 3 does for "a b
    // c".
    int dropRow;
    const char *expected;
};

} // namespace

// A drop above row r, the inverse giving the former order back, and the inverse of the inverse
// repeating the move.
TEST(RowMove, DropsGiveTheirOrderAndTheInverseRestoresIt)
{
    // In "rows apart", one of the rows 1 and 4 lies above row 3, so the pair starts at 3 - 1 = 2:
    // 0 2 1 4 3 5.
    const DropCase cases[] = {
        {"one row down", "a b c d", {0}, 3, "b c a d"},
        {"two rows down", "a b c d", {0, 1}, 3, "c a b d"},
        {"block onto its first row", "0 1 2 3 4 5", {2, 3, 4}, 2, "0 1 2 3 4 5"},
        {"block onto its second row", "0 1 2 3 4 5", {2, 3, 4}, 3, "0 1 2 3 4 5"},
        {"block onto its last row", "0 1 2 3 4 5", {2, 3, 4}, 4, "0 1 2 3 4 5"},
        {"block just below itself", "0 1 2 3 4 5", {2, 3, 4}, 5, "0 1 2 3 4 5"},
        {"rows apart", "0 1 2 3 4 5", {1, 4}, 3, "0 2 1 4 3 5"},
        {"pair onto row 2", "a b c d e f", {2, 3}, 2, "a b c d e f"},
        {"pair onto row 3", "a b c d e f", {2, 3}, 3, "a b c d e f"},
        {"pair onto row 4", "a b c d e f", {2, 3}, 4, "a b c d e f"},
        {"pair onto row 5", "a b c d e f", {2, 3}, 5, "a b e c d f"},
        {"pair onto row 0", "a b c d e f", {2, 3}, 0, "c d a b e f"},
        {"to the end", "a b c", {0}, 3, "b c a"},
        {"last row to the top", "a b c", {2}, 0, "c a b"},
    };
    for (const DropCase &c : cases) {
        SCOPED_TRACE(c.name);
        const QList<QString> list = letters(QString::fromLatin1(c.list));
        const QVERowMovePlan plan = QVERowMovePlan::of(int(list.size()), QVERowMove::dropAbove(c.rows, c.dropRow));
        ASSERT_TRUE(plan.valid);
        const QList<QString> moved = plan.applied(list);
        EXPECT_EQ(moved, letters(QString::fromLatin1(c.expected)));

        const QVERowMovePlan back = QVERowMovePlan::of(int(moved.size()), plan.inverse);
        ASSERT_TRUE(back.valid);
        EXPECT_EQ(back.applied(moved), list);
        // The inverse of the inverse starts from the original order, so it is planned for and
        // applied to the original list, not the moved one.
        const QVERowMovePlan again = QVERowMovePlan::of(int(list.size()), back.inverse);
        ASSERT_TRUE(again.valid);
        EXPECT_EQ(again.applied(list), moved);
        // The moved entries stand where the plan says.
        for (qsizetype i = 0; i < c.rows.size(); ++i)
            EXPECT_EQ(moved.at(plan.finalRows.at(i)), list.at(c.rows.at(i)));
    }
}

// Every drop of every set of rows of a six-row list: nothing lost or doubled, the moved rows
// together in their order at r - (sources above r), and the inverse restoring the order.
TEST(RowMove, EveryDropOfASmallListKeepsEveryEntryOnce)
{
    const int count = 6;
    QList<int> list;
    for (int i = 0; i < count; ++i)
        list.append(i);
    // Each bit stands for one row. The mask starts at 1 because a move without rows is refused.
    for (int mask = 1; mask < (1 << count); ++mask) {
        QList<int> rows;
        for (int i = 0; i < count; ++i) {
            if (mask & (1 << i))
                rows.append(i);
        }
        // Includes r == count, the drop after the last row.
        for (int r = 0; r <= count; ++r) {
            SCOPED_TRACE(testing::Message() << "rows mask " << mask << " above " << r);
            const QVERowMovePlan plan = QVERowMovePlan::of(count, QVERowMove::dropAbove(rows, r));
            ASSERT_TRUE(plan.valid);
            const QList<int> moved = plan.applied(list);
            // The list is 0 to 5 ascending, so sorting the result must give it back exactly; a
            // lost or doubled entry would show.
            QList<int> sorted = moved;
            std::sort(sorted.begin(), sorted.end());
            ASSERT_EQ(sorted, list);
            const int above = int(std::count_if(rows.begin(), rows.end(), [r](int row) { return row < r; }));
            ASSERT_EQ(moved.mid(r - above, rows.size()), rows);
            ASSERT_EQ(QVERowMovePlan::of(count, plan.inverse).applied(moved), list);
        }
    }
}

TEST(RowMove, AMoveThatDoesNotFitTheListIsRefused)
{
    const struct
    {
        const char *name;
        // Source rows, then one target for each.
        QVERowMove move;
    } cases[] = {
        {"no rows", {{}, {}}},
        {"a source below the list", {{-1}, {0}}},
        {"a source past the end", {{4}, {0}}},
        {"sources not ascending", {{2, 1}, {0, 1}}},
        {"a source twice", {{1, 1}, {0, 1}}},
        {"fewer targets", {{0, 1}, {3}}},
        {"a target past the end", {{0}, {5}}},
        {"a negative target", {{1}, {-1}}},
        {"targets not ascending", {{0, 1}, {3, 2}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QVERowMovePlan plan = QVERowMovePlan::of(4, c.move);
        EXPECT_FALSE(plan.valid);
        // A refused plan must also carry no order.
        EXPECT_TRUE(plan.order.isEmpty());
    }
    // The last target may lie one past the list for each copy already in: the end.
    EXPECT_TRUE(QVERowMovePlan::of(4, {{0, 1}, {4, 5}}).valid);
}
