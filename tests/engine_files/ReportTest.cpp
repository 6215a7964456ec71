// The engine's report: days, pruning, cleaning, writer threads, the bus and the window.
#include "EngineFixture.h"

#include "QVReportWindow.h"

#include "DistributedNotificationCenter.h"
#include "PropertyList.h"

#include <QCoreApplication>
#include <QDir>
#include <QPushButton>
#include <QTest>
#include <thread>

#include <sys/stat.h>

using namespace engine_test;

namespace {

QDateTime at(const QDate &day, int hour, int minute = 0, int second = 0)
{
    return QDateTime(day, QTime(hour, minute, second));
}

const QDate kToday(2026, 3, 15);

} // namespace

class Report : public EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        QVEngineFolders::shared().prefsPathForDataType(1);
        setNow(at(kToday, 12));
    }

    void setNow(const QDateTime &moment)
    {
        m_now = moment;
        QVReport::shared().setClock([this] { return m_now; });
    }

    QString reportFile() const { return QDir(userFolder()).filePath(QStringLiteral("Report.plist")); }
    QVariantMap fileContents() const
    {
        QVReport::shared().waitForWriters();
        return qova::PropertyList::readDictionaryFile(reportFile());
    }
    void writeHistory(int days)
    {
        QVariantMap history;
        for (int i = 1; i <= days; ++i)
            history.insert(QVReport::dayKey(at(kToday.addDays(-i), 9)), QStringLiteral("day %1\n").arg(i));
        history.insert(QStringLiteral("notes"), QStringLiteral("not a day\n"));
        ASSERT_TRUE(qova::PropertyList::writeFile(reportFile(), history));
    }

    QDateTime m_now;
};

TEST_F(Report, FirstLinePrunesOldDays)
{
    struct Case
    {
        int daysKept;
        int daysInFile; // date keys after the first line, today included
    };
    for (const Case c : {Case {30, 30}, Case {0, 41}, Case {-2, 41}}) {
        SCOPED_TRACE(c.daysKept);
        QVReport::shared().resetForTests();
        setNow(at(kToday, 12));
        writeHistory(40);
        QVReport::shared().setDaysSaveReport(c.daysKept);
        QVReport::shared().writeToReport(QStringLiteral("ran\n"));

        const QVariantMap file = fileContents();
        EXPECT_EQ(file.size(), c.daysInFile + 1); // and the key that is not a date
        EXPECT_EQ(file.value("notes"), "not a day\n");
        EXPECT_EQ(file.value(QVReport::dayKey(m_now)), "ran\n");
        EXPECT_TRUE(file.contains(QVReport::dayKey(at(kToday.addDays(-(c.daysInFile - 1)), 9))));
        EXPECT_FALSE(file.contains(QVReport::dayKey(at(kToday.addDays(-c.daysInFile), 9))));
    }
}

TEST_F(Report, LinesOfADayAreJoinedAndMidnightStartsANewDay)
{
    setNow(at(kToday, 23, 59, 58));
    QVReport::shared().writeToReport(QStringLiteral("first\n"));
    QVReport::shared().writeToReport(QStringLiteral("second\n"));
    setNow(at(kToday.addDays(1), 0, 0, 1));
    QVReport::shared().writeToReport(QStringLiteral("third\n"));

    const QVariantMap file = fileContents();
    EXPECT_EQ(file.size(), 2);
    EXPECT_EQ(file.value("20260315"), "first\nsecond\n");
    EXPECT_EQ(file.value("20260316"), "third\n");
    EXPECT_EQ(QVReport::shared().reportDictionary(), file);
}

// A report that cannot be read is kept aside before the first line starts a new one; a FIFO in
// its place is never opened.
TEST_F(Report, ADamagedReportIsKeptAsideBeforeANewOneStarts)
{
    const QByteArray damaged("<?xml version=\"1.0\"?><plist><dict><key>20260314</key>");
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        QVReport::shared().resetForTests();
        setNow(at(kToday, 12));
        QFile file(reportFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(damaged);
        file.close();
        QVReport::shared().writeToReport(QStringLiteral("new\n"));
        EXPECT_EQ(fileContents(), QVariantMap({{"20260315", "new\n"}}));
    }
    // The second damaged file does not replace the first one kept aside.
    const QStringList aside = QDir(userFolder()).entryList({QStringLiteral("Report.plist.damaged*")}, QDir::Files);
    ASSERT_EQ(aside.size(), 2) << qPrintable(aside.join(','));
    for (const QString &name : aside) {
        QFile kept(QDir(userFolder()).filePath(name));
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), damaged);
    }

    QVReport::shared().resetForTests();
    setNow(at(kToday, 12));
    QFile::remove(reportFile());
    ASSERT_EQ(::mkfifo(QFile::encodeName(reportFile()).constData(), 0600), 0);
    QVReport::shared().writeToReport(QStringLiteral("after a fifo\n"));
    EXPECT_EQ(fileContents(), QVariantMap({{"20260315", "after a fifo\n"}}));
}

