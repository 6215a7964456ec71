/*
 * Passes only real changes of state on to the host, so its deactivate and activate calls stay
 * paired.
 */
#include "HotKeyHold.h"

#include "QVHostServices.h"

void HotKeyHold::take()
{
    if (m_taken)
        return;
    m_taken = true;
    QVHostServices::current()->deactivateKeyCombo();
}

void HotKeyHold::release()
{
    if (!m_taken)
        return;
    m_taken = false;
    QVHostServices::current()->activateKeyCombo();
}
