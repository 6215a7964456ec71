#include "QVMenu.h"

#include "QVEMenusManager.h"

#include "QVContext.h"
#include "QVEImages.h"
#include "QVEMenuEditor.h"
#include "QVEStore.h"
#include "QVEStrings.h"
#include "QVEValues.h"
#include "QVHostServices.h"
#include "QVLauncher.h"
#include "QVMPLog.h"
#include "QVMPReferences.h"
#include "QVMPStores.h"

namespace {

const QString kImage = QStringLiteral("menuimage");
const QString kInBar = QStringLiteral("menuinbar");
const QString kImageInBar = QStringLiteral("menuimageinbar");
const QString kNameInBar = QStringLiteral("menunameinbar");
const QString kShowImage = QStringLiteral("menushowimage");
const QString kShowCombo = QStringLiteral("menushowcombo");

const QString kLauncherRefID = QStringLiteral("cutlauncherID");

const QVMPObject::Keys kKeys {.id = QStringLiteral("menuID"),
    .name = QStringLiteral("menuname"),
    .items = QStringLiteral("menuitems"),
    .launchers = QStringLiteral("menulaunchers"),
    .contexts = QStringLiteral("menucontexts"),
    .editorRect = QStringLiteral("menueditorrect"),
    .itemType = QStringLiteral("menuitemtype"),
    .itemActive = QStringLiteral("menuitemactive"),
    .itemParams = QStringLiteral("menuitemparams"),
    .shortcutID = QStringLiteral("menuitemshortcutID"),
    .actionID = QStringLiteral("menuitemactionID"),
    .submenuID = QStringLiteral("menuitemmenuID"),
    .separatorLabel = QStringLiteral("menuitemseparatorlabel"),
    .unnamedItemImage = QStringLiteral("MenuSeparator")};

QVEIDCounter s_counter;
bool s_defaultInBar = false;
bool s_defaultImageInBar = false;
bool s_defaultNameInBar = false;
bool s_defaultShowImage = false;
bool s_defaultShowCombo = false;

} // namespace

QVEMenuEditor::~QVEMenuEditor() = default;

std::shared_ptr<QVMenu> QVMenu::menuWithDictionaryInEditor(const QVariantMap &dictionary)
{
    std::shared_ptr<QVMenu> menu(new QVMenu);
    menu->read(dictionary);
    return menu;
}

QVMenu::QVMenu()
    : QVMPObject(kKeys)
{
}

QVMenu::~QVMenu() = default;

void QVMenu::read(const QVariantMap &dictionary)
{
    // Items are linked later (linkToItemObjects): a submenu may come later in the file.
    readShared(dictionary);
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
    return itemDict(kKeys, SeparatorItem, kKeys.separatorLabel, label);
}

QVariantMap QVMenu::newItemDictWithShortcutDict(const QVariantMap &shortcut)
{
    return itemDict(kKeys, ShortcutItem, kKeys.shortcutID, shortcut.value(QStringLiteral("cutID")));
}

QVariantMap QVMenu::newItemDictWithActionDict(const QVariantMap &action)
{
    return itemDict(kKeys, ActionItem, kKeys.actionID, action.value(QStringLiteral("actionID")));
}

QVariantMap QVMenu::newItemDictWithMenuDict(const QVariantMap &menu)
{
    return itemDict(kKeys, SubmenuItem, kKeys.submenuID, menu.value(kKeys.id));
}

QVariantMap QVMenu::newData()
{
    const quint32 id = nextMenuID();
    return {
        {kKeys.id, QVEValues::idVariant(id)},
        {kKeys.name,
            QVEStrings::format(QStringLiteral("NewMenuName"), QStringLiteral("Menu %1"), {QString::number(id)})},
        {kImage, QByteArray()},
        {kInBar, s_defaultInBar},
        {kImageInBar, s_defaultImageInBar},
        {kNameInBar, s_defaultNameInBar},
        {kShowImage, s_defaultShowImage},
        {kShowCombo, s_defaultShowCombo},
        {kKeys.items, QVariantList()},
        {kKeys.contexts,
            QVariantList {QVContext::newContextRefDictWithContextDict(QVMPStores::universalContextDict())}},
        {kKeys.launchers, QVariantList()},
        {kKeys.editorRect, QVEValues::rectString(QRectF())},
    };
}

QVariantMap QVMenu::newDataWithActionsDict(const QVariantList &actions)
{
    return QVEValues::withList(newData(), kKeys.items, actions, &newItemDictWithActionDict);
}

QVariantMap QVMenu::newDataWithShortcutsDict(const QVariantList &shortcuts)
{
    return QVEValues::withList(newData(), kKeys.items, shortcuts, &newItemDictWithShortcutDict);
}

QVariantMap QVMenu::newDataWithShortcutsDict(const QVariantList &shortcuts, const QVariantList &contexts)
{
    return QVEValues::withList(
        newDataWithShortcutsDict(shortcuts), kKeys.contexts, contexts, &QVContext::newContextRefDictWithContextDict);
}

QVariantMap QVMenu::newDataWithContextsDict(const QVariantList &contexts)
{
    return QVEValues::withList(newData(), kKeys.contexts, contexts, &QVContext::newContextRefDictWithContextDict);
}

