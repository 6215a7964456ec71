/*
 * Keeps one shortcut in two forms side by side: the dictionary it was read from, which is what
 * gets stored, and members parsed from it for quick use. Actions, launchers and contexts are held
 * as references by ID and looked up in their managers when needed, so a reference may name an
 * object its store does not have. Each object found is told that this shortcut uses it, and a
 * setter that replaces a reference list moves those links before it announces the change. An
 * attached editor blocks the bulk adding and removing of objects, and its unsaved values go into
 * the test payload.
 */
#include "QVShortcut.h"

#include "QVAction.h"
#include "QVContext.h"
#include "QVEActionsManager.h"
#include "QVEContextsManager.h"
#include "QVEHooks.h"
#include "QVEIDs.h"
#include "QVEImages.h"
#include "QVELaunchersManager.h"
#include "QVEShortcutsManager.h"
#include "QVEStrings.h"
#include "QVEValues.h"
#include "QVEditorLog.h"
#include "QVHostServices.h"
#include "QVLauncher.h"

#include "DistributedNotificationCenter.h"

using namespace QVEValues;

namespace {

// The first eight keys belong to the shortcut's own dictionary; the ID and active keys after them
// belong to the small reference dictionaries inside its three lists. An action's own dictionary
// uses "actionID" instead, so code that compares an action with a reference has to read two
// different keys.
const QString kID = QStringLiteral("cutID");
const QString kName = QStringLiteral("cutname");
const QString kImage = QStringLiteral("cutimage");
const QString kActions = QStringLiteral("cutactions");
const QString kLaunchers = QStringLiteral("cutlaunchers");
const QString kContexts = QStringLiteral("cutcontexts");
const QString kRunParams = QStringLiteral("cutrunparams");
const QString kRect = QStringLiteral("cuteditorrect");
const QString kActionID = QStringLiteral("cutactionID");
const QString kActionActive = QStringLiteral("cutactionactive");
const QString kLauncherID = QStringLiteral("cutlauncherID");
const QString kLauncherActive = QStringLiteral("cutlauncheractive");
const QString kContextID = QStringLiteral("cutcontextID");
const QString kContextActive = QStringLiteral("cutcontextactive");

// Selects the list, the ID key and the manager together. The switches below treat every value
// other than the first two as contexts, so a new kind needs its own case in each of them.
enum RefKind { ActionRefs = 0, LauncherRefs = 1, ContextRefs = 2 };

const QString &idKeyOf(int kind)
{
    return kind == ActionRefs ? kActionID : kind == LauncherRefs ? kLauncherID : kContextID;
}

// Starting values for shortcuts and action references created from now on. Changing them leaves
// existing shortcuts alone, since the values are copied into each new dictionary.
struct Defaults
{
    QVariantMap runParams;
    QVariantMap actionsRunParams;
    QVariantMap actionsResultParams;
    bool copyActions = false;
};

// Built on first use and then shared by the whole class, so the static setters and the new...
// functions see the same values.
Defaults &defaults()
{
    static Defaults d;
    return d;
}

// Empty when the reference carries no usable ID. Test the optional and not the number: 0 is a real
// ID, that of the universal context newData asks for.
std::optional<quint32> refID(const QVariant &reference, int kind)
{
    return idValue(mapValue(reference).value(idKeyOf(kind)));
}

// The name of the object a reference names, or nothing when its store has none.
QString referencedName(const QVariant &reference, int kind)
{
    const std::optional<quint32> id = refID(reference, kind);
    if (!id)
        return {};
    switch (kind) {
    case ActionRefs:
        if (auto action = QVEActionsManager::sharedManager().actionWithID(*id))
            return action->nameValue();
        break;
    case LauncherRefs:
        if (auto launcher = QVELaunchersManager::sharedManager().launcherWithID(*id))
            return launcher->nameValue();
        break;
    default:
        if (auto context = QVEContextsManager::sharedManager().contextWithID(*id))
            return context->nameValue();
        break;
    }
    return {};
}

// Text for a list cell. An empty list gives the localized "none" text, and a single reference
// gives the bare name, which is empty when the object is not in its store. With several references
// only the first is named, followed by a number.
QString listValue(
    const QVariantList &references, int kind, const char *noneKey, const char *noneDefault, const char *severalKey)
{
    if (references.isEmpty())
        return QVEStrings::localized(QString::fromLatin1(noneKey), QString::fromLatin1(noneDefault));
    const QString first = referencedName(references.first(), kind);
    if (references.size() == 1)
        return first;
    return QVEStrings::format(
        QString::fromLatin1(severalKey), QStringLiteral("%1 (+%2)"), {first, QString::number(references.size())});
}

} // namespace

