// The file manager reader against a stand-in application on a private session bus that also plays
// the accessibility bus: its view names entries that would lead out of the folder, and some of its
// elements answer with values of the wrong D-Bus types. Only the folder's own entries come back.
#include "support/TempDir.h"

#include <AtSpiFileManager.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

namespace {

// An element's address on the bus: the connection that serves it and the object path there.
struct Ref
{
    QString service;
    QDBusObjectPath path;
};

// Writes the two fields as one structure; the reading operator below must take them in the same
// order.
QDBusArgument &operator<<(QDBusArgument &argument, const Ref &ref)
{
    argument.beginStructure();
    argument << ref.service << ref.path;
    argument.endStructure();
    return argument;
}
const QDBusArgument &operator>>(const QDBusArgument &argument, Ref &ref)
{
    argument.beginStructure();
    argument >> ref.service >> ref.path;
    argument.endStructure();
    return argument;
}

} // namespace

// The macro specializes a Qt template and has to stand at global scope, which is why the unnamed
// namespace is closed and opened again around it.
Q_DECLARE_METATYPE(Ref)

namespace {

// State numbers are bit positions in the first 32-bit word of a GetState answer.
constexpr uint kActive = 1U << 1;
constexpr uint kEditable = 1U << 7;
constexpr uint kShowing = 1U << 25;

// The registry and one application: a window with a location entry, a list of entries with a
// selection, and an element whose every answer has the wrong type.
class StandIn : public QDBusVirtualObject
{
public:
    explicit StandIn(QString folder)
        : m_folder(std::move(folder))
    {
    }
    QString introspect(const QString &) const override { return {}; }
    // Each branch only fills in the answer, and one reply is sent at the end. The order of the
    // branches matters: /st/bad is tested before the ordinary members, so it gives wrong types for
    // all of them.
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        const QString path = message.path();
        const QString member = message.member();
        // References carry this connection's unique name, so every element the tree names leads
        // back to this object.
        const QString me = connection.baseService();
        auto ref = [&](const QString &object) {
            return Ref {me, QDBusObjectPath(object)};
        };
        auto refs = [&](const QStringList &objects) {
            QList<Ref> list;
            for (const QString &object : objects)
                list.append(ref(object));
            return QVariant::fromValue(list);
        };
        // The two lists go together by index: /st/e0 is ok.txt, /st/e1 is ../escape.txt, /st/e2 is
        // sub/x.txt and /st/e3 is other.txt.
        const QStringList entries {"/st/e0", "/st/e1", "/st/e2", "/st/e3"};
        const QStringList names {"ok.txt", "../escape.txt", "sub/x.txt", "other.txt"};
        QVariant answer;
        if (member == QLatin1String("GetAddress")) {
            answer = QString::fromLocal8Bit(qgetenv("DBUS_SESSION_BUS_ADDRESS"));
        } else if (path == QLatin1String("/st/bad")) {
            // Every answer of the wrong type.
            answer = member == QLatin1String("GetChildren") ? QVariant(QStringLiteral("garbage")) : QVariant(42);
        } else if (member == QLatin1String("GetChildren")) {
            // The tree is root, app, frame, then bad, entry and view, with the four entries below
            // the view. The broken element stands before its useful siblings, so a reader going in
            // order has to get past it to find the folder and the list.
            if (path == QLatin1String("/org/a11y/atspi/accessible/root"))
                answer = refs({"/st/app"});
            else if (path == QLatin1String("/st/app"))
                answer = refs({"/st/frame"});
            else if (path == QLatin1String("/st/frame"))
                answer = refs({"/st/bad", "/st/entry", "/st/view"});
            else if (path == QLatin1String("/st/view"))
                answer = refs(entries);
            else
                answer = refs({});
        } else if (member == QLatin1String("GetRoleName")) {
            // Whatever is not named here, the entries included, is a list item.
            answer = path == QLatin1String("/st/frame") ? QStringLiteral("frame")
                : path == QLatin1String("/st/entry")    ? QStringLiteral("text")
                : path == QLatin1String("/st/view")     ? QStringLiteral("list")
                                                        : QStringLiteral("list item");
        } else if (member == QLatin1String("GetInterfaces")) {
            QStringList interfaces {"org.a11y.atspi.Accessible"};
            if (path == QLatin1String("/st/entry"))
                interfaces << "org.a11y.atspi.Text";
            if (path == QLatin1String("/st/view"))
                interfaces << "org.a11y.atspi.Selection";
            answer = interfaces;
        } else if (member == QLatin1String("GetState")) {
            // Everything is showing. The frame adds bit 1 and the entry bit 7, so the entry's
            // first word is 33554432 + 128 = 33554560.
            uint state = kShowing;
            if (path == QLatin1String("/st/frame"))
                state |= kActive;
            if (path == QLatin1String("/st/entry"))
                state |= kEditable;
            // A state set is 64 bits sent as two 32-bit words, low word first; the bits used here
            // all fit in the first.
            answer = QVariant::fromValue(QList<uint> {state, 0});
        } else if (member == QLatin1String("GetText")) {
            // The whole folder path, whatever range was asked for; this text is how the test tells
            // the reader which folder is shown.
            answer = m_folder;
        } else if (member == QLatin1String("Get")) {
            // The standard Get call passes the interface first and the property second.
            const QString property = message.arguments().value(1).toString();
            QVariant value;
            // For an object that is no entry, indexOf gives -1 and value(-1) an empty name.
            if (property == QLatin1String("Name"))
                value = names.value(entries.indexOf(path));
            else if (property == QLatin1String("NSelectedChildren"))
                value = 3;
            // Get returns its value inside a D-Bus variant, so the plain value needs this wrapper.
            answer = QVariant::fromValue(QDBusVariant(value));
        } else if (member == QLatin1String("GetSelectedChild")) {
            // With three selected children, indexes 0 to 2 give ok.txt, ../escape.txt and
            // sub/x.txt; other.txt is in the view but not selected. An index outside the list
            // gives an empty path.
            answer = QVariant::fromValue(ref(entries.value(message.arguments().value(0).toInt())));
        } else {
            return false;
        }
        connection.send(message.createReply(answer));
        return true;
    }

private:
    QString m_folder;
};

