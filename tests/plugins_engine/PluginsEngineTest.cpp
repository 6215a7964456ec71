// The engine halves of the command, pause and message families, loaded as real bundles from the
// engine's PlugIns folder and run with a runner that a test can stop.
#include "support/TempDir.h"
#include <Bundle.h>
#include <ClassRegistry.h>
#include <PropertyList.h>
#include <QVAction.h>
#include <QVActionClass.h>
#include <QVActionRunner.h>
#include <QVHostServices.h>

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QProcess>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <thread>

using namespace std::chrono_literals;
using qova::test::ScopedEnv;
using qova::test::TempDir;

namespace {

// Answers canGoRunning() until stop() and records the one report of the run. Like the engine's
// runners it calls the actions' stop handlers when it stops, unless made as one that does not
// (a runner that can only be asked).
class StoppableRunner : public QVActionRunner
{
public:
    // With callsHandlers false, addStopHandler() stores nothing and returns 0, so the action can
    // learn of a stop only by asking canGoRunning() often enough.
    explicit StoppableRunner(bool callsHandlers = true)
        : m_callsHandlers(callsHandlers)
    {
    }
    // Both outcomes go through report(), with nullopt standing for success. The action passed in
    // is ignored because one runner serves one run.
    void setActionTerminatesWithoutError(const std::shared_ptr<QVAction> &) override { report(std::nullopt); }
    void setErrorWhenRunning(const QString &error, const std::shared_ptr<QVAction> &) override { report(error); }
    // Reads an atomic without taking a lock, so the action's thread may poll it while the test
    // thread is inside stop().
    bool canGoRunning() override { return !m_stopped; }
    bool canGoRunningAfterError(const QString &) override { return false; }
    quint64 addStopHandler(StopHandler handler) override
    {
        if (!m_callsHandlers)
            return 0;
        // The lock makes the test of m_stopped and the insertion one step as seen by stop(). A
        // handler is then either in the map when stop() walks it or finds m_stopped set and runs
        // here. Without the lock a stop could fall between the two and the handler would not be
        // called.
        std::lock_guard lock(m_handlersMutex);
        // Counting up before use makes the first token 1, so 0 stays free to mean that nothing was
        // registered.
        const quint64 token = ++m_lastToken;
        // A handler that comes after the stop runs at once, on the caller's thread, and is not
        // stored. The caller still gets a token, and removing it later finds nothing to erase.
        if (m_stopped)
            handler();
        else
            m_handlers.emplace(token, std::move(handler));
        return token;
    }
    void removeStopHandler(quint64 token) override
    {
        // stop() holds this lock while it calls the handlers, so a removal waits until they have
        // returned, and the action may then let go of what its handler uses. For the same reason a
        // handler must not add or remove handlers itself, as the mutex is not recursive.
        std::lock_guard lock(m_handlersMutex);
        // Erasing an unknown key does nothing, so a token of 0, or one whose handler stop() has
        // already cleared, may be passed here.
        m_handlers.erase(token);
    }

    void stop()
    {
        std::lock_guard lock(m_handlersMutex);
        // Set before the handlers run, so an action woken by its handler gets false from
        // canGoRunning() and does not go back to waiting.
        m_stopped = true;
        for (auto &[token, handler] : m_handlers)
            handler();
        // Emptying the map makes a second stop() call no handler again. That happens whenever a
        // test stops a run itself and the destructor of ActionRun then stops it once more.
        m_handlers.clear();
    }
    // After stop() this is 0 whatever the action did, because stop() clears the map. The count
    // therefore shows a forgotten handler only for runs that ended by themselves.
    int handlersLeft() const
    {
        std::lock_guard lock(m_handlersMutex);
        return int(m_handlers.size());
    }
    /// Waits for the report; false when none came in time.
    bool waitReport(std::chrono::milliseconds limit)
    {
        std::unique_lock lock(m_mutex);
        // The predicate is looked at before sleeping, so a report made before this call counts and
        // returns true at once. Tests also use the false result, to show that an action is still
        // waiting after a given time.
        return m_reported.wait_for(lock, limit, [this] { return m_reports > 0; });
    }
    // Gives nullopt before any report as well as after a successful one, so wait for the report
    // before reading this as success.
    std::optional<QString> error() const
    {
        std::lock_guard lock(m_mutex);
        return m_error;
    }
    int reports() const
    {
        std::lock_guard lock(m_mutex);
        return m_reports;
    }

private:
    void report(const std::optional<QString> &error)
    {
        // A later report overwrites the error of an earlier one but still raises the count, which
        // is how result() notices an action that reports twice.
        std::lock_guard lock(m_mutex);
        m_error = error;
        ++m_reports;
        m_reported.notify_all();
    }
    const bool m_callsHandlers;
    // Written under m_handlersMutex but read without it by canGoRunning(), hence atomic.
    std::atomic<bool> m_stopped {false};
    // Kept apart from m_mutex so that an action can deliver its report while stop() still holds
    // this lock and is calling handlers.
    mutable std::mutex m_handlersMutex;
    std::map<quint64, StopHandler> m_handlers;
    quint64 m_lastToken = 0;
    // Guards m_error and m_reports and is the mutex m_reported waits with.
    mutable std::mutex m_mutex;
    std::condition_variable m_reported;
    std::optional<QString> m_error;
    int m_reports = 0;
};

// One action running on a thread of its own, as the engine runs it. The run is stopped and its
// thread joined when the object goes, so a failing test leaves nothing behind.
struct ActionRun
{
    std::shared_ptr<QVAction> action;
    std::shared_ptr<StoppableRunner> runner;
    std::thread thread;
    QElapsedTimer clock;

