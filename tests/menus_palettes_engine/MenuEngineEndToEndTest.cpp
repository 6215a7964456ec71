// A menu the editor's store makes and saves pops up in the real engine from its hot key, and
// choosing its item runs the shortcut.
#include "../engine/EngineEndToEnd.h"

#include "KeyCode.h"
#include "QVEActionsManager.h"
#include "QVEContextsManager.h"
#include "QVEFiles.h"
#include "QVELaunchersManager.h"
#include "QVEMenusManager.h"
#include "QVEPalettesManager.h"
#include "QVEShortcutsManager.h"
#include "QVEStrings.h"
#include "QVLauncher.h"
#include "QVMenu.h"
#include "QVObjectFiles.h"
#include "QVPalette.h"
#include "QVPaletteButton.h"
#include "QVShortcut.h"

#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QSet>

#include "../engine/XTestKeyboard.h" // last: Xlib's macros
#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include "support/ActiveWindow.h"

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

// The windows the window manager manages whose name is the title (_NET_CLIENT_LIST).
QList<Window> managedWindows(Display *display, const QString &title)
{
    QList<Window> found;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(display, DefaultRootWindow(display), XInternAtom(display, "_NET_CLIENT_LIST", False), 0,
            4096, False, XA_WINDOW, &type, &format, &count, &after, &data)
            != Success
        || !data)
        return found;
    const auto *windows = reinterpret_cast<const Window *>(data);
    for (unsigned long i = 0; i < count; ++i) {
        char *name = nullptr;
        if (XFetchName(display, windows[i], &name) && name) {
            if (QString::fromUtf8(name) == title)
                found << windows[i];
            XFree(name);
        }
    }
    XFree(data);
    return found;
}

// Where the window's own area (without a frame the window manager adds) lies on the screen.
QPoint screenOrigin(Display *display, Window window)
{
    int x = 0;
    int y = 0;
    Window child = 0;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    return {x, y};
}

// The whole screen as the X server shows it, saved into the test's output folder.
void saveScreenshot(Display *display, const QString &name)
{
    const Window root = DefaultRootWindow(display);
    XWindowAttributes attributes;
    XGetWindowAttributes(display, root, &attributes);
    XImage *image = XGetImage(display, root, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    if (!image)
        return;
    QImage shot(attributes.width, attributes.height, QImage::Format_RGB32);
    for (int y = 0; y < attributes.height; ++y)
        for (int x = 0; x < attributes.width; ++x)
            shot.setPixel(x, y, QRgb(XGetPixel(image, x, y)) | 0xFF000000u);
    XDestroyImage(image);
    QDir().mkpath(QStringLiteral("screenshots"));
    shot.save(QStringLiteral("screenshots/%1.png").arg(name));
}

// Openbox on the test's X server, until the test ends.
class WindowManager
{
public:
    explicit WindowManager(Display *display)
    {
        m_process.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
        for (QDeadlineTimer ready(20000); !ready.hasExpired() && !m_ready; QTest::qWait(50)) {
            Atom type = 0;
            int format = 0;
            unsigned long count = 0;
            unsigned long after = 0;
            unsigned char *data = nullptr;
            if (XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type, &format,
                    &count, &after, &data)
                    == Success
                && data) {
                m_ready = count == 1;
                XFree(data);
            }
        }
    }
    ~WindowManager()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }
    bool isReady() const { return m_ready; }

private:
    QProcess m_process;
    bool m_ready = false;
};

