#pragma once

/// Applications, the front application and power events for the engine.
class QVWorkspaceEvents
{
public:
    /// Installs the power and front-application hooks. Called once at engine start.
    static void installInEngine();
};
