#pragma once

#include "QVMPManager.h"
#include "QVPalette.h"

class QDialog;

/// The editor's store of palettes ("Palettes.plist"): new palettes (empty, of shortcuts,
/// actions, contexts or launchers), duplicate, paste, delete (with the shortcuts and actions only
/// they used) and export, with undo on its own undo manager; the palette preview; the palettes'
/// editing windows. Posts "UpdatePalettesNotification" after each command.
///
/// A palette without any context stays in the file, where the engine leaves it inactive and the
/// lists can still show and reassign it; the save logs it.
///
/// Main thread only.
class QVEPalettesManager : public QVMPManager<QVPalette, QVEPaletteEditor>
{
public:
    /// Shows a preview panel and returns when it is closed (the default runs it modally).
    using PreviewRunner = std::function<void(QDialog *panel)>;

    static QVEPalettesManager &sharedManager();
    ~QVEPalettesManager() override;

    static void setPreviewRunner(PreviewRunner runner);
    /// Runs a preview panel application-modal until it is closed (through the runner when set).
    static void runPreviewPanel(QDialog *panel);

    /// The "PAPalette…" keys: the values of new palettes ("PAPaletteLocation" as "{x, y}").
    void applyPreferences(const QVariantMap &preferences) override;

    const std::vector<std::shared_ptr<QVPalette>> &allPalettesArray() const { return objects(); }
    std::vector<std::shared_ptr<QVPalette>> palettesWithContextID(quint32 contextID) const
    {
        return objectsWithContextID(contextID);
    }

    // ---- Loading and saving ----
    void addPaletteObject(const QVariantMap &dictionary) { addObject(dictionary); }
    void insertPaletteObject(const QVariantMap &dictionary, int index) { insertObject(dictionary, index); }
    void setPalettes(const QVariantList &dictionaries) { setObjects(dictionaries); }
    /// The dictionaries to save, in store order.
    QVariantList palettesDictArray() const { return objectsDictArray(); }

    // ---- Creating ----
    void newPalette() { addNewObject(QVPalette::newData()); }
    void newPaletteWithActions(const QVariantList &actions)
    {
        addNewObject(QVPalette::newDataWithActionsDict(actions));
    }
    void newPaletteWithShortcuts(const QVariantList &shortcuts)
    {
        addNewObject(QVPalette::newDataWithShortcutsDict(shortcuts));
    }
    void newPaletteWithShortcuts(const QVariantList &shortcuts, const QVariantList &contexts)
    {
        addNewObject(QVPalette::newDataWithShortcutsDict(shortcuts, contexts));
    }
    void newPaletteWithContexts(const QVariantList &contexts)
    {
        addNewObject(QVPalette::newDataWithContextsDict(contexts));
    }
    void newPaletteWithLaunchers(const QVariantList &launchers)
    {
        addNewObject(QVPalette::newDataWithLaunchersDict(launchers));
    }
    void addPalettes(const QVariantList &dictionaries, bool withNewID, bool isUndo)
    {
        addObjects(dictionaries, withNewID, isUndo);
    }

    // ---- Commands of the palettes list ----
    void duplicatePalettesID(const QList<quint32> &ids) { duplicateObjectsID(ids); }
    void delPalettesID(const QList<quint32> &ids, bool auxObjects, bool isUndo)
    {
        deleteObjectsID(ids, false, auxObjects, isUndo);
    }
    /// The preview panel of the first palette, every item shown (active or not), run until it
    /// is closed. False when there is nothing to show.
    bool runPalettesID(const QList<quint32> &ids);
    /// The preview panel of a palette, not shown, owned by the caller.
    static QDialog *previewPanelForPalette(const QVPalette &palette);
    QVariantList exportDataForPalettesID(const QList<quint32> &ids) const { return exportDataForObjectsID(ids); }
    QVariantMap exportFileDataForPalettesID(const QList<quint32> &ids) const { return exportFileDataForObjectsID(ids); }
    bool exportPalettesID(const QList<quint32> &ids) { return exportObjectsID(ids); }
    void updatePalettes() { updateObjects(); }

private:
    QVEPalettesManager();
};
