/*
 * Keeps three things in step whenever a menu or palette changes: the parsed field, the same value
 * in the raw dictionary, and this object's place among the users of what its lists name. A setter
 * that changes links unlinks the old list, stores the new one in both places, links it, then calls
 * changed(). The add, remove and replace methods build a new list and hand it to those setters.
 * Items are resolved through visitItemObject() and launcher and context references through
 * QVMPReferences; both skip an ID that finds nothing in its store.
 */
#include "QVMPObject.h"

#include "QVAction.h"
#include "QVContext.h"
#include "QVEImages.h"
#include "QVEMenusManager.h"
#include "QVEStrings.h"
#include "QVEValues.h"
#include "QVLauncher.h"
#include "QVMPReferences.h"
#include "QVMPStores.h"
#include "QVMenu.h"
#include "QVShortcut.h"

namespace {

// The ID's key in an action's own dictionary. An item holds the same ID under m_keys.actionID,
// inside its parameters, so the two keys must not be swapped.
const QString kActionDictID = QStringLiteral("actionID");

} // namespace

// Only a reference to the keys is kept: they must outlive the object, whose destructor still reads
// them to find what the items name.
QVMPObject::QVMPObject(const Keys &keys)
    : m_keys(keys)
{
}

QVMPObject::~QVMPObject()
{
    // No shortcut, action, submenu, launcher or context may keep an object that is gone among
    // its users, however the object came to link itself again.
    linkItems(m_items, false);
    QVMPReferences::linkReferences(this, m_launchers, true, false);
    QVMPReferences::linkReferences(this, m_contexts, false, false);
}

// Unlinks nothing first, so it expects an object that holds no references yet; on a second call
// the former launchers and contexts would keep their links.
void QVMPObject::readShared(const QVariantMap &dictionary)
{
    // The whole dictionary is kept, and each setter later overwrites just its own key, which is
    // how keys unknown here survive a save.
    m_dict = dictionary;
    m_name = QVEValues::stringValue(dictionary.value(m_keys.name));
    m_id = QVEValues::idOr0(dictionary.value(m_keys.id));
    m_items = QVEValues::listValue(dictionary.value(m_keys.items));
    m_launchers = QVEValues::listValue(dictionary.value(m_keys.launchers));
    QVMPReferences::linkReferences(this, m_launchers, true, true);
    m_contexts = QVEValues::listValue(dictionary.value(m_keys.contexts));
    QVMPReferences::linkReferences(this, m_contexts, false, true);
    m_editorRect = QVEValues::rectFromValue(dictionary.value(m_keys.editorRect));
}

// ---- Items ----

QVariantMap QVMPObject::itemDict(const Keys &keys, int type, const QString &key, const QVariant &value)
{
    // With type kActionItem, key m_keys.actionID and value 7, the item has type 2, is active, and
    // its parameters hold 7 under the action key.
    return {{keys.itemType, type}, {keys.itemActive, true}, {keys.itemParams, QVariantMap {{key, value}}}};
}

int QVMPObject::itemType(const QVariant &item) const
{
    return int(QVEValues::intValue(QVEValues::mapValue(item).value(m_keys.itemType)));
}

QVariant QVMPObject::itemParam(const QVariant &item, const QString &key) const
{
    return QVEValues::mapValue(QVEValues::mapValue(item).value(m_keys.itemParams)).value(key);
}

std::optional<quint32> QVMPObject::itemObjectID(const QVariant &item, const QString &key) const
{
    return QVEValues::idValue(itemParam(item, key));
}

// Each case passes a different class, so visit must be a generic callable. It is not called at all
// when the item has no ID, its store lacks the object or the type names nothing; callers therefore
// set their fallback result beforehand.
template<typename Visit>
void QVMPObject::visitItemObject(const QVariant &item, Visit &&visit) const
{
    switch (itemType(item)) {
    case kShortcutItem:
        if (const auto id = itemObjectID(item, m_keys.shortcutID))
            if (const auto shortcut = QVMPStores::shortcut(*id))
                visit(*shortcut);
        break;
    case kActionItem:
        if (const auto id = itemObjectID(item, m_keys.actionID))
            if (const auto action = QVMPStores::action(*id))
                visit(*action);
        break;
    case kSubmenuItem:
        // An empty key marks a kind without submenus; the item then stays in the list but names
        // nothing.
        if (m_keys.submenuID.isEmpty())
            break;
        if (const auto id = itemObjectID(item, m_keys.submenuID))
            if (const auto menu = QVMPStores::menu(*id))
                visit(*menu);
        break;
    default:
        break;
    }
}

