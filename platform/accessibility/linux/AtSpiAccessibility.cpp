/*
 * Answers questions about other applications' interface elements by blocking D-Bus calls on the
 * accessibility bus, and takes the active window, raw input, pointer and window activation from
 * X11 helpers. The ask methods go through property() or call(), which fetches the connection from
 * bus(), and then check the D-Bus type of the reply before reading it. An unusable answer becomes
 * an empty result, and a timeout is also recorded in the caller's Question, which loops consult to
 * stop asking a hung application. The enabled switch is read and written over the session bus
 * instead, so it needs no connection to the accessibility bus.
 */
#include "AtSpiAccessibility.h"

#include "AtSpiReplies.h"
#include "FileManagerView.h"

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QHash>
#include <QPointer>
#include <x11/X11InputPoster.h>
#include <x11/X11RawInput.h>
#include <x11/X11WindowActivation.h>
#include <x11/X11WindowTitles.h>

#include <atomic>

namespace qova {

namespace {

// fetch_add returns the value before the addition, so the first object is named qova-a11y-0 and
// the next qova-a11y-1. Qt keeps connections by name, and two objects with one name would share a
// connection.
std::atomic<int> s_connections {0};

const QString kA11yBus = QStringLiteral("org.a11y.Bus");
const QString kA11yBusPath = QStringLiteral("/org/a11y/bus");
const QString kStatus = QStringLiteral("org.a11y.Status");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kRegistry = QStringLiteral("org.a11y.atspi.Registry");
const QString kRegistryPath = QStringLiteral("/org/a11y/atspi/registry");
const QString kRootPath = QStringLiteral("/org/a11y/atspi/accessible/root");
const QString kAccessible = QStringLiteral("org.a11y.atspi.Accessible");
const QString kComponent = QStringLiteral("org.a11y.atspi.Component");
const QString kText = QStringLiteral("org.a11y.atspi.Text");
const QString kValue = QStringLiteral("org.a11y.atspi.Value");
// Unsigned on purpose: the C++ type decides the D-Bus type sent, and the Component methods expect
// an unsigned coordinate type after their signed coordinates.
constexpr uint kScreenCoordinates = 0;
// Connecting to the bus is asked of the desktop's own daemons, which answer at once unless the
// desktop is starting them.
constexpr int kConnectTimeoutMs = 2000;

// The events a menu watch needs: menus shown and hidden, items selected and focused.
const QStringList kMenuEvents {QStringLiteral("object:state-changed:showing"),
    QStringLiteral("object:state-changed:selected"), QStringLiteral("object:state-changed:focused"),
    QStringLiteral("focus:")};

// Tells an application that did not answer in time from one that answered with an error: only the
// first marks a Question as timed out, since a refusal costs no waiting.
bool timedOut(const QDBusMessage &reply)
{
    return reply.type() == QDBusMessage::ErrorMessage
        && (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NoReply")
            || reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.Timeout"));
}

// value(0) yields an invalid variant for a message without arguments, so callers can pass on the
// empty message of a failed call and let their type check reject it.
QVariant firstOf(const QDBusMessage &reply)
{
    return reply.arguments().value(0);
}

// Folds the role names of AT-SPI into the fewer roles used here, for example "entry" and "password
// text" both into Text. The match is exact and case-sensitive. An unlisted name gives Other, which
// is a valid answer and differs from askRole's empty result when no name came.
AccessibleRole roleForName(const QString &name)
{
    static const QHash<QString, AccessibleRole> roles {
        {QStringLiteral("application"), AccessibleRole::Application},
        {QStringLiteral("frame"), AccessibleRole::Window},
        {QStringLiteral("window"), AccessibleRole::Window},
        {QStringLiteral("dialog"), AccessibleRole::Window},
        {QStringLiteral("alert"), AccessibleRole::Window},
        {QStringLiteral("file chooser"), AccessibleRole::Window},
        {QStringLiteral("push button"), AccessibleRole::PushButton},
        {QStringLiteral("text"), AccessibleRole::Text},
        {QStringLiteral("entry"), AccessibleRole::Text},
        {QStringLiteral("password text"), AccessibleRole::Text},
        {QStringLiteral("check box"), AccessibleRole::CheckBox},
        {QStringLiteral("radio button"), AccessibleRole::RadioButton},
        {QStringLiteral("slider"), AccessibleRole::Slider},
        {QStringLiteral("menu bar"), AccessibleRole::MenuBar},
        {QStringLiteral("menu"), AccessibleRole::Menu},
        {QStringLiteral("popup menu"), AccessibleRole::Menu},
        {QStringLiteral("menu item"), AccessibleRole::MenuItem},
        {QStringLiteral("check menu item"), AccessibleRole::MenuItem},
        {QStringLiteral("radio menu item"), AccessibleRole::MenuItem},
        {QStringLiteral("tearoff menu item"), AccessibleRole::MenuItem},
        {QStringLiteral("table row"), AccessibleRole::TableRow},
        {QStringLiteral("table cell"), AccessibleRole::TableCell},
        {QStringLiteral("list item"), AccessibleRole::ListItem},
        {QStringLiteral("tree item"), AccessibleRole::TreeItem},
        {QStringLiteral("list"), AccessibleRole::ItemView},
        {QStringLiteral("list box"), AccessibleRole::ItemView},
        {QStringLiteral("table"), AccessibleRole::ItemView},
        {QStringLiteral("tree"), AccessibleRole::ItemView},
        {QStringLiteral("tree table"), AccessibleRole::ItemView},
    };
    return roles.value(name, AccessibleRole::Other);
}

// The events of one application: registered with the registry while the watch lives, read from
// the signals its elements send.
class AtSpiEventWatch : public AccessibleEventWatch
{
    Q_OBJECT
public:
    // Blocks while the registry is asked for each event, up to kConnectTimeoutMs per call: four
    // events that go unanswered hold the caller for about 8 seconds. The application's signals are
    // connected afterwards.
    AtSpiEventWatch(QDBusConnection bus, AccessibleApplication application)
        : m_bus(std::move(bus))
        , m_application(std::move(application))
    {
        for (const QString &event : kMenuEvents)
            registerEvent(event);
        // The empty path matches signals from every object of the application, as each element
        // sends from its own path. The service name keeps other applications' events out.
        m_bus.connect(m_application.ref.service, QString(), QStringLiteral("org.a11y.atspi.Event.Object"),
            QStringLiteral("StateChanged"), this, SLOT(stateChanged(QDBusMessage)));
        m_bus.connect(m_application.ref.service, QString(), QStringLiteral("org.a11y.atspi.Event.Focus"),
            QStringLiteral("Focus"), this, SLOT(focus(QDBusMessage)));
        // The bus daemon itself announces when a name loses its owner, so the end of the
        // application is noticed even if it crashed without a word.
        m_bus.connect(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameOwnerChanged"), this,
            SLOT(nameOwnerChanged(QString, QString, QString)));
    }
    ~AtSpiEventWatch() override
    {
        // The arguments must repeat those of the constructor's connect calls, because Qt finds the
        // connection to remove by comparing them.
        m_bus.disconnect(m_application.ref.service, QString(), QStringLiteral("org.a11y.atspi.Event.Object"),
            QStringLiteral("StateChanged"), this, SLOT(stateChanged(QDBusMessage)));
        m_bus.disconnect(m_application.ref.service, QString(), QStringLiteral("org.a11y.atspi.Event.Focus"),
            QStringLiteral("Focus"), this, SLOT(focus(QDBusMessage)));
        m_bus.disconnect(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameOwnerChanged"), this,
            SLOT(nameOwnerChanged(QString, QString, QString)));
        // Applications stop sending what nobody listens to any more.
        for (const QString &event : kMenuEvents) {
            // Sent without waiting for a reply, so that destroying a watch does not hang on a slow
            // registry. One deregistration goes out for each event the constructor registered.
            QDBusMessage message = QDBusMessage::createMethodCall(
                kRegistry, kRegistryPath, QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("DeregisterEvent"));
            message << event;
            m_bus.call(message, QDBus::NoBlock);
        }
    }

private Q_SLOTS:
    // Takes the whole message because the sender's service and path, which identify the element,
    // are not among the signal's arguments. The arguments give the state's name and its new value:
    // "showing" with 1 is reported as showing turned on, with 0 as turned off.
    void stateChanged(const QDBusMessage &message)
    {
        const QVariantList arguments = message.arguments();
        if (arguments.size() < 2 || arguments.at(0).metaType() != QMetaType::fromType<QString>()
            || arguments.at(1).metaType() != QMetaType::fromType<int>())
            return; // a malformed event is no event
        Q_EMIT event({{message.service(), message.path()}, arguments.at(0).toString(), arguments.at(1).toInt() != 0});
    }
    // This signal only says that an element gained the focus, so it is reported in the form of a
    // "focused" state turned on. An application that sends both kinds of signal causes two events
    // for one change of focus.
    void focus(const QDBusMessage &message)
    {
        Q_EMIT event({{message.service(), message.path()}, QStringLiteral("focused"), true});
    }
    // The daemon reports every name on the bus here. An empty new owner means that the name was
    // given up; a name that is new or changes hands has a non-empty one and is passed over.
    void nameOwnerChanged(const QString &name, const QString &, const QString &newOwner)
    {
        if (name == m_application.ref.service && newOwner.isEmpty())
            Q_EMIT applicationGone();
    }

private:
    void registerEvent(const QString &event)
    {
        QDBusMessage message = QDBusMessage::createMethodCall(
            kRegistry, kRegistryPath, QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("RegisterEvent"));
        message << event << QStringList() << QString();
        // Waits for the reply because the error name decides whether the shorter form of the call
        // must be tried.
        const QDBusMessage reply = m_bus.call(message, QDBus::Block, kConnectTimeoutMs);
        if (reply.type() == QDBusMessage::ErrorMessage
            && reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.InvalidArgs")) {
            // Registries before 2.46 take the event alone.
            QDBusMessage older = QDBusMessage::createMethodCall(
                kRegistry, kRegistryPath, QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("RegisterEvent"));
            older << event;
            m_bus.call(older, QDBus::Block, kConnectTimeoutMs);
        } else if (reply.type() == QDBusMessage::ErrorMessage) {
            // A refusal is logged and the watch goes on: the remaining events can still be
            // registered, and signals that arrive are delivered all the same.
            qCInfo(lcQovaAccessibility, "AtSpiAccessibility: the registry refused the event %s: %s", qPrintable(event),
                qPrintable(reply.errorMessage()));
        }
    }

    // A handle of its own to the shared connection. Qt keeps the connection open until the last
    // handle is gone, so the destructor can still send through it.
    QDBusConnection m_bus;
    AccessibleApplication m_application;
};

// Hands the X server's key and button changes on as RawInputWatch signals by connecting signal to
// signal. m_input is public so that watchRawInput() can check whether watching began before it
// gives the watch out.
class X11RawInputWatch : public RawInputWatch
{
public:
    X11RawInputWatch()
        : m_input(QByteArray(), this)
    {
        connect(&m_input, &X11RawInput::keyChanged, this, &RawInputWatch::keyChanged);
        connect(&m_input, &X11RawInput::buttonChanged, this, &RawInputWatch::buttonChanged);
    }
    void catchUp() override { m_input.catchUp(); }
    X11RawInput m_input;
};

} // namespace

// Does not touch any bus yet; bus() connects at the first question. The connection name chosen
// here stays the same across reconnections.
AtSpiAccessibility::AtSpiAccessibility()
    : m_busName(QStringLiteral("qova-a11y-%1").arg(s_connections.fetch_add(1)))
    , m_pointer(std::make_unique<X11InputPoster>())
    , m_windows(std::make_unique<X11WindowTitles>())
{
}

AtSpiAccessibility::~AtSpiAccessibility()
{
    // m_bus is set only after a connection succeeded, and bus() removes the name of a failed
    // attempt itself, so without m_bus there is no name to remove.
    if (m_bus)
        QDBusConnection::disconnectFromBus(m_busName);
}

// Returns the live connection or makes a new one, so a lost bus is retried at the next question.
// The pointer belongs to this object and is valid only until a later call finds the connection
// lost and replaces it; do not store it.
QDBusConnection *AtSpiAccessibility::bus()
{
    if (m_bus && m_bus->isConnected())
        return m_bus.get();
    if (m_bus) {
        m_bus.reset();
        // The old name must be removed before connecting again: connectToBus() returns the
        // existing connection for a name it already knows, which here would be the dead one.
        QDBusConnection::disconnectFromBus(m_busName);
    }
    // Without an address the bus library would launch a daemon of its own that outlives us.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") || !QDBusConnection::sessionBus().isConnected())
        return nullptr;
    const QDBusMessage reply = QDBusConnection::sessionBus().call(
        QDBusMessage::createMethodCall(kA11yBus, kA11yBusPath, kA11yBus, QStringLiteral("GetAddress")), QDBus::Block,
        kConnectTimeoutMs);
    const QString address = firstOf(reply).toString();
    // Both checks are needed: an error reply can carry its message as the first argument, which
    // would otherwise pass for an address.
    if (reply.type() != QDBusMessage::ReplyMessage || address.isEmpty()) {
        qCInfo(lcQovaAccessibility, "AtSpiAccessibility: the session has no accessibility bus: %s",
            qPrintable(reply.errorMessage()));
        return nullptr;
    }
    // Held locally until it proves to be connected, so that m_bus never holds a connection that
    // failed to open.
    auto connection = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, m_busName));
    if (!connection->isConnected()) {
        qCInfo(lcQovaAccessibility, "AtSpiAccessibility: cannot reach the accessibility bus: %s",
            qPrintable(connection->lastError().message()));
        // Frees the name of the failed attempt, or the next try would get this same connection
        // back.
        QDBusConnection::disconnectFromBus(m_busName);
        return nullptr;
    }
    m_bus = std::move(connection);
    return m_bus.get();
}

