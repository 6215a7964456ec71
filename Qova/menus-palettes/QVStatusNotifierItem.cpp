/*
 * Puts one status item on the session bus as a tray item with an exported menu. The constructor
 * opens a private connection, exports two objects with their adaptors, takes a bus name and then
 * registers with the watcher. Method calls from the host pass the user check in the adaptors and
 * reach the item here; activations and clicks are queued until the call is answered. Menu entries
 * go by numbers: layout() hands them out through idFor(), and later events and property requests
 * look them up in m_actions until menuChanged() forgets them all. Menu changes flow back as a
 * signal with a raised revision.
 */
#include "QVStatusNotifierItem.h"

#include "QVBusCaller.h"
#include "QVMenusLog.h"
#include "QVStatusItem.h"
#include "QVStatusNotifierAdaptors.h"

#include <QAction>
#include <QBuffer>
#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QMenu>
#include <QMetaType>
#include <QtEndian>

#include <atomic>

// ---- Marshalling ----

QDBusArgument &operator<<(QDBusArgument &argument, const QVSniPixmap &pixmap)
{
    // The fields go out in the order in which the protocol lists them, as (iiay); the reader below
    // must take them in the same order.
    argument.beginStructure();
    argument << pixmap.width << pixmap.height << pixmap.bytes;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, QVSniPixmap &pixmap)
{
    argument.beginStructure();
    argument >> pixmap.width >> pixmap.height >> pixmap.bytes;
    argument.endStructure();
    return argument;
}

QDBusArgument &operator<<(QDBusArgument &argument, const QVSniToolTip &toolTip)
{
    argument.beginStructure();
    argument << toolTip.iconName << toolTip.pixmaps << toolTip.title << toolTip.description;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, QVSniToolTip &toolTip)
{
    argument.beginStructure();
    argument >> toolTip.iconName >> toolTip.pixmaps >> toolTip.title >> toolTip.description;
    argument.endStructure();
    return argument;
}

QDBusArgument &operator<<(QDBusArgument &argument, const QVDBusMenuLayoutItem &item)
{
    argument.beginStructure();
    argument << item.id << item.properties;
    // The children are variants because a D-Bus signature cannot contain itself; the node stays
    // (ia{sv}av) at any depth. Naming the element type gives even an empty array its signature.
    argument.beginArray(qMetaTypeId<QDBusVariant>());
    for (const QVDBusMenuLayoutItem &child : item.children)
        argument << QDBusVariant(QVariant::fromValue(child));
    argument.endArray();
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, QVDBusMenuLayoutItem &item)
{
    argument.beginStructure();
    argument >> item.id >> item.properties;
    argument.beginArray();
    item.children.clear();
    while (!argument.atEnd()) {
        QDBusVariant variant;
        argument >> variant;
        const QVariant value = variant.variant();
        QVDBusMenuLayoutItem child;
        // A node that came over the bus is still an undecoded QDBusArgument inside the variant and
        // is read by this same operator; one made in this process holds the struct itself.
        if (value.canConvert<QDBusArgument>())
            value.value<QDBusArgument>() >> child;
        else
            child = value.value<QVDBusMenuLayoutItem>();
        item.children.append(child);
    }
    argument.endArray();
    argument.endStructure();
    return argument;
}

QDBusArgument &operator<<(QDBusArgument &argument, const QVDBusMenuItemProperties &item)
{
    argument.beginStructure();
    argument << item.id << item.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, QVDBusMenuItemProperties &item)
{
    argument.beginStructure();
    argument >> item.id >> item.properties;
    argument.endStructure();
    return argument;
}

QDBusArgument &operator<<(QDBusArgument &argument, const QVDBusMenuEvent &event)
{
    argument.beginStructure();
    argument << event.id << event.eventId << event.data << event.timestamp;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, QVDBusMenuEvent &event)
{
    argument.beginStructure();
    argument >> event.id >> event.eventId >> event.data >> event.timestamp;
    argument.endStructure();
    return argument;
}

