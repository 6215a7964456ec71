// Engine menus in process: the object files read through the engine's stores (contexts,
// launchers on the fake hot-key backend, shortcuts, menus), then the built menus, their
// submenus, their activation by contexts and their items in the tray.
#include "QVContextsManager.h"
#include "QVEngineHooks.h"
#include "QVEngineStores.h"
#include "QVKeyCueLink.h"
#include "QVLauncher.h"
#include "QVLaunchersManager.h"
#include "QVMenu.h"
#include "QVMenusManager.h"
#include "QVRunnerInstall.h"
#include "QVShortcut.h"
#include "QVShortcutsManager.h"
#include "QVStatusItem.h"
#include "QVStatusItemManager.h"
#include "support/LogCapture.h"

#include <ClassRegistry.h>
#include <KeyCode.h>
#include <KeyText.h>
#include <NotificationCenter.h>
#include <QVAction.h>
#include <QVActionClass.h>
#include <testing/FakeHotKeyBackend.h>

#include <QAction>
#include <QBuffer>
#include <QCoreApplication>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace qova;
using namespace std::chrono_literals;

namespace {

// Type 0 gets empty parameters; other types name the application they follow. For example
// contextDict(7, 3, "Editor") is the context that the launch and end of Editor switch on and off.
QVariantMap contextDict(quint32 id, int type, const QString &app = {})
{
    QVariantMap params;
    if (type != 0)
        params.insert("contextactivatedapplication", app);
    return {{"contextID", id}, {"contextname", QString("context %1").arg(id)}, {"contexttype", type},
        {"contextparams", params}, {"contextrules", QVariantList()}};
}

// The key code already combines modifier flags and key, such as kCommand | M, in one integer. The
// zero delay and false flags ask for a plain press without repeat.
QVariantMap hotKeyLauncher(quint32 id, int keycode)
{
    return {{"launcherID", id}, {"launchertype", QVLauncher::HotKey},
        {"launcherparams",
            QVariantMap {{"launcherkeycode", keycode}, {"launcherkeyrelease", false}, {"launcherkeyrepeat", false},
                {"launcherkeyrepeatdelay", 0.0}}}};
}

// Builds a list of references by ID, each marked active. The caller gives the key names, so
// launchers and contexts share it: refs("cutcontextID", "cutcontextactive", {0}) gives one map
// with ID 0 and true.
QVariantList refs(const char *idKey, const char *activeKey, const QList<quint32> &ids)
{
    QVariantList list;
    for (quint32 id : ids)
        list.append(QVariantMap {{idKey, id}, {activeKey, true}});
    return list;
}

// The shortcut has no actions, so a run has nothing to carry out and ends by itself. It is tied to
// context 0, which read() activates last.
QVariantMap shortcutDict(quint32 id, const QString &name, const QList<quint32> &launchers = {})
{
    return {{"cutID", id}, {"cutname", name}, {"cutactions", QVariantList()},
        {"cutlaunchers", refs("cutlauncherID", "cutlauncheractive", launchers)},
        {"cutcontexts", refs("cutcontextID", "cutcontextactive", {0})},
        {"cutrunparams", QVariantMap {{"runrepeatnum", 0}, {"runrepeatpause", 0.0}}}};
}

// The type decides which parameter key the item carries: 0 a separator label, 1 a shortcut ID, 2
// an action ID, 3 a menu ID. The wrappers below keep each type and its key together.
QVariantMap item(int type, const char *key, const QVariant &value, bool active = true)
{
    return {{"menuitemtype", type}, {"menuitemactive", active}, {"menuitemparams", QVariantMap {{key, value}}}};
}
QVariantMap shortcutItem(quint32 id, bool active = true)
{
    return item(1, "menuitemshortcutID", id, active);
}
QVariantMap actionItem(quint32 id)
{
    return item(2, "menuitemactionID", id);
}
QVariantMap submenuItem(quint32 id)
{
    return item(3, "menuitemmenuID", id);
}
QVariantMap separatorItem(const QString &label = {})
{
    return item(0, "menuitemseparatorlabel", label);
}

// Encodes a red square in memory, so the image goes into the dictionary as bytes, the form in
// which "menuimage" is passed.
QByteArray tiffOf(int size)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "TIFF");
    return data;
}

