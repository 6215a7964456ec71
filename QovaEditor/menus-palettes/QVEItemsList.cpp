/*
 * Fills a menu's or palette's editing list with item dictionaries and resolves them to the objects
 * they name, leaving storage and undoable steps to QVEEditingList. Pasted or dropped data is
 * recognised by its format, read into dictionaries and, for whole objects, converted by the
 * factories of the Kind; acceptsMenus may then refuse it before addItemsAt() inserts the rows.
 * Lookups read the type first, because the type decides which key holds the ID. Paste, cut and
 * duplicate set their undo title once the step has succeeded.
 */
#include "QVEItemsList.h"

#include "QVAction.h"
#include "QVEActionsManager.h"
#include "QVEImages.h"
#include "QVEMenusManager.h"
#include "QVEPasteboard.h"
#include "QVEShortcutsManager.h"
#include "QVEStrings.h"
#include "QVEValues.h"
#include "QVMPLog.h"
#include "QVMenu.h"
#include "QVPalette.h"
#include "QVShortcut.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMap>
#include <QMimeData>
#include <QPixmap>

using namespace QVEValues;

namespace {

QVEEditingList::TitleKey key(const char *k, const char *defaultFormat)
{
    return {QString::fromLatin1(k), QString::fromLatin1(defaultFormat)};
}

// Items of mixed objects are counted; one item is "the item", whatever its name.
QVEEditingList::Titles itemTitles()
{
    return {key("AnnulerAjouterElementsOne", "Add Item"), key("AnnulerAjouterElements", "Add %1 Items"),
        key("AnnulerSupprimerElementsOne", "Remove Item"), key("AnnulerSupprimerElements", "Remove %1 Items"),
        key("AnnulerDeplacerElementsOne", "Move Item"), key("AnnulerDeplacerElements", "Move %1 Items")};
}

QString countedItems(const char *key, qsizetype n, const char *oneDefault, const char *otherDefault)
{
    return QVEStrings::counted(
        QString::fromLatin1(key), n, QString::fromLatin1(oneDefault), QString::fromLatin1(otherDefault));
}

// The rows a block of new entries will occupy: first 3 and count 2 give 3 and 4; a count of 0
// gives an empty list.
QList<int> consecutive(int first, qsizetype count)
{
    QList<int> rows;
    for (qsizetype i = 0; i < count; ++i)
        rows.append(first + int(i));
    return rows;
}

QString number(qsizetype n)
{
    return QString::number(n);
}

} // namespace

// ---- Kinds ----

QVEItemsList::Kind QVEItemsList::menuKind()
{
    Kind kind;
    kind.itemType = QStringLiteral("menuitemtype");
    kind.itemActive = QStringLiteral("menuitemactive");
    kind.itemParams = QStringLiteral("menuitemparams");
    kind.shortcutID = QStringLiteral("menuitemshortcutID");
    kind.actionID = QStringLiteral("menuitemactionID");
    kind.submenuID = QStringLiteral("menuitemmenuID");
    kind.separatorLabel = QStringLiteral("menuitemseparatorlabel");
    kind.itemPboardType = QStringLiteral("QVMenuItemPboardType");
    kind.itemPboardKey = QStringLiteral("QVMenuItemDicts");
    kind.takesMenus = true;
    kind.itemOfShortcut = &QVMenu::newItemDictWithShortcutDict;
    kind.itemOfAction = &QVMenu::newItemDictWithActionDict;
    kind.itemOfMenu = &QVMenu::newItemDictWithMenuDict;
    return kind;
}

// Leaves submenuID, separatorLabel and itemOfMenu unset and takesMenus false. The empty
// separatorLabel is what addSeparator() and objectOfReference() test to keep separators out, so
// giving a palette that key would let them in.
QVEItemsList::Kind QVEItemsList::paletteKind()
{
    Kind kind;
    kind.itemType = QStringLiteral("paletteitemtype");
    kind.itemActive = QStringLiteral("paletteitemactive");
    kind.itemParams = QStringLiteral("paletteitemparams");
    kind.shortcutID = QStringLiteral("paletteitemshortcutID");
    kind.actionID = QStringLiteral("paletteitemactionID");
    kind.itemPboardType = QStringLiteral("QVPaletteItemPboardType");
    kind.itemPboardKey = QStringLiteral("QVPaletteItemDicts");
    kind.itemOfShortcut = &QVPalette::newItemDictWithShortcutDict;
    kind.itemOfAction = &QVPalette::newItemDictWithActionDict;
    return kind;
}

