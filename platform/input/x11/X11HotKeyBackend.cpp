/*
 * Grabs key combinations on the root window over its own XCB connection and turns the key events
 * that follow into keyPressed and keyReleased. grabKey expands a key code value into combinations
 * of X key code and modifiers, each grabbed once for every state of the lock keys. Three tables
 * must agree: the listed values, the combinations of each value and the values behind each
 * combination. processEvents, run by the socket notifier, the zero timer or sync, drains the
 * queue, remakes the grabs after a keyboard change and only then emits.
 */
#include "X11HotKeyBackend.h"

#include "InputLog.h"
#include "KeyCode.h"
#include "KeyCodeTable.h"

#include <MallocPtr.h>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdlib>
#include <xcb/xcb.h>
// The XKB protocol header names a field "explicit", a C++ keyword.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

namespace qova {

namespace {

constexpr quint32 kNumLockKeysym = 0xff7f;
constexpr quint32 kScrollLockKeysym = 0xff14;
// The modifiers a grab compares; the state's pointer-button bits never take part.
constexpr unsigned kModifierBits = 0xFF;

template<typename T>
using Reply = MallocPtr<T>;

QString describeError(const xcb_generic_error_t *error)
{
    switch (error->error_code) {
    case XCB_ACCESS:
        return QStringLiteral("another program holds the key combination");
    case XCB_VALUE:
        return QStringLiteral("the X server refused the key code or modifiers (BadValue)");
    default:
        return QStringLiteral("the X server answered with error %1").arg(error->error_code);
    }
}

QString describeCombination(int keycodeValue)
{
    return QStringLiteral("0x%1").arg(keycodeValue, 0, 16);
}

} // namespace

// Owns the XCB connection, so a constructor that returns early closes it by dropping the struct.
struct X11HotKeyBackend::Connection
{
    xcb_connection_t *xcb = nullptr;
    xcb_window_t root = 0;
    uint8_t minKeycode = 8;
    uint8_t maxKeycode = 255;
    uint8_t xkbEventBase = 0;
    bool xkb = false;

