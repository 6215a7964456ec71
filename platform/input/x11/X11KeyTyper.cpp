/*
 * Types characters and key combinations into whichever window has the keyboard focus, by sending
 * XTest key events. The constructor connects and checks the extensions; if that fails,
 * m_connection stays null and both typing methods fail with m_error. A typing call resolves its X
 * key codes first, then drives a Session in a fixed order: clearModifiers(), the key events,
 * restoreModifiers(), finish(). The session collects a cookie per request and finish() reads the
 * verdicts, so a refusal is known only after everything was sent. m_mutex keeps the events of two
 * calls from mixing.
 */
#include "X11KeyTyper.h"

#include "InputLog.h"
#include "KeyCode.h"
#include "KeyCodeTable.h"
#include "x11/X11KeyboardLayoutSource.h"

#include <MallocPtr.h>
#include <QList>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <xcb/xcb.h>
#include <xcb/xtest.h>
// The XKB protocol header names a field "explicit", a C++ keyword.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

namespace qova {

namespace {

// Slept on the calling thread with m_mutex held, so other typing calls wait as well. typeKeycode()
// sleeps twice, 40 ms or more in total.
constexpr auto kKeyPause = std::chrono::milliseconds(20);

// Keys whose press changes a lock: pressing them again to restore a held state would toggle it.
constexpr xcb_keysym_t kLockKeysyms[]
    = {0xffe5 /* Caps_Lock */, 0xffe6 /* Shift_Lock */, 0xff7f /* Num_Lock */, 0xff14 /* Scroll_Lock */};

template<typename T>
using Reply = MallocPtr<T>;

// Names a character for error messages: 0xE9 gives "U+00E9 'é'". Control characters such as 0x1B
// give only "U+001B", so that they do not end up raw in the text.
QString characterText(char32_t character)
{
    QString text = QStringLiteral("U+%1").arg(QString::number(uint(character), 16).toUpper(), 4, QLatin1Char('0'));
    if (character >= 0x20 && character != 0x7F)
        text += QStringLiteral(" '%1'").arg(QString::fromUcs4(&character, 1));
    return text;
}

} // namespace

struct X11KeyTyper::Connection
{
    xcb_connection_t *xcb = nullptr;
    // The protocol's widest range, narrowed by the constructor to what the server announces.
    uint8_t minKeycode = 8;
    uint8_t maxKeycode = 255;
    // True only after the server accepted the XKB version; without it caps lock is neither read
    // nor changed.
    bool xkb = false;

    ~Connection()
    {
        if (xcb)
            xcb_disconnect(xcb);
    }
};

// The keys of one typing call: lets the held modifiers go first, posts the keys, and presses
// the modifiers again at the end.
class X11KeyTyper::Session
{
public:
    // Keeps a reference, so the session must not outlive the connection, and it is to be used only
    // under m_mutex.
    explicit Session(Connection &connection)
        : m_c(connection)
    {
    }

    // The lower bound also turns down 0 and negative values, so a failed key lookup of that kind
    // never reaches the narrowing cast in key().
    bool validKeycode(int keycode) const { return keycode >= m_c.minKeycode && keycode <= m_c.maxKeycode; }

    void key(int keycode, bool down)
    {
        // Only queues the event; a refusal waits behind the cookie until finish(). A key event
        // needs no root window or position.
        m_cookies.append(xcb_test_fake_input_checked(m_c.xcb, down ? XCB_KEY_PRESS : XCB_KEY_RELEASE,
            xcb_keycode_t(keycode), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0));
    }

    void pause()
    {
        // Without the flush the events could still sit in XCB's buffer during the sleep, and the
        // pause would separate nothing.
        xcb_flush(m_c.xcb);
        std::this_thread::sleep_for(kKeyPause);
    }

