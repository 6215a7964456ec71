/*
 * Loads the editor's objects and preferences from disk into the stores, and writes the stores back
 * as one file per kind. Folders are resolved at the first question for a path and kept until
 * forgetFolders. readPrefs hands what it parses to the kind's store and notes in m_loaded which
 * kinds were read or found missing. writePrefs checks that set and the store's read-only mark, so
 * that a store not filled from its file doesn't overwrite it. Both gather their failures into a
 * single alert, and MIUpdateNow announces a save to other processes.
 */
#include "QVEFiles.h"

#include "QVAction.h"
#include "QVContext.h"
#include "QVEActionsManager.h"
#include "QVEContextsManager.h"
#include "QVEHooks.h"
#include "QVELaunchersManager.h"
#include "QVEPreferencesFile.h"
#include "QVEShortcutsManager.h"
#include "QVEStore.h"
#include "QVEStrings.h"
#include "QVEValues.h"
#include "QVEditorLog.h"
#include "QVHostServices.h"
#include "QVShortcut.h"

#include "Bundle.h"
#include "DistributedNotificationCenter.h"
#include "PropertyList.h"
#include "UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <limits>
#include <optional>
#include <utility>

using namespace QVEValues;

namespace {

// The key that holds an object's ID in its dictionary, which readPrefs needs to check the counter
// against the IDs in use. The switch has no default label, so a compiler that checks enum switches
// can point out a kind added without its key.
const char *idKey(QVObjectFiles::Kind kind)
{
    switch (kind) {
    case QVObjectFiles::Kind::Actions:
        return "actionID";
    case QVObjectFiles::Kind::Contexts:
        return "contextID";
    case QVObjectFiles::Kind::Launchers:
        return "launcherID";
    case QVObjectFiles::Kind::Shortcuts:
        return "cutID";
    case QVObjectFiles::Kind::Menus:
        return "menuID";
    case QVObjectFiles::Kind::Palettes:
        return "paletteID";
    }
    return "";
}

} // namespace

QVEFiles &QVEFiles::shared()
{
    static QVEFiles files;
    return files;
}

// Returns the path of the copy, or an empty string when copying failed; the damaged file itself
// stays where it is.
QString QVEFiles::copyDamagedAside(const QString &path)
{
    QString aside = path + QStringLiteral(".damaged");
    // QFile::copy doesn't overwrite, so a free name is needed: "X.plist.damaged", then
    // "X.plist.damaged-2", "X.plist.damaged-3" and so on. The link test is separate because
    // exists() follows links and answers false for one whose target is gone, though the name is
    // taken.
    for (int n = 2; QFileInfo::exists(aside) || QFileInfo(aside).isSymLink(); ++n)
        aside = path + QStringLiteral(".damaged-%1").arg(n);
    if (!QFile::copy(path, aside)) {
        qCWarning(lcEditorFiles, "QVEController cannot keep a copy of %s at %s", qPrintable(path), qPrintable(aside));
        return {};
    }
    return aside;
}

QString QVEFiles::resourcesPath() const
{
    if (!m_resourcesPath.isEmpty())
        return m_resourcesPath;
    // The editor bundle lies in the engine bundle's Contents/MacOS: two folders up, "Resources".
    QDir dir(QVEStrings::editorBundlePath());
    dir.cdUp();
    dir.cdUp();
    return dir.filePath(QStringLiteral("Resources"));
}

// Takes the place of the bundle's folder until an empty path is set. Folders already resolved
// don't change: call this before the first question for a path, or call forgetFolders afterwards.
void QVEFiles::setResourcesPath(const QString &path)
{
    m_resourcesPath = path;
}

void QVEFiles::resolveFolders()
{
    QVObjectFiles::FolderOptions options;
    options.resourcesPath = resourcesPath();
    options.logPrefix = QStringLiteral("QVEController");
    options.localize = [](const QString &key, const QString &english) {
        return QVEStrings::localized(key, english);
    };
    const QVObjectFiles::ResolvedFolders folders = QVObjectFiles::resolveFolders(options);
    m_prefsPath = folders.prefsPath;
    m_objectsPath = folders.objectsPath;
    // True only when the folders for all users are really in use: if resolving had to fall back to
    // the user's own folder, the choice made in the settings doesn't count.
    m_allUsers = folders.allUsers && !folders.fellBackToUser;
    m_resolved = true;
}

