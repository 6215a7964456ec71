/*
 * Supplies the shared table of hooks and the default bodies its entries start with. Callers can go
 * through the table with no check for an installed part, and a part overrides just the methods it
 * needs.
 */
#include "QVEngineHooks.h"

QVEngineHooks &QVEngineHooks::shared()
{
    // Built at the first call, with every member already pointing at its base object. Only this
    // construction is guarded by C++; replacing a member later takes no lock.
    static QVEngineHooks hooks;
    return hooks;
}

// Defined out of line, like the other hook destructors, so GCC and Clang emit the class's vtable
// in this file only.
QVLaunchersHooks::~QVLaunchersHooks() = default;
void QVLaunchersHooks::terminateApp()
{
}
void QVLaunchersHooks::saveDateLaunchersDate()
{
}
void QVLaunchersHooks::setAllHotkeysActivated(bool)
{
}
void QVLaunchersHooks::holdHotKeyGrabs()
{
}
void QVLaunchersHooks::releaseHeldHotKeyGrabs()
{
}

QVContextsHooks::~QVContextsHooks() = default;
void QVContextsHooks::activateUniversalContext()
{
}

QVShortcutsHooks::~QVShortcutsHooks() = default;
void QVShortcutsHooks::stopAllShortcuts()
{
}

QVTesterHooks::~QVTesterHooks() = default;
void QVTesterHooks::runActionInThread(const QVariantMap &)
{
}
void QVTesterHooks::runShortcutInThread(const QVariantMap &)
{
}

QVPalettesHooks::~QVPalettesHooks() = default;
void QVPalettesHooks::setDeactivateDelay(double)
{
}

QVStatusItemsHooks::~QVStatusItemsHooks() = default;
void QVStatusItemsHooks::verifyItems()
{
}
void QVStatusItemsHooks::removeAllItems()
{
}

QVPowerHooks::~QVPowerHooks() = default;
void QVPowerHooks::observeWorkspace()
{
}
void QVPowerHooks::registerForSleepNotifications()
{
}
void QVPowerHooks::startFrontAppWatcher()
{
}
void QVPowerHooks::beforeShutdown()
{
}

QVHotKeysHooks::~QVHotKeysHooks() = default;
void QVHotKeysHooks::installDownHotKeyHandler(bool)
{
}
void QVHotKeysHooks::installUpHotKeyHandler(bool)
{
}

QVUSBHooks::~QVUSBHooks() = default;
QVariantList QVUSBHooks::missingDevices()
{
    // An empty list reads as no device missing.
    return {};
}

QVKeyCueHooks::~QVKeyCueHooks() = default;
void QVKeyCueHooks::enableKeyCueSupport()
{
}
void QVKeyCueHooks::disableKeyCueSupport()
{
}
