// The undo history as the stores and editors use it: setters that register their own
// inverse, grouped steps, per-event steps, titles, targets and limits.
#include "UndoManager.h"

#include <QCoreApplication>
#include <QString>
#include <gtest/gtest.h>
#include <vector>

using qova::UndoManager;

namespace {

// A model value whose setter registers the call that puts the old value back, names the step
// only when it is not an undo, and records whether undo or redo was running when called.
struct Model
{
    explicit Model(UndoManager &u)
        : undo(u)
    {
    }
    UndoManager &undo;
    int value = 0;
    std::vector<QString> calls;

    void setValue(int v, bool isUndo, const QString &title)
    {
        const int old = value;
        undo.registerUndo([this, old] { setValue(old, true, QString()); });
        if (!isUndo)
            undo.setActionName(title);
        calls.push_back(undo.isUndoing() ? QStringLiteral("undoing")
                : undo.isRedoing()       ? QStringLiteral("redoing")
                                         : QStringLiteral("doing"));
        value = v;
    }
};

// Each test starts with no per-event group lingering from another test.
class UndoTest : public ::testing::Test
{
protected:
    void SetUp() override { QCoreApplication::processEvents(); }
    UndoManager um;
};

class UndoNoEventTest : public UndoTest
{
protected:
    void SetUp() override
    {
        UndoTest::SetUp();
        um.setGroupsByEvent(false);
    }
};

} // namespace

TEST_F(UndoNoEventTest, SetterRegisteringItsInverseUndoesAndRedoes)
{
    Model m {um};
    m.setValue(1, false, QStringLiteral("Set One"));
    m.setValue(2, false, QStringLiteral("Set Two"));
    EXPECT_EQ(um.undoActionName(), QStringLiteral("Set Two"));
    EXPECT_FALSE(um.canRedo());

    ASSERT_TRUE(um.undo());
    EXPECT_EQ(m.value, 1);
    EXPECT_EQ(m.calls.back(), QStringLiteral("undoing"));
    EXPECT_TRUE(um.canRedo());
    EXPECT_EQ(um.redoActionName(), QStringLiteral("Set Two"));
    EXPECT_EQ(um.undoActionName(), QStringLiteral("Set One"));

    ASSERT_TRUE(um.undo());
    EXPECT_EQ(m.value, 0);
    EXPECT_FALSE(um.canUndo());
    EXPECT_FALSE(um.undo());

    // The inverse registered during the undo is what redo runs, and redo registers the
    // inverse again on the undo stack without emptying the redo stack.
    ASSERT_TRUE(um.redo());
    EXPECT_EQ(m.value, 1);
    EXPECT_EQ(m.calls.back(), QStringLiteral("redoing"));
    EXPECT_TRUE(um.canRedo());
    EXPECT_EQ(um.undoActionName(), QStringLiteral("Set One"));
    ASSERT_TRUE(um.redo());
    EXPECT_EQ(m.value, 2);
    EXPECT_FALSE(um.canRedo());

    ASSERT_TRUE(um.undo());
    ASSERT_TRUE(um.undo());
    EXPECT_EQ(m.value, 0);
    EXPECT_FALSE(um.isUndoing());
    EXPECT_FALSE(um.isRedoing());
}

TEST_F(UndoNoEventTest, NewChangeClearsRedoButUndoAndRedoDoNot)
{
    Model m {um};
    m.setValue(1, false, QStringLiteral("A"));
    m.setValue(2, false, QStringLiteral("B"));
    um.undo();
    ASSERT_TRUE(um.canRedo());
    m.setValue(5, false, QStringLiteral("C"));
    EXPECT_FALSE(um.canRedo());
    EXPECT_FALSE(um.redo());
    um.undo();
    EXPECT_EQ(m.value, 1);
    um.undo();
    EXPECT_EQ(m.value, 0);
}