// Tests fill this by position, so the field order is part of its use: {1, "Bar", items, {7, 8},
// {60}, true} sets contexts, launchers and inBar. A new field belongs at the end, with a default,
// or the existing initialisers would change meaning.
struct MenuSpec
{
    quint32 id;
    QString name;
    QVariantList items;
    QList<quint32> contexts = {0};
    QList<quint32> launchers = {};
    bool inBar = false;
    bool showImage = false;
    bool showCombo = false;
    QByteArray image = {};
    bool nameInBar = true;
    bool imageInBar = true;
};

// The references inside "menulaunchers" and "menucontexts" use the same "cut..." keys as those of
// a shortcut; only the outer keys differ.
QVariantMap menuDict(const MenuSpec &spec)
{
    return {{"menuID", spec.id}, {"menuname", spec.name}, {"menuimage", spec.image}, {"menuinbar", spec.inBar},
        {"menuimageinbar", spec.imageInBar}, {"menunameinbar", spec.nameInBar}, {"menushowimage", spec.showImage},
        {"menushowcombo", spec.showCombo}, {"menuitems", spec.items},
        {"menulaunchers", refs("cutlauncherID", "cutlauncheractive", spec.launchers)},
        {"menucontexts", refs("cutcontextID", "cutcontextactive", spec.contexts)}};
}

// An action that shows a submenu of choices in engine menus, as the location and recent-document
// actions do: the choices are read anew each time the menu opens.
class ChoicesAction : public QVAction
{
public:
    // Static, because the tests describe the action by a dictionary and hold no instance of it.
    // The values outlive a test, so a test that uses them sets or clears both lists first.
    static inline QStringList s_choices;
    static inline QStringList s_chosen;
    // Each call builds the submenu from the current s_choices. An entry's tag is its index in the
    // list, and the first entry is checked.
    std::optional<MenuItemSubmenu> validateMenuItem() override
    {
        MenuItemSubmenu submenu;
        for (qsizetype i = 0; i < s_choices.size(); ++i) {
            QVHostServices::FloatingMenuItem item;
            item.title = s_choices.at(i);
            item.tag = int(i);
            item.checked = i == 0;
            submenu.items.append(item);
        }
        // The list is captured by copy, so a tag is looked up in the choices that were shown, even
        // if s_choices has changed since. With {"Home", "Office"}, tag 1 records "Office".
        submenu.choose = [choices = s_choices](int tag) {
            s_chosen.append(choices.value(tag));
        };
        return submenu;
    }
};

QVariantMap choicesActionDict(quint32 id)
{
    // The static initialiser registers the class once per process. It runs while the arguments of
    // read() are being built, so the class name is known before the store gets the dictionary.
    static const bool registered = [] {
        ClassRegistry::shared().registerClass(std::make_shared<QVActionClassOf<ChoicesAction>>("ChoicesShortcut"));
        return true;
    }();
    Q_UNUSED(registered);
    return {{"actionclass", "ChoicesShortcut"}, {"actionID", id}, {"actionname", "Places & more"},
        {"actiondata", QVariantMap {{"Action", 2}}}};
}

// The combination of launcher 50, which read() gives to shortcut 1. Tests use the same value to
// work out the expected key text.
constexpr int kCommandOptionK = KeyFlag::kCommand | KeyFlag::kOption | VirtualKey::K;

class Menus : public ::testing::Test
{
protected:
    // gtest may set up the suite again when tests are repeated, so the flag keeps the installation
    // in the engine to once per process.
    static void SetUpTestSuite()
    {
        static bool installed = false;
        if (!installed) {
            installed = true;
            QVLaunchersManager::installInEngine(nullptr, nullptr);
            QVRunnerInstall::installInEngine();
            QVContextsManager::installInEngine();
            QVMenusManager::installInEngine();
        }
        // The tray items are followed here without a desktop tray.
        QVStatusItemManager::sharedManager().setBackendFactory([](QVStatusItem &) { return nullptr; });
    }
    // Every test starts with new launcher and context managers. The launcher manager shares
    // m_backend with the fixture, so a test can ask which combinations are grabbed without
    // touching real hot keys.
    void SetUp() override
    {
        QVLaunchersManager::Services services;
        services.hotKeys = m_backend;
        QVLaunchersManager::installShared(std::make_shared<QVLaunchersManager>(std::move(services)));
        QVContextsManager::installShared(std::make_shared<QVContextsManager>());
    }
    // Order matters: running shortcuts are waited for before the stores drop them, and
    // verifyItems() comes after the reset so that tray items of menus now gone do not reach the
    // next test. The managers go last, as the steps before may still use them.
    void TearDown() override
    {
        for (const auto &shortcut : QVShortcutsManager::sharedManager().shortcutsArray())
            shortcut->waitUntilIdle(5s);
        QVEngineStores::current().resetAll();
        QVEngineHooks::shared().statusItems->verifyItems();
        QVContextsManager::installShared(nullptr);
        QVLaunchersManager::installShared(nullptr);
    }

