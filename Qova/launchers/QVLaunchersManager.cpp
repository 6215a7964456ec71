/*
 * Owns the launchers and decides which of them run for a key. The constructor fills in missing
 * services and subscribes to the notification centre. A key event is then tried as part of a
 * two-key sequence, as a plain key, and last as an intercepted key to be typed back; key-down
 * leaves state that key-up and the wait timer read. The finders search m_launchers in store order,
 * and m_index must follow each change of that list. Hot keys are grabbed once per keycode and
 * counted by their users.
 */
#include "QVLaunchersManager.h"

#include "IXSCNotificationCenter.h"
#include "QVAppl.h"
#include "QVEngineStores.h"
#include "QVLaunchersLog.h"

#include <HotKeyBackend.h>
#include <KeyTyper.h>
#include <NotificationCenter.h>

namespace {

std::shared_ptr<QVLaunchersManager> &sharedManager()
{
    static std::shared_ptr<QVLaunchersManager> manager;
    return manager;
}

int keycodeOf(const QVariantMap &userInfo)
{
    return userInfo.value(QStringLiteral("KeyCode")).toInt();
}

} // namespace

QVLaunchersManager::QVLaunchersManager()
    : QVLaunchersManager(Services())
{
}

QVLaunchersManager::QVLaunchersManager(Services services)
    : m_services(std::move(services))
{
    // Scheduler and centre must both be in place before observe(), which registers with the centre
    // straight away; later code uses them without a null check.
    if (!m_services.scheduler)
        m_services.scheduler = std::make_shared<QVQtScheduler>();
    if (!m_services.center)
        m_services.center = &qova::NotificationCenter::defaultCenter();
    observe();
}

QVLaunchersManager::~QVLaunchersManager()
{
    // The order matters. Observers go first so that no notification arrives during teardown, then
    // the timer, whose task captures this. Held grabs go last, because a key unregistered while
    // launchers are emptied is still added to them if holding is on.
    for (const qova::ObserverToken &token : m_observers)
        m_services.center->removeObserver(token);
    if (m_secondKeyTimer)
        m_services.scheduler->cancel(m_secondKeyTimer);
    resetLaunchers();
    releaseHeldGrabs();
}

QVLaunchersManager &QVLaunchersManager::shared()
{
    auto &manager = sharedManager();
    // A manager made here on demand has neither hot-key service nor typer: registerHotKey fails
    // with a warning and typeKeycode does nothing. The engine therefore installs its own manager
    // beforehand.
    if (!manager)
        manager = std::make_shared<QVLaunchersManager>();
    return *manager;
}

std::shared_ptr<QVLaunchersManager> QVLaunchersManager::sharedPointer()
{
    // Called for its side effect: it creates the manager if there is none, so the pointer returned
    // is not null.
    shared();
    return sharedManager();
}

void QVLaunchersManager::installShared(std::shared_ptr<QVLaunchersManager> manager)
{
    sharedManager() = std::move(manager);
}

void QVLaunchersManager::observe()
{
    auto *center = m_services.center;
    m_observers.push_back(center->addObserver(
        QStringLiteral("DownKeyNotification"),
        [this](const QString &, const QVariantMap &info) { downKeyNotification(keycodeOf(info)); }, this));
    m_observers.push_back(center->addObserver(
        QStringLiteral("UpKeyNotification"),
        [this](const QString &, const QVariantMap &info) { upKeyNotification(keycodeOf(info)); }, this));
    observeSystemEvents();
    observeDeviceEvents();
    observeEndOfReading();
}

// Store

