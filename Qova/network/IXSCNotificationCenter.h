#pragma once

#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QRegularExpression>
#include <QString>

#include <functional>
#include <memory>

namespace qova {
class NetworkStateStore;
}

/// Watches the keys of the network state store that match a pattern (a regular expression
/// matched against the whole key) and delivers each changed key, as a notification named by
/// the key, to the observers of that key and to those of any key. Deliveries happen in the
/// event loop of the thread that made the centre (the main thread).
class IXSCNotificationCenter
{
public:
    static constexpr const char *kAnyNotification = "IXSCNotificationCenterAnyNotification";
    static constexpr const char *kDefaultPattern = "State:/Network/Interface/[^/]+/IPv4";

    using Selector = std::function<void(const QString &name)>;

    explicit IXSCNotificationCenter(
        std::shared_ptr<qova::NetworkStateStore> store, const QString &pattern = QLatin1String(kDefaultPattern));
    ~IXSCNotificationCenter();
    IXSCNotificationCenter(const IXSCNotificationCenter &) = delete;
    IXSCNotificationCenter &operator=(const IXSCNotificationCenter &) = delete;

    /// Registers selector of observer for the notifications named name, or for every key when
    /// name is null. A null observer or an empty selector is refused (logged, false).
    bool addObserver(const void *observer, Selector selector, const QString &name = QString());
    /// Delivers a notification of that name now, each observer record once. A null name is
    /// refused (logged, false).
    bool postNotification(const QString &name);
    /// The store, to read a key's value.
    qova::NetworkStateStore *getDynStoreRef() const { return m_store.get(); }

    void keysChanged(const QStringList &keys);

private:
    struct Observer
    {
        const void *object = nullptr;
        Selector selector;
    };
    void setupKeyList(const QString &pattern);

    std::shared_ptr<qova::NetworkStateStore> m_store;
    QRegularExpression m_pattern;
    QHash<QString, QList<std::shared_ptr<Observer>>> m_observersForKeys;
    QMetaObject::Connection m_connection;
};