    // Builds the action from a stored dictionary and starts it at once, so anything the run
    // depends on, such as environment variables or the installed host, must be set up before this
    // object is made.
    ActionRun(const QString &className, const QVariantMap &data, bool runnerCallsHandlers = true)
        : runner(std::make_shared<StoppableRunner>(runnerCallsHandlers))
    {
        // Starts as true so that the expectation below holds only if the call really clears it.
        bool missing = true;
        action = QVAction::actionWithDictionaryInLauncher(
            {{QStringLiteral("actionclass"), className}, {QStringLiteral("actionID"), 7u},
                {QStringLiteral("actionname"), QStringLiteral("test")}, {QStringLiteral("actiondata"), data}},
            &missing);
        EXPECT_FALSE(missing) << qPrintable(className);
        // Started before the thread, so the elapsed time covers the whole run including the
        // thread's start. Lower bounds on it hold for that reason.
        clock.start();
        // The thread gets its own shared pointers to the action and the runner, so neither depends
        // on the members of this object while the thread runs.
        thread = std::thread([a = action, r = runner] { a->runActionFromObjectInThread(r); });
    }
    ~ActionRun()
    {
        // Stop comes before join: a pause of 60 seconds that a failed test left running would
        // otherwise hold up the join for its whole time. After result() has joined the thread,
        // joinable() is false and only the stop remains.
        runner->stop();
        if (thread.joinable())
            thread.join();
    }
    /// The report: nullopt for success, else the error; a failure when none comes in time.
    std::optional<QString> result(std::chrono::milliseconds limit = 10s)
    {
        if (!runner->waitReport(limit)) {
            ADD_FAILURE() << "no report within " << limit.count() << " ms";
            // A text rather than nullopt, so a test that expects success fails on it too. The
            // thread is not joined on this path, which leaves that to the destructor.
            return QStringLiteral("<no report>");
        }
        // Joining first lets the action finish everything after its report, so that a second
        // report or a handler not yet removed is judged fairly below. Since it joins, call
        // result() at most once per run: joining a thread that is no longer joinable throws.
        thread.join();
        EXPECT_EQ(runner->reports(), 1);
        EXPECT_EQ(runner->handlersLeft(), 0) << "a stop handler was left registered";
        return runner->error();
    }
};

QString readFile(const QString &path)
{
    QFile file(path);
    // The returned text names the path, so a failed comparison shows which file was missing. Where
    // a test turns the content into a process number, this text converts to 0.
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("<unreadable %1>").arg(path);
    return QString::fromUtf8(file.readAll());
}

// Polls every 10 ms until the file has content. Existence would not be enough, because a shell
// creates the target of a redirection before the command writes to it. The steady clock keeps the
// limit right if the system time is changed.
bool waitForFile(const QString &path, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (QFile(path).size() > 0)
            return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

// A process counts as gone when it no longer exists or only waits to be reaped.
bool processAlive(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    // The command name stands in parentheses and may itself hold spaces or parentheses, so the
    // last closing one is searched for. In "123 (sh) S 1" it is at index 7, and the state letter
    // is two further on, at index 9.
    const qsizetype close = line.lastIndexOf(')');
    // Z is a process that has ended but was not reaped yet and X a dead one. A line too short to
    // hold the state counts as not alive.
    return close > 0 && line.size() > close + 2 && line.at(close + 2) != 'Z' && line.at(close + 2) != 'X';
}

// Shared base of the tests: the bundles are loaded once per suite, while the folder and the
// TERMINAL setting belong to the single test, because the framework makes a new fixture object for
// each.
class EnginePlugins : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        for (const char *name : {"CommandShortcut", "PauseShortcut", "MessageShortcut"}) {
            // CommandRuns inherits this set-up and is a suite of its own, so this can run twice in
            // one process. Classes that are registered already are left alone.
            if (qova::ClassRegistry::shared().classNamed(QString::fromLatin1(name)))
                continue;
            QString error;
            const auto bundle = qova::Bundle::bundleWithPath(
                QStringLiteral(QOVA_ENGINE_PLUGINS "/%1.bundle").arg(QString::fromLatin1(name)));
            ASSERT_TRUE(bundle->load(&error)) << name << ": " << qPrintable(error);
        }
    }
    static std::shared_ptr<QVActionClass> actionClass(const QString &name)
    {
        return qova::ClassRegistry::shared().classNamedAs<QVActionClass>(name);
    }
    TempDir dir;
    // Tests below change PATH and TERMINAL; each starts from the same known values.
    ScopedEnv terminal {"TERMINAL", QByteArray()};
};

// ---- The bundles and their class operations ----

struct ClassCase
{
    const char *name;
    int family;
    // Compared as a list, so the order counts too: the pause family gives 14 between 9 and 10.
    QList<int> models;
    QString image;
    // The model passed to newDataForAction(). The expected newData carries the same number under
    // "Action".
    int newModel;
    QVariantMap newData;
};

TEST_F(EnginePlugins, BundlesBringTheirClassesStringsImagesAndNewData)
{
    const ClassCase cases[] = {
        {"CommandShortcut", 1010, {1, 2}, QStringLiteral("command.tiff"), 2,
            {{"Action", 2}, {"Path", QString()}, {"FSRef", QByteArray()}, {"InTerminal", false}}},
        {"PauseShortcut", 1009, {1, 2, 3, 4, 5, 6, 7, 8, 9, 14, 10, 11, 12, 13}, QStringLiteral("pause.tiff"), 10,
            {{"Action", 10}, {"Title", QString()}, {"IgnoreCase", false}, {"InvertCondition", false}}},
        {"MessageShortcut", 1009, {1}, QStringLiteral("message.tiff"), 1,
            {{"Action", 1}, {"Message1", QString()}, {"Message2", QString()}, {"Button1", QStringLiteral("OK")},
                {"Button2", QString()}, {"ButtonAction1", 0}, {"ButtonAction2", 0}}},
    };
    for (const ClassCase &c : cases) {
        SCOPED_TRACE(c.name);
        const auto cls = actionClass(QString::fromLatin1(c.name));
        // Ends the whole test on a missing class, since every check below goes through this
        // pointer.
        ASSERT_TRUE(cls);
        EXPECT_EQ(cls->familyID(), c.family);
        EXPECT_EQ(cls->modelsID(), c.models);
        for (int model : c.models) {
            EXPECT_EQ(cls->nameOfImageForModelID(model), c.image);
            EXPECT_FALSE(cls->imageForModelIDWithSize(model, 32).isNull()) << model;
            EXPECT_FALSE(cls->titleOfModelID(model).isEmpty()) << model;
            EXPECT_FALSE(cls->descriptionOfModelID(model).isEmpty()) << model;
        }
        EXPECT_FALSE(cls->localizedString(QStringLiteral("HelpSubject")).isEmpty());
        const QVariantMap fresh = cls->newDataForAction(c.newModel);
        EXPECT_EQ(fresh.value(QStringLiteral("actionclass")).toString(), QString::fromLatin1(c.name));
        // Comparing whole maps fails on an extra key as well as on a missing or different one, so
        // a new parameter of a family has to be added to the table above.
        EXPECT_EQ(fresh.value(QStringLiteral("actiondata")).toMap(), c.newData);
    }
}

// The engine keeps a family's "actiondata" only to give it back: it must come back exactly as
// read, whatever the values, their types and keys the family does not know.
TEST_F(EnginePlugins, FamilyActionsGiveBackTheirParametersExactlyAsRead)
{
    // Each value is one that a careless round trip would damage: 1 shifted by 40 does not fit 32
    // bits, 1 shifted by 63 does not fit a signed 64-bit integer, and the bytes begin with a zero,
    // which is why their length 2 is given instead of letting the constructor stop there.
    const QVariantMap assorted {{QStringLiteral("Text"), QString::fromUtf8("ünï – code")},
        {QStringLiteral("Empty"), QString()}, {QStringLiteral("Big"), qint64(1) << 40},
        {QStringLiteral("Huge"), quint64(1) << 63}, {QStringLiteral("Negative"), qint64(-7)},
        {QStringLiteral("Real"), 0.1}, {QStringLiteral("Flag"), true},
        {QStringLiteral("Bytes"), QByteArray("\x00\xff", 2)},
        {QStringLiteral("When"), QDateTime::fromMSecsSinceEpoch(1700000000000, Qt::UTC)},
        {QStringLiteral("Nested"),
            QVariantMap {{QStringLiteral("List"), QVariantList {1, QStringLiteral("two"), QVariantMap()}}}}};
    // These cases include data a family would not write itself: no parameters at all, a "Delay"
    // key on a pause, and a number where a message text belongs. They must come back unchanged all
    // the same.
    const struct
    {
        const char *cls;
        QVariantMap data;
    } cases[] = {
        {"CommandShortcut",
            {{QStringLiteral("Action"), qint64(1)}, {QStringLiteral("Source"), QStringLiteral("true")},
                {QStringLiteral("InTerminal"), false}}},
        {"CommandShortcut", {}},
        {"PauseShortcut", {{QStringLiteral("Action"), qint64(1)}, {QStringLiteral("Delay"), 1.5}}},
        {"MessageShortcut", {{QStringLiteral("Action"), qint64(1)}, {QStringLiteral("Message1"), 12}}},
    };
    for (const auto &c : cases) {
        for (const bool withAssorted : {false, true}) {
            SCOPED_TRACE(std::string(c.cls) + (withAssorted ? " with assorted values" : ""));
            QVariantMap data = c.data;
            // None of these keys occurs in the cases above, so the insertion adds to their data
            // and replaces nothing.
            if (withAssorted)
                data.insert(assorted);
            const QVariantMap stored {{QStringLiteral("actionclass"), QString::fromLatin1(c.cls)},
                {QStringLiteral("actionname"), QStringLiteral("n")}, {QStringLiteral("actionID"), qint64(1)},
                {QStringLiteral("actiondata"), data}};
            const auto action = QVAction::actionWithDictionaryInLauncher(stored);
            ASSERT_TRUE(action && !action->isPlaceholder());
            ASSERT_TRUE(action->dataValue());
            // Compares the serialised forms, because QVariant equality converts between number
            // types: the integer 1 and the real 1.0 would count as equal in a comparison of the
            // maps.
            EXPECT_EQ(qova::PropertyList::toData(*action->dataValue()).toStdString(),
                qova::PropertyList::toData(data).toStdString());
            QVariantMap written = action->dictValue();
            // The stored dictionary has no such key, so it is taken out before the comparison. All
            // other keys must match, so one that the action adds on its own fails the test.
            written.remove(QStringLiteral("actionnotused"));
            EXPECT_EQ(
                qova::PropertyList::toData(written).toStdString(), qova::PropertyList::toData(stored).toStdString());
        }
    }
}

