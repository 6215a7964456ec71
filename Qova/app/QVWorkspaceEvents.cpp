/*
 * Turns reports from the application watcher and the power events into named notifications, and
 * answers questions about running and front applications. Construction only fills in defaults;
 * listening starts later, in ensureWatching() and registerForSleepNotifications(). Watcher reports
 * reach their handlers through the event loop, while an announced power-off sets m_isShuttingDown
 * and posts the shut-down notification once. beforeShutdown() reads that flag at quit time, so
 * registerForSleepNotifications() must have run before it: otherwise no announcement arrives and
 * it gives up after its short wait.
 */
#include "QVWorkspaceEvents.h"

#include "QVAppl.h"
#include "QVApplLog.h"
#include "QVEditorLink.h"
#include "QVLaunchersManager.h"
#include "QVUtility.h"

#include <ApplicationWatcher.h>
#include <NotificationCenter.h>
#include <linux/LogindPowerEvents.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QThread>
#include <QTimer>

#include <mutex>

namespace {

// Guards s_shared alone, which holdPower() reads from any thread. The members of the instance are
// used without a lock.
std::mutex s_sharedMutex;
std::shared_ptr<QVWorkspaceEvents> s_shared;

} // namespace

QVWorkspaceEvents::QVWorkspaceEvents(Services services)
    : m_services(std::move(services))
{
    // An empty service gets a default here so that later code can call it unchecked. The watcher,
    // power and startPower stay null when not given, and the methods that use them test for that.
    // The default functions look up their shared objects when they are called, not now.
    if (!m_services.center)
        m_services.center = &qova::NotificationCenter::defaultCenter();
    if (!m_services.shutdownLaunchersRunning)
        m_services.shutdownLaunchersRunning = [] {
            return QVLaunchersManager::shared().isWaitingBeforeShutdown();
        };
    if (!m_services.deactivateKeyCombo)
        m_services.deactivateKeyCombo = [] {
            return QVEditorLink::shared().deactivateKeyCombo();
        };
    if (!m_services.setAllHotkeysActivated)
        m_services.setAllHotkeysActivated = [](bool on) {
            QVEngineHooks::shared().launchers->setAllHotkeysActivated(on);
        };
    if (!m_services.powerOffLimit)
        m_services.powerOffLimit = [] {
            return std::chrono::milliseconds(5000);
        };
}

QVWorkspaceEvents::~QVWorkspaceEvents()
{
    // The watcher and the power events may outlive this object (shared): stop hearing them.
    if (m_services.watcher)
        QObject::disconnect(m_services.watcher.get(), nullptr, this, nullptr);
    if (m_services.power)
        QObject::disconnect(m_services.power.get(), nullptr, this, nullptr);
}

void QVWorkspaceEvents::installInEngine()
{
    Services services;
    services.watcher = std::make_shared<qova::ApplicationWatcher>();
    // Both functions below capture the concrete pointer, because services.power keeps the object
    // only as a PowerEvents. Each copy shares ownership, so the functions cannot outlive the
    // object they call.
    auto logind = std::make_shared<qova::LogindPowerEvents>();
    services.power = logind;
    services.startPower = [logind] {
        return logind->start();
    };
    services.powerOffLimit = [logind] {
        return logind->maxDelay();
    };
    install(std::make_shared<QVWorkspaceEvents>(std::move(services)));
}

void QVWorkspaceEvents::install(std::shared_ptr<QVWorkspaceEvents> events)
{
    {
        std::lock_guard lock(s_sharedMutex);
        s_shared = events;
    }
    // Taking the instance out puts a plain QVPowerHooks in its place, so the hook pointer is not
    // left null, and clears the function that hands the front back.
    if (!events) {
        QVEngineHooks::shared().power = std::make_shared<QVPowerHooks>();
        QVUtility::sharedUtility()->setActivateLastProcess({});
        return;
    }
    QVEngineHooks::shared().power = events;
    // The utility gets a weak pointer: a strong one in its stored function would keep the instance
    // alive. Once the instance is gone, the function does nothing.
    std::weak_ptr<QVWorkspaceEvents> weak = events;
    QVUtility::sharedUtility()->setActivateLastProcess([weak] {
        if (auto held = weak.lock())
            held->activateLastProcess();
    });
}

