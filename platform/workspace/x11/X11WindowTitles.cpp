/*
 * Reads windows, titles and frames over one connection that is kept between calls. Each public
 * read takes the mutex, lets ensureConnected() open or replace the connection, gets the windows
 * from the X11ClientList, and adds titles through titlesOf() or a rectangle through frameOf(). It
 * checks the connection again before it returns, because those helpers report a lost connection
 * only as empty values. The helpers take no lock themselves and count on the caller holding it.
 */
#include "X11WindowTitles.h"

#include "WorkspaceLog.h"
#include "x11/X11ClientList.h"
#include "x11/XcbReplies.h"

#include <cstdlib>
#include <vector>

namespace qova {

namespace {

// Longer titles are cut here: enough for any title a person reads, and a window cannot make
// the engine read megabytes every few hundred milliseconds.
constexpr uint32_t kTitleLongs = 4096;

} // namespace

X11WindowTitles::X11WindowTitles(QByteArray displayName)
    : m_displayName(std::move(displayName))
{
}

X11WindowTitles::~X11WindowTitles()
{
    // The list reader borrows the connection, so it is released before the disconnect.
    m_list.reset();
    if (m_c)
        xcb_disconnect(m_c);
}

bool X11WindowTitles::ensureConnected(QString *error)
{
    if (m_c && !xcb_connection_has_error(m_c))
        return true;
    if (m_c) {
        qCInfo(lcWorkspace, "X11WindowTitles: the connection to the X display was lost; connecting again");
        // The reader still points at the dead connection, so it goes with it. The atoms are
        // fetched again further down, because their numbers belong to one server run and a
        // restarted server may give others.
        m_list.reset();
        xcb_disconnect(m_c);
        m_c = nullptr;
    }
    m_c = X11ClientList::connect(m_displayName, &m_root, error);
    // m_c is null again at this point, so the next read makes a fresh attempt.
    if (!m_c)
        return false;
    // Created when missing, so that windows that set them later are read on this connection.
    m_list = std::make_unique<X11ClientList>(m_c, m_root, true);
    internAtoms(m_c, false, {{"_NET_WM_NAME", &m_netWmName}, {"UTF8_STRING", &m_utf8String}});
    // The connection can break while the atoms are fetched. m_c then keeps the broken connection,
    // and the next call finds the error and replaces it.
    if (xcb_connection_has_error(m_c)) {
        if (error)
            *error = QStringLiteral("the connection to the X display was lost");
        return false;
    }
    return true;
}

std::optional<TitledWindow> X11WindowTitles::activeWindow(QString *error)
{
    // Held for the whole read, since ensureConnected() in another thread could otherwise replace
    // the connection and the list in the middle of it.
    std::lock_guard lock(m_mutex);
    if (!ensureConnected(error))
        return std::nullopt;
    const ClientWindow active = m_list->activeWindow();
    TitledWindow result {active.window, active.pid, {}};
    if (active.window != XCB_WINDOW_NONE)
        result.title = titlesOf({active.window}).constFirst();
    // After a loss, the reads above come back empty and would look like a desktop with no active
    // window, so the result is dropped.
    if (xcb_connection_has_error(m_c)) {
        if (error)
            *error = QStringLiteral("the connection to the X display was lost");
        return std::nullopt;
    }
    return result;
}

std::optional<QList<TitledWindow>> X11WindowTitles::clientWindows(QString *error)
{
    std::lock_guard lock(m_mutex);
    if (!ensureConnected(error))
        return std::nullopt;
    const QList<ClientWindow> clients = m_list->clientWindows();
    QList<quint32> windows;
    for (const ClientWindow &client : clients)
        windows.append(client.window);
    // One title comes back for each window in the same order, which is what lets the loop below
    // pair both lists by index.
    const QList<QString> titles = titlesOf(windows);
    if (xcb_connection_has_error(m_c)) {
        if (error)
            *error = QStringLiteral("the connection to the X display was lost");
        return std::nullopt;
    }
    QList<TitledWindow> result;
    for (qsizetype i = 0; i < clients.size(); ++i)
        result.append({clients[i].window, clients[i].pid, titles[i]});
    return result;
}

QList<QString> X11WindowTitles::titlesOf(const QList<quint32> &windows) const
{
    const size_t count = size_t(windows.size());
    std::vector<xcb_get_property_cookie_t> netCookies(count);
    std::vector<xcb_get_property_cookie_t> wmCookies(count);
    for (size_t i = 0; i < count; ++i) {
        const xcb_window_t window = windows[qsizetype(i)];
        // The length counts 32-bit units, so 4096 of them let through 16384 bytes. Both names are
        // asked for at once, as waiting to see whether the first is missing would cost a second
        // round trip.
        netCookies[i] = xcb_get_property(m_c, 0, window, m_netWmName, m_utf8String, 0, kTitleLongs);
        wmCookies[i] = xcb_get_property(m_c, 0, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, kTitleLongs);
    }
    QList<QString> titles;
    for (size_t i = 0; i < count; ++i) {
        // Both replies are taken even when the first is enough, so that none is left behind in
        // xcb's memory.
        const auto net = propertyReply(m_c, netCookies[i]);
        const auto wm = propertyReply(m_c, wmCookies[i]);
        // A missing property has format 0 and falls through to WM_NAME. One that is set but empty
        // passes this test and gives an empty title.
        if (net && net->format == 8 && net->type == m_utf8String) {
            titles.append(QString::fromUtf8(static_cast<const char *>(xcb_get_property_value(net.get())),
                xcb_get_property_value_length(net.get())));
            continue;
        }
        if (wm && wm->format == 8 && wm->type != XCB_ATOM_NONE) {
            const auto *text = static_cast<const char *>(xcb_get_property_value(wm.get()));
            const int length = xcb_get_property_value_length(wm.get());
            // WM_NAME is Latin-1 as STRING; toolkits also put UTF-8 there under its own type.
            // Compound text is read as Latin-1, which is right for its plain-text part.
            titles.append(
                wm->type == m_utf8String ? QString::fromUtf8(text, length) : QString::fromLatin1(text, length));
            continue;
        }
        // A window with no title, or one already gone, still takes its place, so that the indexes
        // match the windows asked for.
        titles.append(QString());
    }
    return titles;
}

std::optional<WindowFrame> X11WindowTitles::activeWindowFrame(QString *error)
{
    std::lock_guard lock(m_mutex);
    if (!ensureConnected(error))
        return std::nullopt;
    WindowFrame result;
    result.window = m_list->activeWindow().window;
    if (result.window != XCB_WINDOW_NONE)
        result.frame = frameOf(result.window);
    if (xcb_connection_has_error(m_c)) {
        if (error)
            *error = QStringLiteral("the connection to the X display was lost");
        return std::nullopt;
    }
    return result;
}

QRect X11WindowTitles::frameOf(xcb_window_t window) const
{
    // A reparenting window manager puts the window into a frame of its own, a child of the
    // root: what the user sees as the window is that frame.
    xcb_window_t top = window;
    // For a client inside an inner window inside a frame, top moves to the inner window, then to
    // the frame, and stops there because the frame's parent is the root. The bound ends the walk
    // even if the tree keeps changing between queries.
    for (int depth = 0; depth < 64; ++depth) {
        MallocPtr<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(m_c, xcb_query_tree(m_c, top), nullptr));
        // No reply means the window went away during the walk, or the connection did; the caller
        // tells these apart.
        if (!tree)
            return {};
        if (tree->parent == m_root || tree->parent == XCB_WINDOW_NONE)
            break;
        top = tree->parent;
    }
    MallocPtr<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(m_c, xcb_get_geometry(m_c, top), nullptr));
    if (!geometry)
        return {};
    // The inner corner (0, 0) is translated, and width and height do not count the X border
    // either, so the rectangle leaves that border out.
    MallocPtr<xcb_translate_coordinates_reply_t> origin(
        xcb_translate_coordinates_reply(m_c, xcb_translate_coordinates(m_c, top, m_root, 0, 0), nullptr));
    if (!origin)
        return {};
    return QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
}

} // namespace qova
