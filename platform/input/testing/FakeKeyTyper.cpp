/*
 * Appends characters and key code values to one record instead of sending keystrokes. Both kinds
 * share the list, told apart by which field is non-zero, so their common order is kept and the
 * getters filter it. The mutex guards that list alone; the layout is set in the constructor and
 * only read afterwards.
 */
#include "FakeKeyTyper.h"

#include "KeyCode.h"
#include "KeyCodeTable.h"

namespace qova {

FakeKeyTyper::FakeKeyTyper(std::shared_ptr<const KeyboardLayout> layout)
    : m_layout(std::move(layout))
{
    if (!m_layout)
        m_layout = KeyboardLayout::fromNames({QString(), QString(), QStringLiteral("us"), QString(), QString()});
    // Last resort when the US layout cannot be built either, since typeCharacter dereferences
    // m_layout unconditionally.
    if (!m_layout)
        m_layout = KeyboardLayout::empty();
}

bool FakeKeyTyper::typeCharacter(char32_t character, QString *error)
{
    const std::optional<CharacterKeystrokes> strokes = m_layout->keystrokesForCharacter(character);
    if (!strokes) {
        if (error)
            *error = QStringLiteral("the keyboard layout \"%1\" has no keys for U+%2")
                         .arg(m_layout->name(), QString::number(uint(character), 16).toUpper());
        return false;
    }
    std::lock_guard lock(m_mutex);
    m_typed.append({character, 0, strokes});
    return true;
}

bool FakeKeyTyper::typeKeycode(int keycodeValue, QString *error)
{
    // Only the virtual key part is looked up, so modifier flags alone do not make a value
    // typeable. A refused value is not recorded.
    if (keycodeValue == 0 || KeyCodeTable::x11KeycodeForVirtualKey(keycodeValue & KeyMask::kVirtualKey) < 0) {
        if (error)
            *error = QStringLiteral("the key code value 0x%1 names no key of this keyboard").arg(keycodeValue, 0, 16);
        return false;
    }
    std::lock_guard lock(m_mutex);
    m_typed.append({0, keycodeValue, std::nullopt});
    return true;
}

QList<FakeKeyTyper::Typed> FakeKeyTyper::typed() const
{
    std::lock_guard lock(m_mutex);
    return m_typed;
}

QString FakeKeyTyper::typedText() const
{
    std::lock_guard lock(m_mutex);
    QString text;
    for (const Typed &t : m_typed) {
        if (t.character)
            text += QString::fromUcs4(&t.character, 1);
    }
    return text;
}

QList<int> FakeKeyTyper::typedKeycodes() const
{
    std::lock_guard lock(m_mutex);
    QList<int> values;
    for (const Typed &t : m_typed) {
        if (t.keycodeValue)
            values.append(t.keycodeValue);
    }
    return values;
}

void FakeKeyTyper::clear()
{
    std::lock_guard lock(m_mutex);
    m_typed.clear();
}

} // namespace qova
