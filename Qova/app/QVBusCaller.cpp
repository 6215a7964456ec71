/*
 * Compares the Unix user that the bus daemon reports for the caller with this process's effective
 * user; a call that did not come over the bus passes without that question.
 */
#include "QVBusCaller.h"

#include "QVApplLog.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>

#include <unistd.h>

bool QVBusCaller::isOwnUser(const QDBusContext &context, const char *where)
{
    if (!context.calledFromDBus())
        return true;
    const QString sender = context.message().service();
    QDBusConnectionInterface *daemon = context.connection().interface();
    // Without a valid answer from the daemon the call is refused, just as for another user's id.
    const QDBusReply<uint> uid = daemon ? daemon->serviceUid(sender) : QDBusReply<uint>();
    if (uid.isValid() && uid.value() == geteuid())
        return true;
    qCWarning(lcQVAppl, "%s refused: caller %s is %s", where, qPrintable(sender),
        uid.isValid() ? qPrintable(QStringLiteral("Unix user %1").arg(uid.value())) : "of an unknown user");
    context.sendErrorReply(QDBusError::AccessDenied, QStringLiteral("Qova obeys only its own user"));
    return false;
}
