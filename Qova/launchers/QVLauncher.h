#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <atomic>
#include <memory>

class QVLaunchable;
class QVLaunchersManager;

/// Who switches hot keys off and on by force. Each holds its own switch: a key is armed only
/// when neither holds it off, so closing the editor's key recorder leaves a rule's switch alone.
enum class QVHotkeySwitch { Rule, Editor };

/// One trigger armed in the running engine, read from a launcher dictionary of
/// "Launchers.plist": a hot key (with an optional second key), a date, an application event, a
/// system event, a context event, a USB button or wheel, a calendar change or a network change.
///
/// The launchers manager owns the launchers (shared pointers) and decides which ones an event
/// concerns. The objects that use a launcher (shortcuts, menus, palettes) link themselves to it
/// and tell it when they become active or inactive: a hot key is registered while at least one
/// linked object is active and no forced switch-off holds.
///
/// Main thread only.
class QVLauncher : public std::enable_shared_from_this<QVLauncher>
{
public:
    enum Type : int {
        HotKey = 0,
        Date = 1,
        Application = 2,
        System = 3,
        Context = 4,
        USBDevice = 5,
        CalendarChange = 6,
        NetworkChange = 7,
    };

    /// Reads a launcher dictionary; null (logged) when it is not one. A type above 7 keeps
    /// only its ID and type. The manager passes itself: hot keys, typing and time go through it.
    /// Built aside (any thread, while the objects in use still serve), the launcher touches
    /// nothing shared: armBuiltAside() then does on the main thread what reading would have
    /// done there.
    static std::shared_ptr<QVLauncher> initWithDictionaryInLauncher(
        const QVariantMap &dict, QVLaunchersManager *manager, bool aside = false);
    /// A launcher built aside takes its place: a date launcher reads its saved date and arms the
    /// next one, a device launcher has its device watched. Main thread, once.
    void armBuiltAside();
    /// Only initWithDictionaryInLauncher() can name the key: std::make_shared reaches this
    /// constructor, nobody else.
    class MadeHere
    {
        friend class QVLauncher;
        MadeHere() = default;
    };
    QVLauncher(MadeHere, QVLaunchersManager *manager);
    ~QVLauncher();
    QVLauncher(const QVLauncher &) = delete;
    QVLauncher &operator=(const QVLauncher &) = delete;

    // Fields.
    quint32 IDValue() const { return m_id; }
    bool IDIsEqual(quint32 id) const { return m_id == id; }
    int launcherType() const { return m_type; }
    int eventType() const { return m_eventType; }
    QString application() const { return m_application; }
    int keycodeKeyEvent() const { return m_keycode; }
    int QVLKeycode() const { return m_keycode; }
    /// The second key combined with the first key's modifier bits.
    int QVLKeycode2() const { return m_keycode2; }
    bool QVLHas2Keycode() const { return m_has2Keycode; }
    bool runKeyReleased() const { return m_release; }
    bool repeatKeyDown() const { return m_repeatDelay >= 0; }
    double repeatDelay() const { return m_repeatDelay; }
    int usbType() const { return m_usbType; }
    QVariantMap usbElementDict() const { return m_usbElementDict; }
    int usbIncrement() const { return m_usbIncrement; }
    QVariantMap dateDict() const { return m_dateDict; }
    int activatedCount() const { return m_activatedCount; }
    bool isForceDeactivated() const { return m_forceDeactivated != 0; }
    bool isRepeating() const { return m_goRunning; }
    bool isFirstHotKeyRegistered() const { return m_hotKeyRegistered; }
    bool isSecondHotKeyRegistered() const { return m_hotKeyRegistered2; }

    // Linked objects: plain observers, in the order they linked themselves; duplicates allowed.
    const QList<QVLaunchable *> &QVLLinkedObjects() const { return m_linkedObjects; }
    void addLinkedObject(QVLaunchable *object);
    void removeLinkedObject(QVLaunchable *object);