// ---- Commands ----

struct CommandCase
{
    // Becomes part of the test's name through the lambda at the end of the instantiation, so it
    // must be unique and made of letters and digits.
    const char *name;
    QVariantMap data; // "@DIR@" in strings stands for the test's folder
    const char *errorPart; // nullptr: success
    const char *writtenFile; // a file the command must have written, relative to the folder
    // Read only when writtenFile is set. "@DIR@" is replaced here as well.
    const char *writtenText;
};

// Works on its own copy, so the shared test parameter keeps its marker. Only strings at the top
// level are touched. The type check matters because toString() would turn a number into text, and
// the case with 42 as its source has to stay a number.
QVariantMap inFolder(QVariantMap data, const QString &folder)
{
    for (auto it = data.begin(); it != data.end(); ++it)
        if (it->typeId() == QMetaType::QString)
            *it = it->toString().replace(QStringLiteral("@DIR@"), folder);
    return data;
}

// Adds the parameter to the fixture. It has no members of its own, so each case gets a fresh
// folder and the loaded bundles from the base.
class CommandRuns : public EnginePlugins, public ::testing::WithParamInterface<CommandCase>
{
};

TEST_P(CommandRuns, ReportWhatTheCommandDid)
{
    const CommandCase &c = GetParam();
    // The script writes next to itself and records the $0 it was started with, so its output shows
    // both that it ran and by which path. It is written for every case, though only one of them
    // runs it.
    dir.writeFile(QStringLiteral("script.sh"), "printf 'from %s' \"$0\" > \"$(dirname \"$0\")/script-out.txt\"\n");
    QDir().mkpath(dir.path(QStringLiteral("folder")));
    ActionRun run(QStringLiteral("CommandShortcut"), inFolder(c.data, dir.path()));
    // Waits for the command to end, so the file it wrote can be read below without polling.
    const std::optional<QString> error = run.result();
    if (c.errorPart) {
        ASSERT_TRUE(error.has_value());
        EXPECT_TRUE(error->contains(QString::fromUtf8(c.errorPart))) << qPrintable(*error);
    } else {
        EXPECT_FALSE(error.has_value()) << qPrintable(error.value_or(QString()));
    }
    if (c.writtenFile) {
        EXPECT_EQ(readFile(dir.path(QString::fromUtf8(c.writtenFile))),
            QString(c.writtenText).replace(QStringLiteral("@DIR@"), dir.path()));
    }
}

// The quoting case works because printf repeats its format for each argument: the two arguments a
// b and c"d come out as a b|c"d| only if the quotes reached the shell untouched. The signal case
// has the shell kill itself through $$, so the command ends by a signal and not with an exit
// status.
INSTANTIATE_TEST_SUITE_P(Cases, CommandRuns,
    ::testing::Values(
        CommandCase {"WritesAFile",
            {{"Action", 1}, {"Source", "cd '@DIR@' && printf 'one\\ntwo' > out.txt"}, {"InTerminal", false}}, nullptr,
            "out.txt", "one\ntwo"},
        CommandCase {"TextIsGivenToTheShellAsItStands",
            {{"Action", 1}, {"Source", "printf '%s|' \"a b\" 'c\"d' > '@DIR@/q.txt'"}}, nullptr, "q.txt", "a b|c\"d|"},
        CommandCase {"ExitStatusIsTheError", {{"Action", 1}, {"Source", "echo noise; exit 3"}}, "exit status 3",
            nullptr, nullptr},
        CommandCase {"SignalIsTheError", {{"Action", 1}, {"Source", "kill -9 $$"}}, "signal 9", nullptr, nullptr},
        CommandCase {"ScriptFileRuns", {{"Action", 2}, {"Path", "@DIR@/script.sh"}, {"FSRef", QByteArray()}}, nullptr,
            "script-out.txt", "from @DIR@/script.sh"},
        CommandCase {"MissingFile", {{"Action", 2}, {"Path", "@DIR@/nothing.sh"}}, "cannot be found", nullptr, nullptr},
        CommandCase {
            "FolderInsteadOfFile", {{"Action", 2}, {"Path", "@DIR@/folder"}}, "cannot be read", nullptr, nullptr},
        CommandCase {"NoFileChosen", {{"Action", 2}, {"Path", ""}}, "No command file", nullptr, nullptr},
        CommandCase {"UnknownModel", {{"Action", 9}, {"Source", "true"}}, "unknown kind (9)", nullptr, nullptr},
        CommandCase {"WrongTypeReadsAsEmptyCommand", {{"Action", 1}, {"Source", 42}}, nullptr, nullptr, nullptr}),
    [](const auto &info) { return std::string(info.param.name); });

