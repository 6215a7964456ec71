#include "AtSpiFileManager.h"

#include "AtSpiReplies.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <atomic>

namespace qova {

namespace {

std::atomic<int> s_connections {0};

const QString kAccessible = QStringLiteral("org.a11y.atspi.Accessible");
const QString kSelection = QStringLiteral("org.a11y.atspi.Selection");
const QString kTable = QStringLiteral("org.a11y.atspi.Table");
const QString kText = QStringLiteral("org.a11y.atspi.Text");

// The states of the accessible state set this reader looks at (bits of a two-word set).
constexpr int kStateActive = 1;
constexpr int kStateEditable = 7;
constexpr int kStateShowing = 25;

// How many elements of a window are looked at, and how many entries of a view are sampled to
// tell whether it lists the folder: bounds for an application that publishes a huge tree.
constexpr int kMaxElements = 4000;
constexpr int kSampledEntries = 20;
// How deep the walk looks into a hidden part of a window.
constexpr int kHiddenDepth = 3;
// The whole reading of a window, in replies' timeouts.
constexpr int kBudgetInTimeouts = 4;

QDBusMessage busCall(const QString &method, const QString &name)
{
    QDBusMessage message = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
        QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus"), method);
    message << name;
    return message;
}

using Ref = AccessibleRef;

// One element of the tree as the walk keeps it.
struct Element
{
    Ref ref;
    QString role;
    QStringList interfaces;
    quint64 states = 0;
    bool has(const QString &interface) const { return interfaces.contains(interface); }
    bool hasState(int state) const { return (states >> state) & 1U; }
};

class Reader
{
public:
    explicit Reader(int timeoutMs)
        : m_timeout(timeoutMs)
        , m_deadline(qint64(timeoutMs) * kBudgetInTimeouts)
        , m_name(QStringLiteral("qova-a11y-files-%1").arg(s_connections.fetch_add(1)))
    {
    }
    ~Reader()
    {
        if (m_connected)
            QDBusConnection::disconnectFromBus(m_name);
    }

