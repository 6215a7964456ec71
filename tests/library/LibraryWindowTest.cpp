// The library window over the real stores: its three trees and their patches for each update
// code, the "used" mark's hit test, the drags it lends, the commands of each kind of row, and
// the state it keeps as "LibraryPref".
#include "ListsFixture.h"
#include "TestActionClass.h"

#include <ClassRegistry.h>
#include <QVAction.h>
#include <QVContext.h>
#include <QVEActionsLibraryModel.h>
#include <QVEActionsManager.h>
#include <QVEContextsManager.h>
#include <QVEContextsModel.h>
#include <QVELaunchersManager.h>
#include <QVELaunchersModel.h>
#include <QVELibrary.h>
#include <QVELibraryViewer.h>
#include <QVEListDelegate.h>
#include <QVEModelsManager.h>
#include <QVEPasteboard.h>
#include <QVEShortcutsManager.h>
#include <QVEStrings.h>
#include <QVETableCommands.h>
#include <QVLauncher.h>
#include <QVShortcut.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>

namespace qova::test {

// The tests' action family, with actions that know their model (the data's "Action").
class ModelAction : public TestStoreAction
{
public:
    // Reads the model from the place where ModelActionClass::newDataForAction() stores it. If
    // either key is missing, the conversions end in 0, which is not one of the class's models.
    int modelID() const override
    {
        return storedDictionary().value(QStringLiteral("actiondata")).toMap().value(QStringLiteral("Action")).toInt();
    }
};

// An action family with two models, 1 and 2. Tests mostly make actions of model 1, which leaves
// model 2 empty for the check that empty models are hidden.
class ModelActionClass : public QVActionClassOf<ModelAction>
{
public:
    static constexpr const char *kName = "LibraryTestShortcut";
    ModelActionClass()
        : QVActionClassOf(QString::fromLatin1(kName))
    {
    }
    int familyID() const override { return 1002; }
    QList<int> modelsID() const override { return {1, 2}; }
    QVariantMap newDataForAction(int model) const override
    {
        // Starts from the family's common data and adds the model number and a name, so model 2
        // gives an action called "Test 2". ModelAction::modelID() depends on this nesting.
        QVariantMap data = newDataForClass();
        data.insert(QStringLiteral("actiondata"), QVariantMap {{QStringLiteral("Action"), model}});
        data.insert(QStringLiteral("actionname"), QStringLiteral("Test %1").arg(model));
        return data;
    }
    QImage imageForModelIDWithSize(int, int size) const override
    {
        QImage image(size, size, QImage::Format_ARGB32);
        image.fill(Qt::gray);
        return image;
    }
    std::optional<QStringList> pasteboardTypes() const override { return QStringList {QStringLiteral("text/plain")}; }
    // Any text on the clipboard is claimed for model 2, while no clipboard data or data without
    // text gives no model. The paste check in CommandsByKindOfRow relies on this claim.
    QList<int> modelsIDForPasteboard(const QMimeData *pasteboard) const override
    {
        return pasteboard && pasteboard->hasText() ? QList<int> {2} : QList<int> {};
    }
};

} // namespace qova::test

using namespace qova::test;

namespace {

// Flattens a model into one string per row, parents before their children, with two more spaces
// for each level. A group "Mail" with a child "x" gives "Mail", "  x", so one list comparison
// checks text, order and nesting together.
QStringList tree(const QAbstractItemModel &model, const QModelIndex &parent = {}, const QString &indent = {})
{
    QStringList rows;
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        rows << indent + index.data().toString();
        rows << tree(model, index, indent + "  ");
    }
    return rows;
}

