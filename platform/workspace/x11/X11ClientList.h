#pragma once

#include "ApplicationSource.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>
#include <xcb/xcb.h>

namespace qova {

/// The windows the window manager manages, read from the root window of an X display.
class X11ClientList
{
public:
    /// The process IDs (_NET_WM_PID) of the windows in _NET_CLIENT_LIST, in the list's order,
    /// one per window that has one; windows made on another machine (WM_CLIENT_MACHINE) are left
    /// out since their process IDs mean nothing here. nullopt, with the reason in error, when
    /// the display cannot be opened. displayName empty: $DISPLAY.
    static std::optional<QList<qint64>> clientPids(const QByteArray &displayName = {}, QString *error = nullptr);

    /// A new connection to the display (empty: $DISPLAY) and the root window of its screen; the
    /// caller disconnects it. nullptr, with the reason in error, when it cannot be opened.
    static xcb_connection_t *connect(const QByteArray &displayName, xcb_window_t *root, QString *error);

    /// Reads through a connection the caller keeps open. With makeAtoms the atoms are created
    /// when nobody made them yet, so that a watcher recognises the properties a window manager
    /// started later sets; without, a display that never had a window manager answers at once.
    X11ClientList(xcb_connection_t *connection, xcb_window_t root, bool makeAtoms);

    xcb_atom_t clientListAtom() const { return m_clientList; }
    xcb_atom_t activeWindowAtom() const { return m_activeWindow; }

    /// The windows of _NET_CLIENT_LIST in the list's order with their owner's process ID, each
    /// window with a _NET_WM_PID made on this machine; windows destroyed meanwhile are skipped.
    QList<ClientWindow> clientWindows() const;
    /// The window in _NET_ACTIVE_WINDOW with its owner's process ID (0 when it has none, was
    /// made on another machine or is gone); window 0 when no window is active.
    ClientWindow activeWindow() const;

private:
    QList<qint64> ownersOf(const QList<xcb_window_t> &windows) const;

    xcb_connection_t *m_c;
    xcb_window_t m_root;
    xcb_atom_t m_clientList = XCB_ATOM_NONE;
    xcb_atom_t m_activeWindow = XCB_ATOM_NONE;
    xcb_atom_t m_wmPid = XCB_ATOM_NONE;
};

} // namespace qova