// The managers are called from here, so they must still be usable when a shortcut with references
// is destroyed.
QVShortcut::~QVShortcut()
{
    // No action, launcher or context may keep a shortcut that is gone among its users, however
    // the shortcut came to link itself again.
    linkReferences(m_actions, ActionRefs, false);
    linkReferences(m_launchers, LauncherRefs, false);
    linkReferences(m_contexts, ContextRefs, false);
}

// The result must be owned by a shared_ptr, because editInEditor calls shared_from_this.
std::shared_ptr<QVShortcut> QVShortcut::shortcutWithDictionaryInEditor(const QVariantMap &dictionary)
{
    std::shared_ptr<QVShortcut> shortcut(new QVShortcut());
    shortcut->read(dictionary);
    return shortcut;
}

// Fills a fresh object. It links the new references without unlinking earlier ones, so running it
// twice on the same object would leave stale links behind. The whole dictionary is kept, and
// setters later replace only their own key, so keys unknown here survive.
void QVShortcut::read(const QVariantMap &dictionary)
{
    m_dict = dictionary;
    m_name = stringValue(dictionary.value(kName));
    m_id = idOr0(dictionary.value(kID));
    m_actions = QVEValues::listValue(dictionary.value(kActions));
    linkReferences(m_actions, ActionRefs, true);

    // Picks the icon in this order: the shortcut's own image data, else the icon of the first
    // action, else the default icon when there are no actions. Data that is present but unreadable
    // does not fall through to the action's icon; it leaves the image null. The same happens when
    // the first action is not in its store. The actions must be read before this point.
    const QVariant data = dictionary.value(kImage);
    QImage image;
    if (data.typeId() == QMetaType::QByteArray && !data.toByteArray().isEmpty()) {
        image = QVEImages::imageFromData(data.toByteArray());
        if (image.isNull())
            qCInfo(lcEditorModels, "QVShortcut %u: its icon data cannot be read; it is shown without icon", m_id);
    } else if (!m_actions.isEmpty()) {
        if (auto id = refID(m_actions.first(), ActionRefs)) {
            if (auto action = QVEActionsManager::sharedManager().actionWithID(*id))
                image = action->imageValue();
        }
    } else {
        image = defaultIcon();
    }
    m_image = QVEImages::shownIcon(image);

    m_launchers = QVEValues::listValue(dictionary.value(kLaunchers));
    linkReferences(m_launchers, LauncherRefs, true);
    m_contexts = QVEValues::listValue(dictionary.value(kContexts));
    linkReferences(m_contexts, ContextRefs, true);
    m_runParams = mapValue(dictionary.value(kRunParams));
    m_editorRect = rectFromValue(dictionary.value(kRect));
}

// Adds this shortcut to, or removes it from, the users of each referenced object. References
// without an ID, or whose object is not in its store, are skipped, which is why settleLinks exists
// for objects that arrive later. Unlinking has to be given the same list that was linked,
// otherwise objects keep a user that no longer names them.
void QVShortcut::linkReferences(const QVariantList &references, int kind, bool link)
{
    for (const QVariant &reference : references) {
        const std::optional<quint32> id = refID(reference, kind);
        if (!id)
            continue;
        switch (kind) {
        case ActionRefs:
            if (auto action = QVEActionsManager::sharedManager().actionWithID(*id))
                link ? action->addLinkedObject(this) : action->removeLinkedObject(this);
            break;
        case LauncherRefs:
            if (auto launcher = QVELaunchersManager::sharedManager().launcherWithID(*id))
                link ? launcher->addLinkedObject(this) : launcher->removeLinkedObject(this);
            break;
        default:
            if (auto context = QVEContextsManager::sharedManager().contextWithID(*id))
                link ? context->addLinkedObject(this) : context->removeLinkedObject(this);
            break;
        }
    }
}

