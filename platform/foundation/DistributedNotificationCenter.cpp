#include "DistributedNotificationCenter.h"

#include "PropertyList.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QLoggingCategory>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <utility>

#include <unistd.h>

namespace qova {

namespace {

Q_LOGGING_CATEGORY(lcNotify, "qova.foundation.notify")

const QString kBusService = QStringLiteral("org.freedesktop.DBus");
const QString kBusPath = QStringLiteral("/org/freedesktop/DBus");
const QString kBusInterface = QStringLiteral("org.freedesktop.DBus");

// Asking the daemon who a sender is should take microseconds; a stuck daemon must not freeze
// the main thread for the default 25 s.
constexpr int kBusCallTimeoutMs = 5000;
// Answers are dropped when their connection leaves; the bound only matters when the centre could
// not follow connections on the bus.
constexpr int kMaxCachedSenders = 4096;

// Receivers check a sender's user with the daemon, which can only answer while the sender is
// still connected. A program that posts and quits at once keeps its connection this long after
// its last post.
constexpr std::chrono::milliseconds kHoldAfterPost {500};
std::atomic<std::chrono::steady_clock::rep> s_lastPost {0};

void holdForReceivers()
{
    const std::chrono::steady_clock::time_point last {std::chrono::steady_clock::duration(s_lastPost.load())};
    const auto wait = last + kHoldAfterPost - std::chrono::steady_clock::now();
    if (wait > std::chrono::steady_clock::duration::zero())
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(wait, kHoldAfterPost));
}

void noteSuccessfulPost()
{
    s_lastPost = std::chrono::steady_clock::now().time_since_epoch().count();
    static std::once_flag once;
    std::call_once(once, [] {
        // Post routines run while the application object goes away, before the bus connections.
        if (QCoreApplication::instance())
            qAddPostRoutine(holdForReceivers);
    });
}

QString connectionProblem(const QDBusConnection &connection)
{
    const QDBusError error = connection.lastError();
    if (error.isValid())
        return error.name() + QStringLiteral(": ") + error.message();
    return QStringLiteral("no bus address or the bus refused the connection");
}

} // namespace

DistributedNotificationCenter::DistributedNotificationCenter(const QDBusConnection &connection, QObject *parent)
    : QObject(parent)
    , m_connection(connection)
    , m_acceptedUser(geteuid())
{
    if (!m_connection.isConnected()) {
        qCWarning(lcNotify).noquote() << "DistributedNotificationCenter: bus connection" << m_connection.name()
                                      << "is not connected (" + connectionProblem(m_connection)
                + "); distributed notifications will be neither sent nor received";
        return;
    }
    m_listening = m_connection.connect(QString(), QString::fromLatin1(kObjectPath), QString::fromLatin1(kInterface),
        QString::fromLatin1(kSignal), this, SLOT(handleSignal(QDBusMessage)));
    if (!m_listening) {
        qCWarning(lcNotify).noquote() << "DistributedNotificationCenter: cannot listen on the bus ("
                + connectionProblem(m_connection) + "); notifications of other processes will not arrive";
        return;
    }
    // Only the daemon itself may tell us about connections coming and going.
    if (!m_connection.connect(kBusService, kBusPath, kBusInterface, QStringLiteral("NameOwnerChanged"), this,
            SLOT(handleNameOwnerChanged(QString, QString, QString)))) {
        qCWarning(lcNotify).noquote() << "DistributedNotificationCenter: cannot follow connections on the bus ("
                + connectionProblem(m_connection) + "); senders are checked only when they post";
    }
    // The match rules go out without waiting for their answers; this round trip makes sure the
    // daemon has them, so that whatever is posted after the constructor returns reaches this centre.
    const QDBusMessage names = m_connection.call(
        QDBusMessage::createMethodCall(kBusService, kBusPath, kBusInterface, QStringLiteral("ListNames")), QDBus::Block,
        kBusCallTimeoutMs);
    if (names.type() == QDBusMessage::ReplyMessage && names.signature() == QLatin1String("as")) {
        const QStringList list = names.arguments().constFirst().toStringList();
        for (const QString &name : list) {
            if (name.startsWith(QLatin1Char(':')))
                learnUserOf(name);
        }
    }
}

DistributedNotificationCenter::~DistributedNotificationCenter()
{
    if (m_listening) {
        m_connection.disconnect(QString(), QString::fromLatin1(kObjectPath), QString::fromLatin1(kInterface),
            QString::fromLatin1(kSignal), this, SLOT(handleSignal(QDBusMessage)));
    }
}

