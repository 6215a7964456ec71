/*
 * Builds a launcher from a stored dictionary, matches it against events and runs the objects
 * linked to it. Objects report when they become active; that count, together with the force-off
 * switches, decides when a hot key is registered with the manager. A fired launcher goes through
 * runLinkedObjects(), either once by runLauncher() or repeatedly by startRunLauncher() and its
 * timer ticks until stopRunLauncher(). Wheel reports are summed until they reach the launcher's
 * increment. The repeat and wheel timers hold weak pointers only, and emptyLauncher() has to give
 * back keys, timers and the USB request before the launcher is dropped.
 */
#include "QVLauncher.h"

#include "QVAppl.h"
#include "QVLaunchable.h"
#include "QVLaunchersLog.h"
#include "QVLaunchersManager.h"
#include "QVUSBManager.h"

#include <KeyCode.h>

#include <QMetaType>
#include <VariantTypes.h>

#include <algorithm>
#include <cmath>
#include <utility>

Q_LOGGING_CATEGORY(lcQVLaunchers, "qova.engine.launchers")

QVLaunchable::~QVLaunchable() = default;

void QVLaunchable::releaseLaunchers(const std::vector<std::weak_ptr<QVLauncher>> &launchers, bool activated)
{
    // Deactivation has to come before removal: deactivateObject() ignores an object that is no
    // longer linked, so the other order would leave the count too high and the keys registered.
    // Launchers already destroyed are skipped.
    if (activated) {
        for (const auto &weak : launchers) {
            if (auto launcher = weak.lock())
                launcher->deactivateObject(this);
        }
    }
    for (const auto &weak : launchers) {
        if (auto launcher = weak.lock())
            launcher->removeLinkedObject(this);
    }
}

namespace {

// The shortest interval between the runs of a repeating launcher. A stored delay of 0 (what a
// new launcher holds) would otherwise run its objects on every turn of the event loop.
constexpr double kMinimumRepeatDelay = 0.02;
// Time without a wheel report after which a partial turn is forgotten; each report restarts it.
constexpr int kWheelForgetMsec = 2000;
constexpr int kLastKeyType = QVLauncher::NetworkChange;

// A missing value reads as 0; a value of the wrong kind too, with a log line, so one damaged
// entry does not stop the others from being read. Answers the number, or an invalid value.
QVariant numberValue(const QVariantMap &map, const char *key, quint32 id)
{
    const QVariant value = map.value(QLatin1String(key));
    if (value.isValid() && !qova::isNumberVariant(value, true)) {
        qCWarning(lcQVLaunchers, "QVLauncher %u: \"%s\" is not a number, read as 0", id, key);
        return {};
    }
    return value;
}

qint64 intValue(const QVariantMap &map, const char *key, quint32 id)
{
    const QVariant value = numberValue(map, key, id);
    // Real numbers are cut towards zero, so 2.9 reads as 2, and through boolValue() 0.5 reads as
    // false.
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
        return qint64(value.toDouble());
    return value.toLongLong();
}

double doubleValue(const QVariantMap &map, const char *key, quint32 id)
{
    const double number = numberValue(map, key, id).toDouble();
    // Infinity and NaN become 0. A NaN would pass both the test for a negative delay and
    // std::max() unchanged, and reach the conversion to milliseconds.
    return std::isfinite(number) ? number : 0;
}

bool boolValue(const QVariantMap &map, const char *key, quint32 id)
{
    return intValue(map, key, id) != 0;
}

QVariantMap mapValue(const QVariantMap &map, const char *key, quint32 id)
{
    const QVariant value = map.value(QLatin1String(key));
    if (!value.isValid())
        return {};
    if (value.typeId() != QMetaType::QVariantMap) {
        qCWarning(lcQVLaunchers, "QVLauncher %u: \"%s\" is not a dictionary, read as empty", id, key);
        return {};
    }
    return value.toMap();
}

int switchBit(QVHotkeySwitch source)
{
    // One bit per switch lets the sources hold the keys off independently: with both off the mask
    // is 3, and switching the rule on again leaves 2, still off.
    return source == QVHotkeySwitch::Rule ? 1 : 2;
}

} // namespace

