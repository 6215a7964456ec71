// The engine program, started from a copy of its bundle whose plug-ins include the scripted
// TestRunnerShortcut family, runs what a test client sends on a private session bus: tested
// shortcuts and actions with their report lines, alerts (answered by the engine's test hook),
// stop-and-edit and "stopshortcuts".
#include "EngineFixture.h"
#include "RunnerFixture.h"
#include "support/TempDir.h"

#include <DistributedNotificationCenter.h>
#include <PropertyList.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <unistd.h>

using namespace qova::test;
using namespace qova::test::runner;

namespace {

bool nameOwned(const char *name)
{
    return QDBusConnection::sessionBus().interface()->isServiceRegistered(QString::fromLatin1(name)).value();
}

class RunnerProcess : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_bundle = makeEngineBundle(m_temp.path(), true);
        // The built plug-ins and the test family side by side.
        const QString plugIns = m_bundle + QStringLiteral("/Contents/PlugIns");
        QFile::remove(plugIns);
        QDir().mkpath(plugIns);
        QDirIterator built(QStringLiteral(QOVA_ENGINE_BUNDLE "/Contents/PlugIns"), QDir::Dirs | QDir::NoDotAndDotDot);
        while (built.hasNext()) {
            const QString path = built.next();
            QFile::link(path, plugIns + QLatin1Char('/') + QFileInfo(path).fileName());
        }
        QFile::link(QStringLiteral(QOVA_RUNNER_FIXTURES "/TestRunnerShortcut.bundle"),
            plugIns + QStringLiteral("/TestRunnerShortcut.bundle"));
        QDir().mkpath(m_temp.path(QStringLiteral("local")));
        m_temp.writeFile(QStringLiteral("config/qova-defaults/Qova.conf"), "[General]\ndebugTraceAppEng=true\n");
        m_log = m_temp.path(QStringLiteral("actions.log"));
    }

    void TearDown() override
    {
        m_engine.reset();
        for (const QString &line : readLines(m_temp.path(QStringLiteral("standin.log")))) {
            if (line.startsWith(QLatin1String("started ")))
                ::kill(pid_t(line.mid(8).toLongLong()), SIGKILL);
        }
        (void)QTest::qWaitFor([] { return !nameOwned("org.qova.Qova") && !nameOwned("org.qova.QovaEditor"); }, 5000);
    }

    QString objects() const { return m_temp.path(QStringLiteral("config/Qova")); }

    ChildProcess &startEngine(const QString &answers)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_temp.path(QStringLiteral("config")));
        env.insert(QStringLiteral("QOVA_LOCAL_DOMAIN_DIR"), m_temp.path(QStringLiteral("local")));
        env.insert(QStringLiteral("QOVA_TEST_ALERT_ANSWERS"), answers);
        env.insert(QStringLiteral("QOVA_TEST_STANDIN_LOG"), m_temp.path(QStringLiteral("standin.log")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        m_engine
            = std::make_unique<ChildProcess>(m_bundle + QStringLiteral("/Contents/MacOS/Qova"), QStringList(), env);
        EXPECT_TRUE(m_engine->waitForOutput(QStringLiteral("QVAppl finishLaunching done")))
            << qPrintable(m_engine->output());
        EXPECT_TRUE(QTest::qWaitFor([] { return nameOwned("org.qova.Qova"); }, 30000));
        return *m_engine;
    }

    // The report lines the engine posts on the bus, as they come.
    static qova::ObserverToken watchReportLines(QStringList *lines)
    {
        return qova::DistributedNotificationCenter::defaultCenter().addObserver(
            QStringLiteral("QVLauncherNotification"), [lines](const QString &, const QVariantMap &info) {
                if (info.value(QStringLiteral("action")) == QStringLiteral("report"))
                    *lines << info.value(QStringLiteral("report")).toString();
            });
    }

    static void post(const QString &word, const QVariant &param = {})
    {
        QVariantMap info {{QStringLiteral("action"), word}};
        if (param.isValid())
            info.insert(QStringLiteral("param0"), param);
        ASSERT_TRUE(
            qova::DistributedNotificationCenter::defaultCenter().post(QStringLiteral("QVEditorNotification"), info));
    }

    QVariantMap action(quint32 id, QVariantList runs = {})
    {
        QVariantMap data {{QStringLiteral("log"), m_log}};
        if (!runs.isEmpty())
            data.insert(QStringLiteral("runs"), runs);
        return actionDict(id, QStringLiteral("Action %1").arg(id), data);
    }

    TempDir m_temp;
    QString m_bundle;
    QString m_log;
    std::unique_ptr<ChildProcess> m_engine;
};