// Adds the test action family to the stores of ListsTest and offers short ways to fill them. The
// managers are shared singletons, so the helpers can be static and return IDs instead of objects.
class LibraryTest : public ListsTest
{
protected:
    void SetUp() override
    {
        ListsTest::SetUp();
        // The class registry keeps its entries from test to test, so the family is registered only
        // the first time. The models manager is cleared after each test and must be given the
        // class again every time.
        if (!qova::ClassRegistry::shared().classNamed(QString::fromLatin1(ModelActionClass::kName)))
            qova::ClassRegistry::shared().registerClass(std::make_shared<ModelActionClass>());
        QVEModelsManager::sharedManager().addClass(
            qova::ClassRegistry::shared().classNamedAs<QVActionClass>(QString::fromLatin1(ModelActionClass::kName)));
    }
    void TearDown() override
    {
        // The catalogue is emptied before the base fixture takes down its own part, the reverse of
        // the order in SetUp().
        QVEModelsManager::sharedManager().clear();
        ListsTest::TearDown();
    }
    QVEListsHost libraryHost()
    {
        QVEListsHost h = host();
        // Replaces the host's menu with a plain one holding an item per user, so a test can count
        // the users by counting items. The function captures the fixture, so the host must not be
        // used after the test ends.
        h.usersMenu = [this](const QList<QVEMainObject *> &users, QWidget *parent) {
            m_usersAsked << users.size();
            auto *menu = new QMenu(parent);
            for (QVEMainObject *user : users)
                menu->addAction(user->nameValue());
            return menu;
        };
        return h;
    }
    static quint32 hotKey(int key)
    {
        QVariantMap data = QVLauncher::datasForType(QVLauncher::HotKey).first().toMap();
        QVariantMap params = data.value("launcherparams").toMap();
        // The key number is added to a fixed base, so hotKey(1) stores 0x40001 and hotKey(2)
        // stores 0x40002. Different arguments therefore give launchers with different key codes.
        params.insert("launcherkeycode", 0x40000 + key);
        data.insert("launcherparams", params);
        return QVELaunchersManager::sharedManager().newLauncherWithDict(data)->IDValue();
    }
    static quint32 action(const QString &name, int model = 1)
    {
        const QVariantList made = QVEActionsManager::sharedManager().newActionsWithModels(
            {QVariantMap {{"modelclass", QString::fromLatin1(ModelActionClass::kName)}, {"modelID", model}}});
        // Reports the failure and returns 0 instead of reading the first element of an empty list,
        // since ASSERT macros cannot be used in a function that returns a value.
        if (made.isEmpty()) {
            ADD_FAILURE() << "no action made";
            return 0;
        }
        const quint32 id = made.first().toMap().value("actionID").toUInt();
        // The manager names the action from the family's data, for instance "Test 1". The test's
        // own name replaces it so that sort order and tree text are known.
        QVEActionsManager::sharedManager().actionWithID(id)->setNameValue(name);
        return id;
    }
    // A shortcut using those launchers and actions.
    static void useIn(const QString &name, const QList<quint32> &launchers, const QList<quint32> &actions = {})
    {
        // Actions go into the shortcut as full dictionaries, while launchers are only referred to
        // by ID with an active flag. The launchers must therefore already exist in their manager.
        QVariantList dicts;
        for (quint32 id : actions)
            dicts << QVEActionsManager::sharedManager().actionWithID(id)->dictValue();
        QVariantMap data = QVShortcut::newDataWithActionsDict(dicts);
        QVariantList refs;
        for (quint32 id : launchers)
            refs << QVariantMap {{"cutlauncherID", id}, {"cutlauncheractive", true}};
        data.insert("cutlaunchers", refs);
        data.insert("cutcontexts", QVariantList {QVariantMap {{"cutcontextID", 0u}, {"cutcontextactive", true}}});
        data.insert("cutname", name);
        QVEShortcutsManager::sharedManager().addShortcutObject(data);
    }
    QList<int> m_usersAsked;
};

