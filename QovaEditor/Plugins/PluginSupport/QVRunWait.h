#pragma once

#include <chrono>
#include <functional>

class QVActionRunner;

/// How a wait made on behalf of a run ended.
enum class QVRunWaitEnd { Done, Deadline, Stopped };

/// Waiting inside an engine half's run: until a condition holds, a deadline passes, or the
/// runner says the run must stop, whichever comes first.
///
/// The deadline is kept exactly (the wait ends at it, not after a count of naps). The stop is
/// learnt from the runner's canGoRunning(), which the runner contract offers as a question, not
/// as an event: it is asked again every stopCheckInterval(), so a stop ends the wait within that
/// interval. This is the one place to change when runners can signal a stop.
class QVRunWait
{
public:
    using Clock = std::chrono::steady_clock;

    /// How often canGoRunning() and the condition are asked while waiting.
    static constexpr std::chrono::milliseconds stopCheckInterval() { return std::chrono::milliseconds(20); }

    /// Waits until done() holds (when given), the deadline passes or the run stops. done() is
    /// asked every conditionInterval (at least stopCheckInterval()), first at once; it is asked
    /// before the runner, so a condition that already holds wins over a stop.
    static QVRunWaitEnd waitUntil(QVActionRunner &runner, Clock::time_point deadline,
        const std::function<bool()> &done = {}, std::chrono::milliseconds conditionInterval = stopCheckInterval());

    /// Waits for a number of seconds (negative counts as 0, not-a-number too) or until the run stops.
    static QVRunWaitEnd waitSeconds(QVActionRunner &runner, double seconds);

    /// The deadline seconds from now, clamped so that huge values do not overflow the clock.
    static Clock::time_point deadlineIn(double seconds);
};