// A plain command line starts without the shell, and the program gets what the shell would have
// given it: its arguments, its environment (with "PWD" mended as the shell mends it) and the
// working folder. Any text a shell would interpret, and a first word the shell knows itself, go
// to the shell; so does a program that cannot be started, whose error the shell words.
TEST_F(EnginePlugins, PlainCommandLinesStartWithoutTheShell)
{
    const QString bin = dir.path(QStringLiteral("bin"));
    const QString shellLog = dir.path(QStringLiteral("sh.log"));
    const QString probeOut = dir.path(QStringLiteral("probe.txt"));
    // This sh comes first in PATH, logs its arguments and hands over to the real one. The mere
    // existence of the log then tells whether the action went through the shell.
    dir.writeFile(QStringLiteral("bin/sh"),
        QStringLiteral("#!/bin/sh\necho \"$*\" >> '%1'\nexec /bin/sh \"$@\"\n").arg(shellLog).toUtf8());
    // Writes its own path, the number of arguments, the arguments, both views of the working
    // folder and one environment value, each followed by a bar. Its first line names /bin/sh by
    // full path, so running the probe leaves no trace in the shell log.
    dir.writeFile(QStringLiteral("bin/probe"),
        "#!/bin/sh\nprintf '%s|' \"$0\" \"$#\" \"$@\" \"$PWD\" \"$(pwd)\" \"$QOVA_PROBE\" > \"$QOVA_PROBE_OUT\"\n");
    for (const char *name : {"bin/sh", "bin/probe"})
        QFile::setPermissions(
            dir.path(QString::fromLatin1(name)), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The old PATH stays behind the new folder, so that tools named in the cases, such as cat, are
    // still found.
    ScopedEnv path("PATH", bin.toLocal8Bit() + ':' + qgetenv("PATH"));
    ScopedEnv out("QOVA_PROBE_OUT", probeOut.toLocal8Bit());
    ScopedEnv value("QOVA_PROBE", "in the environment");
    // Gives the children a PWD that need not name the real working folder, which is the case where
    // the shell mends it.
    ScopedEnv pwd("PWD", "/");

    // What the shell itself makes of a text.
    auto throughShell = [&](const QString &text) {
        QFile::remove(probeOut);
        QProcess shell;
        // The full path goes around the logging sh in bin. The process inherits the same changed
        // environment as the action's command, so the two outputs can be compared.
        shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), text});
        EXPECT_TRUE(shell.waitForFinished(10000));
        return readFile(probeOut);
    };
    const struct
    {
        // The command line as the user would have typed it. In the second entry the blanks around
        // and between the words must vanish and leave three arguments: one, two and three.
        const char *text;
        // Whether sh must have been started for this text.
        bool shell;
    } cases[] = {
        {"probe", false},
        {"  probe one  two\t three ", false},
        {"probe --size=10 a,b x:y 50% me@host +1 a_b-c.d/e caf\u00e9", false},
        {"probe 'one'", true},
        {"probe \"one\"", true},
        {"probe $QOVA_PROBE", true},
        {"probe `true`", true},
        {"probe a\\ b", true},
        {"probe a | cat", true},
        {"probe a > /dev/null", true},
        {"probe a; probe b", true},
        {"probe a &", true},
        {"probe a && probe b", true},
        {"probe *", true},
        {"probe ?", true},
        {"probe [a]", true},
        {"probe ~", true},
        {"QOVA_PROBE=x probe", true},
        {"probe # a note", true},
        {"probe {a,b}", true},
        {"probe (a)", true},
        {"! probe", true},
        {"probe a\nprobe b", true},
        {"exec probe", true},
        {"command probe", true},
        {"echo probe", true},
        {"true", true},
        {"no-such-program-of-qova a", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        // Both files go before each case; a log left by the case before would count as a use of
        // the shell.
        QFile::remove(shellLog);
        QFile::remove(probeOut);
        const QString text = QString::fromUtf8(c.text);
        ActionRun run(QStringLiteral("CommandShortcut"), {{"Action", 1}, {"Source", text}});
        const std::optional<QString> error = run.result();
        EXPECT_EQ(QFile::exists(shellLog), c.shell);
        // For texts that go to the shell only the route is checked. Some of them end in an error
        // on purpose, such as "probe (a)", which is a syntax error, and the program that does not
        // exist.
        if (c.shell)
            continue;
        EXPECT_FALSE(error) << qPrintable(*error);
        const QString direct = readFile(probeOut);
        // Guards the comparison below: if the probe ran in neither case, both reads would give the
        // same "unreadable" text and compare as equal.
        EXPECT_TRUE(direct.contains(QLatin1String("in the environment"))) << qPrintable(direct);
        EXPECT_EQ(direct, throughShell(text));
    }
    // The loop above did not look at this text's report. Status 127 is what a shell returns for a
    // command it cannot find, so it shows that the error came from the shell.
    ActionRun missing(QStringLiteral("CommandShortcut"), {{"Action", 1}, {"Source", "no-such-program-of-qova a"}});
    const std::optional<QString> error = missing.result();
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->contains(QLatin1String("exit status 127"))) << qPrintable(*error);
}

TEST_F(EnginePlugins, CommandThatCannotStartSaysWhy)
{
    // The folder is empty, so neither a program nor the shell itself can be found, and the start
    // fails before any command could give an exit status.
    ScopedEnv path("PATH", dir.path().toLocal8Bit());
    ActionRun run(QStringLiteral("CommandShortcut"), {{"Action", 1}, {"Source", "true"}});
    const auto error = run.result();
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->contains(QStringLiteral("could not be started: No such file or directory")))
        << qPrintable(*error);
}