    // A reading of the object files as the engine makes it.
    void read(const QList<MenuSpec> &menus, const QVariantList &contexts = {contextDict(0, 0)},
        const QVariantList &actions = {})
    {
        // The stores are filled so that what is referred to by ID comes first: actions, contexts
        // and launchers before the shortcuts, and all of these before the menus. Calling read()
        // again in a test acts as a reload.
        QVEngineStores &stores = QVEngineStores::current();
        stores.resetAll();
        stores.setActions(actions);
        stores.setContexts(contexts);
        // Launcher 50 belongs to shortcut "Alpha", while "Beta" has none. Launcher 60 is free for
        // the menus under test.
        stores.setLaunchers(
            {hotKeyLauncher(50, kCommandOptionK), hotKeyLauncher(60, KeyFlag::kCommand | VirtualKey::M)});
        stores.setShortcuts({shortcutDict(1, "Alpha", {50}), shortcutDict(2, "Beta")});
        QVariantList dicts;
        for (const MenuSpec &spec : menus)
            dicts.append(menuDict(spec));
        stores.setMenus(dicts);
        stores.setPalettes({});
        NotificationCenter::defaultCenter().post("EndInitNotification", {});
        // Comes last, when the objects are all in place: it activates what is tied to context 0,
        // the default of MenuSpec.
        QVEngineHooks::shared().contexts->activateUniversalContext();
    }

    // Ask only for IDs that the last read() defined: EXPECT_TRUE records a missing menu but does
    // not end the test.
    static QVMenu &menu(quint32 id)
    {
        QVMenu *found = QVMenusManager::sharedManager().menuWithID(id);
        EXPECT_TRUE(found);
        return *found;
    }
    // Real separators become "---" whatever their text. A separator item with a label therefore
    // shows up under its own text, which tells the two kinds apart.
    static QStringList texts(const QMenu *menu)
    {
        QStringList list;
        for (const QAction *action : menu->actions())
            list << (action->isSeparator() ? QStringLiteral("---") : action->text());
        return list;
    }

    std::shared_ptr<FakeHotKeyBackend> m_backend = std::make_shared<FakeHotKeyBackend>();
};

} // namespace

TEST_F(Menus, ItemsOfEveryTypeInOrder)
{
    // Capturing starts before read(), so messages logged while the menus are read and built are
    // included.
    test::LogCapture log;
    read({{1, "Main",
              {separatorItem("Tools"), shortcutItem(1), shortcutItem(2, false), separatorItem(), actionItem(77),
                  shortcutItem(99), submenuItem(2), submenuItem(42), item(9, "x", 1)},
              {0}, {}, false, false, false, tiffOf(48)},
        {2, "Sub", {shortcutItem(2)}}});

    const QVMenu &main = menu(1);
    // Nine items give seven entries. The inactive shortcut 2 and the unknown type 9 are left out,
    // while missing targets keep a placeholder: action 77 becomes "bad name", shortcut 99 "bad
    // shortcut name" and menu 42 "menu".
    EXPECT_EQ(texts(main.menuValue()),
        (QStringList {"Tools", "Alpha", "---", "bad name", "bad shortcut name", "Sub", "menu"}));
    const QList<QAction *> actions = main.menuValue()->actions();
    EXPECT_FALSE(actions[0]->isEnabled()) << "a label cannot be chosen";
    EXPECT_EQ(actions[5]->menu(), menu(2).menuValue());
    EXPECT_EQ(actions[6]->menu(), nullptr);
    EXPECT_TRUE(log.contains("menuTitleString = nil, kQVMenuItemTypeAction"));
    EXPECT_TRUE(log.contains("menuTitleString = nil, kQVMenuItemTypeShortcut"));

    // Choosing a "bad name" item does nothing.
    actions[3]->trigger();
    actions[4]->trigger();

    // A 48-point image is kept at 32; no image data gives the default image.
    EXPECT_EQ(main.imageValue().size(), QSize(32, 32));
    EXPECT_EQ(menu(2).imageValue().size(), QSize(32, 32));
    EXPECT_EQ(menu(2).imageValue(), QVMenu::defaultIcon().scaled(32, 32));
    EXPECT_EQ(main.launchableKind(), QVLaunchable::LaunchableKind::Menu);
}

