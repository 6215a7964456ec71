/*
 * Keeps interface names and IPv4 addresses in two hashes keyed by interface index, and answers
 * state keys from them. The constructor subscribes a socket, fills the hashes with dump() and then
 * lets a notifier call readAvailable(). Dumped and subscribed messages pass through the same
 * parser, applyMessages(), so an address reported twice is kept once. Listeners hear of a change
 * only after the socket is drained and the values before and after are compared. The hashes have
 * no lock, so reads and updates belong in the object's own thread.
 */
#include "RtnetlinkStateStore.h"

#include "NetworkLog.h"

#include <QSocketNotifier>

#include <optional>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <linux/if_addr.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qova {

namespace {

// recv() takes one datagram at a time and cuts off what does not fit, so this bounds the batch of
// messages one read can hold.
constexpr int kBufferSize = 64 * 1024;

// Expects the bytes in network order, as inet_ntop() does; a host-order value must go through
// htonl() first, as in mask().
QString dotted(quint32 networkOrder)
{
    char text[INET_ADDRSTRLEN] = {};
    in_addr address {};
    address.s_addr = networkOrder;
    ::inet_ntop(AF_INET, &address, text, sizeof text);
    return QString::fromLatin1(text);
}

QString mask(int prefixLength)
{
    // For a prefix of 24, 1 << 8 is 256, less one is 0xFF, and inverted 0xFFFFFF00: 255.255.255.0.
    // The ends are chosen first because a shift by 32 or by a negative count is undefined.
    const quint32 bits = prefixLength <= 0 ? 0 : prefixLength >= 32 ? 0xFFFFFFFFu : ~((1u << (32 - prefixLength)) - 1);
    return dotted(htonl(bits));
}

} // namespace

RtnetlinkStateStore::RtnetlinkStateStore(QObject *parent)
    : NetworkStateStore(parent)
{
    // Subscribe first, then dump: a change made meanwhile comes as a message after the dump.
    m_fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, NETLINK_ROUTE);
    // m_fd is -1 here, so isValid() answers false, the hashes stay empty and no notifier is made.
    if (m_fd < 0) {
        qCWarning(lcNetwork, "RtnetlinkStateStore: no netlink socket: %s", std::strerror(errno));
        return;
    }
    // nl_pid stays 0, which lets the kernel choose the socket's port id.
    sockaddr_nl local {};
    local.nl_family = AF_NETLINK;
    local.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR;
    if (::bind(m_fd, reinterpret_cast<sockaddr *>(&local), sizeof local) < 0) {
        qCWarning(lcNetwork, "RtnetlinkStateStore: cannot subscribe to network changes: %s", std::strerror(errno));
        ::close(m_fd);
        // Back to -1, so that isValid() is false and the destructor does not close the same number
        // again.
        m_fd = -1;
        return;
    }
    dump(RTM_GETLINK);
    dump(RTM_GETADDR);
    // Changes that arrived during the dumps still wait in the socket and make it readable once the
    // event loop runs. The dumps themselves emit no signal.
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &RtnetlinkStateStore::readAvailable);
}

RtnetlinkStateStore::~RtnetlinkStateStore()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

