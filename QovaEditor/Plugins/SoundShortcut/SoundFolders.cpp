/*
 * Turns data folders into titled menu sections of sound files, and tests files against Qt's MIME
 * database. For each root, sections() resolves the sounds folder, then appendFiles() adds its
 * direct files and those of each theme. No section list is kept, so each call reads the folders
 * again.
 */
#include "SoundFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>

namespace SoundFolders {

namespace {

void appendFiles(const QString &folder, QList<Item> &items)
{
    const QDir dir(folder);
    // Hidden names are not listed: QDir leaves out names beginning with "." without QDir::Hidden.
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &entry : entries) {
        if (entry.isDir() || !entry.isReadable())
            continue;
        // Only the last extension goes: "bell.old.ogg" is titled "bell.old".
        items.append({entry.completeBaseName(), entry.filePath()});
    }
}

} // namespace

QList<Root> defaultRoots()
{
    QString home = qEnvironmentVariable("XDG_DATA_HOME");
    // A variable that is set but empty counts as unset.
    if (home.isEmpty())
        home = QDir::homePath() + QStringLiteral("/.local/share");
    return {{QStringLiteral("System Sounds:"), QStringLiteral("/usr/share")},
        {QStringLiteral("Users Sounds:"), QStringLiteral("/usr/local/share")}, {QStringLiteral("Your Sounds:"), home}};
}

QList<Section> sections(const QList<Root> &roots)
{
    QList<Section> result;
    for (const Root &root : roots) {
        // The canonical path is empty when the folder does not exist, which skips the root. Links
        // in it are resolved, so the item paths lie under the real folder.
        const QString sounds = QFileInfo(root.dataFolder + QStringLiteral("/sounds")).canonicalFilePath();
        if (sounds.isEmpty())
            continue;
        Section section {root.title, {}};
        appendFiles(sounds, section.items);
        const QStringList themes = QDir(sounds).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        // A theme without a stereo folder adds nothing, since QDir lists no entries for a missing
        // folder.
        for (const QString &theme : themes)
            appendFiles(sounds + u'/' + theme + QStringLiteral("/stereo"), section.items);
        // A folder with anything in it gets its title, even when nothing in it can be listed.
        const bool empty
            = QDir(sounds).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).isEmpty();
        if (!empty)
            result.append(section);
    }
    return result;
}

bool isSoundFile(const QString &path)
{
    const QFileInfo info(path);
    // Needed because the database can match by name alone, so a missing "x.ogg" could pass as
    // audio.
    if (!info.isFile())
        return false;
    const QMimeType type = QMimeDatabase().mimeTypeForFile(info);
    if (type.name().startsWith(QLatin1String("audio/")))
        return true;
    // Also accepts a type with another prefix that derives from an audio type.
    const QStringList parents = type.allAncestors();
    return std::any_of(
        parents.begin(), parents.end(), [](const QString &name) { return name.startsWith(QLatin1String("audio/")); });
}

QStringList soundMimeTypes()
{
    QStringList names;
    for (const QMimeType &type : QMimeDatabase().allMimeTypes()) {
        if (type.name().startsWith(QLatin1String("audio/")))
            names << type.name();
    }
    names.sort();
    return names;
}

} // namespace SoundFolders
