// What the six stores tell their lists: the rows of each insertion and removal, the change of one
// object from its setters (and none from an object taken out of its store), and moves and
// reorderings that a list model follows without a reset.
#include "MenusPalettesFixture.h"

#include "QVAction.h"
#include "QVContext.h"
#include "QVEActionsManager.h"
#include "QVEContextsManager.h"
#include "QVELaunchersManager.h"
#include "QVEMainObject.h"
#include "QVEMenusManager.h"
#include "QVEObjectListModel.h"
#include "QVEPalettesManager.h"
#include "QVEShortcutsManager.h"
#include "QVLauncher.h"
#include "QVMenu.h"
#include "QVPalette.h"
#include "QVShortcut.h"

#include <QAbstractItemModelTester>
#include <QItemSelectionModel>
#include <QSignalSpy>
#include <functional>

namespace qova::test {
namespace {

// Puts one store and its object class behind functions of the same shape, so that a single loop
// can test all six. The handles carry no type: set and dict cast back to the class that hold of
// the same entry started from, so a handle must never be passed to the functions of another kind.
struct Kind
{
    const char *name;
    // Points to a shared manager; the struct does not own it.
    QVEStore *store;
    // The key under which this kind's dictionaries keep their ID.
    QString idKey;
    /// Calls one setter of the object through its handle, whether stored or not.
    std::function<void(const std::shared_ptr<void> &)> set;
    /// A handle that keeps the object alive after its deletion.
    std::function<std::shared_ptr<void>(quint32 id)> hold;
    std::function<void(quint32 id)> remove;
    /// The dictionary the object gives now (through the handle).
    std::function<QVariantMap(const std::shared_ptr<void> &)> dict;
};

// Builds the table with one entry per store. The lambdas refer to the shared managers themselves,
// not to local objects of this function, so they can be called after it returns.
std::vector<Kind> kinds()
{
    auto &actions = QVEActionsManager::sharedManager();
    auto &shortcuts = QVEShortcutsManager::sharedManager();
    auto &launchers = QVELaunchersManager::sharedManager();
    auto &contexts = QVEContextsManager::sharedManager();
    auto &menus = QVEMenusManager::sharedManager();
    auto &palettes = QVEPalettesManager::sharedManager();
    // Drops the type but shares ownership with the original pointer, so a handle keeps its object
    // alive. It is a local object, which is why the lambdas below capture it by value while the
    // managers are captured by reference.
    const auto as = [](auto pointer) {
        return std::static_pointer_cast<void>(pointer);
    };
    return {
        {"action", &actions, "actionID",
            [](const std::shared_ptr<void> &held) { static_cast<QVAction *>(held.get())->setNameValue("Set"); },
            [&, as](quint32 id) { return as(actions.actionWithID(id)); },
            [&](quint32 id) { actions.delActionsID({id}, false, false); },
            [](const std::shared_ptr<void> &held) {
                return static_cast<QVAction *>(held.get())->dictValue();
            }},
        {"shortcut", &shortcuts, "cutID",
            [](const std::shared_ptr<void> &held) { static_cast<QVShortcut *>(held.get())->setNameValue("Set"); },
            [&, as](quint32 id) { return as(shortcuts.objectWithID(id)); },
            [&](quint32 id) { shortcuts.delShortcutsID({id}, false, false, false); },
            [](const std::shared_ptr<void> &held) {
                return static_cast<QVShortcut *>(held.get())->dictValue();
            }},
        {"launcher", &launchers, "launcherID",
            [](const std::shared_ptr<void> &held) {
                // Any setter that reports a change will do; for launchers the editor rectangle is
                // used instead of a name.
                static_cast<QVLauncher *>(held.get())->setEditorRect({1, 2, 3, 4});
            },
            [&, as](quint32 id) { return as(launchers.launcherWithID(id)); },
            [&](quint32 id) { launchers.delLaunchersID({id}, false, false); },
            [](const std::shared_ptr<void> &held) {
                return static_cast<QVLauncher *>(held.get())->dictValue();
            }},
        {"context", &contexts, "contextID",
            [](const std::shared_ptr<void> &held) { static_cast<QVContext *>(held.get())->setNameValue("Set"); },
            [&, as](quint32 id) { return as(contexts.contextWithID(id)); },
            [&](quint32 id) { contexts.delContextsID({id}, false); },
            [](const std::shared_ptr<void> &held) {
                return static_cast<QVContext *>(held.get())->dictValue();
            }},
        {"menu", &menus, "menuID",
            [](const std::shared_ptr<void> &held) { static_cast<QVMenu *>(held.get())->setInBar(true); },
            [&, as](quint32 id) { return as(menus.objectWithID(id)); },
            [&](quint32 id) { menus.delMenusID({id}, false, false, false); },
            [](const std::shared_ptr<void> &held) {
                return static_cast<QVMenu *>(held.get())->dictValue();
            }},
        {"palette", &palettes, "paletteID",
            [](const std::shared_ptr<void> &held) { static_cast<QVPalette *>(held.get())->setItemsType(2); },
            [&, as](quint32 id) { return as(palettes.objectWithID(id)); },
            [&](quint32 id) { palettes.delPalettesID({id}, false, false); },
            [](const std::shared_ptr<void> &held) {
                return static_cast<QVPalette *>(held.get())->dictValue();
            }},
    };
}

// Writes the first and last row of each recorded signal as one string: signals for rows 4 to 4 and
// 5 to 6 give "4-4 5-6", and no signals give an empty string. Comparing that string checks the
// number of signals and their rows together.
QString rows(const QSignalSpy &spy)
{
    QStringList found;
    for (const QList<QVariant> &arguments : spy)
        found << QStringLiteral("%1-%2").arg(arguments.at(0).toInt()).arg(arguments.at(1).toInt());
    return found.join(' ');
}

TEST_F(MenusPalettesTest, EachStoreTellsItsRowsAndItsObjectsChanges)
{
    loadObjects(fixtureFolder(QStringLiteral("xml")));
    for (const Kind &kind : kinds()) {
        SCOPED_TRACE(kind.name);
        // The spies are attached after the fixture is loaded, so they record only what the test
        // does.
        QVEStoreSignals *rowSignals = kind.store->rowSignals();
        QSignalSpy aboutToInsert(rowSignals, &QVEStoreSignals::rowsAboutToBeInserted);
        QSignalSpy inserted(rowSignals, &QVEStoreSignals::rowsInserted);
        QSignalSpy aboutToRemove(rowSignals, &QVEStoreSignals::rowsAboutToBeRemoved);
        QSignalSpy removed(rowSignals, &QVEStoreSignals::rowsRemoved);
        QSignalSpy changed(rowSignals, &QVEStoreSignals::objectChanged);

        // A copy of the last object under a new ID: one row at the end, found by its ID.
        const int count = kind.store->objectCount();
        // Asked for once and kept, because the same ID is needed for the copy, the lookups and the
        // deletion.
        const quint32 id = kind.store->nextObjectID();
        // Copies an object that is already in the store, so the dictionary has the fields its
        // class expects. This needs at least one object of every kind in the fixture.
        QVariantMap copy = kind.dict(kind.hold(*kind.store->objectIDAtRow(count - 1)));
        // Replaces the copied ID; without this, two rows would claim the same object.
        copy.insert(kind.idKey, QVariant::fromValue(id));
        kind.store->addObjectDictionary(copy);
        // Both places take the same number: with 4 objects before, the new row is 4 and the string
        // is "4-4".
        const QString end = QStringLiteral("%1-%1").arg(count);
        EXPECT_EQ(rows(aboutToInsert), end);
        EXPECT_EQ(rows(inserted), end);
        EXPECT_EQ(kind.store->rowOfObjectID(id), count);
        EXPECT_EQ(kind.store->objectIDAtRow(count), id);

        // Taken while the object is still stored, since it cannot be found by its ID after the
        // deletion.
        const auto held = kind.hold(id);
        kind.set(held);
        // Exactly one signal: the insertion must not count as a change of the object, and the
        // setter must not report twice.
        ASSERT_EQ(changed.count(), 1);
        EXPECT_EQ(changed.first().first().toUInt(), id);

        // Deleted, then a late setter: no signal and, but for actions (a class the engine shares),
        // no change.
        kind.remove(id);
        // The object is still the last one, so its removal names the same row as its insertion.
        EXPECT_EQ(rows(aboutToRemove), end);
        EXPECT_EQ(rows(removed), end);
        EXPECT_EQ(kind.store->rowOfObjectID(id), -1);
        const QVariantMap before = kind.dict(held);
        // Drops the signal of the first setter call, so that the count below covers only the call
        // after the deletion.
        changed.clear();
        kind.set(held);
        EXPECT_EQ(changed.count(), 0);
        // The name is a character pointer; making it a string compares the text and not the
        // addresses.
        if (std::string(kind.name) != "action") {
            EXPECT_EQ(kind.dict(held), before);
        }
    }
}

// A shortcut's row shows text that belongs to an object of another store, so renaming the action
// has to refresh the shortcut list although no shortcut was changed.
TEST_F(MenusPalettesTest, AListShowsTheNewNameOfAnActionItsRowsName)
{
    loadObjects(fixtureFolder(QStringLiteral("xml")));
    auto &shortcuts = QVEShortcutsManager::sharedManager();
    QVEObjectListModel model(&shortcuts);
    int row = 0;
    // Looks for a shortcut with exactly one action, so that its commands cell holds that action's
    // name and nothing else. If there is none, the row ends at rowCount and the assertion below
    // stops the test.
    while (row < model.rowCount() && shortcuts.objectAtRow(row)->actionsDictArray().size() != 1)
        ++row;
    ASSERT_LT(row, model.rowCount()) << "the fixture has a shortcut of one action";
    // The shortcut holds only a reference with the action's ID; the action itself comes from its
    // own store.
    const auto reference = shortcuts.objectAtRow(row)->actionsDictArray().first().toMap();
    const auto action = QVEActionsManager::sharedManager().actionWithID(reference.value("cutactionID").toUInt());
    ASSERT_NE(action, nullptr);

    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    action->setNameValue(QStringLiteral("Renamed action"));
    ASSERT_EQ(changed.count(), 1);
    const QModelIndex from = changed.first().at(0).toModelIndex();
    const QModelIndex to = changed.first().at(1).toModelIndex();
    EXPECT_EQ(from.column(), int(QVShortcut::CommandsColumn)) << "the name column stays";
    // The signal may cover a range of rows, so the shortcut's row only has to lie within it.
    EXPECT_TRUE(from.row() <= row && row <= to.row());
    EXPECT_EQ(model.index(row, QVShortcut::CommandsColumn).data().toString(), "Renamed action");
}

// A store that only moves and sorts its rows, to follow them through the list model.
class MovingStore : public QVEStore
{
public:
    explicit MovingStore(const QStringList &names)
        : QVEStore(QVObjectFiles::Kind::Shortcuts, QStringLiteral("MovingStore"))
    {
        for (const QString &name : names) {
            QVariantMap shortcut = QVShortcut::newData();
            shortcut.insert("cutname", name);
            // Adds the object through the base class, which is handed the list and the index
            // together so that both stay in step.
            insertRow(m_objects, m_index, m_objects.size(), QVShortcut::shortcutWithDictionaryInEditor(shortcut));
        }
    }
    // Moves the rows first to last, both included, in front of destination, which is counted in
    // the order before the move. Gives false when nothing moves.
    bool move(int first, int last, int destination) { return moveRows(m_objects, m_index, first, last, destination); }
    void sortByName()
    {
        // Compares the names of the objects, not the pointers that are stored.
        reorderRows(m_objects, m_index, [](const auto &a, const auto &b) { return a->nameValue() < b->nameValue(); });
    }
    QString names() const
    {
        QStringList found;
        for (const auto &object : m_objects)
            found << object->nameValue();
        return found.join(' ');
    }

