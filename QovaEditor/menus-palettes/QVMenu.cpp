#include "QVMenu.h"

#include "QVAction.h"
#include "QVContext.h"
#include "QVEImages.h"
#include "QVEMenuEditor.h"
#include "QVEMenusManager.h"
#include "QVEStore.h"
#include "QVEStrings.h"
#include "QVEValues.h"
#include "QVHostServices.h"
#include "QVLauncher.h"
#include "QVMPLog.h"
#include "QVMPReferences.h"
#include "QVMPStores.h"
#include "QVShortcut.h"
#include "UndoManager.h"

namespace {

const QString kID = QStringLiteral("menuID");
const QString kName = QStringLiteral("menuname");
const QString kImage = QStringLiteral("menuimage");
const QString kInBar = QStringLiteral("menuinbar");
const QString kImageInBar = QStringLiteral("menuimageinbar");
const QString kNameInBar = QStringLiteral("menunameinbar");
const QString kShowImage = QStringLiteral("menushowimage");
const QString kShowCombo = QStringLiteral("menushowcombo");
const QString kItems = QStringLiteral("menuitems");
const QString kLaunchers = QStringLiteral("menulaunchers");
const QString kContexts = QStringLiteral("menucontexts");
const QString kEditorRect = QStringLiteral("menueditorrect");

const QString kItemType = QStringLiteral("menuitemtype");
const QString kItemActive = QStringLiteral("menuitemactive");
const QString kItemParams = QStringLiteral("menuitemparams");
const QString kSeparatorLabel = QStringLiteral("menuitemseparatorlabel");
const QString kShortcutID = QStringLiteral("menuitemshortcutID");
const QString kActionID = QStringLiteral("menuitemactionID");
const QString kMenuID = QStringLiteral("menuitemmenuID");

const QString kLauncherRefID = QStringLiteral("cutlauncherID");

QVEIDCounter s_counter;
bool s_defaultInBar = false;
bool s_defaultImageInBar = false;
bool s_defaultNameInBar = false;
bool s_defaultShowImage = false;
bool s_defaultShowCombo = false;

QVariantMap item(int type, const QString &key, const QVariant &value)
{
    return {{kItemType, type}, {kItemActive, true}, {kItemParams, QVariantMap {{key, value}}}};
}

int itemType(const QVariant &item)
{
    return int(QVEValues::intValue(QVEValues::mapValue(item).value(kItemType)));
}

QVariant itemParam(const QVariant &item, const QString &key)
{
    return QVEValues::mapValue(QVEValues::mapValue(item).value(kItemParams)).value(key);
}

std::optional<quint32> itemObjectID(const QVariant &item, const QString &key)
{
    return QVEValues::idValue(itemParam(item, key));
}

} // namespace

QVEMenuEditor::~QVEMenuEditor() = default;

std::shared_ptr<QVMenu> QVMenu::menuWithDictionaryInEditor(const QVariantMap &dictionary)
{
    std::shared_ptr<QVMenu> menu(new QVMenu);
    menu->read(dictionary);
    return menu;
}

QVMenu::~QVMenu() = default;

void QVMenu::read(const QVariantMap &dictionary)
{
    m_dict = dictionary;
    m_name = QVEValues::stringValue(dictionary.value(kName));
    m_id = QVEValues::idOr0(dictionary.value(kID));
    m_inBar = QVEValues::boolValue(dictionary.value(kInBar));
    m_imageInBar = QVEValues::boolValue(dictionary.value(kImageInBar));
    m_nameInBar = QVEValues::boolValue(dictionary.value(kNameInBar));
    m_showImage = QVEValues::boolValue(dictionary.value(kShowImage));
    m_showCombo = QVEValues::boolValue(dictionary.value(kShowCombo));

    const QVariant data = dictionary.value(kImage);
    QImage image;
    if (data.typeId() == QMetaType::QByteArray && !data.toByteArray().isEmpty()) {
        image = QVEImages::imageFromData(data.toByteArray());
        if (image.isNull())
            qCInfo(lcMenusPalettes) << "QVMenu read: the image of menu" << m_id << "cannot be read, default icon used";
    }
    m_image = QVEImages::shownIcon(image.isNull() ? defaultIcon() : image);

    // Items are linked later (linkToItemObjects): a submenu may come later in the file.
    m_items = QVEValues::listValue(dictionary.value(kItems));
    m_launchers = QVEValues::listValue(dictionary.value(kLaunchers));
    QVMPReferences::linkReferences(this, m_launchers, true, true);
    m_contexts = QVEValues::listValue(dictionary.value(kContexts));
    QVMPReferences::linkReferences(this, m_contexts, false, true);
    m_editorRect = QVEValues::rectFromValue(dictionary.value(kEditorRect));
}