class MenuInEngine : public EngineEndToEnd
{
protected:
    // The editor's stores holding the objects of the engine's folder, emptied at the end.
    class EditorStores
    {
    public:
        explicit EditorStores(MenuInEngine *test)
            : m_config("XDG_CONFIG_HOME", test->m_temp.path("config").toUtf8())
            , m_local("QOVA_LOCAL_DOMAIN_DIR", test->m_temp.path("local").toUtf8())
        {
            QVEStrings::setEditorBundlePath(test->m_bundle + "/Contents/MacOS/Qova Editor.app");
            QVEFiles::shared().setResourcesPath(test->m_bundle + "/Contents/Resources");
            QVEFiles::shared().forgetFolders();
            const QString folder = QVEFiles::shared().prefsPathForDataType(1);
            EXPECT_EQ(folder, test->m_temp.path("config/Qova"));
            for (QVEStore *store : m_stores) {
                const auto read = QVObjectFiles::readObjectFile(folder, store->kind());
                EXPECT_TRUE(read.ok()) << qPrintable(read.error);
                store->setObjectsFromFile(read.array);
                store->setNextObjectID(read.nextID);
            }
        }
        ~EditorStores()
        {
            QVEPalettesManager::sharedManager().removeAllObjects();
            QVEMenusManager::sharedManager().removeAllObjects();
            for (auto store = m_stores.rbegin(); store != m_stores.rend(); ++store) {
                (*store)->removeAllObjects();
                (*store)->setNextObjectID(0);
            }
            QVEPalettesManager::sharedManager().setNextObjectID(0);
            QVEMenusManager::sharedManager().setNextObjectID(0);
        }

    private:
        ScopedEnv m_config;
        ScopedEnv m_local;
        const std::vector<QVEStore *> m_stores {&QVEActionsManager::sharedManager(),
            &QVEContextsManager::sharedManager(), &QVELaunchersManager::sharedManager(),
            &QVEShortcutsManager::sharedManager()};
    };

    // Two shortcuts, "First" and "Second", marking "first" and "second", as files; their IDs.
    QList<quint32> writeTwoShortcuts()
    {
        EngineObjects objects;
        QList<quint32> ids;
        for (const char *name : {"First", "Second"})
            ids << objects.shortcut(name,
                {EngineObjects::command(EngineObjects::markCommand(QString::fromLatin1(name).toLower(), m_marks))}, {});
        writeObjects(objects);
        return ids;
    }

    // The user's steps in the editor's stores (EditorStores): a palette of the shortcuts, shown
    // while active, two buttons wide, of the style, at the location from the top-left corner;
    // then the save. Null when a step failed.
    static std::shared_ptr<QVPalette> savePaletteOf(const QList<quint32> &shortcutIDs, QPointF location, int itemType)
    {
        auto &palettes = QVEPalettesManager::sharedManager();
        QVariantList dictionaries;
        for (quint32 id : shortcutIDs)
            dictionaries << QVEShortcutsManager::sharedManager().objectWithID(id)->dictValue();
        palettes.newPaletteWithShortcuts(dictionaries);
        EXPECT_EQ(palettes.allPalettesArray().size(), 1u);
        if (palettes.allPalettesArray().size() != 1)
            return nullptr;
        const auto palette = palettes.allPalettesArray().front();
        palette->setShowActive(true);
        palette->setLocationOrigin(0);
        palette->setLocation(location);
        palette->setItemsType(itemType);
        palette->setItemsInWidth(2);
        palette->setItemsImageSize(32);
        palette->setItemsFontSize(12);
        QString error;
        const bool saved = QVEFiles::shared().writeKind(QVObjectFiles::Kind::Palettes, &error);
        EXPECT_TRUE(saved) << qPrintable(error);
        return saved ? palette : nullptr;
    }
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

    EditorStores editor(this);
    auto &menus = QVEMenusManager::sharedManager();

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
}

