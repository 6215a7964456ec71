#pragma once

#include <QMutex>
#include <QObject>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace qova {

// The two system events the engine may delay while its own work for them runs.
enum class PowerEvent { Sleep, PowerOff };

namespace detail {
class PowerWait;
}

// One claim on a sleep or power-off that the system is waiting for. The system goes on once
// every hold on the event is released (or destroyed) and the announcement has been delivered,
// or when the system's own limit passes, whichever comes first.
//
// Move-only; may be moved to and released on any thread. Releasing twice, or after the limit
// ended the wait, does nothing. Wrap it in a std::shared_ptr to capture it in a copyable
// functor.
class PowerHold
{
public:
    PowerHold() = default;
    ~PowerHold() { release(); }
    PowerHold(PowerHold &&other) noexcept = default;
    PowerHold &operator=(PowerHold &&other) noexcept;
    PowerHold(const PowerHold &) = delete;
    PowerHold &operator=(const PowerHold &) = delete;

    void release();
    // The system still waits on this hold: it is neither released nor past the limit.
    bool isActive() const;

private:
    friend class PowerEvents;
    explicit PowerHold(std::shared_ptr<detail::PowerWait> wait);

    std::shared_ptr<detail::PowerWait> m_wait;
};

// What the engine needs of the system's power management: a notice before the system sleeps,
// one after it wakes, and one before it powers off, the first and the last of which the engine
// can delay with holds while its sleep and power-off launchers run.
//
// The notices are emitted on the thread of the object (the main thread); an announcement's
// receivers may take holds while it is delivered, and may take more later from any thread for
// as long as the system still waits (isWaiting()). When nobody holds the event once the
// announcement has been delivered, the system goes on at once. No call here blocks.
//
// A backend reports what the system says through the protected announce...() and report...()
// functions, on the object's thread; the counting of holds, the limit and the notices are done
// here, so every backend and the test double behave alike.
class PowerEvents : public QObject
{
    Q_OBJECT

public:
    explicit PowerEvents(QObject *parent = nullptr);
    // Lets any waiting event go on.
    ~PowerEvents() override;

    // Whether the system's power management is reachable: false means no notice will come.
    virtual bool isAvailable() const = 0;

    // A power-off has been announced and not cancelled. Any thread.
    bool isPoweringOff() const { return m_poweringOff; }
    // The system waits for the engine on this event. Any thread.
    bool isWaiting(PowerEvent event) const;

    // A hold on the sleep or power-off under way; an inactive hold when the system does not
    // wait for that event (none announced, or already let go). Any thread.
    PowerHold holdSleep() { return hold(PowerEvent::Sleep); }
    PowerHold holdPowerOff() { return hold(PowerEvent::PowerOff); }
    PowerHold hold(PowerEvent event);

Q_SIGNALS:
    // The system is about to sleep; it waits for the holds taken (see above).
    void aboutToSleep();
    // The system woke from sleep. Any sleep wait still open has ended.
    void didWake();
    // The system is about to power off (or the user to log out); it waits for the holds taken.
    void aboutToPowerOff();
    // An announced power-off will not happen after all.
    void powerOffCancelled();

protected:
    // The system announces the event and waits. letGo tells the system to go on: it is called
    // exactly once, from whichever thread ends the wait, and must not call back into this
    // object. limit: how long the system waits at most (none: until every hold is released).
    void announce(PowerEvent event, std::function<void()> letGo, std::optional<std::chrono::milliseconds> limit);
    // The system has woken: ends an open sleep wait, then emits didWake().
    void reportWake();
    // The announced power-off was cancelled: ends an open power-off wait, then emits
    // powerOffCancelled().
    void reportPowerOffCancelled();
    // Ends the wait on the event now (the system went on without us).
    void endWait(PowerEvent event);

private:
    std::shared_ptr<detail::PowerWait> currentWait(PowerEvent event) const;

    mutable QMutex m_lock;
    std::shared_ptr<detail::PowerWait> m_waits[2];
    std::atomic<bool> m_poweringOff {false};
};

const char *powerEventName(PowerEvent event);

} // namespace qova
