#include "KeyText.h"

#include "InputLog.h"
#include "KeyCode.h"
#include "KeyCodeTable.h"
#include "x11/X11KeyboardLayoutSource.h"

#include <QHash>

namespace qova {

namespace {

const QHash<QString, QString> &builtinStrings()
{
    static const QHash<QString, QString> strings = [] {
        QHash<QString, QString> table {
            // As the desktop's keyboard settings name them; each name carries the separator
            // that joins it to what follows.
            {QStringLiteral("NameCommandMod"), QStringLiteral("Super+")},
            {QStringLiteral("NameAltMod"), QStringLiteral("Alt+")},
            {QStringLiteral("NameControlMod"), QStringLiteral("Ctrl+")},
            {QStringLiteral("NameShiftMod"), QStringLiteral("Shift+")},
            {QStringLiteral("NameAlphaShiftMod"), QStringLiteral("Caps Lock+")},
        };
        for (const KeyCodeEntry &entry : KeyCodeTable::entries()) {
            if (entry.special)
                table.insert(QStringLiteral("Keycode%1").arg(entry.virtualKey), QString::fromUtf8(entry.name));
        }
        return table;
    }();
    return strings;
}

// The default provider: the X server's keyboard when there is one, else the layout
// libxkbcommon builds from its defaults (XKB_DEFAULT_LAYOUT and friends, or US).
KeyText::LayoutProvider defaultLayoutProvider()
{
    return [] {
        static std::once_flag once;
        static X11KeyboardLayoutSource *source = nullptr;
        static std::shared_ptr<const KeyboardLayout> fallback;
        std::call_once(once, [] {
            if (!qEnvironmentVariableIsEmpty("DISPLAY")) {
                // Kept for the life of the process, like the connection it owns.
                source = new X11KeyboardLayoutSource();
                if (source->isValid())
                    return;
                delete source;
                source = nullptr;
            }
            QString error;
            fallback = KeyboardLayout::fromNames({}, &error);
            if (!fallback) {
                qCWarning(lcInput) << "KeyText: no keyboard layout, keys type no characters:" << error;
                fallback = KeyboardLayout::empty();
            }
        });
        return source ? source->layout() : fallback;
    };
}

QString characterText(char32_t character)
{
    if (character == 0)
        return {};
    const QString text = QString::fromUcs4(&character, 1);
    // A control character (Return's, Escape's) is no name to show. Letter keys are named by
    // their capital, as the desktop's shortcut settings show them ("Ctrl+Alt+T").
    return text.at(0).isPrint() || text.size() > 1 ? text.toUpper() : QString();
}

} // namespace

KeyText::KeyText()
    : m_layoutProvider(defaultLayoutProvider())
    , m_hotkeyReader([] { return SystemHotkeys::readGnomeShortcuts(); })
{
}

KeyText &KeyText::shared()
{
    static KeyText instance;
    return instance;
}

void KeyText::setHost(Host host)
{
    std::lock_guard lock(m_mutex);
    m_host = host;
}

KeyText::Host KeyText::host() const
{
    std::lock_guard lock(m_mutex);
    return m_host;
}

void KeyText::setStringLookup(StringLookup lookup)
{
    std::lock_guard lock(m_mutex);
    m_lookup = std::move(lookup);
}

void KeyText::setLayoutProvider(LayoutProvider provider)
{
    std::lock_guard lock(m_mutex);
    m_layoutProvider = provider ? std::move(provider) : defaultLayoutProvider();
}

void KeyText::setSystemHotkeyReader(SystemHotkeyReader reader)
{
    std::lock_guard lock(m_mutex);
    m_hotkeyReader = std::move(reader);
    m_systemAccelerators.reset();
}

std::shared_ptr<const KeyboardLayout> KeyText::layout() const
{
    LayoutProvider provider;
    {
        std::lock_guard lock(m_mutex);
        provider = m_layoutProvider;
    }
    std::shared_ptr<const KeyboardLayout> current = provider ? provider() : nullptr;
    return current ? current : KeyboardLayout::empty();
}

QString KeyText::builtinString(const QString &key)
{
    return builtinStrings().value(key);
}

QString KeyText::localizedString(const QString &key) const
{
    StringLookup lookup;
    {
        std::lock_guard lock(m_mutex);
        lookup = m_lookup;
    }
    if (lookup) {
        // A table without the entry answers the default, or (like the platform's own lookup)
        // the key itself.
        const QString text = lookup(key, QString());
        if (!text.isEmpty() && text != key)
            return text;
    }
    return builtinString(key);
}

char32_t KeyText::asciiForKeycode(int keycodeValue) const
{
    return layout()->characterForKeycode(keycodeValue);
}

QString KeyText::keyStringWithKeycode(int keycodeValue) const
{
    if (keycodeValue == 0 && host() == Host::Engine)
        return {};
    const QString name = localizedString(QStringLiteral("Keycode%1").arg(keycodeValue & KeyMask::kNameKey));
    if (!name.isEmpty())
        return name;
    const QString character = characterText(asciiForKeycode(keycodeValue));
    if (!character.isEmpty())
        return character;
    // No character on this layout: the key's US character, so a known key is never nameless.
    if (const KeyCodeEntry *entry = KeyCodeTable::entryForVirtualKey(keycodeValue & KeyMask::kCharacterKey))
        return entry->special ? QString::fromUtf8(entry->name) : QString::fromUtf8(entry->name).toUpper();
    return {};
}

QString KeyText::modifierStringWithKeycode(int keycodeValue) const
{
    // The order of the desktop's shortcut settings: Shift, Ctrl, Alt, Super.
    QString text;
    if (keycodeValue & KeyFlag::kShift)
        text += localizedString(QStringLiteral("NameShiftMod"));
    if (keycodeValue & KeyFlag::kControl)
        text += localizedString(QStringLiteral("NameControlMod"));
    if (keycodeValue & KeyFlag::kOption)
        text += localizedString(QStringLiteral("NameAltMod"));
    if (keycodeValue & KeyFlag::kCommand)
        text += localizedString(QStringLiteral("NameCommandMod"));
    if (keycodeValue & KeyFlag::kCapsLock)
        text += localizedString(QStringLiteral("NameAlphaShiftMod"));
    if ((keycodeValue & (KeyFlag::kNumericPad | KeyFlag::kFunction)) == KeyFlag::kNumericPad)
        text += QStringLiteral("(Num)");
    return text;
}

QString KeyText::keystrokeStringWithKeycode(int keycodeValue) const
{
    if (keycodeValue == 0)
        return {};
    const QString modifiers = modifierStringWithKeycode(keycodeValue);
    const QString key = keyStringWithKeycode(keycodeValue);
    if (modifiers.isEmpty())
        return key;
    // Names that end in their own separator ("Ctrl+") take the key at once; others a space.
    return modifiers.endsWith(QLatin1Char('+')) ? modifiers + key : modifiers + QLatin1Char(' ') + key;
}

bool KeyText::isSystemHotkeycode(int keycodeValue) const
{
    QList<SystemAccelerator> accelerators;
    {
        std::unique_lock lock(m_mutex);
        if (!m_systemAccelerators) {
            SystemHotkeyReader reader = m_hotkeyReader;
            lock.unlock();
            QList<SystemAccelerator> read = reader ? reader() : QList<SystemAccelerator>();
            lock.lock();
            if (!m_systemAccelerators)
                m_systemAccelerators = std::move(read);
        }
        accelerators = *m_systemAccelerators;
    }
    // Keys are matched through the current layout, so "<Super>z" follows the key that types z.
    const QList<int> values = SystemHotkeys::keycodeValues(accelerators, *layout());
    return values.contains(keycodeValue & KeyMask::kSystemHotkey);
}

void KeyText::reloadSystemHotkeys()
{
    std::lock_guard lock(m_mutex);
    m_systemAccelerators.reset();
}

} // namespace qova