void QVLaunchersManager::setLaunchers(const QVariantList &array)
{
    readSavedDates();
    std::shared_ptr<BuiltAside> aside;
    {
        std::lock_guard lock(m_asideMutex);
        // Taken out under the lock and emptied in one step, so a prepared set serves one call at
        // most. If it was built from another array it is dropped and the launchers are built
        // below.
        aside = std::exchange(m_aside, nullptr);
    }
    if (aside && aside->builtFrom(array)) {
        // List and index move together, as the index describes exactly this list.
        m_batch = aside->batch;
        m_launchers = std::move(aside->objects);
        m_index = std::move(aside->index);
        for (const auto &launcher : std::as_const(m_launchers)) {
            launcher->armBuiltAside();
            // buildLaunchersAside does not look at the editor's switch, so it is applied now, with
            // the value it has at the takeover.
            if (m_editorHoldsHotkeysOff && launcher->isKeyEvent())
                launcher->setLauncherActivated(false, true, HotkeySwitch::Editor);
        }
        if (QVAppl::TraceMgrEng())
            qCInfo(lcQVLaunchers, "QVLaunchersManager setLaunchers: %lld launchers built aside",
                static_cast<long long>(m_launchers.size()));
        return;
    }
    m_batch.reset();
    m_launchers.clear();
    m_index.clear();
    m_launchers.reserve(array.size());
    m_index.reserve(array.size());
    QVEngineStores::forEachDictionary(array, lcQVLaunchers(), "QVLaunchersManager setLaunchers", "launchersarray",
        [this](const QVariantMap &dictionary) { addLauncherObject(dictionary); });
    if (QVAppl::TraceMgrEng())
        qCInfo(lcQVLaunchers, "QVLaunchersManager setLaunchers: %lld launchers",
            static_cast<long long>(m_launchers.size()));
}

// Builds launchers without touching m_launchers or m_index; they join the store when setLaunchers
// is called with the matching array. A dictionary that gives no launcher is skipped.
std::shared_ptr<QVLaunchersManager::BuiltAside> QVLaunchersManager::buildLaunchersAside(
    const QVariantList &array, std::shared_ptr<const int> batch)
{
    auto aside = std::make_shared<BuiltAside>(array, std::move(batch));
    QVEngineStores::forEachDictionary(array, lcQVLaunchers(), "QVLaunchersManager setLaunchers", "launchersarray",
        [this, &aside](const QVariantMap &dictionary) {
            if (auto launcher = QVLauncher::initWithDictionaryInLauncher(dictionary, this, true))
                aside->append(std::move(launcher));
        });
    return aside;
}

void QVLaunchersManager::keepBuiltAside(std::shared_ptr<BuiltAside> launchers)
{
    // The mutex guards the handover to setLaunchers. A set kept earlier and not yet taken is
    // replaced.
    std::lock_guard lock(m_asideMutex);
    m_aside = std::move(launchers);
}

void QVLaunchersManager::addLauncherObject(const QVariantMap &dict)
{
    insertLauncherObject(dict, int(m_launchers.size()));
}

void QVLaunchersManager::insertLauncherObject(const QVariantMap &dict, int index)
{
    auto launcher = QVLauncher::initWithDictionaryInLauncher(dict, this);
    if (!launcher)
        return;
    // A launcher added while the editor holds hot keys off must not bring its key to life.
    if (m_editorHoldsHotkeysOff && launcher->isKeyEvent())
        launcher->setLauncherActivated(false, true, HotkeySwitch::Editor);
    // An index out of range is brought to the nearest end: with three launchers, 9 becomes 3 and
    // appends, while -1 becomes 0.
    const int at = std::clamp(index, 0, int(m_launchers.size()));
    m_launchers.insert(at, std::move(launcher));
    // Comes after the insertion, since the index is given the list with the new launcher already
    // at its place.
    m_index.inserted(m_launchers, at);
}

std::shared_ptr<QVLauncher> QVLaunchersManager::launcherWithID(quint32 id) const
{
    return m_index.find(m_launchers, id);
}

void QVLaunchersManager::resetLaunchers()
{
    // A pending wait belongs to launchers that are going.
    if (m_secondKeyTimer)
        m_services.scheduler->cancel(m_secondKeyTimer);
    m_secondKeyTimer = 0;
    // Without this, the next key press would be taken for the second key of a sequence whose
    // launchers no longer exist.
    m_downWaitSecondKey = m_upWaitSecondKey = m_runSecondHotkey = m_secondKeyDown = false;
    forgetSavedDates();
    // The store is emptied before the launchers are, so code reached from emptyLauncher sees an
    // empty store and cannot disturb the loop.
    auto launchers = std::exchange(m_launchers, {});
    m_index.clear();
    m_batch.reset();
    for (const auto &launcher : std::as_const(launchers))
        launcher->emptyLauncher();
    QVEngineStores::letGo(std::move(launchers));
}

