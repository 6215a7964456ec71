#pragma once

/// What the editor looks at once when it starts, after its main window is up.
class QVEStartupChecks
{
public:
    /// One alert when "Preferences.plist" could not be read, naming the copy kept aside.
    static void warnDamagedPreferences();
    /// The update checker's defaults seeded from the preference, once.
    static void seedUpdateCheckDefaults();
    /// The actions the engine handed over to edit ("objecttoedit.plist") are opened; the file goes.
    static void openHandedOffActions();
    /// Hot keys that are also the desktop's own, unless the user asked not to be reminded.
    static void warnHotkeyConflicts();
};