QString QVEItemsList::Item::name() const
{
    // A missing object gives an empty name instead of a null dereference; separators, which have
    // no object, fall to the default and answer their label.
    switch (type) {
    case ShortcutItem:
        return shortcut ? shortcut->nameValue() : QString();
    case ActionItem:
        return action ? action->nameValue() : QString();
    case SubmenuItem:
        return menu ? menu->nameValue() : QString();
    default:
        return label;
    }
}

// The base is constructed before m_kind, so its keys must come from the kind argument; m_kind is
// still uninitialised at that point.
QVEItemsList::QVEItemsList(const Kind &kind, QObject *parent)
    : QVEEditingList({QString(), kind.itemActive, QString()}, itemTitles(), parent)
    , m_kind(kind)
{
    setPasteboard(kind.itemPboardType, kind.itemPboardKey);
    setActiveColumn(ActiveColumn, &boolValue);
    setFormatter(&QVEStrings::format);
}

// ---- Lookup by type and ID ----

int QVEItemsList::typeOfReference(const QVariantMap &reference) const
{
    const QVariant type = reference.value(m_kind.itemType);
    // The ok flag keeps a missing or non-numeric type from reading as 0, which is SeparatorItem.
    // Such a reference answers -1, a value no item type has.
    bool ok = false;
    const int value = type.toInt(&ok);
    return ok ? value : -1;
}

quint32 QVEItemsList::idOfReference(const QVariantMap &reference) const
{
    // The ID sits in the nested params map, under a key that depends on the type. Separators,
    // unknown types and submenus in a list that takes no menus answer 0, as does an item whose ID
    // is absent, so 0 means that no object is named.
    const QVariantMap params = reference.value(m_kind.itemParams).toMap();
    switch (typeOfReference(reference)) {
    case ShortcutItem:
        return params.value(m_kind.shortcutID).toUInt();
    case ActionItem:
        return params.value(m_kind.actionID).toUInt();
    case SubmenuItem:
        return m_kind.takesMenus ? params.value(m_kind.submenuID).toUInt() : 0;
    default:
        return 0;
    }
}

int QVEItemsList::indexOfItem(int type, quint32 id) const
{
    // Both type and ID must match: shortcut 5 is passed over when action 5 is sought. As
    // separators have the ID 0, asking for SeparatorItem with 0 finds the first separator.
    for (int row = 0; row < count(); ++row) {
        const QVariantMap reference = referenceAt(row);
        if (typeOfReference(reference) == type && idOfReference(reference) == id)
            return row;
    }
    return -1;
}

int QVEItemsList::indexOfIDFrom(quint32 id, int from) const
{
    // A negative start is raised to 0, and a start at or past the end finds nothing. To go through
    // repeated uses of one action, pass the row after the last hit: with the action at rows 1 and
    // 4, starting from 2 answers 4.
    for (int row = std::max(from, 0); row < count(); ++row) {
        const QVariantMap reference = referenceAt(row);
        if (typeOfReference(reference) == ActionItem && idOfReference(reference) == id)
            return row;
    }
    return -1;
}

std::shared_ptr<void> QVEItemsList::objectOfReference(const QVariantMap &reference) const
{
    // An Item is handed out only when complete: a null result means the reference cannot be shown.
    // There are two ways to fail. An object its manager no longer has returns null straight from
    // its case, whereas a type this kind does not hold breaks out of the switch to the warning
    // below.
    auto item = std::make_shared<Item>();
    item->type = typeOfReference(reference);
    const quint32 id = idOfReference(reference);
    switch (item->type) {
    case ShortcutItem:
        item->shortcut = QVEShortcutsManager::sharedManager().objectWithID(id);
        return item->shortcut ? item : nullptr;
    case ActionItem:
        item->action = QVEActionsManager::sharedManager().actionWithID(id);
        return item->action ? item : nullptr;
    case SubmenuItem:
        if (!m_kind.takesMenus)
            break;
        item->menu = QVEMenusManager::sharedManager().objectWithID(id);
        return item->menu ? item : nullptr;
    case SeparatorItem:
        // Separators have no stored object to look up, so the label key alone decides whether the
        // kind supports them.
        if (m_kind.separatorLabel.isEmpty())
            break;
        item->label = stringValue(reference.value(m_kind.itemParams).toMap().value(m_kind.separatorLabel));
        return item;
    default:
        break;
    }
    qCWarning(lcMenusPalettes) << "QVEItemsList - unsupported item type" << reference.value(m_kind.itemType)
                               << "left out";
    return nullptr;
}

QVariantMap QVEItemsList::referenceOfDictionary(const QVariantMap &dictionary) const
{
    return m_kind.itemOfAction(dictionary);
}

