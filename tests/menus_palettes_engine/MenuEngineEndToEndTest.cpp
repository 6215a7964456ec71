// A menu the editor's store makes and saves pops up in the real engine from its hot key, and
// choosing its item runs the shortcut.
#include "../engine/EngineEndToEnd.h"

#include "KeyCode.h"
#include "QVEActionsManager.h"
#include "QVEContextsManager.h"
#include "QVEFiles.h"
#include "QVELaunchersManager.h"
#include "QVEMenusManager.h"
#include "QVEShortcutsManager.h"
#include "QVEStrings.h"
#include "QVLauncher.h"
#include "QVMenu.h"
#include "QVObjectFiles.h"
#include "QVShortcut.h"

#include <QDeadlineTimer>
#include <QSet>

#include "../engine/XTestKeyboard.h"

namespace qova::test {
namespace {

// The viewable override-redirect windows of the screen: pop-up menus among them.
QSet<Window> popups(Display *display)
{
    QSet<Window> found;
    Window root = 0;
    Window parent = 0;
    Window *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return found;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable
            && attributes.override_redirect)
            found.insert(children[i]);
    }
    if (children)
        XFree(children);
    return found;
}

class MenuInEngine : public EngineEndToEnd
{
};

TEST_F(MenuInEngine, AMenuSavedByTheStorePopsUpFromItsHotKeyAndRunsItsItem)
{
    // The shortcut and the hot key, as files; the editor's stores read them.
    EngineObjects objects;
    const quint32 hotKey = objects.launcher(0,
        {{"launcherkeycode", KeyFlag::kControl | KeyFlag::kOption | VirtualKey::M}, {"launcherkeyrelease", false},
            {"launcherkeyrepeat", false}, {"launcherkeyrepeatdelay", 0.0}});
    const quint32 marked = objects.shortcut(
        "Marked", {EngineObjects::command(EngineObjects::markCommand("from the menu", m_marks))}, {});
    writeObjects(objects);

    ScopedEnv config("XDG_CONFIG_HOME", m_temp.path("config").toUtf8());
    ScopedEnv local("QOVA_LOCAL_DOMAIN_DIR", m_temp.path("local").toUtf8());
    QVEStrings::setEditorBundlePath(m_bundle + "/Contents/MacOS/Qova Editor.app");
    QVEFiles::shared().setResourcesPath(m_bundle + "/Contents/Resources");
    QVEFiles::shared().forgetFolders();
    auto &menus = QVEMenusManager::sharedManager();
    const QString folder = QVEFiles::shared().prefsPathForDataType(1);
    ASSERT_EQ(folder, m_temp.path("config/Qova"));
    const std::vector<QVEStore *> stores {&QVEActionsManager::sharedManager(), &QVEContextsManager::sharedManager(),
        &QVELaunchersManager::sharedManager(), &QVEShortcutsManager::sharedManager()};
    for (QVEStore *store : stores) {
        const auto read = QVObjectFiles::readObjectFile(folder, store->kind());
        ASSERT_TRUE(read.ok()) << qPrintable(read.error);
        store->setObjectsFromFile(read.array);
        store->setNextObjectID(read.nextID);
    }

    // The user's steps: a new menu of the shortcut, its hot key given to it, then the save.
    menus.newMenuWithShortcuts({QVEShortcutsManager::sharedManager().objectWithID(marked)->dictValue()});
    ASSERT_EQ(menus.allMenusArray().size(), 1u);
    const auto menu = menus.allMenusArray().front();
    menu->addAuxObjects({QVELaunchersManager::sharedManager().launcherWithID(hotKey).get()});
    ASSERT_EQ(menu->launchersDictArray().size(), 1);
    QString error;
    ASSERT_TRUE(QVEFiles::shared().writeKind(QVObjectFiles::Kind::Menus, &error)) << qPrintable(error);

    startEngine();
    XTestKeyboard keyboard;
    ASSERT_TRUE(keyboard.isValid());
    std::unique_ptr<Display, int (*)(Display *)> display(XOpenDisplay(nullptr), XCloseDisplay);
    ASSERT_NE(display, nullptr);
    const QSet<Window> before = popups(display.get());
    // The engine arms its hot keys once its objects are read; a press before that is lost, so
    // press again until the menu runs.
    bool popped = false;
    for (QDeadlineTimer armed(30000); !popped && !armed.hasExpired();) {
        keyboard.combo(XK_m);
        popped = m_engine->waitForOutput("QVMenu runObject", 2000);
    }
    ASSERT_TRUE(popped) << qPrintable(m_engine->output());

    // The menu is on the screen: the first entry is chosen with the keyboard.
    QDeadlineTimer shown(20000);
    while (!shown.hasExpired() && (popups(display.get()) - before).isEmpty())
        QTest::qWait(50);
    ASSERT_FALSE((popups(display.get()) - before).isEmpty()) << "no menu popped up";
    QTest::qWait(200);
    keyboard.key(XK_Down, true);
    keyboard.key(XK_Down, false);
    keyboard.key(XK_Return, true);
    keyboard.key(XK_Return, false);

    QDeadlineTimer ran(30000);
    while (!ran.hasExpired() && !marks().contains("from the menu"))
        QTest::qWait(50);
    EXPECT_EQ(marks(), QStringList {"from the menu"}) << qPrintable(m_engine->output());

    menus.removeAllObjects();
    for (auto store = stores.rbegin(); store != stores.rend(); ++store)
        (*store)->removeAllObjects();
}

} // namespace
} // namespace qova::test