TEST_F(MenuInEngine, APaletteSavedByTheStoreLiesWhereThePreviewPutsItAndRunsItsButtons)
{
    // The user's steps: a palette of the two shortcuts, images only, at (100, 200) from the
    // top-left corner; then the save.
    const QList<quint32> shortcutIDs = writeTwoShortcuts();
    EditorStores editor(this);
    const auto palette = savePaletteOf(shortcutIDs, {100, 200}, 1);
    ASSERT_TRUE(palette);
    std::unique_ptr<QDialog> preview(QVEPalettesManager::previewPanelForPalette(*palette));
    EXPECT_EQ(preview->geometry(), QRect(100, 200, 68, 34));

    startEngine();
    ASSERT_TRUE(m_engine->waitForOutput("QVPalette showPalette", 20000)) << qPrintable(m_engine->output());
    std::unique_ptr<Display, int (*)(Display *)> display(XOpenDisplay(nullptr), XCloseDisplay);
    ASSERT_NE(display, nullptr);
    std::optional<QRect> window;
    for (QDeadlineTimer shown(20000); !window && !shown.hasExpired(); QTest::qWait(50))
        window = shownWindowNamed(display.get(), palette->nameValue());
    ASSERT_TRUE(window.has_value()) << "the palette is not on the screen";
    // The same panel in both programs: the engine's window is the preview's content with the
    // engine's own title strip above it.
    EXPECT_EQ(window->x(), preview->x());
    EXPECT_EQ(window->width(), preview->width());
    EXPECT_EQ(window->bottom(), preview->geometry().bottom());

    // A click on the second button runs the second shortcut.
    const QList<QVPaletteButton *> buttons = preview->findChildren<QVPaletteButton *>(Qt::FindDirectChildrenOnly);
    ASSERT_EQ(buttons.size(), 2);
    const QPoint target = preview->geometry().topLeft() + buttons[1]->geometry().center();
    XTestFakeMotionEvent(display.get(), -1, target.x(), target.y(), CurrentTime);
    XSync(display.get(), False);
    QTest::qWait(100);
    XTestFakeButtonEvent(display.get(), 1, True, CurrentTime);
    XTestFakeButtonEvent(display.get(), 1, False, CurrentTime);
    XSync(display.get(), False);
    QDeadlineTimer ran(30000);
    while (!ran.hasExpired() && marks().isEmpty())
        QTest::qWait(50);
    EXPECT_EQ(marks(), QStringList {"second"}) << qPrintable(m_engine->output());
}

// Under a real window manager, the preview dialog shows its buttons exactly where the engine's
// palette has them: near the top of the screen the engine keeps its own title strip on the
// screen and the content under it, and the preview's content goes to the same place, its
// window manager's title bar above.
TEST_F(MenuInEngine, ThePreviewShowsItsContentWhereTheEnginesPaletteHasIt)
{
    std::unique_ptr<Display, int (*)(Display *)> display(XOpenDisplay(nullptr), XCloseDisplay);
    ASSERT_NE(display, nullptr);
    WindowManager manager(display.get());
    ASSERT_TRUE(manager.isReady()) << "openbox did not start";

    // Near the top: within the title strip's height of it, text with the image below.
    const QList<quint32> shortcutIDs = writeTwoShortcuts();
    EditorStores editor(this);
    const auto palette = savePaletteOf(shortcutIDs, {300, 10}, 3);
    ASSERT_TRUE(palette);

    startEngine();
    ASSERT_TRUE(m_engine->waitForOutput("QVPalette showPalette", 20000)) << qPrintable(m_engine->output());
    QList<Window> engineWindows;
    for (QDeadlineTimer shown(20000); engineWindows.isEmpty() && !shown.hasExpired(); QTest::qWait(50))
        engineWindows = managedWindows(display.get(), palette->nameValue());
    ASSERT_EQ(engineWindows.size(), 1) << "the engine's palette is not managed";
    const QPoint engineWindow = screenOrigin(display.get(), engineWindows.first());
    EXPECT_EQ(engineWindow, QPoint(300, 0));

    std::unique_ptr<QDialog> preview(QVEPalettesManager::previewPanelForPalette(*palette));
    preview->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(preview.get(), 20000));
    QPoint previewContent;
    // The window manager reparents and places the dialog; wait until it stands still.
    for (QDeadlineTimer placed(10000); !placed.hasExpired(); QTest::qWait(100)) {
        const QPoint now = screenOrigin(display.get(), Window(preview->winId()));
        if (now == previewContent)
            break;
        previewContent = now;
    }
    saveScreenshot(display.get(), QStringLiteral("preview-and-palette"));
    EXPECT_EQ(previewContent, engineWindow + QPoint(0, QVPaletteGeometry::kTitleStripHeight));
    preview->close();
}

} // namespace
} // namespace qova::test
