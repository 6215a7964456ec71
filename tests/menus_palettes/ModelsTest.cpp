// The menu and palette models: their dictionaries as the files hold them, the texts of the
// lists, links to the objects they use, cascades and submenu cycles.
#include "MenusPalettesFixture.h"

#include "QVAction.h"
#include "QVContext.h"
#include "QVEActionsManager.h"
#include "QVEContextsManager.h"
#include "QVELaunchersManager.h"
#include "QVEMenusManager.h"
#include "QVEPalettesManager.h"
#include "QVEShortcutsManager.h"
#include "QVEStrings.h"
#include "QVLauncher.h"
#include "QVMenu.h"
#include "QVObjectFiles.h"
#include "QVPalette.h"
#include "QVShortcut.h"
#include "plist/PlistCompare.h"
#include "support/LogCapture.h"

#include "UndoManager.h"

#include <QMenu>
#include <QProcess>

namespace qova::test {
namespace {

QVEMenusManager &menus()
{
    return QVEMenusManager::sharedManager();
}

QVEPalettesManager &palettes()
{
    return QVEPalettesManager::sharedManager();
}

// The ID is the sole key passed in, which is enough for the item to link to the menu it names.
QVariantMap submenuItem(quint32 id)
{
    return QVMenu::newItemDictWithMenuDict({{QStringLiteral("menuID"), id}});
}

QVariantMap shortcutItem(quint32 id)
{
    return QVMenu::newItemDictWithShortcutDict({{QStringLiteral("cutID"), id}});
}

QVariantMap actionItem(quint32 id)
{
    return QVMenu::newItemDictWithActionDict({{QStringLiteral("actionID"), id}});
}

// Counts entries rather than testing presence: a menu holding the same shortcut twice gives 2. The
// comparison is by address, and the const_cast is there because the list holds non-const pointers.
int usersOf(const QList<QVLinkingObject *> &linked, const QVLinkingObject *user)
{
    return int(linked.count(const_cast<QVLinkingObject *>(user)));
}

int usersOf(const QVELinkedObjects &linked, const QVLinkingObject *user)
{
    return usersOf(linked.list(), user);
}

// Python's own reader must find in our file exactly what its writer put in the fixture.
void expectSameForPython(const QString &fixture, const QString &ours, const QString &key)
{
    // Needs python3 on the search path. waitForFinished() returns false both when the process
    // cannot start and when 60 seconds pass, so either one fails here, before the exit code is
    // read. The script's standard output becomes the failure message.
    QProcess python;
    python.start(QStringLiteral("python3"), {QStringLiteral(QOVA_TEST_DATA_DIR "/same_plist.py"), fixture, ours, key});
    ASSERT_TRUE(python.waitForFinished(60000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardOutput().constData();
}

// ---- Dictionaries as the files hold them ----

class RoundTripTest : public MenusPalettesTest, public ::testing::WithParamInterface<const char *>
{
};

// The parameter is the name of a fixture subfolder, so both folders must hold the same 4 menus and
// 2 palettes. The objects go from file to store, back to dictionaries, then to a new file that is
// read again.
TEST_P(RoundTripTest, MenusAndPalettesComeBackWithTheirValuesAndTypes)
{
    const QString folder = fixtureFolder(QString::fromLatin1(GetParam()));
    loadObjects(folder);
    ASSERT_EQ(menus().allMenusArray().size(), 4u);
    ASSERT_EQ(palettes().allPalettesArray().size(), 2u);

    const struct
    {
        QVObjectFiles::Kind kind;
        QVariantList saved;
        quint32 nextID;
    } kinds[] = {
        {QVObjectFiles::Kind::Menus, menus().menusDictArray(), menus().currentObjectID()},
        {QVObjectFiles::Kind::Palettes, palettes().palettesDictArray(), palettes().currentObjectID()},
    };
    for (const auto &kind : kinds) {
        // Read afresh from disk, so the expected values have not passed through the stores.
        const auto fixture = QVObjectFiles::readObjectFile(folder, kind.kind);
        // Every dictionary, those without contexts included, goes back to the file as read.
        EXPECT_TRUE(sameValue(QVariant(kind.saved), QVariant(fixture.array)));
        // The counter written is the one the store reports, not the one just read from the
        // fixture. The nextID check at the end of the loop therefore covers the store as well as
        // the file writer.
        ASSERT_TRUE(QVObjectFiles::writeObjectFile(m_temp.path(), kind.kind, kind.saved, kind.nextID));
        expectSameForPython(QVObjectFiles::filePath(folder, kind.kind),
            QVObjectFiles::filePath(m_temp.path(), kind.kind), QVObjectFiles::arrayKey(kind.kind));
        EXPECT_EQ(QVObjectFiles::readObjectFile(m_temp.path(), kind.kind).nextID, fixture.nextID);
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, RoundTripTest, ::testing::Values("xml", "binary"));

TEST_F(MenusPalettesTest, MenusAndPalettesWithoutContextsAreSavedWithALogLine)
{
    loadObjects(fixtureFolder(QStringLiteral("xml")));
    // Starts after the load, so the messages looked for below must come from building the
    // dictionaries to save. The sizes show that an object without a context is reported but still
    // kept in the result.
    LogCapture log;
    const QVariantList savedMenus = menus().menusDictArray();
    const QVariantList savedPalettes = palettes().palettesDictArray();
    EXPECT_EQ(savedMenus.size(), 4);
    EXPECT_EQ(savedPalettes.size(), 2);
    EXPECT_TRUE(log.contains(QStringLiteral("Nowhere")) && log.contains(QStringLiteral("has no context")));
    EXPECT_TRUE(log.contains(QStringLiteral("Loose")));
}

TEST_F(MenusPalettesTest, NewMenuAndPaletteHoldTheirKeysOfTheRightTypes)
{
    loadObjects(fixtureFolder(QStringLiteral("xml")));
    // nextMenuID() returns the counter and then advances it, while currentMenuID() only reads it:
    // from 7 the calls give 7, then 8, and leave 9, which newData() uses below for both the ID and
    // the name "Menu 9".
    QVMenu::setNextMenuID(7);
    EXPECT_EQ(QVMenu::nextMenuID(), 7u);
    EXPECT_EQ(QVMenu::nextMenuID(), 8u);
    EXPECT_EQ(QVMenu::currentMenuID(), 9u);

    // This default is shared by the whole class, not held by one menu; resetStores() puts it back
    // through applyPreferences().
    QVMenu::setDefaultShowCombo(true);
    const QVariantMap menu = QVMenu::newData();
    QStringList keys {"menucontexts", "menueditorrect", "menuID", "menuimage", "menuimageinbar", "menuinbar",
        "menuitems", "menulaunchers", "menuname", "menunameinbar", "menushowcombo", "menushowimage"};
    // A QVariantMap returns its keys in sorted order, so the expected list is sorted too.
    // Comparing whole lists makes an extra key fail as surely as a missing one.
    keys.sort();
    EXPECT_EQ(menu.keys(), keys);
    EXPECT_EQ(menu.value("menuID"), QVariant::fromValue(quint32(9)));
    EXPECT_EQ(menu.value("menuimage").typeId(), QMetaType::QByteArray);
    EXPECT_TRUE(menu.value("menuimage").toByteArray().isEmpty());
    EXPECT_EQ(menu.value("menushowcombo"), QVariant(true));
    EXPECT_EQ(menu.value("menuinbar"), QVariant(false));
    EXPECT_EQ(menu.value("menuname").toString(), QStringLiteral("Menu 9"));
    const auto made = QVMenu::menuWithDictionaryInEditor(menu);
    // The dictionary holds empty image bytes, yet the menu still supplies a 32 x 32 image.
    EXPECT_EQ(made->imageValue().size(), QSize(32, 32));
    // A new menu starts with one context reference, to ID 0 and active, so it is not among those
    // reported as having no context when saved.
    ASSERT_EQ(made->contextsDictArray().size(), 1);
    const QVariantMap universal = made->contextsDictArray().first().toMap();
    EXPECT_EQ(universal.value("cutcontextID").toLongLong(), 0);
    EXPECT_EQ(universal.value("cutcontextactive"), QVariant(true));

    // newData() consumes an ID: from 4, the palette is named "Palette 4", the next call returns 5
    // and the counter ends at 6.
    QVPalette::setNextPaletteID(4);
    const QVariantMap palette = QVPalette::newData();
    EXPECT_EQ(QVPalette::nextPaletteID(), 5u);
    EXPECT_EQ(QVPalette::currentPaletteID(), 6u);
    EXPECT_EQ(palette.size(), 15);
    EXPECT_EQ(palette.value("palettename").toString(), QStringLiteral("Palette 4"));
    EXPECT_EQ(palette.value("palettelocation").toString(), QStringLiteral("{0, 0}"));
    // The type is checked apart from the value because QVariant's comparison converts between
    // numeric types, so an equal value alone would not show that the file will receive an integer.
    for (const char *key : {"paletteitemsinwidth", "paletteitemstype", "paletteoutsidetransparency",
             "palettelocationorigin", "paletteitemsimagesize", "paletteitemsfontsize"})
        EXPECT_EQ(palette.value(key).typeId(), QMetaType::Int) << key;
    EXPECT_EQ(palette.value("paletteshowactive").typeId(), QMetaType::Bool);
}

TEST_F(MenusPalettesTest, IconsAreShownAt32WhenTheirWidthIsNot32)
{
    loadObjects(fixtureFolder(QStringLiteral("binary")));
    EXPECT_EQ(menus().objectWithID(1)->imageValue().size(), QSize(32, 32)); // a 16 x 16 TIFF
    EXPECT_EQ(menus().objectWithID(3)->imageValue().size(), QSize(32, 32)); // no "menuimage" at all
    const auto menu = menus().objectWithID(2);
    // Only the width decides: a 32 x 16 image keeps its height of 16 instead of being stretched to
    // a square. The dictionary still holds it as bytes, and asking for size 16 gives a 16 x 16
    // image.
    QImage wide(32, 16, QImage::Format_ARGB32);
    wide.fill(Qt::blue);
    menu->setImageValue(wide);
    EXPECT_EQ(menu->imageValue().size(), QSize(32, 16));
    EXPECT_EQ(menu->dictValue().value("menuimage").typeId(), QMetaType::QByteArray);
    EXPECT_EQ(menu->imageValueWithSize(16).size(), QSize(16, 16));
}

// ---- Texts of the lists ----

TEST_F(MenusPalettesTest, ListTextsNameTheFirstObjectAndTheCount)
{
    loadObjects(fixtureFolder(QStringLiteral("xml")));
    // Expected words are looked up in the same string tables the models use, with the English text
    // as fallback, so the test does not depend on the language.
    const QString none = QVEStrings::localized(QStringLiteral("Aucun"), QStringLiteral("None"));
    const QString dateLauncher = QVELaunchersManager::sharedManager().launcherWithID(2)->nameValue();
    const struct
    {
        const char *what;
        QString text;
        // These are fragments to find in the text, which leaves the wording around a name and its
        // count free.
        QStringList contains;
    } cases[] = {
        {"menu of 9 items led by a shortcut", menus().objectWithID(0)->itemsValue(), {"Backup", "9"}},
        {"menu of 2 items led by an action", menus().objectWithID(1)->itemsValue(), {"Open terminal", "2"}},
        {"menu without items", menus().objectWithID(2)->itemsValue(), {none}},
        {"two contexts", menus().objectWithID(0)->contextsValue(), {"Everywhere", "2"}},
        {"one context", menus().objectWithID(1)->contextsValue(), {"Elsewhere"}},
        {"no context", menus().objectWithID(2)->contextsValue(), {none}},
        {"one launcher", menus().objectWithID(0)->launchersValue(), {dateLauncher}},
        {"no launcher", menus().objectWithID(1)->launchersValue(), {none}},
        {"palette of 5 buttons", palettes().objectWithID(0)->itemsValue(), {"Backup", "5"}},
        {"palette of one action", palettes().objectWithID(1)->itemsValue(), {"Open terminal"}},
        {"palette shown when active", palettes().objectWithID(0)->showActiveValue(),
            {QVEStrings::localized(QStringLiteral("Oui"), QStringLiteral("Yes"))}},
    };
    for (const auto &c : cases)
        for (const QString &part : c.contains)
            EXPECT_TRUE(c.text.contains(part)) << c.what << ": " << qPrintable(c.text);
    // One separator: a blank, then its label.
    EXPECT_EQ(menus().objectWithID(3)->itemsValue(), QStringLiteral(" \u00e9t\u00e9"));
    // Compared whole, unlike the table above: with a single context or launcher the text is the
    // bare name, with no count added.
    EXPECT_EQ(menus().objectWithID(1)->contextsValue(), QStringLiteral("Elsewhere"));
    EXPECT_EQ(menus().objectWithID(0)->launchersValue(), dateLauncher);

    EXPECT_EQ(menus().objectWithID(0)->itemsImageValue().size(), QSize(16, 16));
    EXPECT_FALSE(menus().objectWithID(3)->itemsImageValue().isNull()); // the separator image
    EXPECT_EQ(palettes().objectWithID(0)->imageValueWithSize(20).size(), QSize(20, 20));
}

// ---- Links ----

TEST_F(MenusPalettesTest, ItemsAndReferencesLinkOncePerReference)
{
    loadObjects(fixtureFolder(QStringLiteral("xml")));
    const auto main = menus().objectWithID(0);
    const auto tools = menus().objectWithID(1);
    const auto palette = palettes().objectWithID(0);
    const auto plain = QVEShortcutsManager::sharedManager().objectWithID(2);
    const auto hello = QVEActionsManager::sharedManager().actionWithID(1);
    const auto everywhere = QVEContextsManager::sharedManager().contextWithID(0);
    const auto hotKey = QVELaunchersManager::sharedManager().launcherWithID(0);

    EXPECT_EQ(usersOf(tools->linkedObjects(), main.get()), 1); // submenu of main
    EXPECT_EQ(usersOf(plain->linkedObjects(), main.get()), 1); // an inactive item links too
    EXPECT_EQ(usersOf(hotKey->linkedObjects(), palette.get()), 1); // an inactive reference links too
    EXPECT_EQ(usersOf(everywhere->linkedObjects(), main.get()), 1);

    // Links are counted per item, not per user: two items naming shortcut 2 make this menu appear
    // twice among its users, and emptying the list must remove both entries.
    const auto empty = menus().objectWithID(2);
    ASSERT_TRUE(empty->setItemsDictArray({shortcutItem(2), shortcutItem(2)}));
    EXPECT_EQ(usersOf(plain->linkedObjects(), empty.get()), 2);
    ASSERT_TRUE(empty->setItemsDictArray({}));
    EXPECT_EQ(usersOf(plain->linkedObjects(), empty.get()), 0);

    // A reference whose active flag differs is not the same reference.
    const QVariantList launchers = main->launchersDictArray();
    // The menu holds launcher 2 as active, so asking to replace an inactive reference to 2 finds
    // nothing and must leave the list as it was. The second call has the matching flag and moves
    // the link from launcher 2 to launcher 0.
    main->replaceLauncherDict(QVariantMap {{"cutlauncherID", 2}, {"cutlauncheractive", false}},
        QVariantMap {{"cutlauncherID", 0}, {"cutlauncheractive", true}});
    EXPECT_TRUE(sameValue(QVariant(main->launchersDictArray()), QVariant(launchers)));
    main->replaceLauncherDict(QVariantMap {{"cutlauncherID", 2}, {"cutlauncheractive", true}},
        QVariantMap {{"cutlauncherID", 0}, {"cutlauncheractive", true}});
    EXPECT_EQ(usersOf(hotKey->linkedObjects(), main.get()), 1);
    EXPECT_EQ(usersOf(QVELaunchersManager::sharedManager().launcherWithID(2)->linkedObjects(), main.get()), 0);

    // Every item of the replaced action changes, in menus and in palettes.
    ASSERT_TRUE(empty->setItemsDictArray({actionItem(1), shortcutItem(2), actionItem(1)}));
    const auto terminal = QVEActionsManager::sharedManager().actionWithID(0);
    // Taken as a baseline, because the check below is about the two links gained and not about the
    // total.
    const int before = usersOf(terminal->linkedObjects(), empty.get());
    empty->replaceActionDict(hello->dictValue(), terminal->dictValue());
    EXPECT_EQ(empty->indexOfActionWithDict(hello->dictValue(), 0), -1);
    // The second argument is the index where the search starts. The list is now terminal,
    // shortcut, terminal, so a search from 1 passes the shortcut and finds index 2.
    EXPECT_EQ(empty->indexOfActionWithDict(terminal->dictValue(), 1), 2);
    EXPECT_EQ(usersOf(hello->linkedObjects(), empty.get()), 0);
    EXPECT_EQ(usersOf(terminal->linkedObjects(), empty.get()), before + 2);

    // addAuxObjects: a context already there adds nothing, an action always adds an item.
    const auto elsewhere = QVEContextsManager::sharedManager().contextWithID(2);
    // Tools already refers to context 2, so its contexts stay at 1, while its items go from 2 to
    // 3. The palette likewise keeps 1 context and goes from 5 items to 6.
    tools->addAuxObjects({elsewhere.get(), terminal.get()});
    EXPECT_EQ(tools->contextsDictArray().size(), 1);
    EXPECT_EQ(tools->itemsDictArray().size(), 3);
    palette->addAuxObjects({everywhere.get(), hello.get()});
    EXPECT_EQ(palette->contextsDictArray().size(), 1);
    EXPECT_EQ(palette->itemsDictArray().size(), 6);

    // removeAuxObjects: the first item of the action only.
    palette->removeAuxObjects({hello.get()});
    // The added action was appended at index 5. Removing the earlier item for the same action
    // shifts it down to 4, and one link remains for the one item left.
    EXPECT_EQ(palette->indexOfActionWithDict(hello->dictValue(), 0), 4);
    EXPECT_EQ(usersOf(hello->linkedObjects(), palette.get()), 1);
}

// ---- Cascades ----

TEST_F(MenusPalettesTest, DeletingAMenuWithItsObjectsKeepsWhatOthersStillUse)
{
    loadObjects(fixtureFolder(QStringLiteral("xml")));
    auto &shortcuts = QVEShortcutsManager::sharedManager();
    // Adds to the loaded shortcuts rather than replacing them: shortcut 0 is still there below.
    // Shortcut 10 is made without any user, so the menu added next becomes its only one.
    shortcuts.setShortcuts({QVariantMap {{"cutID", 10}, {"cutname", "Solo"}, {"cutactions", QVariantList()},
        {"cutlaunchers", QVariantList()}, {"cutcontexts", QVariantList()}}});
    menus().addMenus({QVariantMap {{"menuID", 20}, {"menuname", "Holder"},
                         {"menuitems", QVariantList {shortcutItem(10), shortcutItem(0)}},
                         {"menucontexts", QVariantList()}, {"menulaunchers", QVariantList()}}},
        false, true);
    // Closes the undo step of the additions. Without it they could share a step with the deletion,
    // and the undo below would take back both.
    endEvent();
    const auto backup = shortcuts.objectWithID(0);

    // The third argument asks for the menu's objects to be deleted too. Each is then judged by its
    // remaining users, so 10 goes and 0 stays.
    menus().delMenusID({20}, true, true, false);
    endEvent();
    EXPECT_EQ(menus().objectWithID(20), nullptr);
    EXPECT_EQ(shortcuts.objectWithID(10), nullptr); // nothing else used it
    ASSERT_NE(shortcuts.objectWithID(0), nullptr); // the palette and main still use it
    EXPECT_EQ(menus().undoManager()->undoActionName(),
        QVEStrings::format(QStringLiteral("AnnulerSupprimerMenu"), QString(), {"Holder"}));

    // Undo gives the menu back, linked again, and the shortcut the cascade deleted in the same
    // step.
    ASSERT_TRUE(menus().undoManager()->undo());
    // Looked up again by ID, since the store gave null for it after the deletion. It must not
    // count as new: cancelling the editor of a new menu deletes the menu.
    const auto holder = menus().objectWithID(20);
    ASSERT_NE(holder, nullptr);
    EXPECT_FALSE(holder->isNew());
    EXPECT_EQ(usersOf(backup->linkedObjects(), holder.get()), 1);
    ASSERT_NE(shortcuts.objectWithID(10), nullptr);
}

TEST_F(MenusPalettesTest, DeletingAMenuTakesItsUnusedSubmenuAndLauncherAndUndoRelinksThem)
{
    loadObjects(fixtureFolder(QStringLiteral("xml")));
    // Tools is main's submenu: asked alone, it stays and the user is told why.
    menus().delMenusID({1}, true, true, false);
    ASSERT_NE(menus().objectWithID(1), nullptr);
    ASSERT_EQ(m_host->alerts.size(), 1);
    EXPECT_TRUE(m_host->alerts.first().contains("Tools"));
    // The second argument decides whether a refusal is shown. The deletion is refused as before,
    // but silently, so the count of alerts stays at 1.
    menus().delMenusID({1}, false, true, false);
    EXPECT_EQ(m_host->alerts.size(), 1);

    // Here the submenu can go, because the order of events matters: main leaves first and takes
    // its link with it, so Tools no longer has a user when its turn comes.
    menus().delMenusID({0}, false, true, false);
    endEvent();
    EXPECT_EQ(menus().objectWithID(0), nullptr);
    EXPECT_EQ(menus().objectWithID(1), nullptr); // its only user went
    EXPECT_EQ(QVELaunchersManager::sharedManager().launcherWithID(2), nullptr);
    EXPECT_NE(QVEContextsManager::sharedManager().contextWithID(1), nullptr); // contexts never go

    // One step gives both menus back, the submenu among main's users again.
    ASSERT_TRUE(menus().undoManager()->undo());
    const auto main = menus().objectWithID(0);
    const auto tools = menus().objectWithID(1);
    ASSERT_TRUE(main && tools);
    EXPECT_EQ(usersOf(tools->linkedObjects(), main.get()), 1);
    // The restored link protects Tools again, just as before the deletion; false asks for the
    // answer without an alert.
    EXPECT_FALSE(tools->canDeleteWithMessage(false));
}

TEST_F(MenusPalettesTest, DeletingAPaletteWithItsObjectsNeverTakesLaunchersOrContexts)
{
    loadObjects(fixtureFolder(QStringLiteral("xml")));
    auto &actions = QVEActionsManager::sharedManager();
    // Action 30 will be used by palette 9 alone, while action 1 has other users in the loaded
    // files. The pair lets one deletion show both outcomes.
    actions.setActions({QVariantMap {{"actionID", 30}, {"actionclass", "FixtureMissingShortcut"},
        {"actionname", "Only here"}, {"actiondata", QVariantMap {{"Action", 1}}}}});
    palettes().addPalettes(
        {QVariantMap {{"paletteID", 9}, {"palettename", "P"},
            {"paletteitems",
                QVariantList {QVPalette::newItemDictWithActionDict({{"actionID", 30}}),
                    QVPalette::newItemDictWithActionDict({{"actionID", 1}})}},
            {"palettelaunchers", QVariantList {QVariantMap {{"cutlauncherID", 2}, {"cutlauncheractive", true}}}},
            {"palettecontexts", QVariantList()}}},
        false, true);
    endEvent();
    palettes().delPalettesID({9}, false, false);
    EXPECT_NE(actions.actionWithID(30), nullptr); // aux NO: only the palette goes
    // Brings palette 9 back so that it can be deleted a second time, now with its objects. The
    // endEvent() that follows keeps the undo apart from that second deletion.
    ASSERT_TRUE(palettes().undoManager()->undo());
    endEvent();

    palettes().delPalettesID({9}, true, false);
    EXPECT_EQ(actions.actionWithID(30), nullptr);
    EXPECT_NE(actions.actionWithID(1), nullptr); // main and a shortcut use it
    EXPECT_NE(QVELaunchersManager::sharedManager().launcherWithID(2), nullptr);
}

// ---- Cycles ----

TEST_F(MenusPalettesTest, SubmenuCyclesOfAnyLengthAreRefused)
{
    loadObjects(fixtureFolder(QStringLiteral("xml")));
    // Builds an empty menu, so the submenu links in this test are just those it sets itself.
    const auto made = [](quint32 id) {
        return QVariantMap {{"menuID", id}, {"menuname", QStringLiteral("M%1").arg(id)}, {"menuitems", QVariantList()},
            {"menucontexts", QVariantList()}};
    };
    menus().addMenus({made(40), made(41), made(42)}, false, true);
    endEvent();
    const auto a = menus().objectWithID(40);
    const auto b = menus().objectWithID(41);
    const auto c = menus().objectWithID(42);
    // length is the number of menus in the loop that would be closed: 40 into itself, then 40, 41
    // and back, then 40, 41, 42 and back. closing is the last menu of the chain, the one asked to
    // take target as its submenu.
    const struct
    {
        int length;
        std::shared_ptr<QVMenu> closing;
        quint32 target;
    } cases[] = {
        {1, a, 40},
        {2, b, 40},
        {3, c, 40},
    };
    // The chain 40 -> 41 -> 42 is allowed; each step that would lead back to 40 is not.
    ASSERT_TRUE(a->setItemsDictArray({submenuItem(41)}));
    for (const auto &step : cases) {
        // The link from 41 to 42 is added just before the third case, so 41 is still empty when
        // the second one tries to close the loop on it.
        if (step.length == 3) {
            ASSERT_TRUE(b->setItemsDictArray({submenuItem(42)}));
        }
        const QVariantList before = step.closing->itemsDictArray();
        EXPECT_FALSE(step.closing->canContainMenuID(step.target)) << "length " << step.length;
        // The refusal must cover the whole assignment: the previous items stay as they were, and
        // menu 40 gains no link from the menu that was refused.
        EXPECT_FALSE(step.closing->setItemsDictArray(before + QVariantList {submenuItem(step.target)}))
            << "length " << step.length;
        EXPECT_TRUE(sameValue(QVariant(step.closing->itemsDictArray()), QVariant(before)));
        EXPECT_EQ(usersOf(a->linkedObjects(), step.closing.get()), 0);
    }
    // Menu 1 does not lead to 42, so it may be added: being part of a chain does not by itself
    // prevent new submenus.
    EXPECT_TRUE(c->canContainMenuID(1));
    EXPECT_TRUE(a->canContainMenuID(42)); // a second way down is no cycle
}

TEST_F(MenusPalettesTest, AFileWithASubmenuCycleStillLoadsPreviewsAndDeletes)
{
    loadObjects(fixtureFolder(QStringLiteral("xml")));
    // Must exist before setMenus(), as the warning is logged while the two menus are being stored.
    // Unlike setItemsDictArray(), which refuses a cycle, this path accepts it and reports it.
    LogCapture log;
    menus().setMenus({QVariantMap {{"menuID", 50}, {"menuname", "Ping"}, {"menuitems", QVariantList {submenuItem(51)}},
                          {"menucontexts", QVariantList()}},
        QVariantMap {{"menuID", 51}, {"menuname", "Pong"}, {"menuitems", QVariantList {submenuItem(50)}},
            {"menucontexts", QVariantList()}}});
    EXPECT_TRUE(log.contains(QStringLiteral("leads back to itself")));
    // The caller owns the returned QMenu. Getting one back at all shows that following 50 to 51
    // and back to 50 comes to an end.
    std::unique_ptr<QMenu> preview(menus().objectWithID(50)->menuValue());
    ASSERT_NE(preview, nullptr);
    // Items can still be dropped from such a menu, and actions it holds re-pointed.
    const auto ping = menus().objectWithID(50);
    const auto hello = QVEActionsManager::sharedManager().actionWithID(1);
    const auto terminal = QVEActionsManager::sharedManager().actionWithID(0);
    // The new list still contains the submenu item that closes the cycle, and is accepted all the
    // same because it adds just an action.
    ASSERT_TRUE(ping->setItemsDictArray(ping->itemsDictArray() + QVariantList {actionItem(1)}));
    ping->replaceActionDict(hello->dictValue(), terminal->dictValue());
    // Index 0 is the submenu item, so the re-pointed action is found at 1. Removing it afterwards
    // leaves that submenu item alone, hence the size of 1.
    EXPECT_EQ(ping->indexOfActionWithDict(terminal->dictValue(), 0), 1);
    ping->removeAuxObjects({terminal.get()});
    EXPECT_EQ(ping->itemsDictArray().size(), 1);
    menus().delMenusID({50, 51}, false, true, false); // each is used by the other: both stay
    // The 4 loaded menus plus Ping and Pong.
    EXPECT_EQ(menus().allMenusArray().size(), 6u);
}

// ---- Editing windows and deletions elsewhere ----

TEST_F(MenusPalettesTest, DeletingAnObjectUsedByAnOpenEditorEndsAndSettlesTheLinks)
{
    loadObjects(fixtureFolder(QStringLiteral("xml")));
    auto &actions = QVEActionsManager::sharedManager();
    auto &contexts = QVEContextsManager::sharedManager();
    // From here until releaseEditor() both objects are held by recording editors, which changes
    // how they react to outside edits and to deletions of what they use.
    menus().editObjectsID({0});
    palettes().editObjectsID({0});
    ASSERT_EQ(m_menuEditors.size(), 1u);
    const auto main = menus().objectWithID(0);
    const auto palette = palettes().objectWithID(0);
    // While the window is open the lists are the window's: the contexts outline changes nothing.
    const auto everywhere = contexts.contextWithID(0);
    const auto elsewhere = contexts.contextWithID(2);
    main->addAuxObjects({elsewhere.get()});
    main->removeAuxObjects({everywhere.get()});
    palette->removeAuxObjects({everywhere.get()});
    // Main keeps its 2 contexts: neither the addition of elsewhere nor the removal of everywhere
    // took effect. The palette keeps its single one for the same reason.
    EXPECT_EQ(main->contextsDictArray().size(), 2);
    EXPECT_EQ(palette->contextsDictArray().size(), 1);

    // "Supprimer" deletes a used action and a used context: each deletion ends, and the open
    // editors' objects keep their references until their windows close.
    m_host->answer = QVHostServices::AlertFirstButton;
    auto &launchers = QVELaunchersManager::sharedManager();
    actions.delActionsID({1}, true, false);
    contexts.delContextsID({1}, false);
    launchers.delLaunchersID({2}, true, false);
    // Closes the undo steps of the three deletions before they are examined and undone.
    endEvent();
    ASSERT_EQ(launchers.launcherWithID(2), nullptr);
    // The reference outlives its target: the dictionary still names launcher 2 although the store
    // no longer has it. That is what allows the link to be rebuilt after the undo.
    EXPECT_EQ(main->launchersDictArray().size(), 1);
    ASSERT_EQ(actions.actionWithID(1), nullptr);
    ASSERT_EQ(contexts.contextWithID(1), nullptr);
    // A dictionary holding nothing but the ID is enough to find the item, which matters here
    // because the action itself is gone.
    EXPECT_GE(main->indexOfActionWithDict({{"actionID", 1}}, 0), 0);
    EXPECT_EQ(main->contextsDictArray().size(), 2);

    // Undo brings them back while the windows are open, without the menu among their users...
    ASSERT_TRUE(contexts.undoManager()->undo());
    ASSERT_TRUE(actions.undoManager()->undo());
    ASSERT_TRUE(launchers.undoManager()->undo());
    ASSERT_NE(launchers.launcherWithID(2), nullptr);
    EXPECT_EQ(usersOf(launchers.launcherWithID(2)->linkedObjects(), main.get()), 1);
    const auto hello = actions.actionWithID(1);
    ASSERT_NE(hello, nullptr);
    // ... and the stores settle the links: one per reference again.
    EXPECT_EQ(usersOf(hello->linkedObjects(), main.get()), 1);
    EXPECT_EQ(usersOf(hello->linkedObjects(), palette.get()), 1);
    EXPECT_EQ(usersOf(contexts.contextWithID(1)->linkedObjects(), main.get()), 1);

    // Closing the windows keeps exactly one entry per reference.
    main->releaseEditor();
    palette->releaseEditor();
    EXPECT_EQ(usersOf(hello->linkedObjects(), main.get()), 1);
    EXPECT_EQ(usersOf(hello->linkedObjects(), palette.get()), 1);
}

TEST_F(MenusPalettesTest, DeletingAnOpenMenuClosesItsEditorWithoutWritingBack)
{
    loadObjects(fixtureFolder(QStringLiteral("xml")));
    menus().editObjectsID({3});
    palettes().editObjectsID({1});
    // The second request reuses the open editor, so the factory is not called again: still one
    // recorder, with one call to makeFront().
    menus().editObjectsID({3}); // already open: brought to the front
    ASSERT_EQ(m_menuEditors.size(), 1u);
    EXPECT_EQ(m_menuEditors.front()->fronts, 1);
    // Deleting an open object must end its editing through abortEditing(), and the exact count of
    // 1 would reveal a repeated call. The menu must then be gone from the store, not put back by
    // its closing editor.
    menus().delMenusID({3}, true, false, false);
    palettes().delPalettesID({1}, true, false);
    EXPECT_EQ(m_menuEditors.front()->aborts, 1);
    EXPECT_EQ(m_paletteEditors.front()->aborts, 1);
    EXPECT_EQ(menus().objectWithID(3), nullptr);
}

} // namespace
} // namespace qova::test
