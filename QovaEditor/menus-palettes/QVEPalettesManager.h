#pragma once

#include "QVEStore.h"

#include <QList>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <vector>

class QDialog;
class QMimeData;
class QVEPaletteEditor;
class QVPalette;

/// The editor's store of palettes ("Palettes.plist"): new palettes (empty, of shortcuts,
/// actions, contexts or launchers), duplicate, paste, delete (with the shortcuts and actions only
/// they used) and export, with undo on its own undo manager; the palette preview; the palettes'
/// editing windows. Posts "UpdatePalettesNotification" after each command.
///
/// A palette without any context stays in the file, where the engine leaves it inactive and the
/// lists can still show and reassign it; the save logs it.
///
/// Main thread only.
class QVEPalettesManager : public QVEStore
{
public:
    using EditorFactory = std::function<std::shared_ptr<QVEPaletteEditor>()>;
    /// Shows a preview panel and returns when it is closed (the default runs it modally).
    using PreviewRunner = std::function<void(QDialog *panel)>;

    static QVEPalettesManager &sharedManager();
    ~QVEPalettesManager() override;

    static void setEditorFactory(EditorFactory factory);
    static void setPreviewRunner(PreviewRunner runner);

    const std::vector<std::shared_ptr<QVPalette>> &allPalettesArray() const { return m_palettes; }
    std::vector<std::shared_ptr<QVPalette>> palettesWithContextID(quint32 contextID) const;
    std::shared_ptr<QVPalette> objectWithID(quint32 id) const;

    // ---- Loading and saving ----
    void addPaletteObject(const QVariantMap &dictionary);
    void insertPaletteObject(const QVariantMap &dictionary, int index);
    void setPalettes(const QVariantList &dictionaries);
    /// The dictionaries to save, in store order.
    QVariantList palettesDictArray() const;

    // ---- Creating ----
    void newPalette();
    void newPaletteWithActions(const QVariantList &actions);
    void newPaletteWithShortcuts(const QVariantList &shortcuts);
    void newPaletteWithShortcuts(const QVariantList &shortcuts, const QVariantList &contexts);
    void newPaletteWithContexts(const QVariantList &contexts);
    void newPaletteWithLaunchers(const QVariantList &launchers);
    void addPalettes(const QVariantList &dictionaries, bool withNewID, bool isUndo);

    // ---- Commands of the palettes list ----
    void pastePasteboard(const QMimeData *pasteboard);
    void pasteShortcutsWithPasteboard(const QMimeData *pasteboard);
    void pasteActionsWithPasteboard(const QMimeData *pasteboard);
    void duplicatePalettesID(const QList<quint32> &ids);
    void delPalettesID(const QList<quint32> &ids, bool auxObjects, bool isUndo);
    /// The preview panel of the first palette, every item shown (active or not), run until it
    /// is closed. False when there is nothing to show.
    bool runPalettesID(const QList<quint32> &ids);
    /// The preview panel of a palette, not shown, owned by the caller.
    static QDialog *previewPanelForPalette(const QVPalette &palette);
    QVariantList exportDataForPalettesID(const QList<quint32> &ids) const;
    QVariantMap exportFileDataForPalettesID(const QList<quint32> &ids) const;
    bool exportPalettesID(const QList<quint32> &ids);
    void editObjectsID(const QList<quint32> &ids);
    void updatePalettes();

    // QVEStore
    QVariantList dictArrayForFile() override { return palettesDictArray(); }
    void setObjectsFromFile(const QVariantList &dictionaries) override { setPalettes(dictionaries); }
    quint32 currentObjectID() const override;
    void setNextObjectID(quint32 id) override;
    quint32 nextObjectID() override;
    int objectCount() const override { return int(m_palettes.size()); }
    void removeAllObjects() override;
    void addObjectDictionary(const QVariantMap &dictionary) override { addPaletteObject(dictionary); }
    void postReload() override { updatePalettes(); }
    QVEMainObject *mainObjectWithID(quint32 id) const override;

private:
    QVEPalettesManager();
    void showNewPalette();

    std::vector<std::shared_ptr<QVPalette>> m_palettes;
};