// Finders

namespace {

// Returns raw pointers in store order. They last only as long as the shared ones, so a caller that
// runs launchers keeps a copy of the list.
template<typename Predicate>
QList<QVLauncher *> allWhere(const QList<std::shared_ptr<QVLauncher>> &launchers, Predicate predicate)
{
    QList<QVLauncher *> found;
    for (const auto &launcher : launchers) {
        if (predicate(*launcher))
            found.append(launcher.get());
    }
    return found;
}

// Store order decides between several matches: the earliest wins. Null when there is none.
template<typename Predicate>
QVLauncher *firstWhere(const QList<std::shared_ptr<QVLauncher>> &launchers, Predicate predicate)
{
    for (const auto &launcher : launchers) {
        if (predicate(*launcher))
            return launcher.get();
    }
    return nullptr;
}

} // namespace

QList<QVLauncher *> QVLaunchersManager::simpleKeyLaunchersWithKeycode(int keycode) const
{
    return allWhere(m_launchers, [=](const QVLauncher &l) { return l.isSimpleKeyEventWithKeycode(keycode); });
}

QList<QVLauncher *> QVLaunchersManager::doubleKeysLaunchersWithFirstKeycode(int keycode) const
{
    return allWhere(m_launchers, [=](const QVLauncher &l) { return l.isDoubleKeysEventWithFirstKeycode(keycode); });
}

QList<QVLauncher *> QVLaunchersManager::doubleKeysLaunchersWithFirstKeycode(int keycode, int secondKeycode) const
{
    return allWhere(
        m_launchers, [=](const QVLauncher &l) { return l.isDoubleKeysEventWithFirstKeycode(keycode, secondKeycode); });
}

QList<QVLauncher *> QVLaunchersManager::anyKeyLaunchersWithFirstKeycode(int keycode) const
{
    return allWhere(m_launchers, [=](const QVLauncher &l) { return l.isAnyKeyEventWithFirstKeycode(keycode); });
}

QVLauncher *QVLaunchersManager::registeredKeyLauncherWithKeycode(int keycode) const
{
    return firstWhere(m_launchers, [=](const QVLauncher &l) { return l.isAnyKeyEventWithRegisteredKeycode(keycode); });
}

QList<QVLauncher *> QVLaunchersManager::usbDeviceEventLaunchersWithDict(const QVariantMap &element) const
{
    return allWhere(m_launchers, [&](const QVLauncher &l) { return l.isUSBDeviceEventWithDict(element); });
}

QVLauncher *QVLaunchersManager::appLauncherForEvent(int event, const QString &application) const
{
    return firstWhere(m_launchers, [&](const QVLauncher &l) { return l.isAppEvent(event, application); });
}

QVLauncher *QVLaunchersManager::calLauncherForEvent(int event, const QString &application) const
{
    return firstWhere(m_launchers, [&](const QVLauncher &l) { return l.isCalendarEvent(event, application); });
}

QVLauncher *QVLaunchersManager::systemLauncherForEvent(int event) const
{
    return firstWhere(m_launchers, [=](const QVLauncher &l) { return l.isSystemEvent(event); });
}

QVLauncher *QVLaunchersManager::networkLauncherForEvent(int event) const
{
    return firstWhere(m_launchers, [=](const QVLauncher &l) { return l.isNetworkEvent(event); });
}

QList<QVLauncher *> QVLaunchersManager::getAllActiveHotkeysLaunchers() const
{
    return allWhere(m_launchers, [](const QVLauncher &l) { return l.isKeyEventAndActive(); });
}

// Hot-key switches

