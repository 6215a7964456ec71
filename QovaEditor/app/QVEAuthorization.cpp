#include "QVEAuthorization.h"

#include "QVEAppLog.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#ifndef QOVA_AUTHORIZE_HELPER
#define QOVA_AUTHORIZE_HELPER "/usr/local/libexec/qova/qova-authorize"
#endif

QVEAuthorization::Backend::~Backend() = default;

QVEAuthorization::PolkitBackend::PolkitBackend(QString helperPath)
    : m_helper(std::move(helperPath))
{
}

std::optional<bool> QVEAuthorization::PolkitBackend::isAuthorized()
{
    QProcess check;
    check.setProcessChannelMode(QProcess::MergedChannels);
    // No interaction: only a rule that already allows it answers yes.
    check.start(QStringLiteral("pkcheck"),
        {QStringLiteral("--action-id"), QString::fromLatin1(kMarkerAction), QStringLiteral("--process"),
            QString::number(QCoreApplication::applicationPid())});
    if (!check.waitForStarted(5000) || !check.waitForFinished(10000)) {
        qCWarning(lcEditorApp, "QVEAuthorization: polkit cannot be asked (pkcheck)");
        return std::nullopt;
    }
    return check.exitStatus() == QProcess::NormalExit && check.exitCode() == 0;
}

int QVEAuthorization::PolkitBackend::runHelper(const QString &operation)
{
    QProcess run;
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QStringLiteral("pkexec"), {m_helper, operation});
    if (!run.waitForStarted(5000)) {
        qCWarning(lcEditorApp, "QVEAuthorization: pkexec cannot be started");
        return 127;
    }
    // pkexec's own dialogue asks for the password; the editor waits for its answer in an event
    // loop of its own, so that it keeps drawing and answering the bus.
    if (run.state() != QProcess::NotRunning) {
        QEventLoop wait;
        QObject::connect(&run, &QProcess::finished, &wait, &QEventLoop::quit);
        wait.exec(QEventLoop::ExcludeUserInputEvents);
    }
    const QByteArray output = run.readAll().trimmed();
    if (!output.isEmpty())
        qCInfo(lcEditorApp, "QVEAuthorization: %s", output.constData());
    return run.exitStatus() == QProcess::NormalExit ? run.exitCode() : 127;
}

bool QVEAuthorization::PolkitBackend::isAvailable()
{
    const QFileInfo helper(m_helper);
    return helper.isFile() && helper.isExecutable();
}

QVEAuthorization::QVEAuthorization(std::shared_ptr<Backend> backend)
    : m_backend(std::move(backend))
{
}

QVEAuthorization::~QVEAuthorization()
{
    *m_alive = false;
}

QString QVEAuthorization::installedHelperPath()
{
    return QStringLiteral(QOVA_AUTHORIZE_HELPER);
}

bool QVEAuthorization::refresh()
{
    m_authenticated = m_backend->isAuthorized().value_or(false);
    return m_authenticated;
}

void QVEAuthorization::refreshInBackground(QObject *context, std::function<void()> done)
{
    auto answer = std::make_shared<std::optional<bool>>();
    QThread *thread = QThread::create([backend = m_backend, answer] { *answer = backend->isAuthorized(); });
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    QObject::connect(thread, &QThread::finished, context, [this, alive = m_alive, answer, done = std::move(done)] {
        if (!*alive)
            return;
        m_authenticated = answer->value_or(false);
        if (done)
            done();
    });
    thread->start();
}

QVEAuthorization::Outcome QVEAuthorization::grant()
{
    return run(QStringLiteral("grant"), true);
}

QVEAuthorization::Outcome QVEAuthorization::revoke()
{
    return run(QStringLiteral("revoke"), false);
}

QVEAuthorization::Outcome QVEAuthorization::run(const QString &operation, bool wanted)
{
    const int status = m_backend->runHelper(operation);
    if (status != 0) {
        qCWarning(lcEditorApp, "QVEAuthorization %s: refused or failed (status %d)", qPrintable(operation), status);
        refresh();
        return Outcome::Refused;
    }
    // The rule is in place (or gone): polkit's answer says whether it took effect.
    if (refresh() != wanted) {
        qCWarning(lcEditorApp, "QVEAuthorization %s: polkit still answers %s", qPrintable(operation),
            m_authenticated ? "yes" : "no");
        return Outcome::Refused;
    }
    return Outcome::Done;
}
