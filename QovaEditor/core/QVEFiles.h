#pragma once

#include <functional>

#include "QVObjectFiles.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

/// The editor's folders and its reading and writing of the six object files.
///
/// The folders are resolved once per run at the first request (the shared rules of
/// QVObjectFiles: created when missing, defaults copied from the resources folder, the
/// all-users folder with its fallback). Each kind's file is read into and written from the
/// store registered for that kind (QVEStore::storeForKind); a kind without a store is left
/// alone, so its file is never touched.
///
/// Saving writes each file whole into a temporary file that then takes the old file's place:
/// the old file is never deleted first, and a write that fails leaves it as it was and is
/// reported. A file that exists but cannot be read is copied aside ("<file>.damaged"), its store
/// is made read-only for the session and never saved over it, and the user is told.
///
/// Main thread only.
class QVEFiles
{
public:
    static QVEFiles &shared();

    /// The folder holding the default "Preferences.plist" and object files: beside the editor
    /// bundle's enclosing folders ("<engine bundle>/Contents/Resources"). Settable for tests.
    QString resourcesPath() const;
    void setResourcesPath(const QString &path);

    /// 0 (or a null value) the preferences folder, 1 the objects folder, anything else empty.
    /// The first call resolves both folders.
    QString prefsPathForDataType(const QVariant &type);
    QString prefsPathForDataType(int type) { return prefsPathForDataType(QVariant(type)); }
    /// Whether the objects folder is the all-users one.
    bool isAllUsers();
    /// Forgets the resolved folders and what was read: the next request resolves them again.
    void forgetFolders();

    bool objectsExistAtPath(const QString &folder) const;
    void copyObjectsFromResourcesPath(const QString &from, const QString &to) const;

    /// What a save did.
    struct SaveResult
    {
        QStringList written; ///< file names written
        QStringList failed; ///< file names whose write failed (the old file, if any, kept)
        QStringList withoutEarlierVersion; ///< of those, the ones that had no earlier file
        QStringList skipped; ///< file names left alone (read-only kind, no store)
        bool ok() const { return failed.isEmpty(); }
    };
    /// Writes the files of the kinds that have a store, in the order Actions, Contexts,
    /// Launchers, Shortcuts, Menus, Palettes, then the window states. Once readPrefs has run,
    /// a kind that had no store at the reading is not written: its file was not read. Failures are logged and
    /// shown in one alert ("ErreurFichier" / "FichiersPasEnregistres").
    SaveResult writePrefs();
    /// The windows' states (the main window, the lists, their selections) written to the user defaults.
    void writeWindowStates();
    /// The kind's file written alone (the crash-safety tests stop a save at any moment).
    bool writeKind(QVObjectFiles::Kind kind, QString *error = nullptr);

    /// What a reading did.
    struct ReadResult
    {
        QStringList read; ///< file names read
        QStringList missing; ///< file names that were not there
        QStringList unreadable; ///< file names kept aside, their kinds read-only
    };
    /// Reads the six files into the stores (which append), then restores the window states.
    ReadResult readPrefs();

    /// Applies the defaults of "Preferences.plist"; readPrefs does it.
    void applyPreferences();
    /// The one place the preferences' defaults are applied, at start and on the preferences
    /// window's OK: names suggested for actions ("ACSuggestNameNew", "ACSuggestNameModified"),
    /// new shortcuts and action references ("SCRunParameters", "SCActionsRunParameters",
    /// "SCActionsResultParameters", "CopyActions"), every store's own kind (menus, palettes),
    /// then the program's part (the editing windows' animation) through the applier it set.
    static void applyPreferencesDict(const QVariantMap &preferences);
    static void setPreferencesApplier(std::function<void(const QVariantMap &)> applier);

    /// The save command: writePrefs, then the engine is told to reload ("updateobjects").
    SaveResult MIUpdateNow();

    /// Keeps a copy of a file that could not be read beside it, as "<name>.damaged", then
    /// "<name>.damaged-2" and so on: an earlier copy is never replaced. The copy's path, empty
    /// (logged) when none could be made.
    static QString copyDamagedAside(const QString &path);

private:
    QVEFiles() = default;
    void resolveFolders();
    static void ensureCoreStores();
    bool notRead(QVObjectFiles::Kind kind) const;

    QString m_resourcesPath;
    QString m_prefsPath;
    QString m_objectsPath;
    bool m_resolved = false;
    bool m_allUsers = false;
    // Kinds whose file was read (or found missing) in this session: only those are written, so
    // that a store made after the reading never saves its empty list over a file it did not read.
    QSet<QVObjectFiles::Kind> m_loaded;
    bool m_readRan = false;
};
