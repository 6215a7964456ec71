#pragma once

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>

namespace qova {

// One press or release of a grabbed key combination.
struct HotKeyEvent
{
    // The key code value that was grabbed for this combination (see KeyCode.h), exactly as it
    // was passed to grabKey(). Caps lock, num lock and scroll lock never decide which grab
    // matches. When several grabbed values share one combination on this keyboard (they differ
    // only in the caps lock, numeric pad or function flags), the one grabbed first is reported.
    int keycodeValue = 0;
    // Caps lock was on when the key went down.
    bool capsLock = false;
    // A press the keyboard's auto-repeat made while the key stays held (never set on a release):
    // a held key gives one press, repeated presses with this flag, then one release.
    bool autoRepeat = false;

    bool operator==(const HotKeyEvent &) const = default;
};

// Desktop-wide hot keys: grabs key combinations so that they reach this program wherever the
// keyboard focus is, and reports their presses and releases. A thin contract: deciding what a
// key means (sequences, launchers sharing a key, repeats of a launcher) is the caller's job.
//
// Used from the thread that created the backend (the main thread); signals are emitted from
// that thread's event loop, never from inside grabKey() or ungrabKey().
class HotKeyBackend : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Grabs the combination of a key code value: its virtual key (bits 0 to 15) with the
    // shift, control, option and command flags. Returns false, with a reason for the log, when
    // the value names no key of this keyboard or another program holds the combination; then
    // nothing is grabbed. Grabbing a value that is grabbed already succeeds and changes
    // nothing: each value is grabbed once, however often it is asked for (callers that share
    // a value count their users themselves).
    virtual bool grabKey(int keycodeValue, QString *reason = nullptr) = 0;
    // Gives the value's grab up; a value that is not grabbed is ignored. On return the key is
    // free: keys typed next (handing the key on to the focused window) reach the window. A key
    // that is down at this moment still reports its release.
    virtual void ungrabKey(int keycodeValue) = 0;
    // Gives up the grabs of several values at once, as ungrabKey() does for each; a backend
    // that talks to a server waits for it once for the lot instead of once a value.
    virtual void ungrabKeys(const QList<int> &keycodeValues)
    {
        for (int value : keycodeValues)
            ungrabKey(value);
    }
    virtual bool isGrabbed(int keycodeValue) const = 0;
    // The grabbed values, in the order they were grabbed.
    virtual QList<int> grabbedKeys() const = 0;
    void ungrabAll() { ungrabKeys(grabbedKeys()); }

Q_SIGNALS:
    void keyPressed(const qova::HotKeyEvent &event);
    void keyReleased(const qova::HotKeyEvent &event);
};

} // namespace qova

Q_DECLARE_METATYPE(qova::HotKeyEvent)
