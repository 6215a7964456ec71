#pragma once

#include "QVLaunchable.h"

#include <QImage>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QMenu;
class QVAction;
class QVLauncher;
class QVStatusItem;

/// A menu of the running engine, read from a menu dictionary of "Menus.plist": a real menu of
/// shortcut, action, label and submenu items built once at reading, popped up when one of its
/// launchers fires, and kept in the panel's tray as a status item while it is active and
/// marked "menuinbar".
///
/// Main thread only: reading, linking, activation, running and the status item. An activation
/// change that arrives on another thread is handed to the main thread.
class QVMenu : public QVLaunchable
{
public:
    static constexpr int kImageSize = 32;
    static constexpr int kItemImageSize = 16;
    enum ItemType { SeparatorItem = 0, ShortcutItem = 1, ActionItem = 2, SubmenuItem = 3 };

    explicit QVMenu(const QVariantMap &dictionary);
    ~QVMenu() override;
    QVMenu(const QVMenu &) = delete;
    QVMenu &operator=(const QVMenu &) = delete;

    /// The default menu image ("QovaButton"), made once.
    static QImage defaultIcon();

    /// Completes the submenu items once every menu of the file is read. A link that would close
    /// a cycle of submenus is not made: that item stays a plain item and the cycle is logged.
    void linkToItemObjects();

    // QVLaunchable
    void setObjectActivated(bool activated) override;
    void runObject() override;
    quint32 IDValue() const override { return m_id; }
    QString nameValue() const override { return m_name; }
    bool isActive() const override { return m_isActivated; }
    LaunchableKind launchableKind() const override { return LaunchableKind::Menu; }
    void removeAuxObjects(const QList<QVAuxObject *> &) override { }

    void displayCommand() { runObject(); }

    quint32 menuID() const { return m_id; }
    QString name() const { return m_name; }
    QImage imageValue() const { return m_image; }
    QImage imageValueWithSize(int size) const;
    bool IDIsEqual(quint32 id) const { return m_id == id; }
    QMenu *menuValue() const { return m_menu.get(); }
    bool inBar() const { return m_inBar; }
    bool imageInBar() const { return m_imageInBar; }
    bool nameInBar() const { return m_nameInBar; }
    /// In the bar: "menuinbar" on and the menu activated.
    bool isInBar() const { return m_inBar && m_isActivated; }
    int activatedCount() const { return m_activatedCount; }
    /// The IDs of the menus its submenu items name, in item order.
    QList<quint32> submenuIDs() const;
    QString description() const;

    void showStatusItem();
    void hideStatusItem();
    /// Leaves its launchers and contexts. Main thread.
    void beforeDealloc();

private:
    struct Item
    {
        ItemType type = SeparatorItem;
        QAction *action = nullptr;
        quint32 submenuID = 0;
        bool hasImage = false;
        /// Of an action item: the action, asked for a submenu as the menu opens, and what
        /// choosing in the submenu shown does (renewed at each opening).
        std::weak_ptr<QVAction> target;
        std::shared_ptr<std::function<void(int)>> choose = std::make_shared<std::function<void(int)>>();
    };

    void buildItem(const QVariantMap &item, bool showImage, bool showCombo);
    /// Sets the status item up from this menu: a button for a single item, else the menu.
    void setUpStatusItem(QVStatusItem &item, bool setToolTip) const;
    /// Shortcut items can be chosen only while their shortcut is active; actions that show a
    /// submenu of choices (locations, recent documents) get it made anew.
    void validateItems();

    quint32 m_id = 0;
    QString m_name;
    QImage m_image;
    bool m_inBar = false;
    bool m_imageInBar = false;
    bool m_nameInBar = false;
    std::vector<std::weak_ptr<QVLauncher>> m_launchers;
    QList<quint32> m_contextIDs;
    std::unique_ptr<QMenu> m_menu;
    std::vector<Item> m_items;
    bool m_isActivated = false;
    int m_activatedCount = 0;
    bool m_dealt = false;
};
