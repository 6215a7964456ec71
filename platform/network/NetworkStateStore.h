#pragma once

#include <QObject>
#include <QStringList>
#include <QVariant>

#include <memory>

namespace qova {

/// The system's network state as keys and values. Each network interface with an IPv4 address
/// has the key "State:/Network/Interface/<name>/IPv4", whose value is {"Addresses": [dotted
/// addresses], "SubnetMasks": [dotted masks]} in the order the system gave them; an interface
/// without one has no key.
///
/// Changes arrive in the event loop of the thread that made the store.
class NetworkStateStore : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~NetworkStateStore() override;

    /// Whether the store follows the system (false: it could not connect, and never changes).
    virtual bool isValid() const = 0;
    /// The key's value; invalid when the key does not exist.
    virtual QVariant valueForKey(const QString &key) const = 0;
    /// The keys that exist now.
    virtual QStringList keys() const = 0;

    /// The key of an interface's IPv4 state.
    static QString ipv4Key(const QString &interfaceName);
    /// The system's store: the kernel's routing netlink.
    static std::shared_ptr<NetworkStateStore> systemDefault();

Q_SIGNALS:
    /// Keys whose value appeared, changed or went away, each once, in the order they changed.
    void keysChanged(const QStringList &keys);
};

} // namespace qova
