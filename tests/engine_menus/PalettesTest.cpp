// Engine palettes in process on a private X server: palettes read through the engine's stores,
// their windows looked at through X (position, opacity, focus), the pointer moved with XTest.
#include "QVContextsManager.h"
#include "QVEngineHooks.h"
#include "QVEngineStores.h"
#include "QVLauncher.h"
#include "QVLaunchersManager.h"
#include "QVPalette.h"
#include "QVPaletteWindow.h"
#include "QVPalettesManager.h"
#include "QVRunnerInstall.h"
#include "QVShortcut.h"
#include "QVShortcutsManager.h"
#include "support/LogCapture.h"

#include <NotificationCenter.h>
#include <testing/FakeHotKeyBackend.h>

#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "../engine/XTestKeyboard.h" // last: Xlib's macros
#include <X11/Xatom.h>

using namespace qova;
using namespace std::chrono_literals;

namespace {

// Turns IDs into reference maps, each marked active, under the key names the caller passes.
QVariantList refs(const char *idKey, const char *activeKey, const QList<quint32> &ids)
{
    QVariantList list;
    for (quint32 id : ids)
        list.append(QVariantMap {{idKey, id}, {activeKey, true}});
    return list;
}

// A shortcut without actions or launchers. With the default context 0 it is active after read();
// with context 9 alone it waits for that context, and its palette button is disabled until then.
QVariantMap shortcutDict(quint32 id, const QString &name, const QList<quint32> &contexts = {0})
{
    return {{"cutID", id}, {"cutname", name}, {"cutactions", QVariantList()}, {"cutlaunchers", QVariantList()},
        {"cutcontexts", refs("cutcontextID", "cutcontextactive", contexts)},
        {"cutrunparams", QVariantMap {{"runrepeatnum", 0}, {"runrepeatpause", 0.0}}}};
}

// Type 0 takes no parameters; for other types the application name decides when the context is
// active.
QVariantMap contextDict(quint32 id, int type, const QString &app = {})
{
    QVariantMap params;
    if (type != 0)
        params.insert("contextactivatedapplication", app);
    return {{"contextID", id}, {"contextname", QString("context %1").arg(id)}, {"contexttype", type},
        {"contextparams", params}, {"contextrules", QVariantList()}};
}

// Item type 1 points to a shortcut by ID, type 2 below to an action by ID. An ID that nothing
// defines is valid input here and is used to test missing items.
QVariantMap shortcutButton(quint32 id, bool active = true)
{
    return {{"paletteitemtype", 1}, {"paletteitemactive", active},
        {"paletteitemparams", QVariantMap {{"paletteitemshortcutID", id}}}};
}
QVariantMap actionButton(quint32 id)
{
    return {{"paletteitemtype", 2}, {"paletteitemactive", true},
        {"paletteitemparams", QVariantMap {{"paletteitemactionID", id}}}};
}

// Tests fill this by position, so keep the field order and add new fields at the end. Origin 0
// measures the location from the left of the screen, origin 1 from the right; the transparency is
// in percent, so 30 means an opacity of 0.7.
struct PaletteSpec
{
    quint32 id = 1;
    QVariantList items;
    int origin = 0;
    QString location = "{100, 120}";
    int itemsInWidth = 3;
    int itemType = 1;
    int imageSize = 32;
    bool titleOutside = false;
    int transparency = 0;
    bool showActive = true;
    QList<quint32> contexts = {0};
};

// The palette gets no launchers; tests call runObject() where a launcher would act. The font size
// is fixed at 12, as no test varies it.
QVariantMap paletteDict(const PaletteSpec &spec)
{
    return {{"paletteID", spec.id}, {"palettename", QString("Palette %1").arg(spec.id)},
        {"paletteshowactive", spec.showActive}, {"palettelocationorigin", spec.origin},
        {"palettelocation", spec.location}, {"palettetitleoutside", spec.titleOutside},
        {"paletteoutsidetransparency", spec.transparency}, {"paletteitemsinwidth", spec.itemsInWidth},
        {"paletteitemstype", spec.itemType}, {"paletteitemsimagesize", spec.imageSize}, {"paletteitemsfontsize", 12},
        {"paletteitems", spec.items}, {"palettecontexts", refs("cutcontextID", "cutcontextactive", spec.contexts)},
        {"palettelaunchers", QVariantList()}};
}

// The test's own X connection: the palette as the server sees it.
class XView
{
public:
    // Each XView opens a connection of its own and closes it when destroyed, so the server sees it
    // as a client separate from Qt.
    XView()
        : m_display(XOpenDisplay(nullptr))
    {
    }
    ~XView()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    Display *display() const { return m_display; }

