#pragma once

#include "QVActionExport.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <array>
#include <functional>

/// The six object files and the two folders that the engine and the editor share.
///
/// Object file: a property-list dictionary {"nextID": the kind's next free ID (unsigned 32-bit),
/// <array key>: [object dictionaries]} in the objects folder. The preferences folder holds
/// "Preferences.plist". Both programs resolve the folders with resolveFolders(), which creates
/// them and copies the default files from the engine bundle's resources on a first run.
class QVACTION_EXPORT QVObjectFiles
{
public:
    /// The kinds in the order they are written and read (each kind refers only to kinds
    /// before it).
    enum class Kind { Actions, Contexts, Launchers, Shortcuts, Menus, Palettes };
    static constexpr int kKindCount = 6;

    static constexpr const char *kNextIDKey = "nextID";
    static constexpr const char *kPreferencesFileName = "Preferences.plist";
    static constexpr const char *kAllUsersKey = "GEAllUsers";

    /// Actions, Contexts, Launchers, Shortcuts, Menus, Palettes.
    static const std::array<Kind, kKindCount> &kinds();
    /// Actions, Shortcuts, Launchers, Contexts, Menus, Palettes: the order of the existence
    /// test and of the first-run copy.
    static const std::array<Kind, kKindCount> &copyOrder();
    /// "Actions.plist", "Contexts.plist", ...
    static QString fileName(Kind kind);
    /// "actionsarray", "contextsarray", ...
    static QString arrayKey(Kind kind);
    /// folder + "/" + fileName(kind).
    static QString filePath(const QString &folder, Kind kind);

    /// The file names of the six that are missing from the folder, in copyOrder().
    static QStringList missingObjectFiles(const QString &folder);
    /// True only when all six files exist in the folder; otherwise logs which are missing,
    /// the line beginning with logPrefix (the caller's class).
    static bool objectsExistAtPath(const QString &folder, const QString &logPrefix = QStringLiteral("QVObjectFiles"));
    /// The bytes of the object files a program reads as it starts: the six files of the user's
    /// preferences folder or of the all-users one, whichever are larger. Only sizes are looked
    /// at (nothing is read or made), so it can be asked first thing in main().
    static qint64 bytesReadAtStart();
    /// Copies the six files from one folder to another in copyOrder(). A file that exists in
    /// the destination is never replaced; a failed copy is logged and the others go on. The
    /// copies are made writable by the user.
    static void copyObjectsFromResourcesPath(const QString &from, const QString &to);

    /// What reading one object file gave.
    struct ReadResult
    {
        enum class Status {
            Ok,
            Missing, ///< no file at the path
            Unreadable ///< the file is there but is not a usable object file (see error)
        };
        Status status = Status::Missing;
        QString path;
        /// Why the file is unreadable; empty otherwise.
        QString error;
        /// The object dictionaries (every element is a QVariantMap); empty unless Ok.
        QVariantList array;
        /// "nextID"; 0 when the key is absent or the file was not read.
        quint32 nextID = 0;
        /// With StrayElements::Skip: one line per element of the array that was left out
        /// because it is not a dictionary ("element 3 is a string").
        QStringList skippedElements;

        bool ok() const { return status == Status::Ok; }
    };

    /// What to do with an element of the array that is not a dictionary. A program that writes
    /// the file back (the editor) refuses the file, so nothing is lost on its next save; the
    /// engine, which never writes it, skips the element and loads the rest.
    enum class StrayElements { Refuse, Skip };

    /// Reads the kind's file in folder. Unreadable (with the reason) when the path is not a
    /// regular file (a FIFO or a device is never opened), when the file is not a property-list
    /// dictionary, when the array key holds something other than an array (or, with
    /// StrayElements::Refuse, an array with an element that is not a dictionary), or when
    /// "nextID" is not a whole number from 0 to 2^32 - 1. A file without the array key reads as
    /// an empty array. Never changes the file.
    static ReadResult readObjectFile(const QString &folder, Kind kind, StrayElements stray = StrayElements::Refuse);
    /// Writes {"nextID": nextID, <array key>: array} to the kind's file in folder, in XML form,
    /// atomically: on failure the old file is still there and whole. False with the reason in
    /// error on failure.
    static bool writeObjectFile(
        const QString &folder, Kind kind, const QVariantList &array, quint32 nextID, QString *error = nullptr);

    /// What differs between the programs when the folders are resolved.
    struct FolderOptions
    {
        /// The folder holding the default "Preferences.plist" and the six default object files
        /// (the engine bundle's Contents/Resources).
        QString resourcesPath;
        /// The first word of the log lines (the caller's class).
        QString logPrefix = QStringLiteral("QVObjectFiles");
        /// Called once when the objects folder lacks some of the six files, before the
        /// defaults are copied (the engine asks for its welcome window then). May be empty.
        std::function<void()> onFirstRunCopy;
        /// The text of a localized key of the caller's string table, englishText when it has
        /// none. Empty: QVHostServices::localizedHostString.
        std::function<QString(const QString &key, const QString &englishText)> localize;
        /// Shows an alert (title, message, button). Empty: QVHostServices::runAlertPanel.
        std::function<void(const QString &title, const QString &message, const QString &button)> showAlert;
    };

    struct ResolvedFolders
    {
        QString prefsPath; ///< the user domain's "Qova" folder
        QString objectsPath; ///< the objects folder in use for this run
        bool allUsers = false; ///< "GEAllUsers" as read from "Preferences.plist"
        bool fellBackToUser = false; ///< all users asked for, the user folder used instead
    };

    /// Resolves the preferences folder and the objects folder, creating them and copying the
    /// default files that are missing. With "GEAllUsers" on and the all-users folder not
    /// filled, shows the alert "UnableAllUsersObjects" / "ObjectsNotExist" / "OK" and uses the
    /// user folder.
    static ResolvedFolders resolveFolders(const FolderOptions &options);
};