// The stand-in on a connection and thread of its own, as a separate program would be.
class Desktop
{
public:
    explicit Desktop(const QString &folder)
    {
        m_context.moveToThread(&m_thread);
        m_thread.start();
        QMetaObject::invokeMethod(
            &m_context,
            [this, folder] {
                m_standIn = std::make_unique<StandIn>(folder);
                m_bus = std::make_unique<QDBusConnection>(
                    QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("a11y-stand-in")));
                // SubPath lets "/st" stand for all the application's elements and the accessible
                // path for the registry's root.
                for (const char *path : {"/org/a11y/bus", "/org/a11y/atspi/accessible", "/st"})
                    m_bus->registerVirtualObject(QString::fromLatin1(path), m_standIn.get(), QDBusConnection::SubPath);
                m_owned = m_bus->registerService(QStringLiteral("org.a11y.Bus"))
                    && m_bus->registerService(QStringLiteral("org.a11y.atspi.Registry"));
            },
            Qt::BlockingQueuedConnection);
    }
    ~Desktop()
    {
        QMetaObject::invokeMethod(
            &m_context,
            [this] {
                m_bus->unregisterService(QStringLiteral("org.a11y.Bus"));
                m_bus->unregisterService(QStringLiteral("org.a11y.atspi.Registry"));
                m_bus.reset();
                m_standIn.reset();
                QDBusConnection::disconnectFromBus(QStringLiteral("a11y-stand-in"));
            },
            Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    bool owned() const { return m_owned; }

private:
    std::unique_ptr<StandIn> m_standIn;
    QThread m_thread;
    QObject m_context;
    std::unique_ptr<QDBusConnection> m_bus;
    bool m_owned = false;
};

TEST(HostileTree, OnlyTheFoldersOwnEntriesComeBackAndWrongTypesAreIgnored)
{
    // The types must be known to Qt D-Bus before the first reference is marshalled, so this comes
    // before the Desktop and its thread. The list needs a registration of its own, since
    // GetChildren answers with an array of references.
    qRegisterMetaType<Ref>();
    qDBusRegisterMetaType<Ref>();
    qDBusRegisterMetaType<QList<Ref>>();
    qova::test::TempDir dir;
    const QString folder = dir.path(QStringLiteral("shown"));
    dir.writeFile(QStringLiteral("shown/ok.txt"), "ok\n");
    dir.writeFile(QStringLiteral("shown/other.txt"), "other\n");
    // This file really exists beside the folder, so shown/../escape.txt would resolve. It can be
    // missing from the result only because the name was refused, not because the file was not
    // found.
    dir.writeFile(QStringLiteral("escape.txt"), "outside\n");
    Desktop desktop(folder);
    ASSERT_TRUE(desktop.owned());

    QString error;
    const auto view = qova::AtSpiFileManager::viewOfWindow(QCoreApplication::applicationPid(), QString(), &error);
    ASSERT_TRUE(view) << qPrintable(error);
    EXPECT_EQ(view->folder, folder);
    // Of the three selected names only ok.txt stays in the folder: ../escape.txt climbs out of it
    // and sub/x.txt names something deeper. The unselected other.txt must not appear either.
    EXPECT_EQ(view->selectedPaths, QStringList {folder + QStringLiteral("/ok.txt")});
}

// Without a Desktop nobody in this test owns org.a11y.Bus. The reader must return nothing and also
// fill in the error text.
TEST(HostileTree, NoAccessibilityBusSaysSo)
{
    QString error;
    EXPECT_FALSE(qova::AtSpiFileManager::viewOfWindow(QCoreApplication::applicationPid(), QString(), &error));
    EXPECT_TRUE(error.contains(QLatin1String("no accessibility bus"))) << qPrintable(error);
}

} // namespace