TEST_F(EnginePlugins, StopEndsTheCommandsWholeProcessGroup)
{
    // The leader runs a grandchild that ignores SIGTERM and one that does not: both must be gone
    // after the stop, the first after the grace period. Both kinds of runner: one that wakes the
    // action through its stop handler, one that can only be asked.
    for (const bool handlers : {true, false}) {
        SCOPED_TRACE(handlers ? "runner with stop handlers" : "runner without stop handlers");
        const QString folder = dir.path(handlers ? QStringLiteral("handlers") : QStringLiteral("asked"));
        QDir().mkpath(folder);
        // The ignored SIGTERM is inherited by the sleep inside the subshell, so that branch
        // outlasts a polite request. The leader's number is written last, after both others, so
        // once that file has content the other two are complete as well. The final wait keeps the
        // leader running.
        const QString script = QStringLiteral("cd '%1'; (trap '' TERM; sleep 60) & echo $! > stubborn; sleep 60 & "
                                              "echo $! > plain; echo $$ > leader; wait")
                                   .arg(folder);
        ActionRun run(QStringLiteral("CommandShortcut"), {{"Action", 1}, {"Source", script}}, handlers);
        ASSERT_TRUE(waitForFile(folder + QStringLiteral("/leader"), 5s));
        ASSERT_TRUE(waitForFile(folder + QStringLiteral("/plain"), 5s));
        const qint64 leader = readFile(folder + QStringLiteral("/leader")).trimmed().toLongLong();
        const qint64 stubborn = readFile(folder + QStringLiteral("/stubborn")).trimmed().toLongLong();
        const qint64 plain = readFile(folder + QStringLiteral("/plain")).trimmed().toLongLong();
        // Without this check the test could pass on processes that had never started.
        ASSERT_TRUE(processAlive(leader) && processAlive(stubborn) && processAlive(plain));
        EXPECT_FALSE(run.runner->waitReport(200ms)) << "the command must still run";

        // The run is in its own thread, so the stop comes from outside, as it would from a user.
        // With handlers it wakes the action directly; without them the action has to notice it
        // through canGoRunning().
        run.runner->stop();
        // The limit has to cover the grace period granted to the process that ignores SIGTERM, and
        // it is far below the 60 seconds after which the sleeps would end by themselves.
        const auto error = run.result(10s);
        ASSERT_TRUE(error);
        EXPECT_TRUE(error->contains(QStringLiteral("stopped"))) << qPrintable(*error);
        // Reparented grandchildren may take a moment to be reaped by whoever adopts them.
        const auto end = std::chrono::steady_clock::now() + 3s;
        // Waits at most 3 seconds and leaves as soon as both are gone. The leader is no condition
        // here and is checked straight after.
        while ((processAlive(stubborn) || processAlive(plain)) && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(20ms);
        EXPECT_FALSE(processAlive(leader));
        EXPECT_FALSE(processAlive(plain));
        EXPECT_FALSE(processAlive(stubborn));
    }
}

TEST_F(EnginePlugins, CommandThatLeavesABackgroundJobFinishesAtOnce)
{
    // The job keeps the output pipe open; the action ends with its shell, the job lives on.
    ActionRun run(QStringLiteral("CommandShortcut"),
        {{"Action", 1}, {"Source", QStringLiteral("sleep 30 & echo $! > '%1/job'").arg(dir.path())}});
    // The job sleeps 30 seconds, so a report within 5 shows that the action did not wait for the
    // pipe to close.
    EXPECT_FALSE(run.result(5s).has_value());
    EXPECT_LT(run.clock.elapsed(), 5000);
    const qint64 job = readFile(dir.path(QStringLiteral("job"))).trimmed().toLongLong();
    // Also protects the kill below: an unreadable file gives 0, and kill() with 0 signals the
    // whole process group of the caller, which is the test itself.
    ASSERT_GT(job, 0);
    EXPECT_TRUE(processAlive(job));
    ::kill(pid_t(job), SIGKILL);
}

TEST_F(EnginePlugins, InTerminalStartsTheTerminalOnItsOwnAndSucceeds)
{
    // Stand-in terminals: record their arguments, then run what follows up to "sh", with their
    // output in a file of their own.
    const QString bin = dir.path(QStringLiteral("bin"));
    // The script finds its folder and name from $0 and writes one argument per line to a file
    // named after itself. It then drops arguments until the first sh and runs the rest, so options
    // meant for a terminal are skipped.
    const QByteArray standIn = "#!/bin/sh\nd=${0%/*}/..; n=${0##*/}\nprintf '%s\\n' \"$@\" > \"$d/$n.args\"\n"
                               "while [ \"$1\" != sh ]; do shift; done\nexec \"$@\" > \"$d/$n.out\"\n";
    for (const char *name : {"x-terminal-emulator", "my-term", "gnome-terminal", "xterm"}) {
        const QString path = dir.writeFile(QStringLiteral("bin/") + QString::fromLatin1(name), standIn);
        QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner);
    }
    // PATH will hold nothing but this folder, so sh has to be reachable in it for the terminals to
    // run their command.
    QFile::link(QStringLiteral("/bin/sh"), bin + QStringLiteral("/sh"));
    // Replaces PATH instead of extending it, so no terminal installed on the machine can be
    // picked. Commands in this test are therefore limited to shell built-ins and full paths such
    // as /bin/sleep.
    ScopedEnv path("PATH", bin.toLocal8Bit());
    // The file ends with a newline, so the list has one empty entry after the last argument.
    // Positions counted from the end have to allow for it.
    auto args = [&](const char *name) {
        return readFile(dir.path(QString::fromLatin1(name) + QStringLiteral(".args"))).split(QLatin1Char('\n'));
    };

    // The action is done once the terminal runs, whatever the command does; the terminal shows
    // the command's status and waits for the user.
    const QString command = QStringLiteral("echo in terminal > '%1/t.txt'; exit 4").arg(dir.path());
    {
        ActionRun run(QStringLiteral("CommandShortcut"), {{"Action", 1}, {"Source", command}, {"InTerminal", true}});
        EXPECT_FALSE(run.result(5s).has_value());
        // The terminal runs on after the report, so its output has to be waited for. The command
        // writes to t.txt and not here.
        ASSERT_TRUE(waitForFile(dir.path(QStringLiteral("x-terminal-emulator.out")), 5s));
        EXPECT_EQ(args("x-terminal-emulator").first(), QStringLiteral("-e"));
        // Position 0 is -e, and the command's own sh, -c and text sit at 7 to 9, behind the
        // arguments of the shell that wraps them. A change to that wrapping moves these positions.
        EXPECT_EQ(args("x-terminal-emulator").mid(7, 3), (QStringList {"sh", "-c", command}));
        EXPECT_EQ(readFile(dir.path(QStringLiteral("t.txt"))), QStringLiteral("in terminal\n"));
        EXPECT_TRUE(readFile(dir.path(QStringLiteral("x-terminal-emulator.out")))
                        .contains(QStringLiteral("exit status 4. Press Return to close this window.")));
    }
    // Neither a time limit nor a stop of the run ends the terminal.
    {
        const QString pidFile = dir.path(QStringLiteral("terminal.pid"));
        // The exec replaces the shell with sleep under the same process number, so the number in
        // the file is that of the process which must survive.
        ActionRun run(QStringLiteral("CommandShortcut"),
            {{"Action", 1}, {"Source", QStringLiteral("echo $$ > '%1'; exec /bin/sleep 30").arg(pidFile)},
                {"InTerminal", true}});
        EXPECT_FALSE(run.result(5s).has_value());
        ASSERT_TRUE(waitForFile(pidFile, 5s));
        run.runner->stop();
        const qint64 pid = readFile(pidFile).trimmed().toLongLong();
        // Gives a signal time to take effect, so the process is not found alive merely because the
        // check came too early.
        std::this_thread::sleep_for(300ms);
        EXPECT_TRUE(processAlive(pid));
        ::kill(pid_t(pid), SIGKILL);
    }
    // $TERMINAL with its options comes first; without it or x-terminal-emulator, a known
    // terminal with its own way of taking the command.
    struct Case
    {
        // The value of TERMINAL for this case; it may carry options after the program's name.
        const char *terminal;
        // Deleted from bin before the case runs. The deletions add up, so the order of the cases
        // matters: the third finds xterm only because the second already removed
        // x-terminal-emulator.
        const char *removed;
        const char *program;
        // The first arguments the terminal must get. gnome-terminal takes the command after two
        // dashes, the others after -e.
        QStringList head;
    };
    const Case cases[] = {
        {"my-term --hold", nullptr, "my-term", {"--hold", "-e", "sh"}},
        {"no-such-term", "x-terminal-emulator", "gnome-terminal", {"--", "sh"}},
        {"", "gnome-terminal", "xterm", {"-e", "sh"}},
    };
    dir.writeFile(QStringLiteral("run.sh"), "exit 0\n");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.program);
        ScopedEnv terminal("TERMINAL", c.terminal);
        if (c.removed)
            QFile::remove(bin + QLatin1Char('/') + QString::fromLatin1(c.removed));
        ActionRun run(QStringLiteral("CommandShortcut"),
            {{"Action", 2}, {"Path", dir.path(QStringLiteral("run.sh"))}, {"InTerminal", true}});
        EXPECT_FALSE(run.result(5s).has_value());
        ASSERT_TRUE(waitForFile(dir.path(QString::fromLatin1(c.program) + QStringLiteral(".args")), 5s));
        EXPECT_EQ(args(c.program).mid(0, c.head.size()), c.head);
        // With the empty entry at the end, size minus 3 is the position of the last but one
        // argument. For "-e", "sh", ..., "sh", "run.sh", "" it picks the final sh and the script's
        // path, which shows that the file is handed to sh instead of being executed itself.
        EXPECT_EQ(args(c.program).mid(args(c.program).size() - 3, 2),
            (QStringList {"sh", dir.path(QStringLiteral("run.sh"))}));
    }
    {
        QFile::remove(bin + QStringLiteral("/xterm"));
        ScopedEnv terminal("TERMINAL", "my-term");
        // This folder does not exist, so even my-term, still present in bin and named by TERMINAL,
        // cannot be found.
        ScopedEnv emptyPath("PATH", dir.path(QStringLiteral("nowhere")).toLocal8Bit());
        ActionRun run(QStringLiteral("CommandShortcut"), {{"Action", 1}, {"Source", "true"}, {"InTerminal", true}});
        const auto error = run.result();
        ASSERT_TRUE(error);
        EXPECT_TRUE(error->contains(QStringLiteral("No terminal emulator"))) << qPrintable(*error);
    }
}

