// The editor's link with the real engine: hot keys switched off while recorders hold the switch,
// on again at the last release or when the editor's bus name goes away; the restart.
#include "../engine/EngineEndToEnd.h"

#include "../editor_app/ScriptedPrompts.h"
#include "QVEEngineLink.h"

#include <KeyCode.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>

#include <sys/prctl.h>
#include <sys/wait.h>

#include "../engine/XTestKeyboard.h" // last: Xlib's macros

using namespace qova;
using namespace qova::test;

namespace {

constexpr int kCtrlAlt = KeyFlag::kControl | KeyFlag::kOption;

class EditorWithEngine : public EngineEndToEnd
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(keyboard.isValid());
        EngineEndToEnd::SetUp();
        EngineObjects objects;
        objects.launcher(0, {{"launcherkeycode", kCtrlAlt | VirtualKey::J}, {"launcherkeyrelease", false}}, 1);
        objects.shortcut("fired", {EngineObjects::command(EngineObjects::markCommand("fired", m_marks))}, {{1, true}});
        writeObjects(objects);
        m_prompts = std::make_shared<ScriptedPrompts>();
        PromptService::install(m_prompts);
    }
    void TearDown() override
    {
        PromptService::install(nullptr);
        EngineEndToEnd::TearDown();
    }
    // Presses the hot key and tells whether its shortcut ran.
    bool hotKeyFires()
    {
        const qsizetype before = marks().size();
        keyboard.combo(XK_j);
        if (QTest::qWaitFor([&] { return marks().size() > before; }, 3000))
            return true;
        return false;
    }

    XTestKeyboard keyboard;
    std::shared_ptr<ScriptedPrompts> m_prompts;
};

} // namespace

TEST_F(EditorWithEngine, HotKeysStayOffWhileAnyRecorderHoldsTheSwitch)
{
    // This process stands for the editor: it owns the editor's name on a connection of its own.
    ASSERT_TRUE(QDBusConnection::connectToBus(QDBusConnection::SessionBus, "editorname")
                    .registerService("org.qova.QovaEditor"));
    startEngine();
    keyboard.settleFirstKey();
    auto &link = QVEEngineLink::shared();
    ASSERT_TRUE(hotKeyFires());

    struct Step
    {
        const char *name;
        int take;
        int release;
        const char *engineLine;
        bool fires;
    };
    const Step steps[] = {
        {"two recorders hold the switch", 2, 0, "deactivatekeycombo YES: hot keys off", false},
        {"one of two released", 0, 1, nullptr, false},
        {"both released", 0, 1, "deactivatekeycombo NO: hot keys on again", true},
        {"one recorder again", 1, 0, "deactivatekeycombo YES: hot keys off", false},
    };
    for (const Step &step : steps) {
        const QString line = QString::fromLatin1(step.engineLine ? step.engineLine : "");
        const qsizetype before = m_engine->output().count(line);
        for (int i = 0; i < step.take; ++i)
            link.deactivateKeyCombo();
        for (int i = 0; i < step.release; ++i)
            link.activateKeyCombo();
        if (step.engineLine)
            ASSERT_TRUE(QTest::qWaitFor([&] { return m_engine->output().count(line) > before; }, 10000)) << step.name;
        else
            QTest::qWait(500); // nothing is said: time for a wrong "keys on" to arrive
        EXPECT_EQ(hotKeyFires(), step.fires) << step.name;
    }

    // The editor ends while holding it (a crash): its name goes away and the keys come back.
    QDBusConnection::disconnectFromBus("editorname");
    ASSERT_TRUE(m_engine->waitForOutput("the editor has gone; hot keys on again", 10000));
    EXPECT_TRUE(hotKeyFires());
    link.activateKeyCombo();
}

TEST_F(EditorWithEngine, RestartGivesTheEngineNameANewOwner)
{
    startEngine();
    auto *bus = QDBusConnection::sessionBus().interface();
    const QString firstOwner = bus->serviceOwner("org.qova.Qova").value();
    ASSERT_FALSE(firstOwner.isEmpty());

    // The engine the restart starts leaves its starter at once; it comes to this process when it
    // ends, so that its exit status (a leak at exit included) is seen here.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    auto &link = QVEEngineLink::shared();
    link.setEnginePath(m_bundle + "/Contents/MacOS/Qova");
    QSignalSpy finished(&link, &QVEEngineLink::restartFinished);
    QSignalSpy started(&link, &QVEEngineLink::engineStarted);
    link.restartLauncher();
    ASSERT_TRUE(finished.wait(20000));
    EXPECT_TRUE(finished.at(0).at(0).toBool());
    EXPECT_TRUE(m_engine->waitForExit(15000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !started.isEmpty(); }, 30000));
    const QString secondOwner = bus->serviceOwner("org.qova.Qova").value();
    EXPECT_FALSE(secondOwner.isEmpty());
    EXPECT_NE(secondOwner, firstOwner);
    // The engine started by the restart is not the fixture's child: it is asked to quit here, and
    // its quit sequence ends it cleanly.
    const uint pid = bus->servicePid("org.qova.Qova").value();
    ASSERT_GT(pid, 0u);
    const QDBusMessage quit = QDBusConnection::sessionBus().call(
        QDBusMessage::createMethodCall("org.qova.Qova", "/org/qova/Qova", "org.qova.Qova", "Quit"), QDBus::Block,
        30000);
    EXPECT_NE(quit.type(), QDBusMessage::ErrorMessage) << qPrintable(quit.errorMessage());
    int status = 0;
    ASSERT_TRUE(QTest::qWaitFor([&] { return ::waitpid(pid_t(pid), &status, WNOHANG) == pid_t(pid); }, 30000));
    EXPECT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    link.setEnginePath(QString());
}
