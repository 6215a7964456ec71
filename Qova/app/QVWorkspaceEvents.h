#pragma once

#include "QVEngineHooks.h"

#include <PowerEvents.h>

#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace qova {
class ApplicationWatcher;
class NotificationCenter;
} // namespace qova

/// Applications, the front application and power events for the engine: turns what the desktop
/// and the system's power management report into the engine's local notifications, all posted
/// on the main thread:
/// - an application launched or quit: "AfterLaunchAppNotifcation" / "AfterTerminateAppNotifcation"
///   {"AppPathName": the executable's file name};
/// - the front application changed: "FrontAppChangedNotification" {"LastFrontApp", "NewFrontApp"}
///   (file names; the first report has an empty "LastFrontApp");
/// - the system is about to sleep: "GoToSleepNotification", delivered while the system waits, so
///   that the sleep launchers can hold it (QVLaunchersManager::Services::holdPower);
/// - the system woke: "WakeFromSleepNotification";
/// - the system is about to power off (or the user logs out): "ShutdownNotification", once per
///   announced power-off, while the system waits.
///
/// While the editor records keys ("deactivatekeycombo" on), the hot keys are off only while the
/// editor is in front: it leaving the front switches them on, it coming back switches them off.
///
/// Nothing here blocks the main thread: the quit-time wait for the shut-down launchers
/// (beforeShutdown) runs the event loop while it waits, so their shortcuts' alerts still show.
///
/// Main thread only, except holdPower().
class QVWorkspaceEvents : public QObject, public QVPowerHooks
{
    Q_OBJECT

public:
    /// How long the quit sequence waits for a power-off announcement that explains the quit.
    static constexpr std::chrono::milliseconds kPowerOffAnnounceWait {500};
    static constexpr int kPollMsec = 100;

    struct Services
    {
        /// Running and front applications (not started here: startFrontAppWatcher does it).
        /// Null: no applications are watched.
        std::shared_ptr<qova::ApplicationWatcher> watcher;
        /// The system's power notices. Null: no power events.
        std::shared_ptr<qova::PowerEvents> power;
        /// Starts listening to power management; false when it cannot be reached.
        std::function<bool()> startPower;
        /// The longest the system waits for the engine before it powers off.
        std::function<std::chrono::milliseconds()> powerOffLimit;
        /// The shut-down launchers' shortcuts still run. Default: the launchers manager's answer.
        std::function<bool()> shutdownLaunchersRunning;
        /// Whether the editor has asked for the hot keys off while it records keys, and the
        /// editor's switch of every hot key. Default: the editor link and the launchers hooks.
        std::function<bool()> deactivateKeyCombo;
        std::function<void(bool)> setAllHotkeysActivated;
        /// Where notifications are posted; the default centre when null.
        qova::NotificationCenter *center = nullptr;
    };

    explicit QVWorkspaceEvents(Services services);
    ~QVWorkspaceEvents() override;

    /// Installs the engine's instance (the X11 watcher, logind) as the power hooks, and gives
    /// the front back after the engine's alerts. Called once at engine start.
    static void installInEngine();
    /// Installs this instance as the engine's (hooks, alerts' hand-back of the front); null
    /// takes it out again.
    static void install(std::shared_ptr<QVWorkspaceEvents> events);
    /// The installed instance; null before installation.
    static std::shared_ptr<QVWorkspaceEvents> shared();
    /// A hold on the sleep or power-off under way, from the installed instance's power events;
    /// an inactive hold when there is none or the system does not wait. Any thread.
    static qova::PowerHold holdPower(qova::PowerEvent event);

    // QVPowerHooks
    void observeWorkspace() override;
    void registerForSleepNotifications() override;
    void startFrontAppWatcher() override;
    /// Waits up to kPowerOffAnnounceWait for an announced power-off; when there is one, runs the
    /// shut-down launchers unless they already ran for it, and waits for their shortcuts (at
    /// most the system's limit). Runs the event loop meanwhile.
    void beforeShutdown() override;

    /// Gives the front back to the last application other than the engine.
    bool activateLastProcess();
    /// Whether an application with that executable file name runs, by the watcher's count
    /// (a process with a listed window, or one the engine started); starts watching when it
    /// has not yet. Nothing when the desktop cannot be watched.
    std::optional<bool> isApplicationRunning(const QString &name);
    /// The executable file name of the front application (empty when none is in front) and
    /// those of the running applications, by the watcher's count; start watching when it has
    /// not yet. Nothing when the desktop cannot be watched.
    std::optional<QString> frontApplicationName();
    std::optional<QStringList> runningApplicationNames();

    /// The system announced a power-off that was not cancelled.
    bool isShuttingDown() const { return m_isShuttingDown; }
    /// The file name of an executable path ("/usr/bin/gedit" -> "gedit").
    static QString appFileName(const QString &path);
    /// Whether the file name is the editor's ("Qova Editor", also "Qova Editor.app").
    static bool isEditorName(const QString &name);

private:
    /// Starts the watcher once, its reports connected: they reach the handlers through the
    /// event loop, in the order they came, so the first report of the front application comes
    /// after the start-up sequence even when a reading of the objects started the watcher.
    void ensureWatching();
    void post(const QString &name, const QVariantMap &userInfo = {});
    void afterLaunchApp(const QString &path);
    void afterTerminateApp(const QString &path);
    void frontAppChanged(const QString &previousPath, const QString &newPath);
    void beforeGoToSleep();
    void afterWakeFromSleep();
    void beforeShutdownNotification();
    void powerOffCancelled();
    void runShutdownLaunchers();
    /// Runs the event loop until done() or the limit; answers done().
    static bool waitRunningEvents(const std::function<bool()> &done, std::chrono::milliseconds limit);

    Services m_services;
    bool m_watchStarted = false;
    bool m_watching = false;
    bool m_registeredPower = false;
    bool m_isShuttingDown = false;
    // The shut-down launchers ran for the power-off under way.
    bool m_shutdownLaunchersRan = false;
};
