/*
 * Finds the keys that are down by matching the server's key bitmap against the keysyms of each key
 * code. A read first makes sure of a connection, then fetches both tables afresh and folds the
 * held keys into the two flags of the state. The connection is kept between reads; if one fails
 * because it broke, the next read opens a new one.
 */
#include "X11HeldKeysReader.h"

#include <MallocPtr.h>
#include <xcb/xcb.h>

namespace qova {

namespace {

constexpr xcb_keysym_t kControlL = 0xffe3;
constexpr xcb_keysym_t kControlR = 0xffe4;
constexpr xcb_keysym_t kEscape = 0xff1b;

} // namespace

X11HeldKeysReader::X11HeldKeysReader(QByteArray displayName)
    : m_displayName(std::move(displayName))
{
}

X11HeldKeysReader::~X11HeldKeysReader()
{
    if (m_xcb)
        xcb_disconnect(m_xcb);
}

bool X11HeldKeysReader::ensureConnected(QString *error)
{
    if (m_xcb && xcb_connection_has_error(m_xcb) == 0)
        return true;
    if (m_xcb)
        xcb_disconnect(m_xcb);
    // xcb_connect does not return null: even a failed connection is an object to be checked for
    // its error and released with xcb_disconnect.
    m_xcb = xcb_connect(m_displayName.isEmpty() ? nullptr : m_displayName.constData(), nullptr);
    if (xcb_connection_has_error(m_xcb) != 0) {
        xcb_disconnect(m_xcb);
        m_xcb = nullptr;
        if (error)
            *error = QStringLiteral("cannot connect to the X server");
        return false;
    }
    return true;
}

std::optional<HeldKeysReader::State> X11HeldKeysReader::read(QString *error)
{
    if (!ensureConnected(error))
        return std::nullopt;
    const xcb_setup_t *setup = xcb_get_setup(m_xcb);
    const int first = setup->min_keycode;
    const int count = setup->max_keycode - setup->min_keycode + 1;
    // Both requests go out before either reply is awaited: one round trip.
    auto mappingCookie = xcb_get_keyboard_mapping(m_xcb, xcb_keycode_t(first), uint8_t(count));
    auto keymapCookie = xcb_query_keymap(m_xcb);
    MallocPtr<xcb_get_keyboard_mapping_reply_t> mapping(xcb_get_keyboard_mapping_reply(m_xcb, mappingCookie, nullptr));
    MallocPtr<xcb_query_keymap_reply_t> keymap(xcb_query_keymap_reply(m_xcb, keymapCookie, nullptr));
    if (!mapping || !keymap) {
        if (error)
            *error = QStringLiteral("the X server did not answer the key map request");
        return std::nullopt;
    }
    const xcb_keysym_t *keysyms = xcb_get_keyboard_mapping_keysyms(mapping.get());
    const int perKey = mapping->keysyms_per_keycode;
    State state;
    for (int i = 0; i < count; ++i) {
        const int keycode = first + i;
        // One bit for each key code, eight to a byte: key code 37 is bit 5 of byte 4.
        if (!(keymap->keys[keycode / 8] & (1 << (keycode % 8))))
            continue;
        // Any level counts, so a key carrying Control only on a shifted level is still seen as
        // Control.
        for (int level = 0; level < perKey; ++level) {
            const xcb_keysym_t sym = keysyms[i * perKey + level];
            state.control = state.control || sym == kControlL || sym == kControlR;
            state.escape = state.escape || sym == kEscape;
        }
    }
    return state;
}

} // namespace qova
