#include "QVEPalettesManager.h"

#include "QVAction.h"
#include "QVContext.h"
#include "QVEHooks.h"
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
#include "QVPalette.h"
#include "QVShortcut.h"

#include "NotificationCenter.h"
#include "PropertyList.h"
#include "UndoManager.h"

#include <QDialog>
#include <QMimeData>

namespace {

QVEPalettesManager::EditorFactory &editorFactory()
{
    static QVEPalettesManager::EditorFactory factory;
    return factory;
}

QVEPalettesManager::PreviewRunner &previewRunner()
{
    static QVEPalettesManager::PreviewRunner runner;
    return runner;
}

QString paletteName(const QVariant &dictionary)
{
    return QVEValues::stringValue(QVEValues::mapValue(dictionary).value(QStringLiteral("palettename")));
}

std::optional<quint32> itemID(const QVariant &item, const char *key)
{
    return QVEValues::idValue(QVEValues::mapValue(QVEValues::mapValue(item).value(QStringLiteral("paletteitemparams")))
                                  .value(QLatin1String(key)));
}

qint64 itemType(const QVariant &item)
{
    return QVEValues::intValue(QVEValues::mapValue(item).value(QStringLiteral("paletteitemtype")));
}

} // namespace

QVEPalettesManager &QVEPalettesManager::sharedManager()
{
    static QVEPalettesManager *store = new QVEPalettesManager();
    return *store;
}

QVEPalettesManager::QVEPalettesManager()
    : QVEStore(QVObjectFiles::Kind::Palettes, QStringLiteral("QVEPalettesManager"))
{
    QVEStrings::addTable(QStringLiteral("MenusPalettes"));
    registerStore(this);
    // Actions, launchers and contexts given back (by undo, or a reload) come back without
    // users: the palettes that name them take their places among those users again.
    const auto settle = [this](const QString &, const QVariantMap &userInfo) {
        const auto what = userInfo.value(QVENotifications::kUpdateActionKey).toInt();
        if (what != QVENotifications::Added && what != QVENotifications::Reload)
            return;
        const auto palettes = m_palettes;
        for (const auto &palette : palettes)
            palette->settleLinks();
    };
    for (const QString &name :
        {QVENotifications::kUpdateActions, QVENotifications::kUpdateLaunchers, QVENotifications::kUpdateContexts})
        qova::NotificationCenter::defaultCenter().addObserver(name, settle, this);
}

QVEPalettesManager::~QVEPalettesManager() = default;

void QVEPalettesManager::setEditorFactory(EditorFactory factory)
{
    editorFactory() = std::move(factory);
}

void QVEPalettesManager::setPreviewRunner(PreviewRunner runner)
{
    previewRunner() = std::move(runner);
}

std::vector<std::shared_ptr<QVPalette>> QVEPalettesManager::palettesWithContextID(quint32 contextID) const
{
    std::vector<std::shared_ptr<QVPalette>> found;
    for (const auto &palette : m_palettes) {
        for (const QVariant &reference : palette->contextsDictArray()) {
            if (QVEValues::idValue(QVEValues::mapValue(reference).value(QStringLiteral("cutcontextID"))) == contextID) {
                found.push_back(palette);
                break;
            }
        }
    }
    return found;
}

std::shared_ptr<QVPalette> QVEPalettesManager::objectWithID(quint32 id) const
{
    for (const auto &palette : m_palettes)
        if (palette->IDIsEqual(id))
            return palette;
    return nullptr;
}

QVEMainObject *QVEPalettesManager::mainObjectWithID(quint32 id) const
{
    return objectWithID(id).get();
}

// ---- Loading and saving ----

void QVEPalettesManager::addPaletteObject(const QVariantMap &dictionary)
{
    insertPaletteObject(dictionary, int(m_palettes.size()));
}

void QVEPalettesManager::insertPaletteObject(const QVariantMap &dictionary, int index)
{
    if (index < 0 || index > int(m_palettes.size()) || dictionary.isEmpty()) {
        qCWarning(lcMenusPalettes) << "QVEPalettesManager insertPaletteObject: no palette at index" << index;
        return;
    }
    m_palettes.insert(m_palettes.begin() + index, QVPalette::paletteWithDictionaryInEditor(dictionary));
}

