/*
 * Runs a helper program as a child process and waits for its first line on stdout, which start()
 * keeps in firstLine. Later output is not read here. The destructor calls stop(), so the child is
 * ended with its owner.
 */
#include "ChildDaemon.h"
#include "TiedProcess.h"

#include <QProcess>
#include <QStandardPaths>

namespace qova::test {

ChildDaemon::ChildDaemon() = default;

ChildDaemon::~ChildDaemon()
{
    stop();
}

bool ChildDaemon::start(const QString &program, const QStringList &arguments, int timeoutMs, QString *error)
{
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty()) {
        *error = program + QStringLiteral(" is not installed");
        return false;
    }
    process = std::make_unique<QProcess>();
    process->setProcessChannelMode(QProcess::SeparateChannels);
    tieToThisProcess(*process);
    process->start(path, arguments);
    if (!process->waitForStarted(5000)) {
        *error = program + QStringLiteral(" did not start: ") + process->errorString();
        return false;
    }
    QByteArray out;
    // A read may end mid-line, so chunks are joined until a newline arrives: "9" then "9\n" gives
    // "99". timeoutMs applies to each wait, not to the whole loop.
    while (!out.contains('\n')) {
        if (!process->waitForReadyRead(timeoutMs)) {
            *error
                = program + QStringLiteral(" said nothing: ") + QString::fromLocal8Bit(process->readAllStandardError());
            return false;
        }
        out += process->readAllStandardOutput();
    }
    firstLine = QString::fromLatin1(out.left(out.indexOf('\n')).trimmed());
    return true;
}

qint64 ChildDaemon::pid() const
{
    return process ? process->processId() : 0;
}

void ChildDaemon::stop()
{
    if (process && process->state() != QProcess::NotRunning) {
        process->terminate();
        if (!process->waitForFinished(3000))
            process->kill();
        // Collects the child after kill(); if it already finished above, this returns at once.
        process->waitForFinished(1000);
    }
}

} // namespace qova::test