QString QVEItemsList::nameOfObject(const std::shared_ptr<void> &object, const QVariantMap &) const
{
    // The unchecked cast relies on the list's objects being Items, as objectOfReference() and
    // setSeparatorLabel() make them. A different type stored in a row would be misread here.
    return std::static_pointer_cast<Item>(object)->name();
}

// ---- Whole objects ----

QVariantList QVEItemsList::itemsOfObjects(const QVariantList &dictionaries, const QString &type) const
{
    std::function<QVariantMap(const QVariantMap &)> factory;
    if (type == QVEPasteboard::kShortcutType)
        factory = m_kind.itemOfShortcut;
    else if (type == QVEPasteboard::kActionType)
        factory = m_kind.itemOfAction;
    else if (type == QVEPasteboard::kMenuType && m_kind.takesMenus)
        factory = m_kind.itemOfMenu;
    // The factory stays empty for a type the list does not take, menus in a palette included;
    // calling it would throw, so the answer is an empty list.
    if (!factory)
        return {};
    QVariantList items;
    for (const QVariant &dictionary : dictionaries)
        items.append(factory(dictionary.toMap()));
    return items;
}

QList<quint32> QVEItemsList::menuIDsOfObjects(const QVariantList &dictionaries)
{
    // Reads whole-menu dictionaries, whose ID lies at the top level under a fixed key. Item
    // dictionaries keep theirs in the nested params and go through submenuIDsOfItems() instead.
    QList<quint32> ids;
    for (const QVariant &dictionary : dictionaries)
        ids.append(dictionary.toMap().value(QStringLiteral("menuID")).toUInt());
    return ids;
}

QList<quint32> QVEItemsList::submenuIDsOfItems(const QVariantList &items) const
{
    QList<quint32> ids;
    for (const QVariant &value : items) {
        const QVariantMap item = value.toMap();
        // Other items are skipped, so pasted items without submenus give an empty list, which
        // acceptsMenus then receives.
        if (m_kind.takesMenus && typeOfReference(item) == SubmenuItem)
            ids.append(idOfReference(item));
    }
    return ids;
}

// ---- Steps ----

QList<int> QVEItemsList::addItemsAt(const QVariantList &items, int row)
{
    // Brings the row into the range from 0 to the row count, where the count means after the last
    // row. In a list of 4 rows, adding two items at row 9 puts them at rows 4 and 5, and a row of
    // -1 becomes 0.
    const int first = std::clamp(row, 0, count());
    return addEntries(items, false, consecutive(first, items.size()), first);
}

bool QVEItemsList::addSeparator()
{
    if (m_kind.separatorLabel.isEmpty())
        return false;
    return !addItemsAt({QVMenu::newSeparatorItemDict()}, selectedRow() + 1).isEmpty();
}

bool QVEItemsList::setSeparatorLabel(const std::shared_ptr<Item> &item, const QString &label)
{
    for (int row = 0; row < count(); ++row) {
        // Compares the pointers, not the labels, so two separators with the same text are told
        // apart.
        if (objectAt(row) != item)
            continue;
        QVariantMap reference = referenceAt(row);
        // Replaces the whole params map: the label is the one parameter a separator keeps after
        // this.
        reference.insert(m_kind.itemParams, QVariantMap {{m_kind.separatorLabel, label}});
        // The change goes into a copy, so anyone still holding the old Item keeps its old label.
        // As rows are matched by pointer, a caller should fetch the item again with itemAt()
        // before relabelling it a second time.
        auto relabelled = std::make_shared<Item>(*item);
        relabelled->label = label;
        return replaceRow(row, reference, relabelled);
    }
    qCWarning(lcMenusPalettes) << "QVEItemsList setSeparatorLabel - the separator is no longer listed; label dropped";
    return false;
}

QString QVEItemsList::firstItemType(const QMimeData *data) const
{
    if (!data)
        return {};
    // The order of mimeTypes() is the priority: data offering both this list's items and actions
    // is taken as items. Reordering that list changes what a paste inserts.
    for (const QString &type : mimeTypes()) {
        if (data->hasFormat(type))
            return type;
    }
    return {};
}

