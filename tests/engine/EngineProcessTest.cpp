// The engine program as the user gets it: started from (a copy of) its built bundle, with its own
// configuration folders, on a private X server and a private session bus, alerts answered by the
// engine's test hook (QOVA_TEST_ALERT_ANSWERS) and the editor played by engine_peer.
#include "EngineFixture.h"
#include "support/PrivateSessionBus.h"
#include "support/ProgramForUser.h"
#include "support/TempDir.h"

#include <DistributedNotificationCenter.h>
#include <PropertyList.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <unistd.h>

using namespace qova::test;

namespace {

// One bus for the whole program, one that lets other Unix users in (see data/bus.conf).
class BusEnvironment : public ::testing::Environment
{
public:
    // GoogleTest calls this once before the first test, so the bus is there when the first engine
    // starts.
    void SetUp() override
    {
        ASSERT_TRUE(m_bus.startWithConfig(QStringLiteral(QOVA_TEST_DATA_DIR "/bus.conf"))) << qPrintable(m_bus.error());
    }

private:
    PrivateSessionBus m_bus;
};
// Registered while the program's globals are set up, which is before the tests run. GoogleTest
// takes ownership of the object, so nothing here deletes it.
const auto *const s_bus = ::testing::AddGlobalTestEnvironment(new BusEnvironment);

bool nameOwned(const char *name)
{
    return QDBusConnection::sessionBus().interface()->isServiceRegistered(QString::fromLatin1(name)).value();
}

// A failed ASSERT leaves only this helper; the calling test is marked as failed but goes on.
void postCommand(const QVariantMap &userInfo)
{
    ASSERT_TRUE(
        qova::DistributedNotificationCenter::defaultCenter().post(QStringLiteral("QVEditorNotification"), userInfo));
}

QVariantMap command(const QString &word, const QVariant &param = {})
{
    QVariantMap userInfo {{QStringLiteral("action"), word}};
    // An invalid variant leaves param0 out altogether, which is how the test sends a command
    // without its parameter.
    if (param.isValid())
        userInfo.insert(QStringLiteral("param0"), param);
    return userInfo;
}

class EngineProcess : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_bundle = makeEngineBundle(m_temp.path(), true);
        QDir().mkpath(config());
        QDir().mkpath(m_temp.path(QStringLiteral("local")));
        // Turns the application trace on before the engine starts. The tests follow the engine
        // through the lines it prints, beginning with the one that ends its start-up.
        m_temp.writeFile(QStringLiteral("config/qova-defaults/Qova.conf"), "[General]\ndebugTraceAppEng=true\n");
    }

    void TearDown() override
    {
        // The engines go first, so none is left to start another editor while the log is being
        // read.
        m_engines.clear();
        // Editors the engine started on its own are not children of the test.
        const auto lines = standInLog().split(QLatin1Char('\n'));
        for (const QString &line : lines) {
            // The prefix has 8 characters, so the rest of the line is the process ID: "started
            // 4242" gives 4242.
            if (line.startsWith(QLatin1String("started ")))
                ::kill(pid_t(line.mid(8).toLongLong()), SIGKILL);
        }
        (void)QTest::qWaitFor([] { return !nameOwned("org.qova.Qova") && !nameOwned("org.qova.QovaEditor"); }, 5000);
    }

    QString config() const { return m_temp.path(QStringLiteral("config")); }
    QString objects() const { return config() + QStringLiteral("/Qova"); }

    QProcessEnvironment environment(const QString &answers) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config());
        env.insert(QStringLiteral("QOVA_LOCAL_DOMAIN_DIR"), m_temp.path(QStringLiteral("local")));
        env.insert(QStringLiteral("QOVA_TEST_ALERT_ANSWERS"), answers);
        env.insert(QStringLiteral("QOVA_TEST_STANDIN_LOG"), m_temp.path(QStringLiteral("standin.log")));
        // The engine has to be a real X client here, whatever platform the test process itself
        // uses.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        return env;
    }

    // Starts an engine; with waitRunning, until it has finished starting.
    ChildProcess &startEngine(const QString &answers = {}, bool waitRunning = true)
    {
        // The vector holds pointers, so a reference returned earlier stays valid when another
        // engine is added. It ends with m_engines.clear().
        m_engines.push_back(std::make_unique<ChildProcess>(
            m_bundle + QStringLiteral("/Contents/MacOS/Qova"), QStringList(), environment(answers)));
        ChildProcess &engine = *m_engines.back();
        if (waitRunning) {
            // EXPECT and not ASSERT, because ASSERT can be used only in functions that return
            // nothing. A failed start is recorded and the test goes on.
            EXPECT_TRUE(engine.waitForOutput(QStringLiteral("QVAppl finishLaunching done")))
                << qPrintable(engine.output());
            EXPECT_TRUE(QTest::qWaitFor([] { return nameOwned("org.qova.Qova"); }, 5000));
        }
        return engine;
    }

    std::unique_ptr<ChildProcess> startStandIn(const QProcessEnvironment &env)
    {
        auto standIn = std::make_unique<ChildProcess>(standInPath(m_bundle), QStringList(), env);
        EXPECT_TRUE(QTest::qWaitFor([] { return nameOwned("org.qova.QovaEditor"); }, 10000));
        return standIn;
    }

    QString standInLog() const
    {
        QFile file(m_temp.path(QStringLiteral("standin.log")));
        file.open(QIODevice::ReadOnly);
        return QString::fromUtf8(file.readAll());
    }

    // Made anew for each call, so a check looks at the file after the engine's latest change. It
    // is returned without a copy, which QSettings does not allow.
    QSettings engineDefaults() const
    {
        return QSettings(config() + QStringLiteral("/qova-defaults/Qova.conf"), QSettings::IniFormat);
    }

    TempDir m_temp;
    QString m_bundle;
    std::vector<std::unique_ptr<ChildProcess>> m_engines;
};

