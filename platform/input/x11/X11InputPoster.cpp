/*
 * Sends synthetic pointer motions, button events and key releases to an X server through XTest,
 * and answers queries about the pointer, the held modifiers and the main screen. The public
 * methods take m_mutex and, where they need the server, call ensureConnected(), which opens or
 * reopens the connection. Posting methods queue checked requests with Connection::post() and end
 * in checkAll(), which waits for the server's verdict. releaseModifiers() and restoreModifiers()
 * are a nesting pair that shares m_releaseDepth and m_released: the outermost release records the
 * keys it let go, and the last restore decides from that record and the physical keyboards which
 * ones to press again.
 */
#include "X11InputPoster.h"

#include "InputLog.h"
#include "KeyCodeTable.h"

#include <MallocPtr.h>
#include <QSet>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <utility>
#include <xcb/randr.h>
#include <xcb/xcb.h>
#include <xcb/xinput.h>
#include <xcb/xtest.h>

namespace qova {

namespace {

// XCB hands each reply over as a malloc'd block that the caller has to free; a null Reply means
// that the request failed or the connection broke.
template<typename T>
using Reply = MallocPtr<T>;

// Keys whose press changes a lock: pressing them to let them go, or again to restore them,
// would toggle the lock.
constexpr xcb_keysym_t kLockKeysyms[]
    = {0xffe5 /* Caps_Lock */, 0xffe6 /* Shift_Lock */, 0xff7f /* Num_Lock */, 0xff14 /* Scroll_Lock */};

using KeyBits = std::array<uint8_t, 32>;

bool isDown(const KeyBits &keys, int keycode)
{
    // The server packs 256 keys into 32 bytes, lowest bit first: key code 50 is bit 2 of byte 6
    // (50 / 8 = 6, 50 % 8 = 2). Key code 0 means "no key" and the upper bound keeps the index
    // inside the array.
    return keycode > 0 && keycode < 256 && (keys[size_t(keycode / 8)] & (1 << (keycode % 8)));
}

} // namespace

// One connection and what was learned from the server while opening it. Its methods do no locking,
// so they run only while the poster holds m_mutex.
struct X11InputPoster::Connection
{
    xcb_connection_t *xcb = nullptr;
    xcb_window_t root = XCB_WINDOW_NONE;
    QSize screen;
    bool xinput = false;
    // Cookies of posted events whose outcome has not been read yet; checkAll() empties the list,
    // so none carries over to the next call.
    QList<xcb_void_cookie_t> pending;

    ~Connection()
    {
        // XCB returns a connection object even when connecting fails, and that object must be
        // released too. Doing it here covers the early returns of ensureConnected().
        if (xcb)
            xcb_disconnect(xcb);
    }

    // The core keyboard's keys that are down now.
    std::optional<KeyBits> keymap()
    {
        Reply<xcb_query_keymap_reply_t> reply(xcb_query_keymap_reply(xcb, xcb_query_keymap(xcb), nullptr));
        if (!reply)
            return std::nullopt;
        KeyBits keys;
        std::copy(std::begin(reply->keys), std::end(reply->keys), keys.begin());
        return keys;
    }

    // The keys of the modifier map: shift, lock, control and Mod1 to Mod5.
    QSet<int> modifierKeys()
    {
        // The map is eight rows of equal length, padded with key code 0, which must not count as a
        // key. A key may stand in several rows; the set keeps it once.
        QSet<int> keys;
        Reply<xcb_get_modifier_mapping_reply_t> reply(
            xcb_get_modifier_mapping_reply(xcb, xcb_get_modifier_mapping(xcb), nullptr));
        if (!reply)
            return keys;
        const xcb_keycode_t *codes = xcb_get_modifier_mapping_keycodes(reply.get());
        const int count = xcb_get_modifier_mapping_keycodes_length(reply.get());
        for (int i = 0; i < count; ++i) {
            if (codes[i] != 0)
                keys.insert(codes[i]);
        }
        return keys;
    }