DistributedNotificationCenter &DistributedNotificationCenter::defaultCenter()
{
    // Never destroyed: observers in other singletons may still remove themselves at exit.
    static DistributedNotificationCenter *center = [] {
        auto *c = new DistributedNotificationCenter(QDBusConnection::sessionBus());
        // Delivery happens on the thread the object lives in; a first use from a worker thread
        // must not tie it to a thread that may have no event loop.
        if (auto *app = QCoreApplication::instance(); app && c->thread() != app->thread())
            c->moveToThread(app->thread());
        return c;
    }();
    return *center;
}

bool DistributedNotificationCenter::isConnected() const
{
    return m_connection.isConnected();
}

void DistributedNotificationCenter::setAcceptedUnixUser(uid_t uid)
{
    m_acceptedUser = uid;
}

bool DistributedNotificationCenter::post(const QString &name, const QVariantMap &userInfo)
{
    if (name.isEmpty() || name.contains(QChar(0))) {
        qCWarning(lcNotify)
            << "DistributedNotificationCenter post: refused a notification with an empty or invalid name" << name;
        return false;
    }
    if (!m_connection.isConnected()) {
        qCWarning(lcNotify).noquote() << "DistributedNotificationCenter post: cannot send" << name
                                      << "- the bus is not connected (" + connectionProblem(m_connection) + ")";
        return false;
    }
    QString error;
    const QByteArray plist = PropertyList::toData(userInfo, PropertyList::Format::Xml, &error);
    if (plist.isEmpty()) {
        qCWarning(lcNotify).noquote() << "DistributedNotificationCenter post: cannot send" << name
                                      << "- its userInfo has no property-list form:" << error;
        return false;
    }
    QDBusMessage message = QDBusMessage::createSignal(
        QString::fromLatin1(kObjectPath), QString::fromLatin1(kInterface), QString::fromLatin1(kSignal));
    message << name << QString::fromUtf8(plist);
    if (!m_connection.send(message)) {
        qCWarning(lcNotify).noquote() << "DistributedNotificationCenter post: the bus refused" << name
                                      << "(" + connectionProblem(m_connection) + ")";
        return false;
    }
    noteSuccessfulPost();
    return true;
}

ObserverToken DistributedNotificationCenter::addObserver(
    const QString &name, NotificationCenter::Callback callback, const void *owner)
{
    return m_observers.addObserver(name, std::move(callback), owner);
}

void DistributedNotificationCenter::removeObserver(ObserverToken token)
{
    m_observers.removeObserver(token);
}

void DistributedNotificationCenter::removeObserver(const void *owner)
{
    m_observers.removeObserver(owner);
}

void DistributedNotificationCenter::learnUserOf(const QString &uniqueName)
{
    if (m_senders.contains(uniqueName))
        return;
    if (m_senders.size() >= kMaxCachedSenders) {
        // Connections that left unseen (the centre could not follow them): answered ones go.
        m_senders.removeIf([](const auto &entry) { return entry.value().state != Sender::State::Asking; });
    }
    m_senders.insert(uniqueName, Sender());
    QDBusMessage call
        = QDBusMessage::createMethodCall(kBusService, kBusPath, kBusInterface, QStringLiteral("GetConnectionUnixUser"));
    call << uniqueName;
    auto *watcher = new QDBusPendingCallWatcher(m_connection.asyncCall(call, kBusCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, uniqueName](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        takeUserReply(uniqueName, w->reply());
    });
}

void DistributedNotificationCenter::takeUserReply(const QString &uniqueName, const QDBusMessage &reply)
{
    const auto it = m_senders.find(uniqueName);
    if (it == m_senders.end() || it->state != Sender::State::Asking)
        return;
    if (reply.type() == QDBusMessage::ReplyMessage && reply.signature() == QLatin1String("u")) {
        it->state = Sender::State::Known;
        it->user = uid_t(reply.arguments().constFirst().toUInt());
    } else {
        it->state = Sender::State::Unknown;
        it->failure = reply.errorName() + QStringLiteral(": ") + reply.errorMessage();
    }
    // An observer may post or take events: the list is taken first, and the entry found again
    // for each message.
    const QList<QDBusMessage> waiting = std::exchange(it->waiting, {});
    const qint64 overflowed = std::exchange(it->overflowed, 0);
    const bool accepted = it->state == Sender::State::Known && it->user == m_acceptedUser;
    for (const QDBusMessage &message : waiting) {
        const auto sender = m_senders.find(uniqueName);
        if (sender == m_senders.end())
            return;
        handleChecked(message, *sender);
    }
    if (overflowed > 0) {
        const auto sender = m_senders.find(uniqueName);
        if (sender == m_senders.end())
            return;
        // A refused sender's line is written already; these only add to its count.
        sender->dropped += overflowed;
        if (accepted) {
            qCWarning(lcNotify).noquote()
                << "DistributedNotificationCenter handleSignal: dropped" << overflowed << "notifications of"
                << uniqueName << "- more than" << kMaxWaiting << "arrived before the bus said whose they are";
        }
    }
    if (const auto sender = m_senders.constFind(uniqueName); sender != m_senders.cend() && sender->left)
        forgetSender(uniqueName);
}

