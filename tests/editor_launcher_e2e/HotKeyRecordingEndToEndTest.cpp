// The launcher editor with the real engine: while a hot-key launcher window is open the engine's
// hot keys are off, so a combination the engine runs is recorded instead of run; the recorded
// launcher, attached to a shortcut and saved, runs in the engine.
#include "../engine/EngineEndToEnd.h"

#include "../editor_app/ScriptedPrompts.h"
#include "../hid/HidFixtures.h"
#include "../workspace_apps/TestApplication.h"
#include "../workspace_apps/WindowManagerDouble.h"
#include "ContextEditorWindow.h"
#include "ContextRulesList.h"
#include "KeyField.h"
#include "LEAppView.h"
#include "LEKeyView.h"
#include "LEUSBView.h"
#include "LauncherEditorWindow.h"
#include "QVContext.h"
#include "QVEActionsManager.h"
#include "QVEContextsManager.h"
#include "QVEEditorHost.h"
#include "QVEFiles.h"
#include "QVELaunchersManager.h"
#include "QVERuleEditor.h"
#include "QVERunParamsEditor.h"
#include "QVEShortcutsManager.h"
#include "QVEStrings.h"
#include "QVLauncher.h"
#include "QVShortcut.h"
#include "QVUSBManager.h"

#include <KeyCode.h>

#include <QApplication>
#include <QDBusConnection>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>

#include "QVEEditingWindows.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "../engine/XTestKeyboard.h" // last: Xlib's macros

using namespace qova;
using namespace qova::test;

