#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace qova::test {

// A temporary folder removed with the object. path("a/b") gives a path inside it.
class TempDir
{
public:
    TempDir();
    QString path() const;
    QString path(const QString &relative) const;
    // Writes bytes to a file inside the folder (creating folders on the way); returns its path.
    QString writeFile(const QString &relative, const QByteArray &bytes) const;

private:
    QTemporaryDir m_dir;
};

// Sets an environment variable for the object's lifetime and restores the old value after.
class ScopedEnv
{
public:
    ScopedEnv(const char *name, const QByteArray &value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;

private:
    QByteArray m_name;
    QByteArray m_old;
    bool m_hadOld;
};

} // namespace qova::test