void DistributedNotificationCenter::handleNameOwnerChanged(
    const QString &name, const QString &oldOwner, const QString &newOwner)
{
    Q_UNUSED(oldOwner)
    if (!name.startsWith(QLatin1Char(':')))
        return;
    if (!newOwner.isEmpty()) {
        learnUserOf(name);
        return;
    }
    // The daemon announces a departure after everything the connection sent, and unique names are
    // never reused: once its waiting notifications are settled, the answer is of no more use.
    const auto it = m_senders.find(name);
    if (it == m_senders.end())
        return;
    if (it->state == Sender::State::Asking && !it->waiting.isEmpty()) {
        it->left = true;
        return;
    }
    forgetSender(name);
}

void DistributedNotificationCenter::forgetSender(const QString &uniqueName)
{
    const auto it = m_senders.constFind(uniqueName);
    if (it == m_senders.cend())
        return;
    if (it->dropped > 1) {
        qCWarning(lcNotify).noquote() << "DistributedNotificationCenter handleSignal:" << it->dropped
                                      << "notifications of" << uniqueName
                                      << "were dropped in all before it left the bus";
    }
    m_senders.erase(it);
}

void DistributedNotificationCenter::handleSignal(const QDBusMessage &message)
{
    if (message.type() != QDBusMessage::SignalMessage)
        return;
    const QString sender = message.service();
    if (sender.isEmpty()) {
        const QString name
            = message.signature() == QLatin1String("ss") ? message.arguments().at(0).toString() : QString();
        qCWarning(lcNotify).noquote() << "DistributedNotificationCenter handleSignal: dropped notification"
                                      << (name.isEmpty() ? QStringLiteral("(no name)") : name)
                                      << "from (unknown sender) - the bus gave no sender to check";
        return;
    }
    learnUserOf(sender);
    const auto it = m_senders.find(sender);
    if (it == m_senders.end())
        return;
    if (it->state != Sender::State::Asking) {
        handleChecked(message, *it);
        return;
    }
    if (it->waiting.size() < kMaxWaiting)
        it->waiting.append(message);
    else
        ++it->overflowed; // said once the answer is there
}

// The sender's user is known (or known to be unknowable): only a peer of our own user may drive
// us, and its payload is not even parsed otherwise.
void DistributedNotificationCenter::handleChecked(const QDBusMessage &message, Sender &from)
{
    const QString sender = message.service();
    const QString name = message.signature() == QLatin1String("ss") ? message.arguments().at(0).toString() : QString();
    const auto drop = [&](const QString &reason) {
        qCWarning(lcNotify).noquote() << "DistributedNotificationCenter handleSignal: dropped notification"
                                      << (name.isEmpty() ? QStringLiteral("(no name)") : name) << "from" << sender
                                      << "-" << reason;
    };

    if (from.state != Sender::State::Known || from.user != m_acceptedUser) {
        // A flood of a foreign sender costs no more than counting it.
        if (++from.dropped > 1)
            return;
        if (from.state != Sender::State::Known)
            drop(QStringLiteral("sender not accepted: cannot learn the user of %1 (%2); its later notifications are "
                                "dropped without a line")
                     .arg(sender, from.failure));
        else
            drop(QStringLiteral("sender not accepted: sender %1 belongs to user %2 not to user %3; its later "
                                "notifications are dropped without a line")
                     .arg(sender)
                     .arg(from.user)
                     .arg(m_acceptedUser));
        return;
    }
    if (message.signature() != QLatin1String("ss")) {
        drop(QStringLiteral("arguments (%1) instead of (ss)").arg(message.signature()));
        return;
    }
    if (name.isEmpty()) {
        drop(QStringLiteral("empty name"));
        return;
    }
    QString error;
    const QVariant userInfo = PropertyList::fromData(message.arguments().at(1).toString().toUtf8(), &error);
    if (!userInfo.isValid()) {
        drop(QStringLiteral("userInfo is not a property list: ") + error);
        return;
    }
    if (userInfo.metaType().id() != QMetaType::QVariantMap) {
        drop(QStringLiteral("userInfo is a %1, not a dictionary").arg(QString::fromLatin1(userInfo.typeName())));
        return;
    }
    m_observers.post(name, userInfo.toMap());
}

} // namespace qova
