#pragma once

#include "QVEObjectEditing.h"
#include "QVMPObject.h"

#include <QPointF>
#include <memory>

class QVEPaletteEditor;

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
class QVPalette : public QVMPObject,
                  public QVEObjectEditing<QVEPaletteEditor>,
                  public std::enable_shared_from_this<QVPalette>
{
public:
    enum ItemType : int { ShortcutItem = 1, ActionItem = 2 };

    static std::shared_ptr<QVPalette> paletteWithDictionaryInEditor(const QVariantMap &dictionary);
    ~QVPalette() override;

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
    bool showActive() const { return m_showActive; }
    int locationOrigin() const { return m_locationOrigin; }
    QPointF location() const { return m_location; }
    bool titleOutside() const { return m_titleOutside; }
    int outsideTransparency() const { return m_outsideTransparency; }
    int itemsType() const { return m_itemsType; }
    int itemsInWidth() const { return m_itemsInWidth; }
    int itemsImageSize() const { return m_itemsImageSize; }
    int itemsFontSize() const { return m_itemsFontSize; }
    /// Palettes have no icon: the empty image.
    QImage imageValue() const;
    QImage imageValueWithSize(int size) const;
    QString linkNameValue() const;

    // ---- Texts and images of the palettes list ----
    QString showActiveValue() const;
    int itemsTypeValue() const { return m_itemsType; }

    // ---- Setters (the editor registers their undo) ----
    void setShowActive(bool on);
    void setLocationOrigin(int origin);
    void setLocation(QPointF location);
    void setTitleOutside(bool on);
    void setOutsideTransparency(int percent);
    void setItemsType(int type);
    void setItemsInWidth(int count);
    void setItemsImageSize(int size);
    void setItemsFontSize(int size);
    /// Moves the links from the old items to the new ones.
    void setItemsDictArray(const QVariantList &items);

    // ---- Deletion ----
    /// Nothing refers to a palette: it is never refused deletion.
    bool canDeleteWithMessage(bool ask) const
    {
        Q_UNUSED(ask);
        return true;
    }
    /// Unlinks the palette and, with aux, offers its shortcuts and actions for a silent deletion.
    void willDeleteWithAuxObjects(bool aux);

    // ---- Editing ----
    void editInEditor(const std::shared_ptr<QVEPaletteEditor> &editor);
    bool isEditing() const override { return m_editor != nullptr; }

    // ---- The palettes list ----
    enum ListColumn : int { NameColumn, ShowActiveColumn, ItemsTypeColumn, LaunchersColumn, ItemsColumn };
    static const std::vector<QVEListColumn> &listColumns();
    QVEListCell listCell(int column, bool withImage = true) const override;

protected:
    void changed() const override;

public:
    /// Drops the editor, then settles the links.
    void releaseEditor();

private:
    QVPalette();
    void read(const QVariantMap &dictionary);

    bool m_showActive = false;
    int m_locationOrigin = 0;
    QPointF m_location;
    bool m_titleOutside = false;
    int m_outsideTransparency = 0;
    int m_itemsType = 0;
    int m_itemsInWidth = 0;
    int m_itemsImageSize = 0;
    int m_itemsFontSize = 0;
};