    // Gives the window's rectangle in root coordinates, or an empty one when its attributes cannot
    // be read.
    QRect frame(WId window) const
    {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(m_display, Window(window), &attributes))
            return {};
        int x = 0, y = 0;
        Window child;
        // The position in the attributes is relative to the parent window, which need not be the
        // root, so the window's own (0, 0) is translated to root coordinates instead.
        XTranslateCoordinates(m_display, Window(window), DefaultRootWindow(m_display), 0, 0, &x, &y, &child);
        return QRect(x, y, attributes.width, attributes.height);
    }
    // IsViewable is stricter than mapped: the window's ancestors must be mapped too.
    bool isViewable(WId window) const
    {
        XWindowAttributes attributes;
        return XGetWindowAttributes(m_display, Window(window), &attributes) && attributes.map_state == IsViewable;
    }
    // Reads the opacity as a fraction from 0 to 1, or nothing when the property is not set. A
    // stored value of about 3006477107 divided by 0xffffffff gives 0.7.
    std::optional<double> opacity(WId window) const
    {
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char *data = nullptr;
        const Atom atom = XInternAtom(m_display, "_NET_WM_WINDOW_OPACITY", False);
        if (XGetWindowProperty(
                m_display, Window(window), atom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data)
                != Success
            || !data || count == 0) {
            // Xlib may hand out a buffer even when it holds no values, so it is released on this
            // path as well.
            if (data)
                XFree(data);
            return std::nullopt;
        }
        // Format 32 comes as a long per value: only its low 32 bits count.
        const double value = double(*reinterpret_cast<unsigned long *>(data) & 0xffffffffUL) / 0xffffffffUL;
        XFree(data);
        return value;
    }
    Window focus() const
    {
        Window window = 0;
        int revert = 0;
        XGetInputFocus(m_display, &window, &revert);
        return window;
    }
    // Returns once the server has handled the motion, which does not mean that Qt has seen it.
    // Tests poll or wait before relying on the effect.
    void movePointer(int x, int y) const
    {
        XTestFakeMotionEvent(m_display, -1, x, y, CurrentTime);
        XSync(m_display, False);
    }
    // Presses and releases button 1 wherever the pointer is, so it has to be moved first.
    void click() const
    {
        XTestFakeButtonEvent(m_display, 1, True, CurrentTime);
        XTestFakeButtonEvent(m_display, 1, False, CurrentTime);
        XSync(m_display, False);
    }

private:
    Display *m_display;
};

class Palettes : public ::testing::Test
{
protected:
    // The guard keeps the installation to once per process, even if gtest sets up the suite again
    // for repeated tests.
    static void SetUpTestSuite()
    {
        static bool installed = false;
        if (!installed) {
            installed = true;
            QVLaunchersManager::installInEngine(nullptr, nullptr);
            QVRunnerInstall::installInEngine();
            QVContextsManager::installInEngine();
            QVPalettesManager::installInEngine();
        }
    }
    void SetUp() override
    {
        QVLaunchersManager::Services services;
        services.hotKeys = m_backend;
        QVLaunchersManager::installShared(std::make_shared<QVLaunchersManager>(std::move(services)));
        QVContextsManager::installShared(std::make_shared<QVContextsManager>());
        // Sets how long a palette stays open after the pointer has left. The waits of 150 and 900
        // ms in the folding test are chosen around this half second and must change with it.
        QVPalette::setDeactivateDelay(0.5);
        // Parks the pointer away from where the tests place their palettes, so none of them starts
        // with the pointer over it.
        m_view.movePointer(5, 1000);
    }
    // Shortcuts still running are waited for before the stores drop them, and the managers are
    // taken away last.
    void TearDown() override
    {
        for (const auto &shortcut : QVShortcutsManager::sharedManager().shortcutsArray())
            shortcut->waitUntilIdle(5s);
        QVEngineStores::current().resetAll();
        QVContextsManager::installShared(nullptr);
        QVLaunchersManager::installShared(nullptr);
    }