QString QVEFiles::prefsPathForDataType(const QVariant &type)
{
    if (!m_resolved)
        resolveFolders();
    // Tested before the conversion, because toInt fails on an invalid value and the caller would
    // get an empty path instead of the preferences folder. After that, 0 gives the preferences
    // folder, 1 the objects folder, and other numbers or text that isn't a number give an empty
    // path.
    if (!type.isValid() || type.isNull())
        return m_prefsPath;
    bool ok = false;
    const int n = type.toInt(&ok);
    if (!ok)
        return {};
    if (n == 0)
        return m_prefsPath;
    if (n == 1)
        return m_objectsPath;
    return {};
}

bool QVEFiles::isAllUsers()
{
    if (!m_resolved)
        resolveFolders();
    return m_allUsers;
}

bool QVEFiles::notRead(QVObjectFiles::Kind kind) const
{
    // Before readPrefs has run the answer is false for every kind, so a save without a preceding
    // read isn't held back here. Once it has run, only the kinds in m_loaded may be written.
    return m_readRan && !m_loaded.contains(kind);
}

void QVEFiles::forgetFolders()
{
    // The record of what was read belongs to the old folders and goes with them. The stores keep
    // their objects; the next question for a path resolves the folders again.
    m_loaded.clear();
    m_readRan = false;
    m_resolved = false;
    m_prefsPath.clear();
    m_objectsPath.clear();
    m_allUsers = false;
}

bool QVEFiles::objectsExistAtPath(const QString &folder) const
{
    return QVObjectFiles::objectsExistAtPath(folder, QStringLiteral("QVEController"));
}

void QVEFiles::copyObjectsFromResourcesPath(const QString &from, const QString &to) const
{
    QVObjectFiles::copyObjectsFromResourcesPath(from, to);
}

bool QVEFiles::writeKind(QVObjectFiles::Kind kind, QString *error)
{
    const QString folder = prefsPathForDataType(1);
    QVEStore *store = QVEStore::storeForKind(kind);
    // The tests writePrefs makes are repeated here, so that a direct call can't overwrite a file
    // whose objects are not in the store. The store is tested first because the other conditions,
    // and the choice of the error text below, depend on it not being null.
    if (!store || store->isReadOnly() || notRead(kind)) {
        if (error)
            *error = !store           ? QStringLiteral("no store")
                : store->isReadOnly() ? QStringLiteral("read-only for this session")
                                      : QStringLiteral("not read in this session");
        return false;
    }
    return QVObjectFiles::writeObjectFile(folder, kind, store->dictArrayForFile(), store->currentObjectID(), error);
}

void QVEFiles::ensureCoreStores()
{
    // The calls are made for their effect: the first one creates the manager, so that storeForKind
    // can find it. Menus and palettes belong to a higher layer and are not created here; as long
    // as they have no store, reading and saving pass over their files.
    QVEActionsManager::sharedManager();
    QVEContextsManager::sharedManager();
    QVELaunchersManager::sharedManager();
    QVEShortcutsManager::sharedManager();
}

void QVEFiles::writeWindowStates()
{
    // The states are stored under the keys the window services chose. readPrefs asks for
    // "WindowPref" and "LibraryPref" only, so a state under another key would not be restored by
    // it.
    const QVariantMap states = QVEWindowServices::current()->windowStates();
    auto &defaults = qova::UserDefaults::shared();
    for (auto it = states.cbegin(); it != states.cend(); ++it)
        defaults.setObject(it.value(), it.key());
    defaults.synchronize();
}

