/*
 * Replaces Qt's message handler for the lifetime of an object and stores each message in a list
 * under a mutex. Qt takes a plain function pointer, so the static handler finds its object through
 * the pointer in current(). That pointer holds one object, so captures must not overlap. Captured
 * messages are not passed on to the previous handler.
 */
#pragma once

#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace qova::test {

// Collects the log lines written while it lives (from any thread), so a test can check that a
// failure was reported.
class LogCapture
{
public:
    LogCapture()
    {
        // Set before the handler is installed, because handle() drops messages while this is null.
        current() = this;
        m_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;
    ~LogCapture()
    {
        qInstallMessageHandler(m_previous);
        current() = nullptr;
    }

    bool contains(const QString &text) const
    {
        QMutexLocker locker(&m_lock);
        for (const QString &line : m_lines) {
            if (line.contains(text))
                return true;
        }
        return false;
    }
    QStringList lines() const
    {
        QMutexLocker locker(&m_lock);
        return m_lines;
    }

private:
    static LogCapture *&current()
    {
        static LogCapture *capture = nullptr;
        return capture;
    }
    static void handle(QtMsgType, const QMessageLogContext &, const QString &message)
    {
        if (LogCapture *capture = current()) {
            QMutexLocker locker(&capture->m_lock);
            capture->m_lines.append(message);
        }
    }

    mutable QMutex m_lock;
    QStringList m_lines;
    QtMessageHandler m_previous = nullptr;
};

} // namespace qova::test
