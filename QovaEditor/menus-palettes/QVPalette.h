#pragma once

#include "QVEMainObject.h"

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <memory>

class QVEPaletteEditor;

namespace qova {
class UndoManager;
}

/// The editor's model of one palette: a floating panel of buttons, each running a shortcut or
/// an action, shown by its launchers (or as soon as it is active) in its contexts.
///
/// Palette dictionary: "paletteID" (quint32), "palettename", "paletteshowactive",
/// "palettelocationorigin" (0 to 3, the screen corner the location is measured from),
/// "palettelocation" ("{x, y}"), "palettetitleoutside", "paletteoutsidetransparency",
/// "paletteitemsinwidth", "paletteitemstype" (0 to 6), "paletteitemsimagesize",
/// "paletteitemsfontsize", "paletteitems" ({"paletteitemtype" 1 shortcut or 2 action,
/// "paletteitemactive", "paletteitemparams"}), "palettelaunchers", "palettecontexts" and
/// "paletteeditorrect". The palette keeps the whole dictionary it was made from: keys it does
/// not know, items of other types and the exact types of values it does not change are written
/// back as read.
///
/// Nothing refers to a palette, so it has no users and is never refused deletion. While it
/// exists it is among the users of each shortcut and action its items name and each launcher
/// and context it references, once per reference, active or not.
///
/// Main thread only.
class QVPalette : public QVEMainObject, public std::enable_shared_from_this<QVPalette>
{
public:
    enum ItemType : int { ShortcutItem = 1, ActionItem = 2 };

    static std::shared_ptr<QVPalette> paletteWithDictionaryInEditor(const QVariantMap &dictionary);
    ~QVPalette() override;
    QVPalette(const QVPalette &) = delete;
    QVPalette &operator=(const QVPalette &) = delete;

    // ---- Class ----
    static int objectIndex() { return 6; }
    static QString newNameValue();
    static quint32 nextPaletteID();
    static quint32 currentPaletteID();
    static void setNextPaletteID(quint32 id);
    /// The values a new palette gets (the preferences set them).
    static void setDefaultShowActive(bool on);
    static void setDefaultLocationOrigin(int origin);
    static void setDefaultLocation(QPointF location);
    static void setDefaultTitleOutside(bool on);
    static void setDefaultOutsideTransparency(int percent);
    static void setDefaultItemsType(int type);
    static void setDefaultItemsInWidth(int count);
    static void setDefaultItemsImageSize(int size);
    static void setDefaultItemsFontSize(int size);

    static QVariantMap newItemDictWithShortcutDict(const QVariantMap &shortcut);
    static QVariantMap newItemDictWithActionDict(const QVariantMap &action);
    /// A new palette dictionary under the next ID, active in the universal context.
    static QVariantMap newData();
    static QVariantMap newDataWithShortcutsDict(const QVariantList &shortcuts);
    static QVariantMap newDataWithActionsDict(const QVariantList &actions);
    static QVariantMap newDataWithShortcutsDict(const QVariantList &shortcuts, const QVariantList &contexts);
    static QVariantMap newDataWithContextsDict(const QVariantList &contexts);
    static QVariantMap newDataWithLaunchersDict(const QVariantList &launchers);

    // ---- Fields ----
    QVariantMap dictValue() const override { return m_dict; }
    quint32 IDValue() const override { return m_id; }
    bool IDIsEqual(quint32 id) const { return m_id == id; }
    QString nameValue() const override { return m_name; }
    bool isNew() const { return m_isNew; }
    void setIsNew(bool isNew) { m_isNew = isNew; }
    bool showActive() const { return m_showActive; }
    int locationOrigin() const { return m_locationOrigin; }
    QPointF location() const { return m_location; }
    bool titleOutside() const { return m_titleOutside; }
    int outsideTransparency() const { return m_outsideTransparency; }
    int itemsType() const { return m_itemsType; }
    int itemsInWidth() const { return m_itemsInWidth; }
    int itemsImageSize() const { return m_itemsImageSize; }
    int itemsFontSize() const { return m_itemsFontSize; }
    QRectF editorRect() const { return m_editorRect; }
    QVariantList itemsDictArray() const { return m_items; }
    QVariantList launchersDictArray() const { return m_launchers; }
    QVariantList contextsDictArray() const override { return m_contexts; }
    /// Palettes have no icon: the empty image.
    QImage imageValue() const;
    QImage imageValueWithSize(int size) const;
    QString linkNameValue() const;

