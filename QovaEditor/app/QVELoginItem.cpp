/*
 * Reads and writes autostart desktop entries to tell, set or clear whether the engine starts at
 * login. All three operations decide by the entry's Exec and Hidden values and not by its file
 * name alone, and all look at the folders again at each call, so nothing is cached. The user's
 * folder is read before the system's, because a user entry replaces a system entry of the same
 * file name. Writing goes through writeEntry(), for a full entry as well as for a mask.
 */
#include "QVELoginItem.h"

#include "QVEAppLog.h"

#include <DesktopExec.h>
#include <FileKinds.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

const QString kEngineName = QStringLiteral("Qova");
const QString kEntryName = QStringLiteral("org.qova.Qova.desktop");

QString configHome()
{
    const QString home = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME counts as unset.
    return home.isEmpty() || !QDir::isAbsolutePath(home) ? QDir::homePath() + QStringLiteral("/.config") : home;
}

bool isHidden(const QString &path)
{
    return qova::FileKinds::desktopEntryValue(path, "Hidden").trimmed() == QLatin1String("true");
}

bool runsEngine(const QString &path)
{
    // Only the file name of the first word counts: "/opt/a/Qova" matches, while an Exec that
    // starts with "env" does not. An empty Exec gives no words and must not reach constFirst().
    const QStringList words = qova::DesktopExec::split(qova::FileKinds::desktopEntryValue(path, "Exec"));
    return !words.isEmpty() && QFileInfo(words.constFirst()).fileName() == kEngineName;
}

QStringList entriesIn(const QString &folder)
{
    QStringList paths;
    const QDir dir(folder);
    // A folder that does not exist lists nothing, so callers need no check of their own.
    for (const QString &name : dir.entryList({QStringLiteral("*.desktop")}, QDir::Files))
        paths << dir.filePath(name);
    return paths;
}

bool writeEntry(const QString &path, const QByteArray &contents, QString *error)
{
    // mkpath() also succeeds when the folder is already there.
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        if (error)
            *error = QStringLiteral("cannot make the folder %1").arg(QFileInfo(path).absolutePath());
        return false;
    }
    // QSaveFile puts the new contents in place only at commit(), so a failed write leaves an
    // earlier entry as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size() || !file.commit()) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

} // namespace

QString QVELoginItem::userFolder()
{
    return configHome() + QStringLiteral("/autostart");
}

QStringList QVELoginItem::systemFolders()
{
    QString dirs = qEnvironmentVariable("XDG_CONFIG_DIRS");
    if (dirs.isEmpty())
        dirs = QStringLiteral("/etc/xdg");
    QStringList folders;
    // Keeps the variable's order: "/a:/b" gives "/a/autostart", then "/b/autostart".
    for (const QString &dir : dirs.split(u':', Qt::SkipEmptyParts))
        folders << dir + QStringLiteral("/autostart");
    return folders;
}

QString QVELoginItem::entryPath()
{
    return userFolder() + QStringLiteral("/") + kEntryName;
}

bool QVELoginItem::isLoginItem()
{
    QStringList seen;
    for (const QString &path : entriesIn(userFolder())) {
        // Noted before the test, hidden or not, so that a user entry with Hidden=true also
        // switches off the system entry of its name.
        seen << QFileInfo(path).fileName();
        if (!isHidden(path) && runsEngine(path))
            return true;
    }
    for (const QString &folder : systemFolders()) {
        for (const QString &path : entriesIn(folder)) {
            const QString name = QFileInfo(path).fileName();
            if (seen.contains(name))
                continue; // the user's entry of that name stands in for it
            // Among system folders the earlier one wins in the same way.
            seen << name;
            if (!isHidden(path) && runsEngine(path))
                return true;
        }
    }
    return false;
}

bool QVELoginItem::addLoginItem(const QString &enginePath, QString *error)
{
    if (enginePath.isEmpty() || !QFileInfo(enginePath).isExecutable()) {
        if (error)
            *error = QStringLiteral("the engine's program is not found");
        return false;
    }
    // The path is made absolute because the entry is not run from the editor's working folder.
    const QString exec = qova::DesktopExec::join({QFileInfo(enginePath).absoluteFilePath()});
    const QByteArray contents = QStringLiteral("[Desktop Entry]\nType=Application\nName=Qova\n"
                                               "Comment=Runs your shortcuts, menus and palettes\n"
                                               "Exec=%1\nTerminal=false\nX-GNOME-Autostart-enabled=true\n")
                                    .arg(exec)
                                    .toUtf8();
    // Replaces whatever lies at entryPath(), including a mask that removeLoginItem() left there.
    return writeEntry(entryPath(), contents, error);
}

// Works in two passes, the user's entries and then the system's, and goes on after a failure so
// that as much as possible is cleared. With several failures, error holds the reason of the last.
bool QVELoginItem::removeLoginItem(QString *error)
{
    bool ok = true;
    QStringList removed;
    for (const QString &path : entriesIn(userFolder())) {
        if (isHidden(path) || !runsEngine(path))
            continue;
        if (!QFile::remove(path)) {
            ok = false;
            if (error)
                *error = QStringLiteral("cannot remove %1").arg(path);
            continue;
        }
        // Tells the second pass which names lost their user entry and so may uncover a system one.
        removed << QFileInfo(path).fileName();
    }
    // A system entry cannot be removed by the user: a user entry of its name hides it.
    for (const QString &folder : systemFolders()) {
        for (const QString &path : entriesIn(folder)) {
            const QString name = QFileInfo(path).fileName();
            const QString mask = userFolder() + QStringLiteral("/") + name;
            // A user entry still in place already stands in for the system one, so it is not
            // overwritten.
            if (isHidden(path) || !runsEngine(path) || (QFileInfo::exists(mask) && !removed.contains(name)))
                continue;
            // Reached when a name removed above occurs in two system folders: the first writes the
            // mask, the second finds it.
            if (QFileInfo::exists(mask) && isHidden(mask))
                continue;
            QString reason;
            if (!writeEntry(
                    mask, QByteArrayLiteral("[Desktop Entry]\nType=Application\nName=Qova\nHidden=true\n"), &reason)) {
                ok = false;
                if (error)
                    *error = reason;
            }
        }
    }
    if (!ok)
        qCWarning(lcEditorApp, "QVELoginItem removeLoginItem: %s", error ? qPrintable(*error) : "failed");
    return ok;
}
