/*
 * Implements the store behind both menus and palettes as one template, with a Kind supplying the
 * keys, texts and ID functions that differ. Rows live in m_objects with m_index beside them for
 * lookup by ID, so both are changed together through insertRow, eraseRow and resetRows. User
 * commands come down to addObjects() and deleteObjectsID(), each of which registers the other as
 * its undo step and then posts the change notification. Loading goes through setObjects() and
 * addObject(), which register no undo and post nothing.
 */
#include "QVMPManager.h"

#include "QVEDeletionGroup.h"

#include "QVAction.h"
#include "QVContext.h"
#include "QVEHooks.h"
#include "QVEMenuEditor.h"
#include "QVENotifications.h"
#include "QVEPaletteEditor.h"
#include "QVEPasteboard.h"
#include "QVEStrings.h"
#include "QVEValues.h"
#include "QVHostServices.h"
#include "QVLauncher.h"
#include "QVMPExport.h"
#include "QVMPLog.h"
#include "QVMPPaste.h"
#include "QVMPStores.h"
#include "QVMenu.h"
#include "QVPalette.h"

#include "NotificationCenter.h"
#include "PropertyList.h"
#include "UndoManager.h"

#include <QMimeData>

template<typename Object, typename Editor>
QVMPManager<Object, Editor>::QVMPManager(const Kind &kind)
    : QVEStore(kind.file, QString::fromLatin1(kind.className))
    , m_kind(kind)
{
    QVEStrings::addTable(QStringLiteral("MenusPalettes"));
    registerStore(this);
    // Actions, launchers and contexts given back (by undo, or a reload) come back without
    // users: the objects that name them take their places among those users again.
    const auto settle = [this](const QString &, const QVariantMap &userInfo) {
        // Other kinds of change, such as an edit or a removal, need no new links and are ignored.
        const auto what = userInfo.value(QVENotifications::kUpdateActionKey).toInt();
        if (what != QVENotifications::Added && what != QVENotifications::Reload)
            return;
        // Iterates over a copy, so a change to the store while links settle cannot invalidate the
        // loop.
        const auto objects = m_objects;
        for (const auto &object : objects)
            object->settleLinks();
    };
    for (const QString &name :
        {QVENotifications::kUpdateActions, QVENotifications::kUpdateLaunchers, QVENotifications::kUpdateContexts})
        qova::NotificationCenter::defaultCenter().addObserver(name, settle, this);
}

template<typename Object, typename Editor>
QVMPManager<Object, Editor>::~QVMPManager() = default;

template<typename Object, typename Editor>
typename QVMPManager<Object, Editor>::EditorFactory &QVMPManager<Object, Editor>::editorFactory()
{
    // A static in a template member exists once per instantiation, so menus and palettes each have
    // their own factory.
    static EditorFactory factory;
    return factory;
}

template<typename Object, typename Editor>
void QVMPManager<Object, Editor>::setEditorFactory(EditorFactory factory)
{
    editorFactory() = std::move(factory);
}

template<typename Object, typename Editor>
bool QVMPManager<Object, Editor>::hasEditorFactory()
{
    return bool(editorFactory());
}

// The break lists an object once even if it names the context twice: contexts 4, 9, 4 searched for
// 4 give one entry.
template<typename Object, typename Editor>
std::vector<std::shared_ptr<Object>> QVMPManager<Object, Editor>::objectsWithContextID(quint32 contextID) const
{
    std::vector<std::shared_ptr<Object>> found;
    for (const auto &object : m_objects) {
        for (const QVariant &reference : object->contextsDictArray()) {
            if (QVEValues::idOr0(QVEValues::mapValue(reference).value(QStringLiteral("cutcontextID"))) == contextID) {
                found.push_back(object);
                break;
            }
        }
    }
    return found;
}

template<typename Object, typename Editor>
std::shared_ptr<Object> QVMPManager<Object, Editor>::objectWithID(quint32 id) const
{
    const qsizetype at = m_index.find(id, m_objects);
    // A negative position means the ID is not in the store; it must be tested before the cast to
    // size_t, which would turn it into a huge index.
    return at < 0 ? nullptr : m_objects[size_t(at)];
}

template<typename Object, typename Editor>
int QVMPManager<Object, Editor>::rowOfObjectID(quint32 id) const
{
    // Passes the negative "not found" position through, so callers must check it before using it
    // as a row.
    return int(m_index.find(id, m_objects));
}

template<typename Object, typename Editor>
std::optional<quint32> QVMPManager<Object, Editor>::objectIDAtRow(int row) const
{
    return idAtRow(m_objects, row);
}

