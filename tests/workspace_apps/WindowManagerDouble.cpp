/*
 * Acts on the X server through its own xcb connection, writing the root window properties a window
 * manager would maintain and creating or destroying windows. Each of these changes ends in a round
 * trip, so the server has processed it when the call returns. After redirect() succeeds,
 * activation requests sent to the root arrive as events on this connection, where
 * activationRequest() picks them out.
 */
#include "WindowManagerDouble.h"

#include <QDeadlineTimer>

#include <cstdlib>
#include <poll.h>

namespace qova::test {

WindowManagerDouble::WindowManagerDouble()
    : m_c(xcb_connect(nullptr, nullptr))
{
    // xcb_connect returns a connection object even on failure, so the error is checked before the
    // setup data is read; otherwise m_root stays 0.
    if (!xcb_connection_has_error(m_c))
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
}

WindowManagerDouble::~WindowManagerDouble()
{
    // The server outlives each test: the next one starts from a root window without a list.
    xcb_delete_property(m_c, m_root, atom("_NET_CLIENT_LIST"));
    xcb_delete_property(m_c, m_root, atom("_NET_ACTIVE_WINDOW"));
    sync();
    xcb_disconnect(m_c);
}

bool WindowManagerDouble::isValid() const
{
    return !xcb_connection_has_error(m_c);
}

xcb_atom_t WindowManagerDouble::atom(const char *name)
{
    auto *reply = xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, uint16_t(qstrlen(name)), name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return a;
}

void WindowManagerDouble::sync()
{
    // The server handles a connection's requests in order, so this reply means all earlier ones
    // were processed. Its content is not used.
    std::free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr));
}

void WindowManagerDouble::publish(const QList<quint32> &windows)
{
    xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, m_root, atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, 32,
        quint32(windows.size()), windows.constData());
    sync();
}

void WindowManagerDouble::setActive(quint32 window)
{
    // A window of 0 is written as a value like any other: the property stays present and holds 0.
    xcb_change_property(
        m_c, XCB_PROP_MODE_REPLACE, m_root, atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 32, 1, &window);
    sync();
}

quint32 WindowManagerDouble::window(qint64 pid, const QByteArray &machine)
{
    const xcb_window_t w = xcb_generate_id(m_c);
    xcb_create_window(m_c, XCB_COPY_FROM_PARENT, w, m_root, 0, 0, 10, 10, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
        XCB_COPY_FROM_PARENT, 0, nullptr);
    const quint32 value = quint32(pid);
    xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, w, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &value);
    if (!machine.isEmpty())
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_STRING, 8,
            quint32(machine.size()), machine.constData());
    sync();
    return w;
}

void WindowManagerDouble::destroy(quint32 window)
{
    xcb_destroy_window(m_c, window);
    sync();
}

bool WindowManagerDouble::redirect()
{
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT;
    // The checked form waits for the server's verdict. X lets one client at a time select this
    // mask on a window and refuses a second with an error, which is returned here instead of
    // landing in the event queue.
    xcb_generic_error_t *error
        = xcb_request_check(m_c, xcb_change_window_attributes_checked(m_c, m_root, XCB_CW_EVENT_MASK, &mask));
    std::free(error);
    return error == nullptr;
}

std::optional<xcb_client_message_event_t> WindowManagerDouble::activationRequest(int timeoutMs)
{
    const xcb_atom_t activeWindow = atom("_NET_ACTIVE_WINDOW");
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        // The queue is drained before polling because xcb may already have read events from the
        // socket, for instance during the atom round trip, and poll() would not report those.
        // Other events are dropped.
        while (xcb_generic_event_t *event = xcb_poll_for_event(m_c)) {
            std::optional<xcb_client_message_event_t> request;
            // The top bit marks events sent by another client with SendEvent, as these requests
            // are, so it is masked off before comparing.
            if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                const auto *message = reinterpret_cast<const xcb_client_message_event_t *>(event);
                if (message->type == activeWindow)
                    request = *message;
            }
            std::free(event);
            if (request)
                return request;
        }
        if (deadline.hasExpired())
            return std::nullopt;
        // At least 1 ms, so that a remainder rounded down to 0 does not turn the wait into a busy
        // loop.
        pollfd fd {xcb_get_file_descriptor(m_c), POLLIN, 0};
        ::poll(&fd, 1, int(qMax<qint64>(1, deadline.remainingTime())));
    }
}

} // namespace qova::test