void qvRegisterStatusNotifierTypes()
{
    static const bool registered = [] {
        qDBusRegisterMetaType<QVSniPixmap>();
        qDBusRegisterMetaType<QVSniPixmapList>();
        qDBusRegisterMetaType<QVSniToolTip>();
        qDBusRegisterMetaType<QVDBusMenuLayoutItem>();
        qDBusRegisterMetaType<QVDBusMenuItemProperties>();
        qDBusRegisterMetaType<QVDBusMenuItemPropertiesList>();
        qDBusRegisterMetaType<QVDBusMenuEvent>();
        qDBusRegisterMetaType<QVDBusMenuEventList>();
        return true;
    }();
    Q_UNUSED(registered);
}

// ---- Adaptors ----

QVSniAdaptor::QVSniAdaptor(QVBusCallHolder *holder, QVStatusNotifierItem &owner)
    : QDBusAbstractAdaptor(holder)
    , m_holder(holder)
    , m_owner(owner)
{
}

QString QVSniAdaptor::id() const
{
    // Depends on the menu ID alone, so menu 128 is qova-menu-128 each time its item is made, while
    // the bus name changes with process and counter.
    return QStringLiteral("qova-menu-%1").arg(m_owner.item().menuID());
}

void QVSniAdaptor::Activate(int x, int y)
{
    if (QVBusCaller::isOwnUser(call(), "QVStatusNotifierItem Activate"))
        m_owner.activate(x, y);
}

void QVSniAdaptor::SecondaryActivate(int, int)
{
    (void)QVBusCaller::isOwnUser(call(), "QVStatusNotifierItem SecondaryActivate");
}

void QVSniAdaptor::ContextMenu(int x, int y)
{
    if (QVBusCaller::isOwnUser(call(), "QVStatusNotifierItem ContextMenu"))
        m_owner.contextMenu(x, y);
}

void QVSniAdaptor::Scroll(int, const QString &)
{
    (void)QVBusCaller::isOwnUser(call(), "QVStatusNotifierItem Scroll");
}

QVDBusMenuAdaptor::QVDBusMenuAdaptor(QVBusCallHolder *holder, QVStatusNotifierItem &owner)
    : QDBusAbstractAdaptor(holder)
    , m_holder(holder)
    , m_owner(owner)
{
}

uint QVDBusMenuAdaptor::GetLayout(
    int parentId, int recursionDepth, const QStringList &propertyNames, QVDBusMenuLayoutItem &layout)
{
    // A refused caller gets revision 0 and a layout left untouched; an exported item starts at
    // revision 2, since menuChanged() raises the initial 1 in the constructor.
    if (!QVBusCaller::isOwnUser(call(), "QVStatusNotifierItem GetLayout"))
        return 0;
    layout = m_owner.layout(parentId, recursionDepth, propertyNames);
    return m_owner.revision();
}

QList<QVDBusMenuItemProperties> QVDBusMenuAdaptor::GetGroupProperties(
    const QList<int> &ids, const QStringList &propertyNames)
{
    QVDBusMenuItemPropertiesList list;
    if (!QVBusCaller::isOwnUser(call(), "QVStatusNotifierItem GetGroupProperties"))
        return list;
    // An unknown ID still gets its record, with an empty map, so the reply has one record per
    // requested ID.
    for (int id : ids)
        list.append({id, m_owner.properties(id, propertyNames)});
    return list;
}

QDBusVariant QVDBusMenuAdaptor::GetProperty(int id, const QString &name)
{
    if (!QVBusCaller::isOwnUser(call(), "QVStatusNotifierItem GetProperty"))
        return QDBusVariant(QString());
    // The fallback is an empty string because a D-Bus variant must hold a value; an invalid
    // QVariant could not be sent.
    return QDBusVariant(m_owner.properties(id, {name}).value(name, QString()));
}

void QVDBusMenuAdaptor::Event(int id, const QString &eventId, const QDBusVariant &, uint)
{
    if (QVBusCaller::isOwnUser(call(), "QVStatusNotifierItem Event"))
        m_owner.event(id, eventId);
}

