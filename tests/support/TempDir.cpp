/*
 * Gives tests files and environment values that last as long as one object: QTemporaryDir deletes
 * the folder along with its owner, and the ScopedEnv destructor undoes what its constructor set.
 */
#include "TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <stdexcept>

namespace qova::test {

TempDir::TempDir()
    : m_dir(QDir::tempPath() + QStringLiteral("/qova-test-XXXXXX"))
{
    if (!m_dir.isValid())
        throw std::runtime_error("cannot create a temporary folder");
}

QString TempDir::path() const
{
    return m_dir.path();
}

QString TempDir::path(const QString &relative) const
{
    return m_dir.filePath(relative);
}

QString TempDir::writeFile(const QString &relative, const QByteArray &bytes) const
{
    const QString full = path(relative);
    QDir().mkpath(QFileInfo(full).absolutePath());
    QFile f(full);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write test file");
    return full;
}

ScopedEnv::ScopedEnv(const char *name, const QByteArray &value)
    : m_name(name)
    , m_old(qgetenv(name))
    , m_hadOld(qEnvironmentVariableIsSet(name))
{
    qputenv(name, value);
}

ScopedEnv::~ScopedEnv()
{
    // An unset variable and an empty one both leave m_old empty, so the flag decides between
    // putting a value back and removing the variable.
    if (m_hadOld)
        qputenv(m_name.constData(), m_old);
    else
        qunsetenv(m_name.constData());
}

} // namespace qova::test