// ---- Class ----

QString QVShortcut::newNameValue()
{
    return QVEStrings::localized(QStringLiteral("NewCutName"), QStringLiteral("Shortcut %1"));
}

quint32 QVShortcut::nextShortcutID()
{
    return QVEIDs::shortcuts().next();
}

quint32 QVShortcut::currentShortcutID()
{
    return QVEIDs::shortcuts().current();
}

void QVShortcut::setNextShortcutID(quint32 id)
{
    QVEIDs::shortcuts().set(id);
}

void QVShortcut::setRunParamsDict(const QVariantMap &params)
{
    defaults().runParams = params;
}

void QVShortcut::setActionsRunParamsDict(const QVariantMap &params)
{
    defaults().actionsRunParams = params;
}

void QVShortcut::setActionsResultParamsDict(const QVariantMap &params)
{
    defaults().actionsResultParams = params;
}

void QVShortcut::setCopyActions(bool on)
{
    defaults().copyActions = on;
}

bool QVShortcut::copyActions()
{
    return defaults().copyActions;
}

QVariantMap QVShortcut::newRunParams()
{
    return defaults().runParams;
}

QVariantMap QVShortcut::newActionsRunParams()
{
    return defaults().actionsRunParams;
}

QVariantMap QVShortcut::newActionsResultParams()
{
    return defaults().actionsResultParams;
}

// Makes the reference a shortcut stores for an action: its ID, switched on, with copies of the
// current default run and result parameters. Later changes to those defaults do not reach it.
QVariantMap QVShortcut::newActionRefDictWithActionDict(const QVariantMap &action)
{
    return {{kActionID, action.value(QStringLiteral("actionID"))}, {kActionActive, true},
        {QStringLiteral("cutactionrunparams"), newActionsRunParams()},
        {QStringLiteral("cutactionresultparams"), newActionsResultParams()}};
}

// Loaded once; later calls return a QImage sharing the same pixels.
QImage QVShortcut::defaultIcon()
{
    static const QImage icon = QVEImages::imageWithName(QStringLiteral("default"));
    return icon;
}

// Each call takes a new shortcut ID, even if the caller throws the dictionary away. With ID 12 the
// English name is "Shortcut 12". Nothing is added to the store here.
QVariantMap QVShortcut::newData()
{
    const quint32 id = nextShortcutID();
    // Fallback reference to context 0 for when the store does not have it, so a new shortcut
    // starts with one active context either way.
    QVariantMap universalRef {{kContextID, idVariant(0)}, {kContextActive, true}};
    if (auto universal = QVEContextsManager::sharedManager().contextWithID(0))
        universalRef = QVContext::newContextRefDictWithContextDict(universal->dictValue());
    return {{kName, newNameValue().arg(id)}, {kID, idVariant(id)}, {kImage, QByteArray()}, {kActions, QVariantList()},
        {kLaunchers, QVariantList()}, {kContexts, QVariantList {universalRef}}, {kRunParams, newRunParams()},
        {kRect, rectString(QRectF())}};
}

// The first action also lends its name and icon, replacing the numbered name set by newData. That
// needs the action to be in the store; if it is not, the numbered name stays and the icon is
// chosen later by read.
QVariantMap QVShortcut::newDataWithActionsDict(const QVariantList &actions)
{
    QVariantMap data = withList(newData(), kActions, actions, &newActionRefDictWithActionDict);
    if (!actions.isEmpty()) {
        const std::optional<quint32> id = idValue(mapValue(actions.first()).value(QStringLiteral("actionID")));
        if (auto action = id ? QVEActionsManager::sharedManager().actionWithID(*id) : nullptr) {
            data.insert(kImage, QVEImages::tiffData(action->imageValue()));
            data.insert(kName, action->nameValue());
        }
    }
    return data;
}

