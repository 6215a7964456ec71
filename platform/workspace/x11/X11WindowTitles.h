#pragma once

#include <QByteArray>
#include <QList>
#include <QRect>
#include <QString>
#include <memory>
#include <mutex>
#include <optional>
#include <xcb/xcb.h>

namespace qova {

class X11ClientList;

/// A window of the desktop with the process that owns it and its title.
struct TitledWindow
{
    quint32 window = 0;
    /// 0 when the owner is not known (no _NET_WM_PID, made on another machine, window gone).
    qint64 pid = 0;
    /// _NET_WM_NAME (UTF-8), else WM_NAME; empty when the window has neither.
    QString title;
};

/// The active window and the rectangle it covers on the screen.
struct WindowFrame
{
    /// 0 when no window is active.
    quint32 window = 0;
    /// In root coordinates: the window manager's frame around the window when it has one (the
    /// ancestor that is a child of the root), else the window itself. A null rectangle when the
    /// window's geometry cannot be read (it went away meanwhile).
    QRect frame;
};

/// Reads the windows the window manager lists and the active one, with their titles, from an X
/// display. No property is ever written (only atoms are made). The connection is its own, opened at the
/// first read and opened again after it was lost; calls from several threads take turns.
class X11WindowTitles
{
public:
    /// displayName empty: $DISPLAY at the first read.
    explicit X11WindowTitles(QByteArray displayName = {});
    ~X11WindowTitles();
    X11WindowTitles(const X11WindowTitles &) = delete;
    X11WindowTitles &operator=(const X11WindowTitles &) = delete;

    /// The active window (_NET_ACTIVE_WINDOW); window 0 and no title when none is active.
    /// nullopt, with the reason in error, when the display cannot be reached.
    std::optional<TitledWindow> activeWindow(QString *error = nullptr);
    /// The windows of _NET_CLIENT_LIST in the list's order, each with an owner on this machine;
    /// nullopt, with the reason in error, when the display cannot be reached.
    std::optional<QList<TitledWindow>> clientWindows(QString *error = nullptr);
    /// The active window and its frame; nullopt, with the reason in error, when the display
    /// cannot be reached.
    std::optional<WindowFrame> activeWindowFrame(QString *error = nullptr);

private:
    bool ensureConnected(QString *error);
    /// The titles of the windows, asked all at once: one round trip.
    QList<QString> titlesOf(const QList<quint32> &windows) const;
    QRect frameOf(xcb_window_t window) const;

    QByteArray m_displayName;
    std::mutex m_mutex;
    xcb_connection_t *m_c = nullptr;
    xcb_window_t m_root = XCB_WINDOW_NONE;
    std::unique_ptr<X11ClientList> m_list;
    xcb_atom_t m_netWmName = XCB_ATOM_NONE;
    xcb_atom_t m_utf8String = XCB_ATOM_NONE;
};

} // namespace qova
