#pragma once

#include "NetworkStateStore.h"

#include <QHash>
#include <QList>

class QSocketNotifier;

namespace qova {

/// The network state kept from the kernel's routing netlink: a socket subscribed to link and
/// IPv4 address messages, watched in the Qt event loop, after one dump of both at start.
class RtnetlinkStateStore : public NetworkStateStore
{
    Q_OBJECT

public:
    explicit RtnetlinkStateStore(QObject *parent = nullptr);
    ~RtnetlinkStateStore() override;

    bool isValid() const override { return m_fd >= 0; }
    QVariant valueForKey(const QString &key) const override;
    QStringList keys() const override;

    /// Applies one buffer of netlink messages; answers the interfaces it touched. Public for
    /// the parser's tests.
    QList<int> applyMessages(const char *data, qsizetype length);

private:
    struct Address
    {
        quint32 address = 0; // network order
        int prefixLength = 0;
        friend bool operator==(const Address &, const Address &) = default;
    };
    void dump(int type);
    void readAvailable();
    QVariant valueOf(int index) const;

    int m_fd = -1;
    QSocketNotifier *m_notifier = nullptr;
    QHash<int, QString> m_names;
    QHash<int, QList<Address>> m_addresses;
};

} // namespace qova