    bool isLockKey(int keycode)
    {
        // Asks for the keysyms of this one key, and a lock keysym on any of its levels counts.
        // Each call waits for the server, so callers test the cheaper conditions first.
        Reply<xcb_get_keyboard_mapping_reply_t> mapping(
            xcb_get_keyboard_mapping_reply(xcb, xcb_get_keyboard_mapping(xcb, xcb_keycode_t(keycode), 1), nullptr));
        if (!mapping)
            return false;
        const xcb_keysym_t *keysyms = xcb_get_keyboard_mapping_keysyms(mapping.get());
        const int length = xcb_get_keyboard_mapping_keysyms_length(mapping.get());
        for (int i = 0; i < length; ++i) {
            for (xcb_keysym_t lock : kLockKeysyms) {
                if (keysyms[i] == lock)
                    return true;
            }
        }
        return false;
    }

    // The keys that the keyboards other than XTest's own hold now: the user's hands. Empty
    // when the server cannot tell (no input extension).
    KeyBits physicalKeys()
    {
        // Starts with no key down, which is also the answer when the extension or the device list
        // is unavailable. releaseModifiers() then records every key as not physical, and
        // restoreModifiers() presses all of them again.
        KeyBits keys {};
        if (!xinput)
            return keys;
        Reply<xcb_input_list_input_devices_reply_t> list(
            xcb_input_list_input_devices_reply(xcb, xcb_input_list_input_devices(xcb), nullptr));
        if (!list)
            return keys;
        const xcb_input_device_info_t *devices = xcb_input_list_input_devices_devices(list.get());
        const int count = xcb_input_list_input_devices_devices_length(list.get());
        xcb_str_iterator_t names = xcb_input_list_input_devices_names_iterator(list.get());
        // The names come in a separate list parallel to the devices, so the iterator advances in
        // the loop header: a `continue` in the body must not put names and devices out of step.
        for (int i = 0; i < count; ++i, xcb_str_next(&names)) {
            const QByteArray name(xcb_str_name(names.data), xcb_str_name_length(names.data));
            // The core keyboard has a different device_use and is skipped, because its state
            // merges all keyboards, XTest's included. XTest's own device is recognised by its
            // name.
            if (devices[i].device_use != XCB_INPUT_DEVICE_USE_IS_X_EXTENSION_KEYBOARD || name.contains("XTEST"))
                continue;
            const uint8_t id = devices[i].device_id;
            // The server answers a state query only for a device this client has opened. The close
            // below comes before the null check so that a failed query does not leave the device
            // open.
            Reply<xcb_input_open_device_reply_t> opened(
                xcb_input_open_device_reply(xcb, xcb_input_open_device(xcb, id), nullptr));
            if (!opened)
                continue;
            Reply<xcb_input_query_device_state_reply_t> state(
                xcb_input_query_device_state_reply(xcb, xcb_input_query_device_state(xcb, id), nullptr));
            xcb_input_close_device(xcb, id);
            if (!state)
                continue;
            for (auto it = xcb_input_query_device_state_classes_iterator(state.get()); it.rem;
                 xcb_input_input_state_next(&it)) {
                // The state is a list of classes of differing layout (keys, buttons, valuators);
                // the cast below is valid only for the key class.
                if (it.data->class_id != XCB_INPUT_INPUT_CLASS_KEY)
                    continue;
                const auto *keyState = reinterpret_cast<const xcb_input_key_state_t *>(it.data);
                // OR merges the keyboards: a key counts as held if at least one of them holds it.
                for (size_t b = 0; b < keys.size(); ++b)
                    keys[b] |= keyState->keys[b];
            }
        }
        return keys;
    }