QVLauncher::QVLauncher(QVLaunchersManager *manager)
    : m_manager(manager)
{
}

QVLauncher::QVLauncher(MadeHere, QVLaunchersManager *manager)
    : QVLauncher(manager)
{
}

QVLauncher::~QVLauncher() = default;

// Answers null for an empty dictionary or when the ID or the type is no number. An unknown type
// still gives a launcher with its ID, but none of its parameters are read.
std::shared_ptr<QVLauncher> QVLauncher::initWithDictionaryInLauncher(
    const QVariantMap &dict, QVLaunchersManager *manager, bool aside)
{
    if (dict.isEmpty()) {
        qCWarning(lcQVLaunchers, "QVLauncher initWithDictionaryInLauncher: not a launcher dictionary");
        return nullptr;
    }
    const QVariant idValue = dict.value(QStringLiteral("launcherID"));
    if (!qova::isNumberVariant(idValue, true)
        || !qova::isNumberVariant(dict.value(QStringLiteral("launchertype")), true)) {
        qCWarning(lcQVLaunchers,
            "QVLauncher initWithDictionaryInLauncher: no \"launcherID\" or \"launchertype\" number, skipped");
        return nullptr;
    }
    // One allocation for the launcher and its count of owners.
    auto launcher = std::make_shared<QVLauncher>(MadeHere(), manager);
    launcher->m_id = quint32(idValue.toLongLong());
    launcher->m_type = int(intValue(dict, "launchertype", launcher->m_id));
    if (launcher->m_type >= 0 && launcher->m_type <= kLastKeyType)
        launcher->readParams(mapValue(dict, "launcherparams", launcher->m_id), aside);
    else
        qCWarning(
            lcQVLaunchers, "QVLauncher %u: unknown launcher type %d, never fires", launcher->m_id, launcher->m_type);
    return launcher;
}

