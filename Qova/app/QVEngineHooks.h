#pragma once

#include <QVariantList>
#include <QVariantMap>
#include <memory>

// The engine parts that the start-up, the editor's commands and the quit sequence call into
// but that other classes provide (launchers, contexts, shortcuts, the tester, palettes,
// status items, power and the front application, hot keys, USB devices, KeyCue). Each part
// installs its implementation into QVEngineHooks::shared() on the main thread before
// QVAppl::finishLaunching() runs; until a part is installed, its base class answers by doing
// nothing, so the engine starts and obeys every command meanwhile.

class QVLaunchersHooks
{
public:
    virtual ~QVLaunchersHooks();
    /// The engine quits: store the next dates of the date launchers.
    virtual void terminateApp();
    /// The objects are about to be reloaded: store the next dates of the date launchers.
    virtual void saveDateLaunchersDate();
    /// Switches every hot key off (false) or on again (true).
    virtual void setAllHotkeysActivated(bool activated);
    /// The swap of a reload begins: keys the old launchers give back stay grabbed for the new
    /// ones until releaseHeldHotKeyGrabs().
    virtual void holdHotKeyGrabs();
    /// The new objects are linked and active: the held keys none of them took are given up.
    virtual void releaseHeldHotKeyGrabs();
};

class QVContextsHooks
{
public:
    virtual ~QVContextsHooks();
    /// Activates the universal context, when there is one.
    virtual void activateUniversalContext();
};

class QVShortcutsHooks
{
public:
    virtual ~QVShortcutsHooks();
    virtual void stopAllShortcuts();
};

class QVTesterHooks
{
public:
    virtual ~QVTesterHooks();
    /// Runs an action dictionary on a thread of its own and returns at once.
    virtual void runActionInThread(const QVariantMap &action);
    /// Runs {"exportedshortcuts": shortcut, "exportedactions": [actions]} on a thread of its
    /// own and returns at once.
    virtual void runShortcutInThread(const QVariantMap &payload);
};

class QVPalettesHooks
{
public:
    virtual ~QVPalettesHooks();
    virtual void setDeactivateDelay(double seconds);
};

class QVStatusItemsHooks
{
public:
    virtual ~QVStatusItemsHooks();
    virtual void verifyItems();
    /// Takes every item out of the tray (the engine quits).
    virtual void removeAllItems();
};

class QVPowerHooks
{
public:
    virtual ~QVPowerHooks();
    /// Starts following application launches and quits and the coming power-off.
    virtual void observeWorkspace();
    virtual void registerForSleepNotifications();
    virtual void startFrontAppWatcher();
    /// Last step before the engine exits: when the system powers off, run the shut-down
    /// launchers and wait for them.
    virtual void beforeShutdown();
};

class QVHotKeysHooks
{
public:
    virtual ~QVHotKeysHooks();
    virtual void installDownHotKeyHandler(bool install);
    virtual void installUpHotKeyHandler(bool install);
};

class QVUSBHooks
{
public:
    virtual ~QVUSBHooks();
    /// The device dictionaries of USB launchers whose device is not connected.
    virtual QVariantList missingDevices();
};

class QVKeyCueHooks
{
public:
    virtual ~QVKeyCueHooks();
    virtual void enableKeyCueSupport();
    virtual void disableKeyCueSupport();
};

/// The installed parts. Never null members: each starts as its do-nothing base.
struct QVEngineHooks
{
    static QVEngineHooks &shared();

    std::shared_ptr<QVLaunchersHooks> launchers = std::make_shared<QVLaunchersHooks>();
    std::shared_ptr<QVContextsHooks> contexts = std::make_shared<QVContextsHooks>();
    std::shared_ptr<QVShortcutsHooks> shortcuts = std::make_shared<QVShortcutsHooks>();
    std::shared_ptr<QVTesterHooks> tester = std::make_shared<QVTesterHooks>();
    std::shared_ptr<QVPalettesHooks> palettes = std::make_shared<QVPalettesHooks>();
    std::shared_ptr<QVStatusItemsHooks> statusItems = std::make_shared<QVStatusItemsHooks>();
    std::shared_ptr<QVPowerHooks> power = std::make_shared<QVPowerHooks>();
    std::shared_ptr<QVHotKeysHooks> hotKeys = std::make_shared<QVHotKeysHooks>();
    std::shared_ptr<QVUSBHooks> usb = std::make_shared<QVUSBHooks>();
    std::shared_ptr<QVKeyCueHooks> keyCue = std::make_shared<QVKeyCueHooks>();
};
