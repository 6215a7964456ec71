#pragma once

// Include after Qt's headers: Xlib's macros (None, Bool, KeyPress) collide with names in them.
#include <QByteArray>
#include <QElapsedTimer>
#include <QRect>
#include <QString>
#include <QTest>
#include <initializer_list>
#include <optional>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace qova::test {

namespace detail {

inline QByteArray windowProperty(Display *display, Window window, const char *name, Atom type)
{
    Atom actualType = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    QByteArray value;
    if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 4096, False, type, &actualType,
            &format, &count, &after, &data)
            == Success
        && data) {
        // Xlib hands 32-bit items over as longs.
        const size_t itemSize = format == 32 ? sizeof(long) : size_t(format / 8);
        value = QByteArray(reinterpret_cast<const char *>(data), int(count * itemSize));
        XFree(data);
    }
    return value;
}

inline QString windowTitle(Display *display, Window window)
{
    return QString::fromUtf8(
        windowProperty(display, window, "_NET_WM_NAME", XInternAtom(display, "UTF8_STRING", False)));
}

} // namespace detail

// The title of the window that the window manager of $DISPLAY has made active; empty when
// there is none.
inline QString activeWindowTitle()
{
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return {};
    QString title;
    const QByteArray active
        = detail::windowProperty(display, DefaultRootWindow(display), "_NET_ACTIVE_WINDOW", XA_WINDOW);
    if (active.size() >= int(sizeof(Window))) {
        const Window window = *reinterpret_cast<const Window *>(active.constData());
        if (window)
            title = detail::windowTitle(display, window);
    }
    XCloseDisplay(display);
    return title;
}

// Whether the X server's keyboard focus is in the window titled exactly title (on it or on one of
// its children): from then on a key sent through XTest reaches that window, after the focus
// event that tells its program so. The window manager may name a window active a moment before
// it has handed it the focus.
inline bool keyboardFocusIn(const QString &title)
{
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    Window window = 0;
    int revert = 0;
    XGetInputFocus(display, &window, &revert);
    bool found = false;
    // PointerRoot is 1 and None is 0: neither is a window.
    while (window > 1 && window != DefaultRootWindow(display) && !found) {
        found = detail::windowTitle(display, window) == title;
        Window root = 0, parent = 0;
        Window *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, window, &root, &parent, &children, &count))
            break;
        if (children)
            XFree(children);
        window = parent;
    }
    XCloseDisplay(display);
    return found;
}

// Whether the window manager of $DISPLAY manages a window whose title begins with prefix.
inline bool windowShown(const QString &prefix)
{
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    const QByteArray list = detail::windowProperty(display, DefaultRootWindow(display), "_NET_CLIENT_LIST", XA_WINDOW);
    bool shown = false;
    for (int at = 0; at + int(sizeof(Window)) <= list.size() && !shown; at += int(sizeof(Window)))
        shown
            = detail::windowTitle(display, *reinterpret_cast<const Window *>(list.constData() + at)).startsWith(prefix);
    XCloseDisplay(display);
    return shown;
}

