// Distributed notifications on a private session bus: between two processes, back to the
// posting process, and what a receiver does with foreign or malformed signals.
#include "DistributedNotificationCenter.h"
#include "BusRecorder.h"
#include "PeerPayload.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QFile>
#include <QMutex>
#include <QProcess>
#include <QTest>
#include <QThread>
#include <QXmlStreamReader>

#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

using qova::DistributedNotificationCenter;
using qova::test::differenceBetween;
using qova::test::nestedUserInfo;

namespace {

// Collects the lines logged in qova.foundation.notify while it lives.
class LogCapture
{
public:
    LogCapture()
    {
        QMutexLocker lock(&s_mutex);
        s_lines.clear();
        s_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture() { qInstallMessageHandler(s_previous); }

    QStringList lines() const
    {
        QMutexLocker lock(&s_mutex);
        return s_lines;
    }
    bool contains(const QString &fragment) const
    {
        const QStringList all = lines();
        return std::any_of(all.begin(), all.end(), [&](const QString &l) { return l.contains(fragment); });
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (context.category && qstrcmp(context.category, "qova.foundation.notify") == 0) {
            QMutexLocker lock(&s_mutex);
            s_lines << message;
        }
        if (s_previous)
            s_previous(type, context, message);
    }
    static inline QMutex s_mutex;
    static inline QStringList s_lines;
    static inline QtMessageHandler s_previous = nullptr;
};

// A second connection of this process to the bus, to send raw signals and to watch the wire.
QDBusConnection rawConnection()
{
    return QDBusConnection::connectToBus(
        QString::fromLocal8Bit(qgetenv("DBUS_SESSION_BUS_ADDRESS")), QStringLiteral("qova-test-raw"));
}

bool sendRaw(const QVariantList &arguments)
{
    QDBusMessage message = QDBusMessage::createSignal(QString::fromLatin1(DistributedNotificationCenter::kObjectPath),
        QString::fromLatin1(DistributedNotificationCenter::kInterface),
        QString::fromLatin1(DistributedNotificationCenter::kSignal));
    message.setArguments(arguments);
    return rawConnection().send(message);
}

QString plistText(const QString &body)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">%1</plist>\n").arg(body);
}

QString dictWithCase(int n)
{
    return plistText(QStringLiteral("<dict><key>case</key><integer>%1</integer></dict>").arg(n));
}

} // namespace

// Other programs build their proxies from the interface file: it must describe what goes on the wire.
TEST(DistributedNotifications, InterfaceFileDescribesTheSignal)
{
    QFile file(QStringLiteral(QOVA_NOTIFY_INTERFACE_XML));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    QString node, interface, signal;
    QStringList argTypes;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const auto name = xml.attributes().value(QStringLiteral("name")).toString();
        if (xml.name() == QLatin1String("node"))
            node = name;
        else if (xml.name() == QLatin1String("interface"))
            interface = name;
        else if (xml.name() == QLatin1String("signal"))
            signal = name;
        else if (xml.name() == QLatin1String("arg"))
            argTypes << xml.attributes().value(QStringLiteral("type")).toString();
    }
    ASSERT_FALSE(xml.hasError()) << qPrintable(xml.errorString());
    EXPECT_EQ(node, QLatin1String(DistributedNotificationCenter::kObjectPath));
    EXPECT_EQ(interface, QLatin1String(DistributedNotificationCenter::kInterface));
    EXPECT_EQ(signal, QLatin1String(DistributedNotificationCenter::kSignal));
    EXPECT_EQ(argTypes, QStringList({"s", "s"}));
}

