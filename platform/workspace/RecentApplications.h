#pragma once

#include <QString>
#include <QStringList>

namespace qova {

/// The applications the desktop's recently-used list names.
class RecentApplications
{
public:
    /// "$XDG_DATA_HOME/recently-used.xbel" (XDG_DATA_HOME defaults to ~/.local/share).
    static QString defaultListPath();

    /// Executable paths of the applications that opened the recently used files, in the list's
    /// order, each once. An application's command is resolved through PATH; one that does not
    /// resolve is skipped with a log line. A missing list gives an empty array; a damaged one
    /// what was read before the damage, and a log line.
    static QStringList recentAppPathArray(const QString &listPath = defaultListPath());
};

} // namespace qova
