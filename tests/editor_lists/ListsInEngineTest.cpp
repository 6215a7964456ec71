// The outline's moves reach the real engine: a shortcut moved in the editor from the universal
// context into the context of a stand-in application, then saved, fires its hot key only while
// that application is in front; moved back and saved, it fires everywhere again. The engine runs
// from its bundle on a private X server and bus; the test plays the window manager.
#include "../engine/EngineEndToEnd.h"
#include "../workspace_apps/TestApplication.h"
#include "../workspace_apps/WindowManagerDouble.h"

#include "PropertyList.h"
#include "QVEContextsManager.h"
#include "QVEContextsOutline.h"
#include "QVEFiles.h"
#include "QVEListKind.h"
#include "QVEListModel.h"
#include "QVEMenusManager.h"
#include "QVEObjectsViewer.h"
#include "QVEPalettesManager.h"
#include "QVEPasteboard.h"
#include "QVEShortcutsManager.h"
#include "QVEStore.h"
#include "QVEStrings.h"
#include "QVObjectFiles.h"
#include "QVShortcut.h"
#include "UndoManager.h"

#include <KeyCode.h>

#include <QCoreApplication>
#include <QFile>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include "../engine/XTestKeyboard.h" // last: Xlib's macros
#include "../engine_menus_e2e/MenuObjects.h"

using namespace qova;
using namespace qova::test;

namespace {

constexpr int kCtrlAlt = KeyFlag::kControl | KeyFlag::kOption;

struct StandIn : TestApplication
{
    using TestApplication::TestApplication;
    quint32 window = 0;
};

class ListsInEngine : public EngineEndToEnd
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_keyboard.isValid());
        ASSERT_TRUE(m_wm.isValid());
        EngineEndToEnd::SetUp();
        m_config = std::make_unique<ScopedEnv>("XDG_CONFIG_HOME", m_temp.path("config").toUtf8());
        m_local = std::make_unique<ScopedEnv>("QOVA_LOCAL_DOMAIN_DIR", m_temp.path("local").toUtf8());
        QVEStrings::setEditorBundlePath(QStringLiteral(QOVA_BUILD_DIR "/Qova.app/Contents/MacOS/Qova Editor.app"));
        QVEFiles::shared().setResourcesPath(m_bundle + "/Contents/Resources");
        QVEFiles::shared().forgetFolders();
        QVEMenusManager::sharedManager();
        QVEPalettesManager::sharedManager();
        resetStores();
    }
    void TearDown() override
    {
        EngineEndToEnd::TearDown();
        resetStores();
    }
    // The editor's stores are the process's: each test reads its own files into empty ones.
    static void resetStores()
    {
        for (QVObjectFiles::Kind kind : QVObjectFiles::kinds()) {
            if (QVEStore *store = QVEStore::storeForKind(kind)) {
                store->removeAllObjects();
                store->undoManager()->removeAllActions();
                store->setNextObjectID(0);
            }
        }
    }
    static QString appName(const char *base)
    {
        return QLatin1String(base) + QLatin1Char('_') + QString::number(QCoreApplication::applicationPid());
    }
    std::unique_ptr<StandIn> launch(const char *name)
    {
        auto app = std::make_unique<StandIn>(m_temp.path(QStringLiteral("apps/") + appName(name)));
        app->window = app->start().value(0);
        m_listed << app->window;
        m_wm.publish(m_listed);
        return app;
    }
    // Brings the application to the front and waits until the engine's contexts followed.
    void bringToFront(const StandIn &app)
    {
        const QString followed = QStringLiteral("QVContextsManager frontAppChangedNotification");
        const int before = int(m_engine->output().count(followed));
        m_wm.setActive(app.window);
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_engine->output().count(followed) > before; }, 20000))
            << qPrintable(m_engine->output());
    }
    // Saves like the editor's Save command and waits for the engine to read the files again.
    void save()
    {
        const int before = int(m_engine->output().count(QStringLiteral("objects reloaded")));
        ASSERT_TRUE(QVEFiles::shared().MIUpdateNow().ok());
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return m_engine->output().count(QStringLiteral("objects reloaded")) > before; }, 20000))
            << qPrintable(m_engine->output());
    }
    // Presses the hot key: whether its shortcut left a mark.
    bool fires()
    {
        QFile::remove(m_marks);
        m_keyboard.combo(XK_u);
        const bool marked = QTest::qWaitFor([&] { return marks().contains("moved"); }, 3000);
        QTest::qWait(300);
        return marked;
    }
    std::unique_ptr<QMimeData> dragged(quint32 shortcutID) const
    {
        const auto shortcut = QVEShortcutsManager::sharedManager().objectWithID(shortcutID);
        return std::unique_ptr<QMimeData>(QVEPasteboard::mimeDataWithDictionaries(
            QVEPasteboard::kShortcutType, QVEPasteboard::kShortcutKey, {shortcut->dictValue()}));
    }

    XTestKeyboard m_keyboard;
    WindowManagerDouble m_wm;
    QList<quint32> m_listed;
    std::unique_ptr<ScopedEnv> m_config;
    std::unique_ptr<ScopedEnv> m_local;
};