QList<int> QVDBusMenuAdaptor::EventGroup(const QList<QVDBusMenuEvent> &events)
{
    QList<int> unknown;
    if (!QVBusCaller::isOwnUser(call(), "QVStatusNotifierItem EventGroup"))
        return unknown;
    for (const QVDBusMenuEvent &event : events) {
        if (!m_owner.event(event.id, event.eventId))
            unknown.append(event.id);
    }
    return unknown;
}

bool QVDBusMenuAdaptor::AboutToShow(int id)
{
    if (!QVBusCaller::isOwnUser(call(), "QVStatusNotifierItem AboutToShow"))
        return false;
    return m_owner.aboutToShow(id);
}

QList<int> QVDBusMenuAdaptor::AboutToShowGroup(const QList<int> &ids, QList<int> &idErrors)
{
    QList<int> updates;
    idErrors.clear();
    if (!QVBusCaller::isOwnUser(call(), "QVStatusNotifierItem AboutToShowGroup"))
        return updates;
    // For the IDs 0, 3 and 99, where 99 was never handed out, 99 goes to idErrors, and 0 and 3 are
    // returned only if opening them changed what the host shows.
    for (int id : ids) {
        if (!m_owner.hasEntry(id))
            idErrors.append(id);
        else if (m_owner.aboutToShow(id))
            updates.append(id);
    }
    return updates;
}

// ---- The item ----

namespace {

std::atomic<int> s_itemCount {0};

QVSniPixmap pixmapOf(const QImage &source)
{
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    QVSniPixmap pixmap;
    pixmap.width = image.width();
    pixmap.height = image.height();
    // Four bytes per pixel, 1936 for a 22 by 22 image; the cast comes first so that the product is
    // not computed in int.
    pixmap.bytes.resize(qsizetype(image.width()) * image.height() * 4);
    auto *out = reinterpret_cast<quint32 *>(pixmap.bytes.data());
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const quint32 *>(image.constScanLine(y));
        // The tray wants the bytes in the order A, R, G, B: 0xFF102030 is stored as FF 10 20 30 on
        // any machine.
        for (int x = 0; x < image.width(); ++x)
            *out++ = qToBigEndian(line[x]);
    }
    return pixmap;
}

QString dbusLabel(const QString &text)
{
    // Underscores mark mnemonics in this form; the menu's own "&" mnemonics map onto them.
    QString label = text.section(QLatin1Char('\t'), 0, 0);
    // The order matters. Real underscores are doubled before any mnemonic becomes one, and && is
    // parked as \x01 so that the single & step cannot split it. "R&&D_x &Go\tCtrl+G" has lost its
    // shortcut text above and now turns into "R&D__x _Go".
    label.replace(QLatin1Char('_'), QStringLiteral("__"));
    label.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    label.replace(QLatin1Char('&'), QLatin1Char('_'));
    label.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    return label;
}

} // namespace

