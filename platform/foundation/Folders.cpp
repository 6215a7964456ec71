/*
 * Works out configuration paths from environment variables, the password database and fixed
 * fallbacks, and makes folders on request. preferencesFolder() builds on domainFolder(), which
 * needs homeFolder() only for the user domain without a usable XDG_CONFIG_HOME. No lookup checks
 * that its folder exists, so a caller about to write there passes the path to createFolder()
 * first.
 */
#include "Folders.h"

#include "FoundationLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace qova {

namespace {

// An environment variable that names an absolute folder; empty when unset, empty or relative.
QString absoluteFromEnvironment(const char *name)
{
    const QString value = qEnvironmentVariable(name);
    if (value.isEmpty())
        return {};
    if (!QDir::isAbsolutePath(value)) {
        qCWarning(lcFoundation) << "Folders:" << name << "is not an absolute path, ignored:" << value;
        return {};
    }
    return QDir::cleanPath(value);
}

QString passwordDatabaseHome()
{
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf() gives -1 when the system states no size; 16384 bytes are used then.
    std::vector<char> buffer(size > 0 ? size_t(size) : 16384);
    passwd entry {};
    passwd *found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir)
        return {};
    // pw_dir points into buffer, so its text is copied out before buffer is freed.
    return QString::fromLocal8Bit(found->pw_dir);
}

} // namespace

QString Folders::homeFolder()
{
    QString home = absoluteFromEnvironment("HOME");
    if (home.isEmpty())
        home = passwordDatabaseHome();
    if (home.isEmpty() || !QDir::isAbsolutePath(home))
        return QStringLiteral("/");
    return QDir::cleanPath(home);
}

QString Folders::domainFolder(Domain domain)
{
    if (domain == Domain::Local) {
        const QString overridden = absoluteFromEnvironment(kLocalDomainVariable);
        return overridden.isEmpty() ? QStringLiteral("/etc/xdg") : overridden;
    }
    const QString config = absoluteFromEnvironment("XDG_CONFIG_HOME");
    if (!config.isEmpty())
        return config;
    // With "/" as home the joined text is "//.config", which cleanPath() turns into "/.config".
    return QDir::cleanPath(homeFolder() + QStringLiteral("/.config"));
}

QString Folders::preferencesFolder(Domain domain)
{
    return domainFolder(domain) + QLatin1Char('/') + QLatin1String(kProductFolderName);
}

bool Folders::createFolder(const QString &path, Create how, QString *error)
{
    auto fail = [&](const QString &reason) {
        if (error)
            *error = path + QStringLiteral(": ") + reason;
        return false;
    };
    if (path.isEmpty())
        return fail(QStringLiteral("empty path"));
    const QFileInfo info(path);
    if (info.isDir())
        return true;
    // exists() follows links and is false for a dangling one, hence the separate isSymLink().
    if (info.exists() || info.isSymLink())
        return fail(QStringLiteral("exists and is not a folder"));

    if (how == Create::WithParents) {
        if (!QDir().mkpath(path)) {
            // Another process may have made the folder meanwhile; a new QFileInfo looks again, as
            // info may hold cached answers.
            const QFileInfo after(path);
            return after.isDir() ? true : fail(QStringLiteral("cannot be created"));
        }
        return true;
    }
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0777) == 0)
        return true;
    // Kept at once, because the QFileInfo check below may change errno before strerror() needs it.
    const int err = errno;
    if (err == EEXIST && QFileInfo(path).isDir())
        return true; // made meanwhile by someone else
    return fail(QString::fromLocal8Bit(std::strerror(err)));
}

} // namespace qova