// ---- Class ----

QString QVMenu::newNameValue()
{
    return QVEStrings::localized(QStringLiteral("NewMenuName"), QStringLiteral("Menu %1"));
}

quint32 QVMenu::nextMenuID()
{
    return s_counter.next();
}

quint32 QVMenu::currentMenuID()
{
    return s_counter.current();
}

void QVMenu::setNextMenuID(quint32 id)
{
    s_counter.set(id);
}

QImage QVMenu::defaultIcon()
{
    static const QImage icon = QVEImages::shownIcon(QVEImages::imageWithName(QStringLiteral("MenuImage")));
    return icon;
}

void QVMenu::setDefaultInBar(bool on)
{
    s_defaultInBar = on;
}

void QVMenu::setDefaultImageInBar(bool on)
{
    s_defaultImageInBar = on;
}

void QVMenu::setDefaultNameInBar(bool on)
{
    s_defaultNameInBar = on;
}

void QVMenu::setDefaultShowImage(bool on)
{
    s_defaultShowImage = on;
}

void QVMenu::setDefaultShowCombo(bool on)
{
    s_defaultShowCombo = on;
}

QVariantMap QVMenu::newSeparatorItemDict(const QString &label)
{
    return item(SeparatorItem, kSeparatorLabel, label);
}

QVariantMap QVMenu::newItemDictWithShortcutDict(const QVariantMap &shortcut)
{
    return item(ShortcutItem, kShortcutID, shortcut.value(QStringLiteral("cutID")));
}

QVariantMap QVMenu::newItemDictWithActionDict(const QVariantMap &action)
{
    return item(ActionItem, kActionID, action.value(QStringLiteral("actionID")));
}

QVariantMap QVMenu::newItemDictWithMenuDict(const QVariantMap &menu)
{
    return item(SubmenuItem, kMenuID, menu.value(kID));
}

QVariantMap QVMenu::newData()
{
    const quint32 id = nextMenuID();
    return {
        {kID, QVEValues::idVariant(id)},
        {kName, QVEStrings::format(QStringLiteral("NewMenuName"), QStringLiteral("Menu %1"), {QString::number(id)})},
        {kImage, QByteArray()},
        {kInBar, s_defaultInBar},
        {kImageInBar, s_defaultImageInBar},
        {kNameInBar, s_defaultNameInBar},
        {kShowImage, s_defaultShowImage},
        {kShowCombo, s_defaultShowCombo},
        {kItems, QVariantList()},
        {kContexts, QVariantList {QVContext::newContextRefDictWithContextDict(QVMPStores::universalContextDict())}},
        {kLaunchers, QVariantList()},
        {kEditorRect, QVEValues::rectString(QRectF())},
    };
}

QVariantMap QVMenu::newDataWithActionsDict(const QVariantList &actions)
{
    QVariantMap data = newData();
    QVariantList items;
    for (const QVariant &action : actions)
        items.append(newItemDictWithActionDict(QVEValues::mapValue(action)));
    data.insert(kItems, items);
    return data;
}