    // The test neither saves nor loads this store, so the overrides for files, IDs and
    // dictionaries give empty answers. The ones about rows do real work, because the list model
    // reads through them.
    QVariantList dictArrayForFile() override { return {}; }
    void setObjectsFromFile(const QVariantList &) override { }
    quint32 currentObjectID() const override { return 0; }
    void setNextObjectID(quint32) override { }
    quint32 nextObjectID() override { return 0; }
    int objectCount() const override { return int(m_objects.size()); }
    void removeAllObjects() override { resetRows(m_objects, m_index); }
    void addObjectDictionary(const QVariantMap &) override { }
    void postReload() override { }
    int rowOfObjectID(quint32 id) const override { return int(m_index.find(id, m_objects)); }
    std::optional<quint32> objectIDAtRow(int row) const override { return idAtRow(m_objects, row); }
    QVEMainObject *mainObjectAtRow(int row) const override
    {
        // The lookup of the ID serves as the range check: without an ID at that row, the vector is
        // not indexed and the result is null.
        return objectIDAtRow(row) ? m_objects[size_t(row)].get() : nullptr;
    }
    // The objects are shortcuts, so the list uses the shortcuts' columns.
    const std::vector<QVEListColumn> &listColumns() const override { return QVShortcut::listColumns(); }

private:
    // The order of this vector is the order of the rows. It must change only through the row
    // functions of the base class, which tell the list and update the index.
    std::vector<std::shared_ptr<QVShortcut>> m_objects;
    QVEIDIndex m_index;
};

// Follows one selected object by its ID through moves and a sort. A selection survives these only
// if the model reports them as moves or layout changes; a model reset would clear it.
TEST_F(MenusPalettesTest, MovesAndSortsKeepTheSelectedObjectSelected)
{
    MovingStore store({"d", "b", "e", "a", "c"});
    QVEObjectListModel model(&store);
    // Checks the model at each signal it sends and aborts on the first broken rule, such as a row
    // count that does not fit the announced change.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QItemSelectionModel selection(&model);
    const quint32 selected = *store.objectIDAtRow(1); // "b"
    // selectedRows counts only rows selected in full, hence the Rows flag.
    selection.select(model.index(1, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    // Checks that one row is selected and that it still holds the same object, then gives its
    // present position. With nothing selected, value(0) is an invalid index and the row is -1.
    const auto selectedRow = [&] {
        const QModelIndexList rows = selection.selectedRows();
        EXPECT_EQ(rows.size(), 1);
        EXPECT_EQ(rows.value(0).data(QVEObjectListModel::ObjectIDRole).toUInt(), selected);
        return rows.value(0).row();
    };

    struct Move
    {
        int first, last, destination;
        bool moves;
        const char *names;
        // The row where "b", the selected object, must be after the move.
        int selectedRow;
    };
    // Each move starts from the order the one before it left. From "d b e a c", taking "d" to the
    // end brings "b" from row 1 to 0; putting "c d" on top then pushes it to row 2, where the
    // three calls without effect leave it.
    const Move moves[] {
        {0, 0, 5, true, "b e a c d", 0}, // the first to the end
        {3, 4, 0, true, "c d b e a", 2}, // the last two to the top
        {2, 2, 2, false, "c d b e a", 2}, // onto itself: nothing
        {2, 2, 3, false, "c d b e a", 2}, // just after itself: nothing
        {1, 1, 9, false, "c d b e a", 2}, // outside: refused
    };
    for (const Move &move : moves) {
        SCOPED_TRACE(testing::Message() << move.first << "-" << move.last << " to " << move.destination);
        EXPECT_EQ(store.move(move.first, move.last, move.destination), move.moves);
        EXPECT_EQ(store.names(), move.names);
        EXPECT_EQ(selectedRow(), move.selectedRow);
    }

    store.sortByName();
    EXPECT_EQ(store.names(), "a b c d e");
    // Sorting puts "b" at row 1 again, and the selection must have followed it there from row 2.
    EXPECT_EQ(selectedRow(), 1);
    EXPECT_EQ(model.index(1, 0).data().toString(), "b");
    // Covers the whole test, since the spy was attached before the first move.
    EXPECT_EQ(resets.count(), 0);
}

} // namespace
} // namespace qova::test
