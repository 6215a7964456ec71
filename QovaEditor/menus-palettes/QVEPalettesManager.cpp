/*
 * Specialises the shared menu and palette store for palettes and adds the preview panel and the
 * preferences for new palettes. The base class does storage, undo and export; what it needs to
 * know about palettes reaches it through the Kind built by palettesKind(), handed over once in the
 * constructor. A preview goes from palette ID to object, from its item dictionaries to live
 * shortcuts and actions, then to a dialog that runPreviewPanel() shows. The preview runner is one
 * setting for the whole process.
 */
#include "QVEPalettesManager.h"

#include "QVAction.h"
#include "QVENotifications.h"
#include "QVEPaletteEditor.h"
#include "QVEValues.h"
#include "QVMPStores.h"
#include "QVPalette.h"
#include "QVShortcut.h"

#include "TextForms.h"

#include <QDialog>

namespace {

const QVMPManager<QVPalette, QVEPaletteEditor>::Kind &palettesKind()
{
    // The ID functions and the make function are plain references to QVPalette members, so the
    // template never names palettes itself. Designated initialisers must stay in the order in
    // which Kind declares its fields. The %1 in a default text stands for the count in plurals and
    // for the name in singulars.
    static const QVMPManager<QVPalette, QVEPaletteEditor>::Kind kind {
        .file = QVObjectFiles::Kind::Palettes,
        .className = "QVEPalettesManager",
        .noun = "palette",
        .insertName = "insertPaletteObject",
        .dictArrayName = "palettesDictArray",
        .addName = "addPalettes",
        .idKey = QStringLiteral("paletteID"),
        .nameKey = QStringLiteral("palettename"),
        .notification = QVENotifications::kUpdatePalettes,
        .addPlural = {QStringLiteral("AnnulerAjouterPalettes"), QStringLiteral("Add %1 Palettes")},
        .addSingular = {QStringLiteral("AnnulerAjouterPalette"), QStringLiteral("Add Palette \"%1\"")},
        .duplicatePlural = {QStringLiteral("AnnulerDupliquerPalettes"), QStringLiteral("Duplicate %1 Palettes")},
        .duplicateSingular = {QStringLiteral("AnnulerDupliquerPalettesOne"), QStringLiteral("Duplicate Palette")},
        .deletePlural = {QStringLiteral("AnnulerSupprimerPalettes"), QStringLiteral("Delete %1 Palettes")},
        .deleteSingular = {QStringLiteral("AnnulerSupprimerPalette"), QStringLiteral("Delete Palette \"%1\"")},
        .exportTitle = {QStringLiteral("ExporterPalettes"), QStringLiteral("Export Palettes")},
        .notExported = {QStringLiteral("PalettesPasExportes"), QStringLiteral("The palettes were not exported.")},
        .exportedKey = QStringLiteral("exportedpalettes"),
        .make = &QVPalette::paletteWithDictionaryInEditor,
        .nextID = &QVPalette::nextPaletteID,
        .currentID = &QVPalette::currentPaletteID,
        .setNextID = &QVPalette::setNextPaletteID,
    };
    return kind;
}

QVEPalettesManager::PreviewRunner &previewRunner()
{
    // Stays empty until setPreviewRunner() fills it; runPreviewPanel() tests for that and falls
    // back to exec().
    static QVEPalettesManager::PreviewRunner runner;
    return runner;
}

std::optional<quint32> itemID(const QVariant &item, const char *key)
{
    // The ID sits one level down, in the item's "paletteitemparams" map, under a key that depends
    // on the item's type. An empty result makes the caller leave the item out.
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
    // Allocated once and not deleted here, so the store does not take part in static destruction
    // at exit, when objects it relies on could already be gone.
    static QVEPalettesManager *store = new QVEPalettesManager();
    return *store;
}

QVEPalettesManager::QVEPalettesManager()
    : QVMPManager(palettesKind())
{
}

QVEPalettesManager::~QVEPalettesManager() = default;

// Each call sets all nine defaults. A key absent from the map yields an invalid variant that is
// still converted and passed on, so a partial map does not keep the earlier values of the others.
void QVEPalettesManager::applyPreferences(const QVariantMap &preferences)
{
    const auto value = [&](const char *key) {
        return preferences.value(QString::fromLatin1(key));
    };
    const auto number = [&](const char *key) {
        return int(QVEValues::intValue(value(key)));
    };
    QVPalette::setDefaultShowActive(QVEValues::boolValue(value("PAPaletteShowActive")));
    QVPalette::setDefaultLocationOrigin(number("PAPaletteLocationOrigin"));
    QVPalette::setDefaultLocation(qova::pointFromString(QVEValues::stringValue(value("PAPaletteLocation"))));
    QVPalette::setDefaultTitleOutside(QVEValues::boolValue(value("PAPaletteTitleOutside")));
    QVPalette::setDefaultOutsideTransparency(number("PAPaletteOutsideTransparency"));
    QVPalette::setDefaultItemsInWidth(number("PAPaletteItemsInWidth"));
    QVPalette::setDefaultItemsType(number("PAPaletteItemsType"));
    QVPalette::setDefaultItemsImageSize(number("PAPaletteItemsImageSize"));
    QVPalette::setDefaultItemsFontSize(number("PAPaletteItemsFontSize"));
}

void QVEPalettesManager::setPreviewRunner(PreviewRunner runner)
{
    previewRunner() = std::move(runner);
}

QDialog *QVEPalettesManager::previewPanelForPalette(const QVPalette &palette)
{
    // Every item is shown, active or not; items whose object is gone are left out.
    QList<QVEPaletteEditor::Item> items;
    for (const QVariant &item : palette.itemsDictArray()) {
        // Items of a type other than shortcut or action add nothing to the panel.
        if (itemType(item) == QVPalette::ShortcutItem) {
            if (const auto id = itemID(item, "paletteitemshortcutID"))
                if (const auto shortcut = QVMPStores::shortcut(*id))
                    items.append({shortcut->nameValue(), [shortcut](int size) {
                                      // The lambda captures the shortcut by value, since it may be
                                      // called for an image after this loop variable is gone.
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

// Only the first ID counts: for 5, 8 the panel shows palette 5, and if 5 is not in the store the
// result is false without trying 8.
bool QVEPalettesManager::runPalettesID(const QList<quint32> &ids)
{
    if (ids.isEmpty())
        return false;
    const auto palette = objectWithID(ids.first());
    if (!palette)
        return false;
    // The panel is destroyed on return, so neither the runner nor a delete-on-close attribute may
    // delete it first.
    std::unique_ptr<QDialog> panel(previewPanelForPalette(*palette));
    runPreviewPanel(panel.get());
    return true;
}

void QVEPalettesManager::runPreviewPanel(QDialog *panel)
{
    // Set before the panel is shown, because Qt ignores a change of modality on a visible window;
    // a custom runner gets the panel with it already set.
    panel->setWindowModality(Qt::ApplicationModal);
    if (previewRunner())
        previewRunner()(panel);
    else
        panel->exec();
}
