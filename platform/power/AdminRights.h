#pragma once

#include "SystemBus.h"

#include <QString>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace qova {

// The administrator route of the engine and of the actions' engine halves.
//
// What it does: canRunAsAdmin() says whether privileged steps can be authorised at all, that is
// whether polkit's authority (org.freedesktop.PolicyKit1) is running or can be started on the
// system bus. startRunAsAdmin() and stopRunAsAdmin() bracket a privileged step: one step at a
// time in the whole process (a step begun on another thread waits for the one under way to
// end), steps nested on one thread counted, and each start paired with exactly one stop.
//
// What it does not do: it never changes the process's user or group IDs and gives it no
// privilege. The privileged operation itself is a call to the system service that owns it
// (logind, NetworkManager, udisks2, ...), which asks polkit whether this user may; the bracket
// only keeps such steps from overlapping, as the callers expect.
//
// All functions may be called from any thread. canRunAsAdmin() makes a short call to the bus
// daemon (not to polkit) and waits for its answer.
class AdminRights
{
public:
    // systemBusAddress: see SystemBus (empty: $QOVA_SYSTEM_BUS_ADDRESS, else the system bus).
    explicit AdminRights(const QString &systemBusAddress = {});

    bool canRunAsAdmin() const;
    // Begins a privileged step. False, and nothing begun, when canRunAsAdmin() is false (its
    // stopRunAsAdmin() then does nothing either). Inside a step of this thread: counted, true.
    bool startRunAsAdmin();
    // Ends the innermost step of this thread. A stop without its start is logged and ignored: it
    // never ends a step of another thread.
    void stopRunAsAdmin();
    // The calling thread is inside a step.
    bool isRunningAsAdmin() const;

private:
    SystemBus m_bus;
    mutable std::mutex m_lock;
    std::condition_variable m_stepEnded;
    std::thread::id m_owner;
    int m_depth = 0;
    // Starts refused because polkit was not there, per thread: their stops are no-ops.
    std::map<std::thread::id, int> m_refused;
};

} // namespace qova
