// System and application events end to end: the engine started from (a copy of) its bundle on a
// private X server and session bus, with a fake logind on another private bus given to it as the
// system bus. System launchers run command shortcuts that leave marks in a file; the test plays
// logind (sleep, wake, power-off) and the window manager (an application's window listed and
// made active), and watches the engine's delay inhibitors.
#include "../engine/EngineEndToEnd.h"
#include "../power/FakeLogind.h"
#include "../power/SystemBusFixture.h"
#include "../workspace_apps/WindowManagerDouble.h"

#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace qova;
using namespace qova::test;

namespace {

// One launcher with one shortcut of the given actions.
struct Trigger
{
    quint32 id;
    int type; // 2 application, 3 system
    int event;
    QVariantList actions; // action dictionaries without their IDs
    QString application = {};
};

class PowerEndToEnd : public EngineEndToEnd
{
protected:
    void SetUp() override
    {
        m_logind = std::make_unique<FakeLogind>(privateSystemBusAddress());
        ASSERT_TRUE(m_logind->isRegistered());
        EngineEndToEnd::SetUp();
    }

    QVariantMap command(const QString &mark, double seconds = 0) const
    {
        return EngineObjects::command(EngineObjects::markCommand(mark, m_marks, seconds));
    }
    static QVariantMap message(const QString &text)
    {
        return {{"actionclass", "MessageShortcut"},
            {"actiondata",
                QVariantMap {{"Action", 1}, {"Message1", text}, {"Message2", QString()}, {"Button1", "OK"},
                    {"Button2", QString()}, {"ButtonAction1", 0}, {"ButtonAction2", 0}}}};
    }

    void writeObjects(const QList<Trigger> &triggers)
    {
        EngineObjects objects;
        for (const Trigger &t : triggers) {
            QVariantMap params;
            if (t.type == 2)
                params = {{"launcherapplicationtype", t.event}, {"launcherapplicationapp", t.application}};
            else
                params = {{"launchersystemtype", t.event}};
            objects.launcher(t.type, params, t.id);
            objects.shortcut(QStringLiteral("shortcut %1").arg(t.id), t.actions, {{t.id, true}}, {0}, t.id, 10.0);
        }
        EngineEndToEnd::writeObjects(objects);
    }

    void startEngine()
    {
        EngineEndToEnd::startEngine(
            {{"QOVA_SYSTEM_BUS_ADDRESS", privateSystemBusAddress()}, {"QOVA_TEST_ALERT_ANSWERS", ""}});
        ASSERT_FALSE(HasFatalFailure());
        // Power notices count only once the engine holds its delay inhibitors.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return m_logind->heldCount("sleep") == 1 && m_logind->heldCount("shutdown") == 1; }, 10000));
    }

    bool waitForMarks(const QStringList &expected, int timeoutMs = 8000) const
    {
        return QTest::qWaitFor([&] { return marks() == expected; }, timeoutMs);
    }

    std::unique_ptr<FakeLogind> m_logind;
};

TEST_F(PowerEndToEnd, BootSleepWakeApplicationAndPowerOff)
{
    writeObjects({
        {1, 3, 0, {command("boot")}},
        // The alert must be answered while the system waits: the engine's main thread is free.
        {2, 3, 1, {message("Going to sleep"), command("sleep", 1)}},
        {3, 3, 2, {command("wake")}},
        {4, 3, 3, {command("shutdown", 1)}},
        {5, 2, 0, {command("launched")}, "sleep"},
        {6, 2, 2, {command("front")}, "sleep"},
    });
    startEngine();
    ASSERT_TRUE(waitForMarks({"boot"})) << qPrintable(marks().join(','));

    // Sleep: the inhibitor taken before the notice stays held until the shortcut has ended.
    const int sleepInhibitor = m_logind->lastIndex("sleep");
    m_logind->emitPrepareForSleep(true);
    // Under way: its alert answered, its command (a second long) still to run.
    ASSERT_TRUE(m_engine->waitForOutput("alert \"Going to sleep\"", 10000)) << qPrintable(m_engine->output());
    EXPECT_FALSE(m_logind->isReleased(sleepInhibitor)) << "released while the sleep shortcut still runs";
    EXPECT_EQ(marks(), QStringList {"boot"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_logind->isReleased(sleepInhibitor); }, 10000));
    EXPECT_EQ(marks(), (QStringList {"boot", "sleep"})) << "the sleep shortcut ended before the system went on";
    EXPECT_TRUE(m_engine->output().contains("alert \"Going to sleep\""));

    m_logind->emitPrepareForSleep(false);
    ASSERT_TRUE(waitForMarks({"boot", "sleep", "wake"}));

    // An application: a process's window listed by the window manager, then made active.
    WindowManagerDouble wm;
    ASSERT_TRUE(wm.isValid());
    QProcess app;
    app.start("sleep", {"60"});
    ASSERT_TRUE(app.waitForStarted());
    const quint32 window = wm.window(app.processId());
    wm.publish({window});
    ASSERT_TRUE(waitForMarks({"boot", "sleep", "wake", "launched"}));
    wm.setActive(window);
    ASSERT_TRUE(waitForMarks({"boot", "sleep", "wake", "launched", "front"}));
    app.kill();
    app.waitForFinished();

    // Power-off: the shut-down shortcut runs at the announcement, its inhibitor held meanwhile.
    const int shutdownInhibitor = m_logind->lastIndex("shutdown");
    m_logind->emitPrepareForShutdown(true);
    ASSERT_TRUE(m_engine->waitForOutput("QVShortcut run 'shortcut 4' starts", 10000)) << qPrintable(m_engine->output());
    EXPECT_FALSE(m_logind->isReleased(shutdownInhibitor)) << "released while the shut-down shortcut still runs";
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_logind->isReleased(shutdownInhibitor); }, 10000));
    const QStringList all {"boot", "sleep", "wake", "launched", "front", "shutdown"};
    EXPECT_EQ(marks(), all);

    // The session ends: the quit does not run the shut-down launcher a second time.
    m_engine->process().terminate();
    ASSERT_TRUE(m_engine->waitForExit(15000));
    EXPECT_EQ(m_engine->exitCode(), 0);
    EXPECT_EQ(marks(), all);
}

TEST_F(PowerEndToEnd, QuitWithoutPowerOffRunsNoShutdownLauncher)
{
    writeObjects({{4, 3, 3, {command("shutdown")}}});
    startEngine();
    m_engine->process().terminate();
    ASSERT_TRUE(m_engine->waitForExit(15000));
    EXPECT_EQ(m_engine->exitCode(), 0);
    EXPECT_TRUE(m_engine->output().contains("no power-off under way"));
    EXPECT_TRUE(marks().isEmpty());
}

} // namespace