namespace {

// The modifier part of a stored key code: kCtrlAlt | VirtualKey::K is what the launcher data holds
// for Ctrl+Alt+K.
constexpr int kCtrlAlt = KeyFlag::kControl | KeyFlag::kOption;

// Changes the keymap of the whole X server, not of one client, so a test that calls it has to have
// the layout put back. Rules and model are named along with the layout, so they do not depend on
// what was set before. It gives false when the program cannot start, runs longer than 20 seconds,
// crashes or exits with an error.
bool setServerLayout(const QString &layout)
{
    QProcess process;
    process.start(QStringLiteral("setxkbmap"),
        {QStringLiteral("-display"), qEnvironmentVariable("DISPLAY"), QStringLiteral("-rules"), QStringLiteral("evdev"),
            QStringLiteral("-model"), QStringLiteral("pc105"), QStringLiteral("-layout"), layout});
    return process.waitForFinished(20000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Makes the real editor windows when a launcher or context is asked for its editor. The USB
// manager is read at the moment a launcher window is made, so a test that needs one sets it before
// openNew(); the other tests pass null.
class LauncherWindows : public QVEWindowServices
{
public:
    std::shared_ptr<QVELauncherEditor> newLauncherEditor() override { return LauncherEditorWindow::newEditor(usb); }
    std::shared_ptr<QVEContextEditor> newContextEditor() override { return ContextEditorWindow::newEditor(); }
    QVUSBManager *usb = nullptr;
    void addMissingPlugin(const QString &) override { }
};

// Joins two sides on the same folders: the engine started by startEngine(), and the editor's
// stores and windows in this process. A test records something in a window, attaches the launcher
// to "second" and saves; the engine then reloads, and the marks written by the shortcuts' commands
// show what it ran. Keys go through the X server, so they reach the engine and the focused window
// as real presses would.
class HotKeyRecording : public EngineEndToEnd
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(keyboard.isValid());
        EngineEndToEnd::SetUp();
        QVEEditingWindows::shared().setDontAnimate(true);
        EngineObjects objects;
        // "first" runs on Ctrl+Alt+K through launcher 1. "second" starts with no launcher, so its
        // mark can come only after a test has attached one.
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
        // Comes after the environment variables are set, so that the folders are worked out from
        // this test's paths.
        QVEFiles::shared().forgetFolders();
        m_prompts = std::make_shared<ScriptedPrompts>();
        PromptService::install(m_prompts);
        QVHostServices::install(std::make_shared<QVEEditorHost>());
        m_windows = std::make_shared<LauncherWindows>();
        QVEWindowServices::install(m_windows);
        // The editor's bus name sits on a connection of its own, which TearDown can close to give
        // the name up without touching the default session connection. Registering fails if
        // another process holds the name.
        ASSERT_TRUE(QDBusConnection::connectToBus(QDBusConnection::SessionBus, "editorname")
                        .registerService("org.qova.QovaEditor"));
        // Fills the stores from the objects written above; attachToSecondAndSave() later finds
        // "second" there. The host and the window services are in place by then.
        const auto read = QVEFiles::shared().readPrefs();
        ASSERT_TRUE(read.unreadable.isEmpty());
    }
    void TearDown() override
    {
        // Order matters from here on. The windows close while the host, the prompts and the window
        // services are still installed, their deferred deletions run next, and only then are the
        // stores emptied and the services removed.
        QVEModalPanel::setRunner(nullptr);
        for (const auto &launcher : QVELaunchersManager::sharedManager().allLaunchersArray())
            launcher->closeEditor();
        for (const auto &context : QVEContextsManager::sharedManager().allContextsArray())
            context->closeEditor();
        // No event loop runs between here and the end of the test, so objects waiting in
        // deleteLater() are deleted by hand.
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
        // Counted before the press, so marks from earlier runs do not pass for a new one: with one
        // mark already there, a second is needed.
        const qsizetype before = marks().count(mark);
        (on ? *on : keyboard).combo(letter);
        // Returns as soon as the mark comes. A false result costs the whole wait, which is why the
        // callers choose its length.
        return QTest::qWaitFor([&] { return marks().count(mark) > before; }, waitMs);
    }
    // Waits for one more occurrence of the line than before. The caller must take that count ahead
    // of the action that causes the line, or a quick answer would already be included in it and
    // the wait would run out.
    bool engineSaid(const QString &line, qsizetype before)
    {
        return QTest::qWaitFor([&] { return m_engine->output().count(line) > before; }, 20000);
    }
    // Adds a new launcher to the store and opens its window through LauncherWindows. Params that
    // are not empty replace the type's default parameters as a whole; they are not merged. The
    // result is null if the store does not know the new ID. The static cast holds because
    // LauncherWindows makes no other kind of launcher editor.
    std::shared_ptr<LauncherEditorWindow> openNew(const QVariantMap &params = {}, int type = QVLauncher::HotKey)
    {
        QVariantMap data = QVLauncher::newDataForType(type);
        if (!params.isEmpty())
            data.insert("launcherparams", params);
        QVELaunchersManager::sharedManager().addLaunchers({data}, false);
        const auto launcher = QVELaunchersManager::sharedManager().launcherWithID(data.value("launcherID").toUInt());
        return launcher ? std::static_pointer_cast<LauncherEditorWindow>(launcher->editor()) : nullptr;
    }
    // The launcher triggers the shortcut "second" and the objects are saved: the engine reloads.
    void attachToSecondAndSave(const std::shared_ptr<QVLauncher> &launcher)
    {
        // A failed ASSERT leaves only this function, not the test that called it, so callers check
        // HasFatalFailure() afterwards.
        const auto second = QVEShortcutsManager::sharedManager().objectWithID(2);
        ASSERT_TRUE(second);
        // Replaces the whole launcher list of "second" with one reference to the launcher.
        second->setLaunchersDictArray({QVLauncher::newLauncherRefDictWithLauncherDict(launcher->dictValue())});
        const QString reloaded = QStringLiteral("QVAppl updateobjects: objects reloaded");
        // Taken before the save, since the engine may report the reload before MIUpdateNow() has
        // returned.
        const qsizetype reloads = m_engine->output().count(reloaded);
        ASSERT_TRUE(QVEFiles::shared().MIUpdateNow().ok());
        ASSERT_TRUE(engineSaid(reloaded, reloads)) << qPrintable(m_engine->output().right(3000));
    }
    // The window gets the X focus, its key field Qt's.
    bool focusKeyField(LauncherEditorWindow &window)
    {
        // X refuses the input focus to a window that is not yet viewable, so the exposure is
        // waited for first. Both kinds of focus are needed: the X focus brings the key events to
        // this window, and Qt's focus passes them on to the field.
        if (!QTest::qWaitForWindowExposed(&window))
            return false;
        keyboard.focus(window.winId());
        window.keyView()->keyField()->setFocus();
        return QTest::qWaitFor([&] { return window.keyView()->keyField()->hasFocus(); }, 5000);
    }
    void screenshot(const QString &name)
    {
        // Takes the whole screen, with whatever windows are on it. The picture is for people to
        // look at; no test result depends on it.
        const QString folder = QStringLiteral(QOVA_BUILD_DIR "/test-output/editor_launcher");
        QDir().mkpath(folder);
        QTest::qWait(300); // the windows paint what changed
        QApplication::primaryScreen()->grabWindow(0).save(folder + u'/' + name + ".png");
    }

    XTestKeyboard keyboard;
    // Set only once the layout has really changed, so the other tests do not run setxkbmap in
    // TearDown.
    bool m_layoutChanged = false;
    // Kept so that a test can hand its USB manager to the window services already installed.
    std::shared_ptr<LauncherWindows> m_windows;
    std::unique_ptr<ScopedEnv> m_config;
    std::unique_ptr<ScopedEnv> m_local;
    std::shared_ptr<ScriptedPrompts> m_prompts;
};

} // namespace