// Merges all links (RTM_GETLINK) or all IPv4 addresses (RTM_GETADDR) into the hashes, blocking
// meanwhile. It does not drop entries that the kernel no longer lists, so a full re-read must
// clear the hashes first.
void RtnetlinkStateStore::dump(int type)
{
    // A socket of its own, read until the dump ends, so that it does not mix with the
    // subscription's messages.
    const int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (fd < 0)
        return;
    struct
    {
        nlmsghdr header;
        rtgenmsg body;
    } request {};
    // The 16-byte header and the 1-byte body make 17 bytes; the struct's tail padding is not
    // counted or sent.
    request.header.nlmsg_len = NLMSG_LENGTH(sizeof(rtgenmsg));
    request.header.nlmsg_type = quint16(type);
    request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    request.header.nlmsg_seq = 1;
    request.body.rtgen_family = type == RTM_GETADDR ? AF_INET : AF_UNSPEC;
    if (::send(fd, &request, request.header.nlmsg_len, 0) < 0) {
        qCWarning(lcNetwork, "RtnetlinkStateStore: dump request failed: %s", std::strerror(errno));
        ::close(fd);
        return;
    }
    QByteArray buffer(kBufferSize, Qt::Uninitialized);
    for (bool done = false; !done;) {
        const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        int remaining = int(n);
        // The answer may span several datagrams, so each is searched for the end mark. This socket
        // blocks: another recv() after the mark would wait for data that does not come.
        for (auto *header = reinterpret_cast<const nlmsghdr *>(buffer.constData()); NLMSG_OK(header, remaining);
             header = NLMSG_NEXT(header, remaining)) {
            if (header->nlmsg_type == NLMSG_DONE || header->nlmsg_type == NLMSG_ERROR) {
                done = true;
                break;
            }
        }
        // Applied even when the end mark was found, as data may precede it in the same buffer; the
        // parser passes over the mark as a type it does not handle.
        applyMessages(buffer.constData(), n);
    }
    ::close(fd);
}

// Updates both hashes and returns the touched indexes, which may repeat: two addresses added to
// one interface in a buffer give its index twice.
QList<int> RtnetlinkStateStore::applyMessages(const char *data, qsizetype length)
{
    QList<int> touched;
    // NLMSG_NEXT lowers this as the walk advances, and NLMSG_OK ends the loop at a message that
    // would run past the buffer.
    int remaining = int(length);
    for (auto *header = reinterpret_cast<const nlmsghdr *>(data); NLMSG_OK(header, remaining);
         header = NLMSG_NEXT(header, remaining)) {
        const int type = header->nlmsg_type;
        if (type == RTM_NEWLINK || type == RTM_DELLINK) {
            // A message too short for its fixed part is skipped before the cast below reads from
            // it.
            if (header->nlmsg_len < NLMSG_LENGTH(sizeof(ifinfomsg)))
                continue;
            const auto *info = static_cast<const ifinfomsg *>(NLMSG_DATA(header));
            const int index = info->ifi_index;
            if (type == RTM_DELLINK) {
                // Both hashes drop the index, so a later interface with the same number does not
                // inherit these addresses.
                m_names.remove(index);
                m_addresses.remove(index);
                touched.append(index);
                continue;
            }
            int attributesLength = int(header->nlmsg_len - NLMSG_LENGTH(sizeof(ifinfomsg)));
            for (auto *attribute = IFLA_RTA(info); RTA_OK(attribute, attributesLength);
                 attribute = RTA_NEXT(attribute, attributesLength)) {
                if (attribute->rta_type != IFLA_IFNAME)
                    continue;
                const QString name = QString::fromUtf8(static_cast<const char *>(RTA_DATA(attribute)),
                    qstrnlen(static_cast<const char *>(RTA_DATA(attribute)), RTA_PAYLOAD(attribute)));
                // Link messages also come for changes that leave the name alone; those touch
                // nothing.
                if (m_names.value(index) != name) {
                    m_names.insert(index, name);
                    touched.append(index);
                }
            }
        } else if (type == RTM_NEWADDR || type == RTM_DELADDR) {
            if (header->nlmsg_len < NLMSG_LENGTH(sizeof(ifaddrmsg)))
                continue;
            const auto *info = static_cast<const ifaddrmsg *>(NLMSG_DATA(header));
            if (info->ifa_family != AF_INET)
                continue;
            // On a point-to-point link IFA_ADDRESS is the peer's address and IFA_LOCAL the
            // interface's own, so the local one is preferred below.
            std::optional<quint32> local, address;
            int attributesLength = int(header->nlmsg_len - NLMSG_LENGTH(sizeof(ifaddrmsg)));
            for (auto *attribute = IFA_RTA(info); RTA_OK(attribute, attributesLength);
                 attribute = RTA_NEXT(attribute, attributesLength)) {
                if (RTA_PAYLOAD(attribute) < 4)
                    continue;
                quint32 value = 0;
                std::memcpy(&value, RTA_DATA(attribute), 4);
                if (attribute->rta_type == IFA_LOCAL)
                    local = value;
                else if (attribute->rta_type == IFA_ADDRESS)
                    address = value;
            }
            if (!local && !address)
                continue;
            const Address entry {local ? *local : *address, info->ifa_prefixlen};
            // operator[] creates an empty list for an unknown index. One left behind by a removal
            // that matched nothing counts as no address in valueOf().
            QList<Address> &list = m_addresses[int(info->ifa_index)];
            const bool present = list.contains(entry);
            if (type == RTM_NEWADDR && !present)
                list.append(entry);
            else if (type == RTM_DELADDR && present)
                list.removeAll(entry);
            else
                continue;
            // This ends the life of what list refers to, so list must not be used afterwards.
            if (list.isEmpty())
                m_addresses.remove(int(info->ifa_index));
            touched.append(int(info->ifa_index));
        }
    }
    return touched;
}

