// System and application events end to end: the engine started from (a copy of) its bundle on a
// private X server and session bus, with a fake logind on another private bus given to it as the
// system bus. System launchers run command shortcuts that leave marks in a file; the test plays
// logind (sleep, wake, power-off) and the window manager (an application's window listed and
// made active), and watches the engine's delay inhibitors.
#include "../engine/EngineFixture.h"
#include "../power/FakeLogind.h"
#include "../power/SystemBusFixture.h"
#include "../workspace_apps/WindowManagerDouble.h"
#include "support/TempDir.h"

#include <PropertyList.h>

#include <QFile>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <iostream>
#include <memory>

using namespace qova;
using namespace qova::test;

namespace {

QVariantMap objectFile(const char *arrayKey, const QVariantList &array)
{
    return {{"nextID", array.size() + 1}, {QLatin1String(arrayKey), array}};
}

// One launcher with one shortcut of the given actions.
struct Trigger
{
    quint32 id;
    int type; // 2 application, 3 system
    int event;
    QVariantList actions; // action dictionaries without their IDs
    QString application = {};
};

class PowerEndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_logind = std::make_unique<FakeLogind>(privateSystemBusAddress());
        ASSERT_TRUE(m_logind->isRegistered());
        m_bundle = makeEngineBundle(m_temp.path(), false);
        m_temp.writeFile("config/qova-defaults/Qova.conf", "[General]\ndebugTraceAppEng=true\n");
        m_marks = m_temp.path("marks.txt");
    }
    void TearDown() override
    {
        if (m_engine && m_engine->isRunning()) {
            m_engine->process().terminate();
            m_engine->waitForExit(10000);
        }
        if (HasFailure() && m_engine)
            std::cerr << qPrintable(m_engine->output()) << std::endl;
    }

    QVariantMap command(const QString &mark, double seconds = 0) const
    {
        QString source = QStringLiteral("printf '%1\\n' >> '%2'").arg(mark, m_marks);
        if (seconds > 0)
            source.prepend(QStringLiteral("sleep %1; ").arg(seconds));
        return {{"actionclass", "CommandShortcut"},
            {"actiondata", QVariantMap {{"Action", 1}, {"Source", source}, {"InTerminal", false}}}};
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
        QVariantList actions, launchers, shortcuts;
        quint32 actionID = 1;
        for (const Trigger &t : triggers) {
            QVariantList refs;
            const QVariantMap once {{"runrepeatnum", 0}, {"runrepeatpause", 0.0}};
            for (QVariant entry : t.actions) {
                QVariantMap action = entry.toMap();
                action.insert("actionID", actionID);
                action.insert("actionname", QStringLiteral("action %1").arg(actionID));
                action.insert("actioneditorrect", "{{0, 0}, {0, 0}}");
                actions << action;
                refs << QVariantMap {{"cutactionID", actionID}, {"cutactionactive", true}, {"cutactionrunparams", once},
                    {"cutactionresultparams",
                        QVariantMap {{"resultsuccess", 0}, {"resultfailing", 0}, {"resultdelay", 10.0}}}};
                ++actionID;
            }
            QVariantMap params;
            if (t.type == 2)
                params = {{"launcherapplicationtype", t.event}, {"launcherapplicationapp", t.application}};
            else
                params = {{"launchersystemtype", t.event}};
            launchers << QVariantMap {{"launcherID", t.id}, {"launchertype", t.type}, {"launcherparams", params},
                {"launchereditorrect", "{{0, 0}, {0, 0}}"}};
            shortcuts << QVariantMap {
                {"cutID", t.id},
                {"cutname", QStringLiteral("shortcut %1").arg(t.id)},
                {"cutimage", QByteArray()},
                {"cuteditorrect", "{{0, 0}, {0, 0}}"},
                {"cutrunparams", once},
                {"cutactions", refs},
                {"cutlaunchers", QVariantList {QVariantMap {{"cutlauncherID", t.id}, {"cutlauncheractive", true}}}},
                {"cutcontexts", QVariantList {QVariantMap {{"cutcontextID", 0}, {"cutcontextactive", true}}}},
            };
        }
        const QVariantList contexts {QVariantMap {{"contextID", 0}, {"contextname", "Universal"}, {"contexttype", 0},
            {"contextparams", QVariantMap()}, {"contextrules", QVariantList()},
            {"contexteditorrect", "{{0, 0}, {0, 0}}"}}};
        const QList<std::pair<const char *, QVariantMap>> files {
            {"Actions.plist", objectFile("actionsarray", actions)},
            {"Launchers.plist", objectFile("launchersarray", launchers)},
            {"Shortcuts.plist", objectFile("shortcutsarray", shortcuts)},
            {"Contexts.plist", objectFile("contextsarray", contexts)},
            {"Menus.plist", objectFile("menusarray", {})},
            {"Palettes.plist", objectFile("palettesarray", {})},
        };
        for (const auto &[name, content] : files)
            m_temp.writeFile(QStringLiteral("config/Qova/") + QLatin1String(name), PropertyList::toData(content));
    }

    void startEngine()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", m_temp.path("config"));
        env.insert("QOVA_LOCAL_DOMAIN_DIR", m_temp.path("local"));
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("QOVA_SYSTEM_BUS_ADDRESS", privateSystemBusAddress());
        env.insert("QOVA_TEST_ALERT_ANSWERS", "");
        m_engine = std::make_unique<ChildProcess>(m_bundle + "/Contents/MacOS/Qova", QStringList(), env);
        ASSERT_TRUE(m_engine->waitForOutput("QVAppl finishLaunching done", 30000)) << qPrintable(m_engine->output());
        // Power notices count only once the engine holds its delay inhibitors.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return m_logind->heldCount("sleep") == 1 && m_logind->heldCount("shutdown") == 1; }, 10000));
    }

    QStringList marks() const
    {
        QFile file(m_marks);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }
    bool waitForMarks(const QStringList &expected, int timeoutMs = 8000) const
    {
        return QTest::qWaitFor([&] { return marks() == expected; }, timeoutMs);
    }

    std::unique_ptr<FakeLogind> m_logind;
    TempDir m_temp;
    QString m_bundle;
    QString m_marks;
    std::unique_ptr<ChildProcess> m_engine;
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
    QTest::qWait(500);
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
    QTest::qWait(500);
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
