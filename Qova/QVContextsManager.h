#pragma once

/// The engine's contexts.
class QVContextsManager
{
public:
    /// Installs the contexts store, the shortcuts' contexts and the contexts' hooks. Called once
    /// at engine start.
    static void installInEngine();
};