// Blocks for at most the question's timeout, apart from the time bus() may need to connect. It
// sets timedOut but never clears it, and does not look at it before asking: a caller that asks
// repeatedly has to stop by itself.
QDBusMessage AtSpiAccessibility::call(Question &question, const AccessibleRef &element, const QString &interface,
    const QString &method, const QVariantList &arguments)
{
    QDBusConnection *connection = bus();
    if (!connection)
        return {};
    QDBusMessage message = QDBusMessage::createMethodCall(element.service, element.path, interface, method);
    message.setArguments(arguments);
    const QDBusMessage reply = connection->call(message, QDBus::Block, question.timeoutMs);
    if (timedOut(reply))
        question.timedOut = true;
    return reply.type() == QDBusMessage::ReplyMessage ? reply : QDBusMessage();
}

QVariant AtSpiAccessibility::property(
    Question &question, const AccessibleRef &element, const QString &interface, const QString &name)
{
    const QDBusMessage reply = call(question, element, kProperties, QStringLiteral("Get"), {interface, name});
    const QVariant value = firstOf(reply);
    // Get wraps the property's value in a D-Bus variant. Anything else, including the empty
    // message of a failed call, ends here as an invalid variant.
    if (value.metaType() != QMetaType::fromType<QDBusVariant>())
        return {};
    return value.value<QDBusVariant>().variant();
}