TEST_F(EngineProcess, FirstRunThenASecondCopyLeavesTheFirstUntouched)
{
    // The 0 is kept for the alert this engine shows when the second copy starts.
    ChildProcess &first = startEngine(QStringLiteral("0"));
    const QString log = first.output();
    EXPECT_TRUE(log.contains(QRegularExpression(QStringLiteral("Qova v0\\.\\d+\\.\\d+ is running on \\S"))))
        << qPrintable(log);
    for (const char *file : {"Preferences.plist", "Actions.plist", "Shortcuts.plist", "Launchers.plist",
             "Contexts.plist", "Menus.plist", "Palettes.plist"})
        EXPECT_TRUE(QFile::exists(objects() + QLatin1Char('/') + QLatin1String(file))) << file;
    // The first run asks for the welcome window, which takes the request away as it shows.
    EXPECT_TRUE(log.contains(QStringLiteral("QVAppl showNewUserWindow")));
    EXPECT_FALSE(engineDefaults().contains(QStringLiteral("QVNewUserWindow")));
    // "GECheckUpdate" of the default preferences sets the check-at-start default once.
    EXPECT_TRUE(engineDefaults().contains(QStringLiteral("QVUpdateCheckAtStart")));

    // Taken after the first engine has finished starting, so that the files of its own first run
    // are not counted as changes.
    const auto before = snapshotFiles(config());
    // Not waited for as running, because this copy is expected to leave before its start-up is
    // done.
    ChildProcess &second = startEngine(QStringLiteral("1"), false);
    ASSERT_TRUE(second.waitForExit());
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(second.output().contains(QStringLiteral("Qova is already running"))) << qPrintable(second.output());
    // The second copy must neither run the quit sequence nor read the preferences, since both
    // belong to the engine already running.
    EXPECT_FALSE(second.output().contains(QStringLiteral("QVAppl terminate"))) << qPrintable(second.output());
    EXPECT_FALSE(second.output().contains(QStringLiteral("readPrefs")));

    // The first asks the user what to do; the test answers "Annuler".
    EXPECT_TRUE(first.waitForOutput(QStringLiteral("alert \"Qova is running\"")));
    EXPECT_TRUE(first.output().contains(QStringLiteral("[Edit|Cancel|Quit] answered 0")));
    // Leaves time for a wrongly taken quit or a late write to show before the last two checks.
    QTest::qWait(300);
    EXPECT_TRUE(first.isRunning());
    EXPECT_EQ(snapshotFiles(config()), before);
}

