/*
 * Asks polkit whether this process may take the marker action and runs the helper through pkexec
 * to change that answer. The backend starts the processes and hands back plain results; the outer
 * class turns them into an Outcome and keeps the last answer in m_authenticated. Granting and
 * withdrawing share one path: run the helper, then ask polkit again. Making the shared folder uses
 * the same helper but leaves m_authenticated alone. A check on another thread holds shared
 * ownership of what it uses, so this object may be destroyed while the check runs.
 */
#include "QVEAuthorization.h"

#include "QVEAppLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <grp.h>
#include <unistd.h>
#include <vector>

#ifndef QOVA_AUTHORIZE_HELPER
#define QOVA_AUTHORIZE_HELPER "/usr/local/libexec/qova/qova-authorize"
#endif
#ifndef QOVA_SHARED_FOLDER
#define QOVA_SHARED_FOLDER "/etc/xdg/Qova"
#endif
#ifndef QOVA_SHARED_GROUP
#define QOVA_SHARED_GROUP "sudo"
#endif

QVEAuthorization::Backend::~Backend() = default;

// Reads the groups this process runs with, not the group's member list, so a user added to the
// group since login does not count until a new session. An unknown group gives false.
bool QVEAuthorization::Backend::isInGroup(const QString &group)
{
    const ::group *entry = ::getgrnam(group.toLocal8Bit().constData());
    if (!entry)
        return false;
    // The effective group is compared on its own because getgroups need not include it in its
    // list.
    if (::getegid() == entry->gr_gid)
        return true;
    // A size of zero only asks for the count; the second call fills the vector. If that one fails
    // it returns -1, the loop does not run and the answer is false.
    const int count = ::getgroups(0, nullptr);
    if (count <= 0)
        return false;
    std::vector<gid_t> groups(size_t(count), 0);
    const int read = ::getgroups(count, groups.data());
    for (int i = 0; i < read; ++i) {
        if (groups[size_t(i)] == entry->gr_gid)
            return true;
    }
    return false;
}

QVEAuthorization::PolkitBackend::PolkitBackend(QString helperPath)
    : m_helper(std::move(helperPath))
{
}

// Has three results: true when pkcheck exits with 0, false for another status or a crash, nullopt
// when it could not be run to its end. Callers here turn nullopt into "not authorised".
std::optional<bool> QVEAuthorization::PolkitBackend::isAuthorized()
{
    QProcess check;
    check.setProcessChannelMode(QProcess::MergedChannels);
    // No interaction: only a rule that already allows it answers yes.
    check.start(QStringLiteral("pkcheck"),
        {QStringLiteral("--action-id"), QString::fromLatin1(kMarkerAction), QStringLiteral("--process"),
            QString::number(QCoreApplication::applicationPid())});
    // Blocks for up to 5 s to start and 10 s to finish, about 15 s at worst, which is why
    // refreshInBackground exists.
    if (!check.waitForStarted(5000) || !check.waitForFinished(10000)) {
        qCWarning(lcEditorApp, "QVEAuthorization: polkit cannot be asked (pkcheck)");
        return std::nullopt;
    }
    return check.exitStatus() == QProcess::NormalExit && check.exitCode() == 0;
}

// Gives pkexec's exit code, and 127 as well when pkexec cannot start or crashes, so callers handle
// one "did not run" status.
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
        // The state test above guards this loop: a process that had already ended would have sent
        // finished before the connection was made, and nothing would then end the loop.
        QEventLoop wait;
        QObject::connect(&run, &QProcess::finished, &wait, &QEventLoop::quit);
        // Mouse and key events wait until the loop ends, so a click cannot start another command
        // while the helper runs.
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

QVEAuthorization::QVEAuthorization(std::shared_ptr<Backend> backend, QString sharedFolder)
    : m_backend(std::move(backend))
    , m_sharedFolder(QDir::cleanPath(sharedFolder))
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

QString QVEAuthorization::installedSharedFolder()
{
    return QStringLiteral(QOVA_SHARED_FOLDER);
}

QString QVEAuthorization::sharedFolderGroup()
{
    return QStringLiteral(QOVA_SHARED_GROUP);
}

// The checks that need no password come first, so the administrator is asked only when the result
// can be used. The path itself is not passed on: the helper gets just the operation's name.
QVEAuthorization::Outcome QVEAuthorization::makeSharedFolder(const QString &folder, QString *reason)
{
    const auto refuse = [reason](const QString &why) {
        qCWarning(lcEditorApp, "QVEAuthorization make-shared-folder: %s", qPrintable(why));
        if (reason)
            *reason = why;
        return Outcome::Refused;
    };
    // Both sides are cleaned, so with "/etc/xdg/Qova" as the shared folder, "/etc/xdg/Qova/"
    // matches and "/etc/xdg/Qova/sub" is refused.
    if (QDir::cleanPath(folder) != m_sharedFolder)
        return refuse(QStringLiteral("the administrator's helper makes %1 only").arg(m_sharedFolder));
    if (!m_backend->isAvailable())
        return refuse(QStringLiteral("the administrator's helper is not installed (%1)").arg(installedHelperPath()));
    if (!m_backend->isInGroup(sharedFolderGroup()))
        return refuse(QStringLiteral("you are not in the group \"%1\" that may keep objects there; an administrator "
                                     "can add you, and it takes effect at your next login")
                          .arg(sharedFolderGroup()));
    const int status = m_backend->runHelper(QStringLiteral("make-shared-folder"));
    if (status == 126 || status == 127)
        return refuse(QStringLiteral("an administrator's password was not given"));
    if (status != 0)
        return refuse(QStringLiteral("the administrator's helper could not make it (status %1)").arg(status));
    return Outcome::Done;
}

bool QVEAuthorization::refresh()
{
    m_authenticated = m_backend->isAuthorized().value_or(false);
    return m_authenticated;
}

// The thread writes the answer and the finished handler reads it afterwards, so no lock is needed.
// The handler holds its own copy of m_alive and tests it before touching any member, since this
// object may be gone while context still lives.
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

// Needs both a zero status and an agreeing polkit. For a grant, status 0 followed by a "no" from
// pkcheck makes refresh() return false against a wanted true, so the outcome is Refused.
QVEAuthorization::Outcome QVEAuthorization::run(const QString &operation, bool wanted)
{
    const int status = m_backend->runHelper(operation);
    if (status != 0) {
        qCWarning(lcEditorApp, "QVEAuthorization %s: refused or failed (status %d)", qPrintable(operation), status);
        // Re-read after a failure too, so that m_authenticated holds polkit's present answer and
        // not an older one.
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
