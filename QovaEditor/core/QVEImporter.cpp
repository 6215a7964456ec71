/*
 * Brings the objects of an exchange file into the editor's stores under new IDs. A property list
 * is first checked and cleaned by prepare(), which touches no store and can run on a worker
 * thread; importPrepared() then adds the objects on the main thread. Actions, launchers and
 * contexts go in first, each filling a map from the file's IDs to the editor's, because shortcuts
 * refer to them and menus and palettes refer to shortcuts as well. importFromFile adds the thread,
 * the cancellable wait and the alert around these two steps, while importFromData runs them
 * directly.
 */
#include "QVEImporter.h"

#include "QVAction.h"
#include "QVContext.h"
#include "QVEActionsManager.h"
#include "QVEContextsManager.h"
#include "QVEHooks.h"
#include "QVELaunchersManager.h"
#include "QVEMainObject.h"
#include "QVEShortcutsManager.h"
#include "QVEStore.h"
#include "QVEStrings.h"
#include "QVEValues.h"
#include "QVEditorLog.h"
#include "QVHostServices.h"
#include "QVLauncher.h"
#include "QVShortcut.h"

#include "PropertyList.h"
#include "XmlCharacters.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QSet>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

using namespace QVEValues;

namespace {

// What tells one kind of object from another in the file: the key of its list, the key of an
// object's ID, and the name of the store it goes to.
struct KindSpec
{
    const char *key;
    const char *idKey;
    const char *storeName;
};

const KindSpec kActions {"exportedactions", "actionID", "QVEActionsManager"};
const KindSpec kLaunchers {"exportedlaunchers", "launcherID", "QVELaunchersManager"};
const KindSpec kContexts {"exportedcontexts", "contextID", "QVEContextsManager"};
const KindSpec kShortcuts {"exportedshortcuts", "cutID", "QVEShortcutsManager"};
const KindSpec kMenus {"exportedmenus", "menuID", "QVEMenusManager"};
const KindSpec kPalettes {"exportedpalettes", "paletteID", "QVEPalettesManager"};
// Used for the checks, which run in this order, so the first faulty kind here is the one reported.
// The import itself has its own fixed order in importPrepared.
const KindSpec *const kKinds[] = {&kActions, &kLaunchers, &kContexts, &kShortcuts, &kMenus, &kPalettes};

using IDMap = QHash<QString, quint32>;

QString L(const char *text)
{
    return QString::fromLatin1(text);
}

// Keeps, in order, the references whose ID has an entry in the map, re-pointed.
QVariantList repointed(const QVariant &references, const QString &idKey, const IDMap &map)
{
    // With a map of 7 to 120, references to 7 and 9 come back as a single reference to 120: the 9
    // is dropped, because it would otherwise point at an unrelated object of the editor. Other
    // entries of a kept reference are preserved.
    QVariantList kept;
    for (const QVariant &element : listValue(references)) {
        QVariantMap reference = mapValue(element);
        const auto it = map.constFind(idText(reference.value(idKey)));
        if (it == map.constEnd())
            continue;
        reference.insert(idKey, idVariant(*it));
        kept << reference;
    }
    return kept;
}

// Why a list of the file cannot be imported, or empty.
QString checkList(const QVariantMap &file, const KindSpec &kind)
{
    const QString key = L(kind.key);
    // A file need not hold each kind; an absent list is no error, but one that is present must be
    // an array.
    if (!file.contains(key))
        return {};
    const QVariant value = file.value(key);
    if (value.typeId() != QMetaType::QVariantList)
        return QStringLiteral("\"%1\" is not an array").arg(key);
    // IDs must be unique within a kind because they become keys of the ID maps: a second object
    // with the same ID would overwrite the first one's entry, and references to the first would
    // lead to the second.
    QSet<QString> seen;
    const QVariantList list = value.toList();
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list.at(i).typeId() != QMetaType::QVariantMap)
            return QStringLiteral("element %1 of \"%2\" is not a dictionary").arg(i).arg(key);
        const QVariantMap object = list.at(i).toMap();
        const auto id = idValue(object.value(L(kind.idKey)));
        if (!id)
            return QStringLiteral("element %1 of \"%2\" has no usable \"%3\"").arg(i).arg(key, L(kind.idKey));
        if (seen.contains(QString::number(*id)))
            return QStringLiteral("\"%1\" holds two objects with ID %2").arg(key).arg(*id);
        seen.insert(QString::number(*id));
        // The keys of the different kinds are tried on each object whatever its kind; those it
        // lacks are skipped. Only the outer shape is checked here: an array, if present, must hold
        // dictionaries and nothing else.
        for (const char *arrayKey : {"cutactions", "cutlaunchers", "cutcontexts", "menucontexts", "menulaunchers",
                 "menuitems", "palettecontexts", "palettelaunchers", "paletteitems", "contextrules"}) {
            const QVariant inner = object.value(L(arrayKey));
            if (!inner.isValid())
                continue;
            if (inner.typeId() != QMetaType::QVariantList)
                return QStringLiteral("element %1 of \"%2\": \"%3\" is not an array").arg(i).arg(key, L(arrayKey));
            for (const QVariant &entry : inner.toList()) {
                if (entry.typeId() != QMetaType::QVariantMap)
                    return QStringLiteral("element %1 of \"%2\": \"%3\" holds something other than dictionaries")
                        .arg(i)
                        .arg(key, L(arrayKey));
            }
        }
        for (const char *mapKey : {"launcherparams", "contextparams", "cutrunparams"}) {
            const QVariant inner = object.value(L(mapKey));
            if (inner.isValid() && inner.typeId() != QMetaType::QVariantMap)
                return QStringLiteral("element %1 of \"%2\": \"%3\" is not a dictionary").arg(i).arg(key, L(mapKey));
        }
        // The kind is recognised by its address, so callers must pass the constants themselves and
        // not a copy of a KindSpec.
        if (&kind == &kActions && object.value(L("actionclass")).typeId() != QMetaType::QString)
            return QStringLiteral("element %1 of \"%2\" names no action class").arg(i).arg(key);
    }
    return {};
}

