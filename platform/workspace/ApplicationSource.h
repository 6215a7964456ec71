#pragma once

#include <QList>
#include <QObject>
#include <QString>

namespace qova {

/// A top-level window the window manager lists, with the process that owns it.
struct ClientWindow
{
    quint32 window = 0;
    /// 0 when the owner is not known (no _NET_WM_PID, made on another machine, window gone).
    qint64 pid = 0;

    friend bool operator==(const ClientWindow &, const ClientWindow &) = default;
};

/// Backend contract of ApplicationWatcher: what the desktop tells about its windows and the
/// processes this program started. The X11 backend reads the root window's properties and
/// reports their changes from the event loop; tests use FakeApplicationSource.
///
/// A source signals a change and the watcher then reads the current state, so several changes
/// that arrive together are read once. Signals are emitted on the thread the source lives in.
class ApplicationSource : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    /// Starts listening. False, with the reason in error, when the desktop cannot be reached:
    /// nothing is ever signalled then.
    virtual bool open(QString *error) = 0;
    /// The windows the window manager lists, in its order, each with a known owner.
    virtual QList<ClientWindow> clientWindows() = 0;
    /// The active window; window 0 when none.
    virtual ClientWindow activeWindow() = 0;
    /// Asks the window manager to bring the window to the front, on behalf of the user (a
    /// pager's request), naming the window active now. False when the request was not sent.
    virtual bool requestActivation(quint32 window, quint32 currentWindow) = 0;
    /// Signals processEnded(pid) once that process ends. False when it cannot be watched (it
    /// has ended already).
    virtual bool watchProcess(qint64 pid) = 0;

Q_SIGNALS:
    void clientListChanged();
    void activeWindowChanged();
    void processEnded(qint64 pid);
};

} // namespace qova