bool QVEItemsList::paste(const QMimeData *data)
{
    const QString type = firstItemType(data);
    if (type.isEmpty())
        return false;
    QVariantList items;
    QString title;
    if (type == m_kind.itemPboardType) {
        const auto read = QVEPasteboard::dictionariesFromMimeData(data, type, m_kind.itemPboardKey);
        // Unreadable data and refused submenus both end the paste before anything is added.
        // acceptsMenus is called even when the items hold no submenu, so it must cope with an
        // empty list.
        if (!read || (acceptsMenus && !acceptsMenus(submenuIDsOfItems(*read))))
            return false;
        items = *read;
        title = countedItems("AnnulerCollerElements", items.size(), "Paste Item", "Paste %1 Items");
    } else {
        struct Titles
        {
            QString objectKey;
            const char *nameKey;
            TitleKey one, many;
        };
        // Maps a whole-object type to its pasteboard key, the field holding the object's name and
        // its two undo titles. The lookup below relies on firstItemType() returning one of these
        // three once the list's own type is ruled out; a type added to mimeTypes() needs an entry
        // here too.
        static const QMap<QString, Titles> titles {
            {QVEPasteboard::kActionType,
                {QVEPasteboard::kActionKey, "actionname", key("AnnulerCollerAction", "Paste Action %1"),
                    key("AnnulerCollerActions", "Paste %1 Actions")}},
            {QVEPasteboard::kShortcutType,
                {QVEPasteboard::kShortcutKey, "cutname", key("AnnulerCollerRaccourci", "Paste Shortcut %1"),
                    key("AnnulerCollerRaccourcis", "Paste %1 Shortcuts")}},
            {QVEPasteboard::kMenuType,
                {QVEPasteboard::kMenuKey, "menuname", key("AnnulerCollerMenu", "Paste Menu %1"),
                    key("AnnulerCollerMenus", "Paste %1 Menus")}}};
        const Titles t = titles.value(type);
        const auto objects = QVEPasteboard::dictionariesFromMimeData(data, type, t.objectKey);
        if (!objects || objects->isEmpty())
            return false;
        // Asked with the IDs from the whole-menu dictionaries, before they are converted to items.
        if (type == QVEPasteboard::kMenuType && acceptsMenus && !acceptsMenus(menuIDsOfObjects(*objects)))
            return false;
        items = itemsOfObjects(*objects, type);
        // One object is named in the title, several are counted: with the default texts, an action
        // called Open gives "Paste Action Open" and three actions give "Paste 3 Actions".
        title = objects->size() == 1
            ? format(t.one, {objects->first().toMap().value(QString::fromLatin1(t.nameKey)).toString()})
            : format(t.many, {number(objects->size())});
    }
    // Without added rows there is no new step, so returning here keeps the title from being set
    // for a paste that did nothing.
    if (addItemsAt(items, selectedRow() + 1).isEmpty())
        return false;
    setUndoTitle(title);
    return true;
}

bool QVEItemsList::cutSelected()
{
    // The rows are noted first because the title needs their number after they have been removed.
    const QList<int> rows = selectedRows();
    // The order of the tests matters: copying comes before removing, so a failed copy leaves the
    // rows in the list.
    if (rows.isEmpty() || !copySelected() || !removeSelectedEntries())
        return false;
    setUndoTitle(countedItems("AnnulerCouperElements", rows.size(), "Cut Item", "Cut %1 Items"));
    return true;
}

bool QVEItemsList::duplicateSelected()
{
    const QList<int> rows = selectedRows();
    if (rows.isEmpty())
        return false;
    // The references are gathered before anything is inserted, since inserting shifts the rows.
    // The duplicates carry the same IDs and so name the same objects, and they form one block:
    // copies of rows 1 and 4 end up next to each other.
    QVariantList items;
    for (const int row : rows)
        items.append(referenceAt(row));
    if (addItemsAt(items, selectedRow() + 1).isEmpty())
        return false;
    setUndoTitle(countedItems("AnnulerDupliquerElements", items.size(), "Duplicate Item", "Duplicate %1 Items"));
    return true;
}

// ---- Item model ----

int QVEItemsList::columnCount(const QModelIndex &parent) const
{
    // The list is flat: a valid parent is an item, and items have no children, hence no columns.
    return parent.isValid() ? 0 : int(ColumnCount);
}