// Started where no session bus is named: one line says so, the engine runs on, and the D-Bus
// library does not start a bus daemon for it (its autolaunch leaves the address under $HOME).
TEST_F(EngineProcess, WithoutASessionBusItSaysSoOnceAndRunsWithoutStartingOne)
{
    QProcessEnvironment env = environment(QStringLiteral("0"));
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    ASSERT_TRUE(QDir().mkpath(m_temp.path(QStringLiteral("runtime"))));
    // D-Bus clients also look for a bus socket in this folder when no address is set, so it is
    // pointed at an empty one.
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_temp.path(QStringLiteral("runtime")));
    env.insert(QStringLiteral("HOME"), m_temp.path(QStringLiteral("home")));
    // Started directly, because startEngine() would use the usual environment and wait for a name
    // on the bus.
    ChildProcess engine(m_bundle + QStringLiteral("/Contents/MacOS/Qova"), QStringList(), env);
    ASSERT_TRUE(engine.waitForOutput(QStringLiteral("QVAppl finishLaunching done"))) << qPrintable(engine.output());
    // Time for a second message or a late exit to show up.
    QTest::qWait(500);
    EXPECT_TRUE(engine.isRunning()) << qPrintable(engine.output());
    const QStringList lines = engine.output().split(QLatin1Char('\n'));
    EXPECT_EQ(lines.filter(QStringLiteral("no session bus")).size(), 1) << qPrintable(engine.output());
    // A folder that was never created lists as empty too, so the check holds whether or not the
    // engine made it.
    EXPECT_TRUE(
        QDir(m_temp.path(QStringLiteral("home/.dbus/session-bus"))).entryList(QDir::Files | QDir::Hidden).isEmpty())
        << "a session bus was started for the engine";
    engine.process().terminate();
    ASSERT_TRUE(engine.waitForExit());
    EXPECT_EQ(engine.exitCode(), 0);
}

