#pragma once

#include "PowerEvents.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>

namespace qova {

// Power events for tests: the test plays the system. It announces a sleep, a wake, a power-off
// or its cancellation when it likes, and sees whether the system still waits (isWaiting()) and
// how often it was let go on. Holds, their counting and the limit behave as with the real
// backend. While unavailable (no power management), announcements do nothing.
class FakePowerEvents : public PowerEvents
{
    Q_OBJECT

public:
    using PowerEvents::PowerEvents;

    bool isAvailable() const override { return m_available; }
    void setAvailable(bool available) { m_available = available; }
    // How long the system waits at most; none by default (it waits for every hold).
    void setLimit(std::optional<std::chrono::milliseconds> limit) { m_limit = limit; }

    // Each emits its notice before returning (on the calling thread, which should be the
    // object's).
    void announceSleep();
    void announceWake();
    void announcePowerOff();
    void cancelPowerOff();

    // How often the system was let go on after announcing this event. Any thread.
    int timesLetGo(PowerEvent event) const { return m_counts->letGo[int(event)]; }

private:
    void announceEvent(PowerEvent event);

    bool m_available = true;
    std::optional<std::chrono::milliseconds> m_limit;
    struct Counts
    {
        std::atomic<int> letGo[2] {0, 0};
    };
    // Shared with the waits, which may end on another thread after this object is gone.
    std::shared_ptr<Counts> m_counts = std::make_shared<Counts>();
};

} // namespace qova
