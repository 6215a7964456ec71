#pragma once

#include "HotKeyBackend.h"

#include <QHash>
#include <QList>
#include <QString>

namespace qova {

// A hot-key backend for tests: keeps the grabs in memory, records every grab and ungrab asked
// for, refuses the values a test names (as if another program held them), and reports the
// presses and releases a test injects, as the X11 backend would: only for grabbed values, and a
// release for every key whose press was reported, grabbed or not by then.
class FakeHotKeyBackend : public HotKeyBackend
{
    Q_OBJECT

public:
    struct Call
    {
        enum class Kind { Grab, Ungrab };
        Kind kind;
        int keycodeValue;
        bool succeeded; // a grab that was refused; an ungrab always succeeds
        bool operator==(const Call &) const = default;
    };

    using HotKeyBackend::HotKeyBackend;

    bool grabKey(int keycodeValue, QString *reason = nullptr) override;
    void ungrabKey(int keycodeValue) override;
    bool isGrabbed(int keycodeValue) const override;
    QList<int> grabbedKeys() const override;

    // Grabs of this value fail with the reason until allow().
    void refuse(int keycodeValue, const QString &reason = QStringLiteral("another program holds the key combination"));
    void allow(int keycodeValue);

    QList<Call> calls() const { return m_calls; }
    void clearCalls() { m_calls.clear(); }
    // How many times the value went from not grabbed to grabbed.
    int grabCount(int keycodeValue) const { return m_grabCounts.value(keycodeValue); }

    // Report a press or release now (emitted before returning). False when the real backend
    // would not have reported it: a press of a value not grabbed, a release of a key not down.
    bool press(int keycodeValue, bool capsLock = false);
    // A press of a key that is down already: an auto-repeat.
    bool repeat(int keycodeValue);
    bool release(int keycodeValue);
    // Press then release.
    bool tap(int keycodeValue);

private:
    QList<int> m_grabbed;
    QHash<int, QString> m_refused;
    QHash<int, int> m_grabCounts;
    QHash<int, HotKeyEvent> m_down;
    QList<Call> m_calls;
};

} // namespace qova
