/*
 * Turns property changes on the root window into signals, and answers reads and activation
 * requests over the same connection. open() comes first: it makes the connection, the list reader
 * and the socket notifier that calls readEvents(). Calls that talk to the server also queue a
 * readEvents() through scheduleRead(). usable() guards these paths, and once it has seen a
 * connection error the source stays lost.
 */
#include "X11ApplicationSource.h"

#include "WorkspaceLog.h"
#include "linux/ProcessExitWatcher.h"
#include "x11/X11ClientList.h"

#include <QSocketNotifier>

#include <cstdlib>
#include <cstring>

namespace qova {

X11ApplicationSource::X11ApplicationSource(QByteArray displayName, QObject *parent)
    : ApplicationSource(parent)
    , m_displayName(std::move(displayName))
    , m_processes(new ProcessExitWatcher(this))
{
    connect(m_processes, &ProcessExitWatcher::ended, this, &ApplicationSource::processEnded);
}

X11ApplicationSource::~X11ApplicationSource()
{
    // The notifier goes first because it watches a descriptor that xcb_disconnect() closes, and
    // the list reader goes while the connection it borrows is still open.
    delete m_notifier;
    m_list.reset();
    if (m_c)
        xcb_disconnect(m_c);
}

bool X11ApplicationSource::open(QString *error)
{
    if (m_c)
        return true;
    m_c = X11ClientList::connect(m_displayName, &m_root, error);
    if (!m_c)
        return false;
    m_list = std::make_unique<X11ClientList>(m_c, m_root, true);
    // Event masks are kept per client, so this selection leaves the window manager's own selection
    // on the root as it is.
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(m_c, m_root, XCB_CW_EVENT_MASK, &mask);
    // Without the flush the request could wait in xcb's output buffer, and the server would report
    // no changes.
    xcb_flush(m_c);
    m_notifier = new QSocketNotifier(qintptr(xcb_get_file_descriptor(m_c)), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &X11ApplicationSource::readEvents);
    return true;
}

bool X11ApplicationSource::usable()
{
    if (!m_c || m_lost)
        return false;
    // An xcb connection error is permanent, so it is remembered and logged once. The notifier is
    // switched off because a closed socket stays readable and would wake the event loop again and
    // again.
    if (xcb_connection_has_error(m_c)) {
        m_lost = true;
        m_notifier->setEnabled(false);
        qCInfo(lcWorkspace,
            "X11ApplicationSource: the connection to the X display was lost; applications are no "
            "longer watched");
        return false;
    }
    return true;
}

QList<ClientWindow> X11ApplicationSource::clientWindows()
{
    if (!usable())
        return {};
    const QList<ClientWindow> windows = m_list->clientWindows();
    scheduleRead();
    return windows;
}

ClientWindow X11ApplicationSource::activeWindow()
{
    if (!usable())
        return {};
    const ClientWindow window = m_list->activeWindow();
    scheduleRead();
    return window;
}

bool X11ApplicationSource::requestActivation(quint32 window, quint32 currentWindow)
{
    if (!usable() || window == XCB_WINDOW_NONE)
        return false;
    xcb_client_message_event_t event;
    std::memset(&event, 0, sizeof event);
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = m_list->activeWindowAtom();
    event.data.data32[0] = 2; // source indication: a direct request of the user
    event.data.data32[1] = XCB_CURRENT_TIME;
    event.data.data32[2] = currentWindow;
    // Sent to the root with the substructure masks because the window manager selects those there;
    // that is how the message reaches it.
    xcb_send_event(m_c, 0, m_root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
        reinterpret_cast<const char *>(&event));
    // Success means the request was written out, not that the window manager acted on it.
    const bool sent = xcb_flush(m_c) > 0;
    scheduleRead();
    return sent && usable();
}

bool X11ApplicationSource::watchProcess(qint64 pid)
{
    return m_processes->watch(pid);
}

// A request that waits for its reply may read the events that came before it into xcb's queue,
// where the socket notifier no longer sees them: look at the queue again from the event loop.
void X11ApplicationSource::scheduleRead()
{
    if (m_readScheduled)
        return;
    // One queued call serves several reads: clientWindows() and then activeWindow() in the same
    // turn post a single readEvents(). The flag is cleared before readEvents() runs, so a slot
    // that reads again can post the next one.
    m_readScheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_readScheduled = false;
            readEvents();
        },
        Qt::QueuedConnection);
}

void X11ApplicationSource::readEvents()
{
    // Slots may read the windows again, and waiting for those replies can queue further events, so
    // the queue is drained until a pass finds neither property changed.
    for (;;) {
        if (!usable())
            return;
        bool clients = false;
        bool active = false;
        while (xcb_generic_event_t *event = xcb_poll_for_event(m_c)) {
            // The top bit marks events another client sent with SendEvent; it is masked off so
            // that the type compares equal either way.
            const uint8_t type = event->response_type & 0x7f;
            if (type == XCB_PROPERTY_NOTIFY) {
                const auto *change = reinterpret_cast<const xcb_property_notify_event_t *>(event);
                if (change->window == m_root) {
                    // Changes within one pass are merged: three notifications for the client list
                    // and one for the active window give two signals.
                    clients = clients || change->atom == m_list->clientListAtom();
                    active = active || change->atom == m_list->activeWindowAtom();
                }
            } else if (type == 0) {
                // Errors of requests that nobody checks arrive in the event queue with type 0.
                const auto *error = reinterpret_cast<const xcb_generic_error_t *>(event);
                qCDebug(lcWorkspace, "X11ApplicationSource: X error %u on resource 0x%x", error->error_code,
                    error->resource_id);
            }
            std::free(event);
        }
        if (!clients && !active)
            return;
        // The list first: a window that appears and comes to the front together belongs to an
        // application that is known to run by the time it is in front.
        if (clients)
            Q_EMIT clientListChanged();
        if (active)
            Q_EMIT activeWindowChanged();
    }
}

} // namespace qova