    bool connect(QString *error)
    {
        // Without an address the bus library would launch a daemon of its own that outlives us.
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
            *error = QStringLiteral("no session bus");
            return false;
        }
        QDBusConnection session = QDBusConnection::sessionBus();
        if (!session.isConnected()) {
            *error = QStringLiteral("no session bus");
            return false;
        }
        // Only a running accessibility bus counts: starting one is the desktop's decision.
        const QDBusMessage running = session.call(
            busCall(QStringLiteral("NameHasOwner"), QStringLiteral("org.a11y.Bus")), QDBus::Block, m_timeout);
        if (running.type() != QDBusMessage::ReplyMessage || !running.arguments().value(0).toBool()) {
            *error = QStringLiteral("the session has no accessibility bus");
            return false;
        }
        const QDBusMessage reply = session.call(
            QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")),
            QDBus::Block, m_timeout);
        const QString address = reply.arguments().value(0).toString();
        if (reply.type() != QDBusMessage::ReplyMessage || address.isEmpty()) {
            *error = QStringLiteral("the accessibility bus has no address: %1").arg(reply.errorMessage());
            return false;
        }
        m_bus = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, m_name));
        m_connected = true;
        if (!m_bus->isConnected()) {
            *error = QStringLiteral("cannot reach the accessibility bus: %1").arg(m_bus->lastError().message());
            return false;
        }
        return true;
    }

    // An application that stops answering midway costs at most the reader's whole budget.
    QDBusMessage call(const Ref &ref, const QString &interface, const QString &method, const QVariantList &args = {})
    {
        if (m_deadline.hasExpired())
            return QDBusMessage();
        QDBusMessage message = QDBusMessage::createMethodCall(ref.service, ref.path, interface, method);
        message.setArguments(args);
        const QDBusMessage reply = m_bus->call(message, QDBus::Block, m_timeout);
        return reply.type() == QDBusMessage::ReplyMessage ? reply : QDBusMessage();
    }
    QVariant property(const Ref &ref, const QString &interface, const QString &name)
    {
        const QDBusMessage reply
            = call(ref, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"), {interface, name});
        return reply.arguments().value(0).value<QDBusVariant>().variant();
    }

    // The reply's first value when it has the D-Bus type wanted: an application that answers
    // with something else is ignored, never read as what it is not.
    static std::optional<QDBusArgument> argumentOf(const QDBusMessage &reply, const char *signature)
    {
        return atSpiArgument(reply.arguments().value(0), signature);
    }
    QList<Ref> refs(const QDBusMessage &reply)
    {
        return atSpiRefsOf(reply.arguments().value(0)).value_or(QList<Ref>());
    }
    Ref ref(const QDBusMessage &reply) { return atSpiRefOf(reply.arguments().value(0)); }
    QList<Ref> children(const Ref &ref) { return refs(call(ref, kAccessible, QStringLiteral("GetChildren"))); }
    QString name(const Ref &ref) { return property(ref, kAccessible, QStringLiteral("Name")).toString(); }

    Element element(const Ref &ref)
    {
        Element e;
        e.ref = ref;
        e.role = call(ref, kAccessible, QStringLiteral("GetRoleName")).arguments().value(0).toString();
        e.interfaces = call(ref, kAccessible, QStringLiteral("GetInterfaces")).arguments().value(0).toStringList();
        const QDBusMessage states = call(ref, kAccessible, QStringLiteral("GetState"));
        if (const auto argument = argumentOf(states, "au")) {
            QList<uint> words;
            *argument >> words;
            for (int i = 0; i < words.size() && i < 2; ++i)
                e.states |= quint64(words.at(i)) << (32 * i);
        }
        return e;
    }

    // The text an element shows: its name, else its text (an icon view's entries are named by
    // their text alone).
    QString shownText(const Ref &ref)
    {
        const QString own = name(ref);
        if (!own.isEmpty())
            return own;
        // Asked only of an element that has a text: toolkits complain of the others.
        if (!call(ref, kAccessible, QStringLiteral("GetInterfaces"))
                 .arguments()
                 .value(0)
                 .toStringList()
                 .contains(kText))
            return {};
        return call(ref, kText, QStringLiteral("GetText"), {0, -1}).arguments().value(0).toString();
    }
    // The text an entry of a view shows: its own, else the first among its parts (a cell that
    // draws an icon and a text is one element with the two as children).
    QString entryText(const Ref &ref)
    {
        const QString own = shownText(ref);
        if (!own.isEmpty())
            return own;
        for (const Ref &child : children(ref)) {
            const QString text = shownText(child);
            if (!text.isEmpty())
                return text;
        }
        return {};
    }

    qint64 pidOf(const QString &service)
    {
        if (m_deadline.hasExpired())
            return 0;
        const QDBusMessage reply
            = m_bus->call(busCall(QStringLiteral("GetConnectionUnixProcessID"), service), QDBus::Block, m_timeout);
        return reply.type() == QDBusMessage::ReplyMessage ? qint64(reply.arguments().value(0).toUInt()) : 0;
    }

    int m_timeout;
    QDeadlineTimer m_deadline;
    QString m_name;
    std::unique_ptr<QDBusConnection> m_bus;
    bool m_connected = false;
};

// A view of files: its entries are read by rows (a table) or as its children.
class View
{
public:
    View(Reader &reader, Element element)
        : m_reader(reader)
        , m_element(std::move(element))
    {
    }

    // How many of the first entries name items of the folder: the view that lists the folder
    // scores above the side panes, tab bars and lists of places around it.
    int score(const QString &folder)
    {
        int found = 0;
        for (const QString &name : sampledNames()) {
            const auto path = FileManagerViewText::itemPath(folder, name);
            if (path && QFileInfo::exists(*path))
                ++found;
        }
        return found;
    }