// Drains the socket, then announces the net effect: an interface's only address removed and added
// back within one read emits nothing.
void RtnetlinkStateStore::readAvailable()
{
    QByteArray buffer(kBufferSize, Qt::Uninitialized);
    // The values before this read, by key, to tell which keys really changed.
    QHash<QString, QVariant> before;
    for (const QString &key : keys())
        before.insert(key, valueForKey(key));
    QStringList order;
    for (;;) {
        const ssize_t n = ::recv(m_fd, buffer.data(), buffer.size(), 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == ENOBUFS) {
            // Messages were lost: read the whole state again.
            qCWarning(lcNetwork, "RtnetlinkStateStore: messages lost; reading the network state again");
            // Cleared first because dump() only merges: an interface whose removal was among the
            // lost messages would otherwise stay.
            m_names.clear();
            m_addresses.clear();
            dump(RTM_GETLINK);
            dump(RTM_GETADDR);
            continue;
        }
        // The socket does not block, so an empty queue ends the loop here with EAGAIN.
        if (n <= 0)
            break;
        for (int index : applyMessages(buffer.constData(), n)) {
            // Both the key it had and the one it has now (a renamed interface).
            for (const QString &key : {NetworkStateStore::ipv4Key(m_names.value(index))}) {
                if (!order.contains(key) && !m_names.value(index).isEmpty())
                    order.append(key);
            }
        }
    }
    // Keys that went away with their interface (removed or renamed).
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (!order.contains(it.key()) && valueForKey(it.key()) != it.value())
            order.append(it.key());
    }
    QStringList changed;
    for (const QString &key : std::as_const(order)) {
        // A new key has no entry in before and is compared with an invalid QVariant; a touched
        // interface that still has no address is therefore dropped here.
        if (valueForKey(key) != before.value(key))
            changed.append(key);
    }
    if (!changed.isEmpty())
        Q_EMIT keysChanged(changed);
}

// Invalid until the interface has both a name and an address, in whichever order their messages
// come.
QVariant RtnetlinkStateStore::valueOf(int index) const
{
    const auto it = m_addresses.constFind(index);
    if (it == m_addresses.cend() || it->isEmpty() || m_names.value(index).isEmpty())
        return {};
    QStringList addresses, masks;
    for (const Address &address : *it) {
        addresses.append(dotted(address.address));
        masks.append(mask(address.prefixLength));
    }
    return QVariantMap {{QStringLiteral("Addresses"), addresses}, {QStringLiteral("SubnetMasks"), masks}};
}

// The key is not taken apart: the key of each known name is built and compared, so the format
// stays with ipv4Key().
QVariant RtnetlinkStateStore::valueForKey(const QString &key) const
{
    for (auto it = m_names.cbegin(); it != m_names.cend(); ++it) {
        if (NetworkStateStore::ipv4Key(it.value()) == key)
            return valueOf(it.key());
    }
    return {};
}

QStringList RtnetlinkStateStore::keys() const
{
    QStringList result;
    for (auto it = m_names.cbegin(); it != m_names.cend(); ++it) {
        if (valueOf(it.key()).isValid())
            result.append(NetworkStateStore::ipv4Key(it.value()));
    }
    // QHash has no fixed order; sorting makes the answer repeatable.
    result.sort();
    return result;
}

} // namespace qova