// Unlike newDataWithActionsDict, this keeps the numbered name and stores no icon taken from the
// first action.
QVariantMap QVShortcut::newDataWithActionsDictContextsDict(const QVariantList &actions, const QVariantList &contexts)
{
    return withList(withList(newData(), kActions, actions, &newActionRefDictWithActionDict), kContexts, contexts,
        &QVContext::newContextRefDictWithContextDict);
}

QVariantMap QVShortcut::newDataWithContextsDict(const QVariantList &contexts)
{
    return withList(newData(), kContexts, contexts, &QVContext::newContextRefDictWithContextDict);
}

QVariantMap QVShortcut::newDataWithLaunchersDict(const QVariantList &launchers)
{
    return withList(newData(), kLaunchers, launchers, &QVLauncher::newLauncherRefDictWithLauncherDict);
}

// ---- Fields ----

void QVShortcut::setNameValue(const QString &name)
{
    // The pattern of the setters here: a shortcut that has been removed refuses the change, then
    // the member and its dictionary key are updated together, and the announcement comes last so
    // that listeners read the new value.
    if (refuseWhenRemoved("QVShortcut", "setNameValue", m_id))
        return;
    m_name = name;
    m_dict.insert(kName, name);
    changed();
}

QImage QVShortcut::imageValueWithSize(int size) const
{
    return QVEImages::scaled(m_image, size);
}

// The dictionary receives the image as given, while the member holds what shownIcon makes of it,
// so the two need not be the same picture.
void QVShortcut::setImageValue(const QImage &image)
{
    if (refuseWhenRemoved("QVShortcut", "setImageValue", m_id))
        return;
    m_dict.insert(kImage, QVEImages::tiffData(image));
    m_image = QVEImages::shownIcon(image);
    changed();
}

// The old list must be unlinked before it is overwritten, as it is the only record of which
// actions were linked. Going from actions 5, 7 to 7, 9 unlinks 5 and 7, then links 7 and 9, so 7
// ends up linked and 5 does not.
void QVShortcut::setActionsDictArray(const QVariantList &references)
{
    if (refuseWhenRemoved("QVShortcut", "setActionsDictArray", m_id))
        return;
    linkReferences(m_actions, ActionRefs, false);
    m_actions = references;
    m_dict.insert(kActions, references);
    linkReferences(m_actions, ActionRefs, true);
    changed();
}

// Works like setActionsDictArray, for launchers. Changes to the list after loading should come
// through here; writing m_launchers directly would leave the dictionary and the launchers' users
// behind.
void QVShortcut::setLaunchersDictArray(const QVariantList &references)
{
    if (refuseWhenRemoved("QVShortcut", "setLaunchersDictArray", m_id))
        return;
    linkReferences(m_launchers, LauncherRefs, false);
    m_launchers = references;
    m_dict.insert(kLaunchers, references);
    linkReferences(m_launchers, LauncherRefs, true);
    changed();
}

void QVShortcut::setContextsDictArray(const QVariantList &references)
{
    if (refuseWhenRemoved("QVShortcut", "setContextsDictArray", m_id))
        return;
    linkReferences(m_contexts, ContextRefs, false);
    m_contexts = references;
    m_dict.insert(kContexts, references);
    linkReferences(m_contexts, ContextRefs, true);
    changed();
}

void QVShortcut::setRunParametersDict(const QVariantMap &params)
{
    if (refuseWhenRemoved("QVShortcut", "setRunParametersDict", m_id))
        return;
    m_runParams = params;
    m_dict.insert(kRunParams, params);
    changed();
}

// The frame is kept as a rectangle in the member and as text in the dictionary, the form newData
// writes as well.
void QVShortcut::setEditorRect(const QRectF &rect)
{
    if (refuseWhenRemoved("QVShortcut", "setEditorRect", m_id))
        return;
    m_editorRect = rect;
    m_dict.insert(kRect, rectString(rect));
    changed();
}

// Called by the setters but not by read, so building a shortcut from a dictionary announces
// nothing by itself.
void QVShortcut::changed() const
{
    announceChangeIn(QVEShortcutsManager::sharedManager(), m_id);
}

// ---- References ----