// Why the file's objects of a kind cannot go into its store now, or empty. Main thread.
QString checkStore(const QVariantMap &file, const KindSpec &kind)
{
    // A kind with nothing to add cannot be stopped by its store, even a read-only one.
    if (listValue(file.value(L(kind.key))).isEmpty())
        return {};
    // A store that does not exist is no error at this point: importPrepared leaves out menus and
    // palettes without a store and logs it.
    QVEStore *store = QVEStore::storeNamed(L(kind.storeName));
    if (store && store->isReadOnly())
        return QStringLiteral("%1 could not be read at start; nothing is added to it in this session")
            .arg(QVObjectFiles::fileName(store->kind()));
    return {};
}

// Names longer than the lists and the engine's menus can show, and texts longer than any the
// actions use, are refused rather than carried into every list and every save.
constexpr qsizetype kMaxNameLength = 4096;
// Both limits count UTF-16 units, as QString::size() does; this one is 1,048,576. A text of
// exactly the limit is accepted.
constexpr qsizetype kMaxTextLength = 1024 * 1024;

QString overlongText(const QVariant &value, const QString &key)
{
    // Walks down through lists and dictionaries and returns the first reason found, empty when
    // there is none. Numbers, binary data and other types are not measured.
    switch (value.typeId()) {
    case QMetaType::QString: {
        const qsizetype length = value.toString().size();
        // The shorter limit holds for keys ending in "name", such as "cutname": 5000 characters
        // are refused there but accepted under another key.
        if (key.endsWith(QLatin1String("name")) && length > kMaxNameLength)
            return QStringLiteral("its \"%1\" is %2 characters long, more than the %3 a name may have")
                .arg(key)
                .arg(length)
                .arg(kMaxNameLength);
        if (length > kMaxTextLength)
            return QStringLiteral("its \"%1\" is %2 characters long, more than the %3 a text may have")
                .arg(key)
                .arg(length)
                .arg(kMaxTextLength);
        return {};
    }
    case QMetaType::QVariantList:
        for (const QVariant &element : value.toList()) {
            // Elements of a list are judged under the key of the list, having none of their own.
            if (QString why = overlongText(element, key); !why.isEmpty())
                return why;
        }
        return {};
    case QMetaType::QVariantMap: {
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            if (it.key().size() > kMaxNameLength)
                return QStringLiteral("it holds a key %1 characters long").arg(it.key().size());
            if (QString why = overlongText(it.value(), it.key()); !why.isEmpty())
                return why;
        }
        return {};
    }
    default:
        return {};
    }
}

