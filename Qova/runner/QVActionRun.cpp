#include "QVActionRun.h"

#include "QVActionThreads.h"
#include "QVRunnerLog.h"

#include <QVAction.h>

#include <system_error>

QVActionRun::QVActionRun(std::shared_ptr<QVAction> action, Owner owner)
    : m_action(std::move(action))
    , m_owner(std::move(owner))
{
}

QVActionRun::~QVActionRun() = default;

bool QVActionRun::start()
{
    try {
        QVActionThreads::shared().start(
            [action = m_action, self = shared_from_this()] { action->runActionFromObjectInThread(self); });
        return true;
    } catch (const std::system_error &e) {
        qCWarning(
            lcQVShortcut, "QVShortcut: no thread for the action '%s': %s", qPrintable(m_action->nameValue()), e.what());
        std::lock_guard lock(m_mutex);
        m_reported = true;
        m_error = QStringLiteral("no thread could be started (%1)").arg(QString::fromLocal8Bit(e.what()));
        return false;
    }
}

QVActionRun::Outcome QVActionRun::waitForReport(std::optional<Clock::time_point> deadline)
{
    std::unique_lock lock(m_mutex);
    bool timedOut = false;
    if (deadline)
        timedOut = !m_changed.wait_until(lock, *deadline, [this] { return m_reported; });
    else
        m_changed.wait(lock, [this] { return m_reported; });
    if (timedOut) {
        // Given up, not stopped: the action runs on; what it reports now is only logged.
        m_abandoned = true;
        return m_stopped ? Outcome::Stopped : Outcome::TimedOut;
    }
    if (m_reportedAfterStop)
        return Outcome::Stopped;
    return m_error ? Outcome::Failed : Outcome::Succeeded;
}

bool QVActionRun::isUnderWay() const
{
    std::lock_guard lock(m_mutex);
    return !m_reported;
}

QString QVActionRun::errorText() const
{
    std::lock_guard lock(m_mutex);
    return m_error.value_or(QString());
}

void QVActionRun::stop()
{
    if (m_stopped)
        return;
    {
        // The handlers run before the action is woken, and the flag is set under their lock: an
        // action that sees the run stopped and removes its handler (its step over) waits until
        // the handler has been called.
        std::lock_guard lock(m_handlersMutex);
        if (m_stopped.exchange(true))
            return;
        for (auto &[token, handler] : m_stopHandlers) {
            try {
                handler();
            } catch (...) {
                qCWarning(lcQVShortcut, "QVShortcut: a stop handler of the action '%s' threw; ignored",
                    qPrintable(m_action->nameValue()));
            }
        }
        m_stopHandlers.clear();
    }
    // Wakes a waitForStop() of the action.
    std::lock_guard lock(m_mutex);
    m_changed.notify_all();
}

bool QVActionRun::isStopped() const
{
    return m_stopped;
}

void QVActionRun::setActionTerminatesWithoutError(const std::shared_ptr<QVAction> &action)
{
    report(action, std::nullopt);
}

void QVActionRun::setErrorWhenRunning(const QString &error, const std::shared_ptr<QVAction> &action)
{
    report(action, error);
}

void QVActionRun::report(const std::shared_ptr<QVAction> &action, std::optional<QString> error)
{
    if (action != m_action) {
        qCWarning(lcQVShortcut, "QVShortcut: a report from '%s' for the run of '%s' was ignored",
            action ? qPrintable(action->nameValue()) : "no action", qPrintable(m_action->nameValue()));
        return;
    }
    std::lock_guard lock(m_mutex);
    if (m_reported) {
        qCWarning(lcQVShortcut, "QVShortcut: the action '%s' reported twice for one run; the second report was ignored",
            qPrintable(m_action->nameValue()));
        return;
    }
    if (m_abandoned)
        qCInfo(lcQVShortcut, "QVShortcut: late report of the action '%s' after its time limit: %s; ignored",
            qPrintable(m_action->nameValue()), error ? qPrintable(*error) : "no error");
    m_reported = true;
    m_reportedAfterStop = m_stopped;
    m_error = std::move(error);
    m_changed.notify_all();
}

bool QVActionRun::canGoRunning()
{
    if (m_stopped)
        return false;
    {
        // A run given up at its time limit is no longer the owner's: the owner has moved on (or
        // ended), and only an explicit stop() ends the action now.
        std::lock_guard lock(m_mutex);
        if (m_abandoned)
            return true;
    }
    return !m_owner.canGoRunning || m_owner.canGoRunning();
}

bool QVActionRun::canGoRunningAfterError(const QString &error)
{
    // A run that is over (stopped, given up at its time limit) asks nobody: its shortcut has
    // moved on, and an answer would act on whatever it does now. The action goes no further.
    if (m_stopped)
        return false;
    {
        std::lock_guard lock(m_mutex);
        if (m_abandoned) {
            qCInfo(lcQVShortcut, "QVShortcut: the action '%s' failed after its time limit: %s; it goes no further",
                qPrintable(m_action->nameValue()), qPrintable(error));
            return false;
        }
    }
    const bool goOn = m_owner.canGoRunningAfterError ? m_owner.canGoRunningAfterError(error) : false;
    if (!goOn)
        stop();
    return goOn;
}

quint64 QVActionRun::addStopHandler(StopHandler handler)
{
    if (!handler)
        return 0;
    std::lock_guard lock(m_handlersMutex);
    if (m_stopped) {
        handler();
        return 0;
    }
    const quint64 token = m_nextToken++;
    m_stopHandlers.emplace(token, std::move(handler));
    return token;
}

void QVActionRun::removeStopHandler(quint64 token)
{
    std::lock_guard lock(m_handlersMutex);
    m_stopHandlers.erase(token);
}

bool QVActionRun::waitForStop(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    const auto deadline = Clock::now() + timeout;
    // The owner's flag has no condition of its own: it is looked at when the run is woken
    // (stop() wakes it) and at the deadline.
    m_changed.wait_until(lock, deadline, [this] { return m_stopped.load(); });
    lock.unlock();
    return !canGoRunning();
}
