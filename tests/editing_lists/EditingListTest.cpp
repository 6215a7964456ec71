#include "QVEEditingList.h"
#include "UndoManager.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QMap>
#include <QSignalSpy>
#include <QTableView>

namespace {

// A store of named objects and a launcher-like list over it: references {"refID", "refactive"},
// whole-object dictionaries {"objectID", "objectname"}.
struct Named
{
    quint32 id;
    QString name;
};

class FakeStore
{
public:
    QMap<quint32, std::shared_ptr<Named>> objects;
    void add(quint32 id, const QString &name) { objects.insert(id, std::make_shared<Named>(Named {id, name})); }
};

class NamedList : public QVEEditingList
{
public:
    explicit NamedList(FakeStore &store)
        : QVEEditingList({QStringLiteral("refID"), QStringLiteral("refactive"), QStringLiteral("objectID")},
            {{"add1", "Add %1"}, {"addN", "Add %1 Rows"}, {"rem1", "Remove %1"}, {"remN", "Remove %1 Rows"},
                {"mov1", "Move %1"}, {"movN", "Move %1 Rows"}})
        , m_store(store)
    {
    }

protected:
    std::shared_ptr<void> objectOfReference(const QVariantMap &reference) const override
    {
        return m_store.objects.value(idOfReference(reference));
    }
    QVariantMap referenceOfDictionary(const QVariantMap &dictionary) const override
    {
        return {{"refID", dictionary.value("objectID")}, {"refactive", true}};
    }
    QString nameOfObject(const std::shared_ptr<void> &object, const QVariantMap &) const override
    {
        return std::static_pointer_cast<Named>(object)->name;
    }

private:
    FakeStore &m_store;
};

QVariantMap ref(quint32 id, bool active = true)
{
    return {{"refID", id}, {"refactive", active}};
}

class EditingListTest : public testing::Test
{
protected:
    void SetUp() override
    {
        for (quint32 id = 1; id <= 6; ++id)
            store.add(id, QString(QChar('a' + int(id) - 1)));
        undo.setGroupsByEvent(false);
        list.setUndoManager(&undo);
        view.setModel(&list);
        view.setSelectionBehavior(QAbstractItemView::SelectRows);
        list.setView(&view);
        // Any change the view is told of in a wrong way fails the test at once.
        tester
            = std::make_unique<QAbstractItemModelTester>(&list, QAbstractItemModelTester::FailureReportingMode::Fatal);
        connect();
    }
    void connect()
    {
        QObject::connect(&list, &QAbstractItemModel::modelReset, [this] { ++resets; });
    }
    void fill(const QString &names)
    {
        QVariantList refs;
        for (const QChar c : names)
            refs.append(ref(quint32(c.unicode() - 'a' + 1), c.unicode() != 'c'));
        list.setReferences(refs);
        undo.removeAllActions();
    }
    QString names() const
    {
        QString text;
        for (int row = 0; row < list.count(); ++row)
            text += list.objectAt<Named>(row)->name;
        return text;
    }

    FakeStore store;
    qova::UndoManager undo;
    NamedList list {store};
    QTableView view;
    std::unique_ptr<QAbstractItemModelTester> tester;
    int resets = 0;
};

} // namespace

// Remove, undo, redo: the same references with their flags come back at their rows and are
// selected; the selection after a removal follows the rows that were above it.
TEST_F(EditingListTest, RemovalUndoAndRedoKeepReferencesRowsAndSelection)
{
    fill("abcde");
    list.selectRow(2);
    ASSERT_EQ(list.selectedRow(), 2);
    view.selectionModel()->select(list.index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    ASSERT_TRUE(list.removeSelectedEntries());
    EXPECT_EQ(names(), "ade");
    EXPECT_EQ(list.selectedRow(), 1); // the row that followed them
    EXPECT_EQ(list.selectedRows(), QList<int> {1});
    EXPECT_EQ(undo.undoActionName(), "Remove 2 Rows");

    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(names(), "abcde");
    EXPECT_EQ(list.referenceAt(2), ref(3, false)); // its own flag, not a fresh one
    EXPECT_EQ(list.selectedRows(), (QList<int> {1, 2}));
    EXPECT_EQ(undo.redoActionName(), "Remove 2 Rows");
    ASSERT_TRUE(undo.redo());
    EXPECT_EQ(names(), "ade");

    // One row titles with its name; removing every row leaves no selection.
    list.removeEntries({0}, 0);
    EXPECT_EQ(undo.undoActionName(), "Remove a");
    list.removeEntries({0, 1}, 1);
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.selectedRow(), -1);
    // Removing the last rows selects the new last row.
    fill("abcde");
    list.removeEntries({3, 4}, 4);
    EXPECT_EQ(list.selectedRow(), 2);
    EXPECT_EQ(resets, 0);
}