std::shared_ptr<QVWorkspaceEvents> QVWorkspaceEvents::shared()
{
    std::lock_guard lock(s_sharedMutex);
    return s_shared;
}

qova::PowerHold QVWorkspaceEvents::holdPower(qova::PowerEvent event)
{
    // The local copy keeps the instance alive during the call even when install() replaces it on
    // the main thread at that moment.
    auto events = shared();
    if (!events || !events->m_services.power)
        return {};
    return events->m_services.power->hold(event);
}

QString QVWorkspaceEvents::appFileName(const QString &path)
{
    // Works on the text of the path alone, so the file need not exist. A path that ends in a slash
    // gives an empty name.
    return path.isEmpty() ? QString() : QFileInfo(path).fileName();
}

bool QVWorkspaceEvents::isEditorName(const QString &name)
{
    const QString editor = QString::fromLatin1(QVEditorLink::kEditorName);
    return name == editor || name == editor + QLatin1String(".app");
}

void QVWorkspaceEvents::post(const QString &name, const QVariantMap &userInfo)
{
    m_services.center->post(name, userInfo);
}

// Applications

void QVWorkspaceEvents::observeWorkspace()
{
    ensureWatching();
}

void QVWorkspaceEvents::ensureWatching()
{
    // m_watchStarted records the attempt, not its success: after a failed start() later calls
    // return here and m_watching stays false. Without this check a second round of connections
    // would make each handler run twice per report. The connections are made before start() so
    // that a report sent during the start is not lost.
    if (m_watchStarted || !m_services.watcher)
        return;
    m_watchStarted = true;
    auto *watcher = m_services.watcher.get();
    connect(watcher, &qova::ApplicationWatcher::applicationLaunched, this, &QVWorkspaceEvents::afterLaunchApp,
        Qt::QueuedConnection);
    connect(watcher, &qova::ApplicationWatcher::applicationTerminated, this, &QVWorkspaceEvents::afterTerminateApp,
        Qt::QueuedConnection);
    // The watcher lives in the main thread and reports there: the contexts and the launchers
    // see the change on the thread that owns their activation counts and hot-key grabs.
    connect(watcher, &qova::ApplicationWatcher::frontApplicationChanged, this, &QVWorkspaceEvents::frontAppChanged,
        Qt::QueuedConnection);
    m_watching = watcher->start();
    if (!m_watching)
        qCWarning(lcQVAppl,
            "QVAppl: the desktop cannot be reached; application launchers and contexts that follow "
            "applications stay idle");
}

std::optional<bool> QVWorkspaceEvents::isApplicationRunning(const QString &name)
{
    ensureWatching();
    if (!m_watching)
        return std::nullopt;
    // Compares bare file names: "/usr/bin/gedit" and "/opt/gedit" both match "gedit", while a full
    // path given as name matches neither.
    const QStringList running = m_services.watcher->runningApplications();
    return std::any_of(
        running.cbegin(), running.cend(), [&name](const QString &path) { return appFileName(path) == name; });
}

std::optional<QString> QVWorkspaceEvents::frontApplicationName()
{
    ensureWatching();
    if (!m_watching)
        return std::nullopt;
    // An empty text means that nothing is in front, unlike the empty optional above, which means
    // that the desktop cannot be watched.
    return appFileName(m_services.watcher->frontApplication());
}

std::optional<QStringList> QVWorkspaceEvents::runningApplicationNames()
{
    ensureWatching();
    if (!m_watching)
        return std::nullopt;
    // Keeps the watcher's order and does not merge equal names, so two executables named alike in
    // different folders give the same name twice.
    QStringList names;
    for (const QString &path : m_services.watcher->runningApplications())
        names.append(appFileName(path));
    return names;
}