// Three outcomes: on, off, or nothing when the session bus is absent or gives no usable answer.
// Callers should not take nothing for off.
std::optional<bool> AtSpiAccessibility::isEnabled()
{
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") || !QDBusConnection::sessionBus().isConnected())
        return std::nullopt;
    QDBusMessage message = QDBusMessage::createMethodCall(kA11yBus, kA11yBusPath, kProperties, QStringLiteral("Get"));
    message << kStatus << QStringLiteral("IsEnabled");
    const QDBusMessage reply = QDBusConnection::sessionBus().call(message, QDBus::Block, kConnectTimeoutMs);
    const QVariant value = firstOf(reply);
    if (reply.type() != QDBusMessage::ReplyMessage || value.metaType() != QMetaType::fromType<QDBusVariant>())
        return std::nullopt;
    const QVariant enabled = value.value<QDBusVariant>().variant();
    // Checked because toBool() would turn a value of another type into a plausible true or false.
    if (enabled.metaType() != QMetaType::fromType<bool>())
        return std::nullopt;
    return enabled.toBool();
}

bool AtSpiAccessibility::setEnabled(bool on)
{
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") || !QDBusConnection::sessionBus().isConnected())
        return false;
    QDBusMessage message = QDBusMessage::createMethodCall(kA11yBus, kA11yBusPath, kProperties, QStringLiteral("Set"));
    // Set takes the value as a D-Bus variant, so the bool is wrapped; a bare bool would give the
    // call a different signature.
    message << kStatus << QStringLiteral("IsEnabled") << QVariant::fromValue(QDBusVariant(on));
    const QDBusMessage reply = QDBusConnection::sessionBus().call(message, QDBus::Block, kConnectTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        qCInfo(lcQovaAccessibility, "AtSpiAccessibility: the desktop's accessibility could not be turned %s: %s",
            on ? "on" : "off", qPrintable(reply.errorMessage()));
        return false;
    }
    return true;
}