TEST_F(RunnerProcess, TestedShortcutAndActionReportAlertAndHandOverToTheEditor)
{
    // Alerts: code 2 → OK; code 6 → "Stop and Edit"; the tested action's error → OK.
    ChildProcess &engine = startEngine(QStringLiteral("1,-1,1"));
    QStringList busLines;
    auto &center = qova::DistributedNotificationCenter::defaultCenter();
    const qova::ObserverToken token = watchReportLines(&busLines);

    const QVariantMap payload {
        {QStringLiteral("exportedshortcuts"),
            shortcutDict(30, QStringLiteral("Bus run"), {Ref {1, 0, 1}, Ref {2, 2, 0}, Ref {3, 0, 6}, Ref {4, 1, 1}})},
        {QStringLiteral("exportedactions"),
            QVariantList {action(1, {behaviour("error", QStringLiteral("boom"))}), action(2),
                action(3, {behaviour("error", QStringLiteral("again"))}), action(4)}}};
    post(QStringLiteral("runshortcut"), payload);
    ASSERT_TRUE(engine.waitForOutput(QStringLiteral("QVTester runShortcutInThread 'Bus run' is over")))
        << qPrintable(engine.output());
    const QString out = engine.output();
    EXPECT_TRUE(out.contains(
        QStringLiteral("alert \"Shortcut “Bus run”\" / \"The action “Action 2”: done\" [OK||] answered 1")))
        << qPrintable(out);
    EXPECT_TRUE(out.contains(QStringLiteral("alert \"Shortcut “Bus run”\" / \"The action “Action 3”: failed: again\" "
                                            "[Stop|Continue|Stop and Edit] answered -1")));
    EXPECT_EQ(countLines(m_log, QStringLiteral("start 4")), 0);

    // The editor was not running: the action is handed over by file and the editor started.
    EXPECT_EQ(qova::PropertyList::readDictionaryFile(objects() + QStringLiteral("/objecttoedit.plist"))
                  .value(QStringLiteral("actiontoedit"))
                  .toList(),
        QVariantList {qint64(3)});
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return countLines(m_temp.path(QStringLiteral("standin.log")), QStringLiteral("started")) == 1; }, 10000));

    // The report line, in "Report.plist" and on the bus.
    EXPECT_TRUE(QTest::qWaitFor([&] { return busLines.size() == 1; }, 30000));
    center.removeObserver(token);
    ASSERT_EQ(busLines.size(), 1);
    EXPECT_TRUE(busLines.first().contains(QStringLiteral("Shortcut “Bus run”, action “Action 1”: failed: boom")))
        << qPrintable(busLines.first());
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const QVariantMap report
                = qova::PropertyList::readDictionaryFile(objects() + QStringLiteral("/Report.plist"));
            return !report.isEmpty() && report.first().toString() == busLines.first();
        },
        5000));

    // A tested action that fails shows its error once, with "OK".
    post(QStringLiteral("runaction"), action(9, {behaviour("error", QStringLiteral("bad input"))}));
    EXPECT_TRUE(engine.waitForOutput(
        QStringLiteral("alert \"Error in the action “Action 9”\" / \"bad input\" [OK||] answered 1")))
        << qPrintable(engine.output());
}

TEST_F(RunnerProcess, StopShortcutsEndsATestedShortcutThatRepeatsUntilStopped)
{
    ChildProcess &engine = startEngine({});
    const QVariantMap payload {
        {QStringLiteral("exportedshortcuts"), shortcutDict(31, QStringLiteral("Endless"), {Ref {1, 0, 0, 120}}, -1, 0)},
        {QStringLiteral("exportedactions"),
            QVariantList {
                action(1, {QVariantMap {{QStringLiteral("sleep"), 60}, {QStringLiteral("handler"), true}}})}}};
    post(QStringLiteral("runshortcut"), payload);
    ASSERT_TRUE(QTest::qWaitFor([&] { return countLines(m_log, QStringLiteral("start 1")) == 1; }, 10000))
        << qPrintable(engine.output());
    post(QStringLiteral("stopshortcuts"));
    EXPECT_TRUE(engine.waitForOutput(QStringLiteral("QVTester runShortcutInThread 'Endless' is over")))
        << qPrintable(engine.output());
    EXPECT_EQ(countLines(m_log, QStringLiteral("end 1 0 stopped")), 1);
    EXPECT_EQ(countLines(m_log, QStringLiteral("handler 1 0")), 1);
    EXPECT_EQ(countLines(m_log, QStringLiteral("start 1")), 1);
}