void QVWorkspaceEvents::afterLaunchApp(const QString &path)
{
    const QString name = appFileName(path);
    if (QVAppl::TraceAppEng())
        qCInfo(lcQVAppl, "QVAppl afterLaunchAppNotification %s", qPrintable(name));
    post(QStringLiteral("AfterLaunchAppNotifcation"), {{QStringLiteral("AppPathName"), name}});
}

void QVWorkspaceEvents::afterTerminateApp(const QString &path)
{
    const QString name = appFileName(path);
    if (QVAppl::TraceAppEng())
        qCInfo(lcQVAppl, "QVAppl afterTerminateAppNotification %s", qPrintable(name));
    post(QStringLiteral("AfterTerminateAppNotifcation"), {{QStringLiteral("AppPathName"), name}});
}

void QVWorkspaceEvents::startFrontAppWatcher()
{
    ensureWatching();
}

void QVWorkspaceEvents::frontAppChanged(const QString &previousPath, const QString &newPath)
{
    const QString last = appFileName(previousPath);
    const QString now = appFileName(newPath);
    // The application in front quit with nothing else in front: it has left the front.
    if (now.isEmpty() && last.isEmpty())
        return;
    if (QVAppl::TraceAppEng())
        qCInfo(lcQVAppl, "QVAppl kQVFrontAppChangedNotification %s->%s", qPrintable(last), qPrintable(now));
    post(QStringLiteral("FrontAppChangedNotification"),
        {{QStringLiteral("LastFrontApp"), last}, {QStringLiteral("NewFrontApp"), now}});
    // While the editor records keys, the hot keys are off only while it is in front.
    if (isEditorName(last) && m_services.deactivateKeyCombo())
        m_services.setAllHotkeysActivated(true);
    // Leaving is handled before arriving, so a change from "Qova Editor" to "Qova Editor.app" ends
    // with the hot keys off. A change from the editor to gedit switches them on above and skips
    // this branch. When deactivateKeyCombo() answers false, neither branch touches them.
    if (isEditorName(now) && m_services.deactivateKeyCombo())
        m_services.setAllHotkeysActivated(false);
}

bool QVWorkspaceEvents::activateLastProcess()
{
    if (QVAppl::TraceAppEng())
        qCInfo(lcQVAppl, "QVAppl activateLastProcess");
    // Unlike the queries above, this does not start the watcher; it passes the request on and
    // returns the watcher's answer.
    if (!m_services.watcher)
        return false;
    return m_services.watcher->activateLastApplication();
}

// Power

void QVWorkspaceEvents::registerForSleepNotifications()
{
    if (m_registeredPower)
        return;
    if (!m_services.power) {
        qCWarning(lcQVAppl,
            "QVAppl registerForSleepNotifications: no power management; sleep, wake and "
            "shut-down launchers never run");
        return;
    }
    // Set before startPower() is tried, so a later call does not repeat a failed start. Without
    // the flag a second call would connect the signals again, and one sleep would be posted twice.
    m_registeredPower = true;
    auto *power = m_services.power.get();
    // These connections are not queued, unlike the watcher's. With the power events on this
    // object's thread a handler runs inside the signal, so the sleep launchers can take their
    // holds before the sender goes on.
    connect(power, &qova::PowerEvents::aboutToSleep, this, &QVWorkspaceEvents::beforeGoToSleep);
    connect(power, &qova::PowerEvents::didWake, this, &QVWorkspaceEvents::afterWakeFromSleep);
    connect(power, &qova::PowerEvents::aboutToPowerOff, this, &QVWorkspaceEvents::beforeShutdownNotification);
    connect(power, &qova::PowerEvents::powerOffCancelled, this, &QVWorkspaceEvents::powerOffCancelled);
    if (m_services.startPower && !m_services.startPower())
        qCWarning(lcQVAppl,
            "QVAppl registerForSleepNotifications: power management cannot be reached; sleep, "
            "wake and shut-down launchers never run");
}

