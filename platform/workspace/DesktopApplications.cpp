/*
 * Indexes desktop entries by the executable they start and derives application names from entries
 * and paths. The constructor reads the folders once into m_byExecutable, and later lookups use
 * that map without reading the entries again. Keys are canonical paths, so
 * executableOfDesktopEntry and entryForExecutable both resolve symbolic links before they meet in
 * the map. The static methods need no map: programOfDesktopEntry picks the word from the command
 * line, executableOfDesktopEntry finds it on disk, and applicationNameOfDesktopEntry reduces it to
 * a file name.
 */
#include "DesktopApplications.h"

#include "DesktopExec.h"
#include "FileKinds.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

QString canonicalExecutable(const QString &path)
{
    const QFileInfo info(path);
    // Folders usually have the execute permission as well, hence the test for a file. Both tests
    // follow symbolic links, so a dangling link gives an empty string.
    if (!info.isFile() || !info.isExecutable())
        return {};
    return info.canonicalFilePath();
}

} // namespace

QStringList DesktopApplications::defaultFolders()
{
    QStringList folders;
    for (const QString &data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        folders << QDir(data).filePath(QStringLiteral("applications"));
    return folders;
}

DesktopApplications::DesktopApplications(const QStringList &folders)
{
    // Earlier folders win, as the desktop reads them.
    for (const QString &folder : folders) {
        const QDir dir(folder);
        // Sorted by name, so the winner between two entries of one folder that start the same
        // executable is stable: a.desktop beats b.desktop.
        const QStringList files = dir.entryList({QStringLiteral("*.desktop")}, QDir::Files, QDir::Name);
        for (const QString &file : files) {
            const QString path = dir.filePath(file);
            if (!qova::FileKinds::isApplicationDesktopEntry(path))
                continue;
            // Skipped before its executable is recorded, so a hidden entry does not keep out a
            // visible one read later for the same program.
            if (qova::FileKinds::desktopEntryValue(path, "NoDisplay")
                    .compare(QLatin1String("true"), Qt::CaseInsensitive)
                == 0)
                continue;
            const QString executable = executableOfDesktopEntry(path);
            const QString name = qova::FileKinds::desktopEntryValue(path, "Name");
            if (executable.isEmpty() || name.isEmpty() || m_byExecutable.contains(executable))
                continue;
            m_byExecutable.insert(executable, Entry {name, path, executable});
        }
    }
}

std::optional<DesktopApplications::Entry> DesktopApplications::entryForExecutable(const QString &path) const
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    // The canonical path is empty for a file that does not exist. The path as given can then still
    // match an entry whose executable was removed after the folders were read.
    const auto found = m_byExecutable.constFind(canonical.isEmpty() ? path : canonical);
    if (found == m_byExecutable.constEnd())
        return std::nullopt;
    return *found;
}

QString DesktopApplications::displayNameForPath(const QString &path) const
{
    if (const auto entry = entryForExecutable(path))
        return entry->name;
    return QFileInfo(path).fileName();
}

QString DesktopApplications::programOfDesktopEntry(const QString &desktopFile)
{
    QStringList words = qova::DesktopExec::split(qova::FileKinds::desktopEntryValue(desktopFile, "Exec"));
    // "env VAR=value program ...": the program is the first word that is no assignment.
    if (!words.isEmpty() && QFileInfo(words.constFirst()).fileName() == QLatin1String("env")) {
        words.removeFirst();
        while (!words.isEmpty() && words.constFirst().contains(u'=') && !words.constFirst().startsWith(u'/'))
            words.removeFirst();
    }
    return words.isEmpty() ? QString() : words.constFirst();
}

QString DesktopApplications::executableOfDesktopEntry(const QString &desktopFile)
{
    const QString program = programOfDesktopEntry(desktopFile);
    if (program.isEmpty())
        return {};
    // A path relative to some folder, such as "bin/foo", has no known base and gives nothing; a
    // bare name is looked up in PATH.
    if (program.contains(u'/'))
        return QFileInfo(program).isAbsolute() ? canonicalExecutable(program) : QString();
    const QString found = QStandardPaths::findExecutable(program);
    return found.isEmpty() ? QString() : canonicalExecutable(found);
}

QString DesktopApplications::applicationNameOfDesktopEntry(const QString &desktopFile)
{
    if (!qova::FileKinds::isApplicationDesktopEntry(desktopFile))
        return {};
    // The link is resolved before the name is taken: an entry that runs "editor", a link to
    // "nano", is named "nano", but "editor" where the program cannot be found.
    const QString executable = executableOfDesktopEntry(desktopFile);
    if (!executable.isEmpty())
        return applicationNameForPath(executable);
    // A program not installed here still names its application as the entry writes it.
    const QString program = programOfDesktopEntry(desktopFile);
    return program.isEmpty() ? QString() : applicationNameForPath(program);
}

QString DesktopApplications::executableForChosenPath(const QString &path)
{
    // An application entry whose program cannot be found gives an empty string; the entry file
    // itself is not tried as an executable.
    if (path.endsWith(QLatin1String(".desktop")) && qova::FileKinds::isApplicationDesktopEntry(path))
        return executableOfDesktopEntry(path);
    return canonicalExecutable(path);
}

QString DesktopApplications::applicationNameForPath(const QString &path)
{
    QString name = QFileInfo(path).fileName();
    // Names stored by the other platform's files carry no ".app"; neither do ours.
    if (name.endsWith(QLatin1String(".app")))
        name.chop(4);
    return name;
}