QVariantMap QVMenu::newDataWithShortcutsDict(const QVariantList &shortcuts)
{
    QVariantMap data = newData();
    QVariantList items;
    for (const QVariant &shortcut : shortcuts)
        items.append(newItemDictWithShortcutDict(QVEValues::mapValue(shortcut)));
    data.insert(kItems, items);
    return data;
}

QVariantMap QVMenu::newDataWithShortcutsDict(const QVariantList &shortcuts, const QVariantList &contexts)
{
    QVariantMap data = newDataWithShortcutsDict(shortcuts);
    QVariantList references;
    for (const QVariant &context : contexts)
        references.append(QVContext::newContextRefDictWithContextDict(QVEValues::mapValue(context)));
    data.insert(kContexts, references);
    return data;
}

QVariantMap QVMenu::newDataWithContextsDict(const QVariantList &contexts)
{
    QVariantMap data = newData();
    QVariantList references;
    for (const QVariant &context : contexts)
        references.append(QVContext::newContextRefDictWithContextDict(QVEValues::mapValue(context)));
    data.insert(kContexts, references);
    return data;
}

QVariantMap QVMenu::newDataWithLaunchersDict(const QVariantList &launchers)
{
    QVariantMap data = newData();
    QVariantList references;
    for (const QVariant &launcher : launchers)
        references.append(QVLauncher::newLauncherRefDictWithLauncherDict(QVEValues::mapValue(launcher)));
    data.insert(kLaunchers, references);
    return data;
}

// ---- Fields and texts ----

QImage QVMenu::imageValueWithSize(int size) const
{
    return QVEImages::scaled(m_image, size);
}

QString QVMenu::linkNameValue() const
{
    return QVEStrings::format(QStringLiteral("MenuLinkName"), QStringLiteral("Menu %1"), {m_name});
}

QString QVMenu::itemsValue() const
{
    if (m_items.isEmpty())
        return QVEStrings::localized(QStringLiteral("Aucun"), QStringLiteral("None"));
    const QVariant &first = m_items.first();
    QString text;
    switch (itemType(first)) {
    case SeparatorItem:
        text = QStringLiteral(" ") + QVEValues::stringValue(itemParam(first, kSeparatorLabel));
        break;
    case ShortcutItem:
        if (const auto id = itemObjectID(first, kShortcutID))
            if (const auto shortcut = QVMPStores::shortcut(*id))
                text = shortcut->linkNameValue();
        break;
    case ActionItem:
        if (const auto id = itemObjectID(first, kActionID))
            if (const auto action = QVMPStores::action(*id))
                text = action->linkNameValue();
        break;
    case SubmenuItem:
        if (const auto id = itemObjectID(first, kMenuID))
            if (const auto menu = QVMPStores::menu(*id))
                text = menu->linkNameValue();
        break;
    default:
        break;
    }
    return QVMPReferences::countedText(
        QStringLiteral("ActionValue2"), QStringLiteral("%1 and %2 items"), text, m_items.size());
}

QImage QVMenu::itemsImageValue() const
{
    if (m_items.isEmpty())
        return QVEImages::emptyImage(16);
    const QVariant &first = m_items.first();
    switch (itemType(first)) {
    case ShortcutItem:
        if (const auto id = itemObjectID(first, kShortcutID))
            if (const auto shortcut = QVMPStores::shortcut(*id))
                return shortcut->imageValueWithSize(16);
        break;
    case ActionItem:
        if (const auto id = itemObjectID(first, kActionID))
            if (const auto action = QVMPStores::action(*id))
                return action->imageValueWithSize(16);
        break;
    case SubmenuItem:
        if (const auto id = itemObjectID(first, kMenuID))
            if (const auto menu = QVMPStores::menu(*id))
                return menu->imageValueWithSize(16);
        break;
    default:
        break;
    }
    return QVEImages::imageWithName(QStringLiteral("MenuSeparator"));
}

QString QVMenu::contextsValue() const
{
    return QVMPReferences::contextsValue(m_contexts);
}

QImage QVMenu::contextsImageValue() const
{
    return QVMPReferences::contextsImageValue(m_contexts);
}

