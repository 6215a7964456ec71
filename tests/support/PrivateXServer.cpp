#include "PrivateXServer.h"

#include <QProcess>
#include <QStandardPaths>

namespace qova::test {

PrivateXServer::PrivateXServer() = default;

PrivateXServer::~PrivateXServer()
{
    if (m_process && m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        if (!m_process->waitForFinished(3000))
            m_process->kill();
        m_process->waitForFinished(1000);
    }
}

bool PrivateXServer::start()
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty()) {
        m_error = QStringLiteral("Xvfb is not installed");
        return false;
    }
    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::SeparateChannels);
    // -displayfd 1: the server picks a free display and writes its number on stdout when ready.
    m_process->start(xvfb,
        {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
            QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1280x1024x24"),
            QStringLiteral("-noreset")});
    if (!m_process->waitForStarted(5000)) {
        m_error = QStringLiteral("Xvfb did not start: ") + m_process->errorString();
        return false;
    }
    QByteArray out;
    while (!out.contains('\n')) {
        if (!m_process->waitForReadyRead(15000)) {
            m_error = QStringLiteral("Xvfb gave no display number: ")
                + QString::fromLocal8Bit(m_process->readAllStandardError());
            return false;
        }
        out += m_process->readAllStandardOutput();
    }
    m_display = QLatin1Char(':') + QString::fromLatin1(out.trimmed());
    qputenv("DISPLAY", m_display.toLocal8Bit());
    return true;
}

PrivateXServer &PrivateXServer::shared()
{
    static PrivateXServer server;
    if (server.m_display.isEmpty() && server.m_error.isEmpty())
        server.start();
    return server;
}

} // namespace qova::test
