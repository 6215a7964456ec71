#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

/// The applications the desktop's entries (".desktop" files of the XDG "applications" folders)
/// describe, found by the executable they start: where the launcher and context editors name
/// an application and show its icon.
///
/// An application is its executable; launchers and contexts store the executable's file name,
/// which the engine compares with the file name of each running program.
class DesktopApplications
{
public:
    struct Entry
    {
        QString name;
        QString desktopFile;
        /// The executable's canonical path (symbolic links resolved).
        QString executable;
    };

    /// Reads the entries of the folders (default: "applications" in each XDG data folder).
    explicit DesktopApplications(const QStringList &folders = defaultFolders());
    static QStringList defaultFolders();

    /// The entry that starts exactly this executable (compared by canonical path).
    std::optional<Entry> entryForExecutable(const QString &path) const;
    /// The name the desktop gives the executable, else its file name.
    QString displayNameForPath(const QString &path) const;

    /// The program a desktop entry's Exec line starts, as written ("env VAR=value" prefixes
    /// skipped), empty when the entry has no Exec.
    static QString programOfDesktopEntry(const QString &desktopFile);
    /// The canonical path of the program a desktop entry's Exec line starts (looked up in PATH
    /// when it names no folder; "env VAR=value" prefixes skipped), empty when there is none.
    static QString executableOfDesktopEntry(const QString &desktopFile);
    /// A chosen file as an application: a desktop entry gives its executable, an executable file
    /// its canonical path; empty for anything else.
    static QString executableForChosenPath(const QString &path);
    /// The stored name of the application an entry of Type Application starts: the file name of
    /// its canonical executable (links such as Debian's alternatives resolved), else of the
    /// program as written when it is not installed here; empty for other files.
    static QString applicationNameOfDesktopEntry(const QString &desktopFile);
    /// The stored name of an application: the executable's file name.
    static QString applicationNameForPath(const QString &path);

private:
    QHash<QString, Entry> m_byExecutable;
};