QVariant QVEItemsList::data(const QModelIndex &index, int role) const
{
    // Stops stale or foreign indexes here, because the code below uses the item without a null
    // check.
    if (!index.isValid() || index.row() >= count())
        return {};
    const auto item = itemAt(index.row());
    switch (index.column()) {
    case ActiveColumn:
        return activeCell(index.row(), role);
    case TypeColumn:
        if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)
            return {};
        switch (item->type) {
        case ShortcutItem:
            return QVEStrings::localized(QStringLiteral("ItemShortcutType"), QStringLiteral("Shortcut"));
        case ActionItem:
            return QVEStrings::localized(QStringLiteral("ItemActionType"), QStringLiteral("Action"));
        case SubmenuItem:
            return QVEStrings::localized(QStringLiteral("ItemMenuType"), QStringLiteral("Menu"));
        default:
            return QVEStrings::localized(QStringLiteral("ItemSeparatorType"), QStringLiteral("Separator"));
        }
    case NameColumn:
        // The cell's text starts with a space that is not part of the name: an item named Open
        // shows " Open". Code comparing names should use name() rather than this role.
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return QStringLiteral(" ") + item->name();
        if (role == Qt::DecorationRole) {
            if (item->shortcut)
                return QVEImages::sharpIconOf(*item->shortcut);
            if (item->action)
                return QVEImages::sharpIconOf(*item->action);
            if (item->menu)
                return QVEImages::sharpIconOf(*item->menu);
            // Reached by separators, since objectOfReference() does not let an item of another
            // type in without its object.
            return QVEImages::iconWithName(QStringLiteral("MenuSeparator"));
        }
        return {};
    default:
        return {};
    }
}

QVariant QVEItemsList::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case TypeColumn:
        return QVEStrings::localized(QStringLiteral("ColonneType"), QStringLiteral("Type"));
    case NameColumn:
        return QVEStrings::localized(QStringLiteral("ColonneNom"), QStringLiteral("Name"));
    default:
        return QString();
    }
}

QStringList QVEItemsList::mimeTypes() const
{
    // firstItemType() takes the first match, so this order, own items before whole objects, also
    // decides how mixed data is read. Menus are offered only by a kind that takes them.
    QStringList types {m_kind.itemPboardType, QVEPasteboard::kActionType, QVEPasteboard::kShortcutType};
    if (m_kind.takesMenus)
        types.append(QVEPasteboard::kMenuType);
    return types;
}

bool QVEItemsList::canDropMimeData(const QMimeData *data, Qt::DropAction, int, int, const QModelIndex &) const
{
    // Looks at the formats alone, ignoring the action and the position. Whether particular menus
    // are acceptable is asked at the drop, so a drag can be allowed here and still be refused
    // there.
    return !firstItemType(data).isEmpty();
}

bool QVEItemsList::dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int, const QModelIndex &parent)
{
    if (!canDropMimeData(data, action, row, 0, parent)) {
        qCWarning(lcMenusPalettes) << "QVEItemsList dropMimeData - the drop holds none of" << mimeTypes();
        return false;
    }
    const int dropRow = dropRowOf(row, parent);
    if (data->hasFormat(m_kind.itemPboardType)) {
        // A move that began in this list shifts its existing rows; going on to the code below
        // would add them a second time.
        if (isOwnMove(data, action))
            return moveDroppedRows(dropRow);
        const auto items = QVEPasteboard::dictionariesFromMimeData(data, m_kind.itemPboardType, m_kind.itemPboardKey);
        if (!items)
            return false;
        // A refusal counts as a handled drop and answers true, unlike paste(), which answers false
        // when menus are refused.
        if (acceptsMenus && !acceptsMenus(submenuIDsOfItems(*items)))
            return true;
        if (!addItemsAt(*items, dropRow).isEmpty())
            setUndoTitle(countedItems("AnnulerCopierElements", items->size(), "Copy Item", "Copy %1 Items"));
        return true;
    }
    // Tried in the order of mimeTypes(), and the first format present settles the drop. If its
    // data cannot be read, the drop fails without trying the next one.
    for (const auto &[type, objectKey] : {std::pair {QVEPasteboard::kActionType, QVEPasteboard::kActionKey},
             std::pair {QVEPasteboard::kShortcutType, QVEPasteboard::kShortcutKey},
             std::pair {QVEPasteboard::kMenuType, QVEPasteboard::kMenuKey}}) {
        if (!data->hasFormat(type) || (type == QVEPasteboard::kMenuType && !m_kind.takesMenus))
            continue;
        const auto objects = QVEPasteboard::dictionariesFromMimeData(data, type, objectKey);
        if (!objects)
            return false;
        // Sent before acceptsMenus is asked, so listeners hear of a drop even when its menus are
        // then refused.
        Q_EMIT objectsDropped();
        if (type == QVEPasteboard::kMenuType && acceptsMenus && !acceptsMenus(menuIDsOfObjects(*objects)))
            return true;
        // Sets no title of its own, unlike the drop of items above and paste(), so the step keeps
        // whatever title addEntries() gave it.
        addItemsAt(itemsOfObjects(*objects, type), dropRow);
        return true;
    }
    return false;
}