QList<AccessibleApplication> AtSpiAccessibility::askApplications(Question &question)
{
    QList<AccessibleApplication> applications;
    // Applications are the children of the registry's root element. A timeout here marks the
    // caller's question, as without the registry there is no list.
    const auto refs
        = atSpiRefsOf(firstOf(call(question, {kRegistry, kRootPath}, kAccessible, QStringLiteral("GetChildren"))));
    // Fetched again because the loop asks the daemon directly, and the connection may have been
    // lost during the call above.
    QDBusConnection *connection = bus();
    if (!refs || !connection)
        return applications;
    for (const AccessibleRef &ref : *refs) {
        if (ref.isNull())
            continue;
        AccessibleApplication application {ref, {}, 0};
        // A hung application is still listed, by its bus name alone.
        Question own {question.timeoutMs};
        // Asked under a question of its own, so one hung application does not mark the whole
        // listing as timed out. It costs one timeout and leaves the name empty.
        application.name = property(own, ref, kAccessible, QStringLiteral("Name")).toString();
        QDBusMessage pid = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
            QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus"),
            QStringLiteral("GetConnectionUnixProcessID"));
        pid << ref.service;
        // The bus daemon answers this, not the application, so the process is found even for an
        // application that hangs. Without a reply the pid stays 0.
        const QDBusMessage reply = connection->call(pid, QDBus::Block, question.timeoutMs);
        if (reply.type() == QDBusMessage::ReplyMessage)
            application.pid = qint64(firstOf(reply).toUInt());
        applications.append(application);
    }
    return applications;
}