TEST_F(Menus, ImagesAndKeyCombinations)
{
    read({{1, "Combo", {shortcutItem(1), shortcutItem(2), separatorItem("Label"), submenuItem(2)}, {0}, {}, false, true,
              true},
        {2, "Plain", {shortcutItem(1)}}});
    const QList<QAction *> combo = menu(1).menuValue()->actions();
    // The expected text comes from the same conversion the engine offers, so the test spells out
    // no key names. The check that it is not empty keeps a bare tab from passing below.
    const QString keys = KeyText::shared().keystrokeStringWithKeycode(kCommandOptionK);
    ASSERT_FALSE(keys.isEmpty());
    // QMenu draws the text after a tab in the shortcut column, so the combination is part of the
    // action's text.
    EXPECT_EQ(combo[0]->text(), "Alpha\t" + keys);
    EXPECT_EQ(combo[1]->text(), "Beta") << "a shortcut without hot key shows no combination";
    EXPECT_FALSE(combo[2]->icon().isNull()) << "labels line up with the images";
    EXPECT_EQ(combo[3]->text(), "Plain");
    EXPECT_FALSE(combo[3]->icon().isNull());
    // Menu 2 holds the same shortcut but has both options off, so neither the combination nor an
    // icon may appear.
    EXPECT_EQ(menu(2).menuValue()->actions()[0]->text(), "Alpha");
    EXPECT_TRUE(menu(2).menuValue()->actions()[0]->icon().isNull());
}

TEST_F(Menus, SubmenuCyclesEndAndAreLogged)
{
    test::LogCapture log;
    // Menus 1, 2 and 3 form a ring and menu 4 contains itself. Menu 4 also points to menu 1, which
    // is allowed, since nothing in the ring leads back to 4.
    read({{1, "A", {submenuItem(2)}}, {2, "B", {submenuItem(3)}}, {3, "C", {submenuItem(1)}},
        {4, "Self", {submenuItem(4), submenuItem(1)}}});
    EXPECT_EQ(menu(1).menuValue()->actions()[0]->menu(), menu(2).menuValue());
    EXPECT_EQ(menu(2).menuValue()->actions()[0]->menu(), menu(3).menuValue());
    // The link that would close A > B > C > A stays a plain item.
    QAction *closing = menu(3).menuValue()->actions()[0];
    EXPECT_EQ(closing->menu(), nullptr);
    EXPECT_EQ(closing->text(), "A");
    EXPECT_FALSE(closing->isEnabled());
    // The logged path starts at the menu holding the refused link and follows the submenus until
    // that menu comes up again: C, then A, B and C.
    EXPECT_TRUE(log.contains("'C' (3) > 'A' (1) > 'B' (2) > 'C' (3)")) << log.lines().join('\n').toStdString();
    EXPECT_EQ(menu(4).menuValue()->actions()[0]->menu(), nullptr);
    EXPECT_EQ(menu(4).menuValue()->actions()[1]->menu(), menu(1).menuValue());
    EXPECT_TRUE(log.contains("'Self' (4) > 'Self' (4)"));
}