namespace detail {
// The managed window titled exactly title; 0 when there is none.
inline Window managedWindowTitled(Display *display, const QString &title)
{
    const QByteArray list = windowProperty(display, DefaultRootWindow(display), "_NET_CLIENT_LIST", XA_WINDOW);
    for (int at = 0; at + int(sizeof(Window)) <= list.size(); at += int(sizeof(Window))) {
        const Window window = *reinterpret_cast<const Window *>(list.constData() + at);
        if (windowTitle(display, window) == title)
            return window;
    }
    return 0;
}

// Sends the window manager of $DISPLAY the message about the managed window titled exactly title,
// as a pager does. False when no such window is managed.
inline bool askWindowManager(const QString &title, const char *message, std::initializer_list<long> data)
{
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    const Window found = managedWindowTitled(display, title);
    if (found) {
        XEvent event = {};
        event.xclient.type = ClientMessage;
        event.xclient.window = found;
        event.xclient.message_type = XInternAtom(display, message, False);
        event.xclient.format = 32;
        int at = 0;
        for (long value : data)
            event.xclient.data.l[at++] = value;
        XSendEvent(
            display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
        XFlush(display);
    }
    XCloseDisplay(display);
    return found != 0;
}
} // namespace detail

// Asks the window manager of $DISPLAY, as a pager would, to move and size the managed window titled
// exactly title to frame (its content's place and size). False when no such window is managed.
inline bool placeWindowTitled(const QString &title, const QRect &frame)
{
    // x, y, width and height given, from a pager.
    const long given = (1 << 8) | (1 << 9) | (1 << 10) | (1 << 11) | (2 << 12);
    return detail::askWindowManager(
        title, "_NET_MOVERESIZE_WINDOW", {given, frame.x(), frame.y(), frame.width(), frame.height()});
}

// Asks the window manager of $DISPLAY, as a pager or a click would, to make the managed window
// titled exactly title active. False when no such window is managed.
inline bool activateWindowTitled(const QString &title)
{
    // From a pager: the user asked for it.
    return detail::askWindowManager(title, "_NET_ACTIVE_WINDOW", {2, CurrentTime});
}

// The geometry of the shown top-level window of that name (managed or not); nullopt when none is
// shown.
inline std::optional<QRect> shownWindowNamed(Display *display, const QString &title)
{
    Window root = 0;
    Window parent = 0;
    Window *children = nullptr;
    unsigned count = 0;
    std::optional<QRect> found;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return found;
    for (unsigned i = 0; i < count && !found; ++i) {
        char *name = nullptr;
        XWindowAttributes attributes;
        if (XFetchName(display, children[i], &name) && name) {
            if (QString::fromUtf8(name) == title && XGetWindowAttributes(display, children[i], &attributes)
                && attributes.map_state == IsViewable)
                found = QRect(attributes.x, attributes.y, attributes.width, attributes.height);
            XFree(name);
        }
    }
    if (children)
        XFree(children);
    return found;
}

// Whether the window manager of $DISPLAY manages new windows, waiting up to timeoutMs. A window
// manager announces itself before it handles windows: while it is still starting, a map request
// may be lost and that window is never shown. So a probe window is mapped, and mapped again while
// it stays unmapped, until the manager lists it among its clients; applications started after
// that are managed.
inline bool windowManagerManagesWindows(int timeoutMs = 30000)
{
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    const Window root = DefaultRootWindow(display);
    const Window probe = XCreateSimpleWindow(display, root, 0, 0, 16, 16, 0, 0, 0);
    XStoreName(display, probe, "window manager probe");
    const auto listed = [&] {
        const QByteArray list = detail::windowProperty(display, root, "_NET_CLIENT_LIST", XA_WINDOW);
        for (int at = 0; at + int(sizeof(Window)) <= list.size(); at += int(sizeof(Window))) {
            if (*reinterpret_cast<const Window *>(list.constData() + at) == probe)
                return true;
        }
        return false;
    };
    QElapsedTimer sinceRequest;
    const bool managed = QTest::qWaitFor(
        [&] {
            if (listed())
                return true;
            XWindowAttributes attributes;
            const bool unmapped
                = XGetWindowAttributes(display, probe, &attributes) && attributes.map_state == IsUnmapped;
            if (!sinceRequest.isValid() || (unmapped && sinceRequest.elapsed() >= 500)) {
                XMapWindow(display, probe);
                XFlush(display);
                sinceRequest.start();
            } else if (!unmapped && sinceRequest.elapsed() >= 2000) {
                // Mapped before the manager took over, and not adopted: ask again from unmapped.
                XUnmapWindow(display, probe);
                XFlush(display);
                sinceRequest.invalidate();
            }
            return false;
        },
        timeoutMs);
    XDestroyWindow(display, probe);
    XCloseDisplay(display);
    return managed;
}

// Whether a pop-up menu (a mapped override-redirect window of some size) is on $DISPLAY.
inline bool popupMenuShown()
{
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    bool shown = false;
    Window root = 0, parent = 0;
    Window *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count && !shown; ++i) {
            XWindowAttributes attributes;
            shown = XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable
                && attributes.override_redirect && attributes.width > 10 && attributes.height > 10;
        }
    }
    if (children)
        XFree(children);
    XCloseDisplay(display);
    return shown;
}

} // namespace qova::test
