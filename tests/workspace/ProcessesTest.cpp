/*
 * Checks that running programs are found by the name of their executable, counted, and asked to
 * quit. Two tests fill a fake process table with chosen IDs and owners, so the expected answers
 * are fixed. The last test starts a real program and goes through the shared instance, which shows
 * that the same rules hold against the system's own processes.
 */
#include "Processes.h"
#include "QtPrinters.h"
#include "linux/LinuxProcessTable.h"
#include "support/TempDir.h"
#include "testing/FakeProcessTable.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

using qova::Processes;
using qova::test::TempDir;
using qova::testing::FakeProcessTable;

namespace {

// For gedit the answer is process 10 with a count of 2: process 5 belongs to another user, and 30
// is the second match. The whole file name must match, including case, so Qov, qova and the folder
// name Contents find nothing.
TEST(Processes, NamesAreExecutableFileNamesOfThisUsersProcesses)
{
    FakeProcessTable table;
    table.setCurrentUser(1000);
    table.add(5, QStringLiteral("/usr/bin/gedit"), 0); // another user's
    table.add(10, QStringLiteral("/usr/bin/gedit"));
    table.add(20, QStringLiteral("/opt/Qova.app/Contents/MacOS/Qova"));
    table.add(30, QStringLiteral("/home/u/bin/gedit"));
    // An empty executable must not match the empty name that is looked up below.
    table.add(40, QString()); // executable not readable
    table.add(50, QStringLiteral("/usr/sbin/sshd"), 0);
    Processes processes(table);

    EXPECT_EQ(processes.PSNOfProcessWithName(QStringLiteral("gedit")), 10);
    EXPECT_EQ(processes.numberOfProcessLaunchedWithPathName(QStringLiteral("gedit")), 2);
    EXPECT_EQ(processes.numberOfProcessLaunchedWithPathName(QStringLiteral("Qova")), 1);
    EXPECT_TRUE(processes.isProcessLaunchedWithPathName(QStringLiteral("Qova")));
    // Only the last part of the path is compared, as no process in the table runs from /elsewhere.
    EXPECT_TRUE(processes.isProcessLaunchedWithPath(QStringLiteral("/elsewhere/Qova")));
    for (const char *name : {"Qov", "qova", "sshd", "", "Contents"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(processes.isProcessLaunchedWithPathName(QString::fromLatin1(name)));
        // Zero stands for no such process.
        EXPECT_EQ(processes.PSNOfProcessWithName(QString::fromLatin1(name)), 0);
    }
}

// Processes 10 and 30 both match, but only 10 may receive a request.
TEST(Processes, QuitAsksTheFirstProcessOfThatNameOnly)
{
    FakeProcessTable table;
    table.add(5, QStringLiteral("/usr/bin/gedit"), 0);
    table.add(10, QStringLiteral("/usr/bin/gedit"));
    table.add(30, QStringLiteral("/usr/bin/gedit"));
    table.add(50, QStringLiteral("/usr/sbin/sshd"), 0);
    Processes processes(table);

    EXPECT_TRUE(processes.quitProcessWithName(QStringLiteral("gedit")));
    EXPECT_EQ(table.quitRequests(), QList<qint64> {10});

    EXPECT_FALSE(processes.quitProcessWithName(QStringLiteral("no-such-program")));
    EXPECT_FALSE(processes.quitProcessWithName(QStringLiteral("sshd")));
    EXPECT_FALSE(processes.quitProcessWithName(QString()));
    // Still the single request from above: an unknown name, another user's program and an empty
    // name add none.
    EXPECT_EQ(table.quitRequests(), QList<qint64> {10});
}

// A copy of sleep under a name no other process has, so nothing else on the machine is touched.
class Sleeper
{
public:
    // The path is made canonical here, while the file still exists, because the test removes the
    // file later and then compares against this path.
    explicit Sleeper(const TempDir &dir, const QString &name)
        : path(dir.path(name))
    {
        EXPECT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), path));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner);
        process.start(path, {QStringLiteral("60")});
        EXPECT_TRUE(process.waitForStarted());
        path = QFileInfo(path).canonicalFilePath();
    }
    // Killing has no effect if the test has already ended the process. Waiting keeps the QProcess
    // from being destroyed while its program still runs.
    ~Sleeper()
    {
        process.kill();
        process.waitForFinished();
    }
    QString path;
    QProcess process;
};

TEST(Processes, RealProcessesAreFoundAndAskedToQuit)
{
    TempDir dir;
    // The process ID in the name keeps test runs at the same time from finding each other's
    // sleepers.
    const QString name = QStringLiteral("qova-sleeper-%1").arg(QCoreApplication::applicationPid());
    Sleeper sleeper(dir, name);
    Processes &processes = Processes::shared();

    EXPECT_EQ(processes.PSNOfProcessWithName(name), sleeper.process.processId());
    EXPECT_EQ(processes.numberOfProcessLaunchedWithPathName(name), 1);
    EXPECT_TRUE(processes.isProcessLaunchedWithPath(sleeper.path));
    EXPECT_TRUE(processes.isProcessLaunchedWithPathName(QFileInfo(QCoreApplication::applicationFilePath()).fileName()));

    // The file may be replaced (an upgrade) while the program runs: it is still that program.
    ASSERT_TRUE(QFile::remove(sleeper.path));
    // Once the file is gone, Linux adds a deleted mark to the executable link under /proc. The
    // expected path is the plain one, without that mark.
    EXPECT_EQ(
        qova::LinuxProcessTable::executableOf(QStringLiteral("/proc"), sleeper.process.processId()), sleeper.path);
    EXPECT_TRUE(processes.isProcessLaunchedWithPathName(name));

    // A name that merely begins with the sleeper's name must not reach it.
    EXPECT_FALSE(processes.quitProcessWithName(name + QStringLiteral("-other")));
    EXPECT_EQ(sleeper.process.state(), QProcess::Running);

    EXPECT_TRUE(processes.quitProcessWithName(name));
    // Waiting also collects the ended child, so it has left the process table before the last
    // check looks for it.
    ASSERT_TRUE(sleeper.process.waitForFinished(10000));
    EXPECT_EQ(sleeper.process.exitStatus(), QProcess::CrashExit); // ended by SIGTERM
    EXPECT_FALSE(processes.isProcessLaunchedWithPathName(name));
}

} // namespace
