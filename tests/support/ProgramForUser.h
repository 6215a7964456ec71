#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace qova::test {

// A built program made runnable by another Unix user: a copy of it, and of each library it loads
// from a folder other users cannot read (the build folder of a checkout in a private home
// folder), in a temporary folder every user can read. Without such a folder, ok() is false and
// error() says why.
class ProgramForUser
{
public:
    explicit ProgramForUser(const QString &program);
    ~ProgramForUser();

    bool ok() const { return !m_path.isEmpty(); }
    QString error() const { return m_error; }
    // The copy to run.
    QString path() const { return m_path; }
    // environment, with the copied libraries found first.
    QProcessEnvironment environment(QProcessEnvironment environment) const;

    // Whether every user can reach and read the file (or search the folder) at path.
    static bool readableByEveryone(const QString &path);

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
    QString m_error;
};

} // namespace qova::test
