#include "QVRunWait.h"

#include <QVActionRunner.h>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace {
// What the stop handler and the waiting thread share; the handler may outlive neither the
// registration nor this state, which it holds by a shared pointer all the same.
struct StopState
{
    std::mutex mutex;
    std::condition_variable wake;
    bool stopped = false;
};
} // namespace

QVRunWait::Clock::time_point QVRunWait::deadlineIn(double seconds)
{
    // Ten years is "for ever" for a run and still far from the clock's range.
    constexpr double kLongest = 10.0 * 365 * 24 * 3600;
    if (!(seconds > 0)) // also catches NaN
        return Clock::now();
    seconds = std::min(seconds, kLongest);
    return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

QVRunWaitEnd QVRunWait::waitUntil(QVActionRunner &runner, Clock::time_point deadline, const std::function<bool()> &done,
    std::chrono::milliseconds conditionInterval)
{
    auto state = std::make_shared<StopState>();
    const quint64 token = runner.addStopHandler([state] {
        std::lock_guard lock(state->mutex);
        state->stopped = true;
        state->wake.notify_all();
    });
    // Without handlers the runner can only be asked, so it is asked often.
    const bool polling = token == 0;
    const auto conditionEvery = std::max(std::chrono::milliseconds(1), conditionInterval);

    QVRunWaitEnd end = QVRunWaitEnd::Deadline;
    for (;;) {
        if (done && done()) {
            end = QVRunWaitEnd::Done;
            break;
        }
        // The runner is never called with our lock held: its handlers take that lock under
        // the runner's own.
        if (polling && !runner.canGoRunning()) {
            end = QVRunWaitEnd::Stopped;
            break;
        }
        const auto now = Clock::now();
        if (now >= deadline) {
            end = QVRunWaitEnd::Deadline;
            break;
        }
        auto until = deadline;
        if (done)
            until = std::min(until, now + conditionEvery);
        if (polling)
            until = std::min(until, now + stopCheckInterval());
        std::unique_lock lock(state->mutex);
        if (state->wake.wait_until(lock, until, [&] { return state->stopped; })) {
            end = QVRunWaitEnd::Stopped;
            break;
        }
    }
    if (token)
        runner.removeStopHandler(token);
    return end;
}

QVRunWaitEnd QVRunWait::waitSeconds(QVActionRunner &runner, double seconds)
{
    return waitUntil(runner, deadlineIn(seconds));
}
