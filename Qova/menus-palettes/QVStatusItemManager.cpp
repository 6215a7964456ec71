/*
 * Creates, looks up and removes the tray items of menus, and gives each a backend that displays
 * it. With a StatusNotifierWatcher on the session bus the backend is a notifier item, otherwise a
 * Qt tray icon. A bus watcher notices when that service comes or goes and swaps the backends,
 * while the QVStatusItem objects and the pointers to them stay the same. An installed factory
 * replaces this choice when items are created.
 */
#include "QVStatusItemManager.h"

#include "QVFloatingMenu.h"
#include "QVMainThread.h"
#include "QVMenu.h"
#include "QVMenusLog.h"
#include "QVMenusManager.h"
#include "QVStatusItem.h"
#include "QVStatusNotifierItem.h"

#include <QAction>
#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QMenu>
#include <QPixmap>
#include <QSystemTrayIcon>

namespace {

// Where the desktop runs no StatusNotifierWatcher: Qt's own tray icon (the older embedding
// protocol), which shows as soon as such a tray runs, also one that starts later. It shows the
// image only; the title goes to the tooltip. A click runs a single item or opens the menu.
class TrayIconBackend : public QObject
{
public:
    // The backend is a child of its item, so the item outlives it and the stored reference stays
    // valid.
    explicit TrayIconBackend(QVStatusItem &item)
        : QObject(&item)
        , m_item(item)
        , m_icon(this)
    {
        connect(&item, &QVStatusItem::changed, this, &TrayIconBackend::update);
        connect(&item, &QVStatusItem::menuChanged, this, &TrayIconBackend::update);
        connect(&m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            // Other reasons, such as a double click or a request for the context menu, are left to
            // Qt.
            if (reason != QSystemTrayIcon::Trigger)
                return;
            if (m_item.singleAction())
                m_item.activate();
            else
                QVFloatingMenu::popUp(m_item.menu());
        });
        // The image and menu are set before the icon is shown, so it does not appear empty.
        update();
        m_icon.show();
    }

private:
    void update()
    {
        m_icon.setIcon(QIcon(QPixmap::fromImage(m_item.image().isNull() ? QVMenu::defaultIcon() : m_item.image())));
        // This kind of icon has no room for a title, so a title takes the place of the tooltip;
        // the tooltip text is used only when there is no title.
        const QString tip = m_item.title().isEmpty() ? m_item.toolTip() : m_item.title();
        m_icon.setToolTip(tip);
        // A single-action item gets no context menu; the menu is attached only when clicking has
        // no action to run.
        m_icon.setContextMenu(m_item.singleAction() ? nullptr : m_item.menu());
    }

    QVStatusItem &m_item;
    QSystemTrayIcon m_icon;
};

QObject *defaultBackend(QVStatusItem &item)
{
    if (QVStatusNotifierItem::isWatcherRunning()) {
        qCInfo(lcQVStatusItems, "QVStatusItemManager: the item of menu %u goes to the tray host", item.menuID());
        return new QVStatusNotifierItem(item);
    }
    if (QSystemTrayIcon::isSystemTrayAvailable())
        qCInfo(lcQVStatusItems,
            "QVStatusItemManager: no StatusNotifierWatcher on the session bus; the item of menu %u "
            "is a plain tray icon",
            item.menuID());
    else
        qCInfo(lcQVStatusItems,
            "QVStatusItemManager: the desktop has no tray now; the item of menu %u shows when one "
            "starts",
            item.menuID());
    return new TrayIconBackend(item);
}

} // namespace

QVStatusItemManager &QVStatusItemManager::sharedManager()
{
    static QVStatusItemManager manager;
    return manager;
}

// Linear search; -1 means that the menu has no item.
int QVStatusItemManager::indexOfStatusItemForID(quint32 menuID) const
{
    for (int i = 0; i < m_items.size(); ++i) {
        if (m_items[i].id == menuID)
            return i;
    }
    return -1;
}

bool QVStatusItemManager::isStatusItemForID(quint32 menuID) const
{
    return indexOfStatusItemForID(menuID) >= 0;
}

// Returns the existing item or creates one, so repeated calls for a menu give the same pointer. It
// remains valid until the item is removed; callers must not delete it.
QVStatusItem *QVStatusItemManager::statusItemForID(quint32 menuID)
{
    const int index = indexOfStatusItemForID(menuID);
    if (index >= 0)
        return m_items[index].item;
    // The watch starts before the backend is chosen, and only without a factory.
    if (!m_factory)
        watchForTrayHost();
    auto *item = new QVStatusItem(menuID);
    QObject *backend = m_factory ? m_factory(*item) : defaultBackend(*item);
    m_items.append({menuID, item, backend});
    return item;
}