    // Lets go of the modifier keys that are down, and with `unlockCaps` of a locked caps lock.
    void clearModifiers(bool unlockCaps)
    {
        // Read before any event goes out, because the list also tells restoreModifiers() what to
        // press again. A control key left down would turn a typed letter into a shortcut.
        m_held = heldModifierKeys();
        for (int keycode : std::as_const(m_held))
            key(keycode, false);
        if (unlockCaps && m_c.xkb) {
            Reply<xcb_xkb_get_state_reply_t> state(
                xcb_xkb_get_state_reply(m_c.xcb, xcb_xkb_get_state(m_c.xcb, XCB_XKB_ID_USE_CORE_KBD), nullptr));
            // Looks at the locked modifiers only, so a caps lock key that is merely held down does
            // not count.
            if (state && (state->lockedMods & XCB_MOD_MASK_LOCK)) {
                m_capsUnlocked = true;
                // Sets the lock state directly instead of tapping the key: the mask selects the
                // lock modifier and the value 0 clears it. The remaining zeros leave group and
                // latches alone.
                m_cookies.append(xcb_xkb_latch_lock_state_checked(
                    m_c.xcb, XCB_XKB_ID_USE_CORE_KBD, XCB_MOD_MASK_LOCK, 0, 0, 0, 0, 0, 0));
            }
        }
    }

    void restoreModifiers()
    {
        // Locks caps again only if this session unlocked it; otherwise a lock that was off would
        // be turned on.
        if (m_capsUnlocked) {
            m_cookies.append(xcb_xkb_latch_lock_state_checked(
                m_c.xcb, XCB_XKB_ID_USE_CORE_KBD, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_LOCK, 0, 0, 0, 0, 0));
        }
        for (int keycode : std::as_const(m_held))
            key(keycode, true);
    }

    // Waits for the server's answers; the first refusal is the reason.
    QString finish()
    {
        // xcb_request_check() waits for the server, so on return all events of the session have
        // been handled. Later cookies are checked even after a refusal, since each error block has
        // to be freed.
        QString firstError;
        for (const xcb_void_cookie_t &cookie : std::as_const(m_cookies)) {
            if (xcb_generic_error_t *error = xcb_request_check(m_c.xcb, cookie)) {
                if (firstError.isEmpty())
                    firstError = QStringLiteral("the X server refused a key event (error %1)").arg(error->error_code);
                free(error);
            }
        }
        m_cookies.clear();
        // A broken connection yields no error per cookie and would otherwise look like success.
        if (firstError.isEmpty() && xcb_connection_has_error(m_c.xcb))
            firstError = QStringLiteral("the connection to the X server is broken");
        return firstError;
    }

private:
    QList<int> heldModifierKeys()
    {
        xcb_connection_t *c = m_c.xcb;
        // Both requests go out before the first wait, so the two answers cost one round trip.
        auto keymapCookie = xcb_query_keymap(c);
        auto modifierCookie = xcb_get_modifier_mapping(c);
        Reply<xcb_query_keymap_reply_t> keymap(xcb_query_keymap_reply(c, keymapCookie, nullptr));
        Reply<xcb_get_modifier_mapping_reply_t> modifiers(xcb_get_modifier_mapping_reply(c, modifierCookie, nullptr));
        QList<int> held;
        if (!keymap || !modifiers)
            return held;
        const xcb_keycode_t *keycodes = xcb_get_modifier_mapping_keycodes(modifiers.get());
        const int count = xcb_get_modifier_mapping_keycodes_length(modifiers.get());
        for (int i = 0; i < count; ++i) {
            const int keycode = keycodes[i];
            // One bit per key: key code 64 is bit 0 of byte 8. Zero entries are padding of the
            // modifier map, and a key listed under two modifiers is taken once.
            const bool down = keycode != 0 && (keymap->keys[keycode / 8] & (1 << (keycode % 8)));
            if (down && !held.contains(keycode) && !isLockKey(keycode))
                held.append(keycode);
        }
        return held;
    }