void QVEPalettesManager::setPalettes(const QVariantList &dictionaries)
{
    for (const QVariant &dictionary : dictionaries)
        addPaletteObject(QVEValues::mapValue(dictionary));
}

QVariantList QVEPalettesManager::palettesDictArray() const
{
    QVariantList dictionaries;
    for (const auto &palette : m_palettes) {
        if (palette->contextsDictArray().isEmpty())
            qCInfo(lcMenusPalettes) << "QVEPalettesManager palettesDictArray: palette" << palette->IDValue()
                                    << palette->nameValue() << "has no context: saved, inactive in the engine";
        dictionaries.append(palette->dictValue());
    }
    return dictionaries;
}

quint32 QVEPalettesManager::currentObjectID() const
{
    return QVPalette::currentPaletteID();
}

void QVEPalettesManager::setNextObjectID(quint32 id)
{
    QVPalette::setNextPaletteID(id);
}

quint32 QVEPalettesManager::nextObjectID()
{
    return QVPalette::nextPaletteID();
}

void QVEPalettesManager::removeAllObjects()
{
    const auto palettes = m_palettes;
    for (const auto &palette : palettes)
        palette->willDeleteWithAuxObjects(false);
    m_palettes.clear();
}

// ---- Creating ----

void QVEPalettesManager::addPalettes(const QVariantList &dictionaries, bool withNewID, bool isUndo)
{
    if (refuseWhenReadOnly("addPalettes"))
        return;
    QList<quint32> ids;
    for (const QVariant &value : dictionaries) {
        QVariantMap dictionary = QVEValues::mapValue(value);
        if (withNewID)
            dictionary.insert(QStringLiteral("paletteID"), QVEValues::idVariant(QVPalette::nextPaletteID()));
        const size_t before = m_palettes.size();
        addPaletteObject(dictionary);
        if (m_palettes.size() == before)
            continue;
        ids.append(m_palettes.back()->IDValue());
        if (!isUndo)
            m_palettes.back()->setIsNew(true);
    }
    undoManager()->registerUndoWithTarget(this, [this, ids] { delPalettesID(ids, false, true); });
    if (isUndo) {
        updatePalettes();
        return;
    }
    setUndoTitle(countedTitle(QStringLiteral("AnnulerAjouterPalettes"), QStringLiteral("Add %1 Palettes"),
        QStringLiteral("AnnulerAjouterPalette"), QStringLiteral("Add Palette \"%1\""), int(dictionaries.size()),
        dictionaries.isEmpty() ? QString() : paletteName(dictionaries.first())));
    editObjectsID(ids);
    updatePalettes();
}

void QVEPalettesManager::showNewPalette()
{
    if (const auto palette = objectWithID(QVPalette::currentPaletteID() - 1))
        QVEWindowServices::current()->showMainObject(palette.get());
}

void QVEPalettesManager::newPalette()
{
    addPalettes({QVPalette::newData()}, false, false);
    showNewPalette();
}

void QVEPalettesManager::newPaletteWithActions(const QVariantList &actions)
{
    addPalettes({QVPalette::newDataWithActionsDict(actions)}, false, false);
    showNewPalette();
}

void QVEPalettesManager::newPaletteWithShortcuts(const QVariantList &shortcuts)
{
    addPalettes({QVPalette::newDataWithShortcutsDict(shortcuts)}, false, false);
    showNewPalette();
}

void QVEPalettesManager::newPaletteWithShortcuts(const QVariantList &shortcuts, const QVariantList &contexts)
{
    addPalettes({QVPalette::newDataWithShortcutsDict(shortcuts, contexts)}, false, false);
    showNewPalette();
}

void QVEPalettesManager::newPaletteWithContexts(const QVariantList &contexts)
{
    addPalettes({QVPalette::newDataWithContextsDict(contexts)}, false, false);
    showNewPalette();
}

void QVEPalettesManager::newPaletteWithLaunchers(const QVariantList &launchers)
{
    addPalettes({QVPalette::newDataWithLaunchersDict(launchers)}, false, false);
    showNewPalette();
}

// ---- Commands ----

