/*
 * Drives and inspects an X server over an xcb connection of its own, so that input reaches the
 * tests as if from another program. Key events are sent through XTest and flushed at once, yet
 * nothing waits for their effect until sync() or another call that needs a reply. State is read
 * back through core and XKB requests whose replies are owned by the caller, hence the unique_ptr
 * holders with free. Only the layout switch leaves the connection and runs an external tool.
 */
#include "XDriver.h"

#include "KeyCodeTable.h"

#include <QProcess>
#include <cstdlib>
#include <memory>
#include <xcb/xcb.h>
#include <xcb/xtest.h>
// The xcb header has a struct field named explicit, a C++ keyword, so the word is renamed for this
// one include and restored right after. A later include that uses the real keyword must stay below
// the undef.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

namespace qova::test {

namespace {
constexpr uint32_t kCapsLockKeysym = 0xffe5;
constexpr uint32_t kNumLockKeysym = 0xff7f;
} // namespace

// A failed xcb_connect still returns an object that can be asked for its error, so the early
// return leaves m_xcb usable for isValid() while the setup data is not touched. The root window is
// that of the first screen. XKB has to be announced by each client before its other XKB requests
// are accepted, which lockedModifiers() relies on.
XDriver::XDriver()
{
    int screen = 0;
    m_xcb = xcb_connect(nullptr, &screen);
    if (xcb_connection_has_error(m_xcb))
        return;
    m_root = xcb_setup_roots_iterator(xcb_get_setup(m_xcb)).data->root;
    free(xcb_xkb_use_extension_reply(m_xcb, xcb_xkb_use_extension(m_xcb, 1, 0), nullptr));
}

XDriver::~XDriver()
{
    // Closing the connection also ends the key grabs this client still holds on the server.
    xcb_disconnect(m_xcb);
}

bool XDriver::isValid() const
{
    return !xcb_connection_has_error(m_xcb);
}

// Searches the server's current map on each call, since setLayout() can change it at any time. The
// lowest key code wins, whichever shift level or group carries the keysym.
int XDriver::keycodeForKeysym(uint32_t keysym)
{
    const xcb_setup_t *setup = xcb_get_setup(m_xcb);
    const int first = setup->min_keycode;
    const int count = setup->max_keycode - first + 1;
    std::unique_ptr<xcb_get_keyboard_mapping_reply_t, decltype(&free)> reply(
        xcb_get_keyboard_mapping_reply(
            m_xcb, xcb_get_keyboard_mapping(m_xcb, xcb_keycode_t(first), uint8_t(count)), nullptr),
        &free);
    if (!reply)
        return 0;
    const xcb_keysym_t *keysyms = xcb_get_keyboard_mapping_keysyms(reply.get());
    const int length = xcb_get_keyboard_mapping_keysyms_length(reply.get());
    for (int i = 0; i < length; ++i) {
        // The reply is one flat list with keysyms_per_keycode entries for each key. With a first
        // key code of 8 and 7 entries per key, index 15 belongs to key code 8 + 15 / 7 = 10.
        if (keysyms[i] == keysym)
            return first + i / reply->keysyms_per_keycode;
    }
    return 0;
}

int XDriver::keycodeForVirtualKey(int virtualKey)
{
    return KeyCodeTable::x11KeycodeForVirtualKey(virtualKey);
}

// Returns once the event is sent, not once it is handled; call sync() before reading state that
// depends on it. Each press needs its own release, or the key stays down on the server for the
// other clients too.
void XDriver::key(int keycode, bool down)
{
    xcb_test_fake_input(
        m_xcb, down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, xcb_keycode_t(keycode), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(m_xcb);
}

void XDriver::tap(int keycode)
{
    key(keycode, true);
    key(keycode, false);
}

void XDriver::chord(const QList<int> &keycodes)
{
    for (int keycode : keycodes)
        key(keycode, true);
    for (auto it = keycodes.crbegin(); it != keycodes.crend(); ++it)
        key(*it, false);
}

// The server answers a client's requests in order, so the reply to this harmless query means that
// all earlier requests have been processed. It says nothing about whether other clients have read
// their events yet.
void XDriver::sync()
{
    free(xcb_get_input_focus_reply(m_xcb, xcb_get_input_focus(m_xcb), nullptr));
}

// A failed request reads as 0, the same as no lock being set.
unsigned XDriver::lockedModifiers()
{
    std::unique_ptr<xcb_xkb_get_state_reply_t, decltype(&free)> state(
        xcb_xkb_get_state_reply(m_xcb, xcb_xkb_get_state(m_xcb, XCB_XKB_ID_USE_CORE_KBD), nullptr), &free);
    return state ? state->lockedMods : 0;
}

// Finds the modifier bit by looking for the num lock key in the modifier map; 0 when it is bound
// to none.
unsigned XDriver::numLockModifier()
{
    const int numLock = keycodeForKeysym(kNumLockKeysym);
    std::unique_ptr<xcb_get_modifier_mapping_reply_t, decltype(&free)> reply(
        xcb_get_modifier_mapping_reply(m_xcb, xcb_get_modifier_mapping(m_xcb), nullptr), &free);
    // Unused slots of the map hold key code 0, so a missing num lock key has to end the search
    // here or it would match the first empty slot.
    if (!reply || numLock == 0)
        return 0;
    const xcb_keycode_t *keycodes = xcb_get_modifier_mapping_keycodes(reply.get());
    for (int row = 0; row < 8; ++row) {
        for (int i = 0; i < reply->keycodes_per_modifier; ++i) {
            // The eight rows run Shift, Lock, Control, Mod1 to Mod5, and the row number is the bit
            // number: row 4 gives 1 << 4 = 0x10, which is Mod2.
            if (keycodes[row * reply->keycodes_per_modifier + i] == numLock)
                return 1u << row;
        }
    }
    return 0;
}

// The lock keys toggle, so each is tapped only when its state differs from the one asked for. The
// first sync() lets earlier key events count in the state that is read, the last one makes the new
// state visible to the caller. Without a num lock modifier, num lock is left as it is.
void XDriver::setLocks(bool capsLock, bool numLock)
{
    sync();
    const unsigned locked = lockedModifiers();
    if (bool(locked & XCB_MOD_MASK_LOCK) != capsLock)
        tap(keycodeForKeysym(kCapsLockKeysym));
    const unsigned numMask = numLockModifier();
    if (numMask && bool(locked & numMask) != numLock)
        tap(keycodeForKeysym(kNumLockKeysym));
    sync();
}

bool XDriver::isKeyDown(int keycode)
{
    std::unique_ptr<xcb_query_keymap_reply_t, decltype(&free)> keymap(
        xcb_query_keymap_reply(m_xcb, xcb_query_keymap(m_xcb), nullptr), &free);
    // The reply is a bit vector of 32 bytes, one bit per key code: key code 37 is bit 5 of byte 4.
    // The key code has to lie within 0 to 255.
    return keymap && (keymap->keys[keycode / 8] & (1 << (keycode % 8)));
}

// Waits for the server's verdict: a combination that another client has already grabbed comes back
// as an error, and so as false. The modifiers must match exactly, so a grab without the num lock
// bit does not fire while num lock is on.
bool XDriver::grabKey(int keycode, unsigned modifiers)
{
    xcb_generic_error_t *error = xcb_request_check(m_xcb,
        xcb_grab_key_checked(
            m_xcb, 0, m_root, uint16_t(modifiers), xcb_keycode_t(keycode), XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    free(error);
    return error == nullptr;
}

void XDriver::ungrabKey(int keycode, unsigned modifiers)
{
    xcb_ungrab_key(m_xcb, xcb_keycode_t(keycode), m_root, uint16_t(modifiers));
    sync();
}

// The modifier must be a single bit, as the row is found by comparing shifted bits: 0x20 gives row
// 5. Num lock is first taken out of every row and then put into the first free slot of the wanted
// one. If that row is full, nothing is sent and the server keeps its map.
bool XDriver::moveNumLockTo(unsigned modifier)
{
    const int numLock = keycodeForKeysym(kNumLockKeysym);
    std::unique_ptr<xcb_get_modifier_mapping_reply_t, decltype(&free)> reply(
        xcb_get_modifier_mapping_reply(m_xcb, xcb_get_modifier_mapping(m_xcb), nullptr), &free);
    if (!reply || numLock == 0)
        return false;
    const int perModifier = reply->keycodes_per_modifier;
    QList<xcb_keycode_t> map(xcb_get_modifier_mapping_keycodes(reply.get()),
        xcb_get_modifier_mapping_keycodes(reply.get()) + 8 * perModifier);
    for (auto &keycode : map) {
        if (keycode == numLock)
            keycode = 0;
    }
    int row = 0;
    while ((1u << row) != modifier)
        ++row;
    bool placed = false;
    for (int i = 0; i < perModifier && !placed; ++i) {
        if (map[row * perModifier + i] == 0) {
            map[row * perModifier + i] = xcb_keycode_t(numLock);
            placed = true;
        }
    }
    if (!placed)
        return false;
    std::unique_ptr<xcb_set_modifier_mapping_reply_t, decltype(&free)> set(
        xcb_set_modifier_mapping_reply(
            m_xcb, xcb_set_modifier_mapping(m_xcb, uint8_t(perModifier), map.constData()), nullptr),
        &free);
    // The server can refuse a new map, for instance while an affected key is held down, so getting
    // a reply is not enough.
    return set && set->status == XCB_MAPPING_STATUS_SUCCESS;
}

// The display is taken from the environment, so DISPLAY must name the private server when this
// runs. It blocks until the tool ends, for up to 20 seconds; a tool that cannot start, crashes or
// exits with another code than 0 gives false.
bool XDriver::setLayout(const QString &layout, const QString &variant)
{
    QStringList arguments {QStringLiteral("-display"), qEnvironmentVariable("DISPLAY"), QStringLiteral("-rules"),
        QStringLiteral("evdev"), QStringLiteral("-model"), QStringLiteral("pc105"), QStringLiteral("-layout"), layout};
    if (!variant.isEmpty())
        arguments << QStringLiteral("-variant") << variant;
    QProcess process;
    process.start(QStringLiteral("setxkbmap"), arguments);
    return process.waitForFinished(20000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace qova::test
