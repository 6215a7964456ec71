#include "QVStatusItemManager.h"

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
// protocol). It shows the image only; the title goes to the tooltip.
class TrayIconBackend : public QObject
{
public:
    explicit TrayIconBackend(QVStatusItem &item)
        : QObject(&item)
        , m_item(item)
        , m_icon(this)
    {
        connect(&item, &QVStatusItem::changed, this, &TrayIconBackend::update);
        connect(&item, &QVStatusItem::menuChanged, this, &TrayIconBackend::update);
        connect(&m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Trigger && m_item.singleAction())
                m_item.activate();
        });
        update();
        m_icon.show();
    }

private:
    void update()
    {
        m_icon.setIcon(QIcon(QPixmap::fromImage(m_item.image().isNull() ? QVMenu::defaultIcon() : m_item.image())));
        const QString tip = m_item.title().isEmpty() ? m_item.toolTip() : m_item.title();
        m_icon.setToolTip(tip);
        m_icon.setContextMenu(m_item.singleAction() ? nullptr : m_item.menu());
    }

    QVStatusItem &m_item;
    QSystemTrayIcon m_icon;
};

QObject *defaultBackend(QVStatusItem &item)
{
    if (QVStatusNotifierItem::isWatcherRunning())
        return new QVStatusNotifierItem(item);
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        qCInfo(lcQVStatusItems, "QVStatusItemManager: no StatusNotifierWatcher on the session bus; plain tray icon");
        return new TrayIconBackend(item);
    }
    qCWarning(lcQVStatusItems, "QVStatusItemManager: the desktop has no tray; the item of menu %u is not shown",
        item.menuID());
    return nullptr;
}

} // namespace

QVStatusItemManager &QVStatusItemManager::sharedManager()
{
    static QVStatusItemManager manager;
    return manager;
}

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

QVStatusItem *QVStatusItemManager::statusItemForID(quint32 menuID)
{
    const int index = indexOfStatusItemForID(menuID);
    if (index >= 0)
        return m_items[index].item;
    if (!m_factory)
        watchForTrayHost();
    auto *item = new QVStatusItem(menuID);
    QObject *backend = m_factory ? m_factory(*item) : defaultBackend(*item);
    m_items.append({menuID, item, backend});
    qCInfo(lcQVStatusItems, "QVStatusItemManager: item for menu %u in the tray", menuID);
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
    const Entry entry = m_items.takeAt(index);
    // The backend is a child of the item: it leaves the tray with it.
    delete entry.item;
    qCInfo(lcQVStatusItems, "QVStatusItemManager: item for menu %u removed from the tray", menuID);
}

void QVStatusItemManager::verifyItems()
{
    if (!ensureMainThread(lcQVStatusItems(), "QVStatusItemManager verifyItems", [this] { verifyItems(); }))
        return;
    for (int i = int(m_items.size()) - 1; i >= 0; --i) {
        const quint32 id = m_items[i].id;
        const QVMenu *menu = QVMenusManager::sharedManager().menuWithID(id);
        if (!menu || !menu->isInBar())
            removeStatusItemForID(id);
    }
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
    if (m_hostWatcher || !QDBusConnection::sessionBus().isConnected())
        return;
    auto *watcher = new QDBusServiceWatcher(QString::fromLatin1(QVStatusNotifierItem::kWatcherService),
        QDBusConnection::sessionBus(), QDBusServiceWatcher::WatchForRegistration);
    QObject::connect(watcher, &QDBusServiceWatcher::serviceRegistered, watcher, [this] { watcherStarted(); });
    m_hostWatcher = watcher;
}

void QVStatusItemManager::watcherStarted()
{
    qCInfo(
        lcQVStatusItems, "QVStatusItemManager: a tray host started; %d item(s) register with it", int(m_items.size()));
    for (Entry &entry : m_items) {
        if (auto *item = qobject_cast<QVStatusNotifierItem *>(entry.backend)) {
            item->registerWithWatcher();
            continue;
        }
        delete entry.backend;
        entry.backend = new QVStatusNotifierItem(*entry.item);
    }
}

void QVStatusItemManager::setBackendFactory(BackendFactory factory)
{
    m_factory = std::move(factory);
}