    void post(uint8_t type, uint8_t detail, int16_t x = 0, int16_t y = 0)
    {
        // The checked variant keeps a refusal for xcb_request_check() instead of putting it in the
        // event queue. In this request XCB_CURRENT_TIME means "without delay", and the coordinates
        // matter only for motions.
        pending.append(xcb_test_fake_input_checked(xcb, type, detail, XCB_CURRENT_TIME, root, x, y, 0));
    }
};

X11InputPoster::X11InputPoster(QByteArray displayName)
    : m_displayName(std::move(displayName))
{
}

X11InputPoster::~X11InputPoster() = default;

// The caller must hold m_mutex. The new connection is built in a local and moved to m_c only after
// every check has passed, so m_c is either null or has a root window and XTEST.
bool X11InputPoster::ensureConnected(QString *error)
{
    // An XCB connection that has failed never recovers, so a broken one is replaced instead of
    // retried.
    if (m_c && !xcb_connection_has_error(m_c->xcb))
        return true;
    if (m_c)
        qCInfo(lcInput, "X11InputPoster: the connection to the X display was lost; connecting again");
    m_c.reset();
    auto c = std::make_unique<Connection>();
    int screenNumber = 0;
    // XCB takes a null name as $DISPLAY. It also returns the screen number contained in the name,
    // 1 for ":0.1", which selects the root window below.
    c->xcb = xcb_connect(m_displayName.isEmpty() ? nullptr : m_displayName.constData(), &screenNumber);
    if (!c->xcb || xcb_connection_has_error(c->xcb)) {
        if (error) {
            *error = QStringLiteral("cannot connect to the X display \"%1\"")
                         .arg(QString::fromLocal8Bit(m_displayName.isEmpty() ? qgetenv("DISPLAY") : m_displayName));
        }
        return false;
    }
    // Extension data belongs to the connection's cache and must not be freed, hence no Reply here.
    const xcb_query_extension_reply_t *xtest = xcb_get_extension_data(c->xcb, &xcb_test_id);
    if (!xtest || !xtest->present) {
        if (error)
            *error = QStringLiteral("the X server has no XTEST extension");
        return false;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c->xcb));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (!screens.rem) {
        if (error)
            *error = QStringLiteral("the X display has no screen");
        return false;
    }
    c->root = screens.data->root;
    c->screen = QSize(screens.data->width_in_pixels, screens.data->height_in_pixels);
    const xcb_query_extension_reply_t *xinput = xcb_get_extension_data(c->xcb, &xcb_input_id);
    if (xinput && xinput->present) {
        Reply<xcb_input_get_extension_version_reply_t> version(xcb_input_get_extension_version_reply(
            c->xcb, xcb_input_get_extension_version(c->xcb, 15, "XInputExtension"), nullptr));
        c->xinput = version && version->present;
    }
    m_c = std::move(c);
    return true;
}

QString X11InputPoster::lost() const
{
    return QStringLiteral("the connection to the X server is broken");
}

// Waits for the outcome of every pending request and keeps the first refusal. If the second of
// three releases is refused, the third is still checked and its error freed, and the result is
// false with the second one's reason.
bool X11InputPoster::checkAll(const char *what, QString *error)
{
    QString first;
    for (const xcb_void_cookie_t &cookie : std::as_const(m_c->pending)) {
        if (xcb_generic_error_t *e = xcb_request_check(m_c->xcb, cookie)) {
            if (first.isEmpty())
                first
                    = QStringLiteral("the X server refused %1 (error %2)").arg(QLatin1String(what)).arg(e->error_code);
            free(e);
        }
    }
    m_c->pending.clear();
    // On a broken connection xcb_request_check() returns null, as it does for success; without
    // this test lost events would be reported as posted.
    if (first.isEmpty() && xcb_connection_has_error(m_c->xcb))
        first = lost();
    if (!first.isEmpty() && error)
        *error = first;
    return first.isEmpty();
}

std::optional<QPoint> X11InputPoster::pointerLocation(QString *error)
{
    std::lock_guard lock(m_mutex);
    if (!ensureConnected(error))
        return std::nullopt;
    Reply<xcb_query_pointer_reply_t> reply(
        xcb_query_pointer_reply(m_c->xcb, xcb_query_pointer(m_c->xcb, m_c->root), nullptr));
    if (!reply) {
        if (error)
            *error = lost();
        return std::nullopt;
    }
    return QPoint(reply->root_x, reply->root_y);
}

