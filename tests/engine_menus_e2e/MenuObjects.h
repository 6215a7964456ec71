#pragma once

// Menu dictionaries as the editor writes them, and the test's own view of the X server's
// pop-up menus, shared by the menu tests that run the real engine. Include last: Xlib's macros.
#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QList>
#include <QRect>
#include <QScreen>
#include <QTest>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace qova::test {

inline QVariantList refs(const char *idKey, const char *activeKey, const QList<quint32> &ids)
{
    QVariantList list;
    for (quint32 id : ids)
        list.append(QVariantMap {{idKey, id}, {activeKey, true}});
    return list;
}

inline QVariantMap item(int type, const char *key, const QVariant &value, bool active = true)
{
    return {{"menuitemtype", type}, {"menuitemactive", active}, {"menuitemparams", QVariantMap {{key, value}}}};
}

inline QByteArray tiffOf(int size, QColor color = Qt::darkGreen)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "TIFF");
    return data;
}

inline QVariantMap menu(quint32 id, const QString &name, const QVariantList &items, bool inBar,
    const QList<quint32> &contexts, const QList<quint32> &launchers = {})
{
    return {{"menuID", id}, {"menuname", name}, {"menuimage", tiffOf(48)}, {"menuinbar", inBar},
        {"menuimageinbar", true}, {"menunameinbar", true}, {"menushowimage", true}, {"menushowcombo", false},
        {"menuitems", items}, {"menulaunchers", refs("cutlauncherID", "cutlauncheractive", launchers)},
        {"menucontexts", refs("cutcontextID", "cutcontextactive", contexts)}};
}

// What the X server shows.
inline QImage screenImage()
{
    QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->grabWindow(0).toImage() : QImage();
}

// Saves what the X server shows as screenshots/<prefix>-<test>-<name>.png in the test's folder.
inline void saveScreenshot(const QString &prefix, const QString &name)
{
    const QString folder = QDir::current().absoluteFilePath(QStringLiteral("screenshots"));
    QDir().mkpath(folder);
    screenImage().save(folder
        + QStringLiteral("/%1-%2-%3.png")
              .arg(prefix, QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()), name));
}

// The test's own view of the X server.
class DisplayView
{
public:
    DisplayView()
        : m_display(XOpenDisplay(nullptr))
    {
    }
    ~DisplayView() { XCloseDisplay(m_display); }
    void movePointer(int x, int y)
    {
        XTestFakeMotionEvent(m_display, -1, x, y, CurrentTime);
        XSync(m_display, False);
    }
    void click(unsigned int button)
    {
        XTestFakeButtonEvent(m_display, button, True, CurrentTime);
        XTestFakeButtonEvent(m_display, button, False, CurrentTime);
        XSync(m_display, False);
    }
    // Whether another client holds the keyboard: a grab of the test's own fails.
    bool keyboardTaken()
    {
        const int status
            = XGrabKeyboard(m_display, DefaultRootWindow(m_display), False, GrabModeAsync, GrabModeAsync, CurrentTime);
        if (status == GrabSuccess)
            XUngrabKeyboard(m_display, CurrentTime);
        XSync(m_display, False);
        return status == AlreadyGrabbed;
    }
    // Whether another client holds the pointer, told the same way.
    bool pointerTaken()
    {
        const int status = XGrabPointer(m_display, DefaultRootWindow(m_display), False, ButtonPressMask, GrabModeAsync,
            GrabModeAsync, None, None, CurrentTime);
        if (status == GrabSuccess)
            XUngrabPointer(m_display, CurrentTime);
        XSync(m_display, False);
        return status == AlreadyGrabbed;
    }
    unsigned int keycodeOf(KeySym sym) const { return XKeysymToKeycode(m_display, sym); }
    // A window manager that follows the desktop conventions announces itself on the root window.
    bool windowManagerRuns()
    {
        const Atom check = XInternAtom(m_display, "_NET_SUPPORTING_WM_CHECK", False);
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char *data = nullptr;
        const bool found = XGetWindowProperty(m_display, DefaultRootWindow(m_display), check, 0, 1, False, XA_WINDOW,
                               &type, &format, &count, &after, &data)
                == Success
            && count == 1;
        if (data)
            XFree(data);
        return found;
    }
    // The first pop-up menu once one maps (within 10 s), else an invalid frame.
    QRect waitForPopup()
    {
        QRect popup;
        (void)QTest::qWaitFor(
            [&] {
                popup = popups().value(0);
                return popup.isValid();
            },
            10000);
        return popup;
    }
    // Mapped override-redirect windows (pop-up menus) with their frames.
    QList<QRect> popups()
    {
        QList<QRect> found;
        Window root = 0, parent = 0;
        Window *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(m_display, DefaultRootWindow(m_display), &root, &parent, &children, &count))
            return found;
        for (unsigned int i = 0; i < count; ++i) {
            XWindowAttributes attributes;
            if (XGetWindowAttributes(m_display, children[i], &attributes) && attributes.map_state == IsViewable
                && attributes.override_redirect && attributes.width > 10 && attributes.height > 10)
                found.append(QRect(attributes.x, attributes.y, attributes.width, attributes.height));
        }
        if (children)
            XFree(children);
        return found;
    }

    // The viewable windows of the process that lie inside another client's top-level window (a
    // tray embeds its icons so), told by their _NET_WM_PID.
    int embeddedWindowsOf(qint64 pid)
    {
        int count = 0;
        for (Window topLevel : childrenOf(DefaultRootWindow(m_display))) {
            if (pidOf(topLevel) != pid)
                count += windowsOfIn(topLevel, pid);
        }
        return count;
    }

private:
    QList<Window> childrenOf(Window window)
    {
        QList<Window> found;
        Window root = 0, parent = 0;
        Window *children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(m_display, window, &root, &parent, &children, &count)) {
            for (unsigned int i = 0; i < count; ++i)
                found.append(children[i]);
        }
        if (children)
            XFree(children);
        return found;
    }
    int windowsOfIn(Window window, qint64 pid)
    {
        int count = 0;
        for (Window child : childrenOf(window)) {
            XWindowAttributes attributes;
            if (pidOf(child) == pid && XGetWindowAttributes(m_display, child, &attributes)
                && attributes.map_state == IsViewable)
                ++count;
            else
                count += windowsOfIn(child, pid);
        }
        return count;
    }
    qint64 pidOf(Window window)
    {
        const Atom atom = XInternAtom(m_display, "_NET_WM_PID", False);
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char *data = nullptr;
        qint64 pid = -1;
        if (XGetWindowProperty(m_display, window, atom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data)
                == Success
            && count == 1 && format == 32)
            pid = qint64(*reinterpret_cast<unsigned long *>(data));
        if (data)
            XFree(data);
        return pid;
    }

    Display *m_display;
};

} // namespace qova::test
