/*
 * Keeps the editor in touch with the engine: it posts commands as distributed notifications,
 * watches the owner of the engine's bus name, and restarts the engine. A restart asks the engine
 * to quit, then waits for either the name to lose its owner or the timer to run out. Both paths
 * lead to startEngine() or finishRestart(), which clears the restart state and emits
 * restartFinished. The hot-key hold count lives here too, and is sent again when a new engine
 * appears.
 */
#include "QVEEngineLink.h"

#include "QVEAppLog.h"
#include "QVEPromptService.h"

#include <DistributedNotificationCenter.h>
#include <QVEStrings.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

#include <csignal>
#include <sys/types.h>

// Made at first use and never deleted, so it stays usable while other static objects are destroyed
// at exit.
QVEEngineLink &QVEEngineLink::shared()
{
    static QVEEngineLink *link = new QVEEngineLink;
    return *link;
}

QVEEngineLink::QVEEngineLink()
    : m_watcher(new QDBusServiceWatcher(QString::fromLatin1(kEngineService), QDBusConnection::sessionBus(),
        QDBusServiceWatcher::WatchForOwnerChange, this))
    , m_restartTimer(new QTimer(this))
{
    m_restartTimer->setSingleShot(true);
    connect(m_restartTimer, &QTimer::timeout, this, &QVEEngineLink::waitTimedOut);
    connect(m_watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
        [this](const QString &, const QString &oldOwner, const QString &newOwner) {
            // Only the engine asked to quit ending counts; an earlier owner's news may come late.
            if (m_restarting && !oldOwner.isEmpty() && oldOwner == m_engineOwner)
                engineNameGone();
            if (!newOwner.isEmpty()) {
                // A new engine starts with its hot keys on: a recorder still holds the switch.
                if (m_holds > 0)
                    sendCommand(QStringLiteral("deactivatekeycombo"), true);
                Q_EMIT engineStarted();
            }
        });
}

bool QVEEngineLink::isEngineRunning()
{
    auto *bus = QDBusConnection::sessionBus().interface();
    return bus && bus->isServiceRegistered(QString::fromLatin1(kEngineService)).value();
}

// An invalid param leaves "param0" out altogether. The result tells only whether the notification
// was posted, not whether the engine acted on it.
bool QVEEngineLink::sendCommand(const QString &word, const QVariant &param)
{
    QVariantMap info {{QStringLiteral("action"), word}};
    if (param.isValid())
        info.insert(QStringLiteral("param0"), param);
    const bool sent
        = qova::DistributedNotificationCenter::defaultCenter().post(QString::fromLatin1(kEditorNotification), info);
    if (!sent)
        qCWarning(lcEditorLink, "QVEController %s: the command could not be posted", qPrintable(word));
    return sent;
}

// Only the first hold and the last release send a command. With two recorders the count goes 1, 2,
// 1, 0, and the engine hears "off" at the first step and "on" at the last.
void QVEEngineLink::deactivateKeyCombo()
{
    if (++m_holds == 1)
        sendCommand(QStringLiteral("deactivatekeycombo"), true);
}

void QVEEngineLink::activateKeyCombo()
{
    // An unmatched release must not take the count below zero, or the next hold would not reach 1
    // and would send nothing.
    if (m_holds == 0) {
        qCWarning(lcEditorLink, "QVEController activateKeyCombo: no hold to release");
        return;
    }
    if (--m_holds == 0)
        sendCommand(QStringLiteral("deactivatekeycombo"), false);
}

void QVEEngineLink::restartLauncher()
{
    // Without an engine program to start, the running engine is not asked to quit, as nothing
    // could replace it.
    if (m_enginePath.isEmpty() || !QFileInfo(m_enginePath).isFile()) {
        qCInfo(lcEditorLink, "not running editor from inside qova");
        Q_EMIT restartFinished(false);
        return;
    }
    // A second request during a restart joins the one under way; its single restartFinished serves
    // both.
    if (m_restarting)
        return;
    m_restarting = true;
    m_asked = false;
    auto *bus = QDBusConnection::sessionBus().interface();
    if (!bus || !isEngineRunning()) {
        startEngine();
        return;
    }
    // The process is learnt before it is asked to quit: the name has no owner to ask about after.
    const auto pid = bus->servicePid(QString::fromLatin1(kEngineService));
    // Zero means the process is unknown; waitTimedOut() then skips the comparison with the current
    // owner.
    m_enginePid = pid.isValid() ? pid.value() : 0;
    // The watcher compares this unique name with the owner that went away. If the lookup fails it
    // stays empty and matches nothing, and the timer alone moves the restart on.
    const QDBusReply<QString> owner = bus->serviceOwner(QString::fromLatin1(kEngineService));
    m_engineOwner = owner.isValid() ? owner.value() : QString();
    QDBusMessage quit = QDBusMessage::createMethodCall(QString::fromLatin1(kEngineService),
        QString::fromLatin1(kEngineObjectPath), QString::fromLatin1(kEngineInterface), QStringLiteral("Quit"));
    quit.setAutoStartService(false);
    // Sent without waiting for a reply, so the window stays responsive; the watcher or the timer
    // reports the outcome.
    QDBusConnection::sessionBus().asyncCall(quit);
    qCInfo(lcEditorLink, "QVEController restartLauncher: asked the engine (process %u) to quit", m_enginePid);
    m_restartTimer->start(m_restartWait);
}