    // Matching.
    bool isKeyEvent() const;
    bool isKeyEventAndActive() const;
    bool isSimpleKeyEventWithKeycode(int keycode) const;
    bool isDoubleKeysEventWithFirstKeycode(int keycode) const;
    bool isDoubleKeysEventWithFirstKeycode(int keycode, int secondKeycode) const;
    bool isAnyKeyEventWithFirstKeycode(int keycode) const;
    bool isAnyKeyEventWithRegisteredKeycode(int keycode) const;
    bool isDateEvent() const;
    bool isAppEvent(int event, const QString &application) const;
    bool isSystemEvent(int event) const;
    bool isContextEvent(int event) const;
    bool isUSBDeviceEvent() const;
    bool isUSBDeviceEventWithDict(const QVariantMap &element) const;
    bool isCalendarEvent(int event, const QString &application) const;
    bool isNetworkEvent(int event) const;

    // Activation, by the linked objects and the manager.
    void activateObject(QVLaunchable *object);
    void deactivateObject(QVLaunchable *object);
    /// Registers (on) or unregisters (off) the hot keys. A forced switch-off unregisters at once
    /// whatever the count and blocks later normal activations; only a forced switch-on lifts it.
    void setLauncherActivated(bool on, bool force, QVHotkeySwitch source = QVHotkeySwitch::Rule);
    /// Before the manager lets the launcher go: unregisters its hot keys, stops its timers.
    void emptyLauncher();

    // Running.
    /// Runs every linked object, in order (nothing when force-deactivated).
    void runLauncher();
    /// Repeat while held: the first run at once, then one every repeatDelay() seconds until
    /// stopRunLauncher().
    void startRunLauncher();
    void stopRunLauncher();
    /// Wheel movement of a USB wheel launcher.
    void wheelEventValue(int value);
    /// Hands a key that this launcher's hot key swallowed on to the front application.
    void typeKeyEventWithKeycode(int keycode);

    /// One line for trace logs.
    QString description() const;

    // ---- Dates (type 1) ----
    /// The next firing date after now for these date parameters; invalid when there is none.
    static QDateTime nextDateForDict(const QVariantMap &params, const QDateTime &now);
    /// The rule's display name, from the engine's string table.
    static QString nameOfDateLauncherWithParams(const QVariantMap &params);
    /// Handles a saved date that has passed, then computes and arms the next date.
    void programDateLauncher();
    /// The armed date came.
    void runLauncherFromTimer();
    /// The next date; invalid when none is armed.
    QDateTime nextDate() const { return m_nextTimerDate; }

private:
    // Dates.
    void readDateParams(const QVariantMap &params);
    void stopDateTimer();
    /// Asks, runs or skips as "launcherdatewarnover" says for a date that passed unwatched.
    void handlePassedDate(const QDateTime &date);
    /// Computes the next date after from and arms it.
    void armNextDate(const QDateTime &from);
    void armDateTimer();
    /// The queued date came, late by that much.
    void dateDue(qint64 lateMsec);
    friend class QVLaunchersManager;

    QVLauncher(QVLaunchersManager *manager);
    void readParams(const QVariantMap &params, bool aside);
    void runLinkedObjects(bool repeatTick);
    void repeatTick();
    void registerKeys();
    void unregisterKeys();
    void trackWheelIncrement(int accumulated);

    // Pointers and values first, then the small fields packed together: a launcher is kept for
    // each of the user's triggers.
    QVLaunchersManager *m_manager;
    QString m_application;
    QList<QVLaunchable *> m_linkedObjects;
    double m_repeatDelay = -1;
    QVariantMap m_dateDict;
    QVariantMap m_usbElementDict;
    quint64 m_repeatTimer = 0;
    quint64 m_wheelTimer = 0;
    // Dates.
    QDateTime m_nextTimerDate;
    // The place in the manager's queue of dates: the date queued and a ticket (0: none).
    qint64 m_dateDue = 0;
    quint64 m_dateTimer = 0;
    int m_type = 0;
    quint32 m_id = 0;
    int m_eventType = 0;
    int m_keycode = 0;
    int m_keycode2 = 0;
    int m_activatedCount = 0;
    // One bit per QVHotkeySwitch holding the keys off.
    int m_forceDeactivated = 0;
    int m_usbType = 0;
    int m_usbIncrement = 0;
    int m_lastUSBIncrement = 0;
    bool m_release = false;
    bool m_has2Keycode = false;
    bool m_hotKeyRegistered = false;
    bool m_hotKeyRegistered2 = false;
    std::atomic<bool> m_goRunning {false};
    // The USB manager queues the launcher's device until emptyLauncher().
    bool m_usbWaiting = false;
};
