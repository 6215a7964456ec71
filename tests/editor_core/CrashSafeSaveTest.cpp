// The save killed at random moments, again and again: each of the six object files is always
// whole (the one before the save or the one after it) and can be read, and the temporary files
// of the saves cut short do not pile up: the next start removes them.
#include "QVObjectFiles.h"
#include "support/TempDir.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <map>

using namespace qova::test;

TEST(CrashSafeSave, KilledSavesLeaveEveryFileWhole)
{
    TempDir temp;
    const QString bundle = QStringLiteral(QOVA_BUILD_DIR "/Qova.app");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", temp.path("config"));
    env.insert("QOVA_LOCAL_DOMAIN_DIR", temp.path("local"));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("QT_LOGGING_RULES", "*.info=false;*.debug=false");
    const QString folder = temp.path("config/Qova");

    // A first run makes thousands of objects and saves them once; it says how long a save takes.
    QProcess prepare;
    prepare.setProcessEnvironment(env);
    prepare.start(QStringLiteral(QOVA_SAVE_LOOP),
        {bundle + "/Contents/MacOS/Qova Editor.app", bundle + "/Contents/Resources", "--prepare"});
    ASSERT_TRUE(prepare.waitForFinished(120000));
    ASSERT_EQ(prepare.exitCode(), 0) << prepare.readAllStandardError().constData();
    const QByteArray took = prepare.readAllStandardOutput();
    const int saveMs = qMax(5, took.mid(took.indexOf("took ") + 5).split(' ').first().toInt());

    int killedAfterASave = 0;
    int rounds = 0;
    auto *random = QRandomGenerator::global();
    // What each file holds before a run: what the previous run left.
    std::map<QVObjectFiles::Kind, QVariantList> before;
    for (QVObjectFiles::Kind kind : QVObjectFiles::kinds())
        before[kind] = QVObjectFiles::readObjectFile(folder, kind).array;
    // 200 kills, or fewer on a loaded machine where each start is slow: after two minutes the
    // rounds end as soon as enough kills have landed among saves.
    QElapsedTimer budget;
    budget.start();
    for (int i = 0; i < 200; ++i) {
        if (budget.elapsed() > 120000 && killedAfterASave > 20 && rounds > 20)
            break;
        SCOPED_TRACE(i);
        QProcess loop;
        loop.setProcessEnvironment(env);
        loop.setProcessChannelMode(QProcess::SeparateChannels);
        loop.start(QStringLiteral(QOVA_SAVE_LOOP),
            {bundle + "/Contents/MacOS/Qova Editor.app", bundle + "/Contents/Resources"});
        ASSERT_TRUE(loop.waitForStarted(30000));
        QByteArray out;
        QElapsedTimer waited;
        waited.start();
        while (!out.contains("ready\n") && waited.elapsed() < 60000 && loop.state() == QProcess::Running) {
            loop.waitForReadyRead(100);
            out += loop.readAllStandardOutput();
        }
        ASSERT_TRUE(out.contains("ready\n")) << loop.readAllStandardError().constData();
        // Somewhere in the first saves: a file being written, a rename, or between two files.
        QThread::usleep(random->bounded(quint32(saveMs * 3000)));
        ::kill(pid_t(loop.processId()), SIGKILL);
        ASSERT_TRUE(loop.waitForFinished(30000));
        out += loop.readAllStandardOutput();
        if (out.contains("saved "))
            ++killedAfterASave;
        rounds += int(out.count("saved "));

        // Each save adds one object of each kind: a file holds the objects it held before this
        // run, then one object for each save that wrote it (the save cut short wrote some files
        // and not others, and one may end after its last file before it says so).
        const qsizetype saves = out.count("saved ");
        for (QVObjectFiles::Kind kind : QVObjectFiles::kinds()) {
            const QVObjectFiles::ReadResult read = QVObjectFiles::readObjectFile(folder, kind);
            ASSERT_TRUE(read.ok()) << qPrintable(read.path) << ": " << qPrintable(read.error);
            const QVariantList old = before[kind];
            const qsizetype added = read.array.size() - old.size();
            EXPECT_TRUE(added == saves || added == saves + 1)
                << qPrintable(read.path) << ": " << added << " objects added by " << saves << " saves";
            ASSERT_GE(added, 0) << qPrintable(read.path);
            EXPECT_TRUE(read.array.mid(0, old.size()) == old) << qPrintable(read.path) << ": objects before changed";
            before[kind] = read.array;
        }
        // At most the temporary file of the save this kill cut short.
        const QStringList temporary = QDir(folder).entryList({QStringLiteral(".*.tmp")}, QDir::Files | QDir::Hidden);
        EXPECT_LE(temporary.size(), 1) << qPrintable(temporary.join(", "));
    }
    // The kills did land among saves, not only before the first one.
    EXPECT_GT(killedAfterASave, 20);
    EXPECT_GT(rounds, 20);
    // What the last run saved is read back whole: a thousand objects in each of the main files.
    EXPECT_GE(QVObjectFiles::readObjectFile(folder, QVObjectFiles::Kind::Shortcuts).array.size(), 1000);
    // Interrupted writes leave no growing heap of temporary files beside the six.
    const QStringList entries = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    EXPECT_LT(entries.size(), 20) << qPrintable(entries.join(", "));
}