// The command family's engine half under the runner: a command that writes a file writes it, one
// that exits 3 is reported with its status, and one that runs on is ended by "stopshortcuts".
TEST_F(RunnerProcess, CommandActionsRunReportTheirStatusAndEndAtStop)
{
    ChildProcess &engine = startEngine({});
    const QString written = m_temp.path(QStringLiteral("written.txt"));
    const QString pidFile = m_temp.path(QStringLiteral("sleeper.pid"));
    const QString late = m_temp.path(QStringLiteral("late.txt"));
    auto command = [](quint32 id, const QString &source) {
        return actionDict(id, QStringLiteral("Command %1").arg(id),
            {{QStringLiteral("Action"), 1}, {QStringLiteral("Source"), source}, {QStringLiteral("InTerminal"), false}},
            QStringLiteral("CommandShortcut"));
    };
    post(QStringLiteral("runshortcut"),
        QVariantMap {{QStringLiteral("exportedshortcuts"),
                         shortcutDict(40, QStringLiteral("Commands"), {Ref {1, 1, 1}, Ref {2, 1, 1}})},
            {QStringLiteral("exportedactions"),
                QVariantList {command(1, QStringLiteral("echo written > '%1'").arg(written)),
                    command(2, QStringLiteral("exit 3"))}}});
    ASSERT_TRUE(engine.waitForOutput(QStringLiteral("QVTester runShortcutInThread 'Commands' is over")))
        << qPrintable(engine.output());
    QFile file(written);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("written\n"));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const QVariantMap days
                = qova::PropertyList::readDictionaryFile(objects() + QStringLiteral("/Report.plist"));
            return !days.isEmpty() && days.first().toString().contains(QStringLiteral("exit status 3"));
        },
        5000));

    post(QStringLiteral("runshortcut"),
        QVariantMap {{QStringLiteral("exportedshortcuts"),
                         shortcutDict(41, QStringLiteral("Sleeper"), {Ref {3, 0, 0, 600}}, -1, 0)},
            {QStringLiteral("exportedactions"),
                QVariantList {command(3, QStringLiteral("echo $$ > '%1'; sleep 60; touch '%2'").arg(pidFile, late))}}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !readLines(pidFile).isEmpty(); }, 10000));
    const pid_t shell = pid_t(readLines(pidFile).first().toLongLong());
    ASSERT_GT(shell, 0);
    post(QStringLiteral("stopshortcuts"));
    EXPECT_TRUE(engine.waitForOutput(QStringLiteral("QVTester runShortcutInThread 'Sleeper' is over")))
        << qPrintable(engine.output());
    EXPECT_TRUE(QTest::qWaitFor([&] { return ::kill(shell, 0) != 0; }, 30000));
    EXPECT_FALSE(QFile::exists(late));
}

// Writes cut short leave hidden temporary files; the engine removes its own at start, never the
// editor's nor one a live writer holds.
TEST_F(RunnerProcess, StartRemovesTheTemporaryFilesOfItsInterruptedWrites)
{
    const struct
    {
        const char *name;
        bool removed;
    } files[] = {
        {".Report.plist.3k9x0.tmp", true},
        {".LaunchersDate.plist.a1.tmp", true},
        {".objecttoedit.plist.zz.tmp", true},
        {".Shortcuts.plist.3k9x0.tmp", false},
        {".Report.plist.live.tmp", false},
    };
    for (const auto &f : files)
        m_temp.writeFile(QStringLiteral("config/Qova/") + QString::fromUtf8(f.name), "<?xml version=");
    const int live
        = ::open(QFile::encodeName(objects() + QStringLiteral("/.Report.plist.live.tmp")).constData(), O_RDWR);
    ASSERT_GE(live, 0);
    ASSERT_EQ(::flock(live, LOCK_EX), 0);
    ChildProcess &engine = startEngine({});
    EXPECT_TRUE(engine.output().contains(QStringLiteral("3 temporary files of interrupted writes removed")))
        << qPrintable(engine.output());
    for (const auto &f : files)
        EXPECT_EQ(QFileInfo::exists(objects() + QLatin1Char('/') + QString::fromUtf8(f.name)), !f.removed) << f.name;
    ::close(live);
}