// Tries the kinds one after another, and a failure doesn't stop the rest. A kind with no store, a
// read-only one or one not read counts as skipped, without an alert; only a write that was tried
// and failed counts as failed and reaches the user.
QVEFiles::SaveResult QVEFiles::writePrefs()
{
    ensureCoreStores();
    SaveResult result;
    QStringList reasons;
    for (QVObjectFiles::Kind kind : QVObjectFiles::kinds()) {
        const QString name = QVObjectFiles::fileName(kind);
        QVEStore *store = QVEStore::storeForKind(kind);
        if (!store) {
            result.skipped << name;
            continue;
        }
        if (store->isReadOnly()) {
            qCWarning(lcEditorFiles, "QVEController writePrefs: %s not written, it could not be read at start (%s)",
                qPrintable(name), qPrintable(store->readOnlyReason()));
            result.skipped << name;
            continue;
        }
        if (notRead(kind)) {
            qCWarning(lcEditorFiles, "QVEController writePrefs: %s not written, it was not read in this session",
                qPrintable(name));
            result.skipped << name;
            continue;
        }
        QString error;
        const QString path = QDir(prefsPathForDataType(1)).filePath(name);
        // Asked before the write, since afterwards a file at this path would no longer prove that
        // an earlier version existed. The answer decides whether the user is told that the
        // previous file is kept.
        const bool hadVersion = QFileInfo(path).isFile();
        if (writeKind(kind, &error)) {
            result.written << name;
        } else if (hadVersion) {
            qCWarning(lcEditorFiles, "QVEController writePrefs: %s not saved, the previous file is kept: %s",
                qPrintable(name), qPrintable(error));
            result.failed << name;
            reasons << QStringLiteral("%1: %2").arg(name, error);
        } else {
            qCWarning(lcEditorFiles, "QVEController writePrefs: %s not saved, and there is no earlier version: %s",
                qPrintable(name), qPrintable(error));
            result.failed << name;
            result.withoutEarlierVersion << name;
            reasons << QVEStrings::format(QStringLiteral("FichierSansVersion"),
                QStringLiteral("%1: %2 (there is no earlier version of this file)"), {name, error});
        }
    }

    writeWindowStates();

    if (!result.failed.isEmpty()) {
        // The previous versions are said to be kept only where there are some.
        const QString message = result.withoutEarlierVersion.isEmpty()
            ? QVEStrings::format(QStringLiteral("FichiersPasEnregistres"),
                QStringLiteral("These files could not be saved; the previous versions are kept:\n%1"),
                {reasons.join(u'\n')})
            : QVEStrings::format(QStringLiteral("FichiersPasEnregistresSansVersion"),
                QStringLiteral("These files could not be saved; the previous versions of the others are kept:\n%1"),
                {reasons.join(u'\n')});
        QVHostServices::current()->runAlertPanel(
            QVEStrings::localized(QStringLiteral("ErreurFichier"), QStringLiteral("File error")), message,
            QVEStrings::localized(QStringLiteral("OK"), QStringLiteral("OK")));
    }
    return result;
}

