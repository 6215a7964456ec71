/*
 * Builds the key of an interface's IPv4 state and creates the rtnetlink store, a new one on each
 * systemDefault() call.
 */
#include "NetworkStateStore.h"

#include "linux/RtnetlinkStateStore.h"

namespace qova {

NetworkStateStore::~NetworkStateStore() = default;

QString NetworkStateStore::ipv4Key(const QString &interfaceName)
{
    return QStringLiteral("State:/Network/Interface/%1/IPv4").arg(interfaceName);
}

std::shared_ptr<NetworkStateStore> NetworkStateStore::systemDefault()
{
    return std::make_shared<RtnetlinkStateStore>();
}

} // namespace qova
