// Press-to-menu latency: the engine on a private X server with a menu on Control-Alt-M; each
// round presses the hot key with XTest and times until the pop-up menu window is mapped (the X
// server's MapNotify of an override-redirect window), then closes it with Escape. Prints the
// median and mean.
//
//   menu_popup_latency [rounds]        (default 30)
#include "EngineFixture.h"
#include "support/PrivateSessionBus.h"
#include "support/PrivateXServer.h"
#include "support/TempDir.h"

#include <KeyCode.h>
#include <PropertyList.h>

#include <QApplication>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <numeric>
#include <optional>
#include <vector>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <poll.h>

using namespace qova::test;
using Clock = std::chrono::steady_clock;

namespace {

// Strokes one key. The modifiers go down before it and come up after it in reverse order, so both
// are held for the key's own press and release.
void tap(Display *display, KeySym sym, bool withModifiers)
{
    // XTest takes keycodes, so each keysym is looked up in the server's current keyboard mapping.
    const KeyCode control = XKeysymToKeycode(display, XK_Control_L);
    const KeyCode alt = XKeysymToKeycode(display, XK_Alt_L);
    const KeyCode key = XKeysymToKeycode(display, sym);
    if (withModifiers) {
        XTestFakeKeyEvent(display, control, True, CurrentTime);
        XTestFakeKeyEvent(display, alt, True, CurrentTime);
    }
    XTestFakeKeyEvent(display, key, True, CurrentTime);
    XTestFakeKeyEvent(display, key, False, CurrentTime);
    if (withModifiers) {
        XTestFakeKeyEvent(display, alt, False, CurrentTime);
        XTestFakeKeyEvent(display, control, False, CurrentTime);
    }
    // XTest requests sit in Xlib's output buffer; flushing sends them now, within the time being
    // measured.
    XFlush(display);
}

// Override-redirect alone would also match tiny helper windows, hence the size test. The query is
// a round trip to the server, and waitFor reads the clock after it, so it is part of the reported
// latency.
bool isPopup(Display *display, Window window)
{
    XWindowAttributes attributes;
    return XGetWindowAttributes(display, window, &attributes) && attributes.override_redirect && attributes.width > 10
        && attributes.height > 10;
}

// Waits for the next map (or unmap) of a pop-up window; its time since start, or nothing.
std::optional<double> waitFor(Display *display, int type, Clock::time_point start, int timeoutMs)
{
    const int fd = ConnectionNumber(display);
    // The limit runs from start, which the caller may have taken before pressing the key, not from
    // this call.
    while (Clock::now() - start < std::chrono::milliseconds(timeoutMs)) {
        // Xlib may already have moved events from the socket to its own queue, for instance during
        // the attribute query, and poll would not report those. The queue is therefore emptied
        // before sleeping.
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == type) {
                const Window window = type == MapNotify ? event.xmap.window : event.xunmap.window;
                // An unmap counts for whatever window it names, since a closed window may already
                // be destroyed and have no attributes to ask for.
                if (type == UnmapNotify || isPopup(display, window))
                    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            }
        }
        // An event wakes the poll at once, so the 5 ms only sets how often the time limit is
        // checked again, not the precision of the result.
        pollfd descriptor {fd, POLLIN, 0};
        ::poll(&descriptor, 1, 5);
    }
    return std::nullopt;
}

// The next free ID is one past the array's size: eight shortcuts with IDs 1 to 8 give 9, an empty
// array gives 1.
QVariantMap objectFile(const char *key, const QVariantList &array)
{
    return {{"nextID", array.size() + 1}, {QLatin1String(key), array}};
}

