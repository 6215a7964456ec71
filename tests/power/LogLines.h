/*
 * Keeps Qt log messages in memory so that a test can search them. The constructor installs a
 * static handler, which finds the collector through current(), and the destructor puts the
 * previous handler back. One mutex guards the lines, for both appending and searching. Captured
 * messages are not passed on to the previous handler.
 */
#pragma once

#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace qova::test {

// Collects the log lines written while it lives, from any thread.
class LogLines
{
public:
    LogLines()
    {
        // Set before the handler is installed, so the first message already finds its collector.
        current() = this;
        m_previous = qInstallMessageHandler(&LogLines::handle);
    }
    ~LogLines()
    {
        qInstallMessageHandler(m_previous);
        current() = nullptr;
    }
    LogLines(const LogLines &) = delete;
    LogLines &operator=(const LogLines &) = delete;

    bool contains(const QString &text) const
    {
        QMutexLocker locker(&m_lock);
        for (const QString &line : m_lines) {
            if (line.contains(text))
                return true;
        }
        return false;
    }

private:
    static LogLines *&current()
    {
        static LogLines *lines = nullptr;
        return lines;
    }
    static void handle(QtMsgType, const QMessageLogContext &, const QString &message)
    {
        if (LogLines *lines = current()) {
            QMutexLocker locker(&lines->m_lock);
            lines->m_lines.append(message);
        }
    }

    mutable QMutex m_lock;
    QStringList m_lines;
    QtMessageHandler m_previous = nullptr;
};

} // namespace qova::test
