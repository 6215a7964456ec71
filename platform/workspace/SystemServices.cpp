/*
 * Bridges to the desktop's settings program and answers script requests without running them.
 * openPreferencePanel() checks the page name, asks settingsProgram() for an executable and starts
 * it detached, so true only means that the program started.
 */
#include "SystemServices.h"

#include "WorkspaceLog.h"

#include <QProcess>
#include <QStandardPaths>

namespace qova {

QString SystemServices::settingsProgram()
{
    const QString gnome = QStringLiteral("gnome-control-center");
    const QString kde = QStringLiteral("systemsettings");
    // The variable is a colon-separated list: "ubuntu:GNOME" gives two entries, and KDE must match
    // one whole entry.
    const QStringList desktops
        = qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    const bool isKde = desktops.contains(QLatin1String("KDE"), Qt::CaseInsensitive);
    // The desktop decides only the order; the other program remains the fallback.
    const QStringList order = isKde ? QStringList {kde, gnome} : QStringList {gnome, kde};
    for (const QString &program : order) {
        const QString found = QStandardPaths::findExecutable(program);
        if (!found.isEmpty())
            return found;
    }
    return {};
}

bool SystemServices::openPreferencePanel(const QString &name)
{
    // The name becomes an argument of the program, where a leading "-" would read as an option.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1String(".."))
        || name.startsWith(QLatin1Char('-'))) {
        qCInfo(lcWorkspace) << "openPreferencePanel: refused settings page name" << name;
        return false;
    }
    const QString program = settingsProgram();
    if (program.isEmpty()) {
        qCInfo(lcWorkspace) << "openPreferencePanel: no settings program (gnome-control-center, systemsettings) for"
                            << name;
        return false;
    }
    if (!QProcess::startDetached(program, {name})) {
        qCInfo(lcWorkspace) << "openPreferencePanel: cannot start" << program << name;
        return false;
    }
    return true;
}

int SystemServices::runScript(const QString &source)
{
    // Only the script's length is logged, not its text.
    qCInfo(lcWorkspace) << "runScript: AppleScript is not available on this system; script of" << source.size()
                        << "characters not run";
    return kScriptingUnavailableError;
}

} // namespace qova