// The three trees of one fixture set: launchers by type, actions by family and model (empty
// models hidden, an action without a catalogue model absent), contexts by type without a row of
// all objects; and each tree connects only at the first display.
TEST_F(LibraryTest, ThreeTreesOfAFixtureSet)
{
    const quint32 k1 = hotKey(1);
    const quint32 k2 = hotKey(2);
    action("beta");
    action("Alpha");
    addContext(0, "Everywhere");
    addContext(1, "Mail");
    addContext(1, "Browser");
    // Its class is registered nowhere, so no model in the catalogue matches it. The count of four
    // rows in the action tree below proves that it is left out.
    QVariantMap orphan {{"actionclass", "MissingShortcut"}, {"actionname", "orphan"}, {"actiondata", QVariantMap()}};
    QVEActionsManager::sharedManager().addActions({orphan}, true, false);

    QVELibrary library(libraryHost());
    EXPECT_FALSE(library.isConnected());
    // Before the first display the viewer has no model at all, so reading its rows here would
    // dereference null.
    EXPECT_EQ(library.viewer(1)->model(), nullptr);
    // Tabs are numbered from 1 for callers but from 0 in the tab widget, so display(3) selects
    // index 2. The one call connects all three trees, not just the one displayed.
    library.display(3);
    ASSERT_TRUE(library.isConnected());
    EXPECT_EQ(library.tabs()->currentIndex(), 2);
    EXPECT_EQ(library.tabs()->currentWidget()->objectName(), "3");

    auto *launchers = library.viewer(1)->model();
    // The tester stays attached to the model and aborts on any broken model rule, which also
    // covers changes made after this point.
    QAbstractItemModelTester t1(launchers, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QStringList names;
    // The launchers' names come from their key codes, so the test reads them and sorts them as the
    // tree does, ignoring case, instead of fixing an order.
    for (quint32 id : {k1, k2})
        names << QVELaunchersManager::sharedManager().launcherWithID(id)->nameValue();
    std::sort(names.begin(), names.end(),
        [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    EXPECT_EQ(
        tree(*launchers), QStringList({QVELaunchersModel::typeName(0) + " (2)", "  " + names[0], "  " + names[1]}));

    auto *actions = library.viewer(2)->model();
    QAbstractItemModelTester t2(actions, QAbstractItemModelTester::FailureReportingMode::Fatal);
    const QStringList actionTree = tree(*actions);
    // Four rows: the family, model 1 and its two actions. The size is asserted first because the
    // lines below index into the list.
    ASSERT_EQ(actionTree.size(), 4) << actionTree.join('|').toStdString();
    EXPECT_TRUE(actionTree[0].endsWith(" (2)"));
    EXPECT_TRUE(actionTree[1].endsWith(" (2)")); // model 1; model 2 has no action and is hidden
    // "Alpha" comes before "beta" although it was made second, so the order is by name and not by
    // creation.
    EXPECT_EQ(actionTree.mid(2), QStringList({"    Alpha", "    beta"}));
    EXPECT_TRUE(actions->index(0, 0).data(Qt::FontRole).value<QFont>().bold());
    EXPECT_TRUE(actions->index(0, 0, actions->index(0, 0)).data(Qt::FontRole).value<QFont>().italic());

    auto *contexts = library.viewer(3)->model();
    QAbstractItemModelTester t3(contexts, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // The universal group has neither a count nor children, even though a context of that type was
    // added. The other group counts its two contexts and sorts them by name.
    EXPECT_EQ(tree(*contexts), QStringList({"Universal", "Application in Front (2)", "  Browser", "  Mail"}));
    // The universal group shows the universal context's image and mark; every row selects.
    const QModelIndex universal = contexts->index(0, 0);
    EXPECT_FALSE(universal.data(Qt::DecorationRole).isNull());
    // Column 1 holds the mark. The universal group shows one because it stands for a context
    // itself, while the type group below it stands for no object and has none.
    EXPECT_FALSE(universal.siblingAtColumn(1).data(Qt::DecorationRole).isNull());
    EXPECT_TRUE(contexts->index(1, 1).data(Qt::DecorationRole).isNull());
    for (const QModelIndex &row : {universal, contexts->index(1, 0)})
        EXPECT_TRUE(contexts->flags(row).testFlag(Qt::ItemIsSelectable));
    EXPECT_EQ(contexts->supportedDropActions(), Qt::IgnoreAction);
    // Groups start collapsed.
    EXPECT_FALSE(library.viewer(3)->outline()->isExpanded(contexts->index(1, 0)));
}

// Each update code patches the trees in place (3 alone rebuilds, collapsing every group); a
// deletion of two or more objects selects row 0.
TEST_F(LibraryTest, UpdateCodesPatchTheTrees)
{
    hotKey(1);
    const quint32 k2 = hotKey(2);
    const quint32 k3 = hotKey(3);
    const quint32 a = action("a");
    const quint32 c = addContext(1, "Mail");
    QVELibrary library(libraryHost());
    library.display(1);
    QTreeView *view = library.viewer(1)->outline();
    QAbstractItemModel *launchers = library.viewer(1)->model();
    // Counts full rebuilds. It must still be zero after the additions and deletions below, because
    // a reset would lose the selection and the expanded groups.
    QSignalSpy resets(launchers, &QAbstractItemModel::modelReset);

    // 0: a launcher of a type without one brings its group, collapsed, counting 1.
    QVariantMap app = QVLauncher::datasForType(QVLauncher::Application).first().toMap();
    // All launchers so far are hot keys, so this one needs a new group, which appears as the
    // second top-level row.
    QVELaunchersManager::sharedManager().newLauncherWithDict(app);
    ASSERT_EQ(launchers->rowCount(), 2);
    EXPECT_EQ(launchers->index(1, 0).data().toString(), QVELaunchersModel::typeName(2) + " (1)");
    EXPECT_FALSE(view->isExpanded(launchers->index(1, 0)));

    // 1 with one ID keeps the view's own selection; with two, row 0 alone is selected.
    view->expandAll();
    // The selected row is the Application group, which the deletion of a hot key does not touch.
    view->selectionModel()->select(
        launchers->index(1, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // Three hot keys minus one leaves a count of 2 in the first group, and the selected group
    // stays at row 1.
    QVELaunchersManager::sharedManager().delLaunchersID({k2}, false, false);
    EXPECT_EQ(launchers->index(0, 0).data().toString(), QVELaunchersModel::typeName(0) + " (2)");
    EXPECT_TRUE(view->selectionModel()->isRowSelected(1, {}));
    // The fourth hot key is made while the argument list is built, so the tree takes in an
    // insertion just before the deletion. With two IDs deleted, the selection moves to the first
    // group.
    QVELaunchersManager::sharedManager().delLaunchersID({k3, hotKey(4)}, false, false);
    const QModelIndexList selected = view->selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected.first(), launchers->index(0, 0));
    EXPECT_EQ(resets.size(), 0);

    // 2 sorts again keeping the selection; 3 rebuilds, collapsed.
    QAbstractItemModel *actions = library.viewer(2)->model();
    const quint32 b = action("b");
    library.viewer(2)->outline()->expandAll();
    // The index is fetched after the new action is in the tree and used at once, since an index
    // kept across changes to the model may no longer point to the same row.
    const QModelIndex bRow = static_cast<QVEActionsLibraryModel *>(actions)->indexOfActionID(b);
    library.viewer(2)->outline()->selectionModel()->select(
        bRow, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // The new name starts with a digit, so it sorts before "a" and the row really has to move. The
    // order is checked after updateActions() has announced the change.
    QVEActionsManager::sharedManager().actionWithID(b)->setNameValue("0 first");
    QVEActionsManager::sharedManager().updateActions();
    EXPECT_EQ(tree(*actions).mid(2), QStringList({"    0 first", "    a"}));
    // The selection is compared by ID and not by row, because the selected action is now in a
    // different row.
    EXPECT_EQ(library.viewer(2)->selectedIDs(), QList<quint32>({b}));
    // Removing the last actions must also remove their model row and family row, so the tree ends
    // with no rows at all.
    QVEActionsManager::sharedManager().delActionsID({a, b}, false, false);
    EXPECT_EQ(actions->rowCount(), 0);

    // Everything is expanded first, otherwise the collapsed group after the reload would prove
    // nothing.
    library.viewer(3)->outline()->expandAll();
    QVEContextsManager::sharedManager().reloadContexts();
    QAbstractItemModel *contexts = library.viewer(3)->model();
    EXPECT_FALSE(library.viewer(3)->outline()->isExpanded(contexts->index(1, 0)));
    // The rebuilt tree must still find the context by its ID, although its row was created anew.
    EXPECT_TRUE(static_cast<QVEContextsModel *>(contexts)->indexOfContextID(c).isValid());
}

// The "used" mark opens the menu of the users only on the image of an object in use; drags
// carry only objects and always move, even with Ctrl held.
TEST_F(LibraryTest, MarkHitTestAndDrags)
{
    const quint32 used = hotKey(1);
    const quint32 unused = hotKey(2);
    // Two shortcuts use the same launcher, which gives the menu of its mark two items. The second
    // launcher stays unused.
    useIn("First", {used});
    useIn("Second", {used});
    QVELibrary library(libraryHost());
    library.resize(400, 300);
    library.display(1);
    QVELibraryViewer *viewer = library.viewer(1);
    viewer->outline()->expandAll();
    auto *model = static_cast<QVELaunchersModel *>(viewer->model());
    // Lets the window finish its layout, because the hit test works with the positions of rows on
    // screen.
    QApplication::processEvents();

    struct Case
    {
        const char *name;
        quint32 id;
        QPoint offset; // from the mark's centre
        int items;
    };
    // The mark is 16 pixels wide and centred, so it reaches 8 pixels to each side. An offset of 20
    // is therefore outside the image but meant to be in the same cell, and no menu may open there.
    const Case cases[] = {
        {"the mark of a launcher in use", used, {0, 0}, 2},
        {"the blank part of the same cell", used, {20, 0}, -1},
        {"the mark of an unused launcher", unused, {0, 0}, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QRect cell = viewer->outline()->visualRect(model->indexOfLauncherID(c.id).siblingAtColumn(1));
        ASSERT_TRUE(cell.isValid());
        // The caller owns the returned menu. No menu counts as -1, so it cannot be mistaken for a
        // menu without items.
        std::unique_ptr<QMenu> menu(viewer->usersMenuAt(cell.center() + c.offset));
        EXPECT_EQ(menu ? int(menu->actions().size()) : -1, c.items);
        if (menu) {
            // The viewer stores the place for the menu as a property on it, so the position can be
            // checked without opening it: the left edge of the mark, 4 pixels below its bottom, in
            // screen coordinates.
            const QPoint under = menu->property("qovaMenuPoint").toPoint();
            EXPECT_EQ(under,
                viewer->outline()->viewport()->mapToGlobal(
                    QPoint(QVEListDelegate::centredImageRect(cell, {16, 16}).left(),
                        QVEListDelegate::centredImageRect(cell, {16, 16}).bottom() + 4)));
        }
    }
    // A click on the group row's cell does nothing.
    EXPECT_EQ(viewer->usersMenuAt(viewer->outline()->visualRect(model->index(0, 1)).center()), nullptr);

    // Replaces the reading of the keyboard so that Ctrl appears to be held. Ctrl usually turns a
    // drag into a copy, and these drags must stay moves.
    QVEDragSource::setModifiersFunction([] { return Qt::KeyboardModifiers(Qt::ControlModifier); });
    EXPECT_EQ(viewer->dragOperation(), Qt::MoveAction);
    EXPECT_EQ(model->supportedDragActions(), Qt::MoveAction);
    const QModelIndex group = model->index(0, 0);
    // Three indexes but only two rows, as the first row is given in both columns. The result must
    // hold each launcher once, hence two dictionaries.
    std::unique_ptr<QMimeData> two(
        model->mimeData({model->index(0, 0, group), model->index(0, 1, group), model->index(1, 0, group)}));
    ASSERT_TRUE(two);
    const auto dicts
        = QVEPasteboard::dictionariesFromMimeData(two.get(), QVEPasteboard::kLauncherType, QVEPasteboard::kLauncherKey);
    ASSERT_TRUE(dicts);
    EXPECT_EQ(dicts->size(), 2);
    // The launcher type is the only format, so no plain text goes along with the drag.
    EXPECT_EQ(two->formats(), QStringList({QVEPasteboard::kLauncherType}));
    // A group row among the dragged rows refuses the whole drag, even though a launcher is in it
    // too.
    EXPECT_EQ(std::unique_ptr<QMimeData>(model->mimeData({group, model->index(0, 0, group)})), nullptr);

    const quint32 act = action("x");
    // The action tree can be used although only the first tab was displayed, since the first
    // display connects every tree.
    auto *actions = static_cast<QVEActionsLibraryModel *>(library.viewer(2)->model());
    std::unique_ptr<QMimeData> one(actions->mimeData({actions->indexOfActionID(act)}));
    ASSERT_TRUE(one);
    EXPECT_TRUE(one->hasFormat(QVEPasteboard::kActionType));
    EXPECT_EQ(std::unique_ptr<QMimeData>(actions->mimeData({actions->index(0, 0)})), nullptr);
}

// Commands by kind of row: launchers and contexts copy, clear and edit; actions also paste,
// export, duplicate, run and make shortcuts, menus and palettes; nothing is ever cut; group rows
// take none but the universal context's copy and edit.
TEST_F(LibraryTest, CommandsByKindOfRow)
{
    hotKey(1);
    action("a");
    addContext(0, "Everywhere");
    addContext(1, "Mail");
    QVELibrary library(libraryHost());
    library.display();
    for (QVELibraryViewer *viewer : {library.viewer(1), library.viewer(2), library.viewer(3)})
        viewer->expandAllItems();
    // Gives the first top-level row for a group, or follows first children down to a row without
    // any. That is one step for launchers and two for actions, which lie under a family and a
    // model.
    auto rowOf = [&](int tab, bool group) {
        QAbstractItemModel *model = library.viewer(tab)->model();
        QModelIndex index = model->index(0, 0);
        while (!group && model->rowCount(index) > 0)
            index = model->index(0, 0, index);
        return index;
    };
    using C = TableCommand;
    const QList<C> all = {C::Cut, C::Copy, C::Paste, C::Clear, C::Export, C::Edit, C::Duplicate, C::Run, C::NewShortcut,
        C::NewMenu, C::NewPalette};
    struct Case
    {
        const char *name;
        int tab;
        QModelIndex row;
        QList<C> enabled;
    };
    // The contexts are addressed directly because rowOf() would stop at the universal row, which
    // has no children. The first context is a child of row 1. Paste is missing from the action's
    // list because it depends on the clipboard, which gets its text only further down.
    const Case cases[] = {
        {"launcher", 1, rowOf(1, false), {C::Copy, C::Clear, C::Edit}},
        {"launcher group", 1, rowOf(1, true), {}},
        {"action", 2, rowOf(2, false),
            {C::Copy, C::Clear, C::Export, C::Edit, C::Duplicate, C::Run, C::NewShortcut, C::NewMenu, C::NewPalette}},
        {"family", 2, rowOf(2, true), {}},
        {"universal group", 3, library.viewer(3)->model()->index(0, 0), {C::Copy, C::Edit}},
        {"context", 3, library.viewer(3)->model()->index(0, 0, library.viewer(3)->model()->index(1, 0)),
            {C::Copy, C::Clear, C::Edit}},
        {"type group", 3, library.viewer(3)->model()->index(1, 0), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QVELibraryViewer *viewer = library.viewer(c.tab);
        // Enabling depends on the selection, so each case replaces it with a single full row.
        viewer->outline()->selectionModel()->setCurrentIndex(
            c.row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        // Goes through every command and not just the expected ones, so a command that is wrongly
        // enabled fails too.
        for (C command : all)
            EXPECT_EQ(viewer->isEnabled(command, viewer->outline()), c.enabled.contains(command)) << int(command);
    }
    // Paste follows what a plug-in claims on the clipboard.
    QApplication::clipboard()->setText("line");
    // The test family claims text for its model 2, so the text just set is enough to enable Paste.
    EXPECT_TRUE(library.viewer(2)->isEnabled(C::Paste, library.viewer(2)->outline()));
    EXPECT_EQ(library.viewer(2)->runTitle(nullptr), QVEStrings::localized("Tester", "Test"));
    // Copy of a launcher puts it on the clipboard.
    library.viewer(1)->outline()->selectionModel()->setCurrentIndex(
        rowOf(1, false), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    library.viewer(1)->perform(C::Copy, library.viewer(1)->outline());
    EXPECT_TRUE(QApplication::clipboard()->mimeData()->hasFormat(QVEPasteboard::kLauncherType));
}

// "LibraryPref": the frame, the tab and whether the window was shown; a state not displayed
// moves the window and selects the tab without showing or connecting anything; an unknown tab
// leaves the tab as it is.
TEST_F(LibraryTest, LibraryPrefKeepsFrameTabAndDisplay)
{
    struct Case
    {
        const char *name;
        QVariantMap state;
        int tab;
        bool shown;
    };
    // The state names tabs from 1 and the widget counts from 0, so "2" expects index 1. For the
    // unknown "9" the expected 0 is the tab a new window starts on.
    const Case cases[] = {
        {"hidden on the actions tab", {{"displayed", false}, {"rect", "{{40, 50}, {300, 200}}"}, {"selobject", "2"}}, 1,
            false},
        {"shown on the contexts tab", {{"displayed", true}, {"rect", "{{40, 50}, {300, 200}}"}, {"selobject", "3"}}, 2,
            true},
        {"an unknown tab", {{"selobject", "9"}}, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own window, so the tab and connection left by the case before cannot
        // affect it.
        QVELibrary library(libraryHost());
        library.setLibraryPref(c.state);
        EXPECT_EQ(library.tabs()->currentIndex(), c.tab);
        EXPECT_EQ(library.isVisible(), c.shown);
        // The trees are connected exactly when the window is shown, so restoring a hidden window
        // leaves them without models.
        EXPECT_EQ(library.isConnected(), c.shown);
        const QVariantMap back = library.libraryPref();
        EXPECT_EQ(back.value("displayed").toBool(), c.shown);
        // The unknown tab is not written back: the saved value is the tab really selected, so "9"
        // comes back as "1".
        EXPECT_EQ(back.value("selobject").toString(), QString::number(c.tab + 1));
        // The frame is written as position and then size, and must come back as the same text for
        // hidden and shown windows alike. The last case sets no frame, so there is nothing to
        // compare.
        if (c.state.contains("rect"))
            EXPECT_EQ(back.value("rect").toString(), "{{40, 50}, {300, 200}}");
    }
}

} // namespace