void QVEPalettesManager::pastePasteboard(const QMimeData *pasteboard)
{
    if (!pasteboard)
        return;
    if (pasteboard->hasFormat(QVEPasteboard::kShortcutType))
        pasteShortcutsWithPasteboard(pasteboard);
    else if (pasteboard->hasFormat(QVEPasteboard::kActionType))
        pasteActionsWithPasteboard(pasteboard);
}

void QVEPalettesManager::pasteShortcutsWithPasteboard(const QMimeData *pasteboard)
{
    const auto shortcuts = QVEPasteboard::dictionariesFromMimeData(
        pasteboard, QVEPasteboard::kShortcutType, QVEPasteboard::kShortcutKey);
    if (!shortcuts)
        return;
    newPaletteWithShortcuts(*shortcuts);
    if (!shortcuts->isEmpty())
        setUndoTitle(QVMPPaste::shortcutsUndoTitle(*shortcuts));
}

void QVEPalettesManager::pasteActionsWithPasteboard(const QMimeData *pasteboard)
{
    const auto actions
        = QVEPasteboard::dictionariesFromMimeData(pasteboard, QVEPasteboard::kActionType, QVEPasteboard::kActionKey);
    if (!actions)
        return;
    newPaletteWithActions(*actions);
    if (!actions->isEmpty())
        setUndoTitle(QVMPPaste::actionsUndoTitle(*actions));
}

void QVEPalettesManager::duplicatePalettesID(const QList<quint32> &ids)
{
    const QString copy = QVEStrings::localized(QStringLiteral("Copie"), QStringLiteral("Copy"));
    QVariantList copies;
    for (quint32 id : ids) {
        if (const auto palette = objectWithID(id)) {
            QVariantMap dictionary = palette->dictValue();
            dictionary.insert(QStringLiteral("palettename"), palette->nameValue() + u' ' + copy);
            copies.append(dictionary);
        }
    }
    if (copies.isEmpty())
        return;
    addPalettes(copies, true, false);
    setUndoTitle(QVEStrings::format(QStringLiteral("AnnulerDupliquerPalettes"), QStringLiteral("Duplicate %1 Palettes"),
        {QString::number(copies.size())}));
}

void QVEPalettesManager::delPalettesID(const QList<quint32> &ids, bool auxObjects, bool isUndo)
{
    QVariantList removed;
    for (quint32 id : ids) {
        const auto palette = objectWithID(id);
        if (!palette)
            continue;
        palette->willDeleteWithAuxObjects(auxObjects);
        removed.append(palette->dictValue());
        const auto at = std::find(m_palettes.begin(), m_palettes.end(), palette);
        if (at != m_palettes.end())
            m_palettes.erase(at);
    }
    if (removed.isEmpty())
        return;
    undoManager()->registerUndoWithTarget(this, [this, removed] { addPalettes(removed, false, true); });
    if (!isUndo)
        setUndoTitle(countedTitle(QStringLiteral("AnnulerSupprimerPalettes"), QStringLiteral("Delete %1 Palettes"),
            QStringLiteral("AnnulerSupprimerPalette"), QStringLiteral("Delete Palette \"%1\""), int(removed.size()),
            paletteName(removed.first())));
    updatePalettes();
}

QDialog *QVEPalettesManager::previewPanelForPalette(const QVPalette &palette)
{
    // Every item is shown, active or not; items whose object is gone are left out.
    QList<QVEPaletteEditor::Item> items;
    for (const QVariant &item : palette.itemsDictArray()) {
        if (itemType(item) == QVPalette::ShortcutItem) {
            if (const auto id = itemID(item, "paletteitemshortcutID"))
                if (const auto shortcut = QVMPStores::shortcut(*id))
                    items.append({shortcut->nameValue(), [shortcut](int size) {
                                      return shortcut->imageValueWithSize(size);
                                  }});
        } else if (itemType(item) == QVPalette::ActionItem) {
            if (const auto id = itemID(item, "paletteitemactionID"))
                if (const auto action = QVMPStores::action(*id))
                    items.append({action->nameValue(), [action](int size) {
                                      return action->imageValueWithSize(size);
                                  }});
        }
    }
    return QVEPaletteEditor::paletteForItems(items, palette.nameValue(), palette.location(), palette.locationOrigin(),
        palette.itemsType(), palette.itemsInWidth(), palette.itemsImageSize(), palette.itemsFontSize());
}

