#pragma once

#include <QVDesktopHostServices.h>

#include <QCoreApplication>
#include <QObject>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <type_traits>

class QVAlertDismissal;

/// The engine's utility: what the action framework and the engine halves of the plug-ins ask of
/// the engine (installed as QVHostServices at start), and the engine's own alerts, floating
/// menus and process queries.
///
/// Alerts, menus, panels and icons need the main thread. Called from a worker thread, they are
/// queued to the main thread and the worker waits for the answer; the main thread never waits
/// for a worker in turn (its own waits run an event loop), so this cannot deadlock. Once the
/// engine is quitting, a worker's request that the main thread can no longer serve is
/// answered at once with the neutral value (AlertFirstButton for an alert).
class QVUtility : public QObject, public QVDesktopHostServices
{
    Q_OBJECT

public:
    /// The engine's utility, created on first use; the first use must be on the main thread.
    static std::shared_ptr<QVUtility> sharedUtility();

    /// A text of the engine's string table (the main bundle's "Localizable"), the key itself
    /// when the table has none.
    static QString localized(const QString &key);

    /// The alert of the engine (texts as shown): routed to the main thread, answered by the
    /// installed QVAlertService. 1, 0 or -1 for the first, second or third button.
    /// With a dismissal, the alert closes when it is dismissed (answering 1).
    int runAlertPanelWithTitle(const QString &title, const QString &message, const QString &button1,
        const QString &button2 = {}, const QString &button3 = {},
        std::shared_ptr<QVAlertDismissal> dismissal = nullptr);
    /// Keeping the engine in front while alerts are open. Nested alerts share one count; the
    /// alert window itself stays on top and is raised when it shows.
    void startShowFrontApp();
    void stopShowFrontApp();
    int frontKeepingCount() const;
    /// Gives the front back to the application that had it before the engine's alert or window
    /// (what setActivateLastProcess installed; nothing before). Main thread.
    void activateLastProcess();
    void setActivateLastProcess(std::function<void()> activate);

    /// Pops the menu up at the mouse (or the palette button under it, or the focused element)
    /// and returns when it closes. Main thread.
    void displayFloatingMenuInMainThread(QMenu *menu);

    /// How many processes of this user run an executable of that file name ("Qova").
    int numberOfProcessLaunchedWithPathName(const QString &name);
    /// Whether a process of this user runs an executable with the path's file name.
    bool isProcessLaunchedWithPath(const QString &path);

    /// From now on, requests of worker threads are answered at once with neutral values: the
    /// main thread is about to stop serving them. Wakes every waiting worker.
    void stopServingWorkers();

    // QVHostServices
    void playClicSound() override;
    QStringList recentAppPathArray() override;
    QStringList launchedAppPathArray() override;
    bool isProcessLaunchedWithPathName(const QString &name) override;
    int runScript(const QString &source) override;
    QImage iconImageForPathWithSize(const QString &path, int size) override;
    QByteArray iconDataForPathWithSize(const QString &path, int size) override;
    std::optional<QString> getDocumentOfTypesFromPath(const QStringList &types, const QString &path) override;
    std::optional<QString> getFolderFromPath(const QString &path) override;
    std::optional<QString> getApplicationFromPath(const QString &path) override;
    QFileDialog *openDocumentPanel() override;
    int runAlertPanel(const QString &title, const QString &message, const QString &button1, const QString &button2 = {},
        const QString &button3 = {}) override;
    void showNoticePanel(const QString &title, const QString &message, const QString &button) override;
    std::optional<int> runAlertPanelForRun(QVActionRunner &runner, const QString &title, const QString &message,
        const QString &button1, const QString &button2 = {}, const QString &button3 = {}) override;
    QString localizedHostString(const QString &key, const QString &defaultValue = {}) override;
    void showHelpWithSubject(const QString &subject) override;
    bool canRunAsAdmin() override;
    bool startRunAsAdmin() override;
    void stopRunAsAdmin() override;
    void displayFloatingMenu(QMenu *menu) override;
    std::optional<int> displayFloatingMenuItems(const QList<FloatingMenuItem> &items) override;
    void restoreModifierState() override;
    void resetModifierState() override;
    /// The front and running applications from the engine's workspace events (asked on the main
    /// thread); nothing before they are installed or when the desktop cannot be watched.
    std::optional<QString> frontApplicationName() override;
    std::optional<QStringList> runningApplicationNames() override;
    /// Windows and titles read from the X display of $DISPLAY on a connection of their own.
    std::optional<WindowInfo> frontWindow() override;
    std::optional<QList<WindowInfo>> openWindows() override;

    /// Runs f on the main thread and gives its result; on the main thread, runs it directly.
    /// From a worker once stopServingWorkers() was called (or without an application object),
    /// answers fallback without running f.
    template<typename F, typename R = std::invoke_result_t<F>>
    R onMainThread(F f, R fallback = R())
    {
        auto *app = QCoreApplication::instance();
        if (app && QThread::currentThread() == app->thread())
            return f();
        if (!app || m_stopped)
            return fallback;
        struct State
        {
            bool done = false;
            R value;
        };
        auto state = std::make_shared<State>();
        state->value = fallback;
        QMetaObject::invokeMethod(
            this,
            [this, state, f]() mutable {
                // Served too late: the worker has been answered already.
                if (m_stopped)
                    return;
                R value = f();
                std::lock_guard lock(m_waitMutex);
                state->value = std::move(value);
                state->done = true;
                m_waitCondition.notify_all();
            },
            Qt::QueuedConnection);
        std::unique_lock lock(m_waitMutex);
        m_waitCondition.wait(lock, [&] { return state->done || m_stopped; });
        return state->value;
    }

private:
    QVUtility();

    std::atomic<bool> m_stopped {false};
    std::mutex m_waitMutex;
    std::condition_variable m_waitCondition;
    mutable std::mutex m_frontMutex;
    int m_frontCount = 0;
    std::function<void()> m_activateLastProcess;
};