// The pointer query's mask holds modifiers and mouse buttons together. With shift held and caps
// lock on, the modifier part is 0x3, and clearing the lock bit 0x2 leaves shift alone.
std::optional<Qt::KeyboardModifiers> X11InputPoster::heldModifiers(QString *error)
{
    std::lock_guard lock(m_mutex);
    if (!ensureConnected(error))
        return std::nullopt;
    Reply<xcb_query_pointer_reply_t> reply(
        xcb_query_pointer_reply(m_c->xcb, xcb_query_pointer(m_c->xcb, m_c->root), nullptr));
    if (!reply) {
        if (error)
            *error = lost();
        return std::nullopt;
    }
    // Caps lock is a lock, not a held key.
    return KeyCodeTable::qtModifiersForFlags(KeyCodeTable::flagsForX11Modifiers(reply->mask & ~XCB_MOD_MASK_LOCK))
        & ~Qt::KeypadModifier;
}

std::optional<QRect> X11InputPoster::mainScreen(QString *error)
{
    std::lock_guard lock(m_mutex);
    if (!ensureConnected(error))
        return std::nullopt;
    const QRect root(QPoint(0, 0), m_c->screen);
    // Monitors came with RandR 1.5; the monitors the user defined (xrandr --setmonitor) are among
    // them.
    const xcb_query_extension_reply_t *randr = xcb_get_extension_data(m_c->xcb, &xcb_randr_id);
    if (!randr || !randr->present)
        return root;
    // The monitor request exists only from RandR 1.5 on, so the version is settled first; an older
    // server gives the whole root window.
    Reply<xcb_randr_query_version_reply_t> version(
        xcb_randr_query_version_reply(m_c->xcb, xcb_randr_query_version(m_c->xcb, 1, 5), nullptr));
    if (!version || version->major_version < 1 || (version->major_version == 1 && version->minor_version < 5))
        return root;
    Reply<xcb_randr_get_monitors_reply_t> monitors(
        xcb_randr_get_monitors_reply(m_c->xcb, xcb_randr_get_monitors(m_c->xcb, m_c->root, 1), nullptr));
    if (!monitors)
        return root;
    // A primary monitor returns at once wherever it stands in the list; this remembers the first
    // non-empty one in case none is primary.
    std::optional<QRect> first;
    for (auto it = xcb_randr_get_monitors_monitors_iterator(monitors.get()); it.rem; xcb_randr_monitor_info_next(&it)) {
        const QRect rect(it.data->x, it.data->y, it.data->width, it.data->height);
        if (rect.isEmpty())
            continue;
        if (it.data->primary)
            return rect;
        if (!first)
            first = rect;
    }
    return first.value_or(root);
}

bool X11InputPoster::movePointer(const QPoint &point, QString *error)
{
    std::lock_guard lock(m_mutex);
    if (!ensureConnected(error))
        return false;
    // The protocol carries 16-bit coordinates; the server keeps the pointer on the screen.
    const auto clamp16 = [](int v) {
        // A bare cast would wrap: 40000 would become -25536 and send the pointer to the opposite
        // edge, while clamping gives 32767.
        return int16_t(std::clamp(v, -32768, 32767));
    };
    // Detail 0 makes the motion absolute; 1 would make it relative to the current position.
    m_c->post(XCB_MOTION_NOTIFY, 0, clamp16(point.x()), clamp16(point.y()));
    return checkAll("a pointer motion", error);
}

bool X11InputPoster::postButton(int button, bool down, QString *error)
{
    std::lock_guard lock(m_mutex);
    if (!ensureConnected(error))
        return false;
    m_c->post(down ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, uint8_t(button));
    return checkAll("a button event", error);
}

