#pragma once

namespace qova {

// Result codes that more than one layer answers, so that every place gives the same one.

/// There is no AppleScript on this system: a script is never run, and whoever is asked to run
/// one (the workspace's script runner, the host services of either program) answers this.
inline constexpr int kScriptingUnavailableError = -1753;

} // namespace qova