    QStringList selectedNames(const QString &folder)
    {
        QStringList names;
        if (m_element.has(kTable)) {
            const QDBusMessage rows = m_reader.call(m_element.ref, kTable, QStringLiteral("GetSelectedRows"));
            QList<int> selected;
            if (const auto argument = Reader::argumentOf(rows, "ai"))
                *argument >> selected;
            for (int row : selected)
                names.append(rowName(row, folder));
            return names;
        }
        const int count = m_reader.property(m_element.ref, kSelection, QStringLiteral("NSelectedChildren")).toInt();
        for (int i = 0; i < count; ++i) {
            const Ref child
                = m_reader.ref(m_reader.call(m_element.ref, kSelection, QStringLiteral("GetSelectedChild"), {i}));
            if (!child.isNull())
                names.append(m_reader.entryText(child));
        }
        return names;
    }

private:
    QStringList sampledNames()
    {
        QStringList names;
        if (m_element.has(kTable)) {
            const int rows = m_reader.property(m_element.ref, kTable, QStringLiteral("NRows")).toInt();
            for (int row = 0; row < rows && row < kSampledEntries; ++row)
                names.append(cellText(row, 0));
            return names;
        }
        const QList<Ref> entries = m_reader.children(m_element.ref);
        for (qsizetype i = 0; i < entries.size() && i < kSampledEntries; ++i)
            names.append(m_reader.entryText(entries.at(i)));
        return names;
    }

    QString cellText(int row, int column)
    {
        const Ref cell
            = m_reader.ref(m_reader.call(m_element.ref, kTable, QStringLiteral("GetAccessibleAt"), {row, column}));
        return cell.isNull() ? QString() : m_reader.entryText(cell);
    }

    // The row's file name: the first column whose text names an item of the folder (the name
    // column need not be the first), else the first column's text.
    QString rowName(int row, const QString &folder)
    {
        const QString first = cellText(row, 0);
        const auto firstPath = FileManagerViewText::itemPath(folder, first);
        if (firstPath && QFileInfo::exists(*firstPath))
            return first;
        const int columns = m_reader.property(m_element.ref, kTable, QStringLiteral("NColumns")).toInt();
        for (int column = 1; column < columns; ++column) {
            const QString text = cellText(row, column);
            const auto path = FileManagerViewText::itemPath(folder, text);
            if (path && QFileInfo::exists(*path))
                return text;
        }
        return first;
    }

    Reader &m_reader;
    Element m_element;
};

// Roles whose selection is not a list of items: menus, tabs and the like.
bool isViewRole(const QString &role)
{
    static const QSet<QString> notViews {QStringLiteral("menu bar"), QStringLiteral("menu"),
        QStringLiteral("popup menu"), QStringLiteral("menu item"), QStringLiteral("page tab list"),
        QStringLiteral("combo box"), QStringLiteral("tool bar"), QStringLiteral("status bar")};
    return !notViews.contains(role);
}

bool isMenuRole(const QString &role)
{
    return role == QLatin1String("menu bar") || role == QLatin1String("menu") || role == QLatin1String("popup menu");
}

} // namespace