template<typename Object, typename Editor>
std::shared_ptr<Object> QVMPManager<Object, Editor>::objectAtRow(int row) const
{
    // The row is checked by objectIDAtRow() first; m_objects is indexed only once that has found
    // an ID there.
    return objectIDAtRow(row) ? m_objects[size_t(row)] : nullptr;
}

template<typename Object, typename Editor>
QVEMainObject *QVMPManager<Object, Editor>::mainObjectAtRow(int row) const
{
    // The raw pointer does not own the object: it is good only while the store or another holder
    // keeps the object alive.
    return objectAtRow(row).get();
}

template<typename Object, typename Editor>
const std::vector<QVEListColumn> &QVMPManager<Object, Editor>::listColumns() const
{
    return Object::listColumns();
}

template<typename Object, typename Editor>
QVEMainObject *QVMPManager<Object, Editor>::mainObjectWithID(quint32 id) const
{
    return objectWithID(id).get();
}

// ---- Loading and saving ----

template<typename Object, typename Editor>
void QVMPManager<Object, Editor>::addObject(const QVariantMap &dictionary)
{
    // An index equal to the size means append.
    insertObject(dictionary, int(m_objects.size()));
}

template<typename Object, typename Editor>
void QVMPManager<Object, Editor>::insertObject(const QVariantMap &dictionary, int index)
{
    // The end position is allowed: with 3 objects, index 3 appends and 4 is refused. A refusal
    // only logs and leaves the size unchanged, which addObjects() relies on to notice it.
    if (index < 0 || index > int(m_objects.size()) || dictionary.isEmpty()) {
        qCWarning(lcMenusPalettes, "%s %s: no %s at index %d", m_kind.className, m_kind.insertName, m_kind.noun, index);
        return;
    }
    insertRow(m_objects, m_index, size_t(index), m_kind.make(dictionary));
}

// Appends to what is there. To replace the contents, removeAllObjects() has to be called first.
template<typename Object, typename Editor>
void QVMPManager<Object, Editor>::setObjects(const QVariantList &dictionaries)
{
    for (const QVariant &dictionary : dictionaries)
        addObject(QVEValues::mapValue(dictionary));
}

template<typename Object, typename Editor>
QVariantList QVMPManager<Object, Editor>::objectsDictArray() const
{
    // For palettes this reads "QVEPalettesManager palettesDictArray: palette", followed by the ID
    // and name of the object concerned.
    const QByteArray prefix = QByteArray(m_kind.className) + ' ' + m_kind.dictArrayName + ": " + m_kind.noun;
    QVariantList dictionaries;
    for (const auto &object : m_objects) {
        if (object->contextsDictArray().isEmpty())
            qCInfo(lcMenusPalettes) << prefix.constData() << object->IDValue() << object->nameValue()
                                    << "has no context: saved, inactive in the engine";
        dictionaries.append(object->dictValue());
    }
    return dictionaries;
}

template<typename Object, typename Editor>
quint32 QVMPManager<Object, Editor>::currentObjectID() const
{
    return m_kind.currentID();
}

template<typename Object, typename Editor>
void QVMPManager<Object, Editor>::setNextObjectID(quint32 id)
{
    m_kind.setNextID(id);
}

template<typename Object, typename Editor>
quint32 QVMPManager<Object, Editor>::nextObjectID()
{
    return m_kind.nextID();
}

template<typename Object, typename Editor>
void QVMPManager<Object, Editor>::removeAllObjects()
{
    // The copy keeps the objects alive while the store is emptied, so that anything called during
    // their deletion already finds no rows. Passing false leaves the shortcuts and actions they
    // use in place.
    const auto objects = m_objects;
    resetRows(m_objects, m_index);
    for (const auto &object : objects)
        object->willDeleteWithAuxObjects(false);
}

// ---- Commands ----