TEST_F(HotKeyRecording, KeysTypedIntoALauncherWindowAreRecordedWhileTheEngineLeavesThemAlone)
{
    startEngine();
    keyboard.settleFirstKey();
    // Shows that the hot key works before the window opens; otherwise its silence later would
    // prove nothing.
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
    // The field changes at once, but a command started by the engine would leave its mark a little
    // later. The pause gives such a mark time to appear before the count is compared.
    QTest::qWait(500);
    EXPECT_EQ(marks().count("first"), firstRuns);
    screenshot("launcher-hot-key");

    // A second recorder opens and closes: the keys stay off while the first is open.
    const auto other = openNew({{"launcherkeycode", kCtrlAlt | VirtualKey::L}});
    ASSERT_TRUE(other);
    // Ends the second hold while the first window keeps its own, so the engine must not be told to
    // switch the keys on.
    other->abortEditing();
    // Time for a wrong word that the keys are back to reach the engine.
    QTest::qWait(500);
    // The second window may have taken the focus, so the first gets it back before the next press.
    ASSERT_TRUE(focusKeyField(*window));
    // Another letter than before: the field already shows Ctrl+Alt+K, so a repeated K could not be
    // told from a lost press.
    keyboard.combo(XK_j);
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->text() == QStringLiteral("Ctrl+Alt+J"); }, 5000))
        << qPrintable(field->text());
    EXPECT_EQ(marks().count("first"), firstRuns);

    // OK: the keys come back; the launcher goes to the second shortcut and the objects are saved.
    const qsizetype onBefore = m_engine->output().count(on);
    // Held here because the launcher is still needed after the window has finished.
    const auto launcher = window->launcher();
    window->stopEditing();
    ASSERT_FALSE(window->isEdited());
    ASSERT_TRUE(engineSaid(on, onBefore));
    // J, the last combination recorded, is stored; the K recorded before it is gone.
    EXPECT_EQ(launcher->paramsDict().value("launcherkeycode").toInt(), kCtrlAlt | VirtualKey::J);
    attachToSecondAndSave(launcher);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(fires(XK_j, "second", 5000));
    // The reload must leave the launcher from the starting objects working beside the new one.
    EXPECT_TRUE(fires(XK_k, "first", 5000));
    EXPECT_TRUE(m_prompts->allAnswered());
}

TEST_F(HotKeyRecording, OnAGermanLayoutTheKeyPrintedZIsRecordedByItsPositionAndFires)
{
    if (QStandardPaths::findExecutable(QStringLiteral("setxkbmap")).isEmpty())
        GTEST_SKIP() << "setxkbmap is not installed";
    ASSERT_TRUE(setServerLayout(QStringLiteral("de")));
    // Set right after the change, so that TearDown restores the layout even if a later step fails.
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
    window->stopEditing();
    ASSERT_FALSE(window->isEdited());
    // The field shows the printed letter, but the stored code names the position. The German Z has
    // X keycode 29, which is evdev 21 or KEY_Y, so the value is VirtualKey::Y with Ctrl and Alt.
    EXPECT_EQ(launcher->paramsDict().value("launcherkeycode").toInt(), kCtrlAlt | VirtualKey::Y);

    attachToSecondAndSave(launcher);
    ASSERT_FALSE(HasFatalFailure());
    // Pressed through the keyboard that read the German keymap; the fixture's own was opened
    // before the layout changed.
    EXPECT_TRUE(fires(XK_z, "second", 5000, &german));
}

