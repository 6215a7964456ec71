/*
 * Reads an XKB keymap through libxkbcommon and turns it into lookup tables for both directions:
 * key to character, and character to keystrokes. fromNames and fromKeymapString compile a keymap
 * and hand it to fromXkbKeymap, which holds down the layout's modifier keys in simulated states
 * and records what each key gives at each of the four levels. The typing map comes last, direct
 * keystrokes before dead-key pairs, because the pairs are checked against the direct entries. The
 * query methods just read the finished tables. Builds share one compose table and take turns using
 * it under composeMutex.
 */
#include "KeyboardLayout.h"

#include "InputLog.h"
#include "KeyCode.h"
#include "KeyCodeTable.h"

#include <QStringList>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <linux/input-event-codes.h>
#include <mutex>
#include <xkbcommon/xkbcommon-compose.h>
#include <xkbcommon/xkbcommon.h>

namespace qova {

namespace {

// An X11 key code is the evdev code plus 8: KEY_A is 30 in linux/input-event-codes.h, so an evdev
// keymap knows that key as 38.
constexpr int kX11Offset = 8;

// Collects libxkbcommon's messages so a failed compilation can say why, instead of writing
// them to stderr.
struct XkbMessages
{
    // One entry per message in the order they arrive; the builders join them with "; " into the
    // error text.
    QStringList lines;
};

// A context with an XkbMessages as its user data has its messages collected whatever their level.
// Without one (the compose table's context) a message goes to the debug log, and only at error
// level or worse: libxkbcommon's level numbers grow with verbosity, hence the `<=`.
void xkbLog(xkb_context *context, xkb_log_level level, const char *format, va_list args)
{
    // vsnprintf cuts a longer message at 511 bytes and still terminates it.
    char buffer[512];
    std::vsnprintf(buffer, sizeof buffer, format, args);
    const QString line = QString::fromUtf8(buffer).trimmed();
    if (auto *messages = static_cast<XkbMessages *>(xkb_context_get_user_data(context)))
        messages->lines.append(line);
    else if (level <= XKB_LOG_LEVEL_ERROR)
        qCDebug(lcInput) << "libxkbcommon:" << line;
}

// The xkb objects are reference counted, so each deleter gives back the one reference its pointer
// owns. A keymap holds its own reference to its context, and a state to its keymap.
struct ContextDeleter
{
    void operator()(xkb_context *c) const { xkb_context_unref(c); }
};
struct KeymapDeleter
{
    void operator()(xkb_keymap *k) const { xkb_keymap_unref(k); }
};
struct StateDeleter
{
    void operator()(xkb_state *s) const { xkb_state_unref(s); }
};
using ContextPtr = std::unique_ptr<xkb_context, ContextDeleter>;
using KeymapPtr = std::unique_ptr<xkb_keymap, KeymapDeleter>;
using StatePtr = std::unique_ptr<xkb_state, StateDeleter>;

// The context stores `messages` as a bare pointer, so the list must outlive the context. What
// libxkbcommon logs during xkb_context_new itself is not collected, since xkbLog is installed
// afterwards. Null when the context cannot be created.
ContextPtr newContext(XkbMessages *messages)
{
    ContextPtr context(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
    if (context) {
        xkb_context_set_user_data(context.get(), messages);
        xkb_context_set_log_fn(context.get(), xkbLog);
    }
    return context;
}

bool isDeadKeysym(xkb_keysym_t keysym)
{
    return keysym >= XKB_KEY_dead_grave && keysym <= XKB_KEY_dead_longsolidusoverlay;
}

// The spacing accent a dead key stands for, where one exists; others are asked of the compose
// table (dead key followed by space).
char32_t deadKeyAccent(xkb_keysym_t keysym)
{
    switch (keysym) {
    case XKB_KEY_dead_grave:
        return U'`';
    case XKB_KEY_dead_acute:
        return U'\u00B4';
    case XKB_KEY_dead_circumflex:
        return U'^';
    case XKB_KEY_dead_tilde:
        return U'~';
    case XKB_KEY_dead_macron:
        return U'\u00AF';
    case XKB_KEY_dead_breve:
        return U'\u02D8';
    case XKB_KEY_dead_abovedot:
        return U'\u02D9';
    case XKB_KEY_dead_diaeresis:
        return U'\u00A8';
    case XKB_KEY_dead_abovering:
        return U'\u02DA';
    case XKB_KEY_dead_doubleacute:
        return U'\u02DD';
    case XKB_KEY_dead_caron:
        return U'\u02C7';
    case XKB_KEY_dead_cedilla:
        return U'\u00B8';
    case XKB_KEY_dead_ogonek:
        return U'\u02DB';
    case XKB_KEY_dead_iota:
        return U'\u037A';
    default:
        return 0;
    }
}

// The user's compose table (locale from LC_ALL, LC_CTYPE, LANG), made once. It says which
// character a dead key and a following key make. Access goes through composeMutex: the table's
// reference count is not atomic.
std::mutex composeMutex;

// The caller must hold composeMutex, which also protects the plain statics below. The returned
// table is borrowed: it and its context stay alive until the process ends, so the caller must not
// unref it.
xkb_compose_table *composeTable()
{
    static xkb_context *context = nullptr;
    static xkb_compose_table *table = nullptr;
    static bool tried = false;
    if (tried)
        return table;
    // Set before the first step that can fail, so a failure is remembered as well: later calls
    // return null at once instead of searching the locale files for every layout built.
    tried = true;
    context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (!context)
        return nullptr;
    xkb_context_set_log_fn(context, xkbLog);
    const char *locale = nullptr;
    // The first variable with a non-empty value wins. With LC_ALL set to nothing, LC_CTYPE unset
    // and LANG=de_DE.UTF-8, the locale is de_DE.UTF-8.
    for (const char *name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char *value = std::getenv(name);
        if (value && *value) {
            locale = value;
            break;
        }
    }
    if (locale)
        table = xkb_compose_table_new_from_locale(context, locale, XKB_COMPOSE_COMPILE_NO_FLAGS);
    // Reached both when no variable names a locale and when the named locale has no usable compose
    // table.
    if (!table)
        table = xkb_compose_table_new_from_locale(context, "en_US.UTF-8", XKB_COMPOSE_COMPILE_NO_FLAGS);
    if (!table)
        qCInfo(lcInput) << "KeyboardLayout: no compose table, dead keys complete nothing";
    return table;
}

// The single character a compose sequence makes, 0 when it makes none or several.
char32_t composeCharacter(xkb_compose_state *state, xkb_keysym_t first, xkb_keysym_t second)
{
    // One state serves every pair tried during a build, so what the previous pair left behind,
    // such as a half-finished sequence, has to be cleared first.
    xkb_compose_state_reset(state);
    xkb_compose_state_feed(state, first);
    xkb_compose_state_feed(state, second);
    // A pair that merely begins a longer sequence is still composing at this point and counts as
    // making nothing, like a pair the table does not know.
    if (xkb_compose_state_get_status(state) != XKB_COMPOSE_COMPOSED)
        return 0;
    char utf8[64];
    const int length = xkb_compose_state_get_utf8(state, utf8, sizeof utf8);
    // The function returns the length the full text needs, as snprintf does, so 64 or more means
    // the buffer holds a truncated text.
    if (length <= 0 || length >= int(sizeof utf8))
        return 0;
    const QList<uint> codePoints = QString::fromUtf8(utf8, length).toUcs4();
    // A result of several code points, such as a letter followed by a combining mark, is refused
    // because the typing map is keyed by one character.
    return codePoints.size() == 1 ? char32_t(codePoints.first()) : 0;
}

// Looks at every level of the key and every keysym on a level, since a level may carry several. A
// key the keymap lacks, XKB_KEYCODE_INVALID included, has 0 levels and answers false.
bool keyHasKeysym(xkb_keymap *keymap, xkb_keycode_t key, unsigned group, xkb_keysym_t wanted)
{
    const xkb_level_index_t levels = xkb_keymap_num_levels_for_key(keymap, key, group);
    for (xkb_level_index_t level = 0; level < levels; ++level) {
        const xkb_keysym_t *syms = nullptr;
        const int count = xkb_keymap_key_get_syms_by_level(keymap, key, group, level, &syms);
        for (int i = 0; i < count; ++i) {
            if (syms[i] == wanted)
                return true;
        }
    }
    return false;
}

// Any key of the keymap that carries the keysym, for a modifier our key table does not name.
xkb_keycode_t anyKeyWithKeysym(xkb_keymap *keymap, unsigned group, xkb_keysym_t wanted)
{
    // Key codes may have gaps; an unused one has no levels and is passed over. The lowest matching
    // key code wins.
    for (xkb_keycode_t key = xkb_keymap_min_keycode(keymap); key <= xkb_keymap_max_keycode(keymap); ++key) {
        if (keyHasKeysym(keymap, key, group, wanted))
            return key;
    }
    return XKB_KEYCODE_INVALID;
}

} // namespace

int Keystroke::keycodeValue() const
{
    // The test keeps -1 out of the OR, where it would set every flag bit. A stroke without a key
    // therefore gives 0, the same value as virtual key 0 without shift.
    return virtualKey < 0 ? 0 : (virtualKey | (shift ? KeyFlag::kShift : 0));
}

KeyboardLayout::KeyboardLayout() = default;

std::shared_ptr<const KeyboardLayout> KeyboardLayout::empty()
{
    // Created on the first call and then shared by all callers; the language makes this
    // initialization thread-safe.
    static const auto layout = std::make_shared<const KeyboardLayout>();
    return layout;
}

std::shared_ptr<const KeyboardLayout> KeyboardLayout::fromNames(const KeymapNames &names, QString *error)
{
    // Declared before the context so that it is destroyed after it: the context's log function
    // writes into this list.
    XkbMessages messages;
    ContextPtr context = newContext(&messages);
    if (!context) {
        if (error)
            *error = QStringLiteral("cannot create an XKB context");
        return nullptr;
    }
    // rmlvo below holds bare pointers into these byte arrays, so they have to stay named locals
    // until the keymap is compiled.
    const QByteArray rules = names.rules.toUtf8();
    const QByteArray model = names.model.toUtf8();
    const QByteArray layout = names.layout.toUtf8();
    const QByteArray variant = names.variant.toUtf8();
    const QByteArray options = names.options.toUtf8();
    // Null is what asks libxkbcommon for its default. It matters most for the options, where an
    // empty string would mean "no options" instead.
    auto orNull = [](const QByteArray &text) {
        return text.isEmpty() ? nullptr : text.constData();
    };
    const xkb_rule_names rmlvo {orNull(rules), orNull(model), orNull(layout), orNull(variant), orNull(options)};
    KeymapPtr keymap(xkb_keymap_new_from_names(context.get(), &rmlvo, XKB_KEYMAP_COMPILE_NO_FLAGS));
    if (!keymap) {
        if (error) {
            *error = QStringLiteral("cannot compile the keymap for layout \"%1\" variant \"%2\": %3")
                         .arg(names.layout, names.variant, messages.lines.join(QStringLiteral("; ")));
        }
        return nullptr;
    }
    // fromXkbKeymap copies what it needs, so the keymap and the context can be released on return.
    return fromXkbKeymap(keymap.get());
}

std::shared_ptr<const KeyboardLayout> KeyboardLayout::fromKeymapString(const QByteArray &text, QString *error)
{
    XkbMessages messages;
    ContextPtr context = newContext(&messages);
    if (!context) {
        if (error)
            *error = QStringLiteral("cannot create an XKB context");
        return nullptr;
    }
    // The parser wants a terminated buffer; QByteArray always has one, but an embedded NUL would
    // cut the text short silently, so refuse it.
    if (text.contains('\0')) {
        if (error)
            *error = QStringLiteral("the keymap text contains a NUL byte");
        return nullptr;
    }
    KeymapPtr keymap(xkb_keymap_new_from_buffer(
        context.get(), text.constData(), size_t(text.size()), XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS));
    if (!keymap) {
        if (error)
            *error
                = QStringLiteral("cannot compile the keymap text: %1").arg(messages.lines.join(QStringLiteral("; ")));
        return nullptr;
    }
    return fromXkbKeymap(keymap.get());
}

// Borrows the keymap and keeps no reference to it. A null keymap gives a layout that is empty but
// not null, unlike the two builders above, which return nullptr on failure.
std::shared_ptr<const KeyboardLayout> KeyboardLayout::fromXkbKeymap(xkb_keymap *keymap, unsigned group)
{
    auto layout = std::make_shared<KeyboardLayout>();
    if (!keymap)
        return layout;
    // A group the keymap does not have falls back to the first one.
    if (group >= xkb_keymap_num_layouts(keymap))
        group = 0;
    layout->m_empty = false;
    layout->m_name = QString::fromUtf8(xkb_keymap_layout_get_name(keymap, group));

    // Our key table speaks evdev codes; a keymap built on other key codes would put every
    // character on the wrong key.
    if (xkb_keymap_key_by_name(keymap, "AC01") != KEY_A + kX11Offset)
        qCWarning(lcInput) << "KeyboardLayout fromXkbKeymap: the keymap does not use evdev key codes";

    // The levels are reached by pressing the layout's own modifier keys, as typing will.
    xkb_keycode_t shiftKey = KeyCodeTable::x11KeycodeForVirtualKey(VirtualKey::Shift);
    // The key table's shift key is used if it carries a shift keysym in this keymap, otherwise any
    // key with Shift_L. If there is none, shiftKey stays invalid and makeState leaves out the
    // shifted levels.
    if (!keyHasKeysym(keymap, shiftKey, group, XKB_KEY_Shift_L)
        && !keyHasKeysym(keymap, shiftKey, group, XKB_KEY_Shift_R))
        shiftKey = anyKeyWithKeysym(keymap, group, XKB_KEY_Shift_L);
    // The third-level key must have ISO_Level3_Shift as its sole keysym at the lowest level; the
    // first such table entry wins. Unlike shift it is sought in the key table alone, because
    // typing has to name it by virtual key as well.
    xkb_keycode_t levelThreeKey = XKB_KEYCODE_INVALID;
    for (const KeyCodeEntry &entry : KeyCodeTable::entries()) {
        const xkb_keycode_t key = entry.evdev + kX11Offset;
        if (xkb_keymap_num_levels_for_key(keymap, key, group) > 0) {
            const xkb_keysym_t *syms = nullptr;
            if (xkb_keymap_key_get_syms_by_level(keymap, key, group, 0, &syms) == 1
                && syms[0] == XKB_KEY_ISO_Level3_Shift) {
                levelThreeKey = key;
                layout->m_levelThreeKey = entry.virtualKey;
                break;
            }
        }
    }

    // If no key carries Num_Lock this ends up invalid, and makeState then builds the same state
    // with or without `numLock`.
    xkb_keycode_t numLockKey = KeyCodeTable::x11KeycodeForVirtualKey(VirtualKey::KeypadClear);
    if (!keyHasKeysym(keymap, numLockKey, group, XKB_KEY_Num_Lock))
        numLockKey = anyKeyWithKeysym(keymap, group, XKB_KEY_Num_Lock);

    // Builds the keyboard state for one level. The level number is a pair of bits, 1 for shift and
    // 2 for the third level, so level 3 holds both keys. Null when the layout lacks a modifier key
    // the level needs; that level then keeps its default, characterless entries.
    auto makeState = [&](int level, bool numLock) -> StatePtr {
        const bool shifted = level & 1;
        const bool third = level & 2;
        if ((shifted && shiftKey == XKB_KEYCODE_INVALID) || (third && levelThreeKey == XKB_KEYCODE_INVALID))
            return nullptr;
        StatePtr state(xkb_state_new(keymap));
        if (!state)
            return nullptr;
        // Selects the group with no modifiers active. It has to come before the key presses,
        // because it sets the whole modifier state and would wipe out what they did.
        xkb_state_update_mask(state.get(), 0, 0, 0, 0, 0, group);
        // Num Lock stays locked after its key is released, so a full press turns it on with no key
        // held.
        if (numLock && numLockKey != XKB_KEYCODE_INVALID) {
            xkb_state_update_key(state.get(), numLockKey, XKB_KEY_DOWN);
            xkb_state_update_key(state.get(), numLockKey, XKB_KEY_UP);
        }
        // Shift and the third-level key are left down, because the state is read as if they were
        // held.
        if (shifted)
            xkb_state_update_key(state.get(), shiftKey, XKB_KEY_DOWN);
        if (third)
            xkb_state_update_key(state.get(), levelThreeKey, XKB_KEY_DOWN);
        return state;
    };
    // The keypad is read with Num Lock on, where its keys type digits. Typing cannot count on
    // Num Lock, so it uses a keypad key only where Num Lock makes no difference.
    std::array<StatePtr, kLevelCount> states;
    std::array<StatePtr, kLevelCount> numLockOffStates;
    for (int level = 0; level < kLevelCount; ++level) {
        states[level] = makeState(level, true);
        numLockOffStates[level] = makeState(level, false);
    }
    // Same indices as m_keys. True where the key gives the same keysym with Num Lock on and off,
    // so that typing may use it.
    std::array<std::array<bool, kLevelCount>, kVirtualKeyCount> typeable {};

    // Held until the function returns. composeState is declared after the lock and so is destroyed
    // before the lock is let go, which matters because releasing it changes the table's reference
    // count.
    std::lock_guard lock(composeMutex);
    xkb_compose_table *compose = composeTable();
    std::unique_ptr<xkb_compose_state, decltype(&xkb_compose_state_unref)> composeState(
        compose ? xkb_compose_state_new(compose, XKB_COMPOSE_STATE_NO_FLAGS) : nullptr, xkb_compose_state_unref);

    // The levels form the outer loop so that m_keysymKeys, which keeps the first key it sees,
    // prefers a key giving the keysym unshifted over one that needs shift.
    for (int level = 0; level < kLevelCount; ++level) {
        if (!states[level])
            continue;
        for (const KeyCodeEntry &entry : KeyCodeTable::entries()) {
            // Gives NoSymbol also for a key with several keysyms at this level, so such a key has
            // no entry here.
            const xkb_keysym_t keysym = xkb_state_key_get_one_sym(states[level].get(), entry.evdev + kX11Offset);
            if (keysym == XKB_KEY_NoSymbol)
                continue;
            KeyCharacter &slot = layout->m_keys[entry.virtualKey][level];
            slot.keysym = keysym;
            // On a common layout the keypad 7 reads KP_7 with Num Lock and KP_Home without, so it
            // is shown as "7" but not used to type it. Without a state to compare with, the key
            // counts as typeable.
            typeable[entry.virtualKey][level] = !numLockOffStates[level]
                || xkb_state_key_get_one_sym(numLockOffStates[level].get(), entry.evdev + kX11Offset) == keysym;
            if (isDeadKeysym(keysym)) {
                slot.dead = true;
                slot.character = deadKeyAccent(keysym);
                if (!slot.character && composeState)
                    slot.character = composeCharacter(composeState.get(), keysym, XKB_KEY_space);
            } else {
                // 0 for keys without a character, such as the function keys. Return and Tab do
                // give one, 13 and 9, so those control characters can enter the typing map.
                slot.character = xkb_keysym_to_utf32(keysym);
            }
            if (!layout->m_keysymKeys.contains(keysym))
                layout->m_keysymKeys.insert(keysym, entry.virtualKey);
        }
    }

    // Typing map, direct keystrokes first.
    for (int level = 0; level < kLevelCount; ++level) {
        for (int vk = 0; vk < kVirtualKeyCount; ++vk) {
            const KeyCharacter &slot = layout->m_keys[vk][level];
            // A dead slot's character is just the accent it stands for, which one press does not
            // type, so it must not become a direct keystroke.
            if (slot.dead || slot.character == 0 || !typeable[vk][level] || layout->m_typing.contains(slot.character))
                continue;
            layout->m_typing.insert(
                slot.character, CharacterKeystrokes {Keystroke {vk, bool(level & 1), bool(level & 2)}, {}});
        }
    }
    // Then what a dead key and a following key make, for characters no key types directly.
    if (composeState) {
        // Tries each typeable dead key with every character key. On a layout with a circumflex
        // dead key, dead_circumflex then "e" usually makes "ê", stored as the dead stroke followed
        // by the stroke for "e".
        for (int deadLevel = 0; deadLevel < kLevelCount; ++deadLevel) {
            for (int deadVk = 0; deadVk < kVirtualKeyCount; ++deadVk) {
                const KeyCharacter &dead = layout->m_keys[deadVk][deadLevel];
                if (!dead.dead || !typeable[deadVk][deadLevel])
                    continue;
                const Keystroke deadStroke {deadVk, bool(deadLevel & 1), bool(deadLevel & 2)};
                for (int level = 0; level < kLevelCount; ++level) {
                    for (int vk = 0; vk < kVirtualKeyCount; ++vk) {
                        const KeyCharacter &next = layout->m_keys[vk][level];
                        if (next.dead || next.character == 0)
                            continue;
                        // Only the keystroke that types the completing character itself.
                        const Keystroke stroke {vk, bool(level & 1), bool(level & 2)};
                        // value() answers a missing character with a default stroke whose
                        // virtualKey is -1, which no vk equals, so characters without a direct
                        // keystroke drop out. Entries added by this very loop cannot match either:
                        // they begin with a dead key, and `stroke` is never one.
                        if (layout->m_typing.value(next.character).first != stroke)
                            continue;
                        const char32_t made = composeCharacter(composeState.get(), dead.keysym, next.keysym);
                        // Existing entries are kept, so a direct keystroke beats a dead-key pair,
                        // and among pairs the first found wins.
                        if (made != 0 && !layout->m_typing.contains(made))
                            layout->m_typing.insert(made, CharacterKeystrokes {deadStroke, stroke});
                    }
                }
            }
        }
    }
    return layout;
}

KeyCharacter KeyboardLayout::keyCharacter(int virtualKey, Level level) const
{
    // Out-of-range arguments read as a key without a character.
    if (virtualKey < 0 || virtualKey >= kVirtualKeyCount || level < 0 || level >= kLevelCount)
        return {};
    return m_keys[virtualKey][level];
}

char32_t KeyboardLayout::characterForKeycode(int keycodeValue) const
{
    // Shift and caps lock together still mean Shifted; they do not cancel out. The two AltGr
    // levels cannot be reached from a key code value.
    const Level level = (keycodeValue & (KeyFlag::kShift | KeyFlag::kCapsLock)) ? Shifted : Plain;
    // Indexes the table directly, so KeyMask::kCharacterKey must not let through a value of 128
    // (kVirtualKeyCount) or more.
    return m_keys[keycodeValue & KeyMask::kCharacterKey][level].character;
}

std::optional<CharacterKeystrokes> KeyboardLayout::keystrokesForCharacter(char32_t character) const
{
    const auto it = m_typing.constFind(character);
    if (it == m_typing.constEnd())
        return std::nullopt;
    return *it;
}

// The keysyms of all four levels are in the map, so a keysym typed with shift also finds its key;
// the result does not tell which level it came from.
int KeyboardLayout::virtualKeyForKeysym(quint32 keysym) const
{
    return m_keysymKeys.value(keysym, -1);
}

// The names are not compared: two layouts that differ in name alone count as the same.
bool KeyboardLayout::sameTables(const KeyboardLayout &other) const
{
    if (m_empty != other.m_empty || m_levelThreeKey != other.m_levelThreeKey || m_typing != other.m_typing)
        return false;
    for (int vk = 0; vk < kVirtualKeyCount; ++vk) {
        for (int level = 0; level < kLevelCount; ++level) {
            const KeyCharacter &a = m_keys[vk][level];
            const KeyCharacter &b = other.m_keys[vk][level];
            if (a.character != b.character || a.dead != b.dead || a.keysym != b.keysym)
                return false;
        }
    }
    return true;
}

} // namespace qova