template<typename Object, typename Editor>
void QVMPManager<Object, Editor>::addObjects(const QVariantList &dictionaries, bool withNewID, bool isUndo)
{
    // A refusal comes before any ID is taken or any undo step registered.
    if (refuseWhenReadOnly(m_kind.addName))
        return;
    QList<quint32> ids;
    std::vector<std::shared_ptr<Object>> added;
    for (const QVariant &value : dictionaries) {
        QVariantMap dictionary = QVEValues::mapValue(value);
        // Copies still carry the ID of their source and need a fresh one. Undo passes false, so
        // objects return under their old IDs and whatever refers to them by ID, redo steps
        // included, still matches.
        if (withNewID)
            dictionary.insert(m_kind.idKey, QVEValues::idVariant(m_kind.nextID()));
        // addObject() returns nothing, so the size tells whether the dictionary was accepted. A
        // refused one is not linked and gets no place in the undo step.
        const size_t before = m_objects.size();
        addObject(dictionary);
        if (m_objects.size() == before)
            continue;
        // The new object is the last one because addObject() appends.
        const auto object = m_objects.back();
        object->linkToItemObjects();
        ids.append(object->IDValue());
        added.push_back(object);
        if (!isUndo)
            object->setIsNew(true);
    }
    didAddObjects(added);
    // Registered for undo calls too, where it serves as the redo. It removes only the objects
    // really added and leaves their shortcuts and actions, which this call did not create.
    undoManager()->registerUndoWithTarget(this, [this, ids] { deleteObjectsID(ids, false, false, true); });
    // An undo or redo sets no title of its own and opens no editing windows; the lists only need
    // the notification.
    if (isUndo) {
        updateObjects();
        return;
    }
    // The name is read from the first dictionary for the singular form: one palette called Tools
    // gives Add Palette "Tools", three give Add 3 Palettes.
    setUndoTitle(countedTitle(m_kind.addPlural.key, m_kind.addPlural.defaultText, m_kind.addSingular.key,
        m_kind.addSingular.defaultText, int(dictionaries.size()),
        dictionaries.isEmpty()
            ? QString()
            : QVEValues::stringValue(QVEValues::mapValue(dictionaries.first()).value(m_kind.nameKey))));
    editObjectsID(ids);
    updateObjects();
}

template<typename Object, typename Editor>
void QVMPManager<Object, Editor>::addNewObject(const QVariantMap &data)
{
    // No new ID is given here, so the data must already carry one.
    addObjects({data}, false, false);
    // Looks for the ID just before the counter: with the counter at 8 it shows object 7. This
    // holds as long as the data took the last ID handed out. If the object was not added, nothing
    // is shown.
    if (const auto object = objectWithID(m_kind.currentID() - 1))
        QVEWindowServices::current()->showMainObject(object.get());
}

template<typename Object, typename Editor>
bool QVMPManager<Object, Editor>::newObjectWith(
    Source source, const QVariantList &dictionaries, const std::optional<QVariantList> &contexts)
{
    // Checked here as well as in addObjects(), so that the caller gets false and no data is built
    // for an object that would be refused.
    if (refuseWhenReadOnly(m_kind.addName))
        return false;
    switch (source) {
    case Source::Actions:
        addNewObject(Object::newDataWithActionsDict(dictionaries));
        break;
    case Source::Shortcuts:
        // The contexts matter for this source only; the others ignore them.
        addNewObject(contexts ? Object::newDataWithShortcutsDict(dictionaries, *contexts)
                              : Object::newDataWithShortcutsDict(dictionaries));
        break;
    case Source::Contexts:
        addNewObject(Object::newDataWithContextsDict(dictionaries));
        break;
    case Source::Launchers:
        addNewObject(Object::newDataWithLaunchersDict(dictionaries));
        break;
    }
    return true;
}

template<typename Object, typename Editor>
void QVMPManager<Object, Editor>::pastePasteboard(const QMimeData *pasteboard)
{
    if (!pasteboard)
        return;
    // When the pasteboard holds both formats, shortcuts win and the actions are not pasted.
    if (pasteboard->hasFormat(QVEPasteboard::kShortcutType))
        pasteShortcutsWithPasteboard(pasteboard);
    else if (pasteboard->hasFormat(QVEPasteboard::kActionType))
        pasteActionsWithPasteboard(pasteboard);
}

template<typename Object, typename Editor>
void QVMPManager<Object, Editor>::pasteShortcutsWithPasteboard(const QMimeData *pasteboard)
{
    const auto shortcuts = QVEPasteboard::dictionariesFromMimeData(
        pasteboard, QVEPasteboard::kShortcutType, QVEPasteboard::kShortcutKey);
    if (!shortcuts)
        return;
    // An empty list still creates an object, which then keeps the ordinary "Add" title.
    addNewObject(Object::newDataWithShortcutsDict(*shortcuts));
    // Must follow addNewObject(), since addObjects() sets its own title on the way.
    if (!shortcuts->isEmpty())
        setUndoTitle(QVMPPaste::shortcutsUndoTitle(*shortcuts));
}