TEST_F(Report, CleaningEmptiesTheFileForGood)
{
    writeHistory(3);
    QVReport::shared().cleanReport(); // before any line of this run
    EXPECT_TRUE(fileContents().isEmpty()) << "the cleared days are gone from the file at once";

    QVReport::shared().writeToReport(QStringLiteral("after\n"));
    EXPECT_EQ(fileContents(), QVariantMap({{"20260315", "after\n"}}));

    // Cleaned again, then a restart: nothing comes back.
    QVReport::shared().cleanReport();
    QVReport::shared().resetForTests();
    setNow(at(kToday, 13));
    QVReport::shared().initReport();
    EXPECT_TRUE(QVReport::shared().reportDictionary().isEmpty());
    EXPECT_TRUE(QVReport::shared().reportWindow()->reportText().isEmpty());
}

TEST_F(Report, LinesFromManyThreadsAreAllKept)
{
    constexpr int kThreads = 8;
    constexpr int kLines = 40;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < kLines; ++i)
                QVReport::shared().writeToReport(QStringLiteral("<%1.%2>").arg(t).arg(i));
        });
    }
    for (auto &thread : threads)
        thread.join();
    const QString key = QVReport::dayKey(m_now);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return QVReport::shared().reportDictionary().value(key).toString().count('<') == kThreads * kLines; },
        10000));
    const QString text = fileContents().value(key).toString();
    for (int t = 0; t < kThreads; ++t) {
        for (int i = 0; i < kLines; ++i)
            EXPECT_TRUE(text.contains(QStringLiteral("<%1.%2>").arg(t).arg(i))) << t << " " << i;
    }
    // The window got every line too (its queue runs after the writers).
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return QVReport::shared().reportWindow()->reportText().count('<') == kThreads * kLines; }, 10000));
}

TEST_F(Report, EveryLineIsPostedOnTheBus)
{
    auto &bus = qova::DistributedNotificationCenter::defaultCenter();
    ASSERT_TRUE(bus.isConnected());
    // Earlier tests' lines may still be on their way: only this test's lines count.
    QStringList received;
    const qova::ObserverToken token = bus.addObserver(
        QString::fromLatin1(QVReport::kLauncherNotification), [&received](const QString &, const QVariantMap &info) {
            const QString line = info.value("report").toString();
            if (info.value("action") == "report" && line.startsWith("bus "))
                received << line;
        });
    const QStringList lines {"bus one\n", "bus two\n", "bus three\n"};
    for (const QString &line : lines)
        QVReport::shared().writeToReport(line);
    // Each line is posted after its writer thread has written the report file: on a busy disk
    // three writes in turn may take a while.
    EXPECT_TRUE(QTest::qWaitFor([&] { return received.size() >= lines.size(); }, 30000));
    QTest::qWait(100); // nothing more than one notification per line
    bus.removeObserver(token);
    received.sort();
    QStringList expected = lines;
    expected.sort();
    EXPECT_EQ(received, expected);
}

TEST_F(Report, WindowShowsTheReportAndComesUpAfterEachItemWhenAsked)
{
    writeHistory(2);
    QVReport::shared().setDaysSaveReport(0);
    QVReport::shared().initReport();
    QVReportWindow *window = QVReport::shared().reportWindow();
    EXPECT_EQ(window->reportText(), "day 2\nday 1\nnot a day\n"); // ascending keys
    EXPECT_FALSE(window->isVisible());

    QVReport::shared().setReportEachItem(true);
    QVReport::shared().writeToReport(QStringLiteral("new line\n"));
    EXPECT_FALSE(window->isVisible()) << "half a second later, not at once";
    EXPECT_TRUE(QTest::qWaitFor([window] { return window->isVisible(); }, 3000));
    EXPECT_TRUE(QTest::qWaitFor([window] { return window->reportText().endsWith("new line\n"); }, 3000));

    // Its Clean button empties the report and the file.
    window->cleanButton()->click();
    EXPECT_TRUE(window->reportText().isEmpty());
    EXPECT_TRUE(fileContents().isEmpty());
    int closed = 0;
    QObject::connect(window, &QVReportWindow::closed, [&closed] { ++closed; });
    window->closeButton()->click();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(closed, 1);
}

TEST_F(Report, ALineAskedForDuringAReloadWaitsForIt)
{
    // A reload holds the lock; a line asked for on the main thread meanwhile is neither lost
    // nor a deadlock.
    {
        QVReport::ReloadLock reload(QVReport::shared());
        QVReport::shared().writeToReport(QStringLiteral("during\n"));
    }
    ASSERT_TRUE(QTest::qWaitFor(
        [] { return QVReport::shared().reportDictionary().value("20260315").toString() == "during\n"; }, 3000));
}
