#pragma once

#include <QByteArray>
#include <QString>

namespace qova {

/// Bringing another program's window to the front through the window manager.
class X11WindowActivation
{
public:
    /// Asks the window manager (a _NET_ACTIVE_WINDOW message, as a pager sends for the user) to
    /// activate the most recently listed window of the process. False, with the reason in error,
    /// when the display cannot be reached or the process has no listed window. Returns without
    /// waiting for the change. displayName empty: $DISPLAY.
    static bool activateWindowOfProcess(qint64 pid, QString *error = nullptr, const QByteArray &displayName = {});
};

} // namespace qova
