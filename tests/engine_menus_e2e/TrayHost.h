#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

class QDBusServiceWatcher;

namespace qova::test {

// The desktop's tray host as the engine's status items see it: owns org.kde.StatusNotifierWatcher
// on the session bus, keeps the items that register, and drops an item when its bus name goes.
// It reads each item's properties and menu the way a panel does.
class TrayHost : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ registeredItems)
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isHostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)

public:
    TrayHost();
    ~TrayHost() override;
    bool isValid() const { return m_valid; }

    QStringList registeredItems() const { return m_items; }
    bool isHostRegistered() const { return true; }
    int protocolVersion() const { return 0; }

    // The registered item whose "Id" is qova-menu-<menuID>; empty when none.
    QString itemOfMenu(quint32 menuID);
    QVariant itemProperty(const QString &service, const QString &name);
    // The menu's top-level entries: label (or "---" for a separator) and enabled, in order.
    QList<std::pair<QString, bool>> menuEntries(const QString &service);
    // The ID of the top-level entry with that label (the menu's own numbering), -1 when none.
    int entryID(const QString &service, const QString &label);
    bool clickEntry(const QString &service, int id);
    bool activate(const QString &service);

public Q_SLOTS:
    void RegisterStatusNotifierItem(const QString &service);
    void RegisterStatusNotifierHost(const QString &service);

Q_SIGNALS:
    void StatusNotifierItemRegistered(const QString &service);
    void StatusNotifierItemUnregistered(const QString &service);
    void StatusNotifierHostRegistered();

private:
    QDBusConnection m_bus;
    QDBusServiceWatcher *m_watcher = nullptr;
    QStringList m_items;
    bool m_valid = false;
};

} // namespace qova::test
