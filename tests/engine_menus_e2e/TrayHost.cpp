/*
 * Plays the tray on the session bus for a test: status items register here, and the test then asks
 * them for their properties and menus and sends them clicks. Registration arrives as D-Bus calls
 * to the slots, which keep the items' bus names in one list; a service watcher takes a name out
 * again when it leaves the bus. The query methods take such a name and make a blocking call of up
 * to five seconds, so a failed call comes back as an empty value, -1 or false.
 */
#include "TrayHost.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QDBusVariant>

namespace qova::test {

namespace {

struct LayoutNode
{
    int id = 0;
    QVariantMap properties;
    QList<LayoutNode> children;
};

// Reads one (id, properties, children) structure, the form dbusmenu gives a layout. Each child
// comes wrapped in a variant holding the same structure, so the function calls itself on the
// unwrapped argument until a node has no children. The reads must follow the wire order, since
// each one moves the argument on.
LayoutNode readNode(const QDBusArgument &argument)
{
    LayoutNode node;
    argument.beginStructure();
    argument >> node.id >> node.properties;
    argument.beginArray();
    while (!argument.atEnd()) {
        QDBusVariant child;
        argument >> child;
        node.children.append(readNode(child.variant().value<QDBusArgument>()));
    }
    argument.endArray();
    argument.endStructure();
    return node;
}

} // namespace

TrayHost::TrayHost()
    : m_bus(QDBusConnection::sessionBus())
{
    m_watcher = new QDBusServiceWatcher(this);
    m_watcher->setConnection(m_bus);
    m_watcher->setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
    connect(m_watcher, &QDBusServiceWatcher::serviceUnregistered, this, [this](const QString &service) {
        // The signal goes out only if the name was still listed.
        if (m_items.removeAll(service) > 0)
            Q_EMIT StatusNotifierItemUnregistered(service);
        m_watcher->removeWatchedService(service);
    });
    // The object comes before the name: an item that sees the name appear may call at once and
    // must find the object there. If the object can't be registered, the name is not requested and
    // isValid() stays false.
    m_valid = m_bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), this,
                  QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals
                      | QDBusConnection::ExportAllProperties)
        && m_bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"));
}

TrayHost::~TrayHost()
{
    // The reverse of the constructor: the name goes first, so nobody finds it without its object.
    m_bus.unregisterService(QStringLiteral("org.kde.StatusNotifierWatcher"));
    m_bus.unregisterObject(QStringLiteral("/StatusNotifierWatcher"));
}

void TrayHost::RegisterStatusNotifierItem(const QString &service)
{
    // An item may give its object path only: its bus name is then the caller's.
    const QString name = service.startsWith(QLatin1Char('/')) ? message().service() : service;
    // A repeated registration adds no second entry and sends no second signal.
    if (m_items.contains(name))
        return;
    m_items.append(name);
    m_watcher->addWatchedService(name);
    Q_EMIT StatusNotifierItemRegistered(name);
}

void TrayHost::RegisterStatusNotifierHost(const QString &)
{
    Q_EMIT StatusNotifierHostRegistered();
}

QVariant TrayHost::itemProperty(const QString &service, const QString &name)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        service, QStringLiteral("/StatusNotifierItem"), QStringLiteral("org.freedesktop.DBus.Properties"), "Get");
    call << QStringLiteral("org.kde.StatusNotifierItem") << name;
    const QDBusMessage reply = m_bus.call(call, QDBus::Block, 5000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    // Get wraps its answer in a variant; callers receive the bare value.
    return reply.arguments().first().value<QDBusVariant>().variant();
}

// Asks the items in order of registration; menu 2 matches the Id "qova-menu-2". An item that
// doesn't answer yields an empty string and is passed over.
QString TrayHost::itemOfMenu(quint32 menuID)
{
    const QString wanted = QStringLiteral("qova-menu-%1").arg(menuID);
    for (const QString &service : std::as_const(m_items)) {
        if (itemProperty(service, QStringLiteral("Id")).toString() == wanted)
            return service;
    }
    return {};
}

QList<std::pair<QString, bool>> TrayHost::menuEntries(const QString &service)
{
    const QString menuPath = itemProperty(service, QStringLiteral("Menu")).value<QDBusObjectPath>().path();
    QDBusMessage call = QDBusMessage::createMethodCall(
        service, menuPath.isEmpty() ? QStringLiteral("/MenuBar") : menuPath, "com.canonical.dbusmenu", "GetLayout");
    // From the root (0), all levels (-1), and with an empty name list all properties.
    call << 0 << -1 << QStringList();
    const QDBusMessage reply = m_bus.call(call, QDBus::Block, 5000);
    QList<std::pair<QString, bool>> entries;
    // A good reply has two arguments, the layout's revision and then the root node.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2)
        return entries;
    const LayoutNode root = readNode(reply.arguments().at(1).value<QDBusArgument>());
    for (const LayoutNode &child : root.children) {
        // dbusmenu leaves out properties that have their default value, hence the fallback to
        // enabled below.
        if (child.properties.value("type").toString() == "separator")
            entries.append({QStringLiteral("---"), false});
        else
            entries.append(
                {child.properties.value("label").toString(), child.properties.value("enabled", true).toBool()});
    }
    return entries;
}

int TrayHost::entryID(const QString &service, const QString &label)
{
    QDBusMessage call
        = QDBusMessage::createMethodCall(service, QStringLiteral("/MenuBar"), "com.canonical.dbusmenu", "GetLayout");
    // Depth 1 is enough here: only the root's direct children are compared, and the first with the
    // label wins.
    call << 0 << 1 << QStringList();
    const QDBusMessage reply = m_bus.call(call, QDBus::Block, 5000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2)
        return -1;
    const LayoutNode root = readNode(reply.arguments().at(1).value<QDBusArgument>());
    for (const LayoutNode &child : root.children) {
        if (child.properties.value("label").toString() == label)
            return child.id;
    }
    return -1;
}

bool TrayHost::clickEntry(const QString &service, int id)
{
    QDBusMessage call
        = QDBusMessage::createMethodCall(service, QStringLiteral("/MenuBar"), "com.canonical.dbusmenu", "Event");
    // The data argument must travel as a variant, hence the QDBusVariant around an empty string;
    // 0u gives the timestamp its unsigned type. True means that the item answered the call.
    call << id << QStringLiteral("clicked") << QVariant::fromValue(QDBusVariant(QString())) << 0u;
    return m_bus.call(call, QDBus::Block, 5000).type() == QDBusMessage::ReplyMessage;
}

bool TrayHost::activate(const QString &service)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        service, QStringLiteral("/StatusNotifierItem"), "org.kde.StatusNotifierItem", "Activate");
    call << 10 << 10;
    return m_bus.call(call, QDBus::Block, 5000).type() == QDBusMessage::ReplyMessage;
}

} // namespace qova::test
