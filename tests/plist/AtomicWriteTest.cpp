// Writing a property list is atomic: whatever moment the writer dies at, and whatever makes
// the write fail, the file at the path is a whole old or a whole new version.
#include "BigPlist.h"
#include "PlistCompare.h"
#include "PropertyList.h"
#include "support/TempDir.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using qova::PropertyList;
using qova::test::bigPlist;
using qova::test::sameValue;
using qova::test::TempDir;

namespace {

QStringList entries(const QString &dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// Runs the helper's "once" mode; returns its exit status and puts its stderr in *err.
int runOnce(const QStringList &args, QString *err)
{
    QProcess p;
    p.start(QStringLiteral(QOVA_ATOMIC_WRITER), QStringList {QStringLiteral("once")} + args);
    if (!p.waitForFinished(60000))
        return -1;
    *err = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// The file holds version `version` of the big property list, whole.
::testing::AssertionResult holdsVersion(const QString &path, int *version)
{
    QString error;
    const QVariantMap map = PropertyList::readDictionaryFile(path, nullptr, &error);
    if (map.isEmpty())
        return ::testing::AssertionFailure() << qPrintable(error);
    *version = int(map.value("version").toLongLong());
    return sameValue(map, bigPlist(*version));
}

} // namespace

// How long one write of the big property list takes on this machine now: the kill delays are
// drawn around it, so the kills land before, during and between writes however loaded the
// machine is.
int measuredWriteMs(const QString &path)
{
    QProcess writer;
    writer.start(QStringLiteral(QOVA_ATOMIC_WRITER), {QStringLiteral("loop"), path});
    if (!writer.waitForReadyRead(30000))
        return 50;
    QElapsedTimer clock;
    clock.start();
    int writes = 0;
    QByteArray out = writer.readAllStandardOutput();
    while (writes < 3 && clock.elapsed() < 30000) {
        if (out.isEmpty() && !writer.waitForReadyRead(30000))
            break;
        out += writer.readAllStandardOutput();
        writes += out.count("wrote\n");
        out.clear();
    }
    ::kill(pid_t(writer.processId()), SIGKILL);
    writer.waitForFinished(30000);
    return writes > 0 ? std::max<int>(1, int(clock.elapsed() / writes)) : 50;
}

TEST(AtomicWriteTest, KilledWriterNeverLeavesAPartialFile)
{
    TempDir tmp;
    const QString path = tmp.path(QStringLiteral("Shortcuts.plist"));
    ASSERT_TRUE(PropertyList::writeFile(path, bigPlist(0)));
    const QString calibration = tmp.path(QStringLiteral("calibration.plist"));
    const auto calibrate = [&] {
        const int ms = measuredWriteMs(calibration);
        // The calibration's writer was killed too, maybe in the middle of a write.
        QFile::remove(calibration);
        PropertyList::removeStaleTemporaryFiles(tmp.path(), {QStringLiteral("calibration.plist")});
        return ms;
    };
    int writeMs = calibrate();

    std::set<int> versionsSeen;
    int interruptedWrites = 0;
    // 200 kills, or as many as two minutes allow on a loaded machine where each start is slow;
    // more (up to a bound) while the kills have not yet shown every case, measuring the write
    // again now and then as the machine's load changes.
    QElapsedTimer budget;
    budget.start();
    for (int round = 0;; ++round) {
        const bool everyCase = versionsSeen.size() == 3 && interruptedWrites > 0;
        if (everyCase && (round >= 200 || budget.elapsed() > 120000))
            break;
        if (round >= 1000)
            break; // the checks below say which case never showed
        if (!everyCase && round > 0 && round % 100 == 0)
            writeMs = calibrate();
        SCOPED_TRACE(round);
        // Each round starts from version 0, so a kill before the first write shows it.
        ASSERT_TRUE(PropertyList::writeFile(path, bigPlist(0)));
        QProcess writer;
        writer.start(QStringLiteral(QOVA_ATOMIC_WRITER), {QStringLiteral("loop"), path});
        ASSERT_TRUE(writer.waitForReadyRead(30000)) << "the writer did not start";
        QThread::msleep(QRandomGenerator::global()->bounded(3 * writeMs));
        ::kill(pid_t(writer.processId()), SIGKILL);
        ASSERT_TRUE(writer.waitForFinished(30000));

        int version = -1;
        ASSERT_TRUE(holdsVersion(path, &version));
        versionsSeen.insert(version);

        // A temporary file left behind means the kill hit a write in progress; the writer's next
        // start removes it.
        const int stray = int(entries(tmp.path()).size()) - 1;
        interruptedWrites += stray;
        EXPECT_EQ(PropertyList::removeStaleTemporaryFiles(tmp.path(), {QStringLiteral("Shortcuts.plist")}), stray);
        ASSERT_EQ(entries(tmp.path()), QStringList {QStringLiteral("Shortcuts.plist")});
    }
    // The kills landed before, during and between writes, or the test proved nothing.
    EXPECT_EQ(versionsSeen.size(), 3u);
    EXPECT_GT(interruptedWrites, 0);
}

// Only the temporary files of the named files are removed, only when no live writer holds them,
// and a writer racing the removal never fails.
TEST(AtomicWriteTest, StaleTemporaryFilesOfDeadWritersAreRemoved)
{
    TempDir tmp;
    const struct
    {
        const char *name;
        bool removed;
    } files[] = {
        {".Report.plist.1x9zq.tmp", true},
        {".LaunchersDate.plist.0.tmp", true},
        {".Shortcuts.plist.abc.tmp", false}, // another program's file
        {".Report.plist.tmp", false},
        {".Report.plist.AB.tmp", false},
        {".Report.plist.ab.tmp.old", false},
        {"Report.plist.ab.tmp", false},
        {".Report.plist.a b.tmp", false},
        {".Report.plist.held.tmp", false}, // a live writer's
        {"Report.plist", false},
    };
    for (const auto &f : files)
        tmp.writeFile(QString::fromUtf8(f.name), "partial");
    ASSERT_TRUE(QDir(tmp.path()).mkdir(QStringLiteral(".Report.plist.dir.tmp")));
    ASSERT_TRUE(
        QFile::link(tmp.path(QStringLiteral("Report.plist")), tmp.path(QStringLiteral(".Report.plist.ln.tmp"))));
    // The lock a writer holds: another open file description of this process conflicts as
    // another process's would.
    const int held = ::open(QFile::encodeName(tmp.path(QStringLiteral(".Report.plist.held.tmp"))).constData(), O_RDWR);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    const QStringList names {QStringLiteral("Report.plist"), QStringLiteral("LaunchersDate.plist")};
    EXPECT_EQ(PropertyList::removeStaleTemporaryFiles(tmp.path(), names), 2);
    for (const auto &f : files)
        EXPECT_EQ(QFileInfo::exists(tmp.path(QString::fromUtf8(f.name))), !f.removed) << f.name;
    EXPECT_TRUE(QFileInfo(tmp.path(QStringLiteral(".Report.plist.dir.tmp"))).isDir());
    EXPECT_TRUE(QFileInfo(tmp.path(QStringLiteral(".Report.plist.ln.tmp"))).isSymLink());
    ::close(held);
    EXPECT_EQ(PropertyList::removeStaleTemporaryFiles(tmp.path(), names), 1);
    EXPECT_FALSE(QFileInfo::exists(tmp.path(QStringLiteral(".Report.plist.held.tmp"))));

    // A writer at work while another start cleans the folder again and again.
    const QString path = tmp.path(QStringLiteral("Busy.plist"));
    QProcess writer;
    writer.start(QStringLiteral(QOVA_ATOMIC_WRITER), {QStringLiteral("loop"), path});
    ASSERT_TRUE(writer.waitForReadyRead(30000));
    QByteArray out;
    QElapsedTimer clock;
    clock.start();
    while (out.count("wrote\n") < 20 && writer.state() == QProcess::Running && clock.elapsed() < 120000) {
        PropertyList::removeStaleTemporaryFiles(tmp.path(), {QStringLiteral("Busy.plist")});
        writer.waitForReadyRead(1);
        out += writer.readAllStandardOutput();
    }
    EXPECT_EQ(writer.state(), QProcess::Running) << writer.readAllStandardError().constData();
    EXPECT_GE(out.count("wrote\n"), 20);
    ::kill(pid_t(writer.processId()), SIGKILL);
    ASSERT_TRUE(writer.waitForFinished(30000));
    int version = -1;
    EXPECT_TRUE(holdsVersion(path, &version));
}

TEST(AtomicWriteTest, SuccessfulWritesLeaveNothingBehindAndKeepPermissions)
{
    TempDir tmp;
    const QString path = tmp.path(QStringLiteral("Actions.plist"));
    ASSERT_TRUE(PropertyList::writeFile(path, QVariantMap {{"nextID", 1}}));
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    for (int k = 0; k < 5; ++k)
        ASSERT_TRUE(PropertyList::writeFile(path, QVariantMap {{"nextID", k}}, nullptr, PropertyList::Format::Binary));
    EXPECT_EQ(entries(tmp.path()), QStringList {QStringLiteral("Actions.plist")});
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_TRUE(sameValue(PropertyList::readFile(path), QVariantMap {{"nextID", qint64(4)}}));

    // Through a symbolic link the target is replaced and the link stays a link.
    const QString link = tmp.path(QStringLiteral("link.plist"));
    ASSERT_TRUE(QFile::link(path, link));
    ASSERT_TRUE(PropertyList::writeFile(link, QVariantMap {{"nextID", 9}}));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(sameValue(PropertyList::readFile(path), QVariantMap {{"nextID", qint64(9)}}));
    EXPECT_EQ(entries(tmp.path()), (QStringList {QStringLiteral("Actions.plist"), QStringLiteral("link.plist")}));
}

TEST(AtomicWriteTest, WriteIntoReadOnlyFolderFailsAndKeepsTheOldFile)
{
    TempDir tmp;
    ASSERT_TRUE(QDir(tmp.path()).mkdir(QStringLiteral("ro")));
    const QString path = tmp.path(QStringLiteral("ro/Menus.plist"));
    ASSERT_TRUE(PropertyList::writeFile(path, bigPlist(0)));
    const QByteArray dir = QFile::encodeName(tmp.path(QStringLiteral("ro")));
    ASSERT_EQ(::chmod(dir.constData(), 0555), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(tmp.path()).constData(), 0755), 0);

    // root writes anywhere: the helper then writes as nobody.
    QStringList args {path, QStringLiteral("5")};
    if (::geteuid() == 0)
        args << QStringLiteral("--as-nobody");
    QString error;
    const int status = runOnce(args, &error);
    ::chmod(dir.constData(), 0755);
    if (status == 2)
        GTEST_SKIP() << "cannot run the writer unprivileged: " << qPrintable(error);
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(error.startsWith(path + QStringLiteral(": cannot create a temporary file"))) << qPrintable(error);
    int version = -1;
    EXPECT_TRUE(holdsVersion(path, &version));
    EXPECT_EQ(version, 0);
    EXPECT_EQ(entries(tmp.path(QStringLiteral("ro"))), QStringList {QStringLiteral("Menus.plist")});
}

TEST(AtomicWriteTest, FullDiskFailsAndKeepsTheOldFile)
{
    TempDir tmp;
    const QString path = tmp.path(QStringLiteral("Palettes.plist"));
    ASSERT_TRUE(PropertyList::writeFile(path, bigPlist(0)));
    QString error;
    EXPECT_EQ(
        runOnce({path, QStringLiteral("3"), QStringLiteral("--max-file-size"), QStringLiteral("65536")}, &error), 1);
    EXPECT_TRUE(error.startsWith(path + QStringLiteral(": cannot write"))) << qPrintable(error);
    int version = -1;
    EXPECT_TRUE(holdsVersion(path, &version));
    EXPECT_EQ(version, 0);
    EXPECT_EQ(entries(tmp.path()), QStringList {QStringLiteral("Palettes.plist")});
}
