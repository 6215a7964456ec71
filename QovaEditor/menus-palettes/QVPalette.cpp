#include "QVPalette.h"

#include "QVEPalettesManager.h"

#include "QVContext.h"
#include "QVEImages.h"
#include "QVEPaletteEditor.h"
#include "QVEStore.h"
#include "QVEStrings.h"
#include "QVEValues.h"
#include "QVLauncher.h"
#include "QVMPReferences.h"
#include "QVMPStores.h"
#include "TextForms.h"

namespace {

const QString kShowActive = QStringLiteral("paletteshowactive");
const QString kLocationOrigin = QStringLiteral("palettelocationorigin");
const QString kLocation = QStringLiteral("palettelocation");
const QString kTitleOutside = QStringLiteral("palettetitleoutside");
const QString kOutsideTransparency = QStringLiteral("paletteoutsidetransparency");
const QString kItemsInWidth = QStringLiteral("paletteitemsinwidth");
const QString kItemsType = QStringLiteral("paletteitemstype");
const QString kItemsImageSize = QStringLiteral("paletteitemsimagesize");
const QString kItemsFontSize = QStringLiteral("paletteitemsfontsize");

const QVMPObject::Keys kKeys {.id = QStringLiteral("paletteID"),
    .name = QStringLiteral("palettename"),
    .items = QStringLiteral("paletteitems"),
    .launchers = QStringLiteral("palettelaunchers"),
    .contexts = QStringLiteral("palettecontexts"),
    .editorRect = QStringLiteral("paletteeditorrect"),
    .itemType = QStringLiteral("paletteitemtype"),
    .itemActive = QStringLiteral("paletteitemactive"),
    .itemParams = QStringLiteral("paletteitemparams"),
    .shortcutID = QStringLiteral("paletteitemshortcutID"),
    .actionID = QStringLiteral("paletteitemactionID"),
    .submenuID = {},
    .separatorLabel = {},
    .unnamedItemImage = {}};

QVEIDCounter s_counter;
bool s_showActive = false;
int s_locationOrigin = 0;
QPointF s_location;
bool s_titleOutside = false;
int s_outsideTransparency = 0;
int s_itemsType = 0;
int s_itemsInWidth = 0;
int s_itemsImageSize = 0;
int s_itemsFontSize = 0;

} // namespace

QVEPaletteEditor::~QVEPaletteEditor() = default;

std::shared_ptr<QVPalette> QVPalette::paletteWithDictionaryInEditor(const QVariantMap &dictionary)
{
    std::shared_ptr<QVPalette> palette(new QVPalette);
    palette->read(dictionary);
    return palette;
}

QVPalette::QVPalette()
    : QVMPObject(kKeys)
{
}

QVPalette::~QVPalette() = default;

void QVPalette::read(const QVariantMap &dictionary)
{
    readShared(dictionary);
    m_showActive = QVEValues::boolValue(dictionary.value(kShowActive));
    m_locationOrigin = int(QVEValues::intValue(dictionary.value(kLocationOrigin)));
    m_location = qova::pointFromString(QVEValues::stringValue(dictionary.value(kLocation)));
    m_titleOutside = QVEValues::boolValue(dictionary.value(kTitleOutside));
    m_outsideTransparency = int(QVEValues::intValue(dictionary.value(kOutsideTransparency)));
    m_itemsInWidth = int(QVEValues::intValue(dictionary.value(kItemsInWidth)));
    m_itemsType = int(QVEValues::intValue(dictionary.value(kItemsType)));
    m_itemsImageSize = int(QVEValues::intValue(dictionary.value(kItemsImageSize)));
    m_itemsFontSize = int(QVEValues::intValue(dictionary.value(kItemsFontSize)));
    linkItems(m_items, true);
}

// ---- Class ----

QString QVPalette::newNameValue()
{
    return QVEStrings::localized(QStringLiteral("NewPaletteName"), QStringLiteral("Palette %1"));
}

quint32 QVPalette::nextPaletteID()
{
    return s_counter.next();
}

quint32 QVPalette::currentPaletteID()
{
    return s_counter.current();
}

void QVPalette::setNextPaletteID(quint32 id)
{
    s_counter.set(id);
}

void QVPalette::setDefaultShowActive(bool on)
{
    s_showActive = on;
}