QList<std::pair<AccessibleRef, AccessibleStates>> AtSpiAccessibility::windowsOf(
    Question &question, const AccessibleRef &application)
{
    QList<std::pair<AccessibleRef, AccessibleStates>> windows;
    const auto refs = atSpiRefsOf(firstOf(call(question, application, kAccessible, QStringLiteral("GetChildren"))));
    if (!refs)
        return windows;
    for (const AccessibleRef &window : *refs) {
        // After the first timeout the remaining windows are skipped unasked, so a hung application
        // costs one timeout and not one per window. The list may then be partial, which timedOut
        // tells.
        if (window.isNull() || question.timedOut)
            continue;
        if (const auto states = askStates(question, window))
            windows.append({window, *states});
    }
    return windows;
}

// Joins two sources by process: the X server names the active window's pid, and the application
// with that pid is looked up on the accessibility bus. The result fills up in steps, so a pid
// without an application means that the process publishes nothing there.
FrontApplication AtSpiAccessibility::askFrontApplication(Question &question)
{
    FrontApplication front;
    const auto active = m_windows->activeWindow();
    if (!active || active->pid <= 0)
        return front;
    front.pid = active->pid;
    for (const AccessibleApplication &application : askApplications(question)) {
        if (application.pid == front.pid) {
            front.application = application.ref;
            break;
        }
    }
    if (front.application.isNull())
        return front;
    Question own {question.timeoutMs};
    for (const auto &[window, states] : windowsOf(own, front.application)) {
        if (states.has(AccessibleState::Active)) {
            front.activeWindow = window;
            break;
        }
    }
    // Only the front application's own silence counts: this replaces the mark from the listing
    // with the outcome of asking its windows.
    question.timedOut = own.timedOut;
    return front;
}

