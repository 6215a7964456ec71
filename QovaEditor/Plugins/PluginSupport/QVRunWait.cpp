#include "QVRunWait.h"

#include <QVActionRunner.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <mutex>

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
    // A private condition variable that nobody notifies: wait_until keeps the deadline exact
    // and the intervals bound how late a stop or the condition is seen.
    std::mutex mutex;
    std::condition_variable wake;
    const auto stopEvery = stopCheckInterval();
    const auto conditionEvery = std::max(stopEvery, conditionInterval);
    auto nextCondition = Clock::now();
    std::unique_lock lock(mutex);
    for (;;) {
        auto now = Clock::now();
        if (done && now >= nextCondition) {
            if (done())
                return QVRunWaitEnd::Done;
            now = Clock::now();
            nextCondition = now + conditionEvery;
        }
        if (!runner.canGoRunning())
            return QVRunWaitEnd::Stopped;
        if (now >= deadline)
            return QVRunWaitEnd::Deadline;
        wake.wait_until(lock, std::min(deadline, now + stopEvery));
    }
}

QVRunWaitEnd QVRunWait::waitSeconds(QVActionRunner &runner, double seconds)
{
    return waitUntil(runner, deadlineIn(seconds));
}