// Reads only the parameters of the launcher's own type; the others keep their initial values. With
// aside set, reading the date parameters and the call to the USB manager are put off until
// armBuiltAside().
void QVLauncher::readParams(const QVariantMap &params, bool aside)
{
    switch (m_type) {
    case HotKey: {
        m_keycode = int(intValue(params, "launcherkeycode", m_id));
        m_release = boolValue(params, "launcherkeyrelease", m_id);
        if (boolValue(params, "launcherkeyrepeat", m_id)) {
            const double delay = doubleValue(params, "launcherkeyrepeatdelay", m_id);
            // A negative delay is kept as it is and makes startRunLauncher() do nothing; others
            // are raised to the minimum: 0 becomes 0.02, 0.5 stays 0.5.
            m_repeatDelay = delay < 0 ? delay : std::max(delay, kMinimumRepeatDelay);
        }
        if (params.contains(QStringLiteral("launcherkeysecondcode"))) {
            const qint64 second = intValue(params, "launcherkeysecondcode", m_id);
            // -1 is how a single key is written by some writers; a value beyond the key codes
            // would spill into the modifier bits of the combined value.
            if (second >= 0 && second <= qova::KeyMask::kCharacterKey) {
                m_has2Keycode = true;
                // The second key takes over the first key's modifiers: if the first code is
                // modifier bits M plus key 12 and the second is 14, the result is M plus 14.
                // Comparisons and registration use this combined value.
                m_keycode2 = int(second) + (m_keycode & ~qova::KeyMask::kCharacterKey);
            } else if (second != -1) {
                qCWarning(lcQVLaunchers, "QVLauncher %u: second key %lld is no key code, read as a single key", m_id,
                    static_cast<long long>(second));
            }
        }
        break;
    }
    case Date:
        if (aside)
            m_dateDict = params;
        else
            readDateParams(params);
        break;
    case Application:
        m_eventType = int(intValue(params, "launcherapplicationtype", m_id));
        if (params.value(QStringLiteral("launcherapplicationapp")).typeId() == QMetaType::QString) {
            m_application = params.value(QStringLiteral("launcherapplicationapp")).toString();
            // The launcher's own copy: the file's values are freed once every object is read,
            // which they could not be while a text in their midst is still used.
            m_application.detach();
        }
        break;
    case System:
        m_eventType = int(intValue(params, "launchersystemtype", m_id));
        break;
    case Context:
        m_eventType = int(intValue(params, "launchercontexttype", m_id));
        break;
    case CalendarChange:
        m_eventType = int(intValue(params, "launchercalendartype", m_id));
        break;
    case NetworkChange:
        m_eventType = int(intValue(params, "launchernetworktype", m_id));
        break;
    case USBDevice: {
        m_usbElementDict = {
            {QStringLiteral("usbelementvendorid"), int(intValue(params, "launcherusbvendorid", m_id))},
            {QStringLiteral("usbelementproductid"), int(intValue(params, "launcherusbproductid", m_id))},
            {QStringLiteral("usbelementcookie"), int(intValue(params, "launcherusbcookie", m_id))},
            {QStringLiteral("usbmodifiers"), int(intValue(params, "launcherusbmodifiers", m_id))},
        };
        m_usbType = int(intValue(params, "launcherusbtype", m_id));
        const QVariantMap usbParams = mapValue(params, "launcherusbparamsdict", m_id);
        if (m_usbType == 0) {
            m_release = boolValue(usbParams, "launcherusbbuttonrelease", m_id);
            if (boolValue(usbParams, "launcherusbbuttonrepeat", m_id)) {
                const double delay = doubleValue(usbParams, "launcherusbbuttonrepeatdelay", m_id);
                m_repeatDelay = delay < 0 ? delay : std::max(delay, kMinimumRepeatDelay);
            }
        } else if (m_usbType == 1) {
            m_usbIncrement = int(intValue(usbParams, "launcherusbwheelincrement", m_id));
            m_lastUSBIncrement = 0;
        }
        const QVariant name = params.value(QStringLiteral("launcherusbproductname"));
        const QString productName = name.typeId() == QMetaType::QString ? name.toString() : QString();
        if (aside) {
            // Kept until armBuiltAside() (a device launcher has no application to keep here).
            m_application = productName;
            m_application.detach();
        } else {
            QVUSBManager::sharedManager().startWaitEventOfDevice(m_usbElementDict, productName);
            m_usbWaiting = true;
        }
        break;
    }
    default:
        break;
    }
}

// Does what readParams() put off for a launcher built with aside. A second call does not queue a
// device again, because m_usbWaiting is set by then. readParams() fills m_dateDict only with
// aside.
void QVLauncher::armBuiltAside()
{
    if (m_type == Date) {
        readDateParams(m_dateDict);
    } else if (m_type == USBDevice && !m_usbWaiting) {
        QVUSBManager::sharedManager().startWaitEventOfDevice(m_usbElementDict, std::exchange(m_application, {}));
        m_usbWaiting = true;
    }
}

void QVLauncher::addLinkedObject(QVLaunchable *object)
{
    // Duplicates are kept: an object linked twice is run twice and needs two removals.
    if (object)
        m_linkedObjects.append(object);
}

void QVLauncher::removeLinkedObject(QVLaunchable *object)
{
    m_linkedObjects.removeOne(object);
}

bool QVLauncher::isKeyEvent() const
{
    return m_type == HotKey;
}

bool QVLauncher::isKeyEventAndActive() const
{
    return m_type == HotKey && m_hotKeyRegistered && m_activatedCount != 0;
}

bool QVLauncher::isSimpleKeyEventWithKeycode(int keycode) const
{
    return m_type == HotKey && !m_has2Keycode && m_keycode == keycode;
}

bool QVLauncher::isDoubleKeysEventWithFirstKeycode(int keycode) const
{
    return m_type == HotKey && m_has2Keycode && m_keycode == keycode;
}