int QVShortcut::indexOfActionWithDict(const QVariantMap &action, int start) const
{
    // Compares the IDs as text. A negative start or an action without ID gives -1, and so does a
    // start past the end, which lets replaceActionDict simply continue from the last hit plus one.
    const QString wanted = idText(action.value(QStringLiteral("actionID")));
    if (start < 0 || wanted.isEmpty())
        return -1;
    for (int i = start; i < m_actions.size(); ++i) {
        if (idText(mapValue(m_actions.at(i)).value(kActionID)) == wanted)
            return i;
    }
    return -1;
}

// Points every reference to the old action at the new one and keeps the rest of the reference,
// such as its active flag and parameters. With actions 5, 7, 5 and 5 replaced by 9, the hits are 0
// and 2 and the result is 9, 7, 9. The search reads m_actions, which stays untouched until the
// end, so the loop also ends when both IDs are equal. Storing once gives a single announcement.
void QVShortcut::replaceActionDict(const QVariantMap &oldAction, const QVariantMap &newAction)
{
    QVariantList references = m_actions;
    bool changed = false;
    for (int i = indexOfActionWithDict(oldAction, 0); i >= 0; i = indexOfActionWithDict(oldAction, i + 1)) {
        QVariantMap reference = references.at(i).toMap();
        reference.insert(kActionID, newAction.value(QStringLiteral("actionID")));
        references[i] = reference;
        changed = true;
    }
    if (changed)
        setActionsDictArray(references);
}

namespace {

// The first reference equal to old (ID and active flag), or -1.
int indexOfReference(
    const QVariantList &references, const QVariantMap &old, const QString &idKey, const QString &activeKey)
{
    for (int i = 0; i < references.size(); ++i) {
        const QVariantMap reference = mapValue(references.at(i));
        if (plistEqual(reference.value(idKey), old.value(idKey))
            && plistEqual(reference.value(activeKey), old.value(activeKey)))
            return i;
    }
    return -1;
}

} // namespace

// Replaces the whole reference, not just its ID, and only at the first match. The active flag
// takes part in the comparison, so an active and an inactive reference to the same launcher are
// told apart. Without a match nothing is stored or announced.
void QVShortcut::replaceLauncherDict(const QVariantMap &oldReference, const QVariantMap &newReference)
{
    const int i = indexOfReference(m_launchers, oldReference, kLauncherID, kLauncherActive);
    if (i < 0)
        return;
    QVariantList references = m_launchers;
    references[i] = newReference;
    setLaunchersDictArray(references);
}

void QVShortcut::replaceContextDict(const QVariantMap &oldReference, const QVariantMap &newReference)
{
    const int i = indexOfReference(m_contexts, oldReference, kContextID, kContextActive);
    if (i < 0)
        return;
    QVariantList references = m_contexts;
    references[i] = newReference;
    setContextsDictArray(references);
}

// Drops one reference per given object and does nothing while an editor is attached. Each removal
// goes through a setter, so links and dictionary follow, with an announcement for each.
void QVShortcut::removeAuxObjects(const QList<QVAuxObject *> &objects)
{
    if (m_editor)
        return;
    // Works on its own copy of the list and removes the first match only. Removing 3 from 3, 8, 3
    // leaves 8, 3; the setter then unlinks the old list and links the new one, so the shortcut
    // remains a user of 3 through the second reference.
    auto removeFirst = [](QVariantList references, const QString &idKey, quint32 id) {
        for (int i = 0; i < references.size(); ++i) {
            if (refID(references.at(i),
                    idKey == kActionID         ? ActionRefs
                        : idKey == kLauncherID ? LauncherRefs
                                               : ContextRefs)
                == id) {
                references.removeAt(i);
                break;
            }
        }
        return references;
    };
    for (QVAuxObject *object : objects) {
        if (auto *launcher = dynamic_cast<QVLauncher *>(object)) {
            if (launcher->isLinkedToObject(this))
                setLaunchersDictArray(removeFirst(m_launchers, kLauncherID, launcher->IDValue()));
        } else if (auto *context = dynamic_cast<QVContext *>(object)) {
            if (context->isLinkedToObject(this))
                setContextsDictArray(removeFirst(m_contexts, kContextID, context->IDValue()));
        } else if (auto *action = dynamic_cast<QVAction *>(object)) {
            setActionsDictArray(removeFirst(m_actions, kActionID, action->IDValue()));
        }
    }
}