    // Fills the stores from the referred-to objects to the palettes, so that IDs can be resolved,
    // then ends the loading and activates the universal context. Palettes tied to context 0 become
    // active in that last step.
    void read(const QList<PaletteSpec> &palettes, const QVariantList &contexts = {contextDict(0, 0)})
    {
        QVEngineStores &stores = QVEngineStores::current();
        stores.resetAll();
        // An action of a family that is not loaded stays in the store as a placeholder.
        stores.setActions({QVariantMap {{"actionID", 40}, {"actionname", "Placeholder"},
            {"actionclass", "NoSuchFamilyShortcut"}, {"actiondata", QVariantMap()}}});
        stores.setContexts(contexts);
        stores.setLaunchers({});
        // Shortcuts 1 to 5 are active after reading. Shortcut 6 belongs to context 9, which a test
        // has to define and activate itself.
        stores.setShortcuts({shortcutDict(1, "One"), shortcutDict(2, "Two"), shortcutDict(3, "Three"),
            shortcutDict(4, "Four"), shortcutDict(5, "Five"), shortcutDict(6, "Elsewhere", {9})});
        stores.setMenus({});
        QVariantList dicts;
        for (const PaletteSpec &spec : palettes)
            dicts.append(paletteDict(spec));
        stores.setPalettes(dicts);
        NotificationCenter::defaultCenter().post("EndInitNotification", {});
        QVEngineHooks::shared().contexts->activateUniversalContext();
    }
    // Ask only for IDs given to read(): EXPECT_TRUE records a missing palette but does not end the
    // test.
    static QVPalette &palette(quint32 id = 1)
    {
        QVPalette *found = QVPalettesManager::sharedManager().paletteWithID(id);
        EXPECT_TRUE(found);
        return *found;
    }
    // The buttons come in the order of the child list, and the tests index them as if it were the
    // order of the palette's items.
    static QList<QVPaletteButton *> buttons(quint32 id = 1)
    {
        return palette(id).window()->contentArea()->findChildren<QVPaletteButton *>();
    }
    static QVariantList fiveShortcuts()
    {
        return {shortcutButton(1), shortcutButton(2), shortcutButton(3), shortcutButton(4), shortcutButton(5)};
    }

    std::shared_ptr<FakeHotKeyBackend> m_backend = std::make_shared<FakeHotKeyBackend>();
    XView m_view;
};

} // namespace

TEST_F(Palettes, ShownAtItsCornerWithButtonsRowByRow)
{
    const int width = QGuiApplication::primaryScreen()->geometry().width();
    // Origin 1 with "{200, 50}", three items per row, style 1 and images of 32 pixels.
    read({{1, fiveShortcuts(), 1, "{200, 50}", 3, 1, 32}});
    QVPalette &shown = palette();
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_view.isViewable(shown.window()->winId()); }, 10000));
    const QRect frame = m_view.frame(shown.window()->winId());
    // Content (below the title strip) at 200 from the right edge, 50 from the top.
    EXPECT_EQ(frame.topLeft(), QPoint(width - 200, 50 - QVPaletteWindow::kTitleHeight));
    // A cell is the image plus 2 pixels, 32 + 2 = 34. Five items at three per row need two rows,
    // so the content is 102 by 68 below the title strip.
    EXPECT_EQ(frame.size(), QSize(3 * 34, QVPaletteWindow::kTitleHeight + 2 * 34));

    QList<QRect> geometry;
    for (const QVPaletteButton *button : buttons())
        geometry << button->geometry();
    // Item i sits in column i % 3 and row i / 3: item 4 is in column 1, row 1, at (34, 34).
    EXPECT_EQ(
        geometry, (QList<QRect> {{0, 0, 34, 34}, {34, 0, 34, 34}, {68, 0, 34, 34}, {0, 34, 34, 34}, {34, 34, 34, 34}}));
    for (const QVPaletteButton *button : buttons()) {
        EXPECT_TRUE(button->text().isEmpty()) << "style 1 shows no title";
        EXPECT_FALSE(button->image().isNull());
    }
}

TEST_F(Palettes, DamagedItemsInWidthAndMissingItems)
{
    test::LogCapture log;
    // Shortcut 77 and action 99 do not exist and the items in width are 0. The two good buttons at
    // either end must survive, one per row.
    read({{1, {shortcutButton(1), shortcutButton(77), actionButton(99), shortcutButton(2)}, 0, "{10, 300}", 0, 0}});
    EXPECT_TRUE(log.contains("\"paletteitemsinwidth\" is 0; read as 1 item per row"));
    EXPECT_TRUE(log.contains("names no shortcut"));
    EXPECT_TRUE(log.contains("names no action"));
    const QList<QVPaletteButton *> made = buttons();
    ASSERT_EQ(made.size(), 2);
    EXPECT_EQ(made[0]->text(), "One");
    EXPECT_EQ(made[1]->x(), 0) << "one button per row";
    EXPECT_GT(made[1]->y(), made[0]->y());
}

