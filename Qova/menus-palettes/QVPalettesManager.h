#pragma once

#include <QList>
#include <QVariantList>
#include <QVariantMap>

#include <memory>

class QVPalette;

/// The engine's palettes, read from "palettesarray" of "Palettes.plist" in file order. Main
/// thread.
class QVPalettesManager
{
public:
    static QVPalettesManager &sharedManager();
    /// Puts the palettes store in the engine's stores and "palettedelay" in its hooks. Once, on
    /// the main thread, before the objects are first read.
    static void installInEngine();

    void setPalettes(const QVariantList &array);
    void addPaletteObject(const QVariantMap &dictionary);
    void insertPaletteObject(const QVariantMap &dictionary, int index);
    QVPalette *paletteWithID(quint32 id) const;
    const QList<std::shared_ptr<QVPalette>> &palettesArray() const { return m_palettes; }
    /// Hides every palette, unlinks it; the store is empty afterwards.
    void resetPalettes();

private:
    QList<std::shared_ptr<QVPalette>> m_palettes;
};
