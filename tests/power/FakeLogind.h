#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QList>
#include <QObject>
#include <QString>

namespace qova::test {

// A stand-in for systemd-logind on a private bus: owns org.freedesktop.login1, exports the
// Manager's Inhibit() and InhibitDelayMaxSec, and emits PrepareForSleep and PrepareForShutdown
// when the test says. Each inhibitor it hands out is the write end of a pipe whose read end it
// keeps, so it sees when every copy of the inhibitor has been closed, as logind would.
class FakeLogind : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
    Q_PROPERTY(qulonglong InhibitDelayMaxSec READ inhibitDelayMaxSec)

public:
    struct Inhibitor
    {
        QString what, who, why, mode;
        int readEnd = -1;
    };

    explicit FakeLogind(const QString &busAddress, QObject *parent = nullptr);
    ~FakeLogind() override;

    // Owns the name and exports the object.
    bool isRegistered() const { return m_registered; }

    qulonglong inhibitDelayMaxSec() const { return m_maxDelayUsec; }
    void setInhibitDelayMaxSec(qulonglong microseconds) { m_maxDelayUsec = microseconds; }

    // While deferring, Inhibit() calls are kept unanswered until sendDeferredReplies().
    void setDeferReplies(bool defer) { m_defer = defer; }
    void sendDeferredReplies();
    int deferredCount() const { return m_deferred.size(); }

    void emitPrepareForSleep(bool starting) { Q_EMIT PrepareForSleep(starting); }
    void emitPrepareForShutdown(bool starting) { Q_EMIT PrepareForShutdown(starting); }

    const QList<Inhibitor> &inhibitors() const { return m_inhibitors; }
    // Inhibitors of this kind ("sleep", "shutdown") handed out so far.
    int inhibitCount(const QString &what) const;
    // Those of them still held by someone.
    int heldCount(const QString &what) const;
    // Every copy of the inhibitor's descriptor is closed.
    bool isReleased(int index) const;
    // The index of the last inhibitor of this kind, or -1.
    int lastIndex(const QString &what) const;

public Q_SLOTS:
    QDBusUnixFileDescriptor Inhibit(
        const QString &what, const QString &who, const QString &why, const QString &mode, const QDBusMessage &message);

Q_SIGNALS:
    void PrepareForSleep(bool start);
    void PrepareForShutdown(bool start);

private:
    QString m_connectionName;
    QDBusConnection m_bus;
    bool m_registered = false;
    qulonglong m_maxDelayUsec = 5000000;
    bool m_defer = false;
    QList<Inhibitor> m_inhibitors;
    QList<QPair<QDBusMessage, QDBusUnixFileDescriptor>> m_deferred;
};

} // namespace qova::test
