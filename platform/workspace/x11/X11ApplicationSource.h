#pragma once

#include "ApplicationSource.h"

#include <QByteArray>
#include <memory>
#include <xcb/xcb.h>

class QSocketNotifier;

namespace qova {

class ProcessExitWatcher;
class X11ClientList;

/// The desktop's windows as a window manager publishes them (EWMH): watches _NET_CLIENT_LIST
/// and _NET_ACTIVE_WINDOW on the root window through a connection of its own, read by the
/// event loop when the server sends a property change.
class X11ApplicationSource : public ApplicationSource
{
    Q_OBJECT

public:
    /// displayName empty: $DISPLAY at open().
    explicit X11ApplicationSource(QByteArray displayName = {}, QObject *parent = nullptr);
    ~X11ApplicationSource() override;

    bool open(QString *error) override;
    QList<ClientWindow> clientWindows() override;
    ClientWindow activeWindow() override;
    bool requestActivation(quint32 window, quint32 currentWindow) override;
    bool watchProcess(qint64 pid) override;

private:
    void readEvents();
    void scheduleRead();
    bool usable();

    QByteArray m_displayName;
    xcb_connection_t *m_c = nullptr;
    xcb_window_t m_root = XCB_WINDOW_NONE;
    std::unique_ptr<X11ClientList> m_list;
    QSocketNotifier *m_notifier = nullptr;
    ProcessExitWatcher *m_processes = nullptr;
    bool m_readScheduled = false;
    bool m_lost = false;
};

} // namespace qova
