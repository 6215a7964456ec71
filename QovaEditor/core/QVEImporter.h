#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

/// Reads exchange files (".qvex") and adds their objects to the stores under new IDs.
///
/// Exchange file: an XML property-list dictionary whose keys are all optional: "exportedactions",
/// "exportedlaunchers", "exportedcontexts", "exportedshortcuts", "exportedmenus" and
/// "exportedpalettes", each an array of object dictionaries as the object files hold them, with
/// their own IDs.
///
/// Kinds are imported in the order actions, launchers, contexts, shortcuts, menus, palettes, each
/// building a map from the file's IDs to the store's; references are re-pointed through the maps
/// and references to objects the file does not hold are left out. A launcher or context of the
/// file that equals an existing one, settings included (key repeat, USB settings, context rules),
/// is not added: the existing one is used. The universal context always maps onto the store's.
///
/// The whole file is checked before anything is added: a file that is not such a dictionary, a
/// key that is not an array of dictionaries, an object without a usable ID, two objects of a kind
/// with one ID, a name longer than 4096 characters or another text longer than 1,048,576, or a
/// kind whose store is read-only, gives one clear error and changes nothing. Characters that no
/// object file can hold become U+FFFD, with one log line per object that held some.
///
/// A file is read and checked on a thread of its own while the main thread waits in its event
/// loop (QVEWindowServices::waitForWork, which shows a window that can cancel when it lasts);
/// its objects are then added on the main thread.
/// An import registers no undo, marks no object new and opens no editor.
class QVEImporter
{
public:
    static QVEImporter &sharedImporter();

    struct Result
    {
        bool ok = false;
        QString error; ///< why nothing was imported
        /// Objects of each kind in the file: "actions", "contexts", "launchers", "palettes",
        /// "shortcuts", "menus".
        QHash<QString, int> counts;
        int addedLaunchers = 0;
        int addedContexts = 0;
    };

    /// The Import command: the open panel, then each chosen file in order.
    void tryImport();
    /// Imports one file; on failure an alert ("ErreurFichier" / "PasImporterFichier") and a log.
    Result importFromFile(const QString &path);
    /// The same on bytes already read (name is used in messages only); no alert.
    Result importFromData(const QByteArray &bytes, const QString &name);

private:
    QVEImporter() = default;
    // A file read and checked, with the characters no object file can hold replaced: what any
    // thread can do before the stores are touched.
    struct Prepared
    {
        bool ok = false;
        QString error;
        QVariantMap file;
    };
    static Prepared prepare(const QVariant &plist, const QString &name);
    Result importPrepared(const QVariantMap &file, const QString &name);
};