void QVEEngineLink::engineNameGone()
{
    m_restartTimer->stop();
    qCInfo(lcEditorLink, "QVEController restartLauncher: the engine has quit");
    // The old process may still be ending; its name is free, so a new engine can take it.
    startEngine();
}

// Runs when a wait ends without the name being seen to go. The first time, it asks the user
// whether to end the engine; after a yes it sends SIGTERM and waits once more. If the engine still
// holds the name at the second timeout, m_asked is set and the restart is given up.
void QVEEngineLink::waitTimedOut()
{
    if (!m_restarting)
        return;
    // The name may be free without the watcher having matched its owner, so the bus is asked
    // before the user is troubled.
    if (!isEngineRunning()) {
        startEngine();
        return;
    }
    if (m_asked) {
        qCWarning(lcEditorLink, "QVEController restartLauncher: the engine did not end; it keeps running");
        finishRestart(false);
        return;
    }
    m_asked = true;
    qCWarning(lcEditorLink, "QVEController restartLauncher: the engine did not quit within %lld ms",
        qint64(m_restartWait.count()));
    const int answer = PromptService::current()->alert(
        QVEStrings::localized(QStringLiteral("MoteurNeQuittePas"), QStringLiteral("The engine does not quit.")),
        QVEStrings::localized(QStringLiteral("MoteurNeQuittePasInfo"),
            QStringLiteral("Qova did not quit when asked. End it now, or leave it running?")),
        {QVEStrings::localized(QStringLiteral("TerminerMoteur"), QStringLiteral("End It")),
            QVEStrings::localized(QStringLiteral("LaisserMoteur"), QStringLiteral("Leave It Running"))});
    if (!m_restarting)
        return; // the name went away while the question was up, and the restart went on
    if (answer != PromptService::FirstButton) {
        qCInfo(lcEditorLink, "QVEController restartLauncher: the engine is left running");
        finishRestart(false);
        return;
    }
    // The engine may also have quit while the question was open without ending the restart.
    if (!isEngineRunning()) {
        startEngine();
        return;
    }
    // Ask the bus again: the owner may have changed since the restart began.
    auto *bus = QDBusConnection::sessionBus().interface();
    const auto pid = bus ? bus->servicePid(QString::fromLatin1(kEngineService)) : QDBusReply<uint>();
    const quint32 owner = pid.isValid() ? pid.value() : 0;
    // Process 0 must never reach kill(), where it means the caller's whole process group. A
    // changed number means another engine: if 4100 was asked to quit and 4200 now owns the name,
    // 4200 is spared.
    if (owner == 0 || (m_enginePid != 0 && owner != m_enginePid)) {
        qCWarning(lcEditorLink, "QVEController restartLauncher: the engine's owner changed; nothing is ended");
        finishRestart(false);
        return;
    }
    qCWarning(lcEditorLink, "QVEController restartLauncher: ending the engine (process %u)", owner);
    ::kill(pid_t(owner), SIGTERM);
    // SIGTERM can take time or be ignored, so the same wait starts again; the watcher goes on to
    // startEngine() if the name is released first.
    m_restartTimer->start(m_restartWait);
}

// Starts the engine detached, so it outlives the editor, with its own folder as working directory.
// Success means the process was launched; engineStarted follows separately, once the bus name has
// a new owner.
void QVEEngineLink::startEngine()
{
    m_restartTimer->stop();
    qint64 pid = 0;
    const bool started = QProcess::startDetached(m_enginePath, {}, QFileInfo(m_enginePath).absolutePath(), &pid);
    if (started)
        qCInfo(lcEditorLink, "QVEController restartLauncher: started %s (process %lld)", qPrintable(m_enginePath), pid);
    else
        qCWarning(lcEditorLink, "QVEController restartLauncher: cannot start %s", qPrintable(m_enginePath));
    finishRestart(started);
}

// The state is cleared before the signal, so a directly connected slot may call restartLauncher()
// again.
void QVEEngineLink::finishRestart(bool started)
{
    m_restarting = false;
    m_restartTimer->stop();
    Q_EMIT restartFinished(started);
}
