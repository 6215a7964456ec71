#pragma once

#include "PowerEvents.h"
#include "SystemBus.h"

#include <QString>
#include <atomic>
#include <chrono>
#include <memory>

class QDBusPendingCallWatcher;

namespace qova {

// Power events from systemd-logind on the system bus.
//
// logind announces a sleep with the Manager's PrepareForSleep(true) signal and a power-off (or
// reboot) with PrepareForShutdown(true); it waits for the programs that hold a "delay"
// inhibitor (a file descriptor it hands out from Inhibit()) until they close it, or until its
// InhibitDelayMaxSec passes. A delay inhibitor only counts when it is held before the signal,
// so this backend takes one for sleep and one for shutdown at start, and takes a new one after
// each wake (PrepareForSleep(false)) and after a cancelled power-off (PrepareForShutdown(false)).
// It closes an inhibitor when the event's last hold is released, or when InhibitDelayMaxSec
// has passed, whichever comes first.
//
// Every call to logind is asynchronous: nothing here blocks the thread the object lives on.
// Signals are only accepted from the owner of the name org.freedesktop.login1. Without a system
// bus, or without logind on it, a log line says so and no notice ever comes.
class LogindPowerEvents : public PowerEvents
{
    Q_OBJECT

public:
    // systemBusAddress: see SystemBus (empty: $QOVA_SYSTEM_BUS_ADDRESS, else the system bus).
    explicit LogindPowerEvents(const QString &systemBusAddress = {}, QObject *parent = nullptr);
    ~LogindPowerEvents() override;

    // Connects to the bus, follows logind's signals and asks for the two delay inhibitors;
    // returns at once. False (logged) when the bus cannot be reached. logind's absence is found,
    // and logged, when its answer comes.
    bool start();

    // logind answered with an inhibitor at least once.
    bool isAvailable() const override { return m_available; }
    // The bound on a wait: logind's InhibitDelayMaxSec once read, 5 s until then.
    std::chrono::milliseconds maxDelay() const { return m_maxDelay; }
    // A delay inhibitor of this kind is held now. Any thread.
    bool holdsInhibitor(PowerEvent event) const;

private Q_SLOTS:
    void onPrepareForSleep(bool starting);
    void onPrepareForShutdown(bool starting);

private:
    struct Inhibitor;

    void takeInhibitor(PowerEvent event);
    void inhibitorAnswered(PowerEvent event, QDBusPendingCallWatcher *watcher);
    void readMaxDelay();
    void beginEvent(PowerEvent event);
    void endEvent(PowerEvent event);

    SystemBus m_bus;
    std::shared_ptr<Inhibitor> m_inhibitors[2];
    std::atomic<bool> m_available {false};
    std::chrono::milliseconds m_maxDelay {5000};
    bool m_reportedMissing = false;
    bool m_started = false;
};

} // namespace qova
