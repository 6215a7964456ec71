#include "PrivateSessionBus.h"

#include <QProcess>
#include <QStandardPaths>

namespace qova::test {

PrivateSessionBus::PrivateSessionBus() = default;

PrivateSessionBus::~PrivateSessionBus()
{
    if (m_process && m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        if (!m_process->waitForFinished(3000))
            m_process->kill();
        m_process->waitForFinished(1000);
    }
}

bool PrivateSessionBus::start()
{
    return startDaemon({QStringLiteral("--session")});
}

bool PrivateSessionBus::startWithConfig(const QString &configFile)
{
    return startDaemon({QStringLiteral("--config-file=") + configFile});
}

bool PrivateSessionBus::startDaemon(const QStringList &configArguments)
{
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty()) {
        m_error = QStringLiteral("dbus-daemon is not installed");
        return false;
    }
    m_process = std::make_unique<QProcess>();
    m_process->start(daemon,
        configArguments
            + QStringList {
                QStringLiteral("--nofork"), QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
    if (!m_process->waitForStarted(5000)) {
        m_error = QStringLiteral("dbus-daemon did not start: ") + m_process->errorString();
        return false;
    }
    QByteArray out;
    while (!out.contains('\n')) {
        if (!m_process->waitForReadyRead(10000)) {
            m_error = QStringLiteral("dbus-daemon gave no address: ")
                + QString::fromLocal8Bit(m_process->readAllStandardError());
            return false;
        }
        out += m_process->readAllStandardOutput();
    }
    m_address = QString::fromLatin1(out.left(out.indexOf('\n')).trimmed());
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_address.toLocal8Bit());
    return true;
}

PrivateSessionBus &PrivateSessionBus::shared()
{
    static PrivateSessionBus bus;
    if (bus.m_address.isEmpty() && bus.m_error.isEmpty())
        bus.start();
    return bus;
}

} // namespace qova::test
