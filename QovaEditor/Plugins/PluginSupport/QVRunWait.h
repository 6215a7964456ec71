#pragma once

#include <chrono>
#include <functional>

class QVActionRunner;

/// How a wait made on behalf of a run ended.
enum class QVRunWaitEnd { Done, Deadline, Stopped };

/// Waiting inside an engine half's run: until a condition holds, a deadline passes, or the run
/// is told to stop, whichever comes first.
///
/// The wait sleeps on a condition variable that the runner's stop handler wakes, so a stop ends
/// it at once and the deadline is kept exactly. A runner that calls no stop handlers (its
/// addStopHandler() answers 0) is asked canGoRunning() every stopCheckInterval() instead.
class QVRunWait
{
public:
    using Clock = std::chrono::steady_clock;

    /// How often a runner without stop handlers is asked canGoRunning().
    static constexpr std::chrono::milliseconds stopCheckInterval() { return std::chrono::milliseconds(20); }

    /// Waits until done() holds (when given), the deadline passes or the run stops. done() is
    /// asked at once and then every conditionInterval; it is asked before the stop is looked at,
    /// so a condition that already holds wins over a stop.
    static QVRunWaitEnd waitUntil(QVActionRunner &runner, Clock::time_point deadline,
        const std::function<bool()> &done = {}, std::chrono::milliseconds conditionInterval = stopCheckInterval());

    /// Waits for a number of seconds (negative and not-a-number count as 0) or until the run stops.
    static QVRunWaitEnd waitSeconds(QVActionRunner &runner, double seconds);

    /// The deadline seconds from now, clamped so that huge values do not overflow the clock.
    static Clock::time_point deadlineIn(double seconds);
};