TEST_F(EditingListTest, AddingSelectsTheRowsAndUndoRemovesExactlyThem)
{
    fill("abc");
    QSignalSpy added(&list, &QVEEditingList::entriesAdded);
    const QList<int> rows = list.addEntries(
        {QVariantMap {{"objectID", 5}, {"objectname", "e"}}, QVariantMap {{"objectID", 6}}}, true, {1, 2}, 1);
    EXPECT_EQ(rows, (QList<int> {1, 2}));
    EXPECT_EQ(names(), "aefbc");
    EXPECT_EQ(list.referenceAt(1), ref(5)); // a whole object gets a new active reference
    EXPECT_EQ(list.selectedRows(), (QList<int> {1, 2}));
    EXPECT_EQ(list.selectedRow(), 1);
    EXPECT_EQ(undo.undoActionName(), "Add 2 Rows");
    ASSERT_EQ(added.count(), 1);
    EXPECT_EQ(added.at(0).at(0).toInt(), 2);

    list.addEntries({ref(4, false)}, false, {0}, 0);
    EXPECT_EQ(undo.undoActionName(), "Add d");
    undo.undo();
    undo.undo();
    EXPECT_EQ(names(), "abc");
    undo.redo();
    EXPECT_EQ(names(), "aefbc");
    EXPECT_EQ(resets, 0);
}

// Moves through the list: the order, the title, the selection on the moved rows, undo and redo.
TEST_F(EditingListTest, MoveUndoAndRedo)
{
    fill("abcd");
    ASSERT_TRUE(list.moveEntries(QVERowMove::dropAbove({0, 1}, 3)));
    EXPECT_EQ(names(), "cabd");
    EXPECT_EQ(list.selectedRows(), (QList<int> {1, 2}));
    EXPECT_EQ(list.selectedRow(), 1);
    EXPECT_EQ(undo.undoActionName(), "Move 2 Rows");
    EXPECT_EQ(list.referenceAt(0), ref(3, false)); // references move with their flags
    list.moveEntries(QVERowMove::dropAbove({3}, 0));
    EXPECT_EQ(names(), "dcab");
    EXPECT_EQ(undo.undoActionName(), "Move d");
    undo.undo();
    undo.undo();
    EXPECT_EQ(names(), "abcd");
    undo.redo();
    EXPECT_EQ(names(), "cabd");
    undo.redo();
    EXPECT_EQ(names(), "dcab");

    // A no-op move is still a step; a move outside the list changes nothing.
    list.moveEntries(QVERowMove::dropAbove({1, 2}, 2));
    EXPECT_EQ(names(), "dcab");
    EXPECT_TRUE(undo.undo());
    EXPECT_EQ(names(), "dcab");
    qova::test::LogCapture log;
    EXPECT_FALSE(list.moveEntries({{4}, {0}}));
    EXPECT_TRUE(log.contains("QVERowMovePlan of - move refused"));
    EXPECT_EQ(names(), "dcab");
    EXPECT_EQ(resets, 0);
}

// The stale-reference fault: a removal whose object was deleted meanwhile is undone without an
// empty row; the rest comes back, and redo removes exactly what came back.
TEST_F(EditingListTest, UndoNeverBringsBackARowWhoseObjectIsGone)
{
    fill("abcde");
    list.removeEntries({1, 2, 3}, 1);
    ASSERT_EQ(names(), "ae");
    store.objects.remove(3); // "c" deleted in its store
    qova::test::LogCapture log;
    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(names(), "abde");
    EXPECT_EQ(list.references().size(), 4);
    for (int row = 0; row < list.count(); ++row)
        EXPECT_TRUE(list.objectAt(row)) << row;
    EXPECT_TRUE(log.contains("is no longer stored; its row is left out"));
    ASSERT_TRUE(undo.redo());
    EXPECT_EQ(names(), "ae");
    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(names(), "abde");

    // A paste of stale data (references and whole objects) adds only what is stored.
    list.addEntries({ref(3), ref(6)}, false, {0, 1}, 0);
    EXPECT_EQ(names(), "fabde");
    list.addEntries({QVariantMap {{"objectID", 3}}}, true, {0}, 0);
    EXPECT_EQ(names(), "fabde");
    // Every stale row disappears as one undoable removal.
    store.objects.remove(1);
    store.objects.remove(6);
    EXPECT_EQ(list.removeStaleEntries(), 2);
    EXPECT_EQ(names(), "bde");
    EXPECT_EQ(resets, 0);
}

