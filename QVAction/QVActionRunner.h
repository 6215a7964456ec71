#pragma once

#include "QVActionExport.h"

#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

class QVAction;

/// What runs an action in the engine: a running shortcut or the tester. An action's run ends
/// with exactly one report to its runner. A runner object may stand for one run only, so a
/// late report from a run that timed out never reaches a later run of the same action.
///
/// Stopping. A run is told to stop when its shortcut is stopped (a second trigger,
/// "stopshortcuts", the tester's stop) and when its runner gives up waiting for it (time-out).
/// From then on canGoRunning() answers false, waitForStop() returns true and every stop handler
/// has been called once. An action whose work can block (a child process, a pause) watches
/// for it in one of two ways:
///   - waitForStop(timeout) instead of sleeping (a pause ends early when the run stops);
///   - addStopHandler(f) around a blocking step: f ends the step from outside (for a child
///     process: signal its process group), and removeStopHandler() after the step.
/// Stop handlers run on the thread that stops the run, under the runner's lock: they must be
/// short and must not call back into the runner. A handler added to a run that is stopping
/// already is called at once, before addStopHandler() returns. Once removeStopHandler() has
/// returned, the handler is not running and will never be called.
///
/// The defaults below are for runners that never stop an action (an action run alone from a
/// menu): no handler is ever called and waitForStop() just waits.
class QVACTION_EXPORT QVActionRunner
{
public:
    using StopHandler = std::function<void()>;

    virtual ~QVActionRunner();

    virtual void setActionTerminatesWithoutError(const std::shared_ptr<QVAction> &action) = 0;
    virtual void setErrorWhenRunning(const QString &error, const std::shared_ptr<QVAction> &action) = 0;
    /// False once the run is being stopped: the action does no further step.
    virtual bool canGoRunning() = 0;
    /// Asked after a failed step: true to go on with the next step, false to stop.
    virtual bool canGoRunningAfterError(const QString &error) = 0;

    /// Registers a handler called once when the run is told to stop; answers a token for
    /// removeStopHandler() (0 when the runner never calls handlers).
    virtual quint64 addStopHandler(StopHandler handler)
    {
        (void)handler;
        return 0;
    }
    /// Unregisters a handler; when this returns the handler is not running and never will.
    virtual void removeStopHandler(quint64 token) { (void)token; }
    /// Waits until the run is told to stop or the timeout has passed; true when it was told
    /// to stop.
    virtual bool waitForStop(std::chrono::milliseconds timeout)
    {
        if (!canGoRunning())
            return true;
        std::this_thread::sleep_for(timeout);
        return !canGoRunning();
    }
};