// The default centre, even when first used from a worker thread, delivers on the main thread; a
// post comes back to its own process through the bus, where any other listener sees it too.
TEST(DistributedNotifications, OwnPostReturnsThroughTheBusOnTheMainThread)
{
    DistributedNotificationCenter *center = nullptr;
    std::thread([&] { center = &DistributedNotificationCenter::defaultCenter(); }).join();
    ASSERT_TRUE(center->isConnected());
    EXPECT_EQ(center->thread(), QCoreApplication::instance()->thread());

    qova::test::BusRecorder wire;
    ASSERT_TRUE(rawConnection().connect(QString(), QString::fromLatin1(DistributedNotificationCenter::kObjectPath),
        QString::fromLatin1(DistributedNotificationCenter::kInterface),
        QString::fromLatin1(DistributedNotificationCenter::kSignal), &wire, SLOT(record(QDBusMessage))));

    QList<QVariantMap> received;
    QThread *deliveredOn = nullptr;
    const auto token = center->addObserver(QStringLiteral("QovaTestSelf"), [&](const QString &, const QVariantMap &u) {
        received << u;
        deliveredOn = QThread::currentThread();
    });
    bool posted = false;
    std::thread([&] { posted = center->post(QStringLiteral("QovaTestSelf"), nestedUserInfo()); }).join();
    ASSERT_TRUE(posted);

    ASSERT_TRUE(QTest::qWaitFor([&] { return !received.isEmpty() && !wire.messages.isEmpty(); }, 30000));
    EXPECT_EQ(deliveredOn, QCoreApplication::instance()->thread());
    EXPECT_EQ(differenceBetween(received.first(), nestedUserInfo()), QString());
    const QDBusMessage &onWire = wire.messages.first();
    EXPECT_EQ(onWire.signature(), QStringLiteral("ss"));
    EXPECT_EQ(onWire.service(), QDBusConnection::sessionBus().baseService());
    EXPECT_EQ(onWire.arguments().value(0).toString(), QStringLiteral("QovaTestSelf"));

    // An observer removed is not called any more; the empty userInfo travels as an empty dictionary.
    center->removeObserver(token);
    QVariantMap last {{QStringLiteral("unset"), true}};
    int owner = 0;
    center->addObserver(
        QStringLiteral("QovaTestSelf"), [&](const QString &, const QVariantMap &u) { last = u; }, &owner);
    ASSERT_TRUE(center->post(QStringLiteral("QovaTestSelf")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return last.isEmpty(); }, 30000));
    EXPECT_EQ(received.size(), 1);
    center->removeObserver(&owner);
}

// Another process posts the nested userInfo; this one checks it and sends it back; the peer checks
// the answer in turn (exit code 0 only when it came back identical).
TEST(DistributedNotifications, TwoProcessesExchangeNestedUserInfo)
{
    DistributedNotificationCenter center(QDBusConnection::sessionBus());
    QList<QVariantMap> pings;
    center.addObserver(QStringLiteral("QovaTestPing"), [&](const QString &, const QVariantMap &userInfo) {
        pings << userInfo;
        center.post(QStringLiteral("QovaTestAnswer"), userInfo);
    });

    QProcess peer;
    peer.start(QStringLiteral(QOVA_NOTIFY_PEER), {QStringLiteral("QovaTestPing"), QStringLiteral("QovaTestAnswer")});
    ASSERT_TRUE(peer.waitForStarted(5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer.state() == QProcess::NotRunning; }, 30000));
    const QByteArray peerErrors = peer.readAllStandardError();

    ASSERT_EQ(pings.size(), 1) << peerErrors.constData();
    EXPECT_EQ(differenceBetween(pings.first(), nestedUserInfo()), QString());
    EXPECT_EQ(peer.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(peer.exitCode(), 0) << peerErrors.constData();
}

