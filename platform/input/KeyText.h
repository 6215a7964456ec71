#pragma once

#include "KeyboardLayout.h"
#include "SystemHotkeys.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace qova {

// Turns key code values into text for the user (the key's name, its modifiers, both together,
// the character it types) and tells whether a combination is one of the desktop's shortcuts.
// Each program configures the process-wide instance at start: its string table, and whether it
// is the engine (which names the value 0 with the empty text) or the editor. All functions may
// be called from any thread.
class KeyText
{
public:
    enum class Host { Editor, Engine };
    // Looks a text up by key in the host's string table, answering `defaultValue` when the
    // table has no entry.
    using StringLookup = std::function<QString(const QString &key, const QString &defaultValue)>;
    using LayoutProvider = std::function<std::shared_ptr<const KeyboardLayout>()>;
    using SystemHotkeyReader = std::function<QList<SystemAccelerator>()>;

    KeyText();

    // The instance the programs and the plug-ins share. Until a layout provider is installed
    // it follows the X server's keyboard when $DISPLAY names one, else libxkbcommon's default
    // layout; until a hot-key reader is installed it reads GNOME's shortcuts.
    static KeyText &shared();

    void setHost(Host host);
    Host host() const;
    // Without a lookup, or where the table lacks a key, the built-in English texts answer.
    void setStringLookup(StringLookup lookup);
    void setLayoutProvider(LayoutProvider provider);
    // Also forgets the list read so far.
    void setSystemHotkeyReader(SystemHotkeyReader reader);

    std::shared_ptr<const KeyboardLayout> layout() const;

    // The character the key types: with shift or caps lock in the value, the shifted one.
    char32_t asciiForKeycode(int keycodeValue) const;
    // Names follow the desktop's convention ("Shift+Ctrl+Alt+Super+T", as its keyboard settings
    // show shortcuts); the texts come from the host's string table.
    //
    // The key's name alone: the string table's "Keycode%d" (low 8 bits) when it has one, else
    // the character the key types, a letter as its capital. The engine names the value 0 with
    // the empty text.
    QString keyStringWithKeycode(int keycodeValue) const;
    // The names of the modifier keys in the order shift, control, option (Alt), command
    // (Super), caps lock, joined as they are (each name ends in its separator, "Ctrl+"), then
    // "(Num)" for a numeric-pad key without the function flag.
    QString modifierStringWithKeycode(int keycodeValue) const;
    // Modifiers then the key's name ("Ctrl+Alt+T"; a space between them when the modifier
    // names do not end in "+"); the name alone without modifiers; empty for 0.
    QString keystrokeStringWithKeycode(int keycodeValue) const;

    // Whether the combination (key, shift, control, option, command; caps lock, numeric pad and
    // function ignored) is one of the desktop's shortcuts. The desktop's list is read once, on
    // the first question; reloadSystemHotkeys() reads it again.
    bool isSystemHotkeycode(int keycodeValue) const;
    void reloadSystemHotkeys();

    // The host's text for a key, or the built-in English one, or `key`'s empty default.
    QString localizedString(const QString &key) const;
    static QString builtinString(const QString &key);

private:
    mutable std::mutex m_mutex;
    Host m_host = Host::Editor;
    StringLookup m_lookup;
    LayoutProvider m_layoutProvider;
    SystemHotkeyReader m_hotkeyReader;
    mutable std::optional<QList<SystemAccelerator>> m_systemAccelerators;
};

} // namespace qova
