#pragma once

#include <QList>
#include <QObject>

#include <functional>
#include <memory>

class QVStatusItem;

/// The engine's items in the panel's tray, one per menu ID, kept across reloads of the object
/// files so that an item keeps its place. Each item is shown by a backend: a StatusNotifierItem
/// registered with the desktop's StatusNotifierWatcher, or a plain tray icon where no watcher
/// runs. Main thread only; a call from another thread is logged and handed to the main thread.
class QVStatusItemManager
{
public:
    static QVStatusItemManager &sharedManager();

    int indexOfStatusItemForID(quint32 menuID) const;
    bool isStatusItemForID(quint32 menuID) const;
    /// The item for the ID, made (square length, nothing shown yet) when there is none.
    QVStatusItem *statusItemForID(quint32 menuID);
    void removeStatusItemForID(quint32 menuID);
    /// Drops the items of menus that are gone, not in the bar or not active.
    void verifyItems();
    /// Takes every item out of the tray.
    void removeAllItems();
    QList<quint32> itemIDs() const;

    /// Makes the object that shows an item; the default picks the tray standard of the desktop.
    using BackendFactory = std::function<QObject *(QVStatusItem &item)>;
    void setBackendFactory(BackendFactory factory);

private:
    QVStatusItemManager() = default;
    /// A tray host started (or restarted): every item registers with it, items shown as plain
    /// tray icons move to it.
    void watcherStarted();
    /// The tray host went: the items move to a plain tray, shown when one runs or starts.
    void watcherGone();
    void watchForTrayHost();

    struct Entry
    {
        quint32 id;
        QVStatusItem *item;
        QObject *backend;
    };
    QList<Entry> m_items;
    BackendFactory m_factory;
    QObject *m_hostWatcher = nullptr;
};