QString QVMenu::launchersValue() const
{
    return QVMPReferences::launchersValue(m_launchers);
}

QImage QVMenu::launchersImageValue() const
{
    return QVMPReferences::launchersImageValue(m_launchers);
}

// ---- Setters ----

void QVMenu::setNameValue(const QString &name)
{
    m_name = name;
    m_dict.insert(kName, name);
}

void QVMenu::setInBar(bool on)
{
    m_inBar = on;
    m_dict.insert(kInBar, on);
}

void QVMenu::setImageInBar(bool on)
{
    m_imageInBar = on;
    m_dict.insert(kImageInBar, on);
}

void QVMenu::setNameInBar(bool on)
{
    m_nameInBar = on;
    m_dict.insert(kNameInBar, on);
}

void QVMenu::setShowImage(bool on)
{
    m_showImage = on;
    m_dict.insert(kShowImage, on);
}

void QVMenu::setShowCombo(bool on)
{
    m_showCombo = on;
    m_dict.insert(kShowCombo, on);
}

void QVMenu::setImageValue(const QImage &image)
{
    m_dict.insert(kImage, QVEImages::tiffData(image));
    m_image = QVEImages::shownIcon(image.isNull() ? defaultIcon() : image);
}

void QVMenu::setEditorRect(const QRectF &rect)
{
    m_editorRect = rect;
    m_dict.insert(kEditorRect, QVEValues::rectString(rect));
}

bool QVMenu::setItemsDictArray(const QVariantList &items)
{
    // Only submenus the change adds can make a cycle: dropping or re-pointing other items of a
    // menu a damaged file already chains back to itself stays possible.
    QList<quint32> kept = submenuIDs();
    QVariantList added;
    for (const QVariant &entry : items) {
        if (itemType(entry) != SubmenuItem)
            continue;
        const auto id = itemObjectID(entry, kMenuID);
        if (id && kept.removeOne(*id))
            continue;
        added.append(entry);
    }
    if (itemsMakeCycle(added)) {
        qCInfo(lcMenusPalettes) << "QVMenu setItemsDictArray: refused, a submenu of menu" << m_id
                                << "would lead back to it";
        return false;
    }
    linkItems(m_items, false);
    m_items = items;
    m_dict.insert(kItems, items);
    linkItems(m_items, true);
    return true;
}

void QVMenu::setLaunchersDictArray(const QVariantList &references)
{
    QVMPReferences::linkReferences(this, m_launchers, true, false);
    m_launchers = references;
    m_dict.insert(kLaunchers, references);
    QVMPReferences::linkReferences(this, m_launchers, true, true);
}

void QVMenu::setContextsDictArray(const QVariantList &references)
{
    QVMPReferences::linkReferences(this, m_contexts, false, false);
    m_contexts = references;
    m_dict.insert(kContexts, references);
    QVMPReferences::linkReferences(this, m_contexts, false, true);
}

// ---- Submenus ----

QList<quint32> QVMenu::submenuIDs() const
{
    QList<quint32> ids;
    for (const QVariant &entry : m_items)
        if (itemType(entry) == SubmenuItem)
            if (const auto id = itemObjectID(entry, kMenuID))
                ids.append(*id);
    return ids;
}

bool QVMenu::itemsMakeCycle(const QVariantList &items) const
{
    // Walk every menu reachable from the new submenus; the walk marks what it saw, so a chain
    // that loops elsewhere (a damaged file) still ends.
    QList<quint32> pending;
    for (const QVariant &entry : items)
        if (itemType(entry) == SubmenuItem)
            if (const auto id = itemObjectID(entry, kMenuID))
                pending.append(*id);
    QSet<quint32> seen;
    while (!pending.isEmpty()) {
        const quint32 id = pending.takeLast();
        if (id == m_id)
            return true;
        if (seen.contains(id))
            continue;
        seen.insert(id);
        if (const auto menu = QVMPStores::menu(id))
            pending.append(menu->submenuIDs());
    }
    return false;
}

