#include "PrivateXServer.h"

namespace qova::test {

bool PrivateXServer::start()
{
    // -displayfd 1: the server picks a free display and writes its number on stdout when ready.
    if (!m_daemon.start(QStringLiteral("Xvfb"),
            {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1280x1024x24"),
                QStringLiteral("-noreset")},
            15000, &m_error))
        return false;
    m_display = QLatin1Char(':') + m_daemon.firstLine;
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
