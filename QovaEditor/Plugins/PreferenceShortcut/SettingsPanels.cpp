/*
 * Finds the desktop entries that count as settings panels and answers questions about them.
 * applicationFolders() gives the folders in precedence order, scan() turns them into a sorted list
 * with one panel per id, and panelWithId() and canOpen() work on that result. Nothing is cached
 * here: scan() reads the files again at each call.
 */
#include "SettingsPanels.h"

#include "FileKinds.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QLocale>
#include <QSet>
#include <algorithm>

using qova::FileKinds;

namespace {

QString entryValue(const QString &path, const char *key)
{
    return FileKinds::desktopEntryValue(path, QByteArray(key));
}

bool isTrue(const QString &value)
{
    // The comparison is case-sensitive, so "True" or "1" does not count as true.
    return value.trimmed() == QLatin1String("true");
}

// "Name[de_DE]", then "Name[de]", then "Name".
QString localizedName(const QString &path)
{
    const QString locale = QLocale().name();
    for (const QString &suffix :
        {QStringLiteral("[%1]").arg(locale), QStringLiteral("[%1]").arg(locale.section(u'_', 0, 0))}) {
        const QString name = FileKinds::desktopEntryValue(path, QStringLiteral("Name%1").arg(suffix).toUtf8());
        if (!name.isEmpty())
            return name;
    }
    return entryValue(path, "Name");
}

bool inSettingsCategory(const QString &path)
{
    const QStringList categories = entryValue(path, "Categories").split(u';', Qt::SkipEmptyParts);
    // Whole list items are compared: "Qt;Settings;" matches, while "X-Settings;" does not.
    return categories.contains(QLatin1String("Settings"));
}

bool isExecutableFile(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

} // namespace

QStringList SettingsPanels::applicationFolders()
{
    QString home = qEnvironmentVariable("XDG_DATA_HOME");
    // A variable that is set but empty is treated like an unset one.
    if (home.isEmpty())
        home = QDir::homePath() + QStringLiteral("/.local/share");
    QString dirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dirs.isEmpty())
        dirs = QStringLiteral("/usr/local/share:/usr/share");
    QStringList folders {home + QStringLiteral("/applications")};
    for (const QString &dir : dirs.split(u':', Qt::SkipEmptyParts))
        folders << dir + QStringLiteral("/applications");
    return folders;
}

QList<SettingsPanels::Panel> SettingsPanels::scan(const QStringList &folders)
{
    QSet<QString> seen;
    QList<Panel> panels;
    for (const QString &folder : folders) {
        const QDir root(folder);
        if (!root.exists())
            continue;
        QStringList files;
        QDirIterator it(folder, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
        // QDirIterator promises no order, and two files of one folder can share an id:
        // "kde-foo.desktop" and "kde/foo.desktop" both become "kde-foo.desktop". Sorting makes the
        // winner the same at each scan, here the first, since '-' sorts before '/'.
        files.sort();
        for (const QString &file : files) {
            // The id comes from the path below the folder, so
            // "/usr/share/applications/kde/foo.desktop" gives "kde-foo.desktop".
            const QString id = root.relativeFilePath(file).replace(u'/', u'-');
            // The first folder that has an id decides for it, also when it hides it.
            if (seen.contains(id))
                continue;
            seen.insert(id);
            if (isTrue(entryValue(file, "Hidden")) || !FileKinds::isApplicationDesktopEntry(file)
                || !inSettingsCategory(file))
                continue;
            panels.append({id, file, localizedName(file), entryValue(file, "Icon"), entryValue(file, "TryExec")});
        }
    }
    std::stable_sort(panels.begin(), panels.end(), [](const Panel &a, const Panel &b) {
        const int byName = QString::compare(a.name, b.name, Qt::CaseSensitive);
        // Ids are unique in the list, so comparing them settles the order of panels with equal
        // names.
        return byName != 0 ? byName < 0 : QString::compare(a.id, b.id, Qt::CaseSensitive) < 0;
    });
    return panels;
}

bool SettingsPanels::canOpen(const Panel &panel, const QString &pathVariable)
{
    if (panel.tryExec.isEmpty())
        return true;
    if (QDir::isAbsolutePath(panel.tryExec))
        return isExecutableFile(panel.tryExec);
    // With "/usr/bin:/bin" and a TryExec of "foo", "/usr/bin/foo" is tried and then "/bin/foo";
    // empty parts are dropped, so they do not stand for the current folder.
    const QStringList folders = pathVariable.split(u':', Qt::SkipEmptyParts);
    return std::any_of(folders.begin(), folders.end(),
        [&](const QString &folder) { return isExecutableFile(folder + u'/' + panel.tryExec); });
}

const SettingsPanels::Panel *SettingsPanels::panelWithId(const QList<Panel> &panels, const QString &id)
{
    const auto found = std::find_if(panels.begin(), panels.end(), [&](const Panel &p) { return p.id == id; });
    // The pointer leads into the caller's list, which must outlive it and stay unchanged while it
    // is used.
    return found == panels.end() ? nullptr : &*found;
}
