#pragma once

#include "QVIDIndex.h"
#include "QVLauncher.h"
#include "QVLauncherScheduler.h"

#include <PowerEvents.h>

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

class IXSCNotificationCenter;
namespace qova {
class NetworkStateStore;
class HotKeyBackend;
class KeyTyper;
class NotificationCenter;
class ObserverToken;
} // namespace qova

/// The engine's store of launchers and the dispatcher of their triggers. It observes the hot
/// keys pressed and released ("DownKeyNotification" / "UpKeyNotification" {"KeyCode"}) and runs
/// the launchers concerned: simple combinations, two-key sequences (a first key, then a second
/// key within kSecondKeyWaitMsec), on press or on release, repeating while held, and hands an
/// intercepted key that runs nothing back to the front application.
///
/// Hot-key grabs are counted: several launchers with the same key code value share one grab,
/// which stays while any of them holds it.
///
/// Hot keys are switched off and on from two independent places: context rules and the editor
/// (while it records keys). A key is armed only when neither holds it off.
///
/// Main thread only.
class QVLaunchersManager
{
public:
    static constexpr int kSecondKeyWaitMsec = 1000;
    static constexpr int kRetypeDelayMsec = 100;
    /// The file of the date launchers' next dates, in the objects folder.
    static constexpr const char *kDatesFileName = "LaunchersDate.plist";

    using HotkeySwitch = QVHotkeySwitch;

    /// What the manager needs from the system; every member may be left empty (then hot keys
    /// fail to register, nothing is typed, KeyCue is not told, time is the Qt event loop's).
    struct Services
    {
        std::shared_ptr<qova::HotKeyBackend> hotKeys;
        /// Types a key code value for the front application.
        std::shared_ptr<qova::KeyTyper> typer;
        /// Waits until the display has taken the grab changes made so far: a key typed right
        /// after its grab is given up must not be caught by it.
        std::function<void()> syncHotKeys;
        /// Tells the keyboard-help application that a key launcher is about to run.
        std::function<void()> tellKeyCue;
        std::shared_ptr<QVLauncherScheduler> scheduler;
        /// Where the key notifications come from; the default centre when null.
        qova::NotificationCenter *center = nullptr;
        /// Holds the sleep or power-off under way while the shortcuts of its launcher run; the
        /// system goes on once the hold is released. Empty: nothing is held.
        std::function<qova::PowerHold(qova::PowerEvent)> holdPower;
        /// The network state whose interface keys network launchers follow. Empty: none.
        std::shared_ptr<qova::NetworkStateStore> networkStore;
    };

    QVLaunchersManager();
    explicit QVLaunchersManager(Services services);
    ~QVLaunchersManager();
    QVLaunchersManager(const QVLaunchersManager &) = delete;
    QVLaunchersManager &operator=(const QVLaunchersManager &) = delete;

    /// The engine's manager. Made on first use with no system services; the engine installs
    /// the real one at start (installShared).
    static QVLaunchersManager &shared();
    /// The same, shared (made on first use). Main thread.
    static std::shared_ptr<QVLaunchersManager> sharedPointer();
    static void installShared(std::shared_ptr<QVLaunchersManager> manager);
    /// Installs the engine's manager with the X11 hot keys and typing, its launchers store and
    /// its hooks (hot-key handlers, the editor's switch). Called once at engine start.
    static void installInEngine();
    /// The same with the given hot keys and typing (either may be null).
    static void installInEngine(std::shared_ptr<qova::HotKeyBackend> hotKeys, std::shared_ptr<qova::KeyTyper> typer,
        std::function<void()> syncHotKeys = {});

    // Store.
    using BuiltAside = QVBuiltAside<QVLauncher>;
    /// Empties the store, then adds each dictionary in order; or, given the array that
    /// keepBuiltAside() was built from, takes those launchers and arms them.
    void setLaunchers(const QVariantList &array);
    /// Builds the launchers of an array as setLaunchers() would, beside the store in use and
    /// touching nothing of the manager's but its address. Any thread.
    std::shared_ptr<BuiltAside> buildLaunchersAside(const QVariantList &array, std::shared_ptr<const int> batch);
    /// Keeps launchers built aside until setLaunchers() is handed their array. Any thread.
    void keepBuiltAside(std::shared_ptr<BuiltAside> launchers);
    /// Whether the launchers in the store are those of that batch.
    bool holdsBatch(const std::shared_ptr<const int> &batch) const { return batch && m_batch == batch; }
    void addLauncherObject(const QVariantMap &dict);
    void insertLauncherObject(const QVariantMap &dict, int index);
    std::shared_ptr<QVLauncher> launcherWithID(quint32 id) const;
    void resetLaunchers();
    const QList<std::shared_ptr<QVLauncher>> &launchers() const { return m_launchers; }