QVStatusNotifierItem::QVStatusNotifierItem(QVStatusItem &item)
    : QObject(&item)
    , m_item(&item)
    , m_bus(QStringLiteral("qova-unconnected"))
{
    qvRegisterStatusNotifierTypes();
    // fetch_add returns the old count, so the second item of process 4711 becomes
    // org.kde.StatusNotifierItem-4711-2. The count does not go down when an item is destroyed, so
    // a later item gets a fresh name.
    m_service = QStringLiteral("org.kde.StatusNotifierItem-%1-%2")
                    .arg(QCoreApplication::applicationPid())
                    .arg(s_itemCount.fetch_add(1) + 1);
    // Each item has a bus connection of its own: the same object paths serve every item.
    m_bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, m_service);
    if (!m_bus.isConnected()) {
        qCWarning(lcQVStatusItems, "QVStatusNotifierItem: no session bus: %s", qPrintable(m_bus.lastError().message()));
        return;
    }
    auto *itemObject = new QVBusCallHolder(this);
    auto *sni = new QVSniAdaptor(itemObject, *this);
    auto *menuObject = new QVBusCallHolder(this);
    auto *menu = new QVDBusMenuAdaptor(menuObject, *this);
    // Only the adaptors are exported, so a signal of this class reaches the bus by being repeated
    // on the adaptor.
    connect(this, &QVStatusNotifierItem::NewTitle, sni, &QVSniAdaptor::NewTitle);
    connect(this, &QVStatusNotifierItem::NewIcon, sni, &QVSniAdaptor::NewIcon);
    connect(this, &QVStatusNotifierItem::NewToolTip, sni, &QVSniAdaptor::NewToolTip);
    connect(this, &QVStatusNotifierItem::XAyatanaNewLabel, sni, &QVSniAdaptor::XAyatanaNewLabel);
    connect(this, &QVStatusNotifierItem::LayoutUpdated, menu, &QVDBusMenuAdaptor::LayoutUpdated);
    // The objects are exported before the name is taken, so whoever sees the name appear finds
    // them in place.
    if (!m_bus.registerObject(QString::fromLatin1(kItemPath), itemObject)
        || !m_bus.registerObject(QString::fromLatin1(kMenuPath), menuObject)) {
        qCWarning(lcQVStatusItems, "QVStatusNotifierItem: cannot export the item: %s",
            qPrintable(m_bus.lastError().message()));
        return;
    }
    if (!m_bus.registerService(m_service)) {
        qCWarning(lcQVStatusItems, "QVStatusNotifierItem: cannot take the name %s: %s", qPrintable(m_service),
            qPrintable(m_bus.lastError().message()));
        return;
    }
    // The handler is not told what changed, so the host is prompted to read title, icon and
    // tooltip again; the label is sent along in its signal.
    connect(&item, &QVStatusItem::changed, this, [this] {
        Q_EMIT NewTitle();
        Q_EMIT NewIcon();
        Q_EMIT NewToolTip();
        Q_EMIT XAyatanaNewLabel(label(), QString());
    });
    connect(&item, &QVStatusItem::menuChanged, this, &QVStatusNotifierItem::menuChanged);
    // Starts with empty ID tables before the watcher hears of the item; registration comes last,
    // because a host may read the item at once.
    menuChanged();
    registerWithWatcher();
}

QVStatusNotifierItem::~QVStatusNotifierItem()
{
    if (m_bus.isConnected()) {
        m_bus.unregisterObject(QString::fromLatin1(kItemPath));
        m_bus.unregisterObject(QString::fromLatin1(kMenuPath));
        m_bus.unregisterService(m_service);
    }
    // Qt keeps named connections in a list of its own; without this the entry would outlive the
    // item.
    QDBusConnection::disconnectFromBus(m_service);
}

bool QVStatusNotifierItem::isWatcherRunning(QDBusConnection bus)
{
    if (!bus.isConnected() || !bus.interface())
        return false;
    const QDBusReply<bool> reply = bus.interface()->isServiceRegistered(QString::fromLatin1(kWatcherService));
    return reply.isValid() && reply.value();
}

void QVStatusNotifierItem::registerWithWatcher()
{
    QDBusMessage call
        = QDBusMessage::createMethodCall(QString::fromLatin1(kWatcherService), QString::fromLatin1(kWatcherPath),
            QString::fromLatin1(kWatcherService), QStringLiteral("RegisterStatusNotifierItem"));
    call << m_service;
    // Asynchronous, so the main thread does not wait for the tray host. The pending call's watcher
    // is a child of this object and goes with it if the item is removed before the answer.
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *call) {
        const QDBusPendingReply<> reply = *call;
        if (reply.isError())
            qCWarning(lcQVStatusItems, "QVStatusNotifierItem: the tray host refused %s: %s", qPrintable(m_service),
                qPrintable(reply.error().message()));
        else
            qCInfo(lcQVStatusItems, "QVStatusNotifierItem: %s registered with the tray host", qPrintable(m_service));
        call->deleteLater();
    });
}

QString QVStatusNotifierItem::title() const
{
    if (!m_item)
        return {};
    // Title and tooltip stand in for each other: this one prefers the title, toolTip() prefers the
    // tooltip, so either text alone fills both.
    return m_item->title().isEmpty() ? m_item->toolTip() : m_item->title();
}