QString checkTexts(const QVariantMap &file, const KindSpec &kind)
{
    const QVariantList list = listValue(file.value(L(kind.key)));
    for (qsizetype i = 0; i < list.size(); ++i) {
        // The object itself starts with an empty key; the keys inside it take over as the walk
        // goes down.
        if (const QString why = overlongText(list.at(i), {}); !why.isEmpty())
            return QStringLiteral("element %1 of \"%2\": %3").arg(i).arg(L(kind.key), why);
    }
    return {};
}

// The items of a menu or palette with their shortcut and action IDs re-pointed; submenus (menus
// only) and items naming an object the file does not hold are left out.
QVariantList repointedItems(const QVariant &items, const char *paramsKey, const char *shortcutKey,
    const char *actionKey, bool dropSubmenus, const IDMap &shortcuts, const IDMap &actions)
{
    QVariantList kept;
    for (const QVariant &element : listValue(items)) {
        QVariantMap item = mapValue(element);
        // dropSubmenus also says which kind of container this is: true reads the menu's type key,
        // false the palette's.
        const qint64 type = intValue(item.value(dropSubmenus ? L("menuitemtype") : L("paletteitemtype")));
        if (type == 3 && dropSubmenus)
            continue;
        // Type 1 names a shortcut and type 2 an action, each looked up in its own map. Items of
        // other types carry no ID to translate and are kept unchanged.
        if (type == 1 || type == 2) {
            const QString idKey = L(type == 1 ? shortcutKey : actionKey);
            const IDMap &map = type == 1 ? shortcuts : actions;
            QVariantMap params = mapValue(item.value(L(paramsKey)));
            const auto it = map.constFind(idText(params.value(idKey)));
            // An item must never reach the store with an ID its store does not know.
            if (it == map.constEnd())
                continue;
            params.insert(idKey, idVariant(*it));
            item.insert(L(paramsKey), params);
        }
        kept << item;
    }
    return kept;
}

// The objects with the characters no object file can hold replaced by U+FFFD, one log line
// for each object that held some.
QVariantList withFileCharacters(QVariantList objects, const KindSpec &kind, const QString &fileName)
{
    // The list is taken by value, so the objects are replaced in this copy and the caller puts the
    // result back into the file's dictionary.
    for (qsizetype i = 0; i < objects.size(); ++i) {
        int replaced = 0;
        objects[i] = qova::withXmlCharacters(objects.at(i), &replaced);
        if (replaced > 0)
            qCWarning(lcEditorImport,
                "QVEImporter: %s: element %lld of \"%s\" held %d characters that no object file can hold; "
                "each became U+FFFD",
                qPrintable(fileName), qlonglong(i), kind.key, replaced);
    }
    return objects;
}

} // namespace

QVEImporter &QVEImporter::sharedImporter()
{
    static QVEImporter importer;
    return importer;
}

void QVEImporter::tryImport()
{
    // A cancelled panel gives an empty list and nothing happens. Several files are imported one
    // after the other, and a failure in one does not stop the next.
    const QStringList paths = QVEWindowServices::current()->openExchangeFilePaths(
        QVEStrings::localized(QStringLiteral("ImporterObjets"), QStringLiteral("Import Objects")),
        QVEStrings::localized(QStringLiteral("Importer"), QStringLiteral("Import")));
    for (const QString &path : paths)
        importFromFile(path);
}

QVEImporter::Prepared QVEImporter::prepare(const QVariant &plist, const QString &name)
{
    // Works on its arguments alone, as it must to run on the worker thread: questions to the
    // stores wait for checkStore on the main thread. On an error the file member stays empty and
    // ok is not set.
    Prepared prepared;
    if (plist.typeId() != QMetaType::QVariantMap) {
        prepared.error = QStringLiteral("the file holds no dictionary");
        return prepared;
    }
    QVariantMap file = plist.toMap();
    for (const KindSpec *kind : kKinds) {
        // The structure is checked before the texts, and the first error refuses the whole file,
        // not just the list it was found in.
        QString error = checkList(file, *kind);
        if (error.isEmpty())
            error = checkTexts(file, *kind);
        if (!error.isEmpty()) {
            prepared.error = error;
            return prepared;
        }
    }
    // A second pass, after the checks on each kind have succeeded: by now a list that is present
    // is known to be an array, so toList() loses nothing.
    for (const KindSpec *kind : kKinds) {
        if (file.contains(L(kind->key)))
            file.insert(L(kind->key), withFileCharacters(file.value(L(kind->key)).toList(), *kind, name));
    }
    prepared.file = std::move(file);
    prepared.ok = true;
    return prepared;
}

