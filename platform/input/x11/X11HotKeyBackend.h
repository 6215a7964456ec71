#pragma once

#include "HotKeyBackend.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <memory>

class QSocketNotifier;
class QTimer;

namespace qova {

// Hot keys of an X server: passive key grabs on the root window, over an XCB connection of the
// backend's own, watched from the Qt event loop.
//
// Each grabbed combination is grabbed once for every state of caps lock, num lock and scroll
// lock (their modifiers are read from the server's modifier map), so the locks never stop a hot
// key. A combination another program holds makes grabKey() fail with the reason; X errors never
// reach a handler that ends the process. When the keyboard mapping changes (setxkbmap, xmodmap,
// a new keyboard) every grab is made again with the new lock modifiers.
//
// Auto-repeat: the backend turns on XKB's detectable auto-repeat for its connection, so a held
// key gives one press, repeated presses marked `autoRepeat`, and one release. A server without
// it sends each repeat as a release and a press, and those are reported as they come.
class X11HotKeyBackend : public HotKeyBackend
{
    Q_OBJECT

public:
    // An empty display name means $DISPLAY.
    explicit X11HotKeyBackend(const QByteArray &displayName = {}, QObject *parent = nullptr);
    ~X11HotKeyBackend() override;

    // False when the X server cannot be reached; then every grab fails with errorString().
    bool isValid() const;
    QString errorString() const;
    // Whether the server agreed to detectable auto-repeat for this connection.
    bool detectableAutoRepeat() const;

    bool grabKey(int keycodeValue, QString *reason = nullptr) override;
    void ungrabKey(int keycodeValue) override;
    void ungrabKeys(const QList<int> &keycodeValues) override;
    bool isGrabbed(int keycodeValue) const override;
    QList<int> grabbedKeys() const override;

    // Counts how often the grabs were made again after a keyboard mapping change.
    quint64 regrabCount() const { return m_regrabCount; }
    // Waits until the server handled every request sent so far, then handles the events that
    // arrived (mapping changes included). For callers that must not wait for the event loop.
    void sync();

private:
    struct Connection;
    // One grabbed combination: an X key code and the modifiers other than the locks.
    using Combination = quint32;
    static Combination combination(int x11Keycode, unsigned modifiers)
    {
        return (quint32(x11Keycode) << 16) | modifiers;
    }

    bool grabCombinations(const QList<Combination> &combinations, QString *reason);
    void ungrabCombination(Combination combination);
    // Sends the ungrabs of a value's combinations no other value shares, without waiting for
    // the server; false when the value was not grabbed.
    bool dropValue(int keycodeValue);
    // Waits until the server has handled every request sent so far.
    void roundTrip();
    QList<Combination> combinationsForValue(int keycodeValue, QString *reason) const;
    void readLockModifiers();
    void remakeGrabs();
    void processEvents();
    void scheduleProcessing();

    std::unique_ptr<Connection> m_connection;
    QSocketNotifier *m_notifier = nullptr;
    QTimer *m_deferred = nullptr;
    QString m_error;
    bool m_detectableAutoRepeat = false;
    bool m_mappingChanged = false;
    quint64 m_regrabCount = 0;

    // Every combination of the lock modifiers present on this keyboard, 0 first.
    QList<unsigned> m_lockCombinations {0};
    unsigned m_lockModifiers = 0;

    QList<int> m_values; // in grab order
    QHash<Combination, QList<int>> m_combinationValues; // the values sharing each grab, in grab order
    QHash<int, QList<Combination>> m_valueCombinations;
    QHash<int, HotKeyEvent> m_down; // X key code -> the press reported for it
};

} // namespace qova