TEST_F(Palettes, NeverTakesTheFocus)
{
    // The focused window belongs to a second X connection, so for Qt it is another program's
    // window, as in real use.
    XView user;
    const Window userWindow
        = XCreateSimpleWindow(user.display(), DefaultRootWindow(user.display()), 600, 600, 200, 100, 0, 0, 0xffffff);
    XMapWindow(user.display(), userWindow);
    // The server refuses the focus to a window that is not viewable, so the mapping has to be done
    // before XSetInputFocus.
    XSync(user.display(), False);
    XSetInputFocus(user.display(), userWindow, RevertToParent, CurrentTime);
    XSync(user.display(), False);

    read({{1, {shortcutButton(1), shortcutButton(2)}, 0, "{100, 120}", 3, 0}});
    QVPalette &shown = palette();
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_view.isViewable(shown.window()->winId()); }, 10000));
    // Nothing is expected to happen, so there is no condition to poll; the pause gives a late
    // focus change time to show.
    QTest::qWait(300);
    EXPECT_EQ(user.focus(), userWindow) << "showing takes no focus";

    // A click on a button runs its shortcut and leaves the focus where it was.
    auto one = QVShortcutsManager::sharedManager().shortcutWithID(1);
    const int runs = one->finishedRuns();
    const QPoint centre = buttons()[0]->mapToGlobal(buttons()[0]->rect().center());
    m_view.movePointer(centre.x(), centre.y());
    // Gives Qt time to take in the pointer's new position before the button is pressed.
    QTest::qWait(100);
    m_view.click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return one->finishedRuns() == runs + 1; }, 10000));
    QTest::qWait(300);
    EXPECT_EQ(user.focus(), userWindow) << "a click takes no focus";
    XDestroyWindow(user.display(), userWindow);
    XSync(user.display(), False);
}

TEST_F(Palettes, FoldsAfterTheDelayAndStaysOpenWhenThePointerReturns)
{
    // The fields after the image size switch on folding with the pointer outside and a
    // transparency of 30 percent.
    read({{1, fiveShortcuts(), 0, "{300, 200}", 3, 1, 32, true, 30}});
    QVPalette &shown = palette();
    QVPaletteWindow *window = shown.window();
    const WId id = window->winId();
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_view.isViewable(id); }, 10000));
    // Folded, the window keeps its title strip and one pixel of content. Open, it shows two rows
    // of 34 pixels.
    const int collapsed = QVPaletteWindow::kTitleHeight + 1;
    const int expanded = QVPaletteWindow::kTitleHeight + 2 * 34;
    auto heightIs = [&](int height) {
        return QTest::qWaitFor([&] { return m_view.frame(id).height() == height; }, 10000);
    };
    // Full opacity may be shown either by a missing property or by a value near 1, so both count.
    // Any other value needs the property, within 0.01.
    auto opacityIs = [&](double value) {
        return QTest::qWaitFor(
            [&] {
                const auto opacity = m_view.opacity(id);
                return value == 1.0 ? (!opacity || std::abs(*opacity - 1.0) < 0.01)
                                    : (opacity && std::abs(*opacity - value) < 0.01);
            },
            10000);
    };
    // Shown with the pointer elsewhere: folded to its title strip, 30 % transparent.
    EXPECT_TRUE(heightIs(collapsed));
    EXPECT_TRUE(opacityIs(0.7));
    const QRect top = m_view.frame(id);

    // Five pixels down is inside the title strip, the part that remains while the palette is
    // folded.
    m_view.movePointer(top.x() + 10, top.y() + 5);
    EXPECT_TRUE(heightIs(expanded));
    EXPECT_TRUE(opacityIs(1.0));
    EXPECT_EQ(m_view.frame(id).topLeft(), top.topLeft()) << "the top edge stays";

    // Out and back within the delay: still open.
    m_view.movePointer(top.x() + 400, top.y() + 400);
    // 150 ms is shorter than the delay of 500 ms, so the pointer is back before the palette may
    // fold. The 900 ms wait after the return outlasts the delay, so a fold left pending from the
    // first exit would have happened by the check.
    QTest::qWait(150);
    m_view.movePointer(top.x() + 10, top.y() + 40);
    QTest::qWait(900);
    EXPECT_EQ(m_view.frame(id).height(), expanded);
    EXPECT_TRUE(opacityIs(1.0));

    // Out for longer than the delay: folded and transparent again.
    m_view.movePointer(top.x() + 400, top.y() + 400);
    EXPECT_TRUE(heightIs(collapsed));
    EXPECT_TRUE(opacityIs(0.7));
    EXPECT_EQ(m_view.frame(id).topLeft(), top.topLeft());
}