template<typename Object, typename Editor>
void QVMPManager<Object, Editor>::pasteActionsWithPasteboard(const QMimeData *pasteboard)
{
    const auto actions
        = QVEPasteboard::dictionariesFromMimeData(pasteboard, QVEPasteboard::kActionType, QVEPasteboard::kActionKey);
    if (!actions)
        return;
    // Works as for shortcuts: no readable list means no new object, and the paste title is set
    // after the add title.
    addNewObject(Object::newDataWithActionsDict(*actions));
    if (!actions->isEmpty())
        setUndoTitle(QVMPPaste::actionsUndoTitle(*actions));
}

template<typename Object, typename Editor>
void QVMPManager<Object, Editor>::duplicateObjectsID(const QList<quint32> &ids)
{
    const QString copy = QVEStrings::localized(QStringLiteral("Copie"), QStringLiteral("Copy"));
    QVariantList copies;
    for (quint32 id : ids) {
        if (const auto object = objectWithID(id)) {
            QVariantMap dictionary = object->dictValue();
            // Only the name changes at this point: "Tools" becomes "Tools Copy" in English. The
            // source ID is still in the dictionary until addObjects() replaces it.
            dictionary.insert(m_kind.nameKey, object->nameValue() + u' ' + copy);
            copies.append(dictionary);
        }
    }
    if (copies.isEmpty())
        return;
    // The flags ask for new IDs and for a user command, so the copies are marked new and their
    // editors open.
    addObjects(copies, true, false);
    setUndoTitle(QVEStrings::counted(m_kind.duplicatePlural.key, copies.size(), m_kind.duplicateSingular.defaultText,
        m_kind.duplicatePlural.defaultText));
}

template<typename Object, typename Editor>
void QVMPManager<Object, Editor>::deleteObjectsID(
    const QList<quint32> &ids, bool withMessage, bool auxObjects, bool isUndo)
{
    // Opened before the first deletion so that it can gather whatever the objects take along with
    // them.
    QVEDeletionGroup group(undoManager());
    QVariantList removed;
    QList<quint32> removedIDs;
    for (quint32 id : ids) {
        const auto object = objectWithID(id);
        // A chain of submenus that leads back to a menu being deleted must not delete it twice.
        if (!object || object->isBeingDeleted() || !object->canDeleteWithMessage(withMessage))
            continue;
        // The dictionary is what undo rebuilds the object from, so it is taken while the object is
        // still whole, before it leaves the store and lets go of its links.
        removed.append(object->dictValue());
        removedIDs.append(id);
        // Out of the store first: its window, ended by the deletion, finds nothing left to
        // delete, and whatever still holds the object can no longer change it.
        eraseRow(m_objects, m_index, object);
        // The local shared pointer keeps the object alive here, although the store no longer holds
        // it.
        object->willDeleteWithAuxObjects(auxObjects);
    }
    // When each ID was unknown, refused or already being deleted, there is no undo step and no
    // notification.
    if (removed.isEmpty())
        return;
    // What the objects took along (their shortcuts, and those shortcuts' actions and launchers)
    // comes back with the same step, and its redo takes it again.
    const auto others = group.restoreOperation();
    // With nothing else removed, adding the objects back is enough, and addObjects() registers the
    // redo itself.
    if (!others) {
        undoManager()->registerUndoWithTarget(this, [this, removed] { addObjects(removed, false, true); });
    } else {
        undoManager()->registerUndoWithTarget(this, [this, removed, removedIDs, auxObjects, others] {
            // Shortcuts and actions return first, so that addObjects() finds them when it links
            // the objects to their items.
            others();
            // The deletion that addObjects() would register passes auxObjects as false, and a redo
            // would then leave the restored shortcuts behind. Registration is switched off around
            // it and the step below, with the original flag, takes its place.
            undoManager()->disableUndoRegistration();
            addObjects(removed, false, true);
            undoManager()->enableUndoRegistration();
            undoManager()->registerUndoWithTarget(
                this, [this, removedIDs, auxObjects] { deleteObjectsID(removedIDs, false, auxObjects, true); });
        });
    }
    // The title counts the objects really removed, not the IDs asked for: 4 IDs of which 1 is
    // refused count as 3.
    if (!isUndo)
        setUndoTitle(countedTitle(m_kind.deletePlural.key, m_kind.deletePlural.defaultText, m_kind.deleteSingular.key,
            m_kind.deleteSingular.defaultText, int(removed.size()),
            QVEValues::stringValue(QVEValues::mapValue(removed.first()).value(m_kind.nameKey))));
    updateObjects();
}