TEST_F(Menus, ActivationByTwoContextsAndTheTrayItem)
{
    // Menu 1 is tied to contexts 7 and 8 and to launcher 60, and is in the bar. Menu 2 shares
    // context 7 but is not in the bar, so its activation must add no tray item.
    read({{1, "Bar", {shortcutItem(1), shortcutItem(2)}, {7, 8}, {60}, true},
             {2, "Hidden", {shortcutItem(1)}, {7}, {}, false}},
        {contextDict(0, 0), contextDict(7, 3, "Editor"), contextDict(8, 3, "Mail")});
    auto &items = QVStatusItemManager::sharedManager();
    // The same combination as launcher 60 in read(); the two have to stay equal for the grab
    // checks to mean anything.
    const int menuKey = KeyFlag::kCommand | VirtualKey::M;
    EXPECT_FALSE(menu(1).isActive());
    EXPECT_FALSE(m_backend->isGrabbed(menuKey));
    EXPECT_TRUE(items.itemIDs().isEmpty());

    auto post = [](const char *name, const QString &app) {
        NotificationCenter::defaultCenter().post(name, {{"AppPathName", app}});
    };
    post("AfterLaunchAppNotifcation", "/usr/bin/Editor");
    post("AfterLaunchAppNotifcation", "/usr/bin/Mail");
    // Activations are counted: Editor makes it 1 and Mail 2. The key is grabbed and the tray item
    // exists while the count is above zero.
    EXPECT_EQ(menu(1).activatedCount(), 2);
    EXPECT_TRUE(m_backend->isGrabbed(menuKey));
    EXPECT_EQ(items.itemIDs(), (QList<quint32> {1})) << "one item for two activations; none for a menu not in the bar";
    QVStatusItem *item = items.statusItemForID(1);
    EXPECT_EQ(item->menu(), menu(1).menuValue());
    EXPECT_EQ(item->title(), "Bar");
    EXPECT_EQ(item->image().size(), QSize(16, 16));

    // With Editor gone one activation is left, so menu and item stay. The end of Mail takes away
    // the last one, and with it the key and the item.
    post("AfterTerminateAppNotifcation", "/usr/bin/Editor");
    EXPECT_TRUE(menu(1).isActive());
    EXPECT_EQ(items.itemIDs(), (QList<quint32> {1}));
    post("AfterTerminateAppNotifcation", "/usr/bin/Mail");
    EXPECT_FALSE(menu(1).isActive());
    EXPECT_FALSE(m_backend->isGrabbed(menuKey));
    EXPECT_TRUE(items.itemIDs().isEmpty());
}

TEST_F(Menus, SingleItemButtonRunsItsShortcut)
{
    // In the bar with one shortcut, and with both name and image switched off. Such an item
    // carries the action itself instead of a menu, and its tooltip takes the shortcut's name.
    read({{1, "One", {shortcutItem(2)}, {0}, {}, true, false, false, {}, false, false}});
    QVStatusItem *item = QVStatusItemManager::sharedManager().statusItemForID(1);
    ASSERT_TRUE(item->singleAction());
    EXPECT_EQ(item->menu(), nullptr);
    EXPECT_EQ(item->toolTip(), "Beta");
    EXPECT_TRUE(item->title().isEmpty());
    EXPECT_TRUE(item->image().isNull());
    auto beta = QVShortcutsManager::sharedManager().shortcutWithID(2);
    // The count is compared with its value before the click and polled, because the run may finish
    // after activate() has returned.
    const int before = beta->finishedRuns();
    item->activate();
    EXPECT_TRUE(QTest::qWaitFor([&] { return beta->finishedRuns() == before + 1; }, 5000));
}

TEST_F(Menus, ReloadKeepsTheItemsOfMenusStillInTheBar)
{
    read({{1, "Stays", {shortcutItem(1), shortcutItem(2)}, {0}, {}, true},
        {2, "Leaves", {shortcutItem(1), shortcutItem(2)}, {0}, {}, true}});
    auto &items = QVStatusItemManager::sharedManager();
    ASSERT_EQ(items.itemIDs(), (QList<quint32> {1, 2}));
    // The pointer is kept over the reload to show that the tray item is the same object afterwards
    // and not a new one with the same ID.
    QVStatusItem *kept = items.statusItemForID(1);

    read({{1, "Stays renamed", {shortcutItem(1), shortcutItem(2)}, {0}, {}, true},
        {2, "Leaves", {shortcutItem(1)}, {0}, {}, false}});
    // Brings the tray in line with the menus just read: item 2 is gone because its menu left the
    // bar, while item 1 now holds the new menu and title.
    QVEngineHooks::shared().statusItems->verifyItems();
    EXPECT_EQ(items.itemIDs(), (QList<quint32> {1}));
    EXPECT_EQ(items.statusItemForID(1), kept);
    EXPECT_EQ(kept->menu(), menu(1).menuValue());
    EXPECT_EQ(kept->title(), "Stays renamed");
}