void QVMPObject::replaceItems(const QVariantList &items)
{
    if (refuseWhenRemoved("QVMPObject", "replaceItems", m_id))
        return;
    // The old items must be unlinked while m_items still holds them; afterwards nothing would tell
    // which objects to unlink. What stands in both lists is unlinked here and linked again below.
    linkItems(m_items, false);
    m_items = items;
    m_dict.insert(m_keys.items, items);
    linkItems(m_items, true);
    changed();
}

void QVMPObject::linkItems(const QVariantList &items, bool link)
{
    // Two items naming the same shortcut make two calls, so linking and unlinking balance only
    // when both are given the same list.
    for (const QVariant &entry : items)
        visitItemObject(entry,
            [this, link](auto &object) { link ? object.addLinkedObject(this) : object.removeLinkedObject(this); });
}

void QVMPObject::unlinkItemsForDeletion(bool aux)
{
    // Set before any store is called, so that a chain of submenus coming back here finds the mark,
    // and settleLinks() no longer links this object again.
    m_beingDeleted = true;
    // The loop runs over a copy because the deletions below call into the stores, and a change to
    // m_items on the way must not disturb the iteration.
    const QVariantList items = m_items;
    for (const QVariant &entry : items) {
        switch (itemType(entry)) {
        case kShortcutItem:
            if (const auto id = itemObjectID(entry, m_keys.shortcutID)) {
                // The link goes before the deletion is offered, so that this object no longer
                // counts as a user when the store handles the request. The action and submenu
                // cases keep the same order.
                if (const auto shortcut = QVMPStores::shortcut(*id))
                    shortcut->removeLinkedObject(this);
                if (aux)
                    QVMPStores::deleteShortcutWithAuxObjects(*id);
            }
            break;
        case kActionItem:
            if (const auto id = itemObjectID(entry, m_keys.actionID)) {
                if (const auto action = QVMPStores::action(*id))
                    action->removeLinkedObject(this);
                if (aux)
                    QVMPStores::deleteActionSilently(*id);
            }
            break;
        case kSubmenuItem:
            if (m_keys.submenuID.isEmpty())
                break;
            if (const auto id = itemObjectID(entry, m_keys.submenuID)) {
                if (const auto menu = QVMPStores::menu(*id))
                    menu->removeLinkedObject(this);
                if (aux)
                    QVEMenusManager::sharedManager().delMenusID({*id}, false, true, false);
            }
            break;
        default:
            break;
        }
    }
}

// ---- Texts and images ----

QString QVMPObject::itemsValue() const
{
    if (m_items.isEmpty())
        return QVEStrings::localized(QStringLiteral("Aucun"), QStringLiteral("None"));
    const QVariant &first = m_items.first();
    QString text;
    // A separator names no object, so its text comes from the item's own label. For other items
    // the text stays empty when the object is not found.
    if (itemType(first) == kSeparatorItem && !m_keys.separatorLabel.isEmpty())
        text = QStringLiteral(" ") + QVEValues::stringValue(itemParam(first, m_keys.separatorLabel));
    else
        visitItemObject(first, [&text](const auto &object) { text = object.linkNameValue(); });
    // The count is the size of the whole list, first item included; a single item shows its text
    // alone.
    return QVMPReferences::countedText(
        QStringLiteral("ActionValue2"), QStringLiteral("%1 and %2 items"), text, m_items.size());
}

QImage QVMPObject::itemsImageValue(int size) const
{
    if (m_items.isEmpty())
        return QVEImages::emptyImage(size);
    // The optional tells an item that names nothing from an object whose image is null: the null
    // image is returned as it is, and only the former falls back to the unnamed item's image.
    std::optional<QImage> image;
    visitItemObject(m_items.first(), [&image, size](const auto &object) { image = object.imageValueWithSize(size); });
    if (image)
        return *image;
    return m_keys.unnamedItemImage.isEmpty() ? QImage() : QVEImages::imageWithName(m_keys.unnamedItemImage);
}

