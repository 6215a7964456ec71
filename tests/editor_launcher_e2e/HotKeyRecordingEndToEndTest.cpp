// The launcher editor with the real engine: while a hot-key launcher window is open the engine's
// hot keys are off, so a combination the engine runs is recorded instead of run; the recorded
// launcher, attached to a shortcut and saved, runs in the engine.
#include "../engine/EngineEndToEnd.h"

#include "../editor_app/ScriptedPrompts.h"
#include "KeyField.h"
#include "LEKeyView.h"
#include "LauncherEditorWindow.h"
#include "QVEActionsManager.h"
#include "QVEContextsManager.h"
#include "QVEEditorHost.h"
#include "QVEFiles.h"
#include "QVELaunchersManager.h"
#include "QVEShortcutsManager.h"
#include "QVEStrings.h"
#include "QVLauncher.h"
#include "QVShortcut.h"

#include <KeyCode.h>

#include <QApplication>
#include <QDBusConnection>
#include <QDir>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include "../engine/XTestKeyboard.h" // last: Xlib's macros

using namespace qova;
using namespace qova::test;

namespace {

constexpr int kCtrlAlt = KeyFlag::kControl | KeyFlag::kOption;

bool setServerLayout(const QString &layout)
{
    QProcess process;
    process.start(QStringLiteral("setxkbmap"),
        {QStringLiteral("-display"), qEnvironmentVariable("DISPLAY"), QStringLiteral("-rules"), QStringLiteral("evdev"),
            QStringLiteral("-model"), QStringLiteral("pc105"), QStringLiteral("-layout"), layout});
    return process.waitForFinished(20000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

class LauncherWindows : public QVEWindowServices
{
public:
    std::shared_ptr<QVELauncherEditor> newLauncherEditor() override { return LauncherEditorWindow::newEditor(); }
    void addMissingPlugin(const QString &) override { }
};

class HotKeyRecording : public EngineEndToEnd
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(keyboard.isValid());
        EngineEndToEnd::SetUp();
        EngineObjects objects;
        objects.launcher(0, {{"launcherkeycode", kCtrlAlt | VirtualKey::K}, {"launcherkeyrelease", false}}, 1);
        objects.shortcut("first", {EngineObjects::command(EngineObjects::markCommand("first", m_marks))}, {{1, true}});
        objects.shortcut("second", {EngineObjects::command(EngineObjects::markCommand("second", m_marks))}, {});
        writeObjects(objects);

        // The editor's side in this process, on the engine's folders.
        m_config = std::make_unique<ScopedEnv>("XDG_CONFIG_HOME", m_temp.path("config").toUtf8());
        m_local = std::make_unique<ScopedEnv>("QOVA_LOCAL_DOMAIN_DIR", m_temp.path("local").toUtf8());
        const QString bundle = QStringLiteral(QOVA_BUILD_DIR "/Qova.app");
        QVEStrings::setEditorBundlePath(bundle + "/Contents/MacOS/Qova Editor.app");
        QVEFiles::shared().setResourcesPath(bundle + "/Contents/Resources");
        QVEFiles::shared().forgetFolders();
        m_prompts = std::make_shared<ScriptedPrompts>();
        PromptService::install(m_prompts);
        QVHostServices::install(std::make_shared<QVEEditorHost>());
        QVEWindowServices::install(std::make_shared<LauncherWindows>());
        ASSERT_TRUE(QDBusConnection::connectToBus(QDBusConnection::SessionBus, "editorname")
                        .registerService("org.qova.QovaEditor"));
        const auto read = QVEFiles::shared().readPrefs();
        ASSERT_TRUE(read.unreadable.isEmpty());
    }
    void TearDown() override
    {
        for (const auto &launcher : QVELaunchersManager::sharedManager().allLaunchersArray())
            launcher->closeEditor();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The stores outlive the test: the next one reads its files into empty ones.
        QVEShortcutsManager::sharedManager().removeAllObjects();
        QVEActionsManager::sharedManager().removeAllObjects();
        QVELaunchersManager::sharedManager().removeAllObjects();
        QVEContextsManager::sharedManager().removeAllObjects();
        QVEFiles::shared().forgetFolders();
        QVHostServices::install(nullptr);
        QVEWindowServices::install(nullptr);
        PromptService::install(nullptr);
        QDBusConnection::disconnectFromBus("editorname");
        EngineEndToEnd::TearDown();
        if (m_layoutChanged)
            setServerLayout(QStringLiteral("us"));
    }
    // Presses Ctrl+Alt+letter and tells whether mark came within the wait.
    bool fires(KeySym letter, const QString &mark, int waitMs = 3000, XTestKeyboard *on = nullptr)
    {
        const qsizetype before = marks().count(mark);
        (on ? *on : keyboard).combo(letter);
        return QTest::qWaitFor([&] { return marks().count(mark) > before; }, waitMs);
    }
    bool engineSaid(const QString &line, qsizetype before)
    {
        return QTest::qWaitFor([&] { return m_engine->output().count(line) > before; }, 10000);
    }
    std::shared_ptr<LauncherEditorWindow> openNew(const QVariantMap &params = {})
    {
        QVariantMap data = QVLauncher::newDataForType(QVLauncher::HotKey);
        if (!params.isEmpty())
            data.insert("launcherparams", params);
        QVELaunchersManager::sharedManager().addLaunchers({data}, false);
        const auto launcher = QVELaunchersManager::sharedManager().launcherWithID(data.value("launcherID").toUInt());
        return launcher ? std::static_pointer_cast<LauncherEditorWindow>(launcher->editor()) : nullptr;
    }
    // The window gets the X focus, its key field Qt's.
    bool focusKeyField(LauncherEditorWindow &window)
    {
        if (!QTest::qWaitForWindowExposed(&window))
            return false;
        keyboard.focus(window.winId());
        window.keyView()->keyField()->setFocus();
        return QTest::qWaitFor([&] { return window.keyView()->keyField()->hasFocus(); }, 5000);
    }
    void screenshot(const QString &name)
    {
        const QString folder = QStringLiteral(QOVA_BUILD_DIR "/test-output/editor_launcher");
        QDir().mkpath(folder);
        QApplication::primaryScreen()->grabWindow(0).save(folder + u'/' + name + ".png");
    }

    XTestKeyboard keyboard;
    bool m_layoutChanged = false;
    std::unique_ptr<ScopedEnv> m_config;
    std::unique_ptr<ScopedEnv> m_local;
    std::shared_ptr<ScriptedPrompts> m_prompts;
};

} // namespace