template<typename Object, typename Editor>
QVariantList QVMPManager<Object, Editor>::exportDataForObjectsID(const QList<quint32> &ids) const
{
    QVariantList dictionaries;
    // IDs without an object are skipped, so the list can be shorter than the one passed in.
    for (quint32 id : ids)
        if (const auto object = objectWithID(id))
            dictionaries.append(object->dictValue());
    return dictionaries;
}

template<typename Object, typename Editor>
QVariantMap QVMPManager<Object, Editor>::exportFileDataForObjectsID(const QList<quint32> &ids) const
{
    QVMPExport gathered;
    std::vector<std::shared_ptr<Object>> objects;
    for (quint32 id : ids)
        if (const auto object = objectWithID(id))
            objects.push_back(object);
    // Each section is gathered over all objects before the next begins. What the objects name
    // directly goes in ahead of what their shortcuts bring, and QVMPExport drops the repeats.
    for (const auto &object : objects)
        for (const QVariant &reference : object->contextsDictArray())
            if (const auto context = QVMPStores::context(
                    QVEValues::idOr0(QVEValues::mapValue(reference).value(QStringLiteral("cutcontextID")))))
                gathered.addContext(context->dictValue());
    for (const auto &object : objects)
        for (const QVariant &reference : object->launchersDictArray())
            if (const auto launcher = QVMPStores::launcher(
                    QVEValues::idOr0(QVEValues::mapValue(reference).value(QStringLiteral("cutlauncherID")))))
                gathered.addLauncher(launcher->dictValue());
    // References whose action is no longer in the store are left out of the file.
    for (const auto &object : objects)
        for (quint32 id : object->actionItemIDs())
            if (const auto action = QVMPStores::action(id))
                gathered.addAction(action->dictValue());
    // Submenus are not followed: a submenu goes only when its own ID is asked for.
    for (const auto &object : objects)
        for (quint32 id : object->shortcutItemIDs())
            if (QVMPStores::shortcut(id))
                gathered.addShortcutExport(QVMPStores::exportDataForShortcut(id));
    // The main section is built from the same IDs, in the order they were given.
    return gathered.fileData(m_kind.exportedKey, exportDataForObjectsID(ids));
}

template<typename Object, typename Editor>
bool QVMPManager<Object, Editor>::exportObjectsID(const QList<quint32> &ids)
{
    if (ids.isEmpty())
        return false;
    // Only suggests a file name; with several IDs the first object's name is offered.
    const auto first = objectWithID(ids.first());
    const auto path = QVEWindowServices::current()->saveExchangeFilePath(
        QVEStrings::localized(m_kind.exportTitle.key, m_kind.exportTitle.defaultText),
        first ? first->nameValue() : QString());
    // No path means that no file was chosen: the result is false without an alert. A failed write
    // also returns false, but logs the reason and tells the user.
    if (!path)
        return false;
    QString error;
    if (qova::PropertyList::writeFile(*path, exportFileDataForObjectsID(ids), &error))
        return true;
    qCWarning(lcMenusPalettes, "%s export to %s failed: %s", m_kind.className, qPrintable(*path), qPrintable(error));
    QVHostServices::current()->runAlertPanel(
        QVEStrings::localized(QStringLiteral("ErreurFichier"), QStringLiteral("File error")),
        QVEStrings::localized(m_kind.notExported.key, m_kind.notExported.defaultText),
        QVEStrings::localized(QStringLiteral("OK"), QStringLiteral("OK")));
    return false;
}

template<typename Object, typename Editor>
void QVMPManager<Object, Editor>::editObjectsID(const QList<quint32> &ids)
{
    for (quint32 id : ids) {
        const auto object = objectWithID(id);
        // When edit() returns true the object needs no new editor, so the factory is not asked for
        // a second one.
        if (!object || object->edit())
            continue;
        if (!editorFactory()) {
            qCDebug(lcMenusPalettes, "%s editObjectsID: no %s editor installed, %s %u", m_kind.className, m_kind.noun,
                m_kind.noun, id);
            continue;
        }
        // The factory may return nothing, in which case the object stays without an editor.
        if (auto editor = editorFactory()())
            object->editInEditor(editor);
    }
}

template<typename Object, typename Editor>
void QVMPManager<Object, Editor>::updateObjects()
{
    // The notification's name comes from the Kind, so observers of palettes are not woken by
    // changes to menus.
    post(m_kind.notification);
}

// The template's members are defined in this source file, so other files can link only against the
// pairs instantiated here. A further object type needs its own line, placed after all the
// definitions.
template class QVMPManager<QVMenu, QVEMenuEditor>;
template class QVMPManager<QVPalette, QVEPaletteEditor>;