// secondKeycode must carry the first key's modifiers, as m_keycode2 does.
bool QVLauncher::isDoubleKeysEventWithFirstKeycode(int keycode, int secondKeycode) const
{
    return m_type == HotKey && m_has2Keycode && m_keycode == keycode && m_keycode2 == secondKeycode;
}

bool QVLauncher::isAnyKeyEventWithFirstKeycode(int keycode) const
{
    return m_type == HotKey && m_keycode == keycode;
}

bool QVLauncher::isAnyKeyEventWithRegisteredKeycode(int keycode) const
{
    if (m_type != HotKey)
        return false;
    return (m_keycode == keycode && m_hotKeyRegistered)
        || (m_has2Keycode && m_keycode2 == keycode && m_hotKeyRegistered2);
}

bool QVLauncher::isDateEvent() const
{
    return m_type == Date;
}

bool QVLauncher::isAppEvent(int event, const QString &application) const
{
    return m_type == Application && m_eventType == event && m_application == application;
}

bool QVLauncher::isSystemEvent(int event) const
{
    return m_type == System && m_eventType == event;
}

bool QVLauncher::isContextEvent(int event) const
{
    return m_type == Context && m_eventType == event;
}

bool QVLauncher::isUSBDeviceEvent() const
{
    return m_type == USBDevice;
}

bool QVLauncher::isUSBDeviceEventWithDict(const QVariantMap &element) const
{
    if (m_type != USBDevice)
        return false;
    for (const char *key : {"usbelementvendorid", "usbelementproductid", "usbelementcookie", "usbmodifiers"}) {
        const QString name = QLatin1String(key);
        // A missing entry is a mismatch, not a 0; further entries in element are ignored.
        if (!element.contains(name) || element.value(name).toLongLong() != m_usbElementDict.value(name).toLongLong())
            return false;
    }
    return true;
}

bool QVLauncher::isCalendarEvent(int event, const QString &) const
{
    return m_type == CalendarChange && m_eventType == event;
}

bool QVLauncher::isNetworkEvent(int event) const
{
    return m_type == NetworkChange && m_eventType == event;
}

void QVLauncher::activateObject(QVLaunchable *object)
{
    if (!m_linkedObjects.contains(object))
        return;
    // Changed first, because setLauncherActivated() registers the keys when it finds the count at
    // exactly 1.
    ++m_activatedCount;
    setLauncherActivated(true, false);
}

void QVLauncher::deactivateObject(QVLaunchable *object)
{
    if (m_activatedCount == 0 || !m_linkedObjects.contains(object))
        return;
    --m_activatedCount;
    setLauncherActivated(false, false);
}

void QVLauncher::registerKeys()
{
    // Each key keeps its own result, so when one registration fails the other still stands, and a
    // later call tries just the failed one.
    if (!m_hotKeyRegistered && m_manager)
        m_hotKeyRegistered = m_manager->registerHotKey(m_keycode);
    if (m_has2Keycode && !m_hotKeyRegistered2 && m_manager)
        m_hotKeyRegistered2 = m_manager->registerHotKey(m_keycode2);
}

void QVLauncher::unregisterKeys()
{
    if (m_hotKeyRegistered && m_manager)
        m_manager->unregisterHotKey(m_keycode);
    if (m_has2Keycode && m_hotKeyRegistered2 && m_manager)
        m_manager->unregisterHotKey(m_keycode2);
    m_hotKeyRegistered = false;
    m_hotKeyRegistered2 = false;
}

