#include "ApplicationWatcher.h"
#include "TestApplication.h"
#include "WindowManagerDouble.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>
#include <memory>

using qova::ApplicationWatcher;
using qova::test::ScopedEnv;
using qova::test::TempDir;
using qova::test::TestApplication;
using qova::test::WindowManagerDouble;

// Readable failure messages for Qt strings (found by GoogleTest through the argument's namespace).
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList &list, std::ostream *os)
{
    *os << '[' << list.join(QStringLiteral(", ")).toStdString() << ']';
}

namespace {

// What the watcher announced, in order.
class Recorder
{
public:
    explicit Recorder(ApplicationWatcher &watcher)
    {
        QObject::connect(&watcher, &ApplicationWatcher::applicationLaunched, &m_context,
            [this](const QString &path) { events.append(QStringLiteral("launched ") + path); });
        QObject::connect(&watcher, &ApplicationWatcher::applicationTerminated, &m_context,
            [this](const QString &path) { events.append(QStringLiteral("terminated ") + path); });
        QObject::connect(&watcher, &ApplicationWatcher::frontApplicationChanged, &m_context,
            [this](const QString &previous, const QString &now) {
                events.append(QStringLiteral("front ") + previous + QStringLiteral(" -> ") + now);
            });
    }

    // Waits for exactly the expected events, then checks that nothing follows them. The events
    // come from the event loop only, so the wait is what lets them in.
    void expect(const QStringList &expected)
    {
        (void)QTest::qWaitFor([&] { return events.size() >= expected.size(); }, 5000);
        QTest::qWait(150);
        EXPECT_EQ(events, expected) << events.join(QLatin1Char('\n')).toStdString();
        events.clear();
    }
    void expectNothing() { expect({}); }

    QStringList events;

private:
    QObject m_context;
};

QString launched(const TestApplication &app)
{
    return QStringLiteral("launched ") + app.path;
}
QString terminated(const TestApplication &app)
{
    return QStringLiteral("terminated ") + app.path;
}
QString front(const QString &previous, const QString &now)
{
    return QStringLiteral("front ") + previous + QStringLiteral(" -> ") + now;
}

class ApplicationWatcherX11 : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(wm.isValid()); }

    TempDir dir;
    WindowManagerDouble wm;
    TestApplication alpha {dir.path(QStringLiteral("alpha"))};
    TestApplication beta {dir.path(QStringLiteral("beta"))};
};

TEST_F(ApplicationWatcherX11, LaunchedWithTheFirstWindowOwnerAndTerminatedWithTheLast)
{
    ApplicationWatcher watcher;
    Recorder recorder(watcher);
    ASSERT_TRUE(watcher.start());
    recorder.expectNothing();

    const QList<quint32> a1 = alpha.start(2);
    const QList<quint32> a2 = alpha.start(1);
    const QList<quint32> b1 = beta.start(1);
    // Windows that exist but are not listed yet launch nothing: only the list counts.
    recorder.expectNothing();

    wm.publish({a1[0]});
    recorder.expect({launched(alpha)});
    wm.publish({a1[0], a1[1]});
    recorder.expectNothing();
    wm.publish({a1[0], a1[1], a2[0], b1[0]});
    recorder.expect({launched(beta)});
    EXPECT_EQ(watcher.runningApplications(), (QStringList {alpha.path, beta.path}));

    // Alpha's first process closes one window, then quits; its second process keeps it running.
    alpha.destroyWindow(0, a1[0]);
    wm.publish({a1[1], a2[0], b1[0]});
    recorder.expectNothing();
    alpha.kill(0);
    wm.publish({a2[0], b1[0]});
    recorder.expectNothing();
    // A process that quits is gone only when the window manager drops its window.
    alpha.kill(1);
    recorder.expectNothing();
    EXPECT_TRUE(watcher.isApplicationRunning(alpha.path));
    wm.publish({b1[0]});
    recorder.expect({terminated(alpha)});
    wm.publish({});
    recorder.expect({terminated(beta)});
    EXPECT_TRUE(watcher.runningApplications().isEmpty());

    // Quitting and launching together: both announced, the quit first.
    const QList<quint32> a3 = alpha.start(1);
    wm.publish({b1[0]});
    recorder.expect({launched(beta)});
    wm.publish({a3[0]});
    recorder.expect({terminated(beta), launched(alpha)});
}

