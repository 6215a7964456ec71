#pragma once

#include <ResultCodes.h>

#include <QString>
#include <QStringList>

namespace qova {

/// What the desktop offers besides files and processes: the system's version, its settings
/// program, scripts.
class SystemServices
{
public:
    /// runScript() always answers this: this system has no AppleScript.
    static constexpr int kScriptingUnavailableError = qova::kScriptingUnavailableError;

    /// Version numbers of the other platform have no meaning here. Callers only ever ask
    /// whether the minor version (bits 4 to 7) is 2 or less to pick an older way of working;
    /// this value (minor version 6) puts every such check on the current side.
    static constexpr int kSystemVersion = 0x1068;

    static int systemVersion() { return kSystemVersion; }

    /// Opens the desktop's settings page of that name ("network", "display", ...) with the
    /// desktop's settings program, started detached with the name as its only argument:
    /// systemsettings on KDE Plasma, gnome-control-center elsewhere, whichever of the two is in
    /// PATH when the desktop's own is not. A name that could be taken for a path or an option
    /// (holding "/" or "..", starting with "-") is refused. False (and a log line) when nothing
    /// was started.
    static bool openPreferencePanel(const QString &name);

    /// The settings program openPreferencePanel() would start, searched in PATH, or empty.
    static QString settingsProgram();

    /// There is no AppleScript on this system: the text is never run, and the answer is
    /// kScriptingUnavailableError (with a log line).
    static int runScript(const QString &source);
};

} // namespace qova
