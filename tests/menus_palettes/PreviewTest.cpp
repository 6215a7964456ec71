// The menu preview: a real pop-up menu built from the fixture menu, offscreen.
#include "MenusPalettesFixture.h"

#include "QVEMenusManager.h"
#include "QVMenu.h"

#include <QAction>
#include <QIcon>
#include <QKeySequence>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

namespace qova::test {
namespace {

// Lists the entries in menu order and writes separators as "---", so one comparison covers the
// texts, their order and the places of the separators.
QStringList entryTexts(const QMenu &menu)
{
    QStringList texts;
    for (const QAction *action : menu.actions())
        texts << (action->isSeparator() ? QStringLiteral("---") : action->text());
    return texts;
}

// Compares the whole text, so "Tools" does not find "Tools below". Gives the first match, or null
// when there is none; the menu keeps ownership.
QAction *entry(const QMenu &menu, const QString &text)
{
    for (QAction *action : menu.actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

bool hasIconAt16(const QAction *action)
{
    // An icon that is not null can still hold only other sizes, so a 16 by 16 picture is asked for
    // as well.
    return !action->icon().isNull() && action->icon().availableSizes().contains(QSize(16, 16));
}

TEST_F(MenusPalettesTest, PreviewShowsTheActiveItemsWithImagesKeysAndSubmenus)
{
    loadObjects(fixtureFolder(QStringLiteral("xml")));
    // The caller owns the menu that menuValue builds.
    std::unique_ptr<QMenu> preview(QVEMenusManager::sharedManager().objectWithID(0)->menuValue());
    // Inactive items, items of unknown types and items whose object is gone are left out.
    EXPECT_EQ(entryTexts(*preview), (QStringList {"Backup", "Say hello", "---", "Tools below", "Tools", "Mail"}));

    QAction *backup = entry(*preview, "Backup");
    // Stops the test here, since the lines below use the pointer.
    ASSERT_NE(backup, nullptr);
    EXPECT_TRUE(backup->isEnabled());
    EXPECT_TRUE(hasIconAt16(backup));
    // Command + shift + K from the shortcut's first hot-key launcher.
    EXPECT_EQ(backup->shortcut(), QKeySequence(QKeyCombination(Qt::MetaModifier | Qt::ShiftModifier, Qt::Key_K)));
    // The mask is 0x100000 for command plus 0x20000 for shift, the modifier flags of AppKit, kept
    // beside the Qt shortcut, where command appears as Meta.
    EXPECT_EQ(backup->property("keyEquivalentModifierMask").toInt(), 0x120000);
    QAction *mail = entry(*preview, "Mail"); // its hot key holds the value 0
    EXPECT_TRUE(mail->shortcut().isEmpty());
    EXPECT_EQ(mail->property("keyEquivalentModifierMask").toInt(), 0);
    QAction *hello = entry(*preview, "Say hello"); // actions never show a key
    EXPECT_TRUE(hasIconAt16(hello));
    EXPECT_TRUE(hello->shortcut().isEmpty());

    QAction *label = entry(*preview, "Tools below");
    // A label is an ordinary entry that cannot be chosen.
    EXPECT_FALSE(label->isEnabled());

    // The submenu is built with its own flags: no images inside, its own entry has one.
    QAction *tools = entry(*preview, "Tools");
    EXPECT_TRUE(hasIconAt16(tools));
    ASSERT_NE(tools->menu(), nullptr);
    EXPECT_EQ(entryTexts(*tools->menu()), (QStringList {"Open terminal", "Plain"}));
    for (const QAction *inside : tools->menu()->actions())
        EXPECT_TRUE(inside->icon().isNull());

    // Choosing an entry does nothing but close the menu.
    QSignalSpy triggered(backup, &QAction::triggered);
    // A disabled action would not emit triggered, so the count of one also shows that the entry
    // can be chosen.
    backup->trigger();
    EXPECT_EQ(triggered.count(), 1);
}

TEST_F(MenusPalettesTest, TwoPreviewsDifferByTheItemSwitchedOff)
{
    loadObjects(fixtureFolder(QStringLiteral("xml")));
    const auto main = QVEMenusManager::sharedManager().objectWithID(0);
    std::unique_ptr<QMenu> before(main->menuValue());
    QVariantList items = main->itemsDictArray();
    // toMap gives a copy, so the edited dictionary has to go back into the list, and the list back
    // into the menu, before a new preview can show the change.
    QVariantMap first = items.first().toMap();
    first.insert("menuitemactive", false);
    items[0] = first;
    ASSERT_TRUE(main->setItemsDictArray(items));
    std::unique_ptr<QMenu> after(main->menuValue());
    // Taking the expected texts from the first preview means that just the switched-off entry may
    // differ, and the order of the others must stay.
    QStringList expected = entryTexts(*before);
    expected.removeOne("Backup");
    EXPECT_EQ(entryTexts(*after), expected);

    // No items still give a menu, only an empty one, not null.
    std::unique_ptr<QMenu> none(QVMenu::menuWithItemsDict({}, true, true));
    EXPECT_TRUE(none->actions().isEmpty());
}

TEST_F(MenusPalettesTest, RunShowsOnlyTheFirstMenuAtTheMouse)
{
    loadObjects(fixtureFolder(QStringLiteral("xml")));
    auto &menus = QVEMenusManager::sharedManager();
    EXPECT_EQ(menus.runMenusID({}), nullptr);
    // The first ID decides: menu 0 exists, but the unknown 77 before it makes the run give null.
    EXPECT_EQ(menus.runMenusID({77, 0}), nullptr);
    // A QPointer turns null when its object is destroyed, which lets the end of the test see the
    // menu delete itself.
    QPointer<QMenu> shown = menus.runMenusID({1, 0});
    ASSERT_FALSE(shown.isNull());
    EXPECT_TRUE(shown->isVisible());
    EXPECT_EQ(entryTexts(*shown), (QStringList {"Open terminal", "Plain"}));
    shown->close();
    QTRY_VERIFY_WITH_TIMEOUT(shown.isNull(), 10000); // it deletes itself when closed
}

TEST_F(MenusPalettesTest, APreviewOfMenusChainedBackToThemselvesEnds)
{
    loadObjects(fixtureFolder(QStringLiteral("xml")));
    auto &menus = QVEMenusManager::sharedManager();
    // Makes a submenu item from nothing but the ID of the menu it opens.
    const auto item = [](quint32 id) {
        return QVMenu::newItemDictWithMenuDict({{"menuID", id}});
    };
    menus.setMenus({QVariantMap {{"menuID", 50}, {"menuname", "Ping"}, {"menuitems", QVariantList {item(51)}},
                        {"menucontexts", QVariantList()}},
        QVariantMap {{"menuID", 51}, {"menuname", "Pong"}, {"menuitems", QVariantList {item(50)}},
            {"menucontexts", QVariantList()}}});
    // The build goes from 50 to 51 and meets 50 again. That second "Ping" must become a disabled
    // entry without a submenu, or the build would never end.
    std::unique_ptr<QMenu> ping(menus.objectWithID(50)->menuValue());
    QAction *pong = entry(*ping, "Pong");
    ASSERT_NE(pong, nullptr);
    ASSERT_NE(pong->menu(), nullptr);
    QAction *again = entry(*pong->menu(), "Ping");
    ASSERT_NE(again, nullptr);
    EXPECT_FALSE(again->isEnabled());
    EXPECT_EQ(again->menu(), nullptr);
}

} // namespace
} // namespace qova::test
