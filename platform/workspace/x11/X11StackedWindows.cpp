/*
 * Finds the uppermost window of the given classes over a connection that lives for one call.
 * topWindowOfClasses() reads the stacking list from the root, asks for the class names of all
 * listed windows together, and matches the answers through classNames(). Only the window that wins
 * is asked for its rectangle. Reads that fail on the way leave the rectangle null, and whether the
 * connection held is checked once at the end.
 */
#include "X11StackedWindows.h"

#include "x11/X11ClientList.h"
#include "x11/XcbReplies.h"

#include <vector>

namespace qova {

namespace {

// WM_CLASS: the instance and the class, each ended by a zero byte.
QStringList classNames(const xcb_get_property_reply_t *reply)
{
    // A window that is gone has no reply; it yields no names and so cannot match.
    if (!reply || reply->format != 8)
        return {};
    const auto *bytes = static_cast<const char *>(xcb_get_property_value(reply));
    const int length = xcb_get_property_value_length(reply);
    QStringList names;
    // The zero byte at the end leaves an empty last part: "xterm\0XTerm\0" splits into "xterm",
    // "XTerm" and "", which is skipped.
    for (const QByteArray &part : QByteArray(bytes, length).split('\0')) {
        if (!part.isEmpty())
            names << QString::fromLatin1(part);
    }
    return names;
}

} // namespace

std::optional<QRect> topWindowOfClasses(const QStringList &classes, const QByteArray &displayName, QString *error)
{
    xcb_window_t root = XCB_WINDOW_NONE;
    xcb_connection_t *c = X11ClientList::connect(displayName, &root, error);
    if (!c)
        return std::nullopt;
    xcb_atom_t stacking = XCB_ATOM_NONE;
    internAtoms(c, true, {{"_NET_CLIENT_LIST_STACKING", &stacking}});
    QRect found;
    if (stacking != XCB_ATOM_NONE) {
        const auto list = propertyReply(c, xcb_get_property(c, 0, root, stacking, XCB_ATOM_WINDOW, 0, 16384));
        std::vector<xcb_window_t> windows;
        if (list && list->format == 32) {
            const auto *ids = static_cast<const xcb_window_t *>(xcb_get_property_value(list.get()));
            windows.assign(ids, ids + xcb_get_property_value_length(list.get()) / 4);
        }
        std::vector<xcb_get_property_cookie_t> cookies;
        cookies.reserve(windows.size());
        for (xcb_window_t window : windows)
            cookies.push_back(xcb_get_property(c, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256));
        // Bottom to top: the last match is the uppermost. Every reply is taken.
        xcb_window_t top = XCB_WINDOW_NONE;
        for (size_t i = 0; i < windows.size(); ++i) {
            const auto reply = propertyReply(c, cookies[i]);
            for (const QString &name : classNames(reply.get())) {
                // Whole names are compared, so "term" does not find "xterm".
                if (classes.contains(name, Qt::CaseInsensitive)) {
                    top = windows[i];
                    break;
                }
            }
        }
        if (top != XCB_WINDOW_NONE) {
            MallocPtr<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, xcb_get_geometry(c, top), nullptr));
            // The position in the geometry reply is relative to the parent, which may be a frame,
            // so the window's own corner is translated to the root instead.
            MallocPtr<xcb_translate_coordinates_reply_t> origin(
                xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, top, root, 0, 0), nullptr));
            if (geometry && origin)
                found = QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
        }
    }
    // Asked before the disconnect, which frees the connection. A connection lost midway gives
    // missing replies that would otherwise pass for "no such window".
    const bool lost = xcb_connection_has_error(c);
    xcb_disconnect(c);
    if (lost) {
        if (error)
            *error = QStringLiteral("the connection to the X display was lost");
        return std::nullopt;
    }
    return found;
}

} // namespace qova