QVEImporter::Result QVEImporter::importFromFile(const QString &path)
{
    // Reading and checking a large file takes long: they run on a thread of their own while the
    // editor keeps answering, with a window that can cancel them.
    struct Shared
    {
        // Set by the main thread and read by the worker, without the lock.
        std::atomic_bool cancelled {false};
        std::mutex lock;
        Prepared prepared; // under the lock: written by the worker before it reports
        QPointer<QVEWork> work; // main thread only
    };
    // Owned by both this call and the worker, because a cancelled worker may still be reading
    // after this function has returned.
    auto shared = std::make_shared<Shared>();
    QVEWork work;
    shared->work = &work;
    QObject *const application = QCoreApplication::instance();
    // Captures by value and takes neither this nor the local work object, since the detached
    // thread can outlive both.
    std::thread([shared, path, application] {
        QString readError;
        const QVariant plist = qova::PropertyList::readFile(path, &readError);
        // The reading itself is not interrupted; a cancellation during it is noticed here, and the
        // checks are then skipped.
        if (shared->cancelled)
            return;
        Prepared prepared;
        // A read error that begins with the path loses that prefix and the colon and space after
        // it: "/a/b.qvex: bad" becomes "bad".
        if (plist.isValid())
            prepared = prepare(plist, path);
        else if (readError.isEmpty())
            prepared.error = QStringLiteral("not a property list");
        else // the alert names the file already
            prepared.error
                = readError.startsWith(path + QStringLiteral(": ")) ? readError.mid(path.size() + 2) : readError;
        {
            // The result must be stored before the call below is queued, since the main thread
            // picks it up as soon as the work is finished.
            const std::lock_guard<std::mutex> locked(shared->lock);
            shared->prepared = std::move(prepared);
        }
        if (application) {
            // Queued to the application object, so finish() runs on the main thread, inside the
            // event loop that waitForWork keeps going. Calling it from here would touch the work
            // object from the wrong thread.
            QMetaObject::invokeMethod(
                application,
                [shared] {
                    if (shared->work)
                        shared->work->finish();
                },
                Qt::QueuedConnection);
        }
    }).detach();
    const bool waited = QVEWindowServices::current()->waitForWork(
        QVEStrings::localized(QStringLiteral("ImporterObjets"), QStringLiteral("Import Objects")),
        QVEStrings::format(QStringLiteral("LectureFichier"), QStringLiteral("Reading %1…"), {path}), work);
    // Cleared while the work object still exists, so that a report arriving later finds null and
    // does nothing.
    shared->work = nullptr;
    // Services that return true before the work is finished are treated like a cancellation,
    // because the result may not be there yet. A cancelled import shows no alert and adds nothing.
    if (!waited || !work.isFinished()) {
        shared->cancelled = true;
        qCInfo(lcEditorImport, "importing of %s cancelled", qPrintable(path));
        Result cancelled;
        cancelled.error = QStringLiteral("cancelled");
        return cancelled;
    }

    Prepared prepared;
    {
        const std::lock_guard<std::mutex> locked(shared->lock);
        prepared = std::move(shared->prepared);
    }
    Result result;
    if (prepared.ok)
        result = importPrepared(prepared.file, path);
    else
        result.error = prepared.error;
    // Reached both by a file that failed its checks and by a store that refuses additions; either
    // way there is one log line and one alert.
    if (!result.ok) {
        qCWarning(lcEditorImport, "importing of %s failed: %s", qPrintable(path), qPrintable(result.error));
        QVHostServices::current()->runAlertPanel(
            QVEStrings::localized(QStringLiteral("ErreurFichier"), QStringLiteral("File error")),
            QVEStrings::format(QStringLiteral("EchangeEndommage"),
                QStringLiteral("The file %1 is not a Qova exchange file: %2"), {path, result.error}),
            QStringLiteral("OK"));
    }
    return result;
}

QVEImporter::Result QVEImporter::importFromData(const QByteArray &bytes, const QString &name)
{
    // The same two steps on the calling thread. Errors are only returned in the result, without a
    // log line or alert here.
    QString readError;
    const QVariant plist = qova::PropertyList::fromData(bytes, &readError);
    Result result;
    if (!plist.isValid()) {
        result.error = readError.isEmpty() ? QStringLiteral("not a property list") : readError;
        return result;
    }
    const Prepared prepared = prepare(plist, name);
    if (!prepared.ok) {
        result.error = prepared.error;
        return result;
    }
    return importPrepared(prepared.file, name);
}