TEST_F(Palettes, ButtonsFollowTheirShortcutsAndLaunchersToggle)
{
    // The last two fields switch off showing on activation and tie the palette to context 0. It is
    // thus active but hidden, which the toggling at the end needs.
    read({{1, {shortcutButton(1), shortcutButton(6), actionButton(40)}, 0, "{100, 400}", 3, 0, 16, false, 0, false,
             {0}}},
        {contextDict(0, 0), contextDict(9, 3, "Editor")});
    const QList<QVPaletteButton *> made = buttons();
    ASSERT_EQ(made.size(), 3);
    EXPECT_TRUE(made[0]->isEnabled());
    EXPECT_FALSE(made[1]->isEnabled()) << "its shortcut is not active";
    EXPECT_TRUE(made[2]->isEnabled()) << "action buttons are always enabled";
    NotificationCenter::defaultCenter().post("AfterLaunchAppNotifcation", {{"AppPathName", "/usr/bin/Editor"}});
    // Polled, since a button may follow its shortcut's state a little later than the notification
    // that changed it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return made[1]->isEnabled(); }, 5000));
    NotificationCenter::defaultCenter().post("AfterTerminateAppNotifcation", {{"AppPathName", "/usr/bin/Editor"}});
    EXPECT_TRUE(QTest::qWaitFor([&] { return !made[1]->isEnabled(); }, 5000));

    // Not shown on activation: its launchers show and hide it.
    QVPalette &toggled = palette();
    EXPECT_FALSE(toggled.isVisible());
    // Stands for a launcher being used: the first call shows the active palette, the second hides
    // it.
    toggled.runObject();
    EXPECT_TRUE(toggled.isVisible());
    toggled.runObject();
    EXPECT_FALSE(toggled.isVisible());
}

TEST_F(Palettes, AContextThatEndsHidesItsPalette)
{
    // The palette shows on activation but is tied to context 9, so it stays hidden until Editor
    // starts.
    read({{1, {shortcutButton(1)}, 0, "{100, 400}", 3, 0, 16, false, 0, true, {9}}},
        {contextDict(0, 0), contextDict(9, 3, "Editor")});
    QVPalette &bound = palette();
    EXPECT_FALSE(bound.isVisible());
    bound.runObject();
    EXPECT_FALSE(bound.isVisible()) << "an inactive palette does not react";
    NotificationCenter::defaultCenter().post("AfterLaunchAppNotifcation", {{"AppPathName", "/usr/bin/Editor"}});
    // Checked without waiting: when the notification is posted on the main thread, the palette is
    // shown before post() returns.
    EXPECT_TRUE(bound.isVisible());
    NotificationCenter::defaultCenter().post("AfterTerminateAppNotifcation", {{"AppPathName", "/usr/bin/Editor"}});
    EXPECT_FALSE(bound.isVisible());
}

TEST_F(Palettes, ActivationFromAnotherThreadShowsThePaletteOnTheMainThread)
{
    read({{1, {shortcutButton(1)}, 0, "{100, 400}", 3, 0, 16, false, 0, true, {9}}},
        {contextDict(0, 0), contextDict(9, 3, "Editor")});
    QVPalette &bound = palette();
    std::thread worker([&] { bound.setObjectActivated(true); });
    // The join runs no events on the main thread, so the palette must still be hidden at the next
    // check. The poll then lets the main thread carry out the change.
    worker.join();
    EXPECT_FALSE(bound.isVisible()) << "nothing touched on the worker";
    EXPECT_TRUE(QTest::qWaitFor([&] { return bound.isVisible(); }, 5000));
    // Deactivation goes the same way: the worker has ended by this point, and the palette is
    // hidden once the main thread handles its events.
    std::thread([&] { bound.setObjectActivated(false); }).join();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !bound.isVisible(); }, 5000));
}