QVariantMap QVMenu::newDataWithLaunchersDict(const QVariantList &launchers)
{
    return QVEValues::withList(newData(), kKeys.launchers, launchers, &QVLauncher::newLauncherRefDictWithLauncherDict);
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

// ---- The menus list ----

const std::vector<QVEListColumn> &QVMenu::listColumns()
{
    static const std::vector<QVEListColumn> columns {{QStringLiteral("name"), true, false}, {QStringLiteral("items")},
        {QStringLiteral("launchers")}, {QStringLiteral("links"), false}, {QStringLiteral("inBar"), false, false}};
    return columns;
}

QVEListCell QVMenu::listCell(int column, bool withImage) const
{
    switch (column) {
    case NameColumn:
        return QVEListCell::textCell(m_name, withImage, [this](int size) { return imageValueWithSize(size); });
    case ItemsColumn:
        return QVEListCell::textCell(itemsValue(), withImage, [this](int size) { return itemsImageValue(size); });
    case LaunchersColumn:
        return QVEListCell::textCell(launchersValue(), withImage, [this](int) { return launchersImageValue(); });
    case LinksColumn:
        return QVEListCell::usersCell(isUsed(), withImage);
    case InBarColumn:
        return {{}, withImage && m_inBar ? QVEImages::imageWithName(QStringLiteral("menubar")) : QImage(), {},
            withImage && m_inBar ? QStringLiteral("menubar") : QString()};
    default:
        return {};
    }
}

void QVMenu::changed() const
{
    announceChangeIn(QVEMenusManager::sharedManager(), m_id);
}

// ---- Setters ----

void QVMenu::setInBar(bool on)
{
    if (refuseWhenRemoved("QVMenu", "setInBar", m_id))
        return;
    m_inBar = on;
    m_dict.insert(kInBar, on);
    changed();
}

void QVMenu::setImageInBar(bool on)
{
    if (refuseWhenRemoved("QVMenu", "setImageInBar", m_id))
        return;
    m_imageInBar = on;
    m_dict.insert(kImageInBar, on);
    changed();
}

void QVMenu::setNameInBar(bool on)
{
    if (refuseWhenRemoved("QVMenu", "setNameInBar", m_id))
        return;
    m_nameInBar = on;
    m_dict.insert(kNameInBar, on);
    changed();
}

void QVMenu::setShowImage(bool on)
{
    if (refuseWhenRemoved("QVMenu", "setShowImage", m_id))
        return;
    m_showImage = on;
    m_dict.insert(kShowImage, on);
    changed();
}

void QVMenu::setShowCombo(bool on)
{
    if (refuseWhenRemoved("QVMenu", "setShowCombo", m_id))
        return;
    m_showCombo = on;
    m_dict.insert(kShowCombo, on);
    changed();
}

void QVMenu::setImageValue(const QImage &image)
{
    if (refuseWhenRemoved("QVMenu", "setImageValue", m_id))
        return;
    m_dict.insert(kImage, QVEImages::tiffData(image));
    m_image = QVEImages::shownIcon(image.isNull() ? defaultIcon() : image);
    changed();
}

bool QVMenu::setItemsDictArray(const QVariantList &items)
{
    if (refuseWhenRemoved("QVMenu", "setItemsDictArray", m_id))
        return false;
    // Only submenus the change adds can make a cycle: dropping or re-pointing other items of a
    // menu a damaged file already chains back to itself stays possible.
    QList<quint32> kept = submenuIDs();
    QVariantList added;
    for (const QVariant &entry : items) {
        if (itemType(entry) != SubmenuItem)
            continue;
        const auto id = itemObjectID(entry, kKeys.submenuID);
        if (id && kept.removeOne(*id))
            continue;
        added.append(entry);
    }
    if (itemsMakeCycle(added)) {
        qCInfo(lcMenusPalettes) << "QVMenu setItemsDictArray: refused, a submenu of menu" << m_id
                                << "would lead back to it";
        return false;
    }
    replaceItems(items);
    return true;
}

// ---- Submenus ----

QList<quint32> QVMenu::submenuIDs() const
{
    return itemIDs(SubmenuItem, kKeys.submenuID);
}

bool QVMenu::itemsMakeCycle(const QVariantList &items) const
{
    // Walk every menu reachable from the new submenus; the walk marks what it saw, so a chain
    // that loops elsewhere (a damaged file) still ends.
    QList<quint32> pending;
    for (const QVariant &entry : items)
        if (itemType(entry) == SubmenuItem)
            if (const auto id = itemObjectID(entry, kKeys.submenuID))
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
    return !itemsMakeCycle({newItemDictWithMenuDict({{kKeys.id, QVEValues::idVariant(menuID)}})});
}

// ---- Links ----

void QVMenu::linkToItemObjects()
{
    linkItems(m_items, true);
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
    unlinkItemsForDeletion(aux);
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
    // The window ends with the menu, new or not: its OK would write into an object that is gone.
    closeEditor();
}

// ---- Editing ----

void QVMenu::editInEditor(const std::shared_ptr<QVEMenuEditor> &editor)
{
    m_editor = editor;
    if (m_editor)
        m_editor->displayWithMenu(shared_from_this());
}

void QVMenu::releaseEditor()
{
    m_editor.reset();
    settleLinks();
}