QVEImporter::Result QVEImporter::importPrepared(const QVariantMap &file, const QString &name)
{
    Result result;
    // The stores of the six kinds are asked before the first object is added, so a read-only one
    // refuses the import as a whole and leaves no half of it behind.
    for (const KindSpec *kind : kKinds) {
        const QString error = checkStore(file, *kind);
        if (!error.isEmpty()) {
            result.error = error;
            return result;
        }
    }

    auto &actions = QVEActionsManager::sharedManager();
    auto &launchers = QVELaunchersManager::sharedManager();
    auto &contexts = QVEContextsManager::sharedManager();
    auto &shortcuts = QVEShortcutsManager::sharedManager();
    // One map per kind, from the ID text in the file to the ID in the editor: A for actions, L_
    // for launchers, C for contexts, S for shortcuts. An object missing from its map has its
    // references dropped later.
    IDMap A;
    IDMap L_;
    IDMap C;
    IDMap S;

    if (file.contains(L(kActions.key))) {
        for (const QVariant &element : file.value(L(kActions.key)).toList()) {
            QVariantMap action = element.toMap();
            const quint32 id = QVAction::nextActionID();
            // The old ID must be recorded before the next line overwrites it. Actions are not
            // compared with existing ones, so importing a file twice adds its actions twice.
            A.insert(idText(action.value(L("actionID"))), id);
            action.insert(L("actionID"), idVariant(id));
            actions.addActionObject(action);
        }
        // Called once after the loop instead of after each added action; the other kinds follow
        // the same pattern.
        actions.reloadActions();
    }

    if (file.contains(L(kLaunchers.key))) {
        for (const QVariant &element : file.value(L(kLaunchers.key)).toList()) {
            QVariantMap launcher = element.toMap();
            const QString old = idText(launcher.value(L("launcherID")));
            std::shared_ptr<QVLauncher> equal;
            for (const auto &existing : launchers.allLaunchersArray()) {
                if (existing->isSameLauncherAs(launcher)) {
                    equal = existing;
                    break;
                }
            }
            if (equal) {
                // An equal launcher is reused, not added: if the file's launcher 5 matches the
                // editor's 12, the map gets 5 to 12 and the imported shortcuts refer to 12.
                // addedLaunchers does not grow.
                L_.insert(old, equal->IDValue());
                continue;
            }
            const quint32 id = QVLauncher::nextLauncherID();
            L_.insert(old, id);
            launcher.insert(L("launcherID"), idVariant(id));
            launchers.addLauncherObject(launcher);
            ++result.addedLaunchers;
        }
        launchers.reloadLaunchers();
    }

    if (file.contains(L(kContexts.key))) {
        for (const QVariant &element : file.value(L(kContexts.key)).toList()) {
            QVariantMap context = element.toMap();
            const QString old = idText(context.value(L("contextID")));
            std::shared_ptr<QVContext> equal;
            // The universal context is looked up by its type alone, without comparing
            // dictionaries. Only if the lookup finds none is the file's own added below.
            if (intValue(context.value(L("contexttype"))) == QVContext::Universal) {
                equal = contexts.contextWithTypeWithParams(QVContext::Universal, {});
            } else {
                for (const auto &existing : contexts.allContextsArray()) {
                    if (existing->isSameContextAs(context)) {
                        equal = existing;
                        break;
                    }
                }
            }
            if (equal) {
                C.insert(old, equal->IDValue());
                continue;
            }
            const quint32 id = QVContext::nextContextID();
            C.insert(old, id);
            context.insert(L("contextID"), idVariant(id));
            contexts.addContextObject(context);
            ++result.addedContexts;
        }
        contexts.reloadContexts();
    }

    if (file.contains(L(kShortcuts.key))) {
        for (const QVariant &element : file.value(L(kShortcuts.key)).toList()) {
            QVariantMap shortcut = element.toMap();
            const quint32 id = QVShortcut::nextShortcutID();
            S.insert(idText(shortcut.value(L("cutID"))), id);
            shortcut.insert(L("cutID"), idVariant(id));
            // The three reference lists depend on the maps filled above, so this block has to stay
            // after those for actions, launchers and contexts.
            shortcut.insert(L("cutcontexts"), repointed(shortcut.value(L("cutcontexts")), L("cutcontextID"), C));
            shortcut.insert(L("cutlaunchers"), repointed(shortcut.value(L("cutlaunchers")), L("cutlauncherID"), L_));
            shortcut.insert(L("cutactions"), repointed(shortcut.value(L("cutactions")), L("cutactionID"), A));
            // Tested after the re-pointing, so it also catches a shortcut whose contexts were
            // named but are not in the file.
            if (listValue(shortcut.value(L("cutcontexts"))).isEmpty())
                qCInfo(lcEditorImport,
                    "QVEImporter: shortcut '%s' arrives without context; it stays inactive until given one",
                    qPrintable(stringValue(shortcut.value(L("cutname")))));
            shortcuts.addShortcutObject(shortcut);
        }
        shortcuts.updateShortcuts();
    }

    if (QVEStore *menus = QVEStore::storeNamed(L(kMenus.storeName)); menus && file.contains(L(kMenus.key))) {
        const QVariantList list = file.value(L(kMenus.key)).toList();
        // Walks the list backwards: the file's last menu is numbered and added first.
        for (auto it = list.crbegin(); it != list.crend(); ++it) {
            QVariantMap menu = it->toMap();
            menu.insert(L("menuID"), idVariant(menus->nextObjectID()));
            menu.insert(L("menucontexts"), repointed(menu.value(L("menucontexts")), L("cutcontextID"), C));
            menu.insert(L("menulaunchers"), repointed(menu.value(L("menulaunchers")), L("cutlauncherID"), L_));
            menu.insert(L("menuitems"),
                repointedItems(menu.value(L("menuitems")), "menuitemparams", "menuitemshortcutID", "menuitemactionID",
                    true, S, A));
            menus->addObjectDictionary(menu);
            // Finds the menu just added through the ID before the counter's current one, so no
            // other ID may be taken from this store between nextObjectID() and this line. The
            // items are linked only if the menu is found.
            if (QVEMainObject *added = menus->mainObjectWithID(menus->currentObjectID() - 1))
                added->linkToItemObjects();
        }
        menus->postReload();
    } else if (file.contains(L(kMenus.key))) {
        qCWarning(lcEditorImport, "QVEImporter: no menus store in this program; the file's menus are left out");
    }

    if (QVEStore *palettes = QVEStore::storeNamed(L(kPalettes.storeName));
        palettes && file.contains(L(kPalettes.key))) {
        // Palettes are added in the file's order, unlike menus.
        for (const QVariant &element : file.value(L(kPalettes.key)).toList()) {
            QVariantMap palette = element.toMap();
            palette.insert(L("paletteID"), idVariant(palettes->nextObjectID()));
            palette.insert(L("palettecontexts"), repointed(palette.value(L("palettecontexts")), L("cutcontextID"), C));
            palette.insert(
                L("palettelaunchers"), repointed(palette.value(L("palettelaunchers")), L("cutlauncherID"), L_));
            // With false, the type is read from the palette's key and no item is dropped as a
            // submenu. Shortcut and action items still need an entry in S or A.
            palette.insert(L("paletteitems"),
                repointedItems(palette.value(L("paletteitems")), "paletteitemparams", "paletteitemshortcutID",
                    "paletteitemactionID", false, S, A));
            palettes->addObjectDictionary(palette);
        }
        palettes->postReload();
    } else if (file.contains(L(kPalettes.key))) {
        qCWarning(lcEditorImport, "QVEImporter: no palettes store in this program; the file's palettes are left out");
    }

    // Counts what the file holds, not what was added: three launchers of which two matched
    // existing ones give a count of 3 and an addedLaunchers of 1. Menus or palettes left out for
    // want of a store are counted too.
    auto count = [&file](const KindSpec &kind) {
        return int(listValue(file.value(L(kind.key))).size());
    };
    result.counts
        = {{L("actions"), count(kActions)}, {L("contexts"), count(kContexts)}, {L("launchers"), count(kLaunchers)},
            {L("palettes"), count(kPalettes)}, {L("shortcuts"), count(kShortcuts)}, {L("menus"), count(kMenus)}};
    qCInfo(lcEditorImport,
        "Imported: %s\n (%d Actions, %d Contexts, %d Launchers, %d Palettes, %d Shortcuts, %d Menus)", qPrintable(name),
        count(kActions), count(kContexts), count(kLaunchers), count(kPalettes), count(kShortcuts), count(kMenus));
    result.ok = true;
    return result;
}
