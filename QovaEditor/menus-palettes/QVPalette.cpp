#include "QVPalette.h"

#include "QVAction.h"
#include "QVContext.h"
#include "QVEImages.h"
#include "QVEPaletteEditor.h"
#include "QVEStore.h"
#include "QVEStrings.h"
#include "QVEValues.h"
#include "QVLauncher.h"
#include "QVMPReferences.h"
#include "QVMPStores.h"
#include "QVShortcut.h"
#include "TextForms.h"
#include "UndoManager.h"

namespace {

const QString kName = QStringLiteral("palettename");
const QString kID = QStringLiteral("paletteID");
const QString kShowActive = QStringLiteral("paletteshowactive");
const QString kLocationOrigin = QStringLiteral("palettelocationorigin");
const QString kLocation = QStringLiteral("palettelocation");
const QString kTitleOutside = QStringLiteral("palettetitleoutside");
const QString kOutsideTransparency = QStringLiteral("paletteoutsidetransparency");
const QString kItemsInWidth = QStringLiteral("paletteitemsinwidth");
const QString kItemsType = QStringLiteral("paletteitemstype");
const QString kItemsImageSize = QStringLiteral("paletteitemsimagesize");
const QString kItemsFontSize = QStringLiteral("paletteitemsfontsize");
const QString kItems = QStringLiteral("paletteitems");
const QString kContexts = QStringLiteral("palettecontexts");
const QString kLaunchers = QStringLiteral("palettelaunchers");
const QString kEditorRect = QStringLiteral("paletteeditorrect");

const QString kItemType = QStringLiteral("paletteitemtype");
const QString kItemActive = QStringLiteral("paletteitemactive");
const QString kItemParams = QStringLiteral("paletteitemparams");
const QString kShortcutID = QStringLiteral("paletteitemshortcutID");
const QString kActionID = QStringLiteral("paletteitemactionID");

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

int itemType(const QVariant &item)
{
    return int(QVEValues::intValue(QVEValues::mapValue(item).value(kItemType)));
}

std::optional<quint32> itemObjectID(const QVariant &item, const QString &key)
{
    return QVEValues::idValue(QVEValues::mapValue(QVEValues::mapValue(item).value(kItemParams)).value(key));
}

} // namespace

QVEPaletteEditor::~QVEPaletteEditor() = default;

std::shared_ptr<QVPalette> QVPalette::paletteWithDictionaryInEditor(const QVariantMap &dictionary)
{
    std::shared_ptr<QVPalette> palette(new QVPalette);
    palette->read(dictionary);
    return palette;
}

QVPalette::~QVPalette() = default;

void QVPalette::read(const QVariantMap &dictionary)
{
    m_dict = dictionary;
    m_name = QVEValues::stringValue(dictionary.value(kName));
    m_id = QVEValues::idOr0(dictionary.value(kID));
    m_showActive = QVEValues::boolValue(dictionary.value(kShowActive));
    m_locationOrigin = int(QVEValues::intValue(dictionary.value(kLocationOrigin)));
    m_location = qova::pointFromString(QVEValues::stringValue(dictionary.value(kLocation)));
    m_titleOutside = QVEValues::boolValue(dictionary.value(kTitleOutside));
    m_outsideTransparency = int(QVEValues::intValue(dictionary.value(kOutsideTransparency)));
    m_itemsInWidth = int(QVEValues::intValue(dictionary.value(kItemsInWidth)));
    m_itemsType = int(QVEValues::intValue(dictionary.value(kItemsType)));
    m_itemsImageSize = int(QVEValues::intValue(dictionary.value(kItemsImageSize)));
    m_itemsFontSize = int(QVEValues::intValue(dictionary.value(kItemsFontSize)));
    m_items = QVEValues::listValue(dictionary.value(kItems));
    linkItems(m_items, true);
    m_launchers = QVEValues::listValue(dictionary.value(kLaunchers));
    QVMPReferences::linkReferences(this, m_launchers, true, true);
    m_contexts = QVEValues::listValue(dictionary.value(kContexts));
    QVMPReferences::linkReferences(this, m_contexts, false, true);
    m_editorRect = QVEValues::rectFromValue(dictionary.value(kEditorRect));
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
    return {{kItemType, int(ShortcutItem)}, {kItemActive, true},
        {kItemParams, QVariantMap {{kShortcutID, shortcut.value(QStringLiteral("cutID"))}}}};
}

