/*
 * Keeps the grabs in a list and replays injected key strokes as signals, with no X server
 * involved. Each grab and ungrab goes into the call log with its outcome. Press, repeat and
 * release share the map of keys that are down, which holds the event of the first press.
 */
#include "FakeHotKeyBackend.h"

namespace qova {

bool FakeHotKeyBackend::grabKey(int keycodeValue, QString *reason)
{
    // A value held already succeeds even if it was refused since, and leaves the grab count alone.
    if (m_grabbed.contains(keycodeValue)) {
        m_calls.append({Call::Kind::Grab, keycodeValue, true});
        return true;
    }
    if (keycodeValue == 0 || m_refused.contains(keycodeValue)) {
        m_calls.append({Call::Kind::Grab, keycodeValue, false});
        if (reason)
            *reason = keycodeValue == 0 ? QStringLiteral("the key code value 0 names no key")
                                        : m_refused.value(keycodeValue);
        return false;
    }
    m_calls.append({Call::Kind::Grab, keycodeValue, true});
    m_grabbed.append(keycodeValue);
    ++m_grabCounts[keycodeValue];
    return true;
}

void FakeHotKeyBackend::ungrabKey(int keycodeValue)
{
    m_calls.append({Call::Kind::Ungrab, keycodeValue, true});
    m_grabbed.removeOne(keycodeValue);
}

bool FakeHotKeyBackend::isGrabbed(int keycodeValue) const
{
    return m_grabbed.contains(keycodeValue);
}

QList<int> FakeHotKeyBackend::grabbedKeys() const
{
    return m_grabbed;
}

void FakeHotKeyBackend::refuse(int keycodeValue, const QString &reason)
{
    m_refused.insert(keycodeValue, reason);
}

void FakeHotKeyBackend::allow(int keycodeValue)
{
    m_refused.remove(keycodeValue);
}

bool FakeHotKeyBackend::press(int keycodeValue, bool capsLock)
{
    // Checked before the grab list, so a key still down repeats even after its ungrab, with the
    // caps lock state of the first press.
    if (m_down.contains(keycodeValue))
        return repeat(keycodeValue);
    if (!m_grabbed.contains(keycodeValue))
        return false;
    HotKeyEvent event;
    event.keycodeValue = keycodeValue;
    event.capsLock = capsLock;
    m_down.insert(keycodeValue, event);
    Q_EMIT keyPressed(event);
    return true;
}

bool FakeHotKeyBackend::repeat(int keycodeValue)
{
    auto it = m_down.constFind(keycodeValue);
    if (it == m_down.cend())
        return false;
    HotKeyEvent event = *it;
    event.autoRepeat = true;
    Q_EMIT keyPressed(event);
    return true;
}

bool FakeHotKeyBackend::release(int keycodeValue)
{
    auto it = m_down.find(keycodeValue);
    if (it == m_down.end())
        return false;
    // Copied and erased before the signal, so a slot may press the same key again.
    const HotKeyEvent event = *it;
    m_down.erase(it);
    Q_EMIT keyReleased(event);
    return true;
}

bool FakeHotKeyBackend::tap(int keycodeValue)
{
    return press(keycodeValue) && release(keycodeValue);
}

} // namespace qova
