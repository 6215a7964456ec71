/*
 * Collects X replies into owning pointers, so a failed request reaches the caller as an empty
 * pointer or XCB_ATOM_NONE.
 */
#include "XcbReplies.h"

#include <QByteArray>

#include <vector>

namespace qova {

void internAtoms(
    xcb_connection_t *c, bool onlyIfExists, std::initializer_list<std::pair<const char *, xcb_atom_t *>> atoms)
{
    std::vector<xcb_intern_atom_cookie_t> cookies;
    cookies.reserve(atoms.size());
    // Every request goes out before the first reply is awaited; the loop below keeps the same
    // order, so cookie i belongs to name i.
    for (const auto &named : atoms)
        cookies.push_back(xcb_intern_atom(c, onlyIfExists ? 1 : 0, uint16_t(qstrlen(named.first)), named.first));
    size_t i = 0;
    for (const auto &named : atoms) {
        const MallocPtr<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(c, cookies[i++], nullptr));
        *named.second = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }
}

MallocPtr<xcb_get_property_reply_t> propertyReply(xcb_connection_t *c, xcb_get_property_cookie_t cookie)
{
    xcb_generic_error_t *error = nullptr;
    MallocPtr<xcb_get_property_reply_t> reply(xcb_get_property_reply(c, cookie, &error));
    // Null after a success, which free accepts.
    std::free(error);
    return reply;
}

} // namespace qova