// Without force this follows m_activatedCount, which the caller has already changed; with force it
// sets or clears the hold of one source. Keys get registered only when no source holds them off
// and at least one object is active. Launchers of types other than hot keys are left alone.
void QVLauncher::setLauncherActivated(bool on, bool force, QVHotkeySwitch source)
{
    if (m_type != HotKey)
        return;
    if (on) {
        if (force)
            m_forceDeactivated &= ~switchBit(source);
        // Another switch still holds the keys off.
        if (m_forceDeactivated)
            return;
        if (m_hotKeyRegistered && (!m_has2Keycode || m_hotKeyRegistered2))
            return;
        // While a hold was in force, objects could change the count without registering, so
        // lifting it accepts any positive count: with 2 objects activated meanwhile, a test for 1
        // would leave the keys unregistered. Otherwise the first activation registers and later
        // ones have nothing to add.
        if (force ? m_activatedCount > 0 : m_activatedCount == 1)
            registerKeys();
        return;
    }
    // Ends a repeat whenever a hot key is switched off, even if other active objects keep it
    // registered.
    stopRunLauncher();
    if (force)
        m_forceDeactivated |= switchBit(source);
    if (!m_hotKeyRegistered && !m_hotKeyRegistered2)
        return;
    if (!force && m_activatedCount != 0)
        return;
    unregisterKeys();
}

// The manager pointer is cleared last because cancelling the timers and unregistering the keys
// need it.
void QVLauncher::emptyLauncher()
{
    stopRunLauncher();
    unregisterKeys();
    if (m_wheelTimer && m_manager)
        m_manager->scheduler().cancel(m_wheelTimer);
    m_wheelTimer = 0;
    stopDateTimer();
    if (m_usbWaiting) {
        m_usbWaiting = false;
        // At the engine's end the manager may be gone already: nothing is queued then.
        if (QVUSBManager *usb = QVUSBManager::existingManager())
            usb->stopWaitEventOfDevice(m_usbElementDict);
    }
    // From here on activateObject() and deactivateObject() ignore the objects, and a
    // runLinkedObjects() loop still under way skips the rest of its copy.
    m_linkedObjects.clear();
    // Objects that still hold the launcher may outlive the manager: they reach it no more.
    m_manager = nullptr;
}

void QVLauncher::runLinkedObjects(bool repeatTick)
{
    // A linked object may unlink itself (or others) while it runs.
    const QList<QVLaunchable *> objects = m_linkedObjects;
    for (QVLaunchable *object : objects) {
        // Links are plain pointers, and an object unlinks itself before it is destroyed. If the
        // first object's run deletes the second, this test skips the second instead of calling a
        // dead object.
        if (!m_linkedObjects.contains(object))
            continue;
        // The repeat of a held key must not stop a run that is still going on.
        if (repeatTick && object->isRunning())
            continue;
        object->runObject();
    }
}

void QVLauncher::runLauncher()
{
    if (isForceDeactivated())
        return;
    if (QVAppl::TraceRun())
        qCInfo(lcQVLaunchers, "QVLauncher runLauncher %s", qPrintable(description()));
    runLinkedObjects(false);
}

// Runs the objects at once and then again after each delay until stopRunLauncher(). With a
// negative delay not even the first run happens, so such a launcher has to be fired with
// runLauncher().
void QVLauncher::startRunLauncher()
{
    if (isForceDeactivated() || m_repeatDelay < 0)
        return;
    // The keyboard's own auto-repeat may announce the key again: one repeat at a time.
    if (m_goRunning)
        return;
    m_goRunning = true;
    runLauncher();
    // Tested again because an object's run may have stopped the repeat or emptied the launcher.
    // The delay is in seconds, the scheduler's in milliseconds: 0.02 gives 20.
    if (m_goRunning && m_manager) {
        std::weak_ptr<QVLauncher> weak = weak_from_this();
        m_repeatTimer = m_manager->scheduler().schedule(int(std::lround(m_repeatDelay * 1000)), [weak] {
            if (auto launcher = weak.lock())
                launcher->repeatTick();
        });
    }
}

void QVLauncher::repeatTick()
{
    // This timer has fired: without the reset, a stop called by one of the objects would cancel an
    // ID that is no longer pending.
    m_repeatTimer = 0;
    if (!m_goRunning)
        return;
    if (isForceDeactivated()) {
        m_goRunning = false;
        return;
    }
    runLinkedObjects(true);
    if (!m_goRunning || !m_manager)
        return;
    std::weak_ptr<QVLauncher> weak = weak_from_this();
    m_repeatTimer = m_manager->scheduler().schedule(int(std::lround(m_repeatDelay * 1000)), [weak] {
        if (auto launcher = weak.lock())
            launcher->repeatTick();
    });
}