// Appends a reference for each object, again only while no editor is attached. A launcher or
// context that already lists this shortcut as a user is not added a second time.
void QVShortcut::addAuxObjects(const QList<QVAuxObject *> &objects)
{
    if (m_editor)
        return;
    for (QVAuxObject *object : objects) {
        if (auto *launcher = dynamic_cast<QVLauncher *>(object)) {
            if (!launcher->isLinkedToObject(this))
                setLaunchersDictArray(
                    QVariantList(m_launchers) << QVLauncher::newLauncherRefDictWithLauncherDict(launcher->dictValue()));
        } else if (auto *context = dynamic_cast<QVContext *>(object)) {
            if (!context->isLinkedToObject(this))
                setContextsDictArray(
                    QVariantList(m_contexts) << QVContext::newContextRefDictWithContextDict(context->dictValue()));
        } else if (auto *action = dynamic_cast<QVAction *>(object)) {
            // No such check for actions: the same action may stand in the list several times, and
            // replaceActionDict and testPayload allow for that.
            setActionsDictArray(QVariantList(m_actions) << newActionRefDictWithActionDict(action->dictValue()));
        }
    }
}

// Brings the links back in step after objects of one kind have changed in their store. An empty
// set of IDs means all references of that kind; kinds a shortcut does not refer to are ignored.
// With IDs {4} and references 4, 6, 4, only the two references to 4 are unlinked and linked again.
void QVShortcut::settleLinks(QVObjectFiles::Kind kind, const QSet<quint32> &ids)
{
    const int refKind = kind == QVObjectFiles::Kind::Actions ? ActionRefs
        : kind == QVObjectFiles::Kind::Launchers             ? LauncherRefs
        : kind == QVObjectFiles::Kind::Contexts              ? ContextRefs
                                                             : -1;
    if (refKind < 0)
        return;
    const QVariantList &all = refKind == ActionRefs ? m_actions : refKind == LauncherRefs ? m_launchers : m_contexts;
    QVariantList named;
    for (const QVariant &reference : all) {
        const std::optional<quint32> id = refID(reference, refKind);
        if (id && (ids.isEmpty() || ids.contains(*id)))
            named << reference;
    }
    // Unlinking then linking leaves one entry per reference, whether the object listed the
    // shortcut already or came back without it.
    linkReferences(named, refKind, false);
    linkReferences(named, refKind, true);
}

// ---- Deletion ----

bool QVShortcut::canDeleteWithMessage(bool ask)
{
    // The users are menus and palettes. A used shortcut is refused whether or not a message is
    // asked for; the message only explains why.
    const int users = m_linked.size();
    if (users == 0)
        return true;
    if (ask) {
        QVHostServices::current()->runAlertPanel(QVEStrings::format(QStringLiteral("PasSupprimerRaccourci"),
                                                     QStringLiteral("%1 cannot be deleted"), {m_name}),
            QVEStrings::counted(QStringLiteral("RaccourciUtilise"), users,
                QStringLiteral("It is used by one menu or palette."),
                QStringLiteral("It is used by %1 menus or palettes.")),
            QStringLiteral("OK"));
    }
    return false;
}

// Unlinks first and deletes afterwards, so that the actions and launchers no longer count this
// shortcut among their users when their managers are asked to delete them.
void QVShortcut::willDeleteWithAuxObjects(bool aux)
{
    QList<quint32> actionIDs;
    QList<quint32> launcherIDs;
    unlinkForDeletion(aux, actionIDs, launcherIDs);
    if (!actionIDs.isEmpty())
        QVEActionsManager::sharedManager().delActionsID(actionIDs, false, false);
    if (!launcherIDs.isEmpty())
        QVELaunchersManager::sharedManager().delLaunchersID(launcherIDs, false, false);
}