void QVStatusItemManager::removeStatusItemForID(quint32 menuID)
{
    if (!ensureMainThread(lcQVStatusItems(), "QVStatusItemManager removeStatusItemForID",
            [this, menuID] { removeStatusItemForID(menuID); }))
        return;
    const int index = indexOfStatusItemForID(menuID);
    if (index < 0)
        return;
    // The entry leaves the list before the item is deleted, so a lookup during the deletion cannot
    // return a dying item.
    const Entry entry = m_items.takeAt(index);
    // The backend is a child of the item: it leaves the tray with it.
    delete entry.item;
    qCInfo(lcQVStatusItems, "QVStatusItemManager: item for menu %u removed from the tray", menuID);
}

void QVStatusItemManager::verifyItems()
{
    if (!ensureMainThread(lcQVStatusItems(), "QVStatusItemManager verifyItems", [this] { verifyItems(); }))
        return;
    // Runs backwards because removal shifts the later entries: taking out index 2 leaves 0 and 1,
    // still to be checked, in place.
    for (int i = int(m_items.size()) - 1; i >= 0; --i) {
        const quint32 id = m_items[i].id;
        const QVMenu *menu = QVMenusManager::sharedManager().menuWithID(id);
        if (!menu || !menu->isInBar())
            removeStatusItemForID(id);
    }
}

void QVStatusItemManager::removeAllItems()
{
    if (!ensureMainThread(lcQVStatusItems(), "QVStatusItemManager removeAllItems", [this] { removeAllItems(); }))
        return;
    // Each pass removes the last entry, so the loop ends when the list is empty.
    while (!m_items.isEmpty())
        removeStatusItemForID(m_items.constLast().id);
}

QList<quint32> QVStatusItemManager::itemIDs() const
{
    QList<quint32> ids;
    for (const Entry &entry : m_items)
        ids.append(entry.id);
    return ids;
}

void QVStatusItemManager::watchForTrayHost()
{
    // One watcher serves all items. Without a session bus none is created, and the next new item
    // tries again.
    if (m_hostWatcher || !QDBusConnection::sessionBus().isConnected())
        return;
    auto *watcher = new QDBusServiceWatcher(QString::fromLatin1(QVStatusNotifierItem::kWatcherService),
        QDBusConnection::sessionBus(),
        QDBusServiceWatcher::WatchForRegistration | QDBusServiceWatcher::WatchForUnregistration);
    QObject::connect(watcher, &QDBusServiceWatcher::serviceRegistered, watcher, [this] { watcherStarted(); });
    QObject::connect(watcher, &QDBusServiceWatcher::serviceUnregistered, watcher, [this] { watcherGone(); });
    m_hostWatcher = watcher;
}

void QVStatusItemManager::watcherStarted()
{
    qCInfo(
        lcQVStatusItems, "QVStatusItemManager: a tray host started; %d item(s) register with it", int(m_items.size()));
    // A notifier item that outlasted the previous host only has to register again; another kind of
    // backend is replaced.
    for (Entry &entry : m_items) {
        if (auto *item = qobject_cast<QVStatusNotifierItem *>(entry.backend)) {
            item->registerWithWatcher();
            continue;
        }
        // The old backend is deleted first, so the item is not in the tray twice.
        delete entry.backend;
        entry.backend = new QVStatusNotifierItem(*entry.item);
    }
}

// The reverse of watcherStarted(). Items stay alive and keep their image, title and menu, which
// the new backend reads when it is constructed.
void QVStatusItemManager::watcherGone()
{
    if (m_items.isEmpty())
        return;
    qCInfo(lcQVStatusItems, "QVStatusItemManager: the tray host quit; %d item(s) move to a plain tray",
        int(m_items.size()));
    for (Entry &entry : m_items) {
        // A backend that is not a notifier item does not depend on the lost service and is kept.
        if (!qobject_cast<QVStatusNotifierItem *>(entry.backend))
            continue;
        delete entry.backend;
        entry.backend = new TrayIconBackend(*entry.item);
    }
}

// Affects items created afterwards; existing ones keep their backend. An empty factory brings back
// the default choice.
void QVStatusItemManager::setBackendFactory(BackendFactory factory)
{
    m_factory = std::move(factory);
}
