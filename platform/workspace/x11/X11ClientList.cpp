/*
 * Reads the window manager's lists from the root window and pairs each window with the process
 * that owns it. The constructor fetches the atoms; clientWindows() and activeWindow() then read a
 * root property and hand the window numbers to ownersOf(), which looks up the process IDs.
 * clientPids() runs this path once over a connection of its own from connect(). An instance only
 * borrows its connection and does not close it.
 */
#include "X11ClientList.h"

#include "XcbReplies.h"

#include <QSysInfo>

#include <cstdlib>
#include <memory>
#include <vector>

namespace qova {

namespace {

// Lets unique_ptr close the connection on the early returns of connect() and at the end of
// clientPids().
struct ConnectionCloser
{
    void operator()(xcb_connection_t *c) const { xcb_disconnect(c); }
};

} // namespace

X11ClientList::X11ClientList(xcb_connection_t *connection, xcb_window_t root, bool makeAtoms)
    : m_c(connection)
    , m_root(root)
{
    // Without makeAtoms, an atom that nobody made stays XCB_ATOM_NONE, which the readers test
    // before they send a request.
    internAtoms(m_c, !makeAtoms,
        {{"_NET_CLIENT_LIST", &m_clientList}, {"_NET_ACTIVE_WINDOW", &m_activeWindow}, {"_NET_WM_PID", &m_wmPid}});
}

QList<ClientWindow> X11ClientList::clientWindows() const
{
    QList<ClientWindow> result;
    // Without the process ID atom no window could have an owner and the result would be empty
    // anyway, so nothing is asked.
    if (m_clientList == XCB_ATOM_NONE || m_wmPid == XCB_ATOM_NONE)
        return result;
    // The length counts 32-bit units, so up to 65536 windows are read.
    const auto listReply
        = propertyReply(m_c, xcb_get_property(m_c, 0, m_root, m_clientList, XCB_ATOM_WINDOW, 0, 1u << 16));
    // A property that is not set answers with format 0 and no type, and ends here as an empty
    // list.
    if (!listReply || listReply->format != 32 || listReply->type != XCB_ATOM_WINDOW)
        return result;
    // The value length is in bytes and a window number takes four: 12 bytes are 3 windows.
    const int count = xcb_get_property_value_length(listReply.get()) / 4;
    const auto *values = static_cast<const xcb_window_t *>(xcb_get_property_value(listReply.get()));
    const QList<xcb_window_t> windows(values, values + count);
    const QList<qint64> owners = ownersOf(windows);
    for (int i = 0; i < count; ++i) {
        if (owners[i] > 0)
            result.append({windows[i], owners[i]});
    }
    return result;
}

ClientWindow X11ClientList::activeWindow() const
{
    if (m_activeWindow == XCB_ATOM_NONE)
        return {};
    const auto reply = propertyReply(m_c, xcb_get_property(m_c, 0, m_root, m_activeWindow, XCB_ATOM_WINDOW, 0, 1));
    // The length is checked as well, since a property can be set with the right type and still
    // hold no value.
    if (!reply || reply->format != 32 || reply->type != XCB_ATOM_WINDOW
        || xcb_get_property_value_length(reply.get()) < 4)
        return {};
    const xcb_window_t window = *static_cast<const xcb_window_t *>(xcb_get_property_value(reply.get()));
    if (window == XCB_WINDOW_NONE)
        return {};
    // ownersOf() returns one entry for each window passed in, so there is a first one even when
    // the owner is unknown.
    return {window, ownersOf({window}).constFirst()};
}

QList<qint64> X11ClientList::ownersOf(const QList<xcb_window_t> &windows) const
{
    // 0 means no known owner and stays in place for a window that fails one of the checks below.
    QList<qint64> owners(windows.size(), 0);
    if (m_wmPid == XCB_ATOM_NONE)
        return owners;
    // Ask for every window's properties first, then read the answers: one round trip in all.
    // A window destroyed meanwhile answers an error that only that request sees.
    const size_t count = size_t(windows.size());
    std::vector<xcb_get_property_cookie_t> pidCookies(count);
    std::vector<xcb_get_property_cookie_t> machineCookies(count);
    for (size_t i = 0; i < count; ++i) {
        pidCookies[i] = xcb_get_property(m_c, 0, windows[qsizetype(i)], m_wmPid, XCB_ATOM_CARDINAL, 0, 1);
        machineCookies[i]
            = xcb_get_property(m_c, 0, windows[qsizetype(i)], XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_STRING, 0, 256);
    }
    const QByteArray thisMachine = QSysInfo::machineHostName().toLocal8Bit();
    for (size_t i = 0; i < count; ++i) {
        // Both replies are taken before a check can skip the window; one left unread would stay in
        // xcb's memory until the connection closes.
        const auto pidReply = propertyReply(m_c, pidCookies[i]);
        const auto machineReply = propertyReply(m_c, machineCookies[i]);
        if (!pidReply || pidReply->format != 32 || xcb_get_property_value_length(pidReply.get()) < 4)
            continue;
        // A window that names no machine, or an empty one, counts as local.
        if (machineReply && machineReply->format == 8) {
            QByteArray machine(static_cast<const char *>(xcb_get_property_value(machineReply.get())),
                xcb_get_property_value_length(machineReply.get()));
            // Some clients store the closing zero byte with the name, and with it the comparison
            // to the host name would fail.
            while (machine.endsWith('\0'))
                machine.chop(1);
            if (!machine.isEmpty() && machine != thisMachine)
                continue;
        }
        // Read as unsigned, so that a large value does not turn negative and drop out at the test
        // for owners above 0.
        owners[qsizetype(i)] = qint64(*static_cast<const quint32 *>(xcb_get_property_value(pidReply.get())));
    }
    return owners;
}

xcb_connection_t *X11ClientList::connect(const QByteArray &displayName, xcb_window_t *root, QString *error)
{
    const auto fail = [error](const QString &reason) -> xcb_connection_t * {
        if (error)
            *error = reason;
        return nullptr;
    };
    const QByteArray name = displayName.isEmpty() ? qgetenv("DISPLAY") : displayName;
    if (name.isEmpty())
        return fail(QStringLiteral("no X display (DISPLAY is not set)"));

    int screenNumber = 0;
    // xcb_connect() returns an object even when it fails, and that object must be disconnected
    // too, so it gets an owner before the error check.
    std::unique_ptr<xcb_connection_t, ConnectionCloser> connection(xcb_connect(name.constData(), &screenNumber));
    if (xcb_connection_has_error(connection.get()))
        return fail(QStringLiteral("cannot open the X display \"%1\"").arg(QString::fromLocal8Bit(name)));

    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection.get()));
    // Walks to the screen the display name asks for: with ":0.1" screenNumber is 1, and one step
    // leads to the second screen. rem falls to 0 when the number is too high.
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    if (screens.rem == 0)
        return fail(QStringLiteral("the X display \"%1\" has no screen %2")
                        .arg(QString::fromLocal8Bit(name))
                        .arg(screenNumber));
    *root = screens.data->root;
    // From here the caller owns the connection; the failures above close it through the deleter.
    return connection.release();
}

std::optional<QList<qint64>> X11ClientList::clientPids(const QByteArray &displayName, QString *error)
{
    xcb_window_t root = XCB_WINDOW_NONE;
    std::unique_ptr<xcb_connection_t, ConnectionCloser> connection(connect(displayName, &root, error));
    if (!connection)
        return std::nullopt;

    // Atoms are only looked up: when nobody ever made them, no window manager lists anything.
    const X11ClientList list(connection.get(), root, false);
    QList<qint64> pids;
    const QList<ClientWindow> windows = list.clientWindows();
    for (const ClientWindow &window : windows)
        pids.append(window.pid);
    return pids;
}

} // namespace qova
