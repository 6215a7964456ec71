/*
 * Turns a test's calls into the base class's announcements and reports, counting each time a wait
 * is let go.
 */
#include "FakePowerEvents.h"

namespace qova {

void FakePowerEvents::announceEvent(PowerEvent event)
{
    if (!m_available)
        return;
    announce(
        event, [counts = m_counts, event] { ++counts->letGo[int(event)]; }, m_limit);
}

void FakePowerEvents::announceSleep()
{
    announceEvent(PowerEvent::Sleep);
}

void FakePowerEvents::announceWake()
{
    if (m_available)
        reportWake();
}

void FakePowerEvents::announcePowerOff()
{
    announceEvent(PowerEvent::PowerOff);
}

void FakePowerEvents::cancelPowerOff()
{
    // Without an announced power-off, nothing is emitted, as in the logind backend.
    if (m_available && isPoweringOff())
        reportPowerOffCancelled();
}

} // namespace qova