void QVLaunchersManager::setAllHotkeysActivated(bool on, HotkeySwitch source)
{
    if (QVAppl::TraceMgrEng())
        qCInfo(lcQVLaunchers, "QVLaunchersManager setAllHotkeysActivated %s by the %s", on ? "YES" : "NO",
            source == HotkeySwitch::Rule ? "rules" : "editor");
    // Only the editor's switch is remembered for launchers loaded later; a rule's switch affects
    // just those present now.
    if (source == HotkeySwitch::Editor)
        m_editorHoldsHotkeysOff = !on;
    // Keep a launcher alive while it changes: a switch never runs objects, but be safe anyway.
    const auto launchers = m_launchers;
    for (const auto &launcher : launchers) {
        if (launcher->isKeyEvent())
            launcher->setLauncherActivated(on, true, source);
    }
}

void QVLaunchersManager::setHotkeyActivated(int keycode, bool on)
{
    for (QVLauncher *launcher : anyKeyLaunchersWithFirstKeycode(keycode))
        launcher->setLauncherActivated(on, true, HotkeySwitch::Rule);
}

// Key events

void QVLaunchersManager::tellKeyCue()
{
    if (m_services.tellKeyCue)
        m_services.tellKeyCue();
}

// The press half of a pair with runOnRelease. Launchers that run on release are passed over,
// repeating ones start, the others run once. The release flag is tested first, so it wins if both
// are set.
void QVLaunchersManager::runOnPress(const QList<QVLauncher *> &launchers)
{
    for (QVLauncher *launcher : launchers) {
        if (launcher->runKeyReleased())
            continue;
        if (launcher->repeatKeyDown())
            launcher->startRunLauncher();
        else
            launcher->runLauncher();
    }
}

// Tests the flags in the same order as runOnPress, so that each launcher ends what it began. One
// that ran once on the press needs nothing here.
void QVLaunchersManager::runOnRelease(const QList<QVLauncher *> &launchers)
{
    for (QVLauncher *launcher : launchers) {
        if (launcher->runKeyReleased())
            launcher->runLauncher();
        else if (launcher->repeatKeyDown())
            launcher->stopRunLauncher();
    }
}

// The tests run from most to least specific. Take one launcher on key 38 and another on the
// sequence 38, 56: pressing 38 only starts the wait. If 56 follows in time, the sequence runs; if
// the time runs out, stopWaitSecondKey runs the plain launcher.
void QVLaunchersManager::downKeyNotification(int keycode)
{
    if (QVAppl::TraceMgrEng())
        qCInfo(lcQVLaunchers, "QVLaunchersManager downKeyNotification %d (%x)", keycode, keycode);
    // Launchers run below may change the store (a shortcut reloading objects): hold them.
    const auto hold = m_launchers;
    // Cleared at each press, so a release types a key back only if the latest press asked for it.
    m_runSecondHotkey = false;

    if (m_downWaitSecondKey) {
        m_downWaitSecondKey = false;
        m_upWaitSecondKey = false;
        // The sequence is over: a new first key must get its whole wait.
        if (m_secondKeyTimer)
            m_services.scheduler->cancel(m_secondKeyTimer);
        m_secondKeyTimer = 0;
        // A key that completes no sequence still ends the wait and runs nothing on this press.
        const QList<QVLauncher *> launchers = doubleKeysLaunchersWithFirstKeycode(m_firstKeycode, keycode);
        if (!launchers.isEmpty()) {
            m_secondKeyDown = true;
            // Kept apart from m_firstKeycode, which a new first key can overwrite before the
            // second key of this sequence is released.
            m_sequenceFirstKeycode = m_firstKeycode;
            m_sequenceSecondKeycode = keycode;
            tellKeyCue();
            runOnPress(launchers);
        }
        return;
    }

    if (!doubleKeysLaunchersWithFirstKeycode(keycode).isEmpty()) {
        m_downWaitSecondKey = true;
        m_upWaitSecondKey = false;
        m_firstKeycode = keycode;
        if (m_secondKeyTimer)
            m_services.scheduler->cancel(m_secondKeyTimer);
        m_secondKeyTimer = m_services.scheduler->schedule(kSecondKeyWaitMsec, [this] {
            // The timer has fired, so its handle is forgotten before stopWaitSecondKey would try
            // to cancel it.
            m_secondKeyTimer = 0;
            stopWaitSecondKey();
        });
        return;
    }

    const QList<QVLauncher *> launchers = simpleKeyLaunchersWithKeycode(keycode);
    if (!launchers.isEmpty()) {
        tellKeyCue();
        runOnPress(launchers);
        return;
    }
    // The key is grabbed but no launcher wants it now. The press is only marked; the release types
    // it back.
    if (registeredKeyLauncherWithKeycode(keycode))
        m_runSecondHotkey = true;
}

