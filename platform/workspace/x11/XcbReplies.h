#pragma once

#include <MallocPtr.h>

#include <initializer_list>
#include <utility>
#include <xcb/xcb.h>

namespace qova {

// Interns the named atoms in one round trip and stores each where its pair points;
// XCB_ATOM_NONE for an atom that could not be interned or, with onlyIfExists, that nobody
// has made yet.
void internAtoms(
    xcb_connection_t *c, bool onlyIfExists, std::initializer_list<std::pair<const char *, xcb_atom_t *>> atoms);

// The answer to a property request, none when the request failed (a window destroyed
// meanwhile answers an error that only its own requests see; the error is released here).
MallocPtr<xcb_get_property_reply_t> propertyReply(xcb_connection_t *c, xcb_get_property_cookie_t cookie);

} // namespace qova