TEST(DistributedNotifications, MalformedSignalsAreDroppedAndLogged)
{
    struct Case
    {
        const char *what;
        QVariantList arguments;
        const char *logged;
    };
    const QString name = QStringLiteral("QovaTestMalformed");
    const QString dict = dictWithCase(-1);
    const Case cases[] = {
        {"garbage userInfo", {name, QStringLiteral("this is <not> a plist")}, "not a property list"},
        {"empty userInfo", {name, QString()}, "not a property list"},
        {"truncated userInfo", {name, dict.left(dict.size() / 2)}, "not a property list"},
        {"array at the top", {name, plistText(QStringLiteral("<array><integer>1</integer></array>"))},
            "not a dictionary"},
        {"string at the top", {name, plistText(QStringLiteral("<string>x</string>"))}, "not a dictionary"},
        {"empty name", {QString(), dict}, "empty name"},
        {"name not a string", {42, dict}, "arguments (is)"},
        {"userInfo not a string", {name, QByteArray("<dict/>")}, "arguments (say)"},
        {"one argument", {name}, "arguments (s)"},
        {"three arguments", {name, dict, name}, "arguments (sss)"},
    };

    DistributedNotificationCenter center(QDBusConnection::sessionBus());
    QList<QVariantMap> received;
    center.addObserver(name, [&](const QString &, const QVariantMap &userInfo) { received << userInfo; });

    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        received.clear();
        ASSERT_TRUE(sendRaw(c.arguments));
        // Same sender, so this one arrives after the bad one: the centre must still be listening.
        ASSERT_TRUE(sendRaw({name, dictWithCase(++n)}));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !received.isEmpty(); }, 30000));
        QTest::qWait(20);
        ASSERT_EQ(received.size(), 1);
        EXPECT_EQ(received.first().value(QStringLiteral("case")), QVariant(qint64(n)));
        EXPECT_TRUE(log.contains(QStringLiteral("dropped"))) << qPrintable(log.lines().join(u'\n'));
        EXPECT_TRUE(log.contains(QLatin1String(c.logged))) << qPrintable(log.lines().join(u'\n'));
    }
}

TEST(DistributedNotifications, SenderOfAnotherUserIsDropped)
{
    DistributedNotificationCenter center(QDBusConnection::sessionBus());
    const QString name = QStringLiteral("QovaTestForeign");
    QList<QVariantMap> received;
    center.addObserver(name, [&](const QString &, const QVariantMap &userInfo) { received << userInfo; });

    LogCapture log;
    // Every peer on this bus is our own user, so make the centre trust another one.
    center.setAcceptedUnixUser(geteuid() + 1);
    ASSERT_TRUE(sendRaw({name, dictWithCase(1)}));
    ASSERT_TRUE(center.post(name, {{QStringLiteral("case"), 2}}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.lines().filter(QStringLiteral("dropped")).size() >= 2; }, 30000));
    EXPECT_TRUE(log.contains(QStringLiteral("belongs to user %1").arg(geteuid())))
        << qPrintable(log.lines().join(u'\n'));

    center.setAcceptedUnixUser(geteuid());
    ASSERT_TRUE(sendRaw({name, dictWithCase(3)}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !received.isEmpty(); }, 30000));
    QTest::qWait(20);
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received.first().value(QStringLiteral("case")), QVariant(qint64(3)));
}

// A flood from a sender that is refused: its user is asked once, one line says it is refused,
// one more counts the drops when it leaves, and the centre stays free to deliver another
// sender's notification meanwhile.
TEST(DistributedNotifications, FloodOfARefusedSenderIsCountedNotLoggedEachTime)
{
    DistributedNotificationCenter center(QDBusConnection::sessionBus());
    const QString name = QStringLiteral("QovaTestFlood");
    QList<QVariantMap> received;
    center.addObserver(name, [&](const QString &, const QVariantMap &userInfo) { received << userInfo; });
    center.setAcceptedUnixUser(geteuid() + 1);

    LogCapture log;
    const QString floodName = QStringLiteral("qova-test-flood");
    QString floodSender;
    {
        QDBusConnection flood
            = QDBusConnection::connectToBus(QString::fromLocal8Bit(qgetenv("DBUS_SESSION_BUS_ADDRESS")), floodName);
        ASSERT_TRUE(flood.isConnected());
        floodSender = flood.baseService();
        QDBusMessage message
            = QDBusMessage::createSignal(QString::fromLatin1(DistributedNotificationCenter::kObjectPath),
                QString::fromLatin1(DistributedNotificationCenter::kInterface),
                QString::fromLatin1(DistributedNotificationCenter::kSignal));
        message.setArguments({name, dictWithCase(1)});
        for (int k = 0; k < 3000; ++k)
            ASSERT_TRUE(flood.send(message));
        flood.call(QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
            QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId")));
    }
    QDBusConnection::disconnectFromBus(floodName);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return log.contains(QStringLiteral("3000 notifications of ") + floodSender); }, 60000))
        << qPrintable(log.lines().join(u'\n'));
    QStringList lines = log.lines().filter(floodSender + QLatin1Char(' '));
    lines.removeDuplicates();
    ASSERT_EQ(lines.size(), 2) << qPrintable(log.lines().join(u'\n'));
    // The sender may be gone before the bus answered: refused either way.
    EXPECT_TRUE(lines.first().contains(QStringLiteral("sender not accepted"))) << qPrintable(lines.first());
    EXPECT_TRUE(received.isEmpty());

    // Senders of the accepted user are still heard.
    center.setAcceptedUnixUser(geteuid());
    ASSERT_TRUE(sendRaw({name, dictWithCase(2)}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !received.isEmpty(); }, 30000));
    EXPECT_EQ(received.first().value(QStringLiteral("case")), QVariant(qint64(2)));
}

