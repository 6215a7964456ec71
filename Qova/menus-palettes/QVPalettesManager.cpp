/*
 * Keeps the ordered list of live palettes and connects it to the engine. Once installed, a store
 * wrapper passes each palette list or reset first to the manager and then to the store it wraps,
 * while a hook forwards the delay. The manager builds palettes from dictionaries and unlinks them
 * on reset.
 */
#include "QVPalettesManager.h"

#include "QVAppl.h"
#include "QVEngineHooks.h"
#include "QVEngineStores.h"
#include "QVMenusLog.h"
#include "QVPalette.h"

namespace {

// Wraps the store that was current at installation; the calls not overridden here go to the base
// class alone.
class PalettesStores : public QVEngineStores
{
public:
    using QVEngineStores::QVEngineStores;
    void resetPalettes() override
    {
        QVPalettesManager::sharedManager().resetPalettes();
        QVEngineStores::resetPalettes();
    }
    void setPalettes(const QVariantList &array) override
    {
        QVPalettesManager::sharedManager().setPalettes(array);
        QVEngineStores::setPalettes(array);
    }
};

class PalettesHooks : public QVPalettesHooks
{
public:
    void setDeactivateDelay(double seconds) override { QVPalette::setDeactivateDelay(seconds); }
};

} // namespace

QVPalettesManager &QVPalettesManager::sharedManager()
{
    static QVPalettesManager manager;
    return manager;
}

void QVPalettesManager::installInEngine()
{
    static bool installed = false;
    // A second installation would wrap the wrapper, and each palette list would then be built
    // twice.
    if (installed)
        return;
    installed = true;
    QVEngineStores::install(std::make_shared<PalettesStores>(QVEngineStores::currentShared()));
    QVEngineHooks::shared().palettes = std::make_shared<PalettesHooks>();
}

void QVPalettesManager::setPalettes(const QVariantList &array)
{
    if (QVAppl::TraceMgrEng())
        qCInfo(lcQVPalettes, "QVPalettesManager setPalettes: (%d)", int(array.size()));
    // Dropping the last reference to an old palette runs its destructor, which unlinks it before
    // the new ones are created.
    m_palettes.clear();
    QVEngineStores::forEachDictionary(array, lcQVPalettes(), "QVPalettesManager setPalettes", "palettesarray",
        [this](const QVariantMap &dictionary) { addPaletteObject(dictionary); });
}

void QVPalettesManager::addPaletteObject(const QVariantMap &dictionary)
{
    insertPaletteObject(dictionary, int(m_palettes.size()));
}

void QVPalettesManager::insertPaletteObject(const QVariantMap &dictionary, int index)
{
    // An index equal to the size is valid and appends: with 3 palettes, 0 to 3 are accepted and 4
    // is refused.
    if (dictionary.isEmpty() || index < 0 || index > m_palettes.size()) {
        qCWarning(lcQVPalettes, "error insertPaletteObject nil paletteDict, rowIndex %d", index);
        return;
    }
    if (QVAppl::TraceMgrEng())
        qCInfo(lcQVPalettes, "QVPalettesManager insertPaletteObject: (%d) %s", index,
            qPrintable(dictionary.value(QStringLiteral("palettename")).toString()));
    m_palettes.insert(index, std::make_shared<QVPalette>(dictionary));
}

QVPalette *QVPalettesManager::paletteWithID(quint32 id) const
{
    // With duplicate IDs the first in list order wins. The manager keeps ownership, so the pointer
    // is good only while the palette stays in the list.
    for (const auto &palette : m_palettes) {
        if (palette->paletteID() == id)
            return palette.get();
    }
    return nullptr;
}

void QVPalettesManager::resetPalettes()
{
    if (QVAppl::TraceMgrEng())
        qCInfo(lcQVPalettes, "QVPalettesManager resetPalettes");
    for (const auto &palette : std::as_const(m_palettes)) {
        // Hidden explicitly because beforeDealloc() only unlinks; a palette still referenced
        // elsewhere would otherwise stay on screen.
        palette->hidePalette();
        palette->beforeDealloc();
    }
    m_palettes.clear();
}