// ---- Pauses ----

// Answers whether an application runs from a flag the test sets.
class ApplicationsHost : public QVHostServices
{
public:
    bool isProcessLaunchedWithPathName(const QString &name) override
    {
        // Stored without a lock: the test reads it after result() has joined the action's thread.
        asked = name;
        return running.load();
    }
    // Atomic because the test flips it while the action is asking.
    std::atomic<bool> running {false};
    QString asked;
};

TEST_F(EnginePlugins, PauseWaitsItsTimeAndSetsItsOwnLimit)
{
    ActionRun run(QStringLiteral("PauseShortcut"), {{"Action", 1}, {"Seconds", 0.4}});
    // The limit is the pause plus one second: 0.4 gives 1.4. The elapsed time below must stay
    // between these two values.
    EXPECT_DOUBLE_EQ(run.action->runDelay(), 1.4);
    EXPECT_FALSE(run.result().has_value());
    EXPECT_GE(run.clock.elapsed(), 400);
    EXPECT_LT(run.clock.elapsed(), 1400);

    // A negative time counts as no pause and still ends in success.
    ActionRun negative(QStringLiteral("PauseShortcut"), {{"Action", 1}, {"Seconds", -5.0}});
    EXPECT_FALSE(negative.result().has_value());
    EXPECT_LT(negative.clock.elapsed(), 500);
}

TEST_F(EnginePlugins, PauseEndsEarlyWhenTheRunStops)
{
    for (const bool handlers : {true, false}) {
        SCOPED_TRACE(handlers ? "runner with stop handlers" : "runner without stop handlers");
        ActionRun run(QStringLiteral("PauseShortcut"), {{"Action", 1}, {"Seconds", 60.0}}, handlers);
        EXPECT_FALSE(run.runner->waitReport(100ms));
        run.runner->stop();
        // A timed pause that is cut short reports success, unlike a stopped command or a stopped
        // wait for a condition, which report an error.
        EXPECT_FALSE(run.result(2s).has_value());
        EXPECT_LT(run.clock.elapsed(), 1000);
    }
    // A run that is stopping already does not pause at all.
    auto action
        = QVAction::actionWithDictionaryInLauncher({{QStringLiteral("actionclass"), QStringLiteral("PauseShortcut")},
            {QStringLiteral("actiondata"), QVariantMap {{"Action", 1}, {"Seconds", 60.0}}}});
    // ActionRun starts its thread in the constructor, so it cannot show a run that was stopped
    // before it began. The action is therefore called directly, on the test's own thread, and has
    // reported when the call returns.
    auto runner = std::make_shared<StoppableRunner>();
    runner->stop();
    QElapsedTimer clock;
    clock.start();
    action->runActionFromObjectInThread(runner);
    EXPECT_EQ(runner->reports(), 1);
    EXPECT_LT(clock.elapsed(), 500);
}

TEST_F(EnginePlugins, ApplicationWaitsEndWhenTheApplicationDoesOrTheRunStops)
{
    auto host = std::make_shared<ApplicationsHost>();
    QVHostServices::install(host);
    {
        ActionRun launched(QStringLiteral("PauseShortcut"), {{"Action", 2}, {"Application", "Mail"}});
        EXPECT_EQ(launched.action->runDelay(), 0.0);
        // The application does not run yet, so the action must still be waiting after several
        // looks at the host.
        EXPECT_FALSE(launched.runner->waitReport(400ms));
        host->running = true;
        EXPECT_FALSE(launched.result(2s).has_value());
        EXPECT_EQ(host->asked, QStringLiteral("Mail"));
    }
    {
        // Relies on the block above having left the host's flag at true: the application counts as
        // running, so the wait for its end goes on until the stop.
        ActionRun quit(QStringLiteral("PauseShortcut"), {{"Action", 4}, {"Application", "Mail"}});
        EXPECT_FALSE(quit.runner->waitReport(400ms));
        quit.runner->stop();
        const auto error = quit.result(2s);
        ASSERT_TRUE(error);
        EXPECT_TRUE(error->contains(QStringLiteral("did not quit"))) << qPrintable(*error);
    }
    {
        ActionRun unnamed(QStringLiteral("PauseShortcut"), {{"Action", 2}, {"Application", ""}});
        const auto error = unnamed.result(2s);
        ASSERT_TRUE(error);
        EXPECT_TRUE(error->contains(QStringLiteral("No application"))) << qPrintable(*error);
    }
    QVHostServices::install(nullptr);
}

// A desktop the test changes by hand: the front application, the running applications, the
// front window and the listed windows. An empty optional is a desktop that cannot be read.
class DesktopHost : public QVHostServices
{
public:
    using Window = QVHostServices::WindowInfo;
    // The defaults describe a desktop that can be read but is empty: no front application, nothing
    // running and no windows. Assigning {} returns to this, which is different from nullopt.
    struct State
    {
        std::optional<QString> front = QString();
        std::optional<QStringList> running = QStringList();
        std::optional<Window> frontWindow = Window();
        std::optional<QList<Window>> windows = QList<Window>();
    };

    // Each getter takes a copy of the whole state under the lock and returns one part of it. Two
    // getters called in a row may see different states if the test makes a change in between.
    std::optional<QString> frontApplicationName() override { return get().front; }
    std::optional<QStringList> runningApplicationNames() override { return get().running; }
    std::optional<Window> frontWindow() override { return get().frontWindow; }
    std::optional<QList<Window>> openWindows() override { return get().windows; }

    void change(const std::function<void(State &)> &f)
    {
        // The lock is held while f runs, so a getter cannot see half of a change. For the same
        // reason f must not call the getters.
        std::lock_guard lock(m_mutex);
        f(m_state);
    }
    void unreadable()
    {
        change([](State &s) { s = {std::nullopt, std::nullopt, std::nullopt, std::nullopt}; });
    }

private:
    State get()
    {
        std::lock_guard lock(m_mutex);
        return m_state;
    }
    std::mutex m_mutex;
    State m_state;
};

using DesktopChange = std::function<void(DesktopHost::State &)>;

// This and the following helpers return a change to be applied later, so they capture their
// arguments by value.
DesktopChange front(const QString &name)
{
    return [name](DesktopHost::State &s) {
        s.front = name;
    };
}
DesktopChange running(const QStringList &names)
{
    return [names](DesktopHost::State &s) {
        s.running = names;
    };
}
DesktopChange frontWindow(quint64 id, const QString &title)
{
    // The number identifies the window and the title may change under it. The cases below use
    // number 0 with an empty title for no window in front.
    return [id, title](DesktopHost::State &s) {
        s.frontWindow = DesktopHost::Window {id, title, {}};
    };
}
// The listed windows, one per owner named.
DesktopChange windowsOf(const QStringList &owners)
{
    return [owners](DesktopHost::State &s) {
        // Assigns a new list before filling it, which replaces the old windows and also makes sure
        // the optional holds a value. The windows are numbered from 1 in the order of the names.
        s.windows = QList<DesktopHost::Window>();
        for (const QString &owner : owners)
            s.windows->append({quint64(s.windows->size() + 1), owner, owner});
    };
}
// Applies a and then b inside one call of change(), so both take effect under a single lock.
DesktopChange both(DesktopChange a, DesktopChange b)
{
    return [a, b](DesktopHost::State &s) {
        a(s);
        b(s);
    };
}