void QVLauncher::stopRunLauncher()
{
    // Matters even when no timer exists yet: startRunLauncher() reads the flag after its first run
    // and then schedules nothing.
    m_goRunning = false;
    if (m_repeatTimer && m_manager)
        m_manager->scheduler().cancel(m_repeatTimer);
    m_repeatTimer = 0;
}

// The sign of the increment is the direction that fires. With an increment of 3, reports of 2 and
// 2 make 4: the launcher fires once and keeps 1 towards the next step. An increment of 0 never
// fires, and one report fires at most once, whatever its size.
void QVLauncher::wheelEventValue(int value)
{
    m_lastUSBIncrement += value;
    const int step = m_usbIncrement;
    const bool fire = (step > 0 && m_lastUSBIncrement >= step) || (step < 0 && m_lastUSBIncrement <= step);
    if (fire)
        m_lastUSBIncrement -= step;
    if (m_manager) {
        if (m_wheelTimer)
            m_manager->scheduler().cancel(m_wheelTimer);
        std::weak_ptr<QVLauncher> weak = weak_from_this();
        const int accumulated = m_lastUSBIncrement;
        m_wheelTimer = m_manager->scheduler().schedule(kWheelForgetMsec, [weak, accumulated] {
            if (auto launcher = weak.lock())
                launcher->trackWheelIncrement(accumulated);
        });
    }
    // Comes last, so that an object which empties the launcher finds the new wheel timer stored
    // and cancels it.
    if (fire)
        runLauncher();
}

void QVLauncher::trackWheelIncrement(int accumulated)
{
    m_wheelTimer = 0;
    if (m_lastUSBIncrement == accumulated)
        m_lastUSBIncrement = 0;
}

void QVLauncher::typeKeyEventWithKeycode(int keycode)
{
    if (!m_manager)
        return;
    // Passes on only a key this launcher has registered. When both keys are the same, the first
    // branch takes it and the key is typed once.
    if (keycode == m_keycode && m_hotKeyRegistered)
        m_manager->typeInterceptedKey(keycode);
    else if (m_has2Keycode && keycode == m_keycode2 && m_hotKeyRegistered2)
        m_manager->typeInterceptedKey(keycode);
}

QString QVLauncher::description() const
{
    static const char *const kTypeWords[]
        = {"HotKey", "Date", "Application", "System", "Context", "USBDevice", "CalendarChange", "NetworkChange"};
    const QString typeWord = QLatin1String(m_type >= 0 && m_type <= kLastKeyType ? kTypeWords[m_type] : "NA");
    QString details;
    if (m_type == HotKey) {
        details = QStringLiteral("keycode: %1 (%2), 2nd keycode %3 (%4), On key %5 ")
                      .arg(m_keycode)
                      .arg(m_keycode, 0, 16)
                      .arg(m_keycode2)
                      .arg(m_keycode2, 0, 16)
                      .arg(QLatin1String(m_release ? "Up" : "Down"));
    } else if (m_type == Application) {
        static const char *const kEvents[] = {"On Launch", "On Terminate", "On Activate", "On Deactivate"};
        details = QStringLiteral("%1: '%2' ")
                      .arg(QLatin1String(m_eventType >= 0 && m_eventType < 4 ? kEvents[m_eventType] : "On ?"),
                          m_application);
    } else if (m_type == System) {
        static const char *const kEvents[] = {"On Boot ", "On Sleep ", "On Wake ", "On Shutdown "};
        details = QLatin1String(m_eventType >= 0 && m_eventType < 4 ? kEvents[m_eventType] : "");
    }
    // typeWord and details go in together and last: a percent sign with a digit in an
    // application's name would otherwise be taken for a place to fill.
    return QStringLiteral("QVLauncher (%1) { ID %2, Type:'%3' %4}")
        .arg(quintptr(this), 0, 16)
        .arg(m_id)
        .arg(typeWord, details);
}