TEST_F(ListsInEngine, AShortcutMovedIntoAnApplicationsContextFiresOnlyThere)
{
    EngineObjects objects;
    const quint32 mailFront = objects.context(1, appName("MailApp"));
    const quint32 hotKey = objects.launcher(0,
        {{"launcherkeycode", kCtrlAlt | VirtualKey::U}, {"launcherkeyrelease", false}, {"launcherkeyrepeat", false},
            {"launcherkeyrepeatdelay", 0.0}});
    const quint32 moved = objects.shortcut(
        "moved", {EngineObjects::command(EngineObjects::markCommand("moved", m_marks))}, {{hotKey, true}}, {0});
    writeObjects(objects);
    ASSERT_TRUE(QVEFiles::shared().readPrefs().unreadable.isEmpty());
    ASSERT_TRUE(QVEShortcutsManager::sharedManager().objectWithID(moved));

    auto mail = launch("MailApp");
    auto other = launch("OtherApp");
    m_wm.setActive(other->window);
    startEngine();
    ASSERT_FALSE(HasFatalFailure());
    m_keyboard.settleFirstKey();
    EXPECT_TRUE(fires()) << "in the universal context at first";

    // Dragged from the universal context's list onto the application's context.
    QVEContextsOutline outline({});
    QVEContextsModel &tree = *outline.model();
    outline.connectViewer();
    ASSERT_TRUE(outline.showContextWithID(0));
    const auto there = dragged(moved);
    ASSERT_EQ(
        outline.validateDrop(there.get(), tree.indexOfContextID(mailFront), true, Qt::MoveAction), Qt::MoveAction);
    ASSERT_TRUE(outline.acceptDrop(there.get(), tree.indexOfContextID(mailFront), Qt::MoveAction));
    EXPECT_FALSE(QVEShortcutsManager::sharedManager().undoManager()->canUndo())
        << "the outline's moves register no undo";
    save();
    EXPECT_FALSE(fires()) << "another application in front";
    bringToFront(*mail);
    EXPECT_TRUE(fires()) << "its application in front";

    // Back into the universal context.
    ASSERT_EQ(outline.selectedContextID(), mailFront);
    const auto back = dragged(moved);
    ASSERT_TRUE(outline.acceptDrop(back.get(), tree.groupIndex(0), Qt::MoveAction));
    save();
    bringToFront(*other);
    EXPECT_TRUE(fires()) << "everywhere again";
}

// An exchange file of a menu on a hot key, dropped on the menus list: imported, saved, and the
// engine pops the menu up from its hot key.
TEST_F(ListsInEngine, AnExchangeFileDroppedOnTheMenusListPopsUpFromItsHotKey)
{
    EngineObjects objects;
    const quint32 menuKey = objects.launcher(0,
        {{"launcherkeycode", kCtrlAlt | VirtualKey::M}, {"launcherkeyrelease", false}, {"launcherkeyrepeat", false},
            {"launcherkeyrepeatdelay", 0.0}});
    const quint32 alpha
        = objects.shortcut("alpha", {EngineObjects::command(EngineObjects::markCommand("alpha", m_marks))}, {});
    writeObjects(objects);
    ASSERT_TRUE(QVEFiles::shared().readPrefs().unreadable.isEmpty());

    // The exchange file, as the editor exports a menu; then the menu is gone again.
    auto &menus = QVEMenusManager::sharedManager();
    menus.addMenuObject(
        menu(menus.nextObjectID(), "Dropped", {item(1, "menuitemshortcutID", alpha)}, false, {0}, {menuKey}));
    ASSERT_EQ(menus.objectCount(), 1);
    const quint32 id = menus.allMenusArray().front()->IDValue();
    QString error;
    const QByteArray bytes
        = PropertyList::toData(menus.exportFileDataForMenusID({id}), PropertyList::Format::Xml, &error);
    ASSERT_FALSE(bytes.isEmpty()) << qPrintable(error);
    const QString exchange = m_temp.path("Dropped.qvex");
    QFile file(exchange);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    menus.removeAllObjects();

    startEngine();
    ASSERT_FALSE(HasFatalFailure());
    m_keyboard.settleFirstKey();
    DisplayView screen;

    QVEObjectsViewer list(QVEListKind::menus(), {});
    list.showAllObjects();
    QMimeData dropped;
    dropped.setUrls({QUrl::fromLocalFile(exchange)});
    ASSERT_EQ(list.validateDrop(&dropped, 0, false, Qt::IgnoreAction), Qt::MoveAction);
    ASSERT_TRUE(list.acceptDrop(&dropped, 0, false));
    ASSERT_EQ(list.model()->rowCount(), 1);
    save();
    m_keyboard.combo(XK_m);
    const QRect popup = screen.waitForPopup();
    EXPECT_TRUE(popup.isValid()) << qPrintable(m_engine->output());
    m_keyboard.key(XK_Escape, true);
    m_keyboard.key(XK_Escape, false);
}

} // namespace
