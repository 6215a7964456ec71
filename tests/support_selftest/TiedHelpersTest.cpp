// A test program killed outright (a crash, ctest's time-out) leaves none of its helpers behind.
#include "support/TiedProcess.h"

#include <QFile>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>

namespace {

// Gone: no such process, or one that only waits to be reaped.
bool gone(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    // The program name in parentheses may itself hold spaces or ')', so the last ')' marks its end
    // and the state letter follows one space later: in "42 (a) b) Z 1" end is 8 and mid(10, 1) is
    // "Z". An empty read gives -1, which counts as gone.
    const qsizetype end = line.lastIndexOf(')');
    return end < 0 || line.mid(end + 2, 1) == "Z";
}

TEST(TiedHelpers, NoneOutlivesAKilledTestProgram)
{
    QProcess probe;
    qova::test::tieToThisProcess(probe);
    probe.start(QStringLiteral(QOVA_TIED_PROBE), {});
    ASSERT_TRUE(probe.waitForStarted(10000));
    QByteArray line;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    // The line can arrive in pieces, so output is gathered up to the newline; a probe that exits
    // early ends the wait before the limit.
    while (!line.contains('\n') && probe.state() == QProcess::Running && std::chrono::steady_clock::now() < limit) {
        probe.waitForReadyRead(1000);
        line += probe.readAllStandardOutput();
    }
    const QList<QByteArray> words = line.trimmed().split(' ');
    ASSERT_EQ(words.size(), 4) << line.constData() << probe.readAllStandardError().constData();
    ASSERT_EQ(words[0], "helpers");
    const QList<std::pair<const char *, qint64>> helpers {
        {"session bus", words[1].toLongLong()}, {"X server", words[2].toLongLong()}, {"engine", words[3].toLongLong()}};
    // Checked before the kill, since a helper that never ran would later pass as gone. Text that
    // is no number converts to 0 and fails here too.
    for (const auto &[name, pid] : helpers)
        ASSERT_FALSE(pid <= 0 || gone(pid)) << name << " is not running";

    ::kill(pid_t(probe.processId()), SIGKILL);
    ASSERT_TRUE(probe.waitForFinished(10000));
    for (const auto &[name, pid] : helpers) {
        SCOPED_TRACE(name);
        // The helpers die on their own after the probe does, so their end is polled for.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!gone(pid) && std::chrono::steady_clock::now() < deadline)
            QThread::msleep(20);
        EXPECT_TRUE(gone(pid)) << name << " " << pid << " outlived the test program";
        if (!gone(pid))
            ::kill(pid_t(pid), SIGKILL);
    }
}

} // namespace