TEST_F(EngineProcess, ObeysEditorCommandsOfItsOwnUserOnly)
{
    // A report from an earlier run, so that cleaning it shows in the file.
    m_temp.writeFile(QStringLiteral("config/Qova/Report.plist"),
        qova::PropertyList::toData(QVariantMap {{QStringLiteral("20200101"), QStringLiteral("old line\n")}}));
    // Started after the report was written, so the old entry is there when the commands arrive.
    ChildProcess &engine = startEngine();
    const QString report = objects() + QStringLiteral("/Report.plist");

    // A user of the computer other than the engine's posts "cleanreport": refused.
    // The peer runs as that user from a copy it can read: the build may lie in a private folder.
    const ProgramForUser peer(QStringLiteral(QOVA_ENGINE_PEER));
    // Only root can start a program as another user. Elsewhere this part is left out with a note
    // on stderr, and the rest of the test still runs.
    if (geteuid() == 0 && !peer.ok()) {
        std::fprintf(stderr, "the post of another Unix user is left out: %s\n", qPrintable(peer.error()));
    } else if (geteuid() == 0) {
        QProcess foreign;
        foreign.setProcessEnvironment(peer.environment(QProcessEnvironment::systemEnvironment()));
        foreign.start(QStringLiteral("setpriv"),
            {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups"),
                peer.path(), QStringLiteral("post"), QStringLiteral("cleanreport")});
        ASSERT_TRUE(foreign.waitForFinished(15000));
        // The peer exits with 3 when it cannot post, so 0 shows that the notification went out and
        // that the refusal came from the engine.
        ASSERT_EQ(foreign.exitCode(), 0) << foreign.readAllStandardError().constData();
        EXPECT_TRUE(engine.waitForOutput(QStringLiteral("dropped notification QVEditorNotification")));
        EXPECT_TRUE(engine.output().contains(QStringLiteral("belongs to user 65534 not to user %1").arg(geteuid())))
            << qPrintable(engine.output());
        // Refused means not acted on: there is no trace of the command, and the entry of the
        // earlier run is still in the report.
        EXPECT_FALSE(engine.output().contains(QStringLiteral("QVAppl editorNotification cleanreport")));
        EXPECT_TRUE(qova::PropertyList::readDictionaryFile(report).contains(QStringLiteral("20200101")));
    } else {
        std::fprintf(stderr, "not root: the post of another Unix user is left out\n");
    }

    struct Case
    {
        QVariantMap userInfo;
        QString logLine;
    };
    // The cases run on one engine and build on each other: the second deactivatekeycombo finds the
    // keys already off, and the third turns them on again. A number sent as text and a missing
    // parameter are refused with the type that was found.
    const Case cases[] = {
        {command(QStringLiteral("palettedelay"), 0.5), QStringLiteral("palettedelay: palettes deactivate after 0.5 s")},
        {command(QStringLiteral("palettedelay"), QStringLiteral("0.5")),
            QStringLiteral("palettedelay ignored: param0 must be a finite number of seconds, got QString 0.5")},
        {command(QStringLiteral("reporteachitem")),
            QStringLiteral("reporteachitem ignored: param0 must be a boolean, got (none)")},
        {{{QStringLiteral("action"), 7}}, QStringLiteral("\"action\" must be a text, got qlonglong 7")},
        {command(QStringLiteral("runshortcut"), QVariantMap {{QStringLiteral("exportedshortcuts"), 1}}),
            QStringLiteral("runshortcut ignored")},
        {command(QStringLiteral("reporteachitem"), true), QStringLiteral("reporteachitem: YES")},
        {command(QStringLiteral("deactivatekeycombo"), true), QStringLiteral("deactivatekeycombo YES: hot keys off")},
        {command(QStringLiteral("deactivatekeycombo"), true), QStringLiteral("deactivatekeycombo YES: already so")},
        {command(QStringLiteral("deactivatekeycombo"), false),
            QStringLiteral("deactivatekeycombo NO: hot keys on again")},
        {command(QStringLiteral("versioncheck"), true), QStringLiteral("automatic update checks on")},
        {command(QStringLiteral("cleanreport")), QStringLiteral("cleanreport: report emptied")},
    };
    for (const Case &c : cases) {
        postCommand(c.userInfo);
        // The search covers all output since the start, so each expected line must differ from
        // what earlier cases print.
        EXPECT_TRUE(engine.waitForOutput(c.logLine)) << qPrintable(c.logLine) << "\n" << qPrintable(engine.output());
    }
    EXPECT_TRUE(engineDefaults().value(QStringLiteral("QVUpdateCheckAtStart")).toBool());
    EXPECT_EQ(engineDefaults().value(QStringLiteral("QVUpdateCheckInterval")).toInt(), 86400);
    // Polled, because the log line alone does not show that the file on disk has changed already.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !qova::PropertyList::readDictionaryFile(report).contains(QStringLiteral("20200101")); }, 5000));

    postCommand(command(QStringLiteral("versioncheck"), false));
    EXPECT_TRUE(engine.waitForOutput(QStringLiteral("automatic update checks off")));
    // Switching off keeps the check-at-start key with the value false but removes the interval
    // key.
    EXPECT_FALSE(engineDefaults().value(QStringLiteral("QVUpdateCheckAtStart")).toBool());
    EXPECT_FALSE(engineDefaults().contains(QStringLiteral("QVUpdateCheckInterval")));

    // The editor saved a menu: the engine reads the files again.
    const QVariantMap menus {{QStringLiteral("nextID"), 1},
        {QStringLiteral("menusarray"),
            QVariantList {QVariantMap {
                {QStringLiteral("menuID"), 0}, {QStringLiteral("menuname"), QStringLiteral("Probe menu")}}}}};
    // Written before the command is posted, since the engine reads the file in answer to it. The
    // menu's name in the output then shows that the new content was read.
    ASSERT_TRUE(qova::PropertyList::writeFile(objects() + QStringLiteral("/Menus.plist"), menus));
    postCommand(command(QStringLiteral("updateobjects")));
    EXPECT_TRUE(engine.waitForOutput(QStringLiteral("updateobjects: objects reloaded")));
    EXPECT_TRUE(engine.output().contains(QStringLiteral("Probe menu")));
    EXPECT_TRUE(engine.isRunning());
}