void QVLaunchersManager::upKeyNotification(int keycode)
{
    if (QVAppl::TraceMgrEng())
        qCInfo(lcQVLaunchers, "QVLaunchersManager upKeyNotification %d (%x)", keycode, keycode);
    const auto hold = m_launchers;

    if (m_downWaitSecondKey) {
        // The first release during the wait is taken as the first key's and just noted, for
        // stopWaitSecondKey to read. A further one is looked up as the release of the second key.
        if (m_upWaitSecondKey) {
            const QList<QVLauncher *> launchers = doubleKeysLaunchersWithFirstKeycode(m_firstKeycode, keycode);
            if (!launchers.isEmpty()) {
                tellKeyCue();
                runOnRelease(launchers);
            }
            m_upWaitSecondKey = false;
        } else {
            m_upWaitSecondKey = true;
        }
        return;
    }

    // The second key of a sequence that ran on its press: its release launchers run now and
    // its repeating ones stop.
    if (m_secondKeyDown && keycode == m_sequenceSecondKeycode) {
        // Cleared before the launchers run, so one press of the second key gets one release.
        m_secondKeyDown = false;
        const QList<QVLauncher *> launchers
            = doubleKeysLaunchersWithFirstKeycode(m_sequenceFirstKeycode, m_sequenceSecondKeycode);
        if (!launchers.isEmpty()) {
            tellKeyCue();
            runOnRelease(launchers);
        }
        return;
    }

    const QList<QVLauncher *> launchers = simpleKeyLaunchersWithKeycode(keycode);
    if (!launchers.isEmpty()) {
        tellKeyCue();
        runOnRelease(launchers);
        return;
    }
    if (QVLauncher *launcher = registeredKeyLauncherWithKeycode(keycode); launcher && m_runSecondHotkey) {
        m_runSecondHotkey = false;
        // The launcher may be gone when the delay ends, so the task holds it weakly and then does
        // nothing. It does not capture this.
        std::weak_ptr<QVLauncher> weak = launcher->weak_from_this();
        m_services.scheduler->schedule(kRetypeDelayMsec, [weak, keycode] {
            if (auto held = weak.lock())
                held->typeKeyEventWithKeycode(keycode);
        });
    }
}

// Ends the wait with no second key and gives the first its plain meaning: its launchers run, or,
// when there are none, a registered key is typed back.
void QVLaunchersManager::stopWaitSecondKey()
{
    if (!m_downWaitSecondKey)
        return;
    if (m_secondKeyTimer)
        m_services.scheduler->cancel(m_secondKeyTimer);
    m_secondKeyTimer = 0;
    const auto hold = m_launchers;
    // The state is copied and cleared before anything runs, because a launcher's objects may lead
    // to a new wait or a reset of the store.
    const int first = m_firstKeycode;
    const bool released = m_upWaitSecondKey;
    m_downWaitSecondKey = false;
    m_upWaitSecondKey = false;

    const QList<QVLauncher *> launchers = simpleKeyLaunchersWithKeycode(first);
    if (!launchers.isEmpty()) {
        for (QVLauncher *launcher : launchers) {
            runOnPress({launcher});
            // runOnPress passed this launcher over and its release came during the wait, so it
            // runs now. If the key is still down, upKeyNotification handles the release when it
            // comes.
            if (released && launcher->runKeyReleased())
                launcher->runLauncher();
            // The key is up already: no release will come to stop a repeat, so it runs once.
            else if (released && launcher->repeatKeyDown())
                launcher->stopRunLauncher();
        }
    } else if (QVLauncher *launcher = registeredKeyLauncherWithKeycode(first)) {
        launcher->typeKeyEventWithKeycode(first);
    }
}

