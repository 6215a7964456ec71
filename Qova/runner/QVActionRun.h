#pragma once

#include <QVActionRunner.h>

#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

class QVAction;

/// One run of one action: the runner object that the action's thread reports to.
///
/// Each run has its own object, so a report can only complete the run it belongs to: the late
/// report of a run that timed out reaches its own (abandoned) object and is dropped, whatever
/// runs of the same action come after it. The object lives as long as the action's thread or
/// the waiting side holds it.
///
/// The owner answers canGoRunning() and canGoRunningAfterError() for the run (the shortcut or
/// the tester); the run itself answers false from the moment it is stopped.
///
/// A time limit is not a stop: the waiting side gives up on the run, which goes on to its end
/// and whose report is then dropped. Only stop() (a second trigger, "stopshortcuts", a stop
/// result) ends the action's work; a run that ends after it was stopped ends as Stopped, not as
/// a failure.
class QVActionRun : public QVActionRunner, public std::enable_shared_from_this<QVActionRun>
{
public:
    using Clock = std::chrono::steady_clock;

    struct Owner
    {
        /// Whether the run that this action belongs to may go on.
        std::function<bool()> canGoRunning;
        /// The action asks after a failed step; false stops the action.
        std::function<bool(const QString &)> canGoRunningAfterError;
    };

    /// How the wait for the action ended: its own report, no report by the deadline, or a report
    /// (or no report by the deadline) after the run was stopped on purpose.
    enum class Outcome { Succeeded, Failed, TimedOut, Stopped };

    QVActionRun(std::shared_ptr<QVAction> action, Owner owner);
    ~QVActionRun() override;

    const std::shared_ptr<QVAction> &action() const { return m_action; }

    /// Starts the action's thread, which keeps the action and this object alive until it ends.
    /// False (with a log line) when no thread can be started: the run then counts as failed.
    bool start();
    /// Waits for the report until the deadline (none: without limit). At the deadline the run is
    /// given up, not stopped: the action goes on and its late report is dropped.
    Outcome waitForReport(std::optional<Clock::time_point> deadline);
    /// The action has not reported yet.
    bool isUnderWay() const;
    /// The error text of a failed run.
    QString errorText() const;
    /// Tells the action to stop: canGoRunning() answers false and the stop handlers run.
    void stop();
    bool isStopped() const;

    // QVActionRunner
    void setActionTerminatesWithoutError(const std::shared_ptr<QVAction> &action) override;
    void setErrorWhenRunning(const QString &error, const std::shared_ptr<QVAction> &action) override;
    bool canGoRunning() override;
    bool canGoRunningAfterError(const QString &error) override;
    quint64 addStopHandler(StopHandler handler) override;
    void removeStopHandler(quint64 token) override;
    bool waitForStop(std::chrono::milliseconds timeout) override;

private:
    void report(const std::shared_ptr<QVAction> &action, std::optional<QString> error);

    const std::shared_ptr<QVAction> m_action;
    const Owner m_owner;

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_reported = false;
    bool m_abandoned = false;
    bool m_reportedAfterStop = false;
    std::optional<QString> m_error;
    std::atomic<bool> m_stopped {false};

    // Handlers have a lock of their own, so that a handler may still ask canGoRunning().
    std::mutex m_handlersMutex;
    std::map<quint64, StopHandler> m_stopHandlers;
    quint64 m_nextToken = 1;
};