AccessibleRef AtSpiAccessibility::askWindowAtPoint(
    Question &question, const AccessibleRef &application, const QPoint &screen)
{
    // The active window is on top of the application's others; among the rest the first shown
    // one that holds the point stands for the one on top.
    AccessibleRef found;
    for (const auto &[window, states] : windowsOf(question, application)) {
        if (!states.has(AccessibleState::Showing) && !states.has(AccessibleState::Active))
            continue;
        const auto rect = askExtents(question, window);
        if (!rect || !rect->contains(screen))
            continue;
        // Returned at once, even if an earlier window that also holds the point was already noted
        // in found.
        if (states.has(AccessibleState::Active))
            return window;
        if (found.isNull())
            found = window;
    }
    return found;
}

// A failure has no sign of its own in the returned reference; a timeout shows only in the
// question.
AccessibleRef AtSpiAccessibility::askChildAtPoint(
    Question &question, const AccessibleRef &element, const QPoint &screen)
{
    return atSpiRefOf(firstOf(call(question, element, kComponent, QStringLiteral("GetAccessibleAtPoint"),
        {screen.x(), screen.y(), kScreenCoordinates})));
}

std::optional<AccessibleRole> AtSpiAccessibility::askRole(Question &question, const AccessibleRef &element)
{
    const QVariant name = firstOf(call(question, element, kAccessible, QStringLiteral("GetRoleName")));
    if (name.metaType() != QMetaType::fromType<QString>())
        return std::nullopt;
    return roleForName(name.toString());
}

// An empty string is an answer, that of an element without a name; nothing means that the name
// could not be read.
std::optional<QString> AtSpiAccessibility::askName(Question &question, const AccessibleRef &element)
{
    const QVariant name = property(question, element, kAccessible, QStringLiteral("Name"));
    if (name.metaType() != QMetaType::fromType<QString>())
        return std::nullopt;
    return name.toString();
}

std::optional<AccessibleStates> AtSpiAccessibility::askStates(Question &question, const AccessibleRef &element)
{
    const auto argument
        = atSpiArgument(firstOf(call(question, element, kAccessible, QStringLiteral("GetState"))), "au");
    if (!argument)
        return std::nullopt;
    QList<uint> words;
    *argument >> words;
    AccessibleStates states;
    // The state set comes as 32-bit words, low word first, so state 33 is bit 1 of the second
    // word. The cast must precede the shift, as shifting a 32-bit value by 32 is undefined. Words
    // beyond the second do not fit and are ignored.
    for (int i = 0; i < words.size() && i < 2; ++i)
        states.bits |= quint64(words.at(i)) << (32 * i);
    return states;
}

std::optional<AccessibleValue> AtSpiAccessibility::askValue(Question &question, const AccessibleRef &element)
{
    // One property at a time: not every toolkit answers GetAll.
    auto number = [&](const QString &name) -> std::optional<double> {
        // After a timeout the other properties are not asked: with a timeout of 500 ms a hung
        // application costs 500 ms, not 1500.
        if (question.timedOut)
            return std::nullopt;
        const QVariant v = property(question, element, kValue, name);
        if (v.metaType() != QMetaType::fromType<double>())
            return std::nullopt;
        return v.toDouble();
    };
    const auto current = number(QStringLiteral("CurrentValue"));
    const auto minimum = number(QStringLiteral("MinimumValue"));
    const auto maximum = number(QStringLiteral("MaximumValue"));
    // A value without its range is of no use for placing it, so one missing number discards all
    // three.
    if (!current || !minimum || !maximum)
        return std::nullopt;
    return AccessibleValue {*current, *minimum, *maximum};
}

