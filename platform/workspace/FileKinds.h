#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace qova {

/// Kinds of file paths and file references.
///
/// An application is a regular file the user may execute (a program or a script), or a
/// desktop entry (".desktop") whose Type is Application. This system has no alias files:
/// kind 5 is never answered and resolveAliasPath() gives the path back unchanged.
/// Every function answers a neutral value (0, the path unchanged, empty data, a null string)
/// rather than failing.
class FileKinds
{
public:
    enum PathType : int {
        Missing = 0,
        Application = 1,
        File = 2,
        Folder = 3,
        SymbolicLink = 4,
        Alias = 5,
    };

    /// The kind of the item at the path. A single trailing "/" is ignored. A path whose
    /// symbolic links lead nowhere does not exist; a link to an application is an application.
    static int typeForPath(const QString &path);
    /// The kind of what a symbolic link (or alias) leads to; for other kinds, typeForPath().
    static int typeForTargetPath(const QString &path);
    /// The path with its symbolic links resolved when it is a link; otherwise the path itself.
    static QString targetPath(const QString &path);
    /// Always the path itself: there are no alias files here.
    static QString resolveAliasPath(const QString &path);

    /// An opaque reference to an existing item (its device, inode and canonical path); empty
    /// when nothing exists at the path.
    static QByteArray FSRefForPath(const QString &path);
    /// The path of the item a reference was made for, without a trailing "/", also when it was
    /// renamed within its folder; a null string for damaged data or when the item is no longer
    /// there (removed, moved to another folder, or replaced by another).
    static QString pathForFSRef(const QByteArray &ref);

    /// True for the extensions of text documents ("txt", "rtf", "rtfd"), compared without case,
    /// and for a file whose MIME type is text/plain or one of its sub-types (a script, a source).
    static bool isTextFileAtPath(const QString &path);
    /// The file-name patterns of text/plain and of every type that inherits it.
    static QStringList textFileGlobs();

    /// True when the file is a desktop entry whose Type is Application.
    static bool isApplicationDesktopEntry(const QString &path);
    /// The value of key in a desktop entry's main group ("[Desktop Entry]"), empty when absent.
    static QString desktopEntryValue(const QString &path, const QByteArray &key);
};

} // namespace qova