// Removes the links and, with aux, collects the IDs of the actions and launchers found in their
// stores for the caller to delete. Contexts are unlinked but never collected. The reference lists
// and the dictionary stay as they are.
void QVShortcut::unlinkForDeletion(bool aux, QList<quint32> &actionIDs, QList<quint32> &launcherIDs)
{
    auto &actions = QVEActionsManager::sharedManager();
    auto &launchers = QVELaunchersManager::sharedManager();
    for (const QVariant &reference : m_actions) {
        const std::optional<quint32> id = refID(reference, ActionRefs);
        if (auto action = id ? actions.actionWithID(*id) : nullptr) {
            action->removeLinkedObject(this);
            if (aux)
                actionIDs << *id;
        }
    }
    for (const QVariant &reference : m_launchers) {
        const std::optional<quint32> id = refID(reference, LauncherRefs);
        if (auto launcher = id ? launchers.launcherWithID(*id) : nullptr) {
            launcher->removeLinkedObject(this);
            if (aux)
                launcherIDs << *id;
        }
    }
    for (const QVariant &reference : m_contexts) {
        const std::optional<quint32> id = refID(reference, ContextRefs);
        if (auto context = id ? QVEContextsManager::sharedManager().contextWithID(*id) : nullptr)
            context->removeLinkedObject(this);
    }
    // The window ends with the shortcut, new or not: its OK would write into a shortcut that is
    // gone. The store has taken the shortcut out already, so a new one's Cancel deletes nothing.
    closeEditor();
}

// ---- List values ----

QString QVShortcut::linkNameValue() const
{
    return QVEStrings::format(QStringLiteral("ShortcutLinkName"), QStringLiteral("Shortcut %1"), {m_name});
}

QString QVShortcut::commandsValue() const
{
    return listValue(m_actions, ActionRefs, "Aucune", "None", "ActionValue2");
}

QString QVShortcut::contextsValue() const
{
    return listValue(m_contexts, ContextRefs, "Aucun", "None", "ContextValue2");
}

QString QVShortcut::launchersValue() const
{
    return listValue(m_launchers, LauncherRefs, "Aucun", "None", "LauncherValue2");
}

QImage QVShortcut::commandsImageValue(int size) const
{
    // Only the first action counts for the picture. An empty list, a reference without ID and an
    // action not in the store all end in the same empty image.
    const std::optional<quint32> id = m_actions.isEmpty() ? std::nullopt : refID(m_actions.first(), ActionRefs);
    if (auto action = id ? QVEActionsManager::sharedManager().actionWithID(*id) : nullptr)
        return action->imageValueWithSize(size);
    return QVEImages::emptyImage(size);
}

QImage QVShortcut::contextsImageValue() const
{
    const std::optional<quint32> id = m_contexts.isEmpty() ? std::nullopt : refID(m_contexts.first(), ContextRefs);
    if (auto context = id ? QVEContextsManager::sharedManager().contextWithID(*id) : nullptr)
        return context->imageValueWithSize(16);
    return QVEImages::emptyImage(16);
}

QImage QVShortcut::launchersImageValue() const
{
    const std::optional<quint32> id = m_launchers.isEmpty() ? std::nullopt : refID(m_launchers.first(), LauncherRefs);
    if (auto launcher = id ? QVELaunchersManager::sharedManager().launcherWithID(*id) : nullptr)
        return launcher->imageValue();
    return QVEImages::emptyImage(32);
}

const std::vector<QVEListColumn> &QVShortcut::listColumns()
{
    // Contexts have no column here, although contextsValue and contextsImageValue can supply one.
    // The columns are built once and shared by all callers.
    static const std::vector<QVEListColumn> columns {{QStringLiteral("name"), true, false},
        {QStringLiteral("commands")}, {QStringLiteral("launchers")}, {QStringLiteral("links"), false}};
    return columns;
}

// The images are passed as functions that capture this shortcut, so a cell must not call them
// after the shortcut is gone. The launchers column ignores the requested size and hands over the
// launcher's image as it is.
QVEListCell QVShortcut::listCell(int column, bool withImage) const
{
    switch (column) {
    case NameColumn:
        return QVEListCell::textCell(m_name, withImage, [this](int size) { return imageValueWithSize(size); });
    case CommandsColumn:
        return QVEListCell::textCell(commandsValue(), withImage, [this](int size) { return commandsImageValue(size); });
    case LaunchersColumn:
        return QVEListCell::textCell(launchersValue(), withImage, [this](int) { return launchersImageValue(); });
    case LinksColumn:
        return QVEListCell::usersCell(isUsed(), withImage);
    default:
        return {};
    }
}