TEST_F(HotKeyRecording, KeysTypedIntoALauncherWindowAreRecordedWhileTheEngineLeavesThemAlone)
{
    startEngine();
    keyboard.settleFirstKey();
    ASSERT_TRUE(fires(XK_k, "first"));

    const QString off = QStringLiteral("deactivatekeycombo YES: hot keys off");
    const QString on = QStringLiteral("deactivatekeycombo NO: hot keys on again");
    qsizetype offBefore = m_engine->output().count(off);
    const auto window = openNew();
    ASSERT_TRUE(window);
    ASSERT_TRUE(engineSaid(off, offBefore));
    ASSERT_TRUE(focusKeyField(*window));
    KeyField *field = window->keyView()->keyField();

    // The engine's own hot key: recorded, not run.
    const qsizetype firstRuns = marks().count("first");
    keyboard.combo(XK_k);
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->text() == QStringLiteral("Ctrl+Alt+K"); }, 5000))
        << qPrintable(field->text());
    QTest::qWait(500);
    EXPECT_EQ(marks().count("first"), firstRuns);
    screenshot("launcher-hot-key");

    // A second recorder opens and closes: the keys stay off while the first is open.
    const auto other = openNew({{"launcherkeycode", kCtrlAlt | VirtualKey::L}});
    ASSERT_TRUE(other);
    other->abortEditing();
    QTest::qWait(500);
    ASSERT_TRUE(focusKeyField(*window));
    keyboard.combo(XK_j);
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->text() == QStringLiteral("Ctrl+Alt+J"); }, 5000))
        << qPrintable(field->text());
    EXPECT_EQ(marks().count("first"), firstRuns);

    // OK: the keys come back; the launcher goes to the second shortcut and the objects are saved.
    const qsizetype onBefore = m_engine->output().count(on);
    const auto launcher = window->launcher();
    ASSERT_TRUE(window->stopEditing());
    ASSERT_TRUE(engineSaid(on, onBefore));
    EXPECT_EQ(launcher->paramsDict().value("launcherkeycode").toInt(), kCtrlAlt | VirtualKey::J);
    const auto second = QVEShortcutsManager::sharedManager().objectWithID(2);
    ASSERT_TRUE(second);
    second->setLaunchersDictArray({QVLauncher::newLauncherRefDictWithLauncherDict(launcher->dictValue())});
    const qsizetype reloads = m_engine->output().count("QVAppl updateobjects: objects reloaded");
    ASSERT_TRUE(QVEFiles::shared().MIUpdateNow().ok());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return m_engine->output().count("QVAppl updateobjects: objects reloaded") > reloads; }, 15000))
        << qPrintable(m_engine->output());
    EXPECT_TRUE(fires(XK_j, "second", 5000));
    EXPECT_TRUE(fires(XK_k, "first", 5000));
    EXPECT_TRUE(m_prompts->allAnswered());
}

TEST_F(HotKeyRecording, OnAGermanLayoutTheKeyPrintedZIsRecordedByItsPositionAndFires)
{
    if (QStandardPaths::findExecutable(QStringLiteral("setxkbmap")).isEmpty())
        GTEST_SKIP() << "setxkbmap is not installed";
    ASSERT_TRUE(setServerLayout(QStringLiteral("de")));
    m_layoutChanged = true;
    XTestKeyboard german; // reads the server's keymap as it is now
    ASSERT_TRUE(german.isValid());
    startEngine();
    german.settleFirstKey();

    const auto window = openNew();
    ASSERT_TRUE(window);
    ASSERT_TRUE(focusKeyField(*window));
    KeyField *field = window->keyView()->keyField();
    german.combo(XK_z); // on a German keyboard Z sits where a US keyboard has Y
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->text() == QStringLiteral("Ctrl+Alt+Z"); }, 5000))
        << qPrintable(field->text());
    screenshot("launcher-hot-key-german");
    const auto launcher = window->launcher();
    ASSERT_TRUE(window->stopEditing());
    EXPECT_EQ(launcher->paramsDict().value("launcherkeycode").toInt(), kCtrlAlt | VirtualKey::Y);

    const auto second = QVEShortcutsManager::sharedManager().objectWithID(2);
    ASSERT_TRUE(second);
    second->setLaunchersDictArray({QVLauncher::newLauncherRefDictWithLauncherDict(launcher->dictValue())});
    const qsizetype reloads = m_engine->output().count("QVAppl updateobjects: objects reloaded");
    ASSERT_TRUE(QVEFiles::shared().MIUpdateNow().ok());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return m_engine->output().count("QVAppl updateobjects: objects reloaded") > reloads; }, 15000));
    EXPECT_TRUE(fires(XK_z, "second", 5000, &german));
}