void QVPalette::setDefaultLocationOrigin(int origin)
{
    s_locationOrigin = origin;
}

void QVPalette::setDefaultLocation(QPointF location)
{
    s_location = location;
}

void QVPalette::setDefaultTitleOutside(bool on)
{
    s_titleOutside = on;
}

void QVPalette::setDefaultOutsideTransparency(int percent)
{
    s_outsideTransparency = percent;
}

void QVPalette::setDefaultItemsType(int type)
{
    s_itemsType = type;
}

void QVPalette::setDefaultItemsInWidth(int count)
{
    s_itemsInWidth = count;
}

void QVPalette::setDefaultItemsImageSize(int size)
{
    s_itemsImageSize = size;
}

void QVPalette::setDefaultItemsFontSize(int size)
{
    s_itemsFontSize = size;
}

QVariantMap QVPalette::newItemDictWithShortcutDict(const QVariantMap &shortcut)
{
    return itemDict(kKeys, ShortcutItem, kKeys.shortcutID, shortcut.value(QStringLiteral("cutID")));
}

QVariantMap QVPalette::newItemDictWithActionDict(const QVariantMap &action)
{
    return itemDict(kKeys, ActionItem, kKeys.actionID, action.value(QStringLiteral("actionID")));
}

QVariantMap QVPalette::newData()
{
    const quint32 id = nextPaletteID();
    return {
        {kKeys.name,
            QVEStrings::format(QStringLiteral("NewPaletteName"), QStringLiteral("Palette %1"), {QString::number(id)})},
        {kKeys.id, QVEValues::idVariant(id)},
        {kShowActive, s_showActive},
        {kLocationOrigin, s_locationOrigin},
        {kLocation, qova::stringFromPoint(s_location)},
        {kTitleOutside, s_titleOutside},
        {kOutsideTransparency, s_outsideTransparency},
        {kItemsInWidth, s_itemsInWidth},
        {kItemsType, s_itemsType},
        {kItemsImageSize, s_itemsImageSize},
        {kItemsFontSize, s_itemsFontSize},
        {kKeys.items, QVariantList()},
        {kKeys.contexts,
            QVariantList {QVContext::newContextRefDictWithContextDict(QVMPStores::universalContextDict())}},
        {kKeys.launchers, QVariantList()},
        {kKeys.editorRect, QVEValues::rectString(QRectF())},
    };
}

QVariantMap QVPalette::newDataWithShortcutsDict(const QVariantList &shortcuts)
{
    return QVEValues::withList(newData(), kKeys.items, shortcuts, &newItemDictWithShortcutDict);
}

QVariantMap QVPalette::newDataWithActionsDict(const QVariantList &actions)
{
    return QVEValues::withList(newData(), kKeys.items, actions, &newItemDictWithActionDict);
}

QVariantMap QVPalette::newDataWithShortcutsDict(const QVariantList &shortcuts, const QVariantList &contexts)
{
    return QVEValues::withList(
        newDataWithShortcutsDict(shortcuts), kKeys.contexts, contexts, &QVContext::newContextRefDictWithContextDict);
}

QVariantMap QVPalette::newDataWithContextsDict(const QVariantList &contexts)
{
    return QVEValues::withList(newData(), kKeys.contexts, contexts, &QVContext::newContextRefDictWithContextDict);
}

QVariantMap QVPalette::newDataWithLaunchersDict(const QVariantList &launchers)
{
    return QVEValues::withList(newData(), kKeys.launchers, launchers, &QVLauncher::newLauncherRefDictWithLauncherDict);
}

// ---- Fields and texts ----

QImage QVPalette::imageValue() const
{
    return QVEImages::emptyImage(32);
}

QImage QVPalette::imageValueWithSize(int size) const
{
    return QVEImages::emptyImage(size);
}

QString QVPalette::linkNameValue() const
{
    return QVEStrings::format(QStringLiteral("PaletteLinkName"), QStringLiteral("Palette %1"), {m_name});
}

QString QVPalette::showActiveValue() const
{
    return m_showActive ? QVEStrings::localized(QStringLiteral("Oui"), QStringLiteral("Yes"))
                        : QVEStrings::localized(QStringLiteral("Non"), QStringLiteral("No"));
}

// ---- Setters ----