    ~Connection()
    {
        if (xcb)
            xcb_disconnect(xcb);
    }
};

// m_connection is set only once the display and its screen are found. A failure before that leaves
// it null with m_error filled, and grabKey answers with that text.
X11HotKeyBackend::X11HotKeyBackend(const QByteArray &displayName, QObject *parent)
    : HotKeyBackend(parent)
{
    qRegisterMetaType<qova::HotKeyEvent>();
    auto connection = std::make_unique<Connection>();
    int screenNumber = 0;
    connection->xcb = xcb_connect(displayName.isEmpty() ? nullptr : displayName.constData(), &screenNumber);
    if (!connection->xcb || xcb_connection_has_error(connection->xcb)) {
        m_error = QStringLiteral("cannot connect to the X display \"%1\"")
                      .arg(QString::fromLocal8Bit(displayName.isEmpty() ? qgetenv("DISPLAY") : displayName));
        qCWarning(lcInput) << "X11HotKeyBackend:" << m_error;
        return;
    }
    const xcb_setup_t *setup = xcb_get_setup(connection->xcb);
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    if (screens.rem <= 0) {
        m_error = QStringLiteral("the X display has no screen %1").arg(screenNumber);
        qCWarning(lcInput) << "X11HotKeyBackend:" << m_error;
        return;
    }
    connection->root = screens.data->root;
    connection->minKeycode = setup->min_keycode;
    connection->maxKeycode = setup->max_keycode;

    // XKB gives detectable auto-repeat and tells of layout changes that come without a core
    // MappingNotify; without it the core events still keep the grabs right.
    xcb_connection_t *c = connection->xcb;
    const xcb_query_extension_reply_t *xkbExtension = xcb_get_extension_data(c, &xcb_xkb_id);
    if (xkbExtension && xkbExtension->present) {
        Reply<xcb_xkb_use_extension_reply_t> use(
            xcb_xkb_use_extension_reply(c, xcb_xkb_use_extension(c, 1, 0), nullptr));
        if (use && use->supported) {
            connection->xkb = true;
            connection->xkbEventBase = xkbExtension->first_event;
            // With this flag a held key sends presses with no release between them, so
            // processEvents knows a repeat by the key still being in m_down. The reply tells
            // whether the server took it.
            const uint32_t flag = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
            Reply<xcb_xkb_per_client_flags_reply_t> flags(xcb_xkb_per_client_flags_reply(
                c, xcb_xkb_per_client_flags(c, XCB_XKB_ID_USE_CORE_KBD, flag, flag, 0, 0, 0), nullptr));
            m_detectableAutoRepeat = flags && (flags->value & flag);
            const uint16_t events = XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY;
            const uint16_t mapParts = XCB_XKB_MAP_PART_KEY_SYMS | XCB_XKB_MAP_PART_MODIFIER_MAP;
            xcb_xkb_select_events(c, XCB_XKB_ID_USE_CORE_KBD, events, 0, events, mapParts, mapParts, nullptr);
        }
    }
    if (!m_detectableAutoRepeat)
        qCInfo(lcInput) << "X11HotKeyBackend: no detectable auto-repeat; held keys repeat as release and press";

    m_connection = std::move(connection);
    // Needs m_connection, and has to come before the first grab, which sends one request for each
    // lock combination found here.
    readLockModifiers();

    // Fires from the event loop, so grabKey and ungrabKeys return to their caller before queued
    // events become signals.
    m_deferred = new QTimer(this);
    m_deferred->setSingleShot(true);
    m_deferred->setInterval(0);
    connect(m_deferred, &QTimer::timeout, this, &X11HotKeyBackend::processEvents);
    m_notifier = new QSocketNotifier(xcb_get_file_descriptor(c), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &X11HotKeyBackend::processEvents);
    xcb_flush(c);
}

X11HotKeyBackend::~X11HotKeyBackend()
{
    // Deleted by hand because child objects go only after the members, when the descriptor it
    // watches would be closed already.
    delete m_notifier;
    m_notifier = nullptr;
    // Closing the connection gives every grab up.
}

bool X11HotKeyBackend::isValid() const
{
    return m_connection != nullptr;
}

QString X11HotKeyBackend::errorString() const
{
    return m_error;
}

bool X11HotKeyBackend::detectableAutoRepeat() const
{
    return m_detectableAutoRepeat;
}

// Tells what was asked for and not given up: a value stays listed when remakeGrabs failed to get
// its key back.
bool X11HotKeyBackend::isGrabbed(int keycodeValue) const
{
    return m_values.contains(keycodeValue);
}

QList<int> X11HotKeyBackend::grabbedKeys() const
{
    return m_values;
}

// Returns an empty list with the reason set when no key matches, so reason must not be null. One
// virtual key may sit on several X key codes, and each becomes a combination: the key code in the
// upper bits, the modifiers in the lower 16. Key code 38 with Control (4) is 0x260004.
QList<X11HotKeyBackend::Combination> X11HotKeyBackend::combinationsForValue(int keycodeValue, QString *reason) const
{
    QList<Combination> result;
    if (keycodeValue == 0) {
        *reason = QStringLiteral("the key code value 0 names no key");
        return result;
    }
    const int virtualKey = keycodeValue & KeyMask::kVirtualKey;
    // Caps lock is grabbed in every state anyway, so its flag takes no part.
    const unsigned modifiers = KeyCodeTable::x11ModifiersForFlags(keycodeValue & ~KeyFlag::kCapsLock);
    for (int keycode : KeyCodeTable::x11KeycodesForVirtualKey(virtualKey)) {
        if (keycode >= m_connection->minKeycode && keycode <= m_connection->maxKeycode)
            result.append(combination(keycode, modifiers));
    }
    if (result.isEmpty())
        *reason = QStringLiteral("virtual key %1 has no key on this keyboard").arg(virtualKey);
    return result;
}

// A value held already succeeds without a request. Otherwise the tables change only after the
// server took every grab, so a refusal leaves them as they were.
bool X11HotKeyBackend::grabKey(int keycodeValue, QString *reason)
{
    QString why;
    bool ok = false;
    if (m_values.contains(keycodeValue)) {
        ok = true;
    } else if (!m_connection) {
        why = m_error;
    } else if (xcb_connection_has_error(m_connection->xcb)) {
        why = QStringLiteral("the connection to the X server is broken");
    } else {
        const QList<Combination> combinations = combinationsForValue(keycodeValue, &why);
        if (!combinations.isEmpty()) {
            // A combination another value grabbed already is ours: only the new ones go out.
            QList<Combination> fresh;
            for (Combination c : combinations) {
                if (!m_combinationValues.contains(c))
                    fresh.append(c);
            }
            ok = grabCombinations(fresh, &why);
            if (ok) {
                m_values.append(keycodeValue);
                m_valueCombinations.insert(keycodeValue, combinations);
                for (Combination c : combinations)
                    m_combinationValues[c].append(keycodeValue);
            }
        }
    }
    if (!ok) {
        qCInfo(lcInput).noquote() << "X11HotKeyBackend::grabKey: cannot grab" << describeCombination(keycodeValue)
                                  << "-" << why;
        if (reason)
            *reason = why;
    }
    // Waiting for the answers may have queued events the socket will not announce again.
    scheduleProcessing();
    return ok;
}

// Sends all requests before checking the first, which saves a round trip for each. With Caps Lock
// on 0x2 and Num Lock on 0x10, 0x260004 is asked for with modifiers 0x4, 0x14, 0x6 and 0x16. A
// failure releases every combination passed in, so none may be one that another value still relies
// on.
bool X11HotKeyBackend::grabCombinations(const QList<Combination> &combinations, QString *reason)
{
    xcb_connection_t *c = m_connection->xcb;
    QList<xcb_void_cookie_t> cookies;
    for (Combination combo : combinations) {
        const auto keycode = xcb_keycode_t(combo >> 16);
        const auto modifiers = uint16_t(combo & 0xFFFF);
        for (unsigned locks : std::as_const(m_lockCombinations)) {
            cookies.append(xcb_grab_key_checked(c, 0, m_connection->root, uint16_t(modifiers | locks), keycode,
                XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        }
    }
    QString firstError;
    // The loop goes on past the first error, since xcb keeps the error of a checked request until
    // it is collected.
    for (const xcb_void_cookie_t &cookie : std::as_const(cookies)) {
        if (xcb_generic_error_t *error = xcb_request_check(c, cookie)) {
            if (firstError.isEmpty())
                firstError = describeError(error);
            free(error);
        }
    }
    // xcb_request_check returns null on a broken connection too, which would pass for success.
    if (firstError.isEmpty() && xcb_connection_has_error(c))
        firstError = QStringLiteral("the connection to the X server is broken");
    if (firstError.isEmpty())
        return true;
    // All or nothing: a hot key that works only with some lock states would be worse than none.
    for (Combination combo : combinations)
        ungrabCombination(combo);
    roundTrip();
    *reason = firstError;
    return false;
}

// Only queues the requests; the caller has to flush or wait. It relies on m_lockCombinations still
// being the set the grabs were made with.
void X11HotKeyBackend::ungrabCombination(Combination combo)
{
    const auto keycode = xcb_keycode_t(combo >> 16);
    const auto modifiers = uint16_t(combo & 0xFFFF);
    for (unsigned locks : std::as_const(m_lockCombinations))
        xcb_ungrab_key(m_connection->xcb, keycode, m_connection->root, uint16_t(modifiers | locks));
}

// Takes a value out of all three tables but releases a combination only with the last value that
// uses it. m_down is left alone, so a release that still arrives for a held key is reported.
bool X11HotKeyBackend::dropValue(int keycodeValue)
{
    if (!m_values.removeOne(keycodeValue))
        return false;
    const QList<Combination> combinations = m_valueCombinations.take(keycodeValue);
    for (Combination combo : combinations) {
        auto it = m_combinationValues.find(combo);
        if (it == m_combinationValues.end())
            continue;
        it->removeOne(keycodeValue);
        if (it->isEmpty()) {
            m_combinationValues.erase(it);
            ungrabCombination(combo);
        }
    }
    return true;
}

void X11HotKeyBackend::ungrabKey(int keycodeValue)
{
    ungrabKeys({keycodeValue});
}

void X11HotKeyBackend::ungrabKeys(const QList<int> &keycodeValues)
{
    bool dropped = false;
    // dropValue stands first, as a true dropped would otherwise short-circuit the call and leave
    // the remaining values grabbed.
    for (int value : keycodeValues)
        dropped = dropValue(value) || dropped;
    // Also covers a backend without a connection, where no value is ever listed and roundTrip
    // would have nothing to use.
    if (!dropped)
        return;
    // Keys typed right after this by another connection (a key handed on to the focused
    // window) must find the key free: the server has to have taken the ungrabs in first.
    roundTrip();
    scheduleProcessing();
}

// The focus itself is of no interest: the server handles the requests of one connection in order,
// so the reply proves the earlier ones done. Events read during the wait stay in xcb's queue, so
// processing has to follow.
void X11HotKeyBackend::roundTrip()
{
    xcb_connection_t *c = m_connection->xcb;
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

// Looks up the key codes of Num Lock and Scroll Lock, then the rows of the modifier mapping that
// hold them. If either reply is missing, only Caps Lock is taken into account.
void X11HotKeyBackend::readLockModifiers()
{
    xcb_connection_t *c = m_connection->xcb;
    const int first = m_connection->minKeycode;
    const int count = m_connection->maxKeycode - first + 1;
    auto keyboardCookie = xcb_get_keyboard_mapping(c, xcb_keycode_t(first), uint8_t(count));
    auto modifierCookie = xcb_get_modifier_mapping(c);
    Reply<xcb_get_keyboard_mapping_reply_t> keyboard(xcb_get_keyboard_mapping_reply(c, keyboardCookie, nullptr));
    Reply<xcb_get_modifier_mapping_reply_t> modifiers(xcb_get_modifier_mapping_reply(c, modifierCookie, nullptr));

    QList<int> numLockKeys;
    QList<int> scrollLockKeys;
    if (keyboard) {
        const xcb_keysym_t *keysyms = xcb_get_keyboard_mapping_keysyms(keyboard.get());
        const int perKey = keyboard->keysyms_per_keycode;
        const int length = xcb_get_keyboard_mapping_keysyms_length(keyboard.get());
        for (int i = 0; i < length; ++i) {
            // The table has perKey entries for each key code: with 7 of them and a first key code
            // of 8, index 483 gives 8 + 69 = 77.
            if (keysyms[i] == kNumLockKeysym)
                numLockKeys.append(first + i / perKey);
            else if (keysyms[i] == kScrollLockKeysym)
                scrollLockKeys.append(first + i / perKey);
        }
    }
    unsigned numLock = 0;
    unsigned scrollLock = 0;
    if (modifiers) {
        const xcb_keycode_t *keycodes = xcb_get_modifier_mapping_keycodes(modifiers.get());
        const int perModifier = modifiers->keycodes_per_modifier;
        // Rows 0 to 2 are shift, lock and control; a lock key can only sit on Mod1 to Mod5.
        for (int row = 3; row < 8; ++row) {
            for (int i = 0; i < perModifier; ++i) {
                const int keycode = keycodes[row * perModifier + i];
                // Zero pads rows that have fewer keys than perModifier.
                if (keycode == 0)
                    continue;
                // The row number is the bit number: Num Lock in row 4 gives 0x10, which is Mod2.
                if (numLockKeys.contains(keycode))
                    numLock |= 1u << row;
                if (scrollLockKeys.contains(keycode))
                    scrollLock |= 1u << row;
            }
        }
    }
    // A lock sharing a modifier with shift, control, option or command could not be told apart.
    const unsigned reserved = KeyCodeTable::x11ModifiersForFlags(KeyMask::kModifierKeys);
    numLock &= ~reserved;
    scrollLock &= ~reserved;

    m_lockModifiers = XCB_MOD_MASK_LOCK | numLock | scrollLock;
    m_lockCombinations.clear();
    // A grab matches modifiers exactly, hence one entry for each lock state. Num Lock on 0x10 and
    // no Scroll Lock give 0, 0x10, 0x2 and 0x12; the contains check drops the doubles a zero mask
    // produces.
    for (unsigned caps : {0u, unsigned(XCB_MOD_MASK_LOCK)}) {
        for (unsigned num : {0u, numLock}) {
            for (unsigned scroll : {0u, scrollLock}) {
                const unsigned locks = caps | num | scroll;
                if (!m_lockCombinations.contains(locks))
                    m_lockCombinations.append(locks);
            }
        }
    }
    qCDebug(lcInput) << "X11HotKeyBackend: num lock modifier" << Qt::hex << numLock << "scroll lock modifier"
                     << scrollLock;
}

// Grabs the recorded combinations again with fresh lock modifiers; the key codes are not worked
// out anew from the virtual keys.
void X11HotKeyBackend::remakeGrabs()
{
    m_mappingChanged = false;
    if (!m_connection || xcb_connection_has_error(m_connection->xcb))
        return;
    xcb_connection_t *c = m_connection->xcb;
    // Any modifier: gives up every grab of the key this connection made, whatever the old lock
    // modifiers were.
    QList<int> keycodes;
    // All keys are released before the first new grab. Done one by one, the any-modifier ungrab of
    // a key would take away the grab just made for the same key with other modifiers.
    for (auto it = m_combinationValues.cbegin(); it != m_combinationValues.cend(); ++it) {
        const int keycode = int(it.key() >> 16);
        if (!keycodes.contains(keycode)) {
            keycodes.append(keycode);
            xcb_ungrab_key(c, xcb_keycode_t(keycode), m_connection->root, XCB_MOD_MASK_ANY);
        }
    }
    readLockModifiers();
    for (auto it = m_combinationValues.cbegin(); it != m_combinationValues.cend(); ++it) {
        QString why;
        // One combination per call, so that a refused one does not undo the rest.
        if (!grabCombinations({it.key()}, &why)) {
            // The values stay listed, so that the caller's ungrab still finds them; the key is
            // simply not reported until a later mapping change gets it back.
            for (int value : it.value())
                qCWarning(lcInput).noquote() << "X11HotKeyBackend: cannot grab" << describeCombination(value)
                                             << "again after a keyboard change -" << why;
        }
    }
    xcb_flush(c);
    ++m_regrabCount;
    scheduleProcessing();
    qCDebug(lcInput) << "X11HotKeyBackend: grabs made again after a keyboard change";
}

// The null check serves grabKey, which calls this even when the constructor failed before making
// the timer. Calls while the timer is pending merge into one pass.
void X11HotKeyBackend::scheduleProcessing()
{
    if (m_deferred && !m_deferred->isActive())
        m_deferred->start();
}

// Once the reply is in, the events the server sent before it are queued, and their signals are
// emitted before this returns.
void X11HotKeyBackend::sync()
{
    if (!m_connection)
        return;
    roundTrip();
    processEvents();
}

void X11HotKeyBackend::processEvents()
{
    if (!m_connection)
        return;
    xcb_connection_t *c = m_connection->xcb;
    if (xcb_connection_has_error(c)) {
        qCWarning(lcInput) << "X11HotKeyBackend: lost the connection to the X server; hot keys stop";
        // A socket closed by the server stays readable and would wake this method without end.
        if (m_notifier)
            m_notifier->setEnabled(false);
        return;
    }
    // Signals wait until the queue is drained, so a slot that grabs or ungrabs cannot disturb the
    // loop or its lookups.
    QList<std::pair<bool, HotKeyEvent>> reports;
    while (xcb_generic_event_t *event = xcb_poll_for_event(c)) {
        const uint8_t type = event->response_type & 0x7F;
        if (type == XCB_KEY_PRESS) {
            const auto *key = reinterpret_cast<const xcb_key_press_event_t *>(event);
            // State 0x16 with lock modifiers 0x12 leaves 0x4, the form in which combinations are
            // stored.
            const unsigned modifiers = key->state & kModifierBits & ~m_lockModifiers;
            auto down = m_down.constFind(key->detail);
            // A key already down is a repeat and carries the value of its first press, whatever
            // the modifiers are by now.
            if (down != m_down.cend()) {
                HotKeyEvent repeat = *down;
                repeat.autoRepeat = true;
                reports.append({true, repeat});
            } else if (auto it = m_combinationValues.constFind(combination(key->detail, modifiers));
                       it != m_combinationValues.cend() && !it->isEmpty()) {
                HotKeyEvent press;
                // When several values share the combination, the one grabbed first is reported.
                press.keycodeValue = it->first();
                press.capsLock = key->state & XCB_MOD_MASK_LOCK;
                m_down.insert(key->detail, press);
                reports.append({true, press});
            }
            // Other keys arrive while a hot key holds the keyboard; they belong to no grab.
        } else if (type == XCB_KEY_RELEASE) {
            const auto *key = reinterpret_cast<const xcb_key_release_event_t *>(event);
            // The press decides: modifiers let go before the key must not lose its release.
            auto down = m_down.find(key->detail);
            if (down != m_down.end()) {
                reports.append({false, *down});
                m_down.erase(down);
            }
        } else if (type == XCB_MAPPING_NOTIFY) {
            const auto *mapping = reinterpret_cast<const xcb_mapping_notify_event_t *>(event);
            if (mapping->request != XCB_MAPPING_POINTER)
                m_mappingChanged = true;
        } else if (m_connection->xkb && type == m_connection->xkbEventBase) {
            // XKB sends all its events under one code and puts the kind in the second byte.
            const uint8_t xkbType = reinterpret_cast<const uint8_t *>(event)[1];
            if (xkbType == XCB_XKB_NEW_KEYBOARD_NOTIFY || xkbType == XCB_XKB_MAP_NOTIFY)
                m_mappingChanged = true;
        } else if (type == 0) {
            const auto *error = reinterpret_cast<const xcb_generic_error_t *>(event);
            qCDebug(lcInput) << "X11HotKeyBackend: X error" << error->error_code << "for request" << error->major_code;
        }
        free(event);
    }
    // One regrab however many notifications a change sent, and before the keys of this batch
    // are reported, so a slot that grabs sees the new lock modifiers.
    if (m_mappingChanged)
        remakeGrabs();
    for (const auto &[pressed, event] : std::as_const(reports)) {
        if (pressed)
            Q_EMIT keyPressed(event);
        else
            Q_EMIT keyReleased(event);
    }
}

} // namespace qova