std::optional<QString> AtSpiAccessibility::askText(Question &question, const AccessibleRef &element)
{
    // The end offset -1 asks for the text up to its end.
    const QVariant text = firstOf(call(question, element, kText, QStringLiteral("GetText"), {0, -1}));
    if (text.metaType() != QMetaType::fromType<QString>())
        return std::nullopt;
    return text.toString();
}

std::optional<QRect> AtSpiAccessibility::askExtents(Question &question, const AccessibleRef &element)
{
    const auto argument = atSpiArgument(
        firstOf(call(question, element, kComponent, QStringLiteral("GetExtents"), {kScreenCoordinates})), "(iiii)");
    if (!argument)
        return std::nullopt;
    int x = 0, y = 0, width = 0, height = 0;
    argument->beginStructure();
    *argument >> x >> y >> width >> height;
    argument->endStructure();
    // Negative sizes are rejected, but zero passes: such a rectangle contains no point, so
    // askWindowAtPoint() skips its window.
    if (width < 0 || height < 0)
        return std::nullopt;
    return QRect(x, y, width, height);
}

AccessibleRef AtSpiAccessibility::askParent(Question &question, const AccessibleRef &element)
{
    return atSpiRefOf(property(question, element, kAccessible, QStringLiteral("Parent")));
}

std::optional<QList<AccessibleRef>> AtSpiAccessibility::askChildren(Question &question, const AccessibleRef &element)
{
    return atSpiRefsOf(firstOf(call(question, element, kAccessible, QStringLiteral("GetChildren"))));
}

std::optional<int> AtSpiAccessibility::askIndexInParent(Question &question, const AccessibleRef &element)
{
    const QVariant index = firstOf(call(question, element, kAccessible, QStringLiteral("GetIndexInParent")));
    // The type check keeps a failed call from reading as index 0, the first child. The number
    // itself is passed on unchecked, negative ones included.
    if (index.metaType() != QMetaType::fromType<int>())
        return std::nullopt;
    return index.toInt();
}

// Null when there is no bus or the application has no reference. The caller owns the watch, and
// destroying it ends the registration.
std::unique_ptr<AccessibleEventWatch> AtSpiAccessibility::watchEvents(const AccessibleApplication &application)
{
    QDBusConnection *connection = bus();
    if (!connection || application.ref.isNull())
        return nullptr;
    return std::make_unique<AtSpiEventWatch>(*connection, application);
}

std::unique_ptr<RawInputWatch> AtSpiAccessibility::watchRawInput()
{
    auto watch = std::make_unique<X11RawInputWatch>();
    // Whether watching works is known only once the X11 object exists, so the watch is built first
    // and dropped again on failure.
    if (!watch->m_input.isWatching()) {
        qCInfo(lcQovaAccessibility, "AtSpiAccessibility: the desktop's keys and buttons cannot be watched: %s",
            qPrintable(watch->m_input.error()));
        return nullptr;
    }
    return watch;
}

Qt::KeyboardModifiers AtSpiAccessibility::heldModifiers()
{
    // When the X server does not tell, this reads as no modifier held; the caller cannot
    // distinguish the two.
    return m_pointer->heldModifiers().value_or(Qt::NoModifier);
}

std::optional<QPoint> AtSpiAccessibility::pointerLocation()
{
    return m_pointer->pointerLocation();
}

bool AtSpiAccessibility::activateApplication(qint64 pid)
{
    QString error;
    if (X11WindowActivation::activateWindowOfProcess(pid, &error))
        return true;
    qCInfo(lcQovaAccessibility, "AtSpiAccessibility: %s", qPrintable(error));
    return false;
}

} // namespace qova

#include "AtSpiAccessibility.moc"