TEST_F(HotKeyRecording, AButtonPressedOnTheDeviceWhileTheUsbViewIsActiveIsTheOneThatFires)
{
    // A wheel mouse in a fake sysfs tree; its node is a FIFO the test writes input reports into.
    ASSERT_TRUE(writeFakeHidNode(
        m_temp.path("sys"), 0, 0x046d, 0xc077, "Test Wheel Mouse", descriptorFixture(QStringLiteral("wheel-mouse"))));
    QDir().mkpath(m_temp.path("dev"));
    const QByteArray node = QFile::encodeName(m_temp.path("dev/hidraw0"));
    ASSERT_EQ(::mkfifo(node.constData(), 0600), 0);
    // On Linux, opening a FIFO for reading and writing does not wait for a reader. The open
    // descriptor also keeps readers from seeing an end of file between reports.
    const int writer = ::open(node.constData(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    auto send = [writer](const QByteArray &report) {
        return ::write(writer, report.constData(), report.size()) == report.size();
    };
    // Both roots are set before the HID system is asked for, so this process finds the fake mouse.
    // The engine is a separate process and gets the same roots through startEngine().
    ScopedEnv sysfs("QOVA_HID_SYSFS_ROOT", m_temp.path("sys").toUtf8());
    ScopedEnv dev("QOVA_HID_DEV_ROOT", m_temp.path("dev").toUtf8());
    QVUSBManager usb(hid::HidSystem::systemDefault());
    // Must be set before openNew(), which passes the pointer on to the window it makes.
    m_windows->usb = &usb;
    startEngine({{"QOVA_HID_SYSFS_ROOT", m_temp.path("sys")}, {"QOVA_HID_DEV_ROOT", m_temp.path("dev")}});

    const auto window = openNew({}, QVLauncher::USBDevice);
    ASSERT_TRUE(window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    keyboard.focus(window->winId());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    LEUSBView *view = window->usbView();
    // One entry stands ahead of the mouse, which is therefore chosen at index 1.
    ASSERT_EQ(view->deviceButton()->count(), 2);
    EXPECT_EQ(view->deviceButton()->itemText(1), QStringLiteral("Test Wheel Mouse"));
    view->deviceButton()->setCurrentIndex(1);
    // setCurrentIndex() does not emit activated(), which Qt sends only for a choice made by the
    // user, so the test emits it itself.
    Q_EMIT view->deviceButton()->activated(1);
    ASSERT_TRUE(view->isListening());

    // The first byte holds one bit for each button: 0x04 is bit 2, the third button, hence the
    // usage 3 expected below. The zero report that follows releases it.
    ASSERT_TRUE(send(bytes({0x04, 0, 0, 0}))); // the third button
    ASSERT_TRUE(send(bytes({0x00, 0, 0, 0})));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->elementType() == 0; }, 5000));
    EXPECT_EQ(view->usage(), 3);
    screenshot("launcher-usb");
    const auto launcher = window->launcher();
    window->stopEditing();
    ASSERT_FALSE(window->isEdited());
    EXPECT_EQ(launcher->paramsDict().value("launcherusbproductid").toInt(), 0xc077);

    // Data in a FIFO goes to one reader, not to all of them. If the editor still had the node
    // open, it could take the reports meant for the engine.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the editor lets go of the node
    attachToSecondAndSave(launcher);
    ASSERT_FALSE(HasFatalFailure());
    // Taken once, ahead of the loop, so a mark that arrives late from an earlier attempt still
    // counts.
    const qsizetype before = marks().count("second");
    // Pressed again while the engine is still opening the device after its reload.
    bool fired = false;
    // Up to five presses with four seconds for each. Every attempt sends the release too, so the
    // next one is a new press and not a button held down.
    for (int attempt = 0; attempt < 5 && !fired; ++attempt) {
        ASSERT_TRUE(send(bytes({0x04, 0, 0, 0})));
        ASSERT_TRUE(send(bytes({0x00, 0, 0, 0})));
        fired = QTest::qWaitFor([&] { return marks().count("second") > before; }, 4000);
    }
    EXPECT_TRUE(fired) << qPrintable(m_engine->output().right(3000));
    ::close(writer);
}