// A user who edits the object files by hand reloads them with the shell command the README
// shows; the same call from another Unix user is refused and reloads nothing.
TEST_F(EngineProcess, ReloadsOnTheReadmeCommandOfItsOwnUserOnly)
{
    QFile readme(QStringLiteral(QOVA_TEST_DATA_DIR "/../../../README.md"));
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    QString reload;
    // Takes the command from the README itself, so a change there is tested too. Should several
    // lines match, the last one is used.
    for (const QString &line : QString::fromUtf8(readme.readAll()).split(QLatin1Char('\n'))) {
        if (line.trimmed().startsWith(QLatin1String("dbus-send")) && line.contains(QLatin1String("UpdateObjects")))
            reload = line.trimmed();
    }
    ASSERT_FALSE(reload.isEmpty()) << "the README shows the reload command";

    ChildProcess &engine = startEngine();
    // An empty list gives a line with 0 shortcuts. Start-up must not have printed that line, or it
    // could not tell whether a reload took place.
    const QVariantMap edited {{QStringLiteral("nextID"), 1}, {QStringLiteral("shortcutsarray"), QVariantList()}};
    ASSERT_TRUE(qova::PropertyList::writeFile(objects() + QStringLiteral("/Shortcuts.plist"), edited));
    const QString reloaded = QStringLiteral("Shortcuts.plist: 0 shortcuts");

    if (geteuid() == 0) {
        QProcess foreign;
        foreign.start(QStringLiteral("setpriv"),
            {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups"),
                QStringLiteral("sh"), QStringLiteral("-c"), reload});
        ASSERT_TRUE(foreign.waitForFinished(15000));
        // dbus-send has to wait for the reply for this to work: only then do the refusal and its
        // error name reach the caller.
        EXPECT_NE(foreign.exitCode(), 0);
        EXPECT_TRUE(foreign.readAllStandardError().contains("AccessDenied"));
        EXPECT_TRUE(engine.waitForOutput(QStringLiteral("QVEngineBus UpdateObjects refused")));
        EXPECT_FALSE(engine.output().contains(reloaded)) << qPrintable(engine.output());
    } else {
        std::fprintf(stderr, "not root: the call of another Unix user is left out\n");
    }

    QProcess own;
    // Run through sh, as if the user had pasted the line into a shell.
    own.start(QStringLiteral("sh"), {QStringLiteral("-c"), reload});
    ASSERT_TRUE(own.waitForFinished(15000));
    EXPECT_EQ(own.exitCode(), 0) << own.readAllStandardError().constData();
    // The call answers once the files are loaded.
    EXPECT_TRUE(engine.waitForOutput(reloaded)) << qPrintable(engine.output());
    // Exactly one reload: the refused call caused none, and the user's own call caused one.
    EXPECT_EQ(engine.output().count(reloaded), 1);
}

