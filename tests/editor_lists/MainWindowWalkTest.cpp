// The editor's main window with its real lists and outline on a private X server (openbox):
// each tab filled from a fixture of thirty objects across contexts, a search, the users menu and
// the action menu, each saved as a screenshot from the X server; and the window's state round
// trip keeps each list's sort and selection.
#include "ListsFixture.h"

#include "QVContext.h"
#include "QVEContextsOutline.h"
#include "QVEListKind.h"
#include "QVEListModel.h"
#include "QVELists.h"
#include "QVEMainLists.h"
#include "QVEMainWindow.h"
#include "QVEMenusManager.h"
#include "QVEObjectsViewer.h"
#include "QVEPalettesManager.h"
#include "QVEShortcutsManager.h"
#include "QVMenu.h"
#include "QVPalette.h"
#include "QVShortcut.h"
#include "StripedTableView.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>
#include <QTimer>
#include <QTreeView>

// Last: Xlib's macros collide with Qt's names.
#include "ListsOnScreen.h"

using namespace qova::test;

namespace {

// Runs the event loop until a visible QMenu is the active popup, for at most 10 seconds. After a
// timeout the result is null or a menu that is not visible yet. It can also run from inside a
// menu's own event loop, as the timer in the test below does.
QMenu *waitForPopup()
{
    QMenu *menu = nullptr;
    (void)QTest::qWaitFor(
        [&] {
            menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            return menu && menu->isVisible();
        },
        10000);
    return menu;
}

// Context references in the form the menu and palette dictionaries hold them, each one active, in
// the order given.
QVariantList refs(const QList<quint32> &contexts)
{
    QVariantList list;
    for (quint32 id : contexts)
        list << QVariantMap {{"cutcontextID", QVariant::fromValue(id)}, {"cutcontextactive", true}};
    return list;
}

TEST_F(ListsOnScreenTest, TheMainWindowShowsEachListWithSearchAndMenus)
{
    // The contexts below are spelled with a literal 0, so the first one added must really get that
    // ID.
    ASSERT_EQ(addContext(0, "Everywhere"), 0u);
    const quint32 editor = addContext(1, "Text Editor");
    const quint32 terminal = addContext(2, "Terminal");
    const quint32 mail = addContext(3, "Mail");
    // Objects are dealt out over these five sets by their index modulo 5. Index 0 is in the
    // universal context only, index 3 in Mail only and index 4 in both; every count expected below
    // follows from this.
    const QList<quint32> spread[] = {{0}, {editor}, {terminal}, {mail}, {0, mail}};
    const char *shortcutNames[] = {"Open Mail", "Paste Plain Text", "Insert Date", "New Terminal Tab", "Clear Screen",
        "Reply All", "Archive Message", "Save All", "Close Window", "Copy Path", "Lock Screen", "Mute Sound",
        "Next Song", "Play Pause", "Show Desktop"};
    QList<quint32> shortcuts;
    int at = 0;
    for (const char *name : shortcutNames)
        shortcuts << addShortcut(name, spread[at++ % 5]);
    auto &shortcutStore = QVEShortcutsManager::sharedManager();
    // The first menu holds shortcuts 0 and 5, which makes them used; the other menus start from
    // new data. The shortcuts must already be in their store, because the menu is built from their
    // dictionaries.
    QVariantList menus;
    const char *menuNames[] = {"Mail Tools", "Editing", "Terminal", "Music", "Windows", "Dates", "Sounds", "Paths"};
    at = 0;
    for (const char *name : menuNames) {
        QVariantMap menu = at == 0
            ? QVMenu::newDataWithShortcutsDict({shortcutStore.objectWithID(shortcuts[0])->dictValue(),
                shortcutStore.objectWithID(shortcuts[5])->dictValue()})
            : QVMenu::newData();
        menu["menuname"] = name;
        menu["menucontexts"] = refs(spread[at++ % 5]);
        menus << menu;
    }
    QVEMenusManager::sharedManager().setMenus(menus);
    QVariantList palettes;
    const char *paletteNames[]
        = {"Media Keys", "Mail Buttons", "Editor Bar", "Terminal Bar", "Launch Pad", "Clipboard", "Windows"};
    at = 0;
    for (const char *name : paletteNames) {
        QVariantMap palette = QVPalette::newData();
        palette["palettename"] = name;
        palette["palettecontexts"] = refs(spread[at++ % 5]);
        palettes << palette;
    }
    QVEPalettesManager::sharedManager().setPalettes(palettes);
    // The users menu opened further down needs a shortcut that a menu uses.
    ASSERT_TRUE(shortcutStore.objectWithID(shortcuts[0])->isUsed());

    // The lists need their host before the window exists, so the host gets a function that reads
    // this pointer when called. It is null until the window is built from the lists.
    QVEMainWindow *window = nullptr;
    QStringList usersAsked;
    const QVELists lists = QVELists::create(mainWindowListsHost([&window] { return window; },
        [&usersAsked](const QList<QVEMainObject *> &users, QWidget *parent) {
            auto *menu = new QMenu(parent);
            for (QVEMainObject *user : users) {
                usersAsked << user->nameValue();
                menu->addAction(user->nameValue());
            }
            return menu;
        }));
    QVEMainWindow main(lists.contexts, {lists.lists[0], lists.lists[1], lists.lists[2]});
    window = &main;
    main.resize(1000, 560);
    main.display();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main, 30000));
    QVEObjectsViewer &shortcutsList = *lists.lists[0];
    QVEContextsOutline &outline = *lists.contexts;

    // At first the universal context is chosen: its shortcuts, counted above the list.
    EXPECT_EQ(outline.selectedContextID(), 0u);
    const int universal = shortcutsList.model()->rowCount();
    // Of fifteen shortcuts, indexes 0, 4, 5, 9, 10 and 14 are in the universal context.
    EXPECT_EQ(universal, 6);
    EXPECT_EQ(main.topInfoField()->text(), QStringLiteral("%1 elements").arg(universal));
    // All objects, then one context.
    outline.outline()->selectionModel()->setCurrentIndex(
        outline.model()->index(0, 0), QItemSelectionModel::ClearAndSelect);
    EXPECT_EQ(shortcutsList.model()->rowCount(), 15);
    // Lets the window finish painting, since the picture is taken from the X server's screen and
    // not from the widgets.
    QTest::qWait(300);
    screenshot("main-shortcuts");

    main.searchField()->setText("s");
    EXPECT_EQ(shortcutsList.model()->rowCount(), 11);
    // Case is ignored: only Insert Date, Close Window and Play Pause contain these two letters in
    // a row.
    main.searchField()->setText("sE");
    EXPECT_EQ(main.topInfoField()->text(), "3 elements");
    QTest::qWait(300);
    screenshot("main-search");

    // Another tab: the search is emptied and the list shows the outline's choice.
    main.tabs()->setCurrentIndex(1);
    EXPECT_TRUE(main.searchField()->text().isEmpty());
    EXPECT_EQ(shortcutsList.model()->rowCount(), 15) << "the list left keeps no search";
    EXPECT_EQ(lists.lists[1]->model()->rowCount(), 8);
    QTest::qWait(300);
    screenshot("main-menus");
    ASSERT_TRUE(outline.showContextWithID(mail));
    main.tabs()->setCurrentIndex(2);
    // Of seven palettes, indexes 3 and 4 are in Mail.
    EXPECT_EQ(lists.lists[2]->model()->rowCount(), 2);
    QTest::qWait(300);
    screenshot("main-palettes");

    // The users menu from the users column's image.
    main.tabs()->setCurrentIndex(0);
    // The outline still stands on Mail, and shortcut 0 is in the universal context only, so it has
    // no row until all objects are shown again.
    outline.outline()->selectionModel()->setCurrentIndex(
        outline.model()->index(0, 0), QItemSelectionModel::ClearAndSelect);
    StripedTableView *table = shortcutsList.table();
    const QModelIndex usedCell = shortcutsList.model()->index(
        shortcutsList.model()->rowOfObjectID(shortcuts[0]), QVEListKind::shortcuts().columnOf("links"));
    // The cell must be inside the viewport before its rectangle is used for the click. The click
    // goes to the centre because the menu opens from the image only, not from the space beside it.
    table->scrollTo(usedCell);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(usedCell).center());
    QMenu *users = waitForPopup();
    ASSERT_NE(users, nullptr);
    EXPECT_EQ(usersAsked, QStringList {"Mail Tools"});
    QTest::qWait(300);
    screenshot("users-menu");
    // Left open, this menu would be the popup that the next wait finds.
    users->close();

    // The action menu on a right click.
    const QPoint row = table->visualRect(shortcutsList.model()->index(0, 0)).center();
    // Selects the row first; without a selection, commands such as edit would be disabled in the
    // menu.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, row);
    QString actionItems;
    // Sending the context menu event does not return while the menu is open, so the menu is read
    // from a timer that fires in the menu's own event loop. Closing it there lets the test go on.
    QTimer::singleShot(0, [&] {
        if (QMenu *menu = waitForPopup()) {
            // Each command is noted by its object name, with a plus if enabled and a minus if not,
            // so one string checks the selection of commands, their order and their state.
            for (QAction *action : menu->actions()) {
                if (!action->isSeparator())
                    actionItems += (action->isEnabled() ? "+" : "-") + action->objectName() + " ";
            }
            QTest::qWait(300);
            screenshot("action-menu");
            menu->close();
        }
    });
    QContextMenuEvent context(QContextMenuEvent::Mouse, row, table->viewport()->mapToGlobal(row));
    QApplication::sendEvent(table->viewport(), &context);
    EXPECT_EQ(actionItems.trimmed(),
        "+edit +run +duplicate +export +clear +new +newMenuWithObject +newPaletteWithObject +clearStructure");

    // The window's state keeps each list's sort and selection.
    shortcutsList.headerClicked(1);
    shortcutsList.selectIDs({shortcuts[3]});
    const QVariantMap state = main.windowPref();
    // The states are stored in the order of the lists, shortcuts first. A missing entry gives an
    // empty map, and the expectations then fail without a crash.
    const QVariantMap saved = state["mainobjectsselection"].toList().value(0).toMap();
    EXPECT_EQ(saved["sortidentifier"].toString(), "commands");
    EXPECT_EQ(saved["selectedids"].toList(), QVariantList {QVariant::fromValue(shortcuts[3])});
}

} // namespace