bool QVMenu::canContainMenuID(quint32 menuID) const
{
    return !itemsMakeCycle({newItemDictWithMenuDict({{kID, QVEValues::idVariant(menuID)}})});
}

// ---- Links ----

void QVMenu::linkItems(const QVariantList &items, bool link)
{
    for (const QVariant &entry : items) {
        switch (itemType(entry)) {
        case ShortcutItem:
            if (const auto id = itemObjectID(entry, kShortcutID))
                if (const auto shortcut = QVMPStores::shortcut(*id))
                    link ? shortcut->addLinkedObject(this) : shortcut->removeLinkedObject(this);
            break;
        case ActionItem:
            if (const auto id = itemObjectID(entry, kActionID))
                if (const auto action = QVMPStores::action(*id))
                    link ? action->addLinkedObject(this) : action->removeLinkedObject(this);
            break;
        case SubmenuItem:
            if (const auto id = itemObjectID(entry, kMenuID))
                if (const auto menu = QVMPStores::menu(*id))
                    link ? menu->addLinkedObject(this) : menu->removeLinkedObject(this);
            break;
        default:
            break;
        }
    }
}

void QVMenu::linkToItemObjects()
{
    linkItems(m_items, true);
}

void QVMenu::replaceLauncherDict(const QVariantMap &oldReference, const QVariantMap &newReference)
{
    const qsizetype index = QVMPReferences::indexOfReference(m_launchers, oldReference);
    if (index < 0)
        return;
    QVariantList references = m_launchers;
    references[index] = newReference;
    setLaunchersDictArray(references);
}

void QVMenu::replaceContextDict(const QVariantMap &oldReference, const QVariantMap &newReference)
{
    const qsizetype index = QVMPReferences::indexOfReference(m_contexts, oldReference);
    if (index < 0)
        return;
    QVariantList references = m_contexts;
    references[index] = newReference;
    setContextsDictArray(references);
}

void QVMenu::replaceActionDict(const QVariantMap &oldAction, const QVariantMap &newAction)
{
    QVariantList items = m_items;
    bool changed = false;
    for (qsizetype i = indexOfActionWithDict(oldAction, 0); i >= 0; i = indexOfActionWithDict(oldAction, i + 1)) {
        QVariantMap entry = QVEValues::mapValue(items.at(i));
        QVariantMap params = QVEValues::mapValue(entry.value(kItemParams));
        params.insert(kActionID, newAction.value(QStringLiteral("actionID")));
        entry.insert(kItemParams, params);
        items[i] = entry;
        changed = true;
    }
    if (changed)
        setItemsDictArray(items);
}

qsizetype QVMenu::indexOfActionWithDict(const QVariantMap &action, qsizetype start) const
{
    const auto id = QVEValues::idValue(action.value(QStringLiteral("actionID")));
    if (!id || start < 0)
        return -1;
    for (qsizetype i = start; i < m_items.size(); ++i)
        if (itemType(m_items.at(i)) == ActionItem && itemObjectID(m_items.at(i), kActionID) == id)
            return i;
    return -1;
}

void QVMenu::addAuxObjects(const QList<QVAuxObject *> &objects)
{
    if (m_editor)
        return;
    for (QVAuxObject *object : objects) {
        if (auto *launcher = dynamic_cast<QVLauncher *>(object)) {
            if (!launcher->isLinkedToObject(this))
                setLaunchersDictArray(
                    m_launchers + QVariantList {QVLauncher::newLauncherRefDictWithLauncherDict(launcher->dictValue())});
        } else if (auto *context = dynamic_cast<QVContext *>(object)) {
            if (!context->isLinkedToObject(this))
                setContextsDictArray(
                    m_contexts + QVariantList {QVContext::newContextRefDictWithContextDict(context->dictValue())});
        } else if (auto *action = dynamic_cast<QVAction *>(object)) {
            setItemsDictArray(m_items + QVariantList {newItemDictWithActionDict(action->dictValue())});
        }
    }
}