TEST_F(ApplicationWatcherX11, LeavesOutWhatIsNoApplicationOfThisMachine)
{
    const QList<quint32> a = alpha.start(1);
    wm.publish({a[0]});

    ApplicationWatcher watcher;
    Recorder recorder(watcher);
    ASSERT_TRUE(watcher.start());
    // What runs at start is known, not announced.
    EXPECT_EQ(watcher.runningApplications(), QStringList {alpha.path});
    recorder.expectNothing();

    const QList<quint32> b = beta.start(1);
    QWidget own;
    const auto ownWindow = quint32(own.winId());
    const quint32 remote = wm.window(beta.process(0).processId(), "elsewhere.example.org");
    const quint32 unmarked = wm.window(0);
    wm.publish({a[0], ownWindow, remote, unmarked});
    recorder.expectNothing();

    // Listed, then destroyed before the watcher reads the list: the list is read once the
    // event loop runs, and the window that is gone by then is skipped, the others are read.
    TestApplication gamma(dir.path(QStringLiteral("gamma")));
    const QList<quint32> g = gamma.start(1);
    wm.publish({a[0], ownWindow, b[0], g[0]});
    wm.destroy(b[0]);
    recorder.expect({launched(gamma)});
    EXPECT_EQ(watcher.runningApplications(), (QStringList {alpha.path, gamma.path}));

    // Still watching after the failed reads.
    wm.publish({a[0]});
    recorder.expect({terminated(gamma)});
}

TEST_F(ApplicationWatcherX11, FrontApplicationChangesInOrderAndIgnoresThisProgram)
{
    const QList<quint32> a1 = alpha.start(1);
    const QList<quint32> a2 = alpha.start(1);
    const QList<quint32> b = beta.start(1);
    QWidget own;
    const auto ownWindow = quint32(own.winId());
    wm.publish({a1[0], a2[0], b[0], ownWindow});
    wm.setActive(a1[0]);

    ApplicationWatcher watcher;
    Recorder recorder(watcher);
    ASSERT_TRUE(watcher.start());
    // The first front application comes with an empty previous one, as start() reads it.
    EXPECT_EQ(recorder.events, QStringList {front({}, alpha.path)});
    recorder.events.clear();

    struct Step
    {
        const char *name;
        quint32 window;
        QStringList expected;
        QString last;
    };
    const QList<Step> steps {
        {"another application", b[0], {front(alpha.path, beta.path)}, beta.path},
        {"this program's own window", ownWindow, {}, beta.path},
        {"another process of the first application", a2[0], {front(beta.path, alpha.path)}, alpha.path},
        {"the same application's other process", a1[0], {}, alpha.path},
        {"no window", 0, {}, alpha.path},
        {"back from none", b[0], {front(alpha.path, beta.path)}, beta.path},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        wm.setActive(step.window);
        recorder.expect(step.expected);
        EXPECT_EQ(watcher.lastApplication(), step.last);
        EXPECT_EQ(watcher.frontApplication(), step.last);
    }
    EXPECT_EQ(watcher.lastProcess(), beta.process(0).processId());
}

