#pragma once

// An action run on a thread of its own while the main thread serves its menu meanwhile, with a
// runner that records how the run ended.
#include <QVAction.h>
#include <QVActionRunner.h>

#include <QString>
#include <QTest>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace qova::test {

/// Records the end of the run: no error, or the error the action reported.
class RecordingRunner : public QVActionRunner
{
public:
    void setActionTerminatesWithoutError(const std::shared_ptr<QVAction> &) override { report(std::nullopt); }
    void setErrorWhenRunning(const QString &error, const std::shared_ptr<QVAction> &) override { report(error); }
    bool canGoRunning() override { return true; }
    bool canGoRunningAfterError(const QString &) override { return false; }
    std::atomic<bool> reported {false};
    std::optional<QString> error() const
    {
        std::lock_guard lock(m_mutex);
        return m_error;
    }

private:
    void report(const std::optional<QString> &e)
    {
        std::lock_guard lock(m_mutex);
        m_error = e;
        reported = true;
    }
    mutable std::mutex m_mutex;
    std::optional<QString> m_error;
};

/// Starts the action's run at construction; result() waits up to timeoutMs for its end.
struct ThreadedActionRun
{
    std::shared_ptr<RecordingRunner> runner = std::make_shared<RecordingRunner>();
    std::thread thread;
    int timeoutMs;

    ThreadedActionRun(const std::shared_ptr<QVAction> &action, int timeout)
        : timeoutMs(timeout)
    {
        thread = std::thread([action, r = runner] { action->runActionFromObjectInThread(r); });
    }
    ~ThreadedActionRun()
    {
        (void)QTest::qWaitFor([this] { return runner->reported.load(); }, timeoutMs);
        if (thread.joinable())
            thread.join();
    }
    ThreadedActionRun(const ThreadedActionRun &) = delete;
    ThreadedActionRun &operator=(const ThreadedActionRun &) = delete;
    std::optional<QString> result()
    {
        if (!QTest::qWaitFor([this] { return runner->reported.load(); }, timeoutMs))
            return QStringLiteral("<no report>");
        thread.join();
        return runner->error();
    }
};

} // namespace qova::test
