// Menus end to end: the engine started from (a copy of) its bundle on a private X server and bus.
// A hot key pops a menu up at the pointer and keys choose its items; in-bar menus appear in a
// stand-in tray host while their context is active, and follow a reload of the object files.
#include "../engine/EngineEndToEnd.h"
#include "../workspace_apps/TestApplication.h"
#include "../workspace_apps/WindowManagerDouble.h"
#include "TrayHost.h"

#include <DistributedNotificationCenter.h>
#include <KeyCode.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QTest>

#include <gtest/gtest.h>

#include "../engine/XTestKeyboard.h" // last: Xlib's macros
#include "MenuObjects.h"

using namespace qova;
using namespace qova::test;

namespace {

constexpr int kCtrlAlt = KeyFlag::kControl | KeyFlag::kOption;
constexpr int kRunning = 3;

class MenusEndToEnd : public EngineEndToEnd
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_keyboard.isValid());
        ASSERT_TRUE(m_wm.isValid());
        EngineEndToEnd::SetUp();
    }

    QVariantList menusOf(bool oneInBar) const
    {
        return {
            menu(1, "Main",
                {item(0, "menuitemseparatorlabel", "Tools"), item(1, "menuitemshortcutID", m_alpha),
                    item(1, "menuitemshortcutID", m_beta, false), item(0, "menuitemseparatorlabel", ""),
                    item(3, "menuitemmenuID", 2)},
                true, {0}, {m_menuKey}),
            menu(2, "Sub", {item(1, "menuitemshortcutID", m_gamma)}, false, {0}),
            menu(3, "Mail tools", {item(1, "menuitemshortcutID", m_alpha), item(1, "menuitemshortcutID", m_beta)}, true,
                {m_mailContext}),
            menu(4, "One", {item(1, "menuitemshortcutID", m_single)}, oneInBar, {0}),
            menu(
                5, "Keep", {item(1, "menuitemshortcutID", m_alpha), item(1, "menuitemshortcutID", m_gamma)}, true, {0}),
        };
    }

    void start()
    {
        EngineObjects objects;
        m_mailApp = QStringLiteral("MailApp_%1").arg(QCoreApplication::applicationPid());
        m_mailContext = objects.context(kRunning, m_mailApp);
        m_menuKey = objects.launcher(0,
            {{"launcherkeycode", kCtrlAlt | VirtualKey::M}, {"launcherkeyrelease", false}, {"launcherkeyrepeat", false},
                {"launcherkeyrepeatdelay", 0.0}});
        auto shortcut = [&](const char *mark) {
            return objects.shortcut(mark, {EngineObjects::command(EngineObjects::markCommand(mark, m_marks))}, {});
        };
        m_alpha = shortcut("alpha");
        m_beta = shortcut("beta");
        m_gamma = shortcut("gamma");
        m_single = shortcut("single");
        m_objects = objects;
        writeObjects(objects, {{"Menus.plist", QVariantMap {{"nextID", 6}, {"menusarray", menusOf(true)}}}});
        startEngine();
        ASSERT_FALSE(HasFatalFailure());
        m_keyboard.settleFirstKey();
    }

    void press(KeySym sym)
    {
        m_keyboard.key(sym, true);
        m_keyboard.key(sym, false);
    }
    void expectMarks(const QStringList &expected)
    {
        EXPECT_TRUE(QTest::qWaitFor([&] { return marks().size() >= expected.size(); }, 10000));
        QTest::qWait(300);
        EXPECT_EQ(marks(), expected);
    }
    bool waitForNoPopup()
    {
        return QTest::qWaitFor([&] { return m_screen.popups().isEmpty(); }, 10000);
    }

    XTestKeyboard m_keyboard;
    WindowManagerDouble m_wm;
    DisplayView m_screen;
    EngineObjects m_objects;
    QString m_mailApp;
    quint32 m_mailContext = 0, m_menuKey = 0, m_alpha = 0, m_beta = 0, m_gamma = 0, m_single = 0;
};

} // namespace

TEST_F(MenusEndToEnd, HotKeyPopsTheMenuUpAtThePointerAndKeysChoose)
{
    start();
    m_screen.movePointer(500, 400);
    m_keyboard.combo(XK_m);
    const QRect popup = m_screen.waitForPopup();
    ASSERT_TRUE(popup.isValid()) << "no pop-up menu mapped";
    EXPECT_LE((popup.topLeft() - QPoint(500, 400)).manhattanLength(), 6)
        << popup.x() << "," << popup.y() << " " << popup.width() << "x" << popup.height();

    // The label cannot be chosen: the first Down lands on the shortcut.
    press(XK_Down);
    press(XK_Return);
    expectMarks({"alpha"});
    EXPECT_TRUE(waitForNoPopup());

    // The last item opens the linked menu.
    m_screen.movePointer(300, 200);
    m_keyboard.combo(XK_m);
    ASSERT_TRUE(m_screen.waitForPopup().isValid());
    press(XK_Up);
    press(XK_Right);
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_screen.popups().size() == 2; }, 10000)) << "no submenu";
    press(XK_Return);
    expectMarks({"alpha", "gamma"});
    EXPECT_TRUE(waitForNoPopup());

    // Escape closes the menu without running anything.
    m_keyboard.combo(XK_m);
    ASSERT_TRUE(m_screen.waitForPopup().isValid());
    press(XK_Escape);
    EXPECT_TRUE(waitForNoPopup());
    QTest::qWait(300);
    EXPECT_EQ(marks(), (QStringList {"alpha", "gamma"}));
}

