#include "X11WindowActivation.h"

#include "X11ClientList.h"

#include <cstring>
#include <memory>

namespace qova {

bool X11WindowActivation::activateWindowOfProcess(qint64 pid, QString *error, const QByteArray &displayName)
{
    xcb_window_t root = XCB_WINDOW_NONE;
    std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t *)> c(
        X11ClientList::connect(displayName, &root, error), xcb_disconnect);
    if (!c)
        return false;
    // Atoms made when missing: a window manager that set them meanwhile is read all the same.
    const X11ClientList list(c.get(), root, true);
    xcb_window_t window = XCB_WINDOW_NONE;
    for (const ClientWindow &client : list.clientWindows()) {
        if (client.pid == pid)
            window = client.window;
    }
    if (window == XCB_WINDOW_NONE) {
        if (error)
            *error = QStringLiteral("process %1 has no window the window manager lists").arg(pid);
        return false;
    }
    xcb_client_message_event_t event;
    std::memset(&event, 0, sizeof event);
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = list.activeWindowAtom();
    event.data.data32[0] = 2; // source indication: a direct request of the user
    event.data.data32[1] = XCB_CURRENT_TIME;
    event.data.data32[2] = list.activeWindow().window;
    xcb_send_event(c.get(), 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
        reinterpret_cast<const char *>(&event));
    // A round trip: the message has reached the server before the connection closes.
    std::free(xcb_get_input_focus_reply(c.get(), xcb_get_input_focus(c.get()), nullptr));
    if (xcb_connection_has_error(c.get())) {
        if (error)
            *error = QStringLiteral("the connection to the display was lost");
        return false;
    }
    return true;
}

} // namespace qova