QVEFiles::ReadResult QVEFiles::readPrefs()
{
    ReadResult result;
    ensureCoreStores();
    // Set before the first file is taken: from here on notRead holds for each kind not yet loaded,
    // so a save set off in the middle of reading can't write a store that is still empty over its
    // file.
    m_readRan = true;
    const QString folder = prefsPathForDataType(1);
    // Saves cut short by a kill or a power cut leave hidden temporary files beside the object
    // files; a save of another editor still at work keeps its own.
    QStringList names;
    for (QVObjectFiles::Kind kind : QVObjectFiles::kinds())
        names << QVObjectFiles::fileName(kind);
    if (const int removed = qova::PropertyList::removeStaleTemporaryFiles(folder, names))
        qCInfo(lcEditorFiles, "QVEController readPrefs: %d temporary files of interrupted saves removed", removed);
    // The largest file is parsed first, before any object is made: parsing needs the file's
    // text and working space beside the values it makes, and the objects of the other files,
    // made first, would have stood beside all of it (a fifth of the peak at 10,000 shortcuts).
    // The stores still take the files in their usual order.
    QVObjectFiles::Kind largestKind = QVObjectFiles::Kind::Actions;
    qint64 largestSize = 0;
    for (QVObjectFiles::Kind kind : QVObjectFiles::kinds()) {
        const qint64 size = QFileInfo(QVObjectFiles::filePath(folder, kind)).size();
        // Files without a store are passed over, as they won't be parsed below. A missing file has
        // size 0 and can't win; with sizes 4000, 90000 and 90000 the second is chosen, because an
        // equal size doesn't replace it.
        if (QVEStore::storeForKind(kind) && size > largestSize) {
            largestKind = kind;
            largestSize = size;
        }
    }
    std::optional<QVObjectFiles::ReadResult> largest;
    if (largestSize > 0)
        largest = QVObjectFiles::readObjectFile(folder, largestKind);

    QStringList damaged;
    for (QVObjectFiles::Kind kind : QVObjectFiles::kinds()) {
        const QString name = QVObjectFiles::fileName(kind);
        QVEStore *store = QVEStore::storeForKind(kind);
        if (!store) {
            qCDebug(lcEditorFiles, "QVEController readPrefs: no store for %s, left alone", qPrintable(name));
            continue;
        }
        // The file parsed ahead is used when its kind's turn comes, not parsed again. The exchange
        // moves the result out and empties the optional, so its values are released at the end of
        // this pass instead of lasting until the function returns.
        const QVObjectFiles::ReadResult read = largest && kind == largestKind
            ? *std::exchange(largest, std::nullopt)
            : QVObjectFiles::readObjectFile(folder, kind);
        switch (read.status) {
        case QVObjectFiles::ReadResult::Status::Missing:
            result.missing << name;
            // A missing file counts as loaded: there is nothing to lose, and the next save may
            // create it.
            m_loaded.insert(kind);
            if (kind == QVObjectFiles::Kind::Contexts) {
                // Without a contexts file the editor starts with the one universal context.
                QVContext::setNextContextID(0);
                QVariantMap universal = QVContext::newDataForType(QVContext::Universal);
                universal.insert(QStringLiteral("contextname"),
                    QVEStrings::localized(QStringLiteral("NomContexte0"), QStringLiteral("All applications")));
                store->setObjectsFromFile({universal});
            }
            break;
        case QVObjectFiles::ReadResult::Status::Unreadable: {
            // The kind is left out of m_loaded and its store gets no objects from the file; with
            // the read-only mark, that keeps both writePrefs and writeKind off it. If the copy
            // failed, aside is empty and the log line shows no path.
            const QString aside = copyDamagedAside(read.path);
            qCWarning(lcEditorFiles,
                "QVEController readPrefs: %s cannot be read (%s); a copy is kept at %s and it is not saved over "
                "in this session",
                qPrintable(name), qPrintable(read.error), qPrintable(aside));
            store->setReadOnly(true, read.error);
            result.unreadable << name;
            damaged << QStringLiteral("%1: %2").arg(name, read.error);
            break;
        }
        case QVObjectFiles::ReadResult::Status::Ok: {
            store->setObjectsFromFile(read.array);
            // A counter below an ID of the file would hand that ID out a second time.
            quint32 next = read.nextID;
            const QString key = QString::fromLatin1(idKey(kind));
            for (const QVariant &element : read.array) {
                const std::optional<quint32> id = QVEValues::idValue(element.toMap().value(key));
                // With nextID 5 and IDs 3, 9 and 7 in the file, next goes to 10 at the 9 and stays
                // there. The largest quint32 is left out because adding 1 would wrap to 0.
                // Elements without a usable ID don't count.
                if (id && *id >= next && *id != std::numeric_limits<quint32>::max())
                    next = *id + 1;
            }
            if (next != read.nextID)
                qCWarning(lcEditorFiles, "QVEController readPrefs: %s gives nextID %u below its own IDs; %u is used",
                    qPrintable(name), read.nextID, next);
            // Set after the objects are in, so that the counter worked out from the file is the
            // last one the store is given.
            store->setNextObjectID(next);
            result.read << name;
            m_loaded.insert(kind);
            break;
        }
        }
    }

    // Comes after every store has taken its file and before the reloads, so that the lists are
    // rebuilt with the preferences already in force.
    applyPreferences();
    // The lists and the contexts outline were built before the files were read: each store's
    // reload gives them every object read.
    for (QVObjectFiles::Kind kind : QVObjectFiles::kinds()) {
        // A loop of its own, because a reload may look at objects of other kinds, and these are
        // all in place only when the loop above is finished. Stores whose file was missing or
        // unreadable are reloaded too.
        if (QVEStore *store = QVEStore::storeForKind(kind))
            store->postReload();
    }

    auto &defaults = qova::UserDefaults::shared();
    defaults.synchronize();
    QVariantMap states;
    for (const QString &key : {QStringLiteral("WindowPref"), QStringLiteral("LibraryPref")}) {
        // An invalid value means that nothing was saved under the key. When neither key has a
        // value, restoreWindowStates isn't called and the windows stay as they are.
        const QVariant value = defaults.objectForKey(key);
        if (value.isValid())
            states.insert(key, value);
    }
    if (!states.isEmpty())
        QVEWindowServices::current()->restoreWindowStates(states);

    // Left to the end, so that the stores, lists and windows are ready before the user is asked to
    // answer the panel.
    if (!damaged.isEmpty()) {
        QVHostServices::current()->runAlertPanel(
            QVEStrings::localized(QStringLiteral("ErreurFichier"), QStringLiteral("File error")),
            QVEStrings::format(QStringLiteral("FichiersIllisibles"),
                QStringLiteral("These object files cannot be read. A copy of each is kept beside it, and they "
                               "will not be saved over until the editor starts again:\n%1"),
                {damaged.join(u'\n')}),
            QVEStrings::localized(QStringLiteral("OK"), QStringLiteral("OK")));
    }
    return result;
}

