/*
 * Lists NetworkManager's saved connection profiles, finds the active one and activates one by
 * name, through blocking D-Bus calls. The other queries all start from profiles(), which fetches
 * the object paths and then reads each profile's settings for its name; they match that list by
 * name or by path. Nothing is cached, so each query sees the profiles as they are now and pays for
 * a full listing. Failures come back as nullopt, false or an empty string.
 */
#include "NetworkManagerLocations.h"

#include "NetworkLog.h"

#include <SystemBus.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <mutex>

using ConnectionSettings = QMap<QString, QVariantMap>;
// Lets a QVariant hold the nested map that GetSettings returns: group name, then setting name,
// then value. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(ConnectionSettings)

namespace qova {

namespace {

const QString kService = QStringLiteral("org.freedesktop.NetworkManager");
const QString kManagerPath = QStringLiteral("/org/freedesktop/NetworkManager");
const QString kSettingsPath = QStringLiteral("/org/freedesktop/NetworkManager/Settings");
const QString kManager = QStringLiteral("org.freedesktop.NetworkManager");
const QString kSettings = QStringLiteral("org.freedesktop.NetworkManager.Settings");
const QString kConnection = QStringLiteral("org.freedesktop.NetworkManager.Settings.Connection");
const QString kActive = QStringLiteral("org.freedesktop.NetworkManager.Connection.Active");
// The limit holds for each call alone. Listing 20 profiles makes 21 calls, which could block for
// up to 525 seconds in the worst case.
constexpr int kTimeoutMs = 25000;

void registerTypes()
{
    static std::once_flag once;
    std::call_once(once, [] { qDBusRegisterMetaType<ConnectionSettings>(); });
}

// An error or a timeout also comes back as a message, of a type other than ReplyMessage, so
// callers test the type before they use the arguments.
QDBusMessage call(const QDBusConnection &bus, const QString &path, const QString &interface, const QString &method,
    const QVariantList &arguments = {})
{
    QDBusMessage message = QDBusMessage::createMethodCall(kService, path, interface, method);
    message.setArguments(arguments);
    return bus.call(message, QDBus::Block, kTimeoutMs);
}

// Get wraps the value in a D-Bus variant, which is unpacked here. A failed call gives an invalid
// QVariant, which objectPath() and objectPaths() turn into an empty result.
QVariant property(const QDBusConnection &bus, const QString &path, const QString &interface, const QString &name)
{
    const QDBusMessage reply
        = call(bus, path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"), {interface, name});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return reply.arguments().constFirst().value<QDBusVariant>().variant();
}

// Accepts an array of paths both still in D-Bus form and already converted to a list; anything
// else gives an empty list.
QList<QDBusObjectPath> objectPaths(const QVariant &value)
{
    QList<QDBusObjectPath> paths;
    if (value.canConvert<QDBusArgument>()) {
        const QDBusArgument argument = value.value<QDBusArgument>();
        argument >> paths;
    } else if (value.canConvert<QList<QDBusObjectPath>>()) {
        paths = value.value<QList<QDBusObjectPath>>();
    }
    return paths;
}

QString objectPath(const QVariant &value)
{
    return value.value<QDBusObjectPath>().path();
}

} // namespace

NetworkManagerLocations::NetworkManagerLocations(QString busAddress)
    : m_busAddress(std::move(busAddress))
{
}

// An empty list means that no named profile was found, nullopt that the listing itself failed.
// Names are not made unique, and the order is the one NetworkManager gave.
std::optional<QList<NetworkManagerLocations::Profile>> NetworkManagerLocations::profiles(QString *error) const
{
    registerTypes();
    SystemBus bus(m_busAddress);
    if (!bus.isConnected()) {
        if (error)
            *error = QStringLiteral("no connection to %1: %2").arg(bus.description(), bus.error());
        return std::nullopt;
    }
    const QDBusMessage list = call(bus.connection(), kSettingsPath, kSettings, QStringLiteral("ListConnections"));
    if (list.type() != QDBusMessage::ReplyMessage || list.arguments().isEmpty()) {
        if (error)
            *error = QStringLiteral("NetworkManager does not answer: %1").arg(list.errorMessage());
        return std::nullopt;
    }
    QList<Profile> result;
    for (const QDBusObjectPath &path : objectPaths(list.arguments().constFirst())) {
        const QDBusMessage reply = call(bus.connection(), path.path(), kConnection, QStringLiteral("GetSettings"));
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            qCInfo(lcNetwork, "NetworkManagerLocations: the settings of %s cannot be read: %s", qPrintable(path.path()),
                qPrintable(reply.errorMessage()));
            // One unreadable profile, such as one deleted since the listing, does not spoil the
            // rest.
            continue;
        }
        ConnectionSettings settings;
        reply.arguments().constFirst().value<QDBusArgument>() >> settings;
        // A missing group or entry yields an empty name, and the profile is then left out.
        const QString name = settings.value(QStringLiteral("connection")).value(QStringLiteral("id")).toString();
        if (!name.isEmpty())
            result.append({path.path(), name});
    }
    return result;
}

std::optional<QStringList> NetworkManagerLocations::configNames(QString *error) const
{
    const auto all = profiles(error);
    if (!all)
        return std::nullopt;
    QStringList names;
    for (const Profile &profile : *all)
        names.append(profile.name);
    return names;
}

// Follows object paths from the manager to a name: PrimaryConnection may give
// ".../ActiveConnection/3", whose Connection property gives ".../Settings/7", and the profile with
// that path supplies the name. A failure at any step gives an empty string.
QString NetworkManagerLocations::activeConfigName() const
{
    QString error;
    const auto all = profiles(&error);
    if (!all)
        return QString();
    SystemBus bus(m_busAddress);
    QString active
        = objectPath(property(bus.connection(), kManagerPath, kManager, QStringLiteral("PrimaryConnection")));
    // D-Bus has no null path, so "/" stands for no primary connection; the first active connection
    // is taken instead, if there is one.
    if (active.isEmpty() || active == QLatin1String("/")) {
        const QList<QDBusObjectPath> actives
            = objectPaths(property(bus.connection(), kManagerPath, kManager, QStringLiteral("ActiveConnections")));
        active = actives.isEmpty() ? QString() : actives.constFirst().path();
    }
    if (active.isEmpty())
        return QString();
    const QString profile = objectPath(property(bus.connection(), active, kActive, QStringLiteral("Connection")));
    for (const Profile &p : *all) {
        if (p.path == profile)
            return p.name;
    }
    return QString();
}

// When several profiles share the name, the first in NetworkManager's order is activated.
bool NetworkManagerLocations::activate(const QString &name, QString *error) const
{
    const auto all = profiles(error);
    if (!all)
        return false;
    QString path;
    for (const Profile &profile : *all) {
        if (profile.name == name) {
            path = profile.path;
            break;
        }
    }
    if (path.isEmpty()) {
        if (error)
            *error = QStringLiteral("no connection profile is named \"%1\"").arg(name);
        return false;
    }
    SystemBus bus(m_busAddress);
    // "/" for the device and for the specific object leaves both choices to NetworkManager.
    const QDBusObjectPath none(QStringLiteral("/"));
    const QDBusMessage reply = call(bus.connection(), kManagerPath, kManager, QStringLiteral("ActivateConnection"),
        {QVariant::fromValue(QDBusObjectPath(path)), QVariant::fromValue(none), QVariant::fromValue(none)});
    if (reply.type() != QDBusMessage::ReplyMessage) {
        if (error)
            *error = QStringLiteral("NetworkManager refused: %1").arg(reply.errorMessage());
        return false;
    }
    // The request was accepted; the connection may still be coming up.
    return true;
}

} // namespace qova