TEST_F(HotKeyRecording, AnApplicationLauncherForTheStandInFiresWhenItStarts)
{
    WindowManagerDouble wm;
    ASSERT_TRUE(wm.isValid());
    // The engine may look at every process of the user: the test's own name keeps others out.
    TestApplication standIn(m_temp.path(QStringLiteral("apps/StandIn_%1").arg(QCoreApplication::applicationPid())));
    startEngine();

    const auto window = openNew({}, QVLauncher::Application);
    ASSERT_TRUE(window);
    // Chosen in the list of applications, by its executable.
    window->appView()->modifyApplicationFromMenu(standIn.path);
    // The full path was chosen, but the view keeps only the file name of the executable, and the
    // launcher stores the same.
    EXPECT_EQ(window->appView()->application(), QFileInfo(standIn.path).fileName());
    screenshot("launcher-application");
    const auto launcher = window->launcher();
    window->stopEditing();
    ASSERT_FALSE(window->isEdited());
    EXPECT_EQ(launcher->paramsDict().value("launcherapplicationapp").toString(), QFileInfo(standIn.path).fileName());

    attachToSecondAndSave(launcher);
    ASSERT_FALSE(HasFatalFailure());

    // The stand-in starts and its window is listed, as a window manager lists it.
    const QList<quint32> windows = standIn.start();
    ASSERT_EQ(windows.size(), 1);
    // The start alone is not what is tested: the window also has to appear in the published list.
    wm.publish(windows);
    EXPECT_TRUE(QTest::qWaitFor([&] { return marks().contains("second"); }, 10000))
        << qPrintable(m_engine->output().right(3000));
}