TEST(DistributedNotifications, PostsThatCannotBeSentFailCleanly)
{
    LogCapture log;
    {
        const QDBusConnection broken = QDBusConnection::connectToBus(
            QStringLiteral("unix:path=/nonexistent/qova-bus"), QStringLiteral("qova-test-broken"));
        DistributedNotificationCenter center(broken);
        EXPECT_FALSE(center.isConnected());
        EXPECT_FALSE(center.post(QStringLiteral("QovaTestNowhere"), nestedUserInfo()));
        EXPECT_TRUE(log.contains(QStringLiteral("not connected"))) << qPrintable(log.lines().join(u'\n'));
        QDBusConnection::disconnectFromBus(QStringLiteral("qova-test-broken"));
    }

    DistributedNotificationCenter center(QDBusConnection::sessionBus());
    EXPECT_FALSE(center.post(QString()));
    EXPECT_FALSE(center.post(QStringLiteral("QovaTestBad"), {{QStringLiteral("nul"), QString(QChar(0))}}));
    EXPECT_FALSE(center.post(QStringLiteral("QovaTestBad"), {{QStringLiteral("pointer"), QVariant::fromValue(&log)}}));

    // A program started without a usable session bus: a clear line, false from post, no crash.
    QProcess peer;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/qova-bus"));
    peer.setProcessEnvironment(env);
    peer.start(QStringLiteral(QOVA_NOTIFY_PEER), {QStringLiteral("QovaTestPing"), QStringLiteral("QovaTestAnswer")});
    ASSERT_TRUE(peer.waitForFinished(20000));
    const QString errors = QString::fromLocal8Bit(peer.readAllStandardError());
    EXPECT_EQ(peer.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(peer.exitCode(), 3) << qPrintable(errors);
    EXPECT_TRUE(errors.contains(QStringLiteral("not connected"))) << qPrintable(errors);
}

// A program that posts and quits at once (the editor saving on quit) must still be recognised as
// one of ours: the receiver can only ask the daemon about a sender that is still connected.
TEST(DistributedNotifications, PosterThatQuitsAtOnceIsStillHeard)
{
    DistributedNotificationCenter center(QDBusConnection::sessionBus());
    int received = 0;
    center.addObserver(QStringLiteral("QovaTestQuick"), [&](const QString &, const QVariantMap &) { ++received; });
    constexpr int kPosters = 8;
    for (int i = 0; i < kPosters; ++i) {
        QProcess peer;
        peer.start(QStringLiteral(QOVA_NOTIFY_PEER), {QStringLiteral("QovaTestQuick"), QStringLiteral("--exit")});
        ASSERT_TRUE(QTest::qWaitFor([&] { return peer.state() == QProcess::NotRunning; }, 30000));
        EXPECT_EQ(peer.exitCode(), 0);
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return received == kPosters; }, 30000)) << received;
}
