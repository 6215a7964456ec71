// The launchers manager's dispatch of application and system events.
#include "QVLaunchersManager.h"

#include "QVAppl.h"
#include "QVLaunchable.h"
#include "QVLaunchersLog.h"
#include "QVShortcut.h"

#include <NotificationCenter.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <algorithm>
#include <list>
#include <optional>

namespace {

constexpr int kLaunched = 0;
constexpr int kTerminated = 1;
constexpr int kBecameFront = 2;
constexpr int kLeftFront = 3;

constexpr int kBoot = 0;
constexpr int kSleep = 1;
constexpr int kWake = 2;
constexpr int kShutdown = 3;

// Launchers name an application by its file name without a trailing ".app".
QString applicationName(const QString &fileName)
{
    static const QString kExtension = QStringLiteral(".app");
    return fileName.endsWith(kExtension) ? fileName.chopped(kExtension.size()) : fileName;
}

// A name from a notification's userInfo; nothing (logged) when it is not a text.
std::optional<QString> nameIn(const QVariantMap &info, const char *key, const QString &notification)
{
    const QVariant value = info.value(QLatin1String(key));
    if (value.typeId() != QMetaType::QString) {
        qCWarning(lcQVLaunchers, "QVLaunchersManager %s: \"%s\" is not a text; notification ignored",
            qPrintable(notification), key);
        return std::nullopt;
    }
    return value.toString();
}

} // namespace

// The sleep and shut-down launchers that still wait for their shortcuts. Each wait holds the
// system's event until its shortcuts have ended (then kPowerWaitPollMsec more); it looks again
// every kPowerWaitPollMsec from a timer, so the main thread is never blocked by it.
struct QVLaunchersManager::PowerWaits
{
    struct Wait
    {
        qova::PowerEvent event = qova::PowerEvent::Sleep;
        qova::PowerHold hold;
        // Whether each linked object still runs. A shortcut is followed through a weak pointer
        // (its run keeps it alive across a reload of the objects); another object only while it
        // is still linked to the launcher, which it leaves before it is freed.
        std::vector<std::function<bool()>> running;
        QVLauncherScheduler::Handle timer = 0;
    };
    std::list<std::shared_ptr<Wait>> waits;

    bool isWaiting(qova::PowerEvent event) const
    {
        return std::any_of(waits.cbegin(), waits.cend(), [event](const auto &wait) { return wait->event == event; });
    }
};

void QVLaunchersManager::observeSystemEvents()
{
    m_powerWaits = std::make_shared<PowerWaits>();
    auto *center = m_services.center;
    // The manager is the main thread's: a notification posted elsewhere is handed to it.
    std::weak_ptr<PowerWaits> alive = m_powerWaits;
    auto observe = [this, center, alive](const char *name, std::function<void(const QVariantMap &)> handler) {
        const QString notification = QLatin1String(name);
        m_observers.push_back(center->addObserver(
            notification,
            [this, alive, notification, handler](const QString &, const QVariantMap &info) {
                auto *app = QCoreApplication::instance();
                if (!app || QThread::currentThread() == app->thread()) {
                    handler(info);
                    return;
                }
                qCWarning(lcQVLaunchers, "QVLaunchersManager: %s posted off the main thread; handled there",
                    qPrintable(notification));
                QMetaObject::invokeMethod(
                    app,
                    [alive, handler, info] {
                        if (alive.lock())
                            handler(info);
                    },
                    Qt::QueuedConnection);
            },
            this));
    };

    observe("BootNotification", [this](const QVariantMap &) { bootNotification(); });
    observe("GoToSleepNotification", [this](const QVariantMap &) { sleepNotification(); });
    observe("WakeFromSleepNotification", [this](const QVariantMap &) { wakeNotification(); });
    observe("ShutdownNotification", [this](const QVariantMap &) { shutdownNotification(); });
    observe("AfterLaunchAppNotifcation", [this](const QVariantMap &info) {
        if (const auto name = nameIn(info, "AppPathName", QStringLiteral("launchAppNotification")))
            launchAppNotification(*name);
    });
    observe("AfterTerminateAppNotifcation", [this](const QVariantMap &info) {
        if (const auto name = nameIn(info, "AppPathName", QStringLiteral("terminateAppNotification")))
            terminateAppNotification(*name);
    });
    observe("FrontAppChangedNotification", [this](const QVariantMap &info) {
        const auto last = nameIn(info, "LastFrontApp", QStringLiteral("frontAppChangedNotification"));
        const auto now = nameIn(info, "NewFrontApp", QStringLiteral("frontAppChangedNotification"));
        if (last && now)
            frontAppChangedNotification(*last, *now);
    });
}

// Applications

namespace {

// Runs the first launcher of the store for the application event; an empty name is no
// application, and must not fire a launcher whose application was never set.
void runAppLauncher(const QVLaunchersManager &manager, int event, const QString &fileName)
{
    const QString name = applicationName(fileName);
    if (name.isEmpty())
        return;
    if (QVLauncher *launcher = manager.appLauncherForEvent(event, name)) {
        // The launcher may go with a reload that one of its objects starts.
        const auto hold = launcher->shared_from_this();
        launcher->runLauncher();
    }
}

} // namespace

void QVLaunchersManager::launchAppNotification(const QString &appPathName)
{
    if (QVAppl::TraceMgrEng())
        qCInfo(lcQVLaunchers, "QVLaunchersManager launchAppNotification '%s'", qPrintable(appPathName));
    runAppLauncher(*this, kLaunched, appPathName);
}