TEST_F(ApplicationWatcherX11, GivesTheFrontBackTheWayOfAPager)
{
    const QList<quint32> a = alpha.start(2);
    const QList<quint32> b = beta.start(1);
    QWidget own;
    const auto ownWindow = quint32(own.winId());
    wm.publish({a[0], a[1], b[0], ownWindow});

    ApplicationWatcher watcher;
    Recorder recorder(watcher);
    ASSERT_TRUE(watcher.start());
    EXPECT_FALSE(watcher.activateLastApplication()); // nothing was in front yet

    // Alpha's second window was its last in front; beta came after it, then our alert. One at a
    // time: the property holds only the latest change.
    const QList<std::pair<quint32, QStringList>> activations {{a[1], {front({}, alpha.path)}}, {a[0], {}}, {a[1], {}},
        {b[0], {front(alpha.path, beta.path)}}, {ownWindow, {}}};
    for (const auto &[window, expected] : activations) {
        wm.setActive(window);
        recorder.expect(expected);
    }
    ASSERT_TRUE(wm.redirect());

    const xcb_atom_t activeWindow = wm.atom("_NET_ACTIVE_WINDOW");
    struct Case
    {
        const char *name;
        std::function<bool()> ask;
        quint32 requested;
    };
    const QList<Case> cases {
        {"the last application", [&] { return watcher.activateLastApplication(); }, b[0]},
        {"an application by path", [&] { return watcher.activateApplication(alpha.path); }, a[1]},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.ask());
        const auto request = wm.activationRequest(5000);
        ASSERT_TRUE(request.has_value());
        EXPECT_EQ(request->window, c.requested);
        EXPECT_EQ(request->type, activeWindow);
        EXPECT_EQ(request->format, 32);
        EXPECT_EQ(request->data.data32[0], 2u); // from a pager, on the user's behalf
        EXPECT_EQ(request->data.data32[2], ownWindow);
    }

    // Beta quits: it leaves the front, and nothing is left to give the front back to; alpha
    // still has windows.
    beta.kill(0);
    wm.publish({a[0], a[1], ownWindow});
    recorder.expect({terminated(beta), front(beta.path, {})});
    EXPECT_FALSE(watcher.activateLastApplication());
    EXPECT_FALSE(watcher.activateApplication(beta.path));
    EXPECT_FALSE(wm.activationRequest(200).has_value());
}

TEST_F(ApplicationWatcherX11, ProcessesThisProgramStartedCountUntilTheyEnd)
{
    ApplicationWatcher watcher;
    Recorder recorder(watcher);
    ASSERT_TRUE(watcher.start());

    const QList<quint32> a1 = alpha.start(1);
    alpha.start(1);
    watcher.noteStartedProcess(alpha.process(0).processId());
    recorder.expect({launched(alpha)});
    watcher.noteStartedProcess(alpha.process(1).processId());
    wm.publish({a1[0]}); // also listed: still one application
    recorder.expectNothing();

    alpha.kill(1);
    recorder.expectNothing();
    alpha.kill(0);
    recorder.expectNothing(); // its window is still listed
    wm.publish({});
    recorder.expect({terminated(alpha)});

    // Started and ended before anyone noted it: never running.
    watcher.noteStartedProcess(alpha.process(0).processId());
    recorder.expectNothing();
    EXPECT_TRUE(watcher.runningApplications().isEmpty());

    // Ending without a window ever listed: the end alone terminates it.
    beta.start(1);
    watcher.noteStartedProcess(beta.process(0).processId());
    recorder.expect({launched(beta)});
    beta.kill(0);
    recorder.expect({terminated(beta)});
}

TEST(ApplicationWatcherNoDisplay, StartFailsWithALogLineAndNothingIsAnnounced)
{
    for (const QByteArray &display : {QByteArray(), QByteArray(":987")}) {
        SCOPED_TRACE(display.toStdString());
        ScopedEnv env("DISPLAY", display);
        QStringList lines;
        static QStringList *sink = nullptr;
        sink = &lines;
        const QtMessageHandler previous
            = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &m) { sink->append(m); });
        ApplicationWatcher watcher;
        Recorder recorder(watcher);
        EXPECT_FALSE(watcher.start());
        qInstallMessageHandler(previous);
        EXPECT_TRUE(lines.join('\n').contains(QStringLiteral("ApplicationWatcher start:")))
            << lines.join('\n').toStdString();
        EXPECT_FALSE(watcher.isWatching());

        QProcess sleeper;
        sleeper.start(QStringLiteral("/bin/sleep"), {QStringLiteral("30")});
        ASSERT_TRUE(sleeper.waitForStarted());
        watcher.noteStartedProcess(sleeper.processId());
        sleeper.kill();
        sleeper.waitForFinished();
        recorder.expectNothing();
        EXPECT_FALSE(watcher.activateLastApplication());
    }
}

} // namespace