QString QVMPObject::contextsValue() const
{
    return QVMPReferences::contextsValue(m_contexts);
}

QImage QVMPObject::contextsImageValue() const
{
    return QVMPReferences::contextsImageValue(m_contexts);
}

QString QVMPObject::launchersValue() const
{
    return QVMPReferences::launchersValue(m_launchers);
}

QImage QVMPObject::launchersImageValue() const
{
    return QVMPReferences::launchersImageValue(m_launchers);
}

// ---- Setters ----

void QVMPObject::setNameValue(const QString &name)
{
    if (refuseWhenRemoved("QVMPObject", "setNameValue", m_id))
        return;
    // The field serves the getters and the dictionary is what dictValue() returns, so both must
    // change before changed() tells the lists.
    m_name = name;
    m_dict.insert(m_keys.name, name);
    changed();
}

void QVMPObject::setEditorRect(const QRectF &rect)
{
    if (refuseWhenRemoved("QVMPObject", "setEditorRect", m_id))
        return;
    m_editorRect = rect;
    // The dictionary holds the rectangle as a string, the form readShared() turns back into a
    // rectangle.
    m_dict.insert(m_keys.editorRect, QVEValues::rectString(rect));
    changed();
}

void QVMPObject::setLaunchersDictArray(const QVariantList &references)
{
    if (refuseWhenRemoved("QVMPObject", "setLaunchersDictArray", m_id))
        return;
    // Same order as in replaceItems(): the old references are unlinked while m_launchers still
    // lists them, then the new ones are linked.
    QVMPReferences::linkReferences(this, m_launchers, true, false);
    m_launchers = references;
    m_dict.insert(m_keys.launchers, references);
    QVMPReferences::linkReferences(this, m_launchers, true, true);
    changed();
}

void QVMPObject::setContextsDictArray(const QVariantList &references)
{
    if (refuseWhenRemoved("QVMPObject", "setContextsDictArray", m_id))
        return;
    QVMPReferences::linkReferences(this, m_contexts, false, false);
    m_contexts = references;
    m_dict.insert(m_keys.contexts, references);
    QVMPReferences::linkReferences(this, m_contexts, false, true);
    changed();
}

// ---- Links ----

void QVMPObject::replaceLauncherDict(const QVariantMap &oldReference, const QVariantMap &newReference)
{
    // Without an equal reference there is no new list, so the links stay untouched and changed()
    // is not called.
    if (const auto references = QVMPReferences::withReplacedReference(m_launchers, oldReference, newReference))
        setLaunchersDictArray(*references);
}

void QVMPObject::replaceContextDict(const QVariantMap &oldReference, const QVariantMap &newReference)
{
    if (const auto references = QVMPReferences::withReplacedReference(m_contexts, oldReference, newReference))
        setContextsDictArray(*references);
}

// Changing, adding or removing action items never adds a submenu, so what these store needs
// no check against a menu's submenu cycles.

void QVMPObject::replaceActionDict(const QVariantMap &oldAction, const QVariantMap &newAction)
{
    QVariantList items = m_items;
    bool changed = false;
    // Searches m_items, which stays unchanged while the copy is edited, and goes on from i + 1, so
    // the loop ends even if both actions have the same ID. With items naming actions 4, 9, 4 and a
    // change from 4 to 6, it stops at 0 and 2 and gives 6, 9, 6.
    for (qsizetype i = indexOfActionWithDict(oldAction, 0); i >= 0; i = indexOfActionWithDict(oldAction, i + 1)) {
        QVariantMap entry = QVEValues::mapValue(items.at(i));
        // The parameters are copied and just the action's ID is replaced, which keeps the item's
        // other parameters.
        QVariantMap params = QVEValues::mapValue(entry.value(m_keys.itemParams));
        params.insert(m_keys.actionID, newAction.value(kActionDictID));
        entry.insert(m_keys.itemParams, params);
        items[i] = entry;
        changed = true;
    }
    // One call for all the replaced items moves the links once and notifies once.
    if (changed)
        replaceItems(items);
}

// Does not ask the stores: the list may hold IDs whose object is gone, and an ID named by two
// items appears twice.
QList<quint32> QVMPObject::itemIDs(int type, const QString &key) const
{
    QList<quint32> ids;
    for (const QVariant &entry : m_items)
        if (itemType(entry) == type)
            if (const auto id = itemObjectID(entry, key))
                ids.append(*id);
    return ids;
}