    // True if a lock keysym is on any level of the key. Such keys stay out of m_held, because a
    // release and a new press would toggle the lock.
    bool isLockKey(int keycode)
    {
        Reply<xcb_get_keyboard_mapping_reply_t> mapping(xcb_get_keyboard_mapping_reply(
            m_c.xcb, xcb_get_keyboard_mapping(m_c.xcb, xcb_keycode_t(keycode), 1), nullptr));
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

    Connection &m_c;
    QList<xcb_void_cookie_t> m_cookies;
    QList<int> m_held;
    bool m_capsUnlocked = false;
};

X11KeyTyper::X11KeyTyper(const QByteArray &displayName, LayoutProvider layoutProvider)
    : m_layoutProvider(std::move(layoutProvider))
{
    auto connection = std::make_unique<Connection>();
    connection->xcb = xcb_connect(displayName.isEmpty() ? nullptr : displayName.constData(), nullptr);
    if (!connection->xcb || xcb_connection_has_error(connection->xcb)) {
        m_error = QStringLiteral("cannot connect to the X display \"%1\"")
                      .arg(QString::fromLocal8Bit(displayName.isEmpty() ? qgetenv("DISPLAY") : displayName));
        qCWarning(lcInput) << "X11KeyTyper:" << m_error;
        return;
    }
    xcb_connection_t *c = connection->xcb;
    const xcb_query_extension_reply_t *xtest = xcb_get_extension_data(c, &xcb_test_id);
    if (!xtest || !xtest->present) {
        m_error = QStringLiteral("the X server has no XTEST extension");
        qCWarning(lcInput) << "X11KeyTyper:" << m_error;
        return;
    }
    // The server refuses other XKB requests until the client has announced its version, so this
    // must precede the state query in clearModifiers().
    const xcb_query_extension_reply_t *xkb = xcb_get_extension_data(c, &xcb_xkb_id);
    if (xkb && xkb->present) {
        Reply<xcb_xkb_use_extension_reply_t> use(
            xcb_xkb_use_extension_reply(c, xcb_xkb_use_extension(c, 1, 0), nullptr));
        connection->xkb = use && use->supported;
    }
    const xcb_setup_t *setup = xcb_get_setup(c);
    connection->minKeycode = setup->min_keycode;
    connection->maxKeycode = setup->max_keycode;
    // Set only after all required checks, which makes a non-null m_connection the sign of a usable
    // object.
    m_connection = std::move(connection);

    if (!m_layoutProvider) {
        m_ownLayoutSource = std::make_unique<X11KeyboardLayoutSource>(displayName);
        X11KeyboardLayoutSource *source = m_ownLayoutSource.get();
        // The lambda holds a bare pointer, valid as long as m_ownLayoutSource keeps the same
        // source.
        m_layoutProvider = [source] {
            return source->layout();
        };
    }
}

X11KeyTyper::~X11KeyTyper() = default;

bool X11KeyTyper::isValid() const
{
    return m_connection != nullptr;
}

QString X11KeyTyper::errorString() const
{
    return m_error;
}

// Logs the reason, stores it if the caller asked for it, and returns false so that callers can
// write `return fail(...)`.
bool X11KeyTyper::fail(const char *function, const QString &why, QString *error) const
{
    qCWarning(lcInput).noquote() << "X11KeyTyper::" << function << ":" << why;
    if (error)
        *error = why;
    return false;
}

bool X11KeyTyper::typeCharacter(char32_t character, QString *error)
{
    if (!m_connection)
        return fail("typeCharacter", m_error, error);
    // The shared pointer keeps this layout alive for the whole call, so the strokes and the
    // level-three key below come from the same layout even if the provider changes to another.
    const std::shared_ptr<const KeyboardLayout> layout = m_layoutProvider();
    const std::optional<CharacterKeystrokes> strokes
        = layout ? layout->keystrokesForCharacter(character) : std::optional<CharacterKeystrokes>();
    if (!strokes) {
        return fail("typeCharacter",
            QStringLiteral("the keyboard layout \"%1\" has no keys for %2")
                .arg(layout ? layout->name() : QString(), characterText(character)),
            error);
    }

    std::lock_guard lock(m_mutex);
    Session session(*m_connection);

    // Every key is found before any goes out: a character is typed whole or not at all.
    struct Keys
    {
        // In shift and altGr, 0 means that the stroke does not use that modifier.
        int key = 0;
        int shift = 0;
        int altGr = 0;
    };
    QList<Keys> sequence;
    // One stroke for a plain character, two when a dead key comes first: on a layout with a dead
    // circumflex, "ê" can be that key and then E.
    QList<Keystroke> keystrokes {strokes->first};
    if (strokes->second)
        keystrokes.append(*strokes->second);
    for (const Keystroke &stroke : std::as_const(keystrokes)) {
        Keys keys;
        keys.key = KeyCodeTable::x11KeycodeForVirtualKey(stroke.virtualKey);
        if (stroke.shift)
            keys.shift = KeyCodeTable::x11KeycodeForVirtualKey(VirtualKey::Shift);
        if (stroke.altGr)
            keys.altGr = KeyCodeTable::x11KeycodeForVirtualKey(layout->levelThreeVirtualKey());
        const bool valid = session.validKeycode(keys.key) && (!stroke.shift || session.validKeycode(keys.shift))
            && (!stroke.altGr || session.validKeycode(keys.altGr));
        if (!valid) {
            return fail("typeCharacter",
                QStringLiteral("no key of this keyboard types %1 (virtual key %2)")
                    .arg(characterText(character))
                    .arg(stroke.virtualKey),
                error);
        }
        sequence.append(keys);
    }

    // Caps lock is released too, since the strokes assume it is off: with it on, the key for "a"
    // would give "A".
    session.clearModifiers(true);
    for (qsizetype i = 0; i < sequence.size(); ++i) {
        // A dead key needs a moment to be taken in before the key it combines with. Some
        // toolkits deliver a composed character at once but plain keys through a queue, so the
        // keys typed before get the same moment to arrive first.
        if (sequence.size() > 1)
            session.pause();
        const Keys &keys = sequence[i];
        // Modifiers enclose the key: shift down, AltGr down, key down, key up, AltGr up, shift up.
        // Each stroke lets go of its own, so a shifted dead key does not shift the next one.
        if (keys.shift)
            session.key(keys.shift, true);
        if (keys.altGr)
            session.key(keys.altGr, true);
        session.key(keys.key, true);
        session.key(keys.key, false);
        if (keys.altGr)
            session.key(keys.altGr, false);
        if (keys.shift)
            session.key(keys.shift, false);
    }
    session.restoreModifiers();
    const QString why = session.finish();
    if (!why.isEmpty())
        return fail("typeCharacter", why, error);
    return true;
}

bool X11KeyTyper::typeKeycode(int keycodeValue, QString *error)
{
    if (!m_connection)
        return fail("typeKeycode", m_error, error);
    std::lock_guard lock(m_mutex);
    Session session(*m_connection);

    // The value packs a virtual key and modifier flags into one integer; the mask separates the
    // key.
    const int virtualKey = keycodeValue & KeyMask::kVirtualKey;
    const int key = KeyCodeTable::x11KeycodeForVirtualKey(virtualKey);
    // A value of 0 is refused explicitly, whatever key the table gives for virtual key 0.
    if (keycodeValue == 0 || !session.validKeycode(key)) {
        return fail("typeKeycode",
            QStringLiteral("the key code value 0x%1 names no key of this keyboard").arg(keycodeValue, 0, 16), error);
    }
    static constexpr std::pair<int, int> kModifierKeys[] = {
        {KeyFlag::kCommand, VirtualKey::Command},
        {KeyFlag::kShift, VirtualKey::Shift},
        {KeyFlag::kOption, VirtualKey::Option},
        {KeyFlag::kControl, VirtualKey::Control},
    };
    QList<int> modifiers;
    for (const auto &[flag, modifierKey] : kModifierKeys) {
        if (keycodeValue & flag) {
            const int keycode = KeyCodeTable::x11KeycodeForVirtualKey(modifierKey);
            if (session.validKeycode(keycode))
                modifiers.append(keycode);
        }
    }

    // Caps lock stays as it is here, because a key combination is sent rather than a particular
    // character.
    session.clearModifiers(false);
    // With the command and shift flags set, the order is command down, shift down, key down,
    // pause, key up, shift up, command up. The key goes up before its modifiers, so they cover the
    // whole keystroke.
    for (int modifier : std::as_const(modifiers))
        session.key(modifier, true);
    session.key(key, true);
    session.pause();
    session.key(key, false);
    for (auto it = modifiers.crbegin(); it != modifiers.crend(); ++it)
        session.key(*it, false);
    session.restoreModifiers();
    const QString why = session.finish();
    // The receiving application reads the keys before anything typed next.
    std::this_thread::sleep_for(kKeyPause);
    if (!why.isEmpty())
        return fail("typeKeycode", why, error);
    return true;
}

} // namespace qova
