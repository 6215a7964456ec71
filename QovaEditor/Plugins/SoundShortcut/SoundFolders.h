#pragma once

#include <QList>
#include <QString>

/// The sound files a play-sound action offers in its menu, and what counts as a sound file.
namespace SoundFolders {

struct Item
{
    /// The file name without its extension.
    QString title;
    QString path;
    bool operator==(const Item &) const = default;
};

struct Section
{
    QString title;
    QList<Item> items;
    bool operator==(const Section &) const = default;
};

/// A data folder whose "sounds" folder makes a section.
struct Root
{
    QString title;
    QString dataFolder;
};

/// The system's, /usr/local's and the user's data folders: "System Sounds:" (/usr/share),
/// "Users Sounds:" (/usr/local/share), "Your Sounds:" ($XDG_DATA_HOME, ~/.local/share).
QList<Root> defaultRoots();

/// One section per root whose "sounds" folder has readable files: the files of the folder, then
/// those of each theme's "stereo" folder (themes in name order), each list in name order. Names
/// beginning with "." and folders (a link to a folder counts as one) are left out; a "sounds"
/// folder that is missing or empty gives no section at all, not even its title (one that holds
/// only hidden files or folders gets its title alone).
QList<Section> sections(const QList<Root> &roots);

/// Whether the file is audio by the shared MIME database (its content, then its name).
bool isSoundFile(const QString &path);
/// The audio MIME types the database knows, for a file panel's filter.
QStringList soundMimeTypes();

} // namespace SoundFolders