// The objects refer to each other by ID: launcher 1 opens menu 1, whose items name shortcuts 1 to
// 8, and the menu and shortcuts name context 0. Changing an ID means changing it on both sides.
void writeObjects(const TempDir &temp)
{
    const QVariantMap once {{"runrepeatnum", 0}, {"runrepeatpause", 0.0}};
    // The key code combines modifier flags and a virtual key, and must stay the same chord that
    // main sends with tap: Control, Alt and M.
    const QVariantList launchers {QVariantMap {{"launcherID", 1}, {"launchertype", 0},
        {"launcherparams",
            QVariantMap {{"launcherkeycode", qova::KeyFlag::kControl | qova::KeyFlag::kOption | qova::VirtualKey::M},
                {"launcherkeyrelease", false}, {"launcherkeyrepeat", false}}}}};
    const QVariantList universal {QVariantMap {{"cutcontextID", 0}, {"cutcontextactive", true}}};
    QVariantList shortcuts;
    QVariantList items;
    for (int i = 1; i <= 8; ++i) {
        shortcuts.append(
            QVariantMap {{"cutID", i}, {"cutname", QStringLiteral("Item %1").arg(i)}, {"cutrunparams", once},
                {"cutactions", QVariantList()}, {"cutlaunchers", QVariantList()}, {"cutcontexts", universal}});
        items.append(QVariantMap {{"menuitemtype", 1}, {"menuitemactive", true},
            {"menuitemparams", QVariantMap {{"menuitemshortcutID", i}}}});
    }
    const QVariantList menus {QVariantMap {{"menuID", 1}, {"menuname", "Bench"}, {"menuinbar", false},
        {"menushowimage", true}, {"menushowcombo", true}, {"menuitems", items},
        {"menulaunchers", QVariantList {QVariantMap {{"cutlauncherID", 1}, {"cutlauncheractive", true}}}},
        {"menucontexts", universal}}};
    const QVariantList contexts {QVariantMap {{"contextID", 0}, {"contextname", "Universal"}, {"contexttype", 0},
        {"contextparams", QVariantMap()}, {"contextrules", QVariantList()}}};
    const QList<std::pair<const char *, QVariantMap>> files {
        {"Actions.plist", objectFile("actionsarray", {})},
        {"Launchers.plist", objectFile("launchersarray", launchers)},
        {"Shortcuts.plist", objectFile("shortcutsarray", shortcuts)},
        {"Contexts.plist", objectFile("contextsarray", contexts)},
        {"Menus.plist", objectFile("menusarray", menus)},
        {"Palettes.plist", objectFile("palettesarray", {})},
    };
    for (const auto &[name, content] : files)
        temp.writeFile(QStringLiteral("config/Qova/") + QLatin1String(name), qova::PropertyList::toData(content));
}

} // namespace

int main(int argc, char **argv)
{
    // Text that is not a number reads as 0 and is raised to one round.
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 30;
    auto &x = PrivateXServer::shared();
    auto &bus = PrivateSessionBus::shared();
    if (x.display().isEmpty() || bus.address().isEmpty()) {
        std::fprintf(stderr, "no private X server or bus: %s %s\n", qPrintable(x.error()), qPrintable(bus.error()));
        return 1;
    }
    // Only this process draws offscreen. The engine's environment is copied after this call, so it
    // has to be set back to xcb below for its menu to become a real X window.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return 1;
    // Reports maps and unmaps of the root window's direct children. It is selected before the
    // engine starts, so that no pop-up is missed.
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XTestFakeMotionEvent(display, -1, 400, 300, CurrentTime);

    TempDir temp;
    writeObjects(temp);
    const QString bundle = makeEngineBundle(temp.path(), false);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", temp.path("config"));
    env.insert("QOVA_LOCAL_DOMAIN_DIR", temp.path("local"));
    env.insert("QT_QPA_PLATFORM", "xcb");
    ChildProcess engine(bundle + "/Contents/MacOS/Qova", {}, env);
    // Ready when a press maps the menu (the warm-up below).

    std::vector<double> times;
    int missed = 0;
    bool warm = false;
    // Presses until a first menu appears, which also waits out the engine's start; these times are
    // thrown away. If none of the 30 tries succeeds, the measured rounds are skipped and the
    // program ends with an error.
    for (int i = 0; i < 30 && !warm; ++i) {
        tap(display, XK_m, true);
        warm = waitFor(display, MapNotify, Clock::now(), 2000).has_value();
        // Sent even when no menu was seen, so that one mapped late does not stay open into the
        // next try.
        tap(display, XK_Escape, false);
        (void)waitFor(display, UnmapNotify, Clock::now(), 2000);
    }
    for (int i = 0; i < rounds && warm; ++i) {
        QTest::qWait(150);
        // A map event left from an earlier round would be taken for the answer to the next press
        // and give a time near zero.
        while (XPending(display)) {
            XEvent stale;
            XNextEvent(display, &stale);
        }
        // Taken before the press, so that the cost of sending the keys is included.
        const auto start = Clock::now();
        tap(display, XK_m, true);
        if (auto time = waitFor(display, MapNotify, start, 3000))
            times.push_back(*time);
        else
            ++missed;
        tap(display, XK_Escape, false);
        (void)waitFor(display, UnmapNotify, Clock::now(), 2000);
    }
    engine.process().terminate();
    engine.waitForExit(5000);
    XCloseDisplay(display);

    // Missed rounds add no time to the list; they are only counted, and the figures below cover
    // the successful ones.
    if (times.empty()) {
        std::fprintf(stderr, "no menu was mapped (%d missed)\n", missed);
        return 1;
    }
    std::sort(times.begin(), times.end());
    // An even count averages the two middle values: with 30 times, those at indexes 14 and 15.
    const double median
        = times.size() % 2 ? times[times.size() / 2] : (times[times.size() / 2 - 1] + times[times.size() / 2]) / 2;
    const double mean = std::accumulate(times.begin(), times.end(), 0.0) / double(times.size());
    // The times are sorted by now, so the first is the minimum and the last the maximum.
    std::printf("hot key to pop-up menu mapped: median %.2f ms, mean %.2f ms, min %.2f, max %.2f (%zu rounds, %d "
                "missed)\n",
        median, mean, times.front(), times.back(), times.size(), missed);
    return 0;
}