TEST_F(Menus, ActivationFromAnotherThreadReachesTheTrayOnTheMainThread)
{
    // Context 9 has type 0 and names no application, and nothing here activates it, so the menu
    // stays inactive until the worker does so.
    read({{1, "Bar", {shortcutItem(1), shortcutItem(2)}, {9}, {}, true}}, {contextDict(0, 0), contextDict(9, 0)});
    auto &items = QVStatusItemManager::sharedManager();
    EXPECT_TRUE(items.itemIDs().isEmpty());
    std::thread worker([] { menu(1).setObjectActivated(true); });
    // Joining runs no events on the main thread, so whatever the worker handed over is still
    // waiting at the next check. The poll after it lets the main thread create the item.
    worker.join();
    EXPECT_TRUE(items.itemIDs().isEmpty()) << "nothing touched on the worker";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !items.itemIDs().isEmpty(); }, 5000));
    EXPECT_EQ(items.statusItemForID(1)->thread(), QCoreApplication::instance()->thread());
}

TEST_F(Menus, ActiveMenusOnHotKeysAreInTheKeyboardHelpList)
{
    // Both menus use launcher 60, but context 9 waits for Editor, which is not started here.
    // Filtering by key code leaves out other entries, such as that of "Alpha".
    read({{1, "Tools", {shortcutItem(1)}, {0}, {60}}, {2, "Elsewhere", {shortcutItem(1)}, {9}, {60}}},
        {contextDict(0, 0), contextDict(9, 3, "Editor")});
    QStringList names;
    for (const QVariant &entry : QVKeyCueLink::shortCutList(QVLaunchersManager::shared())) {
        const QVariantMap map = entry.toMap();
        if (map.value("keycode").toInt() == (KeyFlag::kCommand | VirtualKey::M))
            names << map.value("name").toString();
    }
    EXPECT_EQ(names, (QStringList {"Tools"})) << "an inactive menu is not listed";
}

TEST_F(Menus, ActionsWithChoicesShowThemAsASubmenuFilledWhenTheMenuOpens)
{
    ChoicesAction::s_choices = {"Home", "Office"};
    ChoicesAction::s_chosen.clear();
    read({{1, "Places", {actionItem(7), shortcutItem(1)}}}, {contextDict(0, 0)}, {choicesActionDict(7)});
    QMenu *main = menu(1).menuValue();
    // Emitting the signal by hand stands for opening the menu, which is when the submenu is
    // filled.
    Q_EMIT main->aboutToShow();
    // value(0) gives null for an empty list, so the ASSERT below can report a missing entry
    // instead of reading out of range.
    QAction *places = main->actions().value(0);
    ASSERT_TRUE(places && places->menu());
    EXPECT_EQ(places->text(), "Places && more") << "\"&\" is shown as written";
    EXPECT_EQ(texts(places->menu()), (QStringList {"Home", "Office"}));
    EXPECT_TRUE(places->menu()->actions().value(0)->isChecked());

    // Opened again with the same choices: the same entries (a tray host chooses by them).
    QMenu *shown = places->menu();
    Q_EMIT main->aboutToShow();
    EXPECT_EQ(places->menu(), shown);
    shown->actions().value(1)->trigger();
    EXPECT_EQ(ChoicesAction::s_chosen, QStringList {"Office"});
    ChoicesAction::s_chosen.clear();

    // The list changed: the next opening shows it; choosing hands the choice to the action.
    ChoicesAction::s_choices = {"Home", "Office", "Train"};
    Q_EMIT main->aboutToShow();
    // The submenu is asked for again through the action, not through the pointer saved earlier, so
    // the check holds even if the change brought a new QMenu.
    ASSERT_EQ(texts(places->menu()), (QStringList {"Home", "Office", "Train"}));
    places->menu()->actions().value(2)->trigger();
    EXPECT_EQ(ChoicesAction::s_chosen, QStringList {"Train"});

    // No choices: an empty submenu.
    ChoicesAction::s_choices.clear();
    Q_EMIT main->aboutToShow();
    ASSERT_TRUE(places->menu());
    EXPECT_TRUE(places->menu()->actions().isEmpty());
}
