/*
 * Builds a temporary folder from which another user can run a given program. The constructor opens
 * the folder to everyone, asks ldd for the program's libraries, copies those that others cannot
 * read, and copies the program last. The first failure stops it with m_error set and m_path empty.
 * To run the copy, start path() with the result of environment(), which makes the loader search
 * the folder.
 */
#include "ProgramForUser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <sys/stat.h>

namespace qova::test {

namespace {

// The libraries the dynamic loader finds for program, by path.
QStringList loadedLibraries(const QString &program, QString *error)
{
    QProcess ldd;
    ldd.start(QStringLiteral("ldd"), {program});
    if (!ldd.waitForFinished(30000) || ldd.exitStatus() != QProcess::NormalExit || ldd.exitCode() != 0) {
        *error = QStringLiteral("ldd %1 failed: %2").arg(program, QString::fromLocal8Bit(ldd.readAllStandardError()));
        return {};
    }
    QStringList libraries;
    // Takes the path from a line such as "libfoo.so.1 => /opt/x/libfoo.so.1 (0x7f00)". Lines with
    // no path after the arrow, such as "not found", do not match.
    static const QRegularExpression found(QStringLiteral("=>\\s+(/\\S+)\\s+\\(0x"));
    for (const QString &line : QString::fromLocal8Bit(ldd.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch match = found.match(line);
        if (match.hasMatch())
            libraries << match.captured(1);
    }
    return libraries;
}

bool copyReadable(const QString &from, const QString &to)
{
    return QFile::copy(QFileInfo(from).canonicalFilePath(), to)
        && QFile::setPermissions(to,
            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
                | QFile::ReadOther | QFile::ExeOther);
}

} // namespace

ProgramForUser::ProgramForUser(const QString &program)
{
    m_dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/qova-for-user-XXXXXX"));
    if (!m_dir->isValid()) {
        m_error = QStringLiteral("no temporary folder: %1").arg(m_dir->errorString());
        return;
    }
    // QTemporaryDir creates its folder for the owner alone.
    QFile::setPermissions(m_dir->path(),
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
            | QFile::ExeOther);
    // Opening the folder is not enough when one above it is closed to others, as when the
    // temporary path lies in a private home.
    if (!readableByEveryone(m_dir->path())) {
        m_error = QStringLiteral("no folder that every user can read: %1 is private").arg(m_dir->path());
        return;
    }
    const QStringList libraries = loadedLibraries(program, &m_error);
    // The list may be empty without a failure, so the error text decides.
    if (!m_error.isEmpty())
        return;
    for (const QString &library : libraries) {
        if (readableByEveryone(library))
            continue;
        // The copy keeps the name ldd reported, even if that is a link to a file with a longer
        // version suffix, because the loader looks the library up by that name.
        if (!copyReadable(library, m_dir->filePath(QFileInfo(library).fileName()))) {
            m_error = QStringLiteral("cannot copy %1").arg(library);
            return;
        }
    }
    const QString copy = m_dir->filePath(QFileInfo(program).fileName());
    if (!copyReadable(program, copy)) {
        m_error = QStringLiteral("cannot copy %1").arg(program);
        return;
    }
    // Set only after every copy succeeded, since ok() tests this path.
    m_path = copy;
}

ProgramForUser::~ProgramForUser() = default;

QProcessEnvironment ProgramForUser::environment(QProcessEnvironment environment) const
{
    const QString previous = environment.value(QStringLiteral("LD_LIBRARY_PATH"));
    // No colon is added when there was no earlier value: the loader takes an empty entry as the
    // current folder.
    environment.insert(QStringLiteral("LD_LIBRARY_PATH"),
        previous.isEmpty() ? m_dir->path() : m_dir->path() + QLatin1Char(':') + previous);
    return environment;
}

bool ProgramForUser::readableByEveryone(const QString &path)
{
    QString current = QFileInfo(path).canonicalFilePath();
    if (current.isEmpty())
        return false;
    struct stat info;
    if (::stat(QFile::encodeName(current).constData(), &info) != 0)
        return false;
    // A folder needs the search bit for others, a file the read bit.
    if (!(info.st_mode & (S_ISDIR(info.st_mode) ? S_IXOTH : S_IROTH)))
        return false;
    // Every folder on the way must let others through.
    while (current != QLatin1String("/")) {
        // For /a/b/lib.so this checks /a/b, /a and then /, where the loop ends.
        current = QFileInfo(current).path();
        if (::stat(QFile::encodeName(current).constData(), &info) != 0 || !(info.st_mode & S_IXOTH))
            return false;
    }
    return true;
}

} // namespace qova::test
