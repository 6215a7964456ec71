#include "DesktopApplications.h"

#include "FileKinds.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// The words of an Exec line, with its double quotes and backslash escapes undone.
QStringList execWords(const QString &line)
{
    QStringList words;
    QString word;
    bool quoted = false;
    bool inWord = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (quoted) {
            if (c == u'\\' && i + 1 < line.size()) {
                word += line.at(++i);
            } else if (c == u'"') {
                quoted = false;
            } else {
                word += c;
            }
        } else if (c == u'"') {
            quoted = true;
            inWord = true;
        } else if (c.isSpace()) {
            if (inWord)
                words << word;
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words << word;
    return words;
}

QString canonicalExecutable(const QString &path)
{
    const QFileInfo info(path);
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
        const QStringList files = dir.entryList({QStringLiteral("*.desktop")}, QDir::Files, QDir::Name);
        for (const QString &file : files) {
            const QString path = dir.filePath(file);
            if (!qova::FileKinds::isApplicationDesktopEntry(path))
                continue;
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

QString DesktopApplications::executableOfDesktopEntry(const QString &desktopFile)
{
    QStringList words = execWords(qova::FileKinds::desktopEntryValue(desktopFile, "Exec"));
    if (!words.isEmpty() && words.constFirst() == QLatin1String("env")) {
        words.removeFirst();
        while (!words.isEmpty() && words.constFirst().contains(u'=') && !words.constFirst().startsWith(u'/'))
            words.removeFirst();
    }
    if (words.isEmpty())
        return {};
    const QString program = words.constFirst();
    if (program.contains(u'/'))
        return QFileInfo(program).isAbsolute() ? canonicalExecutable(program) : QString();
    const QString found = QStandardPaths::findExecutable(program);
    return found.isEmpty() ? QString() : canonicalExecutable(found);
}

QString DesktopApplications::executableForChosenPath(const QString &path)
{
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