struct DesktopWaitCase
{
    const char *name;
    QVariantMap data;
    // Applied before the run starts, so it is the state the action sees at its first look.
    DesktopChange atStart;
    // A change that must not end the wait.
    DesktopChange notYet;
    // The change that ends it.
    DesktopChange then;
};

TEST_F(EnginePlugins, DesktopWaitsEndWhenTheirConditionComesTrue)
{
    // Windows are told apart by number, not title: from (1, A) to (1, B) is no change, to (2, A)
    // is one. With number 0 a negated title condition holds, yet an empty title is not
    // "contained", while it is in the untitled window 1.
    const QString title = QStringLiteral("Title");
    // The waits compare with the latest look, not with the start: after Terminal has quit, its
    // return counts as a start. Names are counted with repeats, so going from one Mail to two is a
    // start as well. Model 9 keeps to the application that was in front first, so with Mail at the
    // start a window of Notes does not matter, even when Notes has come to the front.
    const DesktopWaitCase cases[] = {
        {"front application changes", {{"Action", 3}}, front("Mail"), front(""), front("Terminal")},
        {"an application starts, also one that had quit", {{"Action", 5}}, running({"Mail", "Terminal"}),
            running({"Mail"}), running({"Mail", "Terminal"})},
        {"a second application of the same name starts", {{"Action", 5}}, running({"Mail"}), running({"Mail"}),
            running({"Mail", "Mail"})},
        {"an application quits", {{"Action", 7}}, running({"Mail", "Terminal"}), running({"Mail", "Terminal", "Notes"}),
            running({"Mail", "Notes"})},
        {"named application comes to the front", {{"Action", 6}, {"Application", "Mail"}}, front("Terminal"),
            front("mail"), front("Mail")},
        {"named application leaves the front", {{"Action", 8}, {"Application", "Mail"}}, front("Mail"),
            running({"Notes"}), front("Notes")},
        {"front application shows a window", {{"Action", 9}}, both(front("Mail"), windowsOf({"Terminal"})),
            windowsOf({"Terminal", "Notes"}), windowsOf({"Terminal", "Mail"})},
        {"the first application in front shows a window", {{"Action", 9}}, front(""), front(""),
            both(front("Mail"), windowsOf({"Mail"}))},
        {"application in front at the start shows no window", {{"Action", 9}, {"InvertCondition", true}},
            both(front("Mail"), windowsOf({"Mail", "Notes"})), front("Notes"), windowsOf({"Notes"})},
        {"window 9 reads no title", {{"Action", 9}, {title, "zzz"}, {"IgnoreCase", true}},
            both(front("Mail"), windowsOf({})), front("Mail"), windowsOf({"Mail"})},
        {"title is, letter case counts", {{"Action", 10}, {title, "Inbox"}}, frontWindow(1, "inbox"),
            frontWindow(1, "Inbox - Mail"), frontWindow(1, "Inbox")},
        {"title is, ignoring case", {{"Action", 10}, {title, "Inbox"}, {"IgnoreCase", true}}, frontWindow(1, "Outbox"),
            frontWindow(1, "Inbo"), frontWindow(2, "INBOX")},
        {"title is not, once no window is in front", {{"Action", 10}, {title, "Inbox"}, {"InvertCondition", true}},
            frontWindow(1, "Inbox"), frontWindow(2, "Inbox"), frontWindow(0, "")},
        {"title contains", {{"Action", 11}, {title, "Draft"}}, frontWindow(1, "Mail"), frontWindow(1, "a draft"),
            frontWindow(1, "Re: Draft 2")},
        {"title does not contain", {{"Action", 11}, {title, "draft"}, {"InvertCondition", true}},
            frontWindow(1, "a draft"), frontWindow(1, "another draft"), frontWindow(1, "Sent")},
        {"title begins", {{"Action", 12}, {title, "Inbox"}}, frontWindow(1, "My Inbox"), frontWindow(0, ""),
            frontWindow(1, "Inbox (3)")},
        {"title ends, ignoring case", {{"Action", 13}, {title, "- mail"}, {"IgnoreCase", true}},
            frontWindow(1, "Mail - Inbox"), frontWindow(1, "- mail (2)"), frontWindow(1, "Inbox - Mail")},
        {"empty title is contained in any window's title", {{"Action", 11}, {title, ""}}, frontWindow(0, ""),
            frontWindow(0, ""), frontWindow(1, "")},
        {"front window changes, not its title", {{"Action", 14}, {"InvertCondition", true}}, frontWindow(1, "A"),
            frontWindow(1, "B"), frontWindow(2, "A")},
        {"front window changes, not to none", {{"Action", 14}}, frontWindow(1, "A"), frontWindow(0, ""),
            frontWindow(3, "C")},
    };
    auto host = std::make_shared<DesktopHost>();
    QVHostServices::install(host);
    for (const DesktopWaitCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the previous case left, since atStart sets only some of the parts.
        host->change([](DesktopHost::State &s) { s = {}; });
        host->change(c.atStart);
        ActionRun run(QStringLiteral("PauseShortcut"), c.data);
        EXPECT_EQ(run.action->runDelay(), 0.0);
        // Besides proving that the wait goes on, this time lets the action take its first look. A
        // change made earlier would be taken for the starting state and the wait would miss it.
        EXPECT_FALSE(run.runner->waitReport(300ms)) << qPrintable(run.runner->error().value_or("done"));
        host->change(c.notYet);
        // Long enough for the action to look at the changed desktop and, where the model compares
        // looks, to take it as its new basis. If the wait ended too soon, the message shows the
        // error or "done".
        EXPECT_FALSE(run.runner->waitReport(400ms)) << qPrintable(run.runner->error().value_or("done"));
        host->change(c.then);
        const auto error = run.result(2s);
        EXPECT_FALSE(error) << qPrintable(*error);
    }
    QVHostServices::install(nullptr);
}

