#pragma once

#include <QByteArray>
#include <QList>
#include <optional>
#include <xcb/xcb.h>

namespace qova::test {

// Plays the window manager on the private X server, which has none: publishes the managed
// windows and the active one on the root window, and receives what clients ask of a window
// manager once it takes the root's substructure redirection.
class WindowManagerDouble
{
public:
    WindowManagerDouble();
    ~WindowManagerDouble();
    bool isValid() const;

    void publish(const QList<quint32> &windows);
    void setActive(quint32 window);
    // A window of this connection marked with the process ID and, when given, another machine.
    quint32 window(qint64 pid, const QByteArray &machine = {});
    // Destroys any client's window, as the server does when its owner goes away.
    void destroy(quint32 window);

    // Takes the redirection every window manager holds; false when another client has it.
    bool redirect();
    // The next _NET_ACTIVE_WINDOW request sent to the root window, waiting up to timeoutMs.
    std::optional<xcb_client_message_event_t> activationRequest(int timeoutMs);

    xcb_atom_t atom(const char *name);

private:
    void sync();

    xcb_connection_t *m_c;
    xcb_window_t m_root = 0;
};

} // namespace qova::test