QVariantMap QVPalette::newItemDictWithActionDict(const QVariantMap &action)
{
    return {{kItemType, int(ActionItem)}, {kItemActive, true},
        {kItemParams, QVariantMap {{kActionID, action.value(QStringLiteral("actionID"))}}}};
}

QVariantMap QVPalette::newData()
{
    const quint32 id = nextPaletteID();
    return {
        {kName,
            QVEStrings::format(QStringLiteral("NewPaletteName"), QStringLiteral("Palette %1"), {QString::number(id)})},
        {kID, QVEValues::idVariant(id)},
        {kShowActive, s_showActive},
        {kLocationOrigin, s_locationOrigin},
        {kLocation, qova::stringFromPoint(s_location)},
        {kTitleOutside, s_titleOutside},
        {kOutsideTransparency, s_outsideTransparency},
        {kItemsInWidth, s_itemsInWidth},
        {kItemsType, s_itemsType},
        {kItemsImageSize, s_itemsImageSize},
        {kItemsFontSize, s_itemsFontSize},
        {kItems, QVariantList()},
        {kContexts, QVariantList {QVContext::newContextRefDictWithContextDict(QVMPStores::universalContextDict())}},
        {kLaunchers, QVariantList()},
        {kEditorRect, QVEValues::rectString(QRectF())},
    };
}

QVariantMap QVPalette::newDataWithShortcutsDict(const QVariantList &shortcuts)
{
    QVariantMap data = newData();
    QVariantList items;
    for (const QVariant &shortcut : shortcuts)
        items.append(newItemDictWithShortcutDict(QVEValues::mapValue(shortcut)));
    data.insert(kItems, items);
    return data;
}

QVariantMap QVPalette::newDataWithActionsDict(const QVariantList &actions)
{
    QVariantMap data = newData();
    QVariantList items;
    for (const QVariant &action : actions)
        items.append(newItemDictWithActionDict(QVEValues::mapValue(action)));
    data.insert(kItems, items);
    return data;
}

QVariantMap QVPalette::newDataWithShortcutsDict(const QVariantList &shortcuts, const QVariantList &contexts)
{
    QVariantMap data = newDataWithShortcutsDict(shortcuts);
    QVariantList references;
    for (const QVariant &context : contexts)
        references.append(QVContext::newContextRefDictWithContextDict(QVEValues::mapValue(context)));
    data.insert(kContexts, references);
    return data;
}

QVariantMap QVPalette::newDataWithContextsDict(const QVariantList &contexts)
{
    QVariantMap data = newData();
    QVariantList references;
    for (const QVariant &context : contexts)
        references.append(QVContext::newContextRefDictWithContextDict(QVEValues::mapValue(context)));
    data.insert(kContexts, references);
    return data;
}