TEST_F(EnginePlugins, DesktopWaitsThatCannotGoOnSayWhy)
{
    auto host = std::make_shared<DesktopHost>();
    QVHostServices::install(host);
    // A desktop that cannot be read ends every wait at once with that reason.
    host->unreadable();
    // Models 1, 2 and 4 are left out: they wait for a time or ask whether a named application
    // runs, and need none of the four desktop readings. A title and an application are given to
    // all, so a missing parameter cannot be the reason for the error.
    for (int model : {3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}) {
        ActionRun run(QStringLiteral("PauseShortcut"), {{"Action", model}, {"Title", "x"}, {"Application", "Mail"}});
        const auto error = run.result(2s);
        ASSERT_TRUE(error) << model;
        EXPECT_TRUE(error->contains(QStringLiteral("desktop cannot be read"))) << qPrintable(*error);
    }
    {
        SCOPED_TRACE("the desktop is lost during the wait");
        host->change([](DesktopHost::State &s) { s = {}; });
        ActionRun run(QStringLiteral("PauseShortcut"), {{"Action", 12}, {"Title", "Inbox"}});
        EXPECT_FALSE(run.runner->waitReport(300ms));
        host->unreadable();
        const auto error = run.result(2s);
        ASSERT_TRUE(error);
        EXPECT_TRUE(error->contains(QStringLiteral("desktop cannot be read"))) << qPrintable(*error);
        // The message names the condition that was waited for as well as the reason for giving up.
        EXPECT_TRUE(error->contains(QStringLiteral("title beginning"))) << qPrintable(*error);
    }
    host->change([](DesktopHost::State &s) { s = {}; });
    {
        SCOPED_TRACE("a stopped run ends the wait unfulfilled");
        // Mail is in front before the run starts, so the wait cannot be over at its first look.
        host->change(front("Mail"));
        for (const bool handlers : {true, false}) {
            ActionRun run(QStringLiteral("PauseShortcut"), {{"Action", 8}, {"Application", "Mail"}}, handlers);
            EXPECT_FALSE(run.runner->waitReport(300ms));
            // Ending by a stop means the condition never came true, so these waits report an
            // error, with or without a stop handler to wake them.
            run.runner->stop();
            const auto error = run.result(2s);
            ASSERT_TRUE(error);
            EXPECT_EQ(*error, QStringLiteral("Mail did not leave the front while the shortcut waited."));
            EXPECT_LT(run.clock.elapsed(), 1500);
        }
        ActionRun window(QStringLiteral("PauseShortcut"), {{"Action", 14}});
        EXPECT_FALSE(window.runner->waitReport(300ms));
        window.runner->stop();
        const auto error = window.result(2s);
        ASSERT_TRUE(error);
        EXPECT_TRUE(error->contains(QStringLiteral("front window changes"))) << qPrintable(*error);
    }
    {
        SCOPED_TRACE("models that name an application need one");
        // The desktop is readable here, with Mail in front, so the error can only come from the
        // empty name.
        for (int model : {6, 8}) {
            ActionRun run(QStringLiteral("PauseShortcut"), {{"Action", model}, {"Application", ""}});
            const auto error = run.result(2s);
            ASSERT_TRUE(error) << model;
            EXPECT_TRUE(error->contains(QStringLiteral("No application"))) << qPrintable(*error);
        }
    }
    // The host has to go before the next block, which runs with none installed.
    QVHostServices::install(nullptr);
    {
        SCOPED_TRACE("without a host the desktop cannot be read either");
        ActionRun run(QStringLiteral("PauseShortcut"), {{"Action", 3}});
        const auto error = run.result(2s);
        ASSERT_TRUE(error);
        EXPECT_TRUE(error->contains(QStringLiteral("desktop cannot be read"))) << qPrintable(*error);
    }
}

// ---- Messages ----

// Records each alert and answers from a list, as the engine's alert service lets a test do.
class AlertHost : public QVHostServices
{
public:
    struct Alert
    {
        QString title, message, button1, button2, button3;
    };
    int runAlertPanel(const QString &title, const QString &message, const QString &button1, const QString &button2,
        const QString &button3) override
    {
        // The alert may be asked for on the action's thread, so the lists are changed under the
        // lock. The tests read them after that run has ended.
        QMutexLocker lock(&mutex);
        shown.append({title, message, button1, button2, button3});
        // With no answer left the first button counts as pressed, so a test need not list answers
        // it does not care about.
        return answers.isEmpty() ? AlertFirstButton : answers.takeFirst();
    }
    QMutex mutex;
    QList<Alert> shown;
    QList<int> answers;
};

struct MessageCase
{
    const char *name;
    QVariantMap data;
    // The button the host will claim was pressed.
    int answer;
    const char *errorPart; // nullptr: success
    QStringList shown; // title, message, button1, button2
};

TEST_F(EnginePlugins, MessageShowsAnAlertAndFollowsTheChosenButton)
{
    // Button action 0 lets the run continue and 1 stops it. The error then carries the title of
    // the pressed button, which is why the expected parts below are "Stop" and "Continue".
    const QVariantMap twoButtons {{"Action", 1}, {"Message1", "Go on?"}, {"Message2", "The disk is almost full."},
        {"Button1", "Continue"}, {"Button2", "Stop"}, {"ButtonAction1", 0}, {"ButtonAction2", 1}};
    // Differs from twoButtons in one value, so the first button stops as well and nothing but the
    // pressed button tells the two errors apart.
    QVariantMap stopFirst = twoButtons;
    stopFirst.insert(QStringLiteral("ButtonAction1"), 1);
    const MessageCase cases[] = {
        {"first button continues", twoButtons, QVHostServices::AlertFirstButton, nullptr,
            {"Go on?", "The disk is almost full.", "Continue", "Stop"}},
        {"second button stops", twoButtons, QVHostServices::AlertSecondButton, "Stop",
            {"Go on?", "The disk is almost full.", "Continue", "Stop"}},
        {"first button may stop too", stopFirst, QVHostServices::AlertFirstButton, "Continue",
            {"Go on?", "The disk is almost full.", "Continue", "Stop"}},
        {"empty first button shows OK", {{"Action", 1}, {"Message1", "Hi"}, {"Button1", ""}},
            QVHostServices::AlertFirstButton, nullptr, {"Hi", "", "OK", ""}},
        {"unknown button action continues",
            {{"Action", 1}, {"Message1", "Hi"}, {"Button1", "OK"}, {"ButtonAction1", 9}},
            QVHostServices::AlertFirstButton, nullptr, {"Hi", "", "OK", ""}},
    };
    for (const MessageCase &c : cases) {
        SCOPED_TRACE(c.name);
        // A new host for each case, so its record starts empty and the count of one alert below
        // belongs to this case.
        auto host = std::make_shared<AlertHost>();
        host->answers = {c.answer};
        QVHostServices::install(host);
        ActionRun run(QStringLiteral("MessageShortcut"), c.data);
        // At least 86400 seconds, a whole day, so that an alert left unanswered for hours does not
        // run into the limit.
        EXPECT_GE(run.action->runDelay(), 24 * 3600.0);
        const auto error = run.result();
        if (c.errorPart) {
            ASSERT_TRUE(error);
            EXPECT_TRUE(error->contains(QString::fromUtf8(c.errorPart))) << qPrintable(*error);
        } else {
            EXPECT_FALSE(error.has_value()) << qPrintable(error.value_or(QString()));
        }
        // Must hold before first() is called, which needs a list that is not empty.
        ASSERT_EQ(host->shown.size(), 1);
        const AlertHost::Alert &a = host->shown.first();
        // Compares the four texts in one list, in the order of the fields. The third button is
        // recorded but not compared.
        EXPECT_EQ((QStringList {a.title, a.message, a.button1, a.button2}), c.shown);
        QVHostServices::install(nullptr);
    }
}

TEST_F(EnginePlugins, MessageOfAStoppedRunIsNotShown)
{
    auto host = std::make_shared<AlertHost>();
    QVHostServices::install(host);
    auto action
        = QVAction::actionWithDictionaryInLauncher({{QStringLiteral("actionclass"), QStringLiteral("MessageShortcut")},
            {QStringLiteral("actiondata"), QVariantMap {{"Action", 1}, {"Message1", "Hi"}, {"Button1", "OK"}}}});
    auto runner = std::make_shared<StoppableRunner>();
    // Stopped before the action begins, so the message has to ask the runner before it shows
    // anything.
    runner->stop();
    action->runActionFromObjectInThread(runner);
    // Even a run that shows nothing must report exactly once. Whether it reports success or an
    // error is left open here.
    EXPECT_EQ(runner->reports(), 1);
    EXPECT_TRUE(host->shown.isEmpty());
    QVHostServices::install(nullptr);
}

} // namespace