void QVWorkspaceEvents::beforeGoToSleep()
{
    if (QVAppl::TraceAppEng())
        qCInfo(lcQVAppl, "QVAppl beforeGoToSleep");
    // Delivered while the system waits: the sleep launchers take their holds now and release
    // them when their shortcuts have ended; the main thread goes on at once.
    post(QStringLiteral("GoToSleepNotification"));
}

void QVWorkspaceEvents::afterWakeFromSleep()
{
    if (QVAppl::TraceAppEng())
        qCInfo(lcQVAppl, "QVAppl afterWakeFromSleep");
    post(QStringLiteral("WakeFromSleepNotification"));
}

void QVWorkspaceEvents::beforeShutdownNotification()
{
    if (QVAppl::TraceAppEng())
        qCInfo(lcQVAppl, "QVAppl beforeShutdownNotification");
    // beforeShutdown() may be polling this flag in its own event loop; this handler is then called
    // from inside that loop.
    m_isShuttingDown = true;
    // logind announces the power-off before it ends the session: the launchers run now, while
    // the engine and the desktop are still whole, and hold the power-off while they run.
    runShutdownLaunchers();
}

void QVWorkspaceEvents::powerOffCancelled()
{
    if (QVAppl::TraceAppEng())
        qCInfo(lcQVAppl, "QVAppl power-off cancelled");
    // Both flags go back, or the next announced power-off would find m_shutdownLaunchersRan set
    // and post nothing.
    m_isShuttingDown = false;
    m_shutdownLaunchersRan = false;
}

void QVWorkspaceEvents::runShutdownLaunchers()
{
    if (m_shutdownLaunchersRan)
        return;
    // Set before posting, so a call that comes back here while observers run does not post again.
    // The announcement and beforeShutdown() both call this method, and whichever comes first
    // posts.
    m_shutdownLaunchersRan = true;
    post(QStringLiteral("ShutdownNotification"));
}

bool QVWorkspaceEvents::waitRunningEvents(const std::function<bool()> &done, std::chrono::milliseconds limit)
{
    // When the condition already holds, the event loop is not entered, so no other event is
    // handled before the caller goes on.
    if (done())
        return true;
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer poll;
    // The condition is looked at only on timer ticks. With kPollMsec at 100 and a limit of 500, a
    // flag set after 230 ms is noticed at about 300 ms, and an unmet condition ends the wait at
    // about 500 ms or one tick later.
    poll.setInterval(kPollMsec);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done() || clock.elapsed() >= limit.count())
            loop.quit();
    });
    poll.start();
    loop.exec();
    // Asked again because the loop ends for either reason: a condition met by the last tick counts
    // as success even though the limit has passed.
    return done();
}

void QVWorkspaceEvents::beforeShutdown()
{
    if (QVAppl::TraceAppEng())
        qCInfo(lcQVAppl, "QVAppl beforeShutdown");
    // A quit at log-out or power-off comes with logind's announcement, which may arrive just
    // after the quit request: give it a moment.
    waitRunningEvents([this] { return m_isShuttingDown; }, kPowerOffAnnounceWait);
    // The flag is read directly instead of the wait's result. A quit with no power-off announced
    // ends here after about 500 ms.
    if (!m_isShuttingDown) {
        if (QVAppl::TraceAppEng())
            qCInfo(lcQVAppl, "QVAppl beforeShutdown: no power-off under way, no shut-down launcher runs");
        return;
    }
    // If the announcement arrived during the wait above, its handler has already posted and this
    // call returns at once.
    runShutdownLaunchers();
    // Read at quit time rather than at construction: the logind instance answers with its
    // maxDelay(), the default is 5000 ms. When the limit passes, a warning is logged and the quit
    // goes on.
    const auto limit = m_services.powerOffLimit();
    if (!waitRunningEvents([this] { return !m_services.shutdownLaunchersRunning(); }, limit))
        qCWarning(lcQVAppl, "QVAppl beforeShutdown: shut-down shortcuts still run after %lld ms; quitting anyway",
            static_cast<long long>(limit.count()));
}