void QVLaunchersManager::terminateAppNotification(const QString &appPathName)
{
    if (QVAppl::TraceMgrEng())
        qCInfo(lcQVLaunchers, "QVLaunchersManager terminateAppNotification '%s'", qPrintable(appPathName));
    runAppLauncher(*this, kTerminated, appPathName);
}

void QVLaunchersManager::frontAppChangedNotification(const QString &lastFrontApp, const QString &newFrontApp)
{
    if (QVAppl::TraceMgrEng())
        qCInfo(lcQVLaunchers, "QVLaunchersManager frontAppChangedNotification '%s' -> '%s'", qPrintable(lastFrontApp),
            qPrintable(newFrontApp));
    runAppLauncher(*this, kLeftFront, lastFrontApp);
    runAppLauncher(*this, kBecameFront, newFrontApp);
}

// System

void QVLaunchersManager::bootNotification()
{
    if (QVAppl::TraceMgrEng())
        qCInfo(lcQVLaunchers, "QVLaunchersManager bootNotification");
    if (QVLauncher *launcher = systemLauncherForEvent(kBoot)) {
        const auto hold = launcher->shared_from_this();
        launcher->runLauncher();
    }
}

void QVLaunchersManager::sleepNotification()
{
    if (QVAppl::TraceMgrEng())
        qCInfo(lcQVLaunchers, "QVLaunchersManager sleepNotification");
    if (QVLauncher *launcher = systemLauncherForEvent(kSleep))
        runPowerLauncher(launcher, qova::PowerEvent::Sleep);
}

void QVLaunchersManager::wakeNotification()
{
    if (QVAppl::TraceMgrEng())
        qCInfo(lcQVLaunchers, "QVLaunchersManager wakeNotification");
    if (QVLauncher *launcher = systemLauncherForEvent(kWake)) {
        const auto hold = launcher->shared_from_this();
        launcher->runLauncher();
    }
    // Dates that passed while the system slept are handled, and the timers armed again.
    reprogramDateLaunchers();
}

void QVLaunchersManager::shutdownNotification()
{
    if (QVAppl::TraceMgrEng())
        qCInfo(lcQVLaunchers, "QVLaunchersManager shutdownNotification");
    if (QVLauncher *launcher = systemLauncherForEvent(kShutdown))
        runPowerLauncher(launcher, qova::PowerEvent::PowerOff);
}

bool QVLaunchersManager::isWaitingBeforeSleep() const
{
    return m_powerWaits && m_powerWaits->isWaiting(qova::PowerEvent::Sleep);
}

bool QVLaunchersManager::isWaitingBeforeShutdown() const
{
    return m_powerWaits && m_powerWaits->isWaiting(qova::PowerEvent::PowerOff);
}

void QVLaunchersManager::runPowerLauncher(QVLauncher *launcher, qova::PowerEvent event)
{
    const std::shared_ptr<QVLauncher> held = launcher->shared_from_this();
    auto wait = std::make_shared<PowerWaits::Wait>();
    wait->event = event;
    // Taken before the objects run: the system must not go on while they start.
    if (m_services.holdPower)
        wait->hold = m_services.holdPower(event);
    m_powerWaits->waits.push_back(wait);

    launcher->runLauncher();

    std::weak_ptr<QVLauncher> weakLauncher = held;
    for (QVLaunchable *object : launcher->QVLLinkedObjects()) {
        if (auto *shortcut = dynamic_cast<QVShortcut *>(object); shortcut && !shortcut->weak_from_this().expired()) {
            std::weak_ptr<QVShortcut> weak = shortcut->weak_from_this();
            wait->running.push_back([weak] {
                const auto alive = weak.lock();
                return alive && alive->isRunning();
            });
        } else {
            wait->running.push_back([weakLauncher, object] {
                const auto alive = weakLauncher.lock();
                return alive && alive->QVLLinkedObjects().contains(object) && object->isRunning();
            });
        }
    }

    // Looks every kPowerWaitPollMsec; once nothing runs, lets the system go on one period later.
    std::weak_ptr<PowerWaits> weakWaits = m_powerWaits;
    std::weak_ptr<PowerWaits::Wait> weakWait = wait;
    std::weak_ptr<QVLauncherScheduler> weakScheduler = m_services.scheduler;
    const char *what = qova::powerEventName(event);
    auto finish = [weakWaits, weakWait, what] {
        const auto waits = weakWaits.lock();
        const auto wait = weakWait.lock();
        if (!waits || !wait)
            return;
        wait->timer = 0;
        if (QVAppl::TraceMgrEng())
            qCInfo(lcQVLaunchers, "QVLaunchersManager: the %s launcher's shortcuts have ended", what);
        wait->hold.release();
        waits->waits.remove(wait);
    };
    auto look = std::make_shared<std::function<void()>>();
    std::weak_ptr<std::function<void()>> weakLook = look;
    *look = [weakWaits, weakWait, weakLook, weakScheduler, finish] {
        const auto waits = weakWaits.lock();
        const auto wait = weakWait.lock();
        const auto scheduler = weakScheduler.lock();
        if (!waits || !wait || !scheduler)
            return;
        const bool running
            = std::any_of(wait->running.cbegin(), wait->running.cend(), [](const auto &f) { return f(); });
        if (running) {
            // The task keeps the look alive until it runs.
            wait->timer = scheduler->schedule(kPowerWaitPollMsec, [look = weakLook.lock()] {
                if (look)
                    (*look)();
            });
        } else {
            wait->timer = scheduler->schedule(kPowerWaitPollMsec, finish);
        }
    };
    (*look)();
}