QVSniPixmapList QVStatusNotifierItem::iconPixmap() const
{
    if (!m_item || m_item->image().isNull())
        return {};
    return {pixmapOf(m_item->image())};
}

QVSniToolTip QVStatusNotifierItem::toolTip() const
{
    QVSniToolTip tip;
    if (m_item)
        tip.title = m_item->toolTip().isEmpty() ? m_item->title() : m_item->toolTip();
    return tip;
}

bool QVStatusNotifierItem::itemIsMenu() const
{
    return m_item && !m_item->singleAction();
}

QString QVStatusNotifierItem::label() const
{
    return m_item ? m_item->title() : QString();
}

void QVStatusNotifierItem::activate(int x, int y)
{
    if (!m_item)
        return;
    // Runs after the bus call has been answered: the item's action may take its time.
    QMetaObject::invokeMethod(
        this,
        [this, x, y] {
            if (!m_item)
                return;
            if (m_item->singleAction())
                m_item->activate();
            else
                contextMenu(x, y);
        },
        Qt::QueuedConnection);
}

void QVStatusNotifierItem::contextMenu(int x, int y)
{
    // popup() returns at once, so the bus call is answered while the menu is still open.
    if (m_item && m_item->menu())
        m_item->menu()->popup(QPoint(x, y));
}

QMenu *QVStatusNotifierItem::menuForID(int id) const
{
    if (!m_item)
        return nullptr;
    if (id == 0)
        return m_item->menu();
    // A null result covers an unknown ID, a deleted action and an entry without a submenu alike.
    QAction *action = m_actions.value(id);
    return action ? action->menu() : nullptr;
}

int QVStatusNotifierItem::idFor(QAction *action)
{
    // An entry keeps its ID while it lives; a new action at the address of a deleted one (a
    // submenu filled again as it opens) is a new entry.
    auto found = m_ids.constFind(action);
    // If ID 5 belonged to a deleted action, m_actions holds a null pointer for 5, which differs
    // from the new action at that address; the new one gets the next free number and replaces the
    // entry in m_ids.
    if (found != m_ids.constEnd() && m_actions.value(*found) == action)
        return *found;
    const int id = m_nextID++;
    m_ids.insert(action, id);
    m_actions.insert(id, action);
    return id;
}

QVariantMap QVStatusNotifierItem::propertiesOf(QAction *action) const
{
    QVariantMap properties;
    if (action->isSeparator()) {
        properties.insert(QStringLiteral("type"), QStringLiteral("separator"));
        return properties;
    }
    properties.insert(QStringLiteral("label"), dbusLabel(action->text()));
    properties.insert(QStringLiteral("enabled"), action->isEnabled());
    if (action->isCheckable()) {
        properties.insert(QStringLiteral("toggle-type"), QStringLiteral("radio"));
        properties.insert(QStringLiteral("toggle-state"), action->isChecked() ? 1 : 0);
    }
    properties.insert(QStringLiteral("visible"), action->isVisible());
    // The icon is sent as PNG bytes of a 16 pixel pixmap; an entry without an icon has no
    // icon-data key at all.
    if (!action->icon().isNull()) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        action->icon().pixmap(16).toImage().save(&buffer, "PNG");
        properties.insert(QStringLiteral("icon-data"), png);
    }
    if (action->menu())
        properties.insert(QStringLiteral("children-display"), QStringLiteral("submenu"));
    return properties;
}

