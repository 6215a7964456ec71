#pragma once

/// Puts the engine's actions and shortcuts stores, the runner's hooks ("stopshortcuts"), the
/// tester ("runshortcut", "runaction"), the clearing of the last-run slots at each reload and
/// the counting of the report writers as auxiliary threads in place. Called once on the main
/// thread before the objects are first read; later calls do nothing.
class QVRunnerInstall
{
public:
    static void installInEngine();
};