std::optional<FileManagerView> AtSpiFileManager::viewOfWindow(
    qint64 pid, const QString &title, QString *error, int timeoutMs)
{
    QString reason;
    auto fail = [&](const QString &why) -> std::optional<FileManagerView> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    if (pid <= 0)
        return fail(QStringLiteral("the front window's process is not known"));
    Reader reader(timeoutMs);
    if (!reader.connect(&reason))
        return fail(reason);

    // The applications that publish a tree, and among them the window's process.
    const Ref root {QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/accessible/root")};
    QList<Element> windows;
    for (const Ref &application : reader.children(root)) {
        if (application.isNull() || reader.pidOf(application.service) != pid)
            continue;
        for (const Ref &window : reader.children(application))
            windows.append(reader.element(window));
    }
    if (windows.isEmpty())
        return fail(QStringLiteral("process %1 publishes no window on the accessibility bus").arg(pid));
    std::optional<Element> window;
    for (const Element &candidate : windows) {
        if (candidate.hasState(kStateActive)) {
            window = candidate;
            break;
        }
    }
    if (!window) {
        for (const Element &candidate : windows) {
            if (!title.isEmpty() && reader.name(candidate.ref) == title) {
                window = candidate;
                break;
            }
        }
    }
    if (!window && windows.size() == 1)
        window = windows.first();
    if (!window)
        return fail(QStringLiteral("none of the windows of process %1 is the front one").arg(pid));

    // One walk of the window: the texts and the views with a selection of its shown part, and
    // the editable texts a few levels into its hidden parts (a location entry hidden behind a bar
    // of folder buttons still holds the folder's path).
    struct Pending
    {
        Element element;
        int hiddenDepth = 0;
    };
    QList<Element> views;
    QStringList editableTexts;
    QStringList otherTexts;
    QStringList hiddenTexts;
    QList<Pending> pending {{*window, 0}};
    int visited = 0;
    while (!pending.isEmpty() && visited < kMaxElements) {
        const Pending item = pending.takeFirst();
        const Element &e = item.element;
        const bool hidden = item.hiddenDepth > 0;
        ++visited;
        if (isMenuRole(e.role))
            continue;
        if ((e.has(kSelection) && isViewRole(e.role)) || e.has(kTable)) {
            if (!hidden && e.has(kSelection))
                views.append(e);
            continue; // a view's entries are read through the view, never walked one by one
        }
        if (e.has(kText) && (!hidden || e.hasState(kStateEditable))) {
            const QString text
                = reader.call(e.ref, kText, QStringLiteral("GetText"), {0, -1}).arguments().value(0).toString();
            if (!text.isEmpty())
                (hidden ? hiddenTexts : e.hasState(kStateEditable) ? editableTexts : otherTexts).append(text);
        }
        if (item.hiddenDepth >= kHiddenDepth)
            continue;
        QList<Pending> next;
        for (const Ref &child : reader.children(e.ref)) {
            if (child.isNull())
                continue;
            Element c = reader.element(child);
            const int depth = c.hasState(kStateShowing) && !hidden ? 0 : item.hiddenDepth + 1;
            next.append({std::move(c), depth});
        }
        pending = next + pending; // depth first: the tree's order
    }

    std::optional<QString> folder;
    for (const QString &text : editableTexts + otherTexts + hiddenTexts) {
        if ((folder = FileManagerViewText::folderFromText(text)))
            break;
    }
    if (!folder)
        folder = FileManagerViewText::folderFromTitle(title.isEmpty() ? reader.name(window->ref) : title);
    if (!folder)
        return fail(QStringLiteral("the window \"%1\" names no folder").arg(title));

    std::optional<View> best;
    int bestScore = 0;
    for (const Element &e : views) {
        View view(reader, e);
        const int score = view.score(*folder);
        if (score > bestScore) {
            bestScore = score;
            best.emplace(view);
        }
    }
    FileManagerView result;
    result.folder = *folder;
    if (!best) {
        // An empty folder has nothing to select; otherwise the list is there but unreadable.
        if (!QDir(*folder).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot))
            return fail(QStringLiteral("the window shows %1 in a view whose items cannot be read").arg(*folder));
        return result;
    }
    for (const QString &name : best->selectedNames(*folder)) {
        if (const auto path = FileManagerViewText::itemPath(*folder, name))
            result.selectedPaths.append(*path);
        else
            qCInfo(lcQovaAccessibility, "AtSpiFileManager: a selected entry names no item of %s: \"%s\"",
                qPrintable(*folder), qPrintable(name));
    }
    return result;
}

} // namespace qova