// The quit sequence asks the running editor to quit and waits for it, but never longer than 5 s.
TEST_F(EngineProcess, QuitSequenceAsksTheEditorToQuitWithABoundedWait)
{
    struct Case
    {
        const char *name;
        bool bySignal;
        bool editorIgnoresQuit;
    };
    // The first case asks over the bus and the editor obeys; the second sends SIGTERM while the
    // editor refuses to quit. Both must end in the same quit sequence with exit code 0.
    for (const Case c : {Case {"quit request", false, false}, Case {"SIGTERM, editor stuck", true, true}}) {
        SCOPED_TRACE(c.name);
        QFile::remove(m_temp.path(QStringLiteral("standin.log")));
        QProcessEnvironment env = environment({});
        env.insert(QStringLiteral("QOVA_TEST_STANDIN_IGNORE_QUIT"), c.editorIgnoresQuit ? "1" : "0");
        // Started by the test and not by the engine, so that its end can be watched through the
        // ChildProcess. It owns its bus name before the engine starts.
        auto editor = startStandIn(env);
        ChildProcess &engine = startEngine();

        // Runs from just before the request, so it covers the whole quit sequence.
        QElapsedTimer clock;
        clock.start();
        if (c.bySignal) {
            ::kill(pid_t(engine.pid()), SIGTERM);
        } else {
            // The call blocks until the reply arrives, so the engine has to answer before it
            // leaves.
            const auto reply
                = QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(QStringLiteral("org.qova.Qova"),
                    QStringLiteral("/org/qova/Qova"), QStringLiteral("org.qova.Qova"), QStringLiteral("Quit")));
            EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << qPrintable(reply.errorMessage());
        }
        // Well above the 5 s the engine may spend on the editor, so a full wait does not fail
        // here.
        ASSERT_TRUE(engine.waitForExit(20000));
        EXPECT_EQ(engine.exitCode(), 0);
        const QString log = engine.output();
        EXPECT_TRUE(log.contains(QStringLiteral("QVAppl terminate\n")));
        EXPECT_TRUE(log.contains(QStringLiteral("Quiting Qova and Terminating Qova Editor")));
        EXPECT_TRUE(log.contains(QStringLiteral("QVAppl terminate done"))) << qPrintable(log);
        if (c.editorIgnoresQuit) {
            EXPECT_TRUE(standInLog().contains(QStringLiteral("quit ignored")));
            EXPECT_TRUE(log.contains(QStringLiteral("did not quit within 5000 ms")));
            // 4500 ms divides the two cases: the full wait of 5000 ms lies above it with 500 ms to
            // spare, and an editor that obeys must be done below it.
            EXPECT_GE(clock.elapsed(), 4500);
            // The engine gives up on a stuck editor and leaves it running; it does not kill it.
            EXPECT_TRUE(editor->isRunning());
        } else {
            EXPECT_TRUE(standInLog().contains(QStringLiteral("quit asked")));
            EXPECT_TRUE(editor->waitForExit());
            EXPECT_LT(clock.elapsed(), 4500);
        }
        // Kills an editor that is still running, so that the next case can take the bus name.
        editor.reset();
        m_engines.clear();
        (void)QTest::qWaitFor([] { return !nameOwned("org.qova.QovaEditor"); }, 5000);
    }
}

// Option and Control held at start open the editor and quit at once, with nothing loaded: the
// quit sequence must not run (it would store empty next dates and quit the user's editor).
TEST_F(EngineProcess, OptionAndControlHeldOpenTheEditorWithoutTheQuitSequence)
{
    // A complete first run creates the files, so the comparison at the end is not upset by files
    // that any first start would add.
    ChildProcess &setUp = startEngine();
    setUp.process().terminate();
    ASSERT_TRUE(setUp.waitForExit());
    m_engines.clear();
    const auto before = snapshotFiles(config());

    // The keys must be down before the engine starts, as it looks at them during start-up.
    ASSERT_TRUE(holdOptionAndControl(true));
    ChildProcess &engine = startEngine({}, false);
    // The result is only kept here and asserted after the keys are released. An ASSERT at this
    // point would leave the test with both keys still held for whatever runs next on the X server.
    const bool ended = engine.waitForExit();
    holdOptionAndControl(false);

    ASSERT_TRUE(ended);
    EXPECT_EQ(engine.exitCode(), 0);
    const QString log = engine.output();
    EXPECT_TRUE(log.contains(QStringLiteral("Option and Control held at start"))) << qPrintable(log);
    EXPECT_FALSE(log.contains(QStringLiteral("QVAppl terminate")));
    EXPECT_FALSE(log.contains(QStringLiteral("readPrefs")));
    // The editor outlives the engine that started it and may write its line after the engine has
    // ended, hence the wait. TearDown finds its process ID in the same log.
    EXPECT_TRUE(QTest::qWaitFor([&] { return standInLog().contains(QStringLiteral("started")); }, 10000));
    EXPECT_EQ(snapshotFiles(config()), before);
}

} // namespace
