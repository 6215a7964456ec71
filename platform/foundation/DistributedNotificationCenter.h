#pragma once

#include "NotificationCenter.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QHash>
#include <QList>
#include <QObject>

#include <sys/types.h>

namespace qova {

/// Named notifications between the processes of the user's session, over the session bus.
///
/// Wire form (dbus/org.qova.Notifications.xml): the signal Notification(s name, s userInfo) of
/// interface org.qova.Notifications at path /org/qova/Notifications, sent to no destination;
/// userInfo is an XML property list whose top level is a dictionary.
///
/// A post reaches every centre on the bus, this process's own included, and only through the
/// bus. Observers are called on the thread of the centre's QObject (the main thread for
/// defaultCenter()), one notification at a time, in arrival order, with the removal guarantees
/// of NotificationCenter.
///
/// A notification is delivered only when its sender's connection belongs to the accepted Unix
/// user (this process's effective user unless set otherwise), as the bus daemon reports it. The
/// daemon can only say so while the sender is connected, hence: the centre asks about every
/// connection as it appears on the bus (and about those already there when it starts), and a
/// program that has posted keeps its bus connection at least 0.5 s after its last post when its
/// application object goes away. A sender gone before it could be checked is still refused.
/// The question never blocks the centre's thread: a notification that arrives before the answer
/// waits for it (up to kMaxWaiting per sender), and the answer, or the failure to get one, is
/// kept until the sender leaves the bus, so a flood of signals costs one question per sender.
///
/// Anything not delivered is dropped with a log line in qova.foundation.notify: wrong argument
/// types, an empty name, a userInfo that is not a property list or whose top level is not a
/// dictionary. A foreign or unknown sender gets one line at its first notification and, when it
/// leaves the bus, one more with the number dropped in all.
class DistributedNotificationCenter : public QObject
{
    Q_OBJECT

public:
    static constexpr const char *kObjectPath = "/org/qova/Notifications";
    static constexpr const char *kInterface = "org.qova.Notifications";
    static constexpr const char *kSignal = "Notification";
    /// Notifications of one sender kept while its user is being asked for; more are dropped.
    static constexpr int kMaxWaiting = 1024;

    /// Listens on the given connection. When it is not connected, the centre logs why and
    /// stays usable: posts return false and nothing is ever delivered.
    explicit DistributedNotificationCenter(const QDBusConnection &connection, QObject *parent = nullptr);
    ~DistributedNotificationCenter() override;

    /// The centre on the session bus, created on first use and living in the application's
    /// main thread (or the creating thread when there is no application object yet).
    static DistributedNotificationCenter &defaultCenter();

    /// Sends the notification to every listener of the bus. False, with a log line, when the
    /// name is empty, userInfo has no property-list form, or the bus is not connected or refuses
    /// the message. May be called from any thread.
    bool post(const QString &name, const QVariantMap &userInfo = {});

    ObserverToken addObserver(const QString &name, NotificationCenter::Callback callback, const void *owner = nullptr);
    void removeObserver(ObserverToken token);
    void removeObserver(const void *owner);

    bool isConnected() const;
    uid_t acceptedUnixUser() const { return m_acceptedUser; }
    /// Changes the user whose connections are trusted. Call it on the centre's thread.
    void setAcceptedUnixUser(uid_t uid);

private Q_SLOTS:
    void handleSignal(const QDBusMessage &message);
    void handleNameOwnerChanged(const QString &name, const QString &oldOwner, const QString &newOwner);

private:
    struct Sender
    {
        enum class State { Asking, Known, Unknown };
        State state = State::Asking;
        uid_t user = 0;
        QString failure; ///< why the daemon could not say (State::Unknown)
        QList<QDBusMessage> waiting; ///< notifications that came before the answer, in order
        qint64 dropped = 0; ///< refused notifications; only the first is logged
        qint64 overflowed = 0; ///< dropped beyond kMaxWaiting while the answer was awaited
        bool left = false; ///< gone from the bus while its answer was still awaited
    };
    void learnUserOf(const QString &uniqueName);
    void takeUserReply(const QString &uniqueName, const QDBusMessage &reply);
    void handleChecked(const QDBusMessage &message, Sender &sender);
    void forgetSender(const QString &uniqueName);

    QDBusConnection m_connection;
    bool m_listening = false;
    uid_t m_acceptedUser;
    // The Unix user of each connection on the bus, asked for as soon as the connection appears
    // (a sender that posts and leaves at once can no longer be asked about once it has gone),
    // kept until the connection leaves.
    QHash<QString, Sender> m_senders;
    NotificationCenter m_observers;
};

} // namespace qova