namespace {

// A static inside a function is built at its first use, so an applier can be set even while other
// files' globals are still being initialised. It is returned by reference because the setter
// assigns through it.
std::function<void(const QVariantMap &)> &preferencesApplier()
{
    static std::function<void(const QVariantMap &)> applier;
    return applier;
}

} // namespace

void QVEFiles::setPreferencesApplier(std::function<void(const QVariantMap &)> applier)
{
    // There is one applier at a time: a new one replaces the last, and an empty function removes
    // it.
    preferencesApplier() = std::move(applier);
}

void QVEFiles::applyPreferences()
{
    // Read again: the files were just read or copied into place. A damaged file is kept aside
    // and logged by the reader, and leaves the defaults as they are.
    QVEPreferencesFile &file = QVEPreferencesFile::shared();
    file.reload();
    const QVariantMap preferences = file.values();
    // Asked after values(), so that the answer concerns the read just made. Without this return,
    // applyPreferencesDict would run its setters with no file behind the values.
    if (file.wasDamaged() || !QFileInfo::exists(file.path()))
        return;
    applyPreferencesDict(preferences);
}

// Each setter is called whether or not its key is present: a map with only some of the keys
// doesn't leave the other settings untouched, so pass the full preferences.
void QVEFiles::applyPreferencesDict(const QVariantMap &preferences)
{
    QVAction::setSuggestNameNew(boolValue(preferences.value(QStringLiteral("ACSuggestNameNew"))));
    QVAction::setSuggestNameModified(boolValue(preferences.value(QStringLiteral("ACSuggestNameModified"))));
    QVShortcut::setRunParamsDict(mapValue(preferences.value(QStringLiteral("SCRunParameters"))));
    QVShortcut::setActionsRunParamsDict(mapValue(preferences.value(QStringLiteral("SCActionsRunParameters"))));
    QVShortcut::setActionsResultParamsDict(mapValue(preferences.value(QStringLiteral("SCActionsResultParameters"))));
    QVShortcut::setCopyActions(boolValue(preferences.value(QStringLiteral("CopyActions"))));
    // Menus and palettes live in a layer above this one: their stores take their own keys.
    for (QVObjectFiles::Kind kind : QVObjectFiles::kinds())
        if (QVEStore *store = QVEStore::storeForKind(kind))
            store->applyPreferences(preferences);
    // Runs last, when the classes and stores above already have their new values.
    if (preferencesApplier())
        preferencesApplier()(preferences);
}

QVEFiles::SaveResult QVEFiles::MIUpdateNow()
{
    // The files are written before the notification goes out, so that a receiver that reads them
    // again finds the new objects. It is posted even if some files failed; the caller learns of
    // those from the result.
    const SaveResult result = writePrefs();
    qova::DistributedNotificationCenter::defaultCenter().post(
        QStringLiteral("QVEditorNotification"), {{QStringLiteral("action"), QStringLiteral("updateobjects")}});
    return result;
}