bool QVEPalettesManager::runPalettesID(const QList<quint32> &ids)
{
    if (ids.isEmpty())
        return false;
    const auto palette = objectWithID(ids.first());
    if (!palette)
        return false;
    std::unique_ptr<QDialog> panel(previewPanelForPalette(*palette));
    if (previewRunner())
        previewRunner()(panel.get());
    else
        panel->exec();
    return true;
}

QVariantList QVEPalettesManager::exportDataForPalettesID(const QList<quint32> &ids) const
{
    QVariantList dictionaries;
    for (quint32 id : ids)
        if (const auto palette = objectWithID(id))
            dictionaries.append(palette->dictValue());
    return dictionaries;
}

QVariantMap QVEPalettesManager::exportFileDataForPalettesID(const QList<quint32> &ids) const
{
    QVMPExport gathered;
    std::vector<std::shared_ptr<QVPalette>> palettes;
    for (quint32 id : ids)
        if (const auto palette = objectWithID(id))
            palettes.push_back(palette);
    for (const auto &palette : palettes)
        for (const QVariant &reference : palette->contextsDictArray())
            if (const auto context = QVMPStores::context(
                    QVEValues::idOr0(QVEValues::mapValue(reference).value(QStringLiteral("cutcontextID")))))
                gathered.addContext(context->dictValue());
    for (const auto &palette : palettes)
        for (const QVariant &reference : palette->launchersDictArray())
            if (const auto launcher = QVMPStores::launcher(
                    QVEValues::idOr0(QVEValues::mapValue(reference).value(QStringLiteral("cutlauncherID")))))
                gathered.addLauncher(launcher->dictValue());
    for (const auto &palette : palettes)
        for (const QVariant &item : palette->itemsDictArray())
            if (itemType(item) == QVPalette::ActionItem)
                if (const auto id = itemID(item, "paletteitemactionID"))
                    if (const auto action = QVMPStores::action(*id))
                        gathered.addAction(action->dictValue());
    for (const auto &palette : palettes)
        for (const QVariant &item : palette->itemsDictArray())
            if (itemType(item) == QVPalette::ShortcutItem)
                if (const auto id = itemID(item, "paletteitemshortcutID"))
                    if (QVMPStores::shortcut(*id))
                        gathered.addShortcutExport(QVMPStores::exportDataForShortcut(*id));
    return gathered.fileData(QStringLiteral("exportedpalettes"), exportDataForPalettesID(ids));
}

bool QVEPalettesManager::exportPalettesID(const QList<quint32> &ids)
{
    if (ids.isEmpty())
        return false;
    const auto first = objectWithID(ids.first());
    const auto path = QVEWindowServices::current()->saveExchangeFilePath(
        QVEStrings::localized(QStringLiteral("ExporterPalettes"), QStringLiteral("Export Palettes")),
        first ? first->nameValue() : QString());
    if (!path)
        return false;
    QString error;
    if (qova::PropertyList::writeFile(*path, exportFileDataForPalettesID(ids), &error))
        return true;
    qCWarning(lcMenusPalettes, "QVEPalettesManager export to %s failed: %s", qPrintable(*path), qPrintable(error));
    QVHostServices::current()->runAlertPanel(
        QVEStrings::localized(QStringLiteral("ErreurFichier"), QStringLiteral("File error")),
        QVEStrings::localized(QStringLiteral("PalettesPasExportes"), QStringLiteral("The palettes were not exported.")),
        QVEStrings::localized(QStringLiteral("OK"), QStringLiteral("OK")));
    return false;
}

void QVEPalettesManager::editObjectsID(const QList<quint32> &ids)
{
    for (quint32 id : ids) {
        const auto palette = objectWithID(id);
        if (!palette || palette->edit())
            continue;
        if (!editorFactory()) {
            qCDebug(lcMenusPalettes) << "QVEPalettesManager editObjectsID: no palette editor installed, palette" << id;
            continue;
        }
        if (auto editor = editorFactory()())
            palette->editInEditor(editor);
    }
}

void QVEPalettesManager::updatePalettes()
{
    post(QVENotifications::kUpdatePalettes);
}