// Builds the node for parentId and, through recursion, the nodes below it. The depth counts the
// levels still wanted: 0 gives the node alone, 1 adds its entries without their children, and a
// negative depth is passed on as -1 and so sets no limit.
QVDBusMenuLayoutItem QVStatusNotifierItem::layout(int parentId, int depth, const QStringList &names)
{
    QVDBusMenuLayoutItem node;
    node.id = parentId;
    QMenu *menu = menuForID(parentId);
    node.properties = entryProperties(parentId);
    if (menu && depth != 0) {
        // What the menu shows as it opens: items of inactive shortcuts disabled, submenus filled.
        Q_EMIT menu->aboutToShow();
        for (QAction *action : menu->actions()) {
            // A hidden action is left out and gets no ID here; if it is shown later, it is
            // numbered in the next layout.
            if (!action->isVisible())
                continue;
            const int id = idFor(action);
            QVDBusMenuLayoutItem child = action->menu() ? layout(id, depth < 0 ? -1 : depth - 1, names)
                                                        : QVDBusMenuLayoutItem {id, propertiesOf(action), {}};
            node.children.append(child);
        }
    }
    if (!names.isEmpty()) {
        for (auto it = node.properties.begin(); it != node.properties.end();) {
            if (names.contains(it.key()))
                ++it;
            else
                it = node.properties.erase(it);
        }
    }
    return node;
}

QVariantMap QVStatusNotifierItem::entryProperties(int id) const
{
    // The root holds the menu: a host that reads its properties (after a layout update of the
    // whole menu) must find it showing a submenu.
    if (id == 0)
        return {{QStringLiteral("children-display"), QStringLiteral("submenu")}};
    QAction *action = m_actions.value(id);
    return action ? propertiesOf(action) : QVariantMap();
}

QVariantMap QVStatusNotifierItem::properties(int id, const QStringList &names)
{
    QVariantMap all = entryProperties(id);
    if (names.isEmpty())
        return all;
    QVariantMap chosen;
    for (const QString &name : names) {
        if (all.contains(name))
            chosen.insert(name, all.value(name));
    }
    return chosen;
}

bool QVStatusNotifierItem::event(int id, const QString &eventId)
{
    // The root has no action, so an event for ID 0 counts as handled without doing anything; an ID
    // that was never handed out gives false.
    QPointer<QAction> action = m_actions.value(id);
    if (!action)
        return hasEntry(id);
    if (eventId != QLatin1String("clicked"))
        return true;
    // After the bus call is answered, on the main thread, as a click in the menu would.
    QMetaObject::invokeMethod(
        this,
        [action] {
            // Checked only now, because the action may have been deleted or disabled since the
            // event was queued; the QPointer is null after a deletion.
            if (action && action->isEnabled() && !action->menu())
                action->trigger();
        },
        Qt::QueuedConnection);
    return true;
}

bool QVStatusNotifierItem::aboutToShow(int id)
{
    QMenu *menu = menuForID(id);
    if (!menu)
        return false;
    // The menu's own check of its items (shortcuts enabled only while active, submenus of
    // choices filled anew). When that changed what the host shows, it reads the layout again:
    // the entries it holds may be gone.
    const QList<std::pair<QAction *, QVariantMap>> before = entriesOf(menu);
    Q_EMIT menu->aboutToShow();
    // Compares the action pointers as well as their properties, so a submenu filled with new
    // actions can count as changed even if the labels are the same.
    if (entriesOf(menu) == before)
        return false;
    // Raised before the signal, so a host that answers with GetLayout does not get the old number
    // back.
    ++m_revision;
    Q_EMIT LayoutUpdated(m_revision, id);
    return true;
}

QList<std::pair<QAction *, QVariantMap>> QVStatusNotifierItem::entriesOf(QMenu *menu) const
{
    QList<std::pair<QAction *, QVariantMap>> entries;
    // Hidden actions are kept in the list; for an ordinary entry the visible property then makes
    // showing or hiding it count as a change.
    for (QAction *action : menu->actions()) {
        entries.append({action, propertiesOf(action)});
        if (QMenu *submenu = action->menu())
            entries.append(entriesOf(submenu));
    }
    return entries;
}

// Both tables are cleared together, but m_nextID runs on: after IDs 1 to 8 the new menu starts at
// 9, so a late click on old entry 3 finds nothing instead of hitting a new one. Parent 0 in the
// signal stands for the whole menu.
void QVStatusNotifierItem::menuChanged()
{
    m_ids.clear();
    m_actions.clear();
    ++m_revision;
    Q_EMIT LayoutUpdated(m_revision, 0);
}