// Key code of the first hot key launcher in list order; other types and launchers missing from the
// store are passed over. No value means there is no such launcher, whereas 0 means there is one
// without a stored key code.
std::optional<int> QVShortcut::keycodeNumOfLauncher() const
{
    for (const QVariant &reference : m_launchers) {
        const std::optional<quint32> id = refID(reference, LauncherRefs);
        auto launcher = id ? QVELaunchersManager::sharedManager().launcherWithID(*id) : nullptr;
        if (launcher && launcher->launcherType() == QVLauncher::HotKey)
            return launcher->keycodeKeyEvent();
    }
    return std::nullopt;
}

// ---- Editing ----

void QVShortcut::editInEditor(const std::shared_ptr<QVEShortcutEditor> &editor)
{
    if (!editor)
        return;
    // The editor is kept before it is shown, so code that runs during the display already finds it
    // attached.
    m_editor = editor;
    m_editor->displayWithShortcut(shared_from_this());
}

// Only lets go of the editor. From then on removeAuxObjects and addAuxObjects take effect again
// and editedDictValue returns the stored values.
void QVShortcut::releaseEditor()
{
    m_editor.reset();
}

// A copy of the stored dictionary with the editor's run parameters and actions laid over it. Other
// keys keep their stored values, and m_dict itself is not changed.
QVariantMap QVShortcut::editedDictValue() const
{
    QVariantMap dict = m_dict;
    if (m_editor) {
        dict.insert(kRunParams, m_editor->editedRunParametersDict());
        dict.insert(kActions, m_editor->editedActionsDictArray());
    }
    return dict;
}

bool QVShortcut::editorWantKeyEvent()
{
    return m_editor && m_editor->wantKeyEvent();
}

void QVShortcut::editorKeyEvent(QKeyEvent *event)
{
    if (m_editor)
        m_editor->keyEvent(event);
}

// ---- Test ----

QVariantMap QVShortcut::testPayload() const
{
    // With an editor attached, the test uses its unsaved run parameters and actions, without
    // storing them.
    const QVariantMap dict = m_editor ? editedDictValue() : m_dict;
    QVariantMap payload {{QStringLiteral("exportedshortcuts"), dict}};
    QVariantList actions;
    // Sends the full dictionaries of the actions along with the shortcut. Missing actions are left
    // out, and an action used twice is sent once: references 5, 5, 7 give two entries. The
    // "exportedactions" key is absent when no action was found.
    for (const QVariant &reference : QVEValues::listValue(dict.value(kActions))) {
        const std::optional<quint32> id = refID(reference, ActionRefs);
        auto action = id ? QVEActionsManager::sharedManager().actionWithID(*id) : nullptr;
        if (!action)
            continue;
        const QVariant stored = action->dictValue();
        bool listed = false;
        for (const QVariant &existing : std::as_const(actions))
            listed = listed || plistEqual(existing, stored);
        if (!listed)
            actions << stored;
    }
    if (!actions.isEmpty())
        payload.insert(QStringLiteral("exportedactions"), actions);
    return payload;
}

void QVShortcut::test()
{
    // The test runs in the Qova process, not in the editor, so without that process the user gets
    // a message and nothing is posted.
    const auto host = QVHostServices::current();
    if (!host->isProcessLaunchedWithPathName(QStringLiteral("Qova"))) {
        host->runAlertPanel(QVEStrings::localized(
                                QStringLiteral("PasTesterRaccourci"), QStringLiteral("The shortcut cannot be tested")),
            QVEStrings::localized(QStringLiteral("QovaPasEnCours"), QStringLiteral("Qova is not running.")),
            QStringLiteral("OK"));
        return;
    }
    qova::DistributedNotificationCenter::defaultCenter().post(QStringLiteral("QVEditorNotification"),
        {{QStringLiteral("action"), QStringLiteral("runshortcut")}, {QStringLiteral("param0"), testPayload()}});
}