TEST_F(UndoNoEventTest, GroupUndoesInReverseOrderAsOneStep)
{
    std::vector<int> log;
    um.beginUndoGrouping();
    for (int i = 1; i <= 3; ++i)
        um.registerUndo([&log, i] { log.push_back(i); });
    um.setActionName(QStringLiteral("Three"));
    um.endUndoGrouping();
    EXPECT_EQ(um.groupingLevel(), 0);
    EXPECT_EQ(um.undoActionName(), QStringLiteral("Three"));

    ASSERT_TRUE(um.undo());
    EXPECT_EQ(log, (std::vector<int> {3, 2, 1}));
    EXPECT_FALSE(um.canUndo());
    // Nothing registered during that undo: there is nothing to redo either.
    EXPECT_FALSE(um.canRedo());
}

TEST_F(UndoNoEventTest, NestedGroupsFoldIntoOneStepAndTheLastNameWins)
{
    std::vector<char> log;
    auto reg = [&](char c) {
        um.registerUndo([&log, c] { log.push_back(c); });
    };
    um.beginUndoGrouping();
    um.setActionName(QStringLiteral("Outer"));
    reg('a');
    um.beginUndoGrouping();
    reg('b');
    um.setActionName(QStringLiteral("Inner"));
    um.endUndoGrouping();
    EXPECT_EQ(um.groupingLevel(), 1);
    EXPECT_FALSE(um.canUndo()) << "a step is still open";
    reg('c');
    um.beginUndoGrouping(); // an empty inner group adds nothing
    um.endUndoGrouping();
    um.endUndoGrouping();

    EXPECT_EQ(um.undoActionName(), QStringLiteral("Inner"));
    ASSERT_TRUE(um.undo());
    EXPECT_EQ(log, (std::vector<char> {'c', 'b', 'a'}));
    EXPECT_FALSE(um.canUndo());

    // A group with nothing in it is no step at all, and naming afterwards renames no step.
    um.beginUndoGrouping();
    um.beginUndoGrouping();
    um.endUndoGrouping();
    um.endUndoGrouping();
    EXPECT_FALSE(um.canUndo());
}

TEST_F(UndoNoEventTest, LooseRegistrationsAreStepsOfTheirOwnWithoutEventGrouping)
{
    int n = 0;
    um.registerUndo([&] { ++n; });
    um.setActionName(QStringLiteral("First"));
    um.registerUndo([&] { n += 10; });
    EXPECT_EQ(um.undoActionName(), QString());
    um.undo();
    EXPECT_EQ(n, 10);
    EXPECT_EQ(um.undoActionName(), QStringLiteral("First"));
}

TEST_F(UndoTest, EventGroupGathersOneEventAndClosesInTheEventLoop)
{
    ASSERT_TRUE(um.groupsByEvent());
    Model m {um};
    std::vector<int> log;
    // One "event": a command that makes two changes, and an explicit group inside it.
    m.setValue(1, false, QStringLiteral("Paste"));
    um.beginUndoGrouping();
    um.registerUndo([&] { log.push_back(1); });
    um.endUndoGrouping();
    m.setValue(2, false, QStringLiteral("Cut"));
    EXPECT_EQ(um.groupingLevel(), 1);
    EXPECT_TRUE(um.canUndo());
    EXPECT_EQ(um.undoActionName(), QStringLiteral("Cut"));
    QCoreApplication::processEvents();
    EXPECT_EQ(um.groupingLevel(), 0);

    // The next event is a step of its own.
    m.setValue(3, false, QStringLiteral("Type"));
    QCoreApplication::processEvents();

    ASSERT_TRUE(um.undo());
    EXPECT_EQ(m.value, 2);
    ASSERT_TRUE(um.undo());
    EXPECT_EQ(m.value, 0);
    EXPECT_EQ(log, std::vector<int> {1});
    EXPECT_FALSE(um.canUndo());
    EXPECT_EQ(um.redoActionName(), QStringLiteral("Cut"));
    // Redo restores the whole event's step at once.
    ASSERT_TRUE(um.redo());
    EXPECT_EQ(m.value, 2);
}

TEST_F(UndoTest, UndoClosesTheOpenEventGroupFirst)
{
    Model m {um};
    m.setValue(1, false, QStringLiteral("A"));
    QCoreApplication::processEvents();
    m.setValue(2, false, QStringLiteral("B"));
    ASSERT_EQ(um.groupingLevel(), 1);
    ASSERT_TRUE(um.undo()); // same event: the open step is closed and undone
    EXPECT_EQ(m.value, 1);
    EXPECT_EQ(um.groupingLevel(), 0);
    // The queued close finds nothing left to close and breaks nothing.
    QCoreApplication::processEvents();
    EXPECT_EQ(um.undoActionName(), QStringLiteral("A"));
    EXPECT_EQ(um.redoActionName(), QStringLiteral("B"));
}