TEST_F(EditingListTest, RowsOutsideTheListAnswerNothing)
{
    fill("ab");
    qova::test::LogCapture log;
    EXPECT_TRUE(list.referenceAt(2).isEmpty());
    EXPECT_FALSE(list.objectAt(-1));
    EXPECT_FALSE(list.invertActiveAt(5));
    EXPECT_FALSE(list.insertReference(ref(3), 3));
    EXPECT_TRUE(list.removeEntries({7}, 0).isEmpty());
    EXPECT_FALSE(list.removeSelectedEntries()); // nothing selected
    EXPECT_EQ(log.lines().size(), 5);
    EXPECT_TRUE(log.contains("QVEEditingList referenceAt - row 2 outside the list of 2"));
    EXPECT_EQ(names(), "ab");
    EXPECT_FALSE(undo.canUndo());
}

// Active flags flip without undo; substitution replaces every row of the old object with a
// fresh active reference, or removes them when the object was deleted.
TEST_F(EditingListTest, ActiveFlagsAndSubstitution)
{
    fill("cbc");
    EXPECT_TRUE(list.invertActiveAt(0));
    EXPECT_EQ(list.referenceAt(0), ref(3, true));
    EXPECT_TRUE(list.invertActiveAt(0));
    EXPECT_EQ(list.referenceAt(0), ref(3, false));
    EXPECT_TRUE(list.invertActiveAt(1));
    list.replaceReference(1, {{"refID", 2}}); // a missing flag reads false
    list.invertActiveAt(1);
    EXPECT_EQ(list.referenceAt(1), ref(2, true));
    EXPECT_FALSE(undo.canUndo());

    EXPECT_EQ(list.substitute(3, {{"objectID", 5}}), (QList<int> {0, 2}));
    EXPECT_EQ(names(), "ebe");
    EXPECT_EQ(list.referenceAt(0), ref(5, true));
    EXPECT_EQ(list.substitute(5), (QList<int> {0, 1}));
    EXPECT_EQ(names(), "b");
    // A replacement with the old ID itself ends.
    fill("aa");
    EXPECT_EQ(list.substitute(1, {{"objectID", 1}}), (QList<int> {0, 1}));
    EXPECT_EQ(names(), "aa");
}

// Paste and drop of objects that are never listed twice: the listed ones select their rows.
TEST_F(EditingListTest, ListedObjectsAreSelectedInsteadOfAddedTwice)
{
    fill("cdeb");
    const QVariantList kept = list.withoutListed({ref(1), ref(2)}, false);
    EXPECT_EQ(kept, QVariantList {ref(1)});
    EXPECT_EQ(list.selectedRow(), 3);
    const QVariantList none = list.withoutListed({QVariantMap {{"objectID", 4}}, QVariantMap {{"objectID", 3}}}, true);
    EXPECT_TRUE(none.isEmpty());
    EXPECT_EQ(list.selectedRow(), 0); // the last of them, in pasteboard order
}

// A list whose references stand for themselves (context rules).
TEST(EditingListWithoutObjects, KeepsItsDictionariesAndUndoes)
{
    qova::UndoManager undo;
    undo.setGroupsByEvent(false);
    QVEEditingList rules({QStringLiteral("ruleID"), {}, QStringLiteral("ruleID")},
        {{"", "Add Rule %1"}, {"", "Add %1 Rules"}, {"", "Remove Rule"}, {"", "Remove %1 Rules"}, {"", "Move Rule"},
            {"", "Move %1 Rules"}});
    rules.setUndoManager(&undo);
    rules.setReferences({QVariantMap {{"r", 1}}, QVariantMap {{"r", 2}}, QVariantMap {{"r", 3}}});
    rules.moveEntries(QVERowMove::dropAbove({2}, 0));
    EXPECT_EQ(rules.referenceAt(0), (QVariantMap {{"r", 3}}));
    EXPECT_EQ(rules.objectAt<QVariantMap>(0)->value("r"), 3);
    undo.undo();
    EXPECT_EQ(
        rules.references(), (QVariantList {QVariantMap {{"r", 1}}, QVariantMap {{"r", 2}}, QVariantMap {{"r", 3}}}));
}

// Closing the window (destroying the list) leaves no step that would reach it.
TEST(EditingListLifetime, StepsGoWithTheList)
{
    qova::UndoManager undo;
    undo.setGroupsByEvent(false);
    {
        QVEEditingList rules({QStringLiteral("id"), {}, QStringLiteral("id")}, {});
        rules.setUndoManager(&undo);
        rules.addEntries({QVariantMap {{"id", 1}}}, false, {0}, 0);
        ASSERT_TRUE(undo.canUndo());
    }
    EXPECT_FALSE(undo.canUndo());
}
