#pragma once

#include "QVLaunchable.h"

#include <QVPaletteGeometry.h>

#include <QList>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <vector>

class QTimer;
class QVAction;
class QVShortcut;
class QVLauncher;
class QVPaletteWindow;

/// A palette of the running engine, read from a palette dictionary of "Palettes.plist": a
/// floating window of buttons, one per shortcut or action, placed from a corner of the main
/// screen. It is shown when it becomes active (with "paletteshowactive") or by its launchers,
/// and while the pointer is elsewhere it turns transparent and, with "palettetitleoutside",
/// folds to its title strip after the class-wide delay.
///
/// Main thread only; an activation change that arrives on another thread is handed to it.
class QVPalette : public QVLaunchable
{
public:
    explicit QVPalette(const QVariantMap &dictionary);
    ~QVPalette() override;
    QVPalette(const QVPalette &) = delete;
    QVPalette &operator=(const QVPalette &) = delete;

    /// Seconds between the pointer leaving a palette and its folding ("palettedelay").
    static void setDeactivateDelay(double seconds);
    static double deactivateDelay();

    // QVLaunchable
    void setObjectActivated(bool activated) override;
    void runObject() override;
    quint32 IDValue() const override { return m_id; }
    QString nameValue() const override { return m_name; }
    bool isActive() const override { return m_isActivated; }
    LaunchableKind launchableKind() const override { return LaunchableKind::Palette; }
    void removeAuxObjects(const QList<QVAuxObject *> &) override { }

    void showPalette();
    void hidePalette();
    void showCommand() { showPalette(); }
    void hideCommand() { hidePalette(); }
    bool isVisible() const;

    // Pointer tracking.
    void mouseEntered();
    void mouseExited();
    void pointerEnterPalette();
    void pointerExitPalette();

    quint32 paletteID() const { return m_id; }
    QString name() const { return m_name; }
    QVPaletteWindow *window() const { return m_window.get(); }
    /// The opacity while the pointer is outside: (100 - transparency) / 100.
    double outsideOpacity() const;
    bool isPointerInside() const { return m_pointerEntered; }
    int activatedCount() const { return m_activatedCount; }

    void beforeDealloc();

private:
    struct Item
    {
        std::shared_ptr<QVShortcut> shortcut;
        std::shared_ptr<QVAction> action;
    };
    void build(const QList<Item> &items);

    quint32 m_id = 0;
    QString m_name;
    bool m_showActive = false;
    int m_origin = 0;
    QPointF m_location;
    bool m_titleOutside = false;
    int m_outsideTransparency = 0;
    int m_itemsInWidth = 1;
    int m_itemType = 0;
    int m_imageSize = 0;
    int m_fontSize = 0;
    std::vector<std::weak_ptr<QVLauncher>> m_launchers;
    QList<quint32> m_contextIDs;
    std::unique_ptr<QVPaletteWindow> m_window;
    QTimer *m_exitTimer = nullptr;
    bool m_pointerEntered = false;
    bool m_pointerToExit = false;
    bool m_isActivated = false;
    int m_activatedCount = 0;
    bool m_dealt = false;
};