// System services

bool QVLaunchersManager::registerHotKey(int keycode)
{
    // A new keycode gets an entry of 0 here, which the failure path removes again, so entries that
    // stay have at least one user.
    int &users = m_hotKeyUsers[keycode];
    if (users > 0) {
        ++users;
        return true;
    }
    // The grab was kept when its last user left, so it is taken back without asking the hot-key
    // service again.
    if (m_holdingGrabs && m_heldGrabs.removeOne(keycode)) {
        users = 1;
        return true;
    }
    QString reason;
    if (!m_services.hotKeys) {
        reason = QStringLiteral("no hot-key service");
    } else if (m_services.hotKeys->grabKey(keycode, &reason)) {
        users = 1;
        return true;
    }
    m_hotKeyUsers.remove(keycode);
    qCWarning(lcQVLaunchers, "QVLauncher registerHotKey %d (%x) failed: %s", keycode, keycode, qPrintable(reason));
    return false;
}

void QVLaunchersManager::unregisterHotKey(int keycode)
{
    auto it = m_hotKeyUsers.find(keycode);
    if (it == m_hotKeyUsers.end())
        return;
    // With two launchers on key 38 the count is 2. The first to leave makes it 1 and the grab
    // stays; the second makes it 0 and the key is given up.
    if (--it.value() > 0)
        return;
    m_hotKeyUsers.erase(it);
    // While holding is on, the key stays grabbed and is listed, so a launcher that registers it
    // again can reuse the grab.
    if (m_holdingGrabs)
        m_heldGrabs.append(keycode);
    else if (m_services.hotKeys)
        m_services.hotKeys->ungrabKey(keycode);
}

void QVLaunchersManager::holdGrabs()
{
    m_holdingGrabs = true;
}

void QVLaunchersManager::releaseHeldGrabs()
{
    m_holdingGrabs = false;
    // registerHotKey has taken reused keys off this list. If 38 and 40 were held and 38 was
    // registered again, only 40 is ungrabbed.
    const QList<int> held = std::exchange(m_heldGrabs, {});
    if (held.isEmpty() || !m_services.hotKeys)
        return;
    if (QVAppl::TraceMgrEng())
        qCInfo(lcQVLaunchers, "QVLaunchersManager: %lld hot keys no launcher uses any more given up",
            static_cast<long long>(held.size()));
    m_services.hotKeys->ungrabKeys(held);
}

int QVLaunchersManager::hotKeyUsers(int keycode) const
{
    // Gives 0 for an unknown keycode without adding an entry, unlike the [] in registerHotKey.
    return m_hotKeyUsers.value(keycode);
}

void QVLaunchersManager::typeKeycode(int keycode)
{
    if (!m_services.typer)
        return;
    QString error;
    if (!m_services.typer->typeKeycode(keycode, &error))
        qCWarning(lcQVLaunchers, "QVLauncher typeKeycode %d (%x) failed: %s", keycode, keycode, qPrintable(error));
}

// Types a key that the manager itself has grabbed. The grab is lifted for that moment, or the
// typed key would come back as a hot key. The sync makes the ungrab take effect before typing. The
// user count stays unchanged throughout, since the launchers are still registered.
void QVLaunchersManager::typeInterceptedKey(int keycode)
{
    const bool grabbed = m_hotKeyUsers.value(keycode) > 0 && m_services.hotKeys;
    if (grabbed) {
        m_services.hotKeys->ungrabKey(keycode);
        if (m_services.syncHotKeys)
            m_services.syncHotKeys();
    }
    typeKeycode(keycode);
    if (grabbed) {
        QString reason;
        if (!m_services.hotKeys->grabKey(keycode, &reason)) {
            // Its launchers believe it registered; they learn otherwise at their next switch.
            qCWarning(lcQVLaunchers, "QVLauncher typeKeyEventWithKeycode: %d (%x) could not be grabbed again: %s",
                keycode, keycode, qPrintable(reason));
        }
    }
}