TEST_F(UndoTest, EventGroupWaitsForAnExplicitGroupSpanningEvents)
{
    std::vector<int> log;
    um.beginUndoGrouping(); // a drag: begun in one event...
    um.registerUndo([&] { log.push_back(1); });
    QCoreApplication::processEvents();
    EXPECT_EQ(um.groupingLevel(), 2);
    EXPECT_FALSE(um.undo()) << "undo is refused while an explicit group is open";
    EXPECT_TRUE(log.empty());
    um.registerUndo([&] { log.push_back(2); });
    um.endUndoGrouping(); // ...ended in a later one
    QCoreApplication::processEvents();
    EXPECT_EQ(um.groupingLevel(), 0);
    ASSERT_TRUE(um.undo());
    EXPECT_EQ(log, (std::vector<int> {2, 1}));
}

TEST_F(UndoTest, DisabledRegistrationIsCountedAndIgnoresNames)
{
    Model m {um};
    m.setValue(1, false, QStringLiteral("Kept"));
    QCoreApplication::processEvents();
    um.disableUndoRegistration();
    um.disableUndoRegistration();
    um.enableUndoRegistration();
    EXPECT_FALSE(um.isUndoRegistrationEnabled());
    m.setValue(2, false, QStringLiteral("Ignored"));
    EXPECT_EQ(um.undoActionName(), QStringLiteral("Kept"));
    um.enableUndoRegistration();
    um.enableUndoRegistration(); // one too many: logged, the count stays at zero
    EXPECT_TRUE(um.isUndoRegistrationEnabled());
    um.disableUndoRegistration();
    EXPECT_FALSE(um.isUndoRegistrationEnabled());
    um.enableUndoRegistration();

    ASSERT_TRUE(um.undo());
    EXPECT_EQ(m.value, 0);
    EXPECT_FALSE(um.canUndo());
}

TEST_F(UndoTest, MenuTitles)
{
    Model m {um};
    EXPECT_EQ(um.undoMenuItemTitle(), QStringLiteral("Undo"));
    EXPECT_EQ(um.redoMenuItemTitle(), QStringLiteral("Redo"));
    m.setValue(1, false, QString());
    EXPECT_EQ(um.undoMenuItemTitle(), QStringLiteral("Undo"));
    um.setActionName(QStringLiteral("Rename \"x\""));
    EXPECT_EQ(um.undoMenuItemTitle(), QStringLiteral("Undo Rename \"x\""));
    um.undo();
    EXPECT_EQ(um.redoMenuItemTitle(), QStringLiteral("Redo Rename \"x\""));

    const UndoManager::MenuTitles saved = UndoManager::menuTitles();
    UndoManager::MenuTitles french;
    french.undo = QStringLiteral("Annuler");
    french.undoNamed = QStringLiteral("Annuler « %1 »");
    french.redo = QStringLiteral("Rétablir");
    french.redoNamed = QStringLiteral("Rétablir"); // a table that forgot the placeholder
    UndoManager::setMenuTitles(french);
    EXPECT_EQ(um.redoMenuItemTitle(), QStringLiteral("Rétablir Rename \"x\""));
    EXPECT_EQ(
        UndoManager::undoMenuTitleForUndoActionName(QStringLiteral("%1 %2")), QStringLiteral("Annuler « %1 %2 »"));
    EXPECT_EQ(UndoManager::undoMenuTitleForUndoActionName(QString()), QStringLiteral("Annuler"));
    UndoManager::setMenuTitles(saved);
}