TEST_F(HotKeyRecording, AOneKeyRuleOnAKeypadCombinationSwitchesThatHotKeyOffWhileItsApplicationIsInFront)
{
    WindowManagerDouble wm;
    ASSERT_TRUE(wm.isValid());
    TestApplication standIn(m_temp.path(QStringLiteral("apps/Mail_%1").arg(QCoreApplication::applicationPid())));
    startEngine();
    keyboard.settleFirstKey();
    // Pressed key by key because combo() would add Alt. Ctrl goes down first and comes up last,
    // and the keypad key is held for 30 ms.
    auto ctrlKeypad1 = [this] {
        keyboard.key(XK_Control_L, true);
        keyboard.key(XK_KP_1, true);
        QTest::qWait(30);
        keyboard.key(XK_KP_1, false);
        keyboard.key(XK_Control_L, false);
    };
    // A keypad key carries kNumericPad beside its modifiers. The launcher and the rule must both
    // store this same value, or the rule would not match the hot key.
    const int recorded = VirtualKey::Keypad1 | KeyFlag::kControl | KeyFlag::kNumericPad;

    // The hot key: Ctrl with keypad 1, recorded in a launcher window and run by "second".
    const auto window = openNew();
    ASSERT_TRUE(window);
    ASSERT_TRUE(focusKeyField(*window));
    ctrlKeypad1();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->keyView()->keycode() == recorded; }, 5000))
        << window->keyView()->keycode();
    const auto launcher = window->launcher();
    window->stopEditing();
    ASSERT_FALSE(window->isEdited());

    // The context: the stand-in in front, with a rule recorded in the key panel for the same keys.
    QVEContextsManager::sharedManager().newContextForType(QVContext::AppFrontmost);
    // Creating the context returns nothing used here, so it is found by its ID. currentContextID()
    // is the next ID to be given out: if it is 4 after the call, the new context has 3.
    const auto context = QVEContextsManager::sharedManager().contextWithID(QVContext::currentContextID() - 1);
    ASSERT_TRUE(context);
    const auto contextWindow = std::static_pointer_cast<ContextEditorWindow>(context->editor());
    ASSERT_TRUE(contextWindow);
    contextWindow->modifyApplicationFromMenu(standIn.path);
    // Must be installed before newRuleForType(), which runs the panel before it returns. The
    // runner cannot use ASSERT because it returns a value, so a window that does not appear
    // rejects the panel and the check for one rule below fails.
    QVEModalPanel::setRunner([&](QDialog *panel) {
        panel->show();
        if (!QTest::qWaitForWindowExposed(panel))
            return int(QDialog::Rejected);
        keyboard.focus(panel->winId());
        KeyField *field = QVERuleEditor::sharedEditor().keyField();
        field->setFocus();
        // If the focus does not come, no key is pressed, and OK is then clicked on a panel without
        // a recorded key.
        if (QTest::qWaitFor([&] { return field->hasFocus(); }, 5000)) {
            ctrlKeypad1();
            (void)QTest::qWaitFor([&] { return QVERuleEditor::sharedEditor().lastKeycode() != 0; }, 5000);
        }
        screenshot("rule-one-key-recorded");
        panel->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
        return panel->result();
    });
    contextWindow->newRuleForType(QVERuleEditor::OneKey);
    const QVariantList rules = contextWindow->rules()->references();
    ASSERT_EQ(rules.size(), 1);
    // The panel recorded the same value as the launcher window, keypad flag included.
    EXPECT_EQ(rules.at(0).toMap().value("ruleparams").toMap().value("ruleexcludekeycode").toInt(), recorded);
    screenshot("context-editor");
    contextWindow->stopEditing();
    ASSERT_FALSE(contextWindow->isEdited());
    // One save carries both the launcher and the context, as both windows have finished by now.
    attachToSecondAndSave(launcher);
    ASSERT_FALSE(HasFatalFailure());

    // Hides the fixture's fires(), which can press only Ctrl+Alt with a letter; this one takes any
    // press as a function.
    auto fires = [&](const std::function<void()> &press, const QString &mark) {
        const qsizetype before = marks().count(mark);
        press();
        return QTest::qWaitFor([&] { return marks().count(mark) > before; }, 3000);
    };
    EXPECT_TRUE(fires(ctrlKeypad1, "second")) << "the stand-in is not running";
    const QList<quint32> windows = standIn.start();
    ASSERT_EQ(windows.size(), 1);
    const QString activated = QStringLiteral("setContextActivated YES");
    // Counted before the window is published, since the engine may react at once.
    const qsizetype activations = m_engine->output().count(activated);
    wm.publish(windows);
    wm.setActive(windows.at(0));
    ASSERT_TRUE(engineSaid(activated, activations)) << qPrintable(m_engine->output().right(3000));
    // The engine reports the activation; the pause lets it finish switching the hot key off before
    // the press.
    QTest::qWait(500);
    // Waits the full three seconds, because the absence of a mark can be seen only by letting the
    // time run out.
    EXPECT_FALSE(fires(ctrlKeypad1, "second")) << "the stand-in is in front";
    // Shows that the rule holds back its one combination and not the hot keys as a whole.
    EXPECT_TRUE(fires([this] { keyboard.combo(XK_k); }, "first")) << "another hot key still works";
    // Another application comes to the front: the combination works again.
    TestApplication other(m_temp.path(QStringLiteral("apps/Text_%1").arg(QCoreApplication::applicationPid())));
    const QList<quint32> otherWindows = other.start();
    ASSERT_EQ(otherWindows.size(), 1);
    wm.publish({windows.at(0), otherWindows.at(0)});
    wm.setActive(otherWindows.at(0));
    // Pressed again until the engine has taken the change of front application.
    bool firesAgain = false;
    // Each attempt counts afresh and waits up to three seconds, so the engine has about 18 seconds
    // to follow the change.
    for (int attempt = 0; attempt < 6 && !firesAgain; ++attempt)
        firesAgain = fires(ctrlKeypad1, "second");
    EXPECT_TRUE(firesAgain) << "another application came to the front";
}