TEST_F(MenusEndToEnd, InBarMenusInTheTrayHost)
{
    TrayHost host;
    ASSERT_TRUE(host.isValid());
    start();

    // Universal context: its three in-bar menus register; the mail menu waits for MailApp.
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.registeredItems().size() == 3; }, 10000))
        << host.registeredItems().join(", ").toStdString();
    const QString one = host.itemOfMenu(4);
    const QString keep = host.itemOfMenu(5);
    ASSERT_FALSE(one.isEmpty());
    ASSERT_FALSE(keep.isEmpty());
    EXPECT_TRUE(host.itemOfMenu(3).isEmpty());
    EXPECT_TRUE(host.itemOfMenu(2).isEmpty()) << "not in the bar";

    // Inactive items are absent, labels cannot be chosen, the submenu item shows its menu's name;
    // the menu's 48-point image is shown at 16 in the tray.
    const QString main = host.itemOfMenu(1);
    EXPECT_EQ(host.menuEntries(main),
        (QList<std::pair<QString, bool>> {{"Tools", false}, {"alpha", true}, {"---", false}, {"Sub", true}}));
    const QDBusArgument pixmaps = host.itemProperty(main, "IconPixmap").value<QDBusArgument>();
    int width = 0, height = 0;
    pixmaps.beginArray();
    if (!pixmaps.atEnd()) {
        pixmaps.beginStructure();
        pixmaps >> width >> height;
        pixmaps.endStructure();
    }
    pixmaps.endArray(); // each begin holds a reader of its own until its end
    EXPECT_EQ(QSize(width, height), QSize(16, 16));

    // The menu's items as the panel reads them; the single item's button runs its shortcut.
    EXPECT_EQ(host.menuEntries(keep), (QList<std::pair<QString, bool>> {{"alpha", true}, {"gamma", true}}));
    EXPECT_EQ(host.itemProperty(keep, "Title").toString(), "Keep");
    EXPECT_TRUE(host.itemProperty(keep, "ItemIsMenu").toBool());
    EXPECT_FALSE(host.itemProperty(one, "ItemIsMenu").toBool());
    ASSERT_TRUE(host.activate(one));
    expectMarks({"single"});
    const int gammaEntry = host.entryID(keep, "gamma");
    ASSERT_GE(gammaEntry, 0);
    ASSERT_TRUE(host.clickEntry(keep, gammaEntry));
    expectMarks({"single", "gamma"});

    // MailApp runs: its context's menu registers; it quits: the item goes.
    TestApplication mail(m_temp.path("apps/" + m_mailApp));
    const QList<quint32> windows = mail.start();
    ASSERT_EQ(windows.size(), 1);
    m_wm.publish(windows);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !host.itemOfMenu(3).isEmpty(); }, 10000));
    const QString mailItem = host.itemOfMenu(3);
    EXPECT_EQ(host.menuEntries(mailItem), (QList<std::pair<QString, bool>> {{"alpha", true}, {"beta", true}}));
    mail.quit();
    m_wm.publish({});
    EXPECT_TRUE(QTest::qWaitFor([&] { return !host.registeredItems().contains(mailItem); }, 10000));

    // The editor saves the menus with "One" out of the bar: after "updateobjects" its item goes and
    // "Keep" keeps the same item.
    writeObjects(m_objects, {{"Menus.plist", QVariantMap {{"nextID", 6}, {"menusarray", menusOf(false)}}}});
    ASSERT_TRUE(DistributedNotificationCenter::defaultCenter().post(
        "QVEditorNotification", QVariantMap {{"action", "updateobjects"}}));
    ASSERT_TRUE(m_engine->waitForOutput("updateobjects: objects reloaded"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !host.registeredItems().contains(one); }, 10000));
    QTest::qWait(300);
    EXPECT_TRUE(host.registeredItems().contains(keep));
    EXPECT_EQ(host.itemOfMenu(5), keep);
    EXPECT_EQ(host.menuEntries(keep), (QList<std::pair<QString, bool>> {{"alpha", true}, {"gamma", true}}));
}

TEST_F(MenusEndToEnd, ATrayHostStartedLaterGetsTheItems)
{
    start();
    // The engine has made its three items while no tray host was about.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const QString output = m_engine->output();
            return output.count("is a plain tray icon") + output.count("shows when one starts") >= 3;
        },
        20000))
        << qPrintable(m_engine->output());
    TrayHost host;
    ASSERT_TRUE(host.isValid());
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.registeredItems().size() == 3; }, 10000))
        << host.registeredItems().join(", ").toStdString();
    const QString keep = host.itemOfMenu(5);
    ASSERT_FALSE(keep.isEmpty());
    EXPECT_EQ(host.menuEntries(keep), (QList<std::pair<QString, bool>> {{"alpha", true}, {"gamma", true}}));
}
