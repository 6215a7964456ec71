#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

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
};

} // namespace qova