    // ---- Texts and images of the palettes list ----
    QString showActiveValue() const;
    int itemsTypeValue() const { return m_itemsType; }
    QString itemsValue() const;
    QImage itemsImageValue() const;
    QString contextsValue() const;
    QImage contextsImageValue() const;
    QString launchersValue() const;
    QImage launchersImageValue() const;

    // ---- Setters (the editor registers their undo) ----
    void setNameValue(const QString &name);
    void setShowActive(bool on);
    void setLocationOrigin(int origin);
    void setLocation(QPointF location);
    void setTitleOutside(bool on);
    void setOutsideTransparency(int percent);
    void setItemsType(int type);
    void setItemsInWidth(int count);
    void setItemsImageSize(int size);
    void setItemsFontSize(int size);
    void setEditorRect(const QRectF &rect);
    void setItemsDictArray(const QVariantList &items);
    void setLaunchersDictArray(const QVariantList &references);
    void setContextsDictArray(const QVariantList &references);

    // ---- Links ----
    void replaceActionDict(const QVariantMap &oldAction, const QVariantMap &newAction) override;
    void replaceLauncherDict(const QVariantMap &oldReference, const QVariantMap &newReference) override;
    void replaceContextDict(const QVariantMap &oldReference, const QVariantMap &newReference) override;
    /// The first action item at or after start naming the action; -1 when none.
    qsizetype indexOfActionWithDict(const QVariantMap &action, qsizetype start) const;
    void addAuxObjects(const QList<QVAuxObject *> &objects) override;
    void removeAuxObjects(const QList<QVAuxObject *> &objects) override;
    /// Unlinks the palette and, with aux, offers its shortcuts and actions for a silent deletion.
    void willDeleteWithAuxObjects(bool aux);

    // ---- Editing ----
    bool edit();
    void editInEditor(const std::shared_ptr<QVEPaletteEditor> &editor);
    std::shared_ptr<QVEPaletteEditor> editor() const { return m_editor; }
    bool isEditing() const override { return m_editor != nullptr; }
    void closeEditor();
    /// Drops the editor, then settles the links.
    void releaseEditor();
    /// Makes every object the lists name count the object among its users exactly once per
    /// reference. References are kept while the editing window is open, whatever is deleted
    /// meanwhile, and an object given back by undo comes back without users: the stores settle
    /// the links when the window closes and when objects come back.
    void settleLinks();
    qova::UndoManager *undoManager();

private:
    QVPalette() = default;
    void read(const QVariantMap &dictionary);
    void linkItems(const QVariantList &items, bool link);

    QVariantMap m_dict;
    quint32 m_id = 0;
    QString m_name;
    QVariantList m_items;
    QVariantList m_launchers;
    QVariantList m_contexts;
    bool m_showActive = false;
    int m_locationOrigin = 0;
    QPointF m_location;
    bool m_titleOutside = false;
    int m_outsideTransparency = 0;
    int m_itemsType = 0;
    int m_itemsInWidth = 0;
    int m_itemsImageSize = 0;
    int m_itemsFontSize = 0;
    QRectF m_editorRect;
    bool m_isNew = false;
    bool m_beingDeleted = false;
    std::shared_ptr<QVEPaletteEditor> m_editor;
    std::unique_ptr<qova::UndoManager> m_undoManager;
};