QList<quint32> QVMPObject::actionItemIDs() const
{
    return itemIDs(kActionItem, m_keys.actionID);
}

QList<quint32> QVMPObject::shortcutItemIDs() const
{
    return itemIDs(kShortcutItem, m_keys.shortcutID);
}

qsizetype QVMPObject::indexOfActionWithDict(const QVariantMap &action, qsizetype start) const
{
    const auto id = QVEValues::idValue(action.value(kActionDictID));
    // An action without an ID must stop here: its empty optional would equal that of an action
    // item without an ID and give a false match.
    if (!id || start < 0)
        return -1;
    for (qsizetype i = start; i < m_items.size(); ++i)
        if (itemType(m_items.at(i)) == kActionItem && itemObjectID(m_items.at(i), m_keys.actionID) == id)
            return i;
    return -1;
}

void QVMPObject::addAuxObjects(const QList<QVAuxObject *> &objects)
{
    // The open editor writes its own copy of the lists back at OK, which would overwrite anything
    // added here.
    if (isEditing())
        return;
    for (QVAuxObject *object : objects) {
        if (auto *launcher = dynamic_cast<QVLauncher *>(object)) {
            // The link stands for the reference, so a launcher already referenced is not added
            // twice. Contexts follow the same rule; actions do not, and each one given appends
            // another item.
            if (!launcher->isLinkedToObject(this))
                setLaunchersDictArray(
                    m_launchers + QVariantList {QVLauncher::newLauncherRefDictWithLauncherDict(launcher->dictValue())});
        } else if (auto *context = dynamic_cast<QVContext *>(object)) {
            if (!context->isLinkedToObject(this))
                setContextsDictArray(
                    m_contexts + QVariantList {QVContext::newContextRefDictWithContextDict(context->dictValue())});
        } else if (auto *action = dynamic_cast<QVAction *>(object)) {
            replaceItems(m_items
                + QVariantList {
                    itemDict(m_keys, kActionItem, m_keys.actionID, action->dictValue().value(kActionDictID))});
        }
    }
}

void QVMPObject::removeAuxObjects(const QList<QVAuxObject *> &objects)
{
    // The open editor holds its own copy of the lists and writes them back at OK;
    // releaseEditor() then settles the links of whatever went away meanwhile.
    if (isEditing())
        return;
    for (QVAuxObject *object : objects) {
        if (auto *launcher = dynamic_cast<QVLauncher *>(object)) {
            if (launcher->isLinkedToObject(this))
                setLaunchersDictArray(QVMPReferences::withoutLauncherID(m_launchers, launcher->IDValue()));
        } else if (auto *context = dynamic_cast<QVContext *>(object)) {
            if (context->isLinkedToObject(this))
                setContextsDictArray(QVMPReferences::withoutContextID(m_contexts, context->IDValue()));
        } else if (auto *action = dynamic_cast<QVAction *>(object)) {
            QVariantList items = m_items;
            // The search takes an action's dictionary, so one holding just the ID is made for it.
            // Only the first match goes: removing action 4 from items 4, 9, 4 leaves 9, 4.
            const qsizetype index = indexOfActionWithDict({{kActionDictID, action->IDValue()}}, 0);
            if (index >= 0)
                items.removeAt(index);
            replaceItems(items);
        }
    }
}

void QVMPObject::settleLinks()
{
    // An object on its way out must not be linked again, or what it names would go on counting it
    // as a user.
    if (m_beingDeleted || isRemovedFromStore())
        return;
    // Unlinking then linking each reference leaves one entry per reference, whether the object
    // listed the menu or palette already or came back from undo without it.
    linkItems(m_items, false);
    // Each list is unlinked in full before it is linked. For a list naming A twice and no link
    // yet, going entry by entry would link, unlink and link again, leaving one entry instead of
    // two.
    linkItems(m_items, true);
    QVMPReferences::linkReferences(this, m_launchers, true, false);
    QVMPReferences::linkReferences(this, m_launchers, true, true);
    QVMPReferences::linkReferences(this, m_contexts, false, false);
    QVMPReferences::linkReferences(this, m_contexts, false, true);
}
