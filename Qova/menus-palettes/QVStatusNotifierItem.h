#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QVariantMap>

class QAction;
class QMenu;
class QVStatusItem;

/// One image of the tray protocol: width, height and ARGB32 bytes in network order.
struct QVSniPixmap
{
    int width = 0;
    int height = 0;
    QByteArray bytes;
};
using QVSniPixmapList = QList<QVSniPixmap>;
struct QVSniToolTip
{
    QString iconName;
    QVSniPixmapList pixmaps;
    QString title;
    QString description;
};
/// One node of a menu layout of the dbusmenu form: ID, properties, children.
struct QVDBusMenuLayoutItem
{
    int id = 0;
    QVariantMap properties;
    QList<QVDBusMenuLayoutItem> children;
};
struct QVDBusMenuItemProperties
{
    int id = 0;
    QVariantMap properties;
};
using QVDBusMenuItemPropertiesList = QList<QVDBusMenuItemProperties>;
struct QVDBusMenuEvent
{
    int id = 0;
    QString eventId;
    QDBusVariant data;
    uint timestamp = 0;
};
using QVDBusMenuEventList = QList<QVDBusMenuEvent>;

Q_DECLARE_METATYPE(QVSniPixmap)
Q_DECLARE_METATYPE(QVSniToolTip)
Q_DECLARE_METATYPE(QVDBusMenuLayoutItem)
Q_DECLARE_METATYPE(QVDBusMenuItemProperties)
Q_DECLARE_METATYPE(QVDBusMenuEvent)

QDBusArgument &operator<<(QDBusArgument &argument, const QVSniPixmap &pixmap);
const QDBusArgument &operator>>(const QDBusArgument &argument, QVSniPixmap &pixmap);
QDBusArgument &operator<<(QDBusArgument &argument, const QVSniToolTip &toolTip);
const QDBusArgument &operator>>(const QDBusArgument &argument, QVSniToolTip &toolTip);
QDBusArgument &operator<<(QDBusArgument &argument, const QVDBusMenuLayoutItem &item);
const QDBusArgument &operator>>(const QDBusArgument &argument, QVDBusMenuLayoutItem &item);
QDBusArgument &operator<<(QDBusArgument &argument, const QVDBusMenuItemProperties &item);
const QDBusArgument &operator>>(const QDBusArgument &argument, QVDBusMenuItemProperties &item);
QDBusArgument &operator<<(QDBusArgument &argument, const QVDBusMenuEvent &event);
const QDBusArgument &operator>>(const QDBusArgument &argument, QVDBusMenuEvent &event);

/// Registers the marshalling of the tray and menu types with Qt's bus layer (once).
void qvRegisterStatusNotifierTypes();

/// Shows a status item as a StatusNotifierItem on the session bus, with its menu exported in
/// the dbusmenu form, and registers it with the desktop's StatusNotifierWatcher. The item lives
/// under a bus name of its own; destroying this object releases the name, which tells the
/// watcher that the item is gone.
class QVStatusNotifierItem : public QObject
{
    Q_OBJECT

public:
    static constexpr const char *kWatcherService = "org.kde.StatusNotifierWatcher";
    static constexpr const char *kWatcherPath = "/StatusNotifierWatcher";
    static constexpr const char *kItemPath = "/StatusNotifierItem";
    static constexpr const char *kMenuPath = "/MenuBar";

    explicit QVStatusNotifierItem(QVStatusItem &item);
    ~QVStatusNotifierItem() override;

    /// Whether a watcher runs on the bus now.
    static bool isWatcherRunning(QDBusConnection bus = QDBusConnection::sessionBus());

    QString serviceName() const { return m_service; }
    QVStatusItem &item() const { return *m_item; }

    // What the item adaptor reads.
    QString title() const;
    QVSniPixmapList iconPixmap() const;
    QVSniToolTip toolTip() const;
    bool itemIsMenu() const;
    QString label() const;
    void activate(int x, int y);
    void contextMenu(int x, int y);

    // What the menu adaptor reads.
    uint revision() const { return m_revision; }
    QVDBusMenuLayoutItem layout(int parentId, int depth, const QStringList &names);
    QVariantMap properties(int id, const QStringList &names);
    /// Handles an event of the entry; false when no entry has the ID.
    bool event(int id, const QString &eventId);
    bool aboutToShow(int id);
    /// Whether the ID names the root or an entry handed out in a layout.
    bool hasEntry(int id) const { return id == 0 || m_actions.contains(id); }

    /// Registers with the watcher (again, when a new watcher starts).
    void registerWithWatcher();

Q_SIGNALS:
    void NewTitle();
    void NewIcon();
    void NewToolTip();
    void NewStatus(const QString &status);
    void LayoutUpdated(uint revision, int parent);
    void XAyatanaNewLabel(const QString &label, const QString &guide);

private:
    QMenu *menuForID(int id) const;
    int idFor(QAction *action);
    QVariantMap propertiesOf(QAction *action) const;
    /// The properties of the entry with that ID (0: the root), none for an unknown one.
    QVariantMap entryProperties(int id) const;
    /// The menu's entries with their properties, submenus' entries after their item's.
    QList<std::pair<QAction *, QVariantMap>> entriesOf(QMenu *menu) const;
    void menuChanged();

    QPointer<QVStatusItem> m_item;
    QDBusConnection m_bus;
    QString m_service;
    uint m_revision = 1;
    QHash<QAction *, int> m_ids;
    QHash<int, QPointer<QAction>> m_actions;
    int m_nextID = 1;
    QList<QPointer<QMenu>> m_watchedMenus;
};