    // Finders.
    QList<QVLauncher *> simpleKeyLaunchersWithKeycode(int keycode) const;
    QList<QVLauncher *> doubleKeysLaunchersWithFirstKeycode(int keycode) const;
    QList<QVLauncher *> doubleKeysLaunchersWithFirstKeycode(int keycode, int secondKeycode) const;
    QList<QVLauncher *> anyKeyLaunchersWithFirstKeycode(int keycode) const;
    QVLauncher *registeredKeyLauncherWithKeycode(int keycode) const;
    QList<QVLauncher *> usbDeviceEventLaunchersWithDict(const QVariantMap &element) const;
    QVLauncher *appLauncherForEvent(int event, const QString &application) const;
    QVLauncher *calLauncherForEvent(int event, const QString &application) const;
    QVLauncher *systemLauncherForEvent(int event) const;
    QVLauncher *networkLauncherForEvent(int event) const;
    QList<QVLauncher *> getAllActiveHotkeysLaunchers() const;

    // Hot-key switches.
    void setAllHotkeysActivated(bool on, HotkeySwitch source = HotkeySwitch::Rule);
    /// Every launcher whose first key is keycode (two-key launchers included); rules only.
    void setHotkeyActivated(int keycode, bool on);

    // Key events (the handlers of the key notifications).
    void downKeyNotification(int keycode);
    void upKeyNotification(int keycode);
    /// The end of the second-key wait.
    void stopWaitSecondKey();
    bool isWaitingForSecondKey() const { return m_downWaitSecondKey; }

    // System services, used by the launchers.
    /// Takes a grab of keycode for one launcher; the first user makes the X grab.
    bool registerHotKey(int keycode);
    /// Gives back one launcher's use of keycode; the last user ends the X grab.
    void unregisterHotKey(int keycode);
    /// How many launchers hold keycode now.
    int hotKeyUsers(int keycode) const;
    /// From now until releaseHeldGrabs(), a key whose last launcher gives it back stays
    /// grabbed, and a launcher that takes it again takes that grab: a reload whose new launchers
    /// use the keys of the old ones asks the X server nothing for them. Main thread; the swap of
    /// a reload, during which no key event is handled, brackets it.
    void holdGrabs();
    /// Gives up, in one batch, the grabs held that no launcher took again, and ends the hold.
    void releaseHeldGrabs();
    void typeKeycode(int keycode);
    /// Hands a key that a grab swallowed on to the front application: its grab is given up
    /// while it is typed (whoever shares it), so the typed key is not caught again.
    void typeInterceptedKey(int keycode);
    QVLauncherScheduler &scheduler() { return *m_services.scheduler; }

    // ---- Non-key events (application, system) ----
    void launchAppNotification(const QString &appPathName);
    void terminateAppNotification(const QString &appPathName);
    void frontAppChangedNotification(const QString &lastFrontApp, const QString &newFrontApp);
    void bootNotification();
    void sleepNotification();
    void wakeNotification();
    void shutdownNotification();
    /// The shortcuts of a sleep (or shut-down) launcher are still running, or ended less than
    /// kPowerWaitPollMsec ago: the system is held. Main thread.
    bool isWaitingBeforeSleep() const;
    bool isWaitingBeforeShutdown() const;
    /// How often a sleep or shut-down launcher looks whether its shortcuts still run, and how
    /// long it waits once they have ended before it lets the system go on.
    static constexpr int kPowerWaitPollMsec = 200;

    // ---- Devices, network and calendars ----
    /// A USB element changed: element is the "DeviceEvent" dictionary, value the new value.
    /// Buttons run on press or release (or repeat while held), wheels add up their steps.
    void usbEventNotification(const QVariantMap &element, int value);
    /// A queued USB device went away: its launchers stop repeating.
    void usbDeviceGone(int vendorID, int productID);
    /// A watched network key changed: the first launcher of event 0 (it has a value) or 1
    /// (it has none) runs.
    void netorkChangeNotification(const QString &key);
    /// The user's calendars changed: the first launcher of the event runs (0 calendars changed,
    /// 1 tasks changed, 2 events changed).
    void calendarChangeNotification(int event, const QString &application = QString());
    IXSCNotificationCenter *networkCenter() const { return m_systemConfigNotificationManagerCal.get(); }

