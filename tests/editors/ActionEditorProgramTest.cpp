// The editor program from a copy of its bundle on a private X server (with openbox) and bus, with
// an action family whose plug-in has a view: the engine's hand-off file opens the action's
// window; typed by XTest keys, a new name shows in the title; the engine's request to test the
// front window's action, with no engine owning its bus name, shows the "cannot be tested" alert,
// and the window stays. Screenshots from the X server go to test-output/editors.
#include "support/EditorBundleCopy.h"
#include "support/TempDir.h"

#include <DistributedNotificationCenter.h>
#include <PropertyList.h>
#include <QVObjectFiles.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "support/ActiveWindow.h"

using namespace qova::test;

namespace {

void pressKeys(const QList<KeySym> &keys)
{
    Display *display = XOpenDisplay(nullptr);
    ASSERT_TRUE(display);
    for (KeySym sym : keys) {
        const KeyCode key = XKeysymToKeycode(display, sym);
        XTestFakeKeyEvent(display, key, True, 0);
        XTestFakeKeyEvent(display, key, False, 0);
    }
    XSync(display, False);
    XCloseDisplay(display);
}

void saveScreenshot(const QString &name)
{
    const QString folder = QStringLiteral(QOVA_BUILD_DIR "/test-output/editors");
    QDir().mkpath(folder);
    QGuiApplication::primaryScreen()->grabWindow(0).save(folder + "/" + name + ".png");
}

class ActionEditorProgram : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The engine's bundle with the editor's bundle in it, whose PlugIns hold the fixture family.
        m_program = makeEditorBundleCopy(QStringLiteral(QOVA_ENGINE_BUNDLE), m_temp.path(),
            {QStringLiteral(QOVA_FIXTURE_PLUGINS "/FixtureViewShortcut.bundle")});
        ASSERT_FALSE(m_program.isEmpty());

        // One action of the family, handed over by the engine to be edited.
        const QString objects = m_temp.path("config/Qova");
        QDir().mkpath(objects);
        for (QVObjectFiles::Kind kind : QVObjectFiles::kinds())
            ASSERT_TRUE(QVObjectFiles::writeObjectFile(objects, kind, {}, 1));
        const QVariantMap action {{"actionname", "Fixture"}, {"actionclass", "FixtureViewShortcut"}, {"actionID", 7},
            {"actiondata", QVariantMap {{"Action", 1}, {"text", "stored"}}}, {"actioneditorrect", "{{0, 0}, {0, 0}}"}};
        ASSERT_TRUE(QVObjectFiles::writeObjectFile(objects, QVObjectFiles::Kind::Actions, {action}, 8));
        ASSERT_TRUE(qova::PropertyList::writeFile(
            objects + "/objecttoedit.plist", QVariantMap {{"actiontoedit", QVariantList {7}}}));
        ASSERT_TRUE(
            qova::PropertyList::writeFile(objects + "/Preferences.plist", QVariantMap {{"GEHotkeyConflict", false}}));

        m_env = QProcessEnvironment::systemEnvironment();
        m_env.insert("XDG_CONFIG_HOME", m_temp.path("config"));
        m_env.insert("QOVA_LOCAL_DOMAIN_DIR", m_temp.path("local"));
        m_env.insert("QT_QPA_PLATFORM", "xcb");
        m_windowManager.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_windowManager.start("openbox", {"--sm-disable"});
        ASSERT_TRUE(m_windowManager.waitForStarted(10000));
        ASSERT_TRUE(windowManagerManagesWindows()) << "openbox does not manage windows";
    }
    void TearDown() override
    {
        for (QProcess *process : {&m_editor, &m_windowManager}) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(10000);
            }
        }
        if (HasFailure())
            std::cerr << m_editor.readAll().constData() << std::endl;
    }

    TempDir m_temp;
    QProcessEnvironment m_env;
    QProcess m_windowManager;
    QProcess m_editor;
    QString m_program;
};

} // namespace

TEST_F(ActionEditorProgram, TheHandedOffActionOpensAndItsTestWithoutAnEngineShowsTheAlert)
{
    m_editor.setProcessEnvironment(m_env);
    m_editor.setProcessChannelMode(QProcess::MergedChannels);
    m_editor.start(m_program, {});
    ASSERT_TRUE(m_editor.waitForStarted(10000));
    ASSERT_TRUE(QTest::qWaitFor([] { return activeWindowTitle() == "Action: Fixture"; }, 30000))
        << qPrintable(activeWindowTitle());
    QTest::qWait(800);
    saveScreenshot("action-editor-program");

    // Typed into the name field (focused when the window opens), Return renames the window.
    pressKeys({XK_End, XK_2, XK_Return});
    EXPECT_TRUE(QTest::qWaitFor([] { return activeWindowTitle() == "Action: Fixture2"; }, 10000))
        << qPrintable(activeWindowTitle());

    // The engine's request to test the front window's action: no engine owns its name.
    ASSERT_FALSE(QDBusConnection::sessionBus().interface()->isServiceRegistered("org.qova.Qova").value());
    qova::DistributedNotificationCenter::defaultCenter().post(
        QStringLiteral("QVLauncherNotification"), {{"action", "testedited"}});
    EXPECT_TRUE(QTest::qWaitFor([] { return activeWindowTitle() == "The action cannot be tested"; }, 20000))
        << qPrintable(activeWindowTitle());
    QTest::qWait(500);
    saveScreenshot("action-test-alert");
    pressKeys({XK_Return});
    EXPECT_TRUE(QTest::qWaitFor([] { return activeWindowTitle() == "Action: Fixture2"; }, 20000))
        << qPrintable(activeWindowTitle());
    EXPECT_EQ(m_editor.state(), QProcess::Running);
}
