/*
 * Makes the editor a single running instance on the session bus and receives calls from other
 * processes. A start first tries to claim the service name: the winner goes on as the editor, a
 * later start sends its file paths to the owner's OpenFiles. Incoming calls pass the same user
 * check before they reach the handlers set on the object, and with no handler set they do nothing.
 */
#include "QVEEditorBus.h"

#include "QVEAppLog.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QFileInfo>

#include <unistd.h>

QVEEditorBus::Start QVEEditorBus::claimOrHandOver(const QStringList &files)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()) {
        qCCritical(lcEditorApp, "Qova Editor: no session bus: %s", qPrintable(bus.lastError().message()));
        return Start::NoBus;
    }
    // DontQueueService makes a lost claim answer at once instead of waiting in line for the name;
    // DontAllowReplacement keeps a later start from taking it over.
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply
        = bus.interface()->registerService(QString::fromLatin1(kServiceName),
            QDBusConnectionInterface::DontQueueService, QDBusConnectionInterface::DontAllowReplacement);
    if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered)
        return Start::Owner;
    // The running editor has its own working directory and drops relative paths, so "a.txt"
    // started in /tmp must travel as "/tmp/a.txt".
    QStringList absolute;
    for (const QString &file : files)
        absolute << QFileInfo(file).absoluteFilePath();
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(kServiceName),
        QString::fromLatin1(kObjectPath), QString::fromLatin1(kServiceName), QStringLiteral("OpenFiles"));
    call << absolute;
    // If the owner quits in between, the call fails rather than having the bus start a program for
    // it.
    call.setAutoStartService(false);
    // Blocks for up to 10 seconds. A failure is only logged; the caller still gets HandedOver,
    // since this process does not hold the name.
    const QDBusMessage answer = bus.call(call, QDBus::Block, 10000);
    if (answer.type() == QDBusMessage::ErrorMessage)
        qCWarning(lcEditorApp, "Qova Editor: the running editor did not take the files: %s",
            qPrintable(answer.errorMessage()));
    else
        qCInfo(lcEditorApp, "Qova Editor: already running; %lld file(s) handed over", qint64(absolute.size()));
    return Start::HandedOver;
}

QVEEditorBus::QVEEditorBus(QObject *parent)
    : QObject(parent)
{
}

bool QVEEditorBus::exportObject()
{
    return QDBusConnection::sessionBus().registerObject(
        QString::fromLatin1(kObjectPath), this, QDBusConnection::ExportScriptableSlots);
}

bool QVEEditorBus::callerIsThisUser()
{
    // A direct C++ call has no bus message, hence no sender to look up.
    if (!calledFromDBus())
        return true;
    const QString sender = message().service();
    // The bus daemon reports the sender's user id, so the caller cannot state its own. A failed
    // lookup counts as a refusal.
    const QDBusReply<uint> uid = connection().interface()->serviceUid(sender);
    if (uid.isValid() && uid.value() == uint(geteuid()))
        return true;
    qCWarning(lcEditorApp, "QVEEditorBus: %s from %s (user %s) refused", qPrintable(message().member()),
        qPrintable(sender), uid.isValid() ? qPrintable(QString::number(uid.value())) : "unknown");
    sendErrorReply(QDBusError::AccessDenied, QStringLiteral("Only programs of the editor's own user may call it."));
    return false;
}

void QVEEditorBus::Quit()
{
    if (!callerIsThisUser())
        return;
    qCInfo(lcEditorApp, "QVEEditorBus Quit");
    if (m_quit)
        m_quit();
}

void QVEEditorBus::OpenFiles(const QStringList &paths)
{
    if (!callerIsThisUser())
        return;
    QStringList files;
    for (const QString &path : paths) {
        // Only absolute paths to existing files are taken; anything else is logged and dropped.
        if (QFileInfo(path).isAbsolute() && QFileInfo::exists(path))
            files << path;
        else
            qCWarning(lcEditorApp, "QVEEditorBus OpenFiles: %s dropped: no such file", qPrintable(path));
    }
    // The handler runs even when the list is empty, as after a second start without files.
    if (m_open)
        m_open(files);
}