// Network actions whose server address holds a password and cannot be used: the error texts
// name the address, but the password reaches neither "Report.plist" nor the log nor the report
// lines on the bus.
TEST_F(RunnerProcess, ServerPasswordsStayOutOfReportsAndLog)
{
    const struct
    {
        const char *name;
        QVariantMap data;
    } cases[] = {
        {"port out of range", {{"Action", 3}, {"Server", "smb://bob:s3cret@files:99999/share"}}},
        {"password with a slash and an at sign",
            {{"Action", 3}, {"Server", "sftp://bob:s3/cr@et@files:0x1"}, {"Directory", "dir"}}},
        {"space in the server", {{"Action", 3}, {"Server", "smb://bob:s3cret@fi les/share"}}},
        {"no scheme", {{"Action", 3}, {"Server", "bob:s3cret@files/share"}}},
        {"unknown scheme", {{"Action", 3}, {"Server", "nosuchscheme://bob:s3cret@files/share"}}},
        {"unmounting an address", {{"Action", 4}, {"Server", "smb://bob:s3cret@files/share"}}},
    };
    ChildProcess &engine = startEngine({});
    QStringList busLines;
    auto &center = qova::DistributedNotificationCenter::defaultCenter();
    const qova::ObserverToken token = watchReportLines(&busLines);
    QVariantList actions;
    QList<Ref> refs;
    quint32 id = 1;
    for (const auto &c : cases) {
        actions << actionDict(id, QString::fromUtf8(c.name), c.data, QStringLiteral("NetworkShortcut"));
        refs << Ref {id++, 1, 1};
    }
    post(QStringLiteral("runshortcut"),
        QVariantMap {{QStringLiteral("exportedshortcuts"), shortcutDict(50, QStringLiteral("Servers"), refs)},
            {QStringLiteral("exportedactions"), actions}});
    ASSERT_TRUE(engine.waitForOutput(QStringLiteral("QVTester runShortcutInThread 'Servers' is over"), 60000))
        << qPrintable(engine.output());
    EXPECT_TRUE(QTest::qWaitFor([&] { return busLines.size() == int(std::size(cases)); }, 10000));
    center.removeObserver(token);
    QByteArray report;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            QFile file(objects() + QStringLiteral("/Report.plist"));
            report = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
            return report.count("failed") == qsizetype(std::size(cases));
        },
        10000))
        << report.constData();
    const QString log = engine.output();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each action did fail and was reported, so the absence of the password means something.
        const QString name = QStringLiteral("“%1”").arg(QString::fromUtf8(c.name));
        EXPECT_EQ(busLines.filter(name).size(), 1) << qPrintable(busLines.join(u'\n'));
        EXPECT_TRUE(QString::fromUtf8(report).contains(name));
    }
    for (const char *secret : {"s3cret", "s3/cr", "cr@et"}) {
        EXPECT_FALSE(busLines.join(u'\n').contains(QLatin1String(secret))) << qPrintable(busLines.join(u'\n'));
        EXPECT_FALSE(report.contains(secret)) << report.constData();
        EXPECT_FALSE(log.contains(QLatin1String(secret))) << qPrintable(log);
    }
}

TEST_F(RunnerProcess, ActionsOfAMissingPlugInAreNoticedOnce)
{
    const QVariantList actions {actionDict(1, QStringLiteral("Ghost 1"), {}, QStringLiteral("NoSuchShortcut")),
        actionDict(2, QStringLiteral("Ghost 2"), {}, QStringLiteral("NoSuchShortcut")), action(3)};
    m_temp.writeFile(QStringLiteral("config/Qova/Actions.plist"),
        qova::PropertyList::toData(
            QVariantMap {{QStringLiteral("nextID"), 4}, {QStringLiteral("actionsarray"), actions}}));
    ChildProcess &engine = startEngine({});
    post(QStringLiteral("updateobjects"));
    ASSERT_TRUE(engine.waitForOutput(QStringLiteral("updateobjects: objects reloaded")));
    QTest::qWait(200);
    EXPECT_EQ(engine.output().count(QStringLiteral("alert \"A plug-in is missing\"")), 1)
        << qPrintable(engine.output());
    EXPECT_TRUE(engine.output().contains(QStringLiteral("“NoSuchShortcut”")));
}

} // namespace