const std::vector<QVEListColumn> &QVPalette::listColumns()
{
    static const std::vector<QVEListColumn> columns {{QStringLiteral("name"), true, false},
        {QStringLiteral("showActive"), true, false}, {QStringLiteral("itemsType"), true, false},
        {QStringLiteral("launchers")}, {QStringLiteral("items")}};
    return columns;
}

QVEListCell QVPalette::listCell(int column, bool withImage) const
{
    switch (column) {
    case NameColumn:
        return {m_name, {}, m_name};
    case ShowActiveColumn: {
        const QString text = showActiveValue();
        return {text, {}, text};
    }
    case ItemsTypeColumn: {
        const QString image = withImage ? QStringLiteral("ButtonType%1").arg(m_itemsType) : QString();
        return {{}, withImage ? QVEImages::imageWithName(image) : QImage(), itemsTypeValue(), image};
    }
    case LaunchersColumn:
        return QVEListCell::textCell(launchersValue(), withImage, [this](int) { return launchersImageValue(); });
    case ItemsColumn:
        return QVEListCell::textCell(itemsValue(), withImage, [this](int size) { return itemsImageValue(size); });
    default:
        return {};
    }
}

void QVPalette::changed() const
{
    announceChangeIn(QVEPalettesManager::sharedManager(), m_id);
}

void QVPalette::setShowActive(bool on)
{
    if (refuseWhenRemoved("QVPalette", "setShowActive", m_id))
        return;
    m_showActive = on;
    m_dict.insert(kShowActive, on);
    changed();
}

void QVPalette::setLocationOrigin(int origin)
{
    if (refuseWhenRemoved("QVPalette", "setLocationOrigin", m_id))
        return;
    m_locationOrigin = origin;
    m_dict.insert(kLocationOrigin, origin);
    changed();
}

void QVPalette::setLocation(QPointF location)
{
    if (refuseWhenRemoved("QVPalette", "setLocation", m_id))
        return;
    m_location = location;
    m_dict.insert(kLocation, qova::stringFromPoint(location));
    changed();
}

void QVPalette::setTitleOutside(bool on)
{
    if (refuseWhenRemoved("QVPalette", "setTitleOutside", m_id))
        return;
    m_titleOutside = on;
    m_dict.insert(kTitleOutside, on);
    changed();
}

void QVPalette::setOutsideTransparency(int percent)
{
    if (refuseWhenRemoved("QVPalette", "setOutsideTransparency", m_id))
        return;
    m_outsideTransparency = percent;
    m_dict.insert(kOutsideTransparency, percent);
    changed();
}

void QVPalette::setItemsType(int type)
{
    if (refuseWhenRemoved("QVPalette", "setItemsType", m_id))
        return;
    m_itemsType = type;
    m_dict.insert(kItemsType, type);
    changed();
}

void QVPalette::setItemsInWidth(int count)
{
    if (refuseWhenRemoved("QVPalette", "setItemsInWidth", m_id))
        return;
    m_itemsInWidth = count;
    m_dict.insert(kItemsInWidth, count);
    changed();
}

void QVPalette::setItemsImageSize(int size)
{
    if (refuseWhenRemoved("QVPalette", "setItemsImageSize", m_id))
        return;
    m_itemsImageSize = size;
    m_dict.insert(kItemsImageSize, size);
    changed();
}

void QVPalette::setItemsFontSize(int size)
{
    if (refuseWhenRemoved("QVPalette", "setItemsFontSize", m_id))
        return;
    m_itemsFontSize = size;
    m_dict.insert(kItemsFontSize, size);
    changed();
}

void QVPalette::setItemsDictArray(const QVariantList &items)
{
    replaceItems(items);
}

// ---- Deletion ----

void QVPalette::willDeleteWithAuxObjects(bool aux)
{
    unlinkItemsForDeletion(aux);
    QVMPReferences::linkReferences(this, m_launchers, true, false);
    QVMPReferences::linkReferences(this, m_contexts, false, false);
    // The window ends with the palette, new or not: its OK would write into an object that is gone.
    closeEditor();
}

// ---- Editing ----

void QVPalette::editInEditor(const std::shared_ptr<QVEPaletteEditor> &editor)
{
    m_editor = editor;
    if (m_editor)
        m_editor->displayWithPalette(shared_from_this());
}

void QVPalette::releaseEditor()
{
    m_editor.reset();
    settleLinks();
}