QVariantMap QVPalette::newDataWithLaunchersDict(const QVariantList &launchers)
{
    QVariantMap data = newData();
    QVariantList references;
    for (const QVariant &launcher : launchers)
        references.append(QVLauncher::newLauncherRefDictWithLauncherDict(QVEValues::mapValue(launcher)));
    data.insert(kLaunchers, references);
    return data;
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

QString QVPalette::itemsValue() const
{
    if (m_items.isEmpty())
        return QVEStrings::localized(QStringLiteral("Aucun"), QStringLiteral("None"));
    const QVariant &first = m_items.first();
    QString text;
    if (itemType(first) == ShortcutItem) {
        if (const auto id = itemObjectID(first, kShortcutID))
            if (const auto shortcut = QVMPStores::shortcut(*id))
                text = shortcut->linkNameValue();
    } else if (itemType(first) == ActionItem) {
        if (const auto id = itemObjectID(first, kActionID))
            if (const auto action = QVMPStores::action(*id))
                text = action->linkNameValue();
    }
    return QVMPReferences::countedText(
        QStringLiteral("ActionValue2"), QStringLiteral("%1 and %2 items"), text, m_items.size());
}

QImage QVPalette::itemsImageValue() const
{
    if (m_items.isEmpty())
        return QVEImages::emptyImage(16);
    const QVariant &first = m_items.first();
    if (itemType(first) == ShortcutItem) {
        if (const auto id = itemObjectID(first, kShortcutID))
            if (const auto shortcut = QVMPStores::shortcut(*id))
                return shortcut->imageValueWithSize(16);
    } else if (itemType(first) == ActionItem) {
        if (const auto id = itemObjectID(first, kActionID))
            if (const auto action = QVMPStores::action(*id))
                return action->imageValueWithSize(16);
    }
    return QImage();
}

QString QVPalette::contextsValue() const
{
    return QVMPReferences::contextsValue(m_contexts);
}

QImage QVPalette::contextsImageValue() const
{
    return QVMPReferences::contextsImageValue(m_contexts);
}

QString QVPalette::launchersValue() const
{
    return QVMPReferences::launchersValue(m_launchers);
}

QImage QVPalette::launchersImageValue() const
{
    return QVMPReferences::launchersImageValue(m_launchers);
}

// ---- Setters ----

void QVPalette::setNameValue(const QString &name)
{
    m_name = name;
    m_dict.insert(kName, name);
}

void QVPalette::setShowActive(bool on)
{
    m_showActive = on;
    m_dict.insert(kShowActive, on);
}

void QVPalette::setLocationOrigin(int origin)
{
    m_locationOrigin = origin;
    m_dict.insert(kLocationOrigin, origin);
}

void QVPalette::setLocation(QPointF location)
{
    m_location = location;
    m_dict.insert(kLocation, qova::stringFromPoint(location));
}

void QVPalette::setTitleOutside(bool on)
{
    m_titleOutside = on;
    m_dict.insert(kTitleOutside, on);
}

void QVPalette::setOutsideTransparency(int percent)
{
    m_outsideTransparency = percent;
    m_dict.insert(kOutsideTransparency, percent);
}

void QVPalette::setItemsType(int type)
{
    m_itemsType = type;
    m_dict.insert(kItemsType, type);
}

void QVPalette::setItemsInWidth(int count)
{
    m_itemsInWidth = count;
    m_dict.insert(kItemsInWidth, count);
}

void QVPalette::setItemsImageSize(int size)
{
    m_itemsImageSize = size;
    m_dict.insert(kItemsImageSize, size);
}

void QVPalette::setItemsFontSize(int size)
{
    m_itemsFontSize = size;
    m_dict.insert(kItemsFontSize, size);
}

void QVPalette::setEditorRect(const QRectF &rect)
{
    m_editorRect = rect;
    m_dict.insert(kEditorRect, QVEValues::rectString(rect));
}

void QVPalette::setItemsDictArray(const QVariantList &items)
{
    linkItems(m_items, false);
    m_items = items;
    m_dict.insert(kItems, items);
    linkItems(m_items, true);
}

void QVPalette::setLaunchersDictArray(const QVariantList &references)
{
    QVMPReferences::linkReferences(this, m_launchers, true, false);
    m_launchers = references;
    m_dict.insert(kLaunchers, references);
    QVMPReferences::linkReferences(this, m_launchers, true, true);
}

void QVPalette::setContextsDictArray(const QVariantList &references)
{
    QVMPReferences::linkReferences(this, m_contexts, false, false);
    m_contexts = references;
    m_dict.insert(kContexts, references);
    QVMPReferences::linkReferences(this, m_contexts, false, true);
}

// ---- Links ----

void QVPalette::linkItems(const QVariantList &items, bool link)
{
    for (const QVariant &entry : items) {
        const int type = itemType(entry);
        if (type == ShortcutItem) {
            if (const auto id = itemObjectID(entry, kShortcutID))
                if (const auto shortcut = QVMPStores::shortcut(*id))
                    link ? shortcut->addLinkedObject(this) : shortcut->removeLinkedObject(this);
        } else if (type == ActionItem) {
            if (const auto id = itemObjectID(entry, kActionID))
                if (const auto action = QVMPStores::action(*id))
                    link ? action->addLinkedObject(this) : action->removeLinkedObject(this);
        }
    }
}

void QVPalette::replaceActionDict(const QVariantMap &oldAction, const QVariantMap &newAction)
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

void QVPalette::replaceLauncherDict(const QVariantMap &oldReference, const QVariantMap &newReference)
{
    const qsizetype index = QVMPReferences::indexOfReference(m_launchers, oldReference);
    if (index < 0)
        return;
    QVariantList references = m_launchers;
    references[index] = newReference;
    setLaunchersDictArray(references);
}

void QVPalette::replaceContextDict(const QVariantMap &oldReference, const QVariantMap &newReference)
{
    const qsizetype index = QVMPReferences::indexOfReference(m_contexts, oldReference);
    if (index < 0)
        return;
    QVariantList references = m_contexts;
    references[index] = newReference;
    setContextsDictArray(references);
}

qsizetype QVPalette::indexOfActionWithDict(const QVariantMap &action, qsizetype start) const
{
    const auto id = QVEValues::idValue(action.value(QStringLiteral("actionID")));
    if (!id || start < 0)
        return -1;
    for (qsizetype i = start; i < m_items.size(); ++i)
        if (itemType(m_items.at(i)) == ActionItem && itemObjectID(m_items.at(i), kActionID) == id)
            return i;
    return -1;
}

void QVPalette::addAuxObjects(const QList<QVAuxObject *> &objects)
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

void QVPalette::removeAuxObjects(const QList<QVAuxObject *> &objects)
{
    // The open editor holds its own copy of the lists; releaseEditor() settles the links.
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

void QVPalette::willDeleteWithAuxObjects(bool aux)
{
    m_beingDeleted = true;
    const QVariantList items = m_items;
    for (const QVariant &entry : items) {
        const int type = itemType(entry);
        if (type == ShortcutItem) {
            if (const auto id = itemObjectID(entry, kShortcutID)) {
                if (const auto shortcut = QVMPStores::shortcut(*id))
                    shortcut->removeLinkedObject(this);
                if (aux)
                    QVMPStores::deleteShortcutWithAuxObjects(*id);
            }
        } else if (type == ActionItem) {
            if (const auto id = itemObjectID(entry, kActionID)) {
                if (const auto action = QVMPStores::action(*id))
                    action->removeLinkedObject(this);
                if (aux)
                    QVMPStores::deleteActionSilently(*id);
            }
        }
    }
    QVMPReferences::linkReferences(this, m_launchers, true, false);
    QVMPReferences::linkReferences(this, m_contexts, false, false);
    if (m_editor && !m_isNew)
        m_editor->abortEditing();
}

// ---- Editing ----

bool QVPalette::edit()
{
    if (!m_editor)
        return false;
    m_editor->makeFront();
    return true;
}

void QVPalette::editInEditor(const std::shared_ptr<QVEPaletteEditor> &editor)
{
    m_editor = editor;
    if (m_editor)
        m_editor->displayWithPalette(shared_from_this());
}

void QVPalette::closeEditor()
{
    if (m_editor)
        m_editor->abortEditing();
}

void QVPalette::releaseEditor()
{
    m_editor.reset();
    settleLinks();
}

void QVPalette::settleLinks()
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

qova::UndoManager *QVPalette::undoManager()
{
    if (!m_undoManager)
        m_undoManager = std::make_unique<qova::UndoManager>();
    return m_undoManager.get();
}