void QVMenu::removeAuxObjects(const QList<QVAuxObject *> &objects)
{
    // The open editor holds its own copy of the lists and writes them back at OK;
    // releaseEditor() then settles the links of whatever went away meanwhile.
    if (m_editor)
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
            const qsizetype index = indexOfActionWithDict({{QStringLiteral("actionID"), action->IDValue()}}, 0);
            if (index >= 0)
                items.removeAt(index);
            setItemsDictArray(items);
        }
    }
}

// ---- Deletion ----

bool QVMenu::canDeleteWithMessage(bool ask) const
{
    if (!isUsed())
        return true;
    if (ask)
        QVHostServices::current()->runAlertPanel(QVEStrings::format(QStringLiteral("PasSupprimerMenu"),
                                                     QStringLiteral("Menu \"%1\" cannot be deleted"), {m_name}),
            QVEStrings::format(QStringLiteral("MenuUtilise"), QStringLiteral("It is used by %1 other menus."),
                {QString::number(m_linked.size())}),
            QVEStrings::localized(QStringLiteral("OK"), QStringLiteral("OK")));
    return false;
}

void QVMenu::willDeleteWithAuxObjects(bool aux)
{
    m_beingDeleted = true;
    const QVariantList items = m_items;
    for (const QVariant &entry : items) {
        switch (itemType(entry)) {
        case ShortcutItem:
            if (const auto id = itemObjectID(entry, kShortcutID)) {
                if (const auto shortcut = QVMPStores::shortcut(*id))
                    shortcut->removeLinkedObject(this);
                if (aux)
                    QVMPStores::deleteShortcutWithAuxObjects(*id);
            }
            break;
        case ActionItem:
            if (const auto id = itemObjectID(entry, kActionID)) {
                if (const auto action = QVMPStores::action(*id))
                    action->removeLinkedObject(this);
                if (aux)
                    QVMPStores::deleteActionSilently(*id);
            }
            break;
        case SubmenuItem:
            if (const auto id = itemObjectID(entry, kMenuID)) {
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
    const QVariantList launchers = m_launchers;
    for (const QVariant &reference : launchers) {
        if (const auto id = QVEValues::idValue(QVEValues::mapValue(reference).value(kLauncherRefID))) {
            if (const auto launcher = QVMPStores::launcher(*id))
                launcher->removeLinkedObject(this);
            if (aux)
                QVMPStores::deleteLauncherSilently(*id);
        }
    }
    QVMPReferences::linkReferences(this, m_contexts, false, false);
    if (m_editor && !m_isNew)
        m_editor->abortEditing();
}

// ---- Editing ----

bool QVMenu::edit()
{
    if (!m_editor)
        return false;
    m_editor->makeFront();
    return true;
}

void QVMenu::editInEditor(const std::shared_ptr<QVEMenuEditor> &editor)
{
    m_editor = editor;
    if (m_editor)
        m_editor->displayWithMenu(shared_from_this());
}

void QVMenu::closeEditor()
{
    if (m_editor)
        m_editor->abortEditing();
}

void QVMenu::releaseEditor()
{
    m_editor.reset();
    settleLinks();
}

void QVMenu::settleLinks()
{
    if (m_beingDeleted)
        return;
    // Unlinking then linking each reference leaves one entry per reference, whether the object
    // listed the menu or palette already or came back from undo without it.
    linkItems(m_items, false);
    linkItems(m_items, true);
    QVMPReferences::linkReferences(this, m_launchers, true, false);
    QVMPReferences::linkReferences(this, m_launchers, true, true);
    QVMPReferences::linkReferences(this, m_contexts, false, false);
    QVMPReferences::linkReferences(this, m_contexts, false, true);
}

qova::UndoManager *QVMenu::undoManager()
{
    if (!m_undoManager)
        m_undoManager = std::make_unique<qova::UndoManager>();
    return m_undoManager.get();
}