TEST_F(UndoNoEventTest, RemoveAllActionsWithTarget)
{
    int a = 0, b = 0;
    const int tagA = 0, tagB = 0; // their addresses are the tags
    um.registerUndoWithTarget(&tagA, [&] { ++a; }); // step 1: A only
    um.beginUndoGrouping(); // step 2: A and B
    um.registerUndoWithTarget(&tagA, [&] { ++a; });
    um.registerUndoWithTarget(&tagB, [&] { ++b; });
    um.endUndoGrouping();
    um.setActionName(QStringLiteral("Mixed"));
    um.registerUndoWithTarget(&tagB, [&] { ++b; }); // step 3: B only
    um.undo(); // step 3 (b = 1); it registered nothing, so there is no redo step

    um.removeAllActionsWithTarget(nullptr); // no tag: removes nothing
    um.removeAllActionsWithTarget(&tagA);
    EXPECT_EQ(um.undoActionName(), QStringLiteral("Mixed"));
    ASSERT_TRUE(um.undo());
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 2);
    EXPECT_FALSE(um.canUndo()) << "the step holding only A's operation is gone";

    // Redo steps and open groups are swept too.
    um.registerUndoWithTarget(&tagA, [&] { um.registerUndoWithTarget(&tagA, [&] { ++a; }); });
    um.undo();
    ASSERT_TRUE(um.canRedo());
    um.removeAllActionsWithTarget(&tagA);
    EXPECT_FALSE(um.canRedo());

    um.registerUndo([&] { ++b; });
    um.removeAllActions();
    EXPECT_FALSE(um.canUndo());
    EXPECT_FALSE(um.canRedo());
}

TEST_F(UndoNoEventTest, LevelsLimitKeepsTheNewestSteps)
{
    Model m {um};
    um.setLevelsOfUndo(2);
    for (int v = 1; v <= 4; ++v)
        m.setValue(v, false, QString::number(v));
    EXPECT_TRUE(um.undo());
    EXPECT_TRUE(um.undo());
    EXPECT_FALSE(um.undo());
    EXPECT_EQ(m.value, 2);

    // Lowering the limit trims what is there; 0 lifts it.
    um.redo();
    um.redo();
    m.setValue(5, false, QStringLiteral("5"));
    um.setLevelsOfUndo(1);
    EXPECT_TRUE(um.undo());
    EXPECT_FALSE(um.undo());
    EXPECT_EQ(m.value, 4);
    um.setLevelsOfUndo(0);
    for (int v = 10; v < 20; ++v)
        m.setValue(v, false, QString());
    int steps = 0;
    while (um.undo())
        ++steps;
    EXPECT_EQ(steps, 10);
}

TEST_F(UndoNoEventTest, MisuseIsRefusedAndLeavesAConsistentState)
{
    int n = 0;
    um.endUndoGrouping(); // nothing open
    EXPECT_EQ(um.groupingLevel(), 0);

    // Undo from inside an undo, and an operation that leaves a group open.
    um.registerUndo([&] {
        ++n;
        EXPECT_FALSE(um.undo());
        um.beginUndoGrouping();
        um.registerUndo([&] { n += 100; });
    });
    ASSERT_TRUE(um.undo());
    EXPECT_EQ(n, 1);
    EXPECT_EQ(um.groupingLevel(), 0);
    EXPECT_FALSE(um.isUndoing());
    ASSERT_TRUE(um.redo());
    EXPECT_EQ(n, 101);

    // endUndoGrouping inside an undo cannot close the group the undo collects into.
    um.registerUndo([&] {
        um.endUndoGrouping();
        um.registerUndo([&] { n = -1; });
    });
    ASSERT_TRUE(um.undo());
    EXPECT_TRUE(um.canRedo());
    um.redo();
    EXPECT_EQ(n, -1);
}

TEST_F(UndoTest, StacksChangedFollowsEveryChange)
{
    int changes = 0, undos = 0, redos = 0;
    QObject::connect(&um, &UndoManager::stacksChanged, [&] { ++changes; });
    QObject::connect(&um, &UndoManager::didUndoChange, [&] { ++undos; });
    QObject::connect(&um, &UndoManager::didRedoChange, [&] { ++redos; });
    Model m {um};
    m.setValue(1, false, QStringLiteral("A"));
    EXPECT_GE(changes, 1);
    changes = 0;
    um.undo(); // the inverse registered during the undo reports once, at the end
    EXPECT_EQ(changes, 1);
    um.redo();
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(undos, 1);
    EXPECT_EQ(redos, 1);
    um.removeAllActions();
    EXPECT_EQ(changes, 3);
}