    // ---- Dates ----
    /// Writes the next dates of the date launchers to "LaunchersDate.plist".
    void saveDateLaunchersDate();
    /// The saved next date of a launcher; invalid when there is none.
    QDateTime nextDateForLauncherIDNum(quint32 id) const;
    /// Programs every date launcher again, in store order (after a wake).
    void reprogramDateLaunchers();
    /// The engine quits.
    void terminateApp();

private:
    void observe();
    // Non-key events.
    void observeSystemEvents();
    void observeDeviceEvents();
    void runPowerLauncher(QVLauncher *launcher, qova::PowerEvent event);
    struct PowerWaits;
    std::shared_ptr<PowerWaits> m_powerWaits;
    // Dates.
    void observeEndOfReading();
    void readSavedDates();
    void forgetSavedDates();
    void runOnPress(const QList<QVLauncher *> &launchers);
    void runOnRelease(const QList<QVLauncher *> &launchers);
    void tellKeyCue();

    Services m_services;
    std::unique_ptr<IXSCNotificationCenter> m_systemConfigNotificationManagerCal;
    QList<std::shared_ptr<QVLauncher>> m_launchers;
    QVIDIndex<QVLauncher> m_index;
    std::shared_ptr<const int> m_batch;
    // Launchers built aside are handed over from the reading thread.
    std::mutex m_asideMutex;
    std::shared_ptr<BuiltAside> m_aside;
    std::vector<qova::ObserverToken> m_observers;
    QHash<int, int> m_hotKeyUsers;
    // While grabs are held: the keys no launcher uses any more that are still grabbed, in the
    // order they were given back.
    bool m_holdingGrabs = false;
    QList<int> m_heldGrabs;
    // The editor holds the hot keys off while it records a key; a reload keeps the hold.
    bool m_editorHoldsHotkeysOff = false;
    bool m_downWaitSecondKey = false;
    bool m_upWaitSecondKey = false;
    int m_firstKeycode = 0;
    bool m_runSecondHotkey = false;
    QVLauncherScheduler::Handle m_secondKeyTimer = 0;
    // The two-key sequence whose second key is down: its release runs the sequence's release
    // launchers and stops its repeating ones.
    bool m_secondKeyDown = false;
    int m_sequenceFirstKeycode = 0;
    int m_sequenceSecondKeycode = 0;
    // Dates: the saved next dates read at the start of a reading, index by index.
    QList<quint32> m_launchersDateIDArray;
    QList<QDateTime> m_launchersDateDateArray;
    // Passed dates found while the object files are read wait until the objects that use
    // their launchers are linked and active: they are handled after "EndInitNotification".
    friend class QVLauncher;
    struct PassedDate
    {
        std::weak_ptr<QVLauncher> launcher;
        QDateTime date;
    };
    bool m_readingDates = false;
    QList<PassedDate> m_passedDates;
    // Queued calls hold a weak copy: they do nothing once the manager is gone.
    std::shared_ptr<int> m_datesAlive = std::make_shared<int>(0);
    void addPassedDate(QVLauncher *launcher, const QDateTime &date);
    void schedulePassedDates(int delayMsec);
    void handlePassedDates();
    QDateTime passedDateOf(const QVLauncher *launcher) const;
    // One timer serves every date launcher: the queue holds their next dates, earliest first,
    // and the timer waits for the first (in steps of at most a minute), so waiting costs the
    // same whatever the number of date launchers. The key's second half keeps the order in
    // which dates of the same moment were queued.
    using DateKey = std::pair<qint64, quint64>;
    std::map<DateKey, std::weak_ptr<QVLauncher>> m_dateQueue;
    quint64 m_dateQueueCount = 0;
    QVLauncherScheduler::Handle m_dateQueueTimer = 0;
    qint64 m_dateQueueTimerFor = 0;
    quint64 queueDate(QVLauncher *launcher, qint64 dueMsec);
    void unqueueDate(qint64 dueMsec, quint64 ticket);
    void armDateQueue();
    void dateQueueStep();
};
