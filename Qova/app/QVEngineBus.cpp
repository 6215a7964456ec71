/*
 * Carries calls from the session bus into the engine; each slot first checks the caller's Unix
 * user and returns at once when the check fails. Reopen and Quit queue their work on the event
 * loop, UpdateObjects answers later, and the two keyboard help slots answer directly from
 * QVKeyCueLink. Failures in those two go back as D-Bus errors.
 */
#include "QVEngineBus.h"

#include "QVAppl.h"
#include "QVApplLog.h"
#include "QVBusCaller.h"
#include "QVEditorLink.h"
#include "QVKeyCueLink.h"
#include "QVLaunchersManager.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QTimer>

QVEngineBus::QVEngineBus(QVAppl *appl)
    : QObject(appl)
    , m_appl(appl)
{
}

bool QVEngineBus::callerIsTrusted(const char *method)
{
    // Uses the QDBusContext of the call being handled, so call it only from within a slot. The
    // label for Quit reads "QVEngineBus Quit".
    return QVBusCaller::isOwnUser(*this, qPrintable(QStringLiteral("QVEngineBus %1").arg(QLatin1String(method))));
}

void QVEngineBus::Reopen()
{
    if (!callerIsTrusted("Reopen"))
        return;
    // The caller must not wait for the user to answer the alert.
    QTimer::singleShot(0, m_appl, [appl = m_appl] { appl->applicationShouldHandleReopen(); });
}

void QVEngineBus::Quit()
{
    if (!callerIsTrusted("Quit"))
        return;
    qCInfo(lcQVAppl, "QVEngineBus Quit: asked to quit");
    // The zero timer fires after this slot has returned, so the caller's reply is not held up by
    // the quit.
    QTimer::singleShot(0, m_appl, [appl = m_appl] { appl->terminate(); });
}

void QVEngineBus::UpdateObjects()
{
    if (!callerIsTrusted("UpdateObjects"))
        return;
    qCInfo(lcQVAppl, "QVEngineBus UpdateObjects: reloading the object files");
    // The files are read off the main thread; the caller gets its answer once the new objects
    // are in, and meanwhile the engine answers everyone else.
    setDelayedReply(true);
    // connection() and message() are valid only during the call, so the lambda keeps its own
    // copies for the later answer.
    QVEditorLink::shared().updateObjects([bus = connection(), reply = message().createReply()] { bus.send(reply); });
}

QString QVEngineBus::GetShortCutList()
{
    if (!callerIsTrusted("GetShortCutList"))
        return {};
    if (!QVKeyCueLink::shared().isEnabled()) {
        sendErrorReply(QString::fromLatin1(kErrorNotReady), QStringLiteral("Qova is not ready for keyboard help."));
        // After sendErrorReply() QtDBus sends no normal reply, so this empty string never reaches
        // the caller.
        return {};
    }
    int errn = 0;
    const QByteArray plist = QVKeyCueLink::handleGetShortCutList(QVLaunchersManager::shared(), &errn);
    if (errn != 0) {
        sendErrorReply(QString::fromLatin1(kErrorFailed), QStringLiteral("The list of hot keys could not be written."));
        return {};
    }
    return QString::fromUtf8(plist);
}

void QVEngineBus::RunShortCutID(uint launcherID)
{
    if (!callerIsTrusted("RunShortCutID"))
        return;
    if (!QVKeyCueLink::shared().isEnabled()) {
        sendErrorReply(QString::fromLatin1(kErrorNotReady), QStringLiteral("Qova is not ready for keyboard help."));
        return;
    }
    if (!QVKeyCueLink::handleRunShortCutID(QVLaunchersManager::shared(), launcherID))
        sendErrorReply(QString::fromLatin1(kErrorNotFound), QStringLiteral("Qova item not found in current context."));
}