bool X11InputPoster::postWheelLine(bool up, QString *error)
{
    std::lock_guard lock(m_mutex);
    if (!ensureConnected(error))
        return false;
    const uint8_t button = up ? 4 : 5;
    m_c->post(XCB_BUTTON_PRESS, button);
    m_c->post(XCB_BUTTON_RELEASE, button);
    return checkAll("a wheel event", error);
}

bool X11InputPoster::releaseNormalKeys(QString *error)
{
    std::lock_guard lock(m_mutex);
    if (!ensureConnected(error))
        return false;
    const std::optional<KeyBits> keys = m_c->keymap();
    if (!keys) {
        if (error)
            *error = lost();
        return false;
    }
    const QSet<int> modifiers = m_c->modifierKeys();
    // X key codes start at 8. The lock test comes last because it costs a round trip, and it is
    // still needed because a lock key may be absent from the modifier map.
    for (int keycode = 8; keycode < 256; ++keycode) {
        if (isDown(*keys, keycode) && !modifiers.contains(keycode) && !m_c->isLockKey(keycode))
            m_c->post(XCB_KEY_RELEASE, uint8_t(keycode));
    }
    return checkAll("a key release", error);
}

void X11InputPoster::releaseModifiers()
{
    std::lock_guard lock(m_mutex);
    // The count rises before anything can fail, so each call needs its restoreModifiers() even
    // when no key was released.
    if (m_releaseDepth++ > 0)
        return;
    m_released.clear();
    QString error;
    if (!ensureConnected(&error)) {
        qCInfo(lcInput, "X11InputPoster releaseModifiers: %s", qPrintable(error));
        return;
    }
    const std::optional<KeyBits> keys = m_c->keymap();
    if (!keys)
        return;
    const KeyBits physical = m_c->physicalKeys();
    const QList<int> modifiers = m_c->modifierKeys().values();
    for (int keycode : modifiers) {
        if (!isDown(*keys, keycode) || m_c->isLockKey(keycode))
            continue;
        // Whether a physical keyboard held the key is noted now, since restoreModifiers() must
        // tell a key the user has let go from one that only XTest had pressed.
        m_released.append({keycode, isDown(physical, keycode)});
        // The server ignores a release from XTest of a key that XTest did not press (the user's
        // keyboard holds it): a press of ours first makes the release count.
        m_c->post(XCB_KEY_PRESS, uint8_t(keycode));
        m_c->post(XCB_KEY_RELEASE, uint8_t(keycode));
    }
    if (!checkAll("a modifier release", &error))
        qCInfo(lcInput, "X11InputPoster releaseModifiers: %s", qPrintable(error));
}

void X11InputPoster::restoreModifiers()
{
    std::lock_guard lock(m_mutex);
    // Two releases and two restores take the count through 1, 2, 1, 0, and only the last restore
    // goes on. A surplus restore returns here without making the count negative.
    if (m_releaseDepth == 0 || --m_releaseDepth > 0)
        return;
    // Emptied before connecting, so a failed restore is not repeated later with stale keys.
    const QList<Held> released = std::exchange(m_released, {});
    if (released.isEmpty())
        return;
    QString error;
    if (!ensureConnected(&error)) {
        qCInfo(lcInput, "X11InputPoster restoreModifiers: %s", qPrintable(error));
        return;
    }
    const KeyBits physical = m_c->physicalKeys();
    // Three cases: held physically then and now, pressed again; held physically then but not now,
    // left up; not held physically then, pressed again without regard to the present state.
    for (const Held &held : released) {
        // A key the user let go of meanwhile stays up: pressing it would leave it stuck.
        if (!held.physical || isDown(physical, held.keycode))
            m_c->post(XCB_KEY_PRESS, uint8_t(held.keycode));
    }
    if (!checkAll("a modifier press", &error))
        qCInfo(lcInput, "X11InputPoster restoreModifiers: %s", qPrintable(error));
}

QList<int> X11InputPoster::releasedModifiers() const
{
    std::lock_guard lock(m_mutex);
    QList<int> keys;
    for (const Held &held : m_released)
        keys.append(held.keycode);
    return keys;
}

} // namespace qova
