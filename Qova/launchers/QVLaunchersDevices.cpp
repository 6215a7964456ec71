// The launchers manager's dispatch of USB device, network and calendar events.
#include "QVLaunchersManager.h"

#include "IXSCNotificationCenter.h"

#include "QVAppl.h"
#include "QVCalendarEvents.h"
#include "QVLaunchersLog.h"
#include "QVUSBManager.h"

#include <NetworkStateStore.h>
#include <NotificationCenter.h>
#include <VariantTypes.h>

// Subscribes to network, calendar and USB events. The centre's tokens go into m_observers, which
// the destructor removes first, because the handlers capture this.
void QVLaunchersManager::observeDeviceEvents()
{
    if (m_services.networkStore) {
        // Read as a regular expression, [^/]+ covers exactly one path component:
        // State:/Network/Interface/eth0/IPv4 matches, while a key with another level before IPv4
        // does not.
        m_systemConfigNotificationManagerCal = std::make_unique<IXSCNotificationCenter>(
            m_services.networkStore, QStringLiteral("State:/Network/Interface/[^/]+/IPv4.*"));
        m_systemConfigNotificationManagerCal->addObserver(
            this, [this](const QString &key) { netorkChangeNotification(key); });
    }
    auto *center = m_services.center;
    const std::pair<const char *, int> calendarEvents[] = {{QVCalendarEvents::kCalendarsChanged, 0},
        {QVCalendarEvents::kTasksChanged, 1}, {QVCalendarEvents::kEventsChanged, 2}};
    for (const auto &[name, event] : calendarEvents) {
        // The number is captured by value under its own name because the loop variable is gone
        // when the notification comes.
        m_observers.push_back(center->addObserver(
            QLatin1String(name),
            [this, event = event](const QString &, const QVariantMap &) { calendarChangeNotification(event); }, this));
    }
    m_observers.push_back(center->addObserver(
        QLatin1String(QVUSBManager::kEventNotification),
        [this](const QString &, const QVariantMap &info) {
            const QVariant element = info.value(QStringLiteral("DeviceEvent"));
            const QVariant value = info.value(QStringLiteral("EventValue"));
            // A missing key yields an invalid QVariant, which is no map, so incomplete events are
            // turned away here too.
            if (element.typeId() != QMetaType::QVariantMap || !qova::isNumberVariant(value, true)) {
                qCWarning(lcQVLaunchers, "QVLaunchersManager usbEventNotification: malformed event ignored");
                return;
            }
            usbEventNotification(element.toMap(), value.toInt());
        },
        this));
    m_observers.push_back(center->addObserver(
        QLatin1String(QVUSBManager::kDeviceGoneNotification),
        [this](const QString &, const QVariantMap &info) {
            usbDeviceGone(info.value(QStringLiteral("usbelementvendorid")).toInt(),
                info.value(QStringLiteral("usbelementproductid")).toInt());
        },
        this));
}

void QVLaunchersManager::usbEventNotification(const QVariantMap &element, int value)
{
    if (QVAppl::TraceMgrEng())
        qCInfo(lcQVLaunchers, "QVLaunchersManager usbEventNotification %04x:%04x cookie %d modifiers %x value %d",
            element.value(QStringLiteral("usbelementvendorid")).toInt(),
            element.value(QStringLiteral("usbelementproductid")).toInt(),
            element.value(QStringLiteral("usbelementcookie")).toInt(),
            element.value(QStringLiteral("usbmodifiers")).toInt(), value);
    // Copies the shared pointers: the loop below walks raw pointers, and an object that a launcher
    // runs may reload the store.
    const auto hold = m_launchers;
    for (QVLauncher *launcher : usbDeviceEventLaunchersWithDict(element)) {
        // For type 0 the value is a button state, 1 or more meaning pressed and anything lower
        // released. Type 1 gets the value itself, so its sign and size reach the launcher.
        if (launcher->usbType() == 0) {
            if (value >= 1)
                runOnPress({launcher});
            else
                runOnRelease({launcher});
        } else if (launcher->usbType() == 1) {
            launcher->wheelEventValue(value);
        }
    }
    if (value >= 1)
        return;
    // A button released after its modifier keys: the release carries other modifiers than the
    // press, and a repeat started with the press must still stop.
    QVariantMap anyModifiers = element;
    // Walks the copy, since a release launcher run above may have replaced m_launchers.
    for (const auto &launcher : hold) {
        if (!launcher->isUSBDeviceEvent() || launcher->usbType() != 0 || !launcher->isRepeating())
            continue;
        // The launcher's own modifiers replace those of the event, so they cannot cause a
        // mismatch. Pressed with modifiers 2 and released with 0, the button is compared as if
        // released with 2, and the repeat stops.
        anyModifiers.insert(
            QStringLiteral("usbmodifiers"), launcher->usbElementDict().value(QStringLiteral("usbmodifiers")));
        if (launcher->isUSBDeviceEventWithDict(anyModifiers))
            launcher->stopRunLauncher();
    }
}

// A device that is gone sends no release, so whatever its buttons started is stopped here.
// Modifiers and cookie play no part: the vendor and product numbers alone decide.
void QVLaunchersManager::usbDeviceGone(int vendorID, int productID)
{
    for (const auto &launcher : m_launchers) {
        if (!launcher->isUSBDeviceEvent())
            continue;
        const QVariantMap element = launcher->usbElementDict();
        if (element.value(QStringLiteral("usbelementvendorid")).toInt() == vendorID
            && element.value(QStringLiteral("usbelementproductid")).toInt() == productID)
            launcher->stopRunLauncher();
    }
}

void QVLaunchersManager::netorkChangeNotification(const QString &key)
{
    // The store is asked for the key's present state, since the notification carries only its
    // name. A value selects event 0, no value event 1.
    const bool hasValue = m_services.networkStore && m_services.networkStore->valueForKey(key).isValid();
    if (QVAppl::TraceRun() || QVAppl::TraceMgrEng())
        qCInfo(lcQVLaunchers, "QVLaunchersManager netorkChangeNotification %s: %s", qPrintable(key),
            hasValue ? "has a value" : "removed");
    if (QVLauncher *launcher = networkLauncherForEvent(hasValue ? 0 : 1)) {
        // Keeps the launcher alive if one of its objects reloads the store while it runs.
        const auto hold = launcher->shared_from_this();
        launcher->runLauncher();
    }
}

void QVLaunchersManager::calendarChangeNotification(int event, const QString &application)
{
    static const char *const kWhat[] = {"calendars", "tasks", "events"};
    // The event number comes from the caller, so it is checked before it indexes the three names;
    // other numbers are logged as "?".
    if (QVAppl::TraceRun() || QVAppl::TraceMgrEng())
        qCInfo(lcQVLaunchers, "QVLaunchersManager calendarChangeNotification: %s changed",
            event >= 0 && event < 3 ? kWhat[event] : "?");
    // Only the first launcher of the event runs.
    if (QVLauncher *launcher = calLauncherForEvent(event, application)) {
        // The finder returns a raw pointer; this shared one keeps the launcher until runLauncher
        // returns.
        const auto hold = launcher->shared_from_this();
        launcher->runLauncher();
    }
}
