// The editor program from a copy of its bundle on a private X server (with openbox) and bus: it
// takes only action-class plug-ins, shows its main window, consumes the engine's hand-off file,
// and a second start hands its files to it. Screenshots from the X server go to the test output.
#include "support/EditorBundleCopy.h"
#include "support/TempDir.h"

#include <PropertyList.h>
#include <QVObjectFiles.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "support/ActiveWindow.h"

using namespace qova::test;

namespace {

// Presses a key, with Control or another modifier, on the X server, to the window that has the
// focus.
void pressKey(KeySym sym, bool control, KeySym modifier = NoSymbol)
{
    Display *display = XOpenDisplay(nullptr);
    ASSERT_TRUE(display);
    const KeyCode held = XKeysymToKeycode(display, control ? XK_Control_L : modifier);
    const KeyCode key = XKeysymToKeycode(display, sym);
    if (held)
        XTestFakeKeyEvent(display, held, True, 0);
    XTestFakeKeyEvent(display, key, True, 0);
    XTestFakeKeyEvent(display, key, False, 0);
    if (held)
        XTestFakeKeyEvent(display, held, False, 0);
    XSync(display, False);
    XCloseDisplay(display);
}

// Presses a key until what it brings about has happened: a key sent while a new window does not
// have the keyboard yet (or while the window manager briefly activates the window under a modal
// panel) is lost. Only for keys that do no harm when pressed once more.
bool pressKeyUntil(KeySym sym, const std::function<bool()> &done)
{
    for (int attempt = 0; attempt < 6; ++attempt) {
        pressKey(sym, false);
        if (QTest::qWaitFor(done, 4000))
            return true;
    }
    return false;
}

class EditorProgram : public ::testing::Test
{
protected:
    void SetUp() override
    {
        makeBundle();
        // Object files without actions: no plug-in is missing, so start-up asks nothing.
        const QString objects = m_temp.path("config/Qova");
        QDir().mkpath(objects);
        for (QVObjectFiles::Kind kind : QVObjectFiles::kinds())
            ASSERT_TRUE(QVObjectFiles::writeObjectFile(objects, kind, {}, 1));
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
            std::cerr << m_output.constData() << m_editor.readAll().constData() << std::endl;
    }
    // The engine's bundle with the editor's bundle in it, whose PlugIns hold one action family,
    // one class that is no action class and one bundle that fails to register.
    void makeBundle()
    {
        m_program = makeEditorBundleCopy(QStringLiteral(QOVA_ENGINE_BUNDLE), m_temp.path(),
            {QStringLiteral(QOVA_ACTION_FIXTURES "/TestAlphaShortcut.bundle"),
                QStringLiteral(QOVA_BUNDLE_FIXTURES "/GoodShortcut.bundle"),
                QStringLiteral(QOVA_BUNDLE_FIXTURES "/FalseShortcut.bundle"),
                QStringLiteral(QOVA_APP_FIXTURES "/TestFilesShortcut.bundle")});
        ASSERT_FALSE(m_program.isEmpty());
    }
    static bool editorOwnsItsName()
    {
        return QDBusConnection::sessionBus().interface()->isServiceRegistered("org.qova.QovaEditor").value();
    }
    bool waitForOutput(const QString &text, int timeoutMs = 15000)
    {
        return QTest::qWaitFor(
            [&] {
                m_output += m_editor.readAll();
                return QString::fromUtf8(m_output).contains(text);
            },
            timeoutMs);
    }
    static void saveScreenshot(const QString &name)
    {
        const QString folder = QStringLiteral(QOVA_BUILD_DIR "/test-output/editor_app");
        QDir().mkpath(folder);
        QGuiApplication::primaryScreen()->grabWindow(0).save(folder + "/" + name + ".png");
    }

    TempDir m_temp;
    QProcessEnvironment m_env;
    QProcess m_windowManager;
    QProcess m_editor;
    QString m_program;
    QByteArray m_output;
};

} // namespace

TEST_F(EditorProgram, StartsWithItsPluginsAndTakesTheFilesOfASecondStart)
{
    const QString handOff = m_temp.path("config/Qova/objecttoedit.plist");
    ASSERT_TRUE(qova::PropertyList::writeFile(handOff, QVariantMap {{"actiontoedit", QVariantList {4242}}}));
    m_editor.setProcessEnvironment(m_env);
    m_editor.setProcessChannelMode(QProcess::MergedChannels);
    m_editor.start(m_program, {});
    ASSERT_TRUE(m_editor.waitForStarted(10000));
    ASSERT_TRUE(QTest::qWaitFor([] { return editorOwnsItsName(); }, 30000));

    // Only the action family is accepted; the others are logged with their reasons.
    ASSERT_TRUE(waitForOutput("plug-in TestAlphaShortcut accepted"));
    EXPECT_TRUE(waitForOutput("GoodShortcut misisng pasteboardTypes"));
    // An action family without pasteboard types of its own is no fault to report at every start.
    EXPECT_FALSE(QString::fromUtf8(m_output).contains("TestAlphaShortcut misisng pasteboardTypes"));
    EXPECT_TRUE(waitForOutput("Bad plugin GoodShortcut - no familyID"));
    EXPECT_TRUE(waitForOutput("FalseShortcut.bundle"));
    EXPECT_FALSE(QString::fromUtf8(m_output).contains("plug-in GoodShortcut accepted"));
    EXPECT_FALSE(QString::fromUtf8(m_output).contains("plug-in FalseShortcut accepted"));
    // The hand-off file is read and deleted; an unknown action opens nothing.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !QFileInfo::exists(handOff); }, 15000));
    EXPECT_TRUE(QTest::qWaitFor([] { return keyboardFocusIn("Qova Editor"); }, 20000))
        << qPrintable(activeWindowTitle());
    saveScreenshot("main-window");

    // The report window, from the menu's key (again while the main window is still taking the
    // focus: a second press shows the same window).
    bool reportShown = false;
    for (int attempt = 0; attempt < 5 && !reportShown; ++attempt) {
        pressKey(XK_r, true);
        reportShown = QTest::qWaitFor([] { return activeWindowTitle() == "Report"; }, 4000);
    }
    EXPECT_TRUE(reportShown) << qPrintable(activeWindowTitle());
    saveScreenshot("report-window");

    // A second start with an exchange file hands it over and exits at once.
    const QString exchange = m_temp.writeFile("shared.qvex", "not an exchange file");
    QProcess second;
    second.setProcessEnvironment(m_env);
    second.setProcessChannelMode(QProcess::MergedChannels);
    second.start(m_program, {exchange});
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitCode(), 0) << second.readAll().constData();
    EXPECT_EQ(m_editor.state(), QProcess::Running);
    // The running editor imports it: the damaged file is refused with its alert.
    EXPECT_TRUE(waitForOutput("shared.qvex failed"));
    EXPECT_TRUE(QTest::qWaitFor([] { return windowShown("File error"); }, 20000));
    saveScreenshot("import-alert");
    EXPECT_TRUE(pressKeyUntil(XK_Return, [] { return !windowShown("File error"); }));

    // Text files opened with the editor: the model chooser offers the family's two models.
    const QString notes = m_temp.writeFile("notes.txt", "some text");
    QProcess third;
    third.setProcessEnvironment(m_env);
    third.start(m_program, {notes});
    ASSERT_TRUE(third.waitForFinished(30000));
    EXPECT_TRUE(QTest::qWaitFor([] { return activeWindowTitle() == "Choose a Model"; }, 20000))
        << qPrintable(activeWindowTitle());
    QTest::qWait(500);
    saveScreenshot("chooser");
    EXPECT_TRUE(pressKeyUntil(XK_Escape, [] { return !windowShown("Choose a Model"); }));

    // Quit from the bus (as the engine asks) answers at once; with nothing unsaved (the damaged
    // file imported nothing) the editor ends without a close question.
    QDBusMessage quit
        = QDBusMessage::createMethodCall("org.qova.QovaEditor", "/org/qova/QovaEditor", "org.qova.QovaEditor", "Quit");
    EXPECT_NE(QDBusConnection::sessionBus().call(quit, QDBus::Block, 10000).type(), QDBusMessage::ErrorMessage);
    EXPECT_TRUE(m_editor.waitForFinished(30000));
    EXPECT_EQ(m_editor.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_editor.exitCode(), 0);
}

// A hot key that the desktop also takes (Alt+F4, the window manager's close in the desktop's own
// settings) is named at start until the user says not to remind them; that answer is kept with
// the other preferences, and the next start says nothing.
TEST_F(EditorProgram, WarnsAboutHotKeysTheDesktopTakesUntilToldNotTo)
{
    QProcess gsettings;
    gsettings.start("gsettings", {"get", "org.gnome.desktop.wm.keybindings", "close"});
    if (!gsettings.waitForFinished(10000) || !gsettings.readAll().contains("<Alt>F4"))
        GTEST_SKIP() << "the desktop's settings schemas are not installed";
    const QString objects = m_temp.path("config/Qova");
    const QVariantMap launcher {{"launcherID", 1}, {"launchertype", 0},
        {"launcherparams", QVariantMap {{"launcherkeycode", 0x80000 | 118}, {"launcherkeyrelease", false}}},
        {"launchereditorrect", "{{0, 0}, {0, 0}}"}};
    ASSERT_TRUE(QVObjectFiles::writeObjectFile(objects, QVObjectFiles::Kind::Launchers, {launcher}, 2));
    const QString prefs = objects + "/Preferences.plist";
    ASSERT_TRUE(qova::PropertyList::writeFile(prefs, QVariantMap {{"GEDaysSaveReport", 9}}));

    m_editor.setProcessEnvironment(m_env);
    m_editor.setProcessChannelMode(QProcess::MergedChannels);
    m_editor.start(m_program, {});
    ASSERT_TRUE(m_editor.waitForStarted(10000));
    const QString warning = "These hot keys are also the desktop's own";
    ASSERT_TRUE(QTest::qWaitFor([&] { return activeWindowTitle().startsWith(warning); }, 30000))
        << qPrintable(activeWindowTitle());
    EXPECT_FALSE(activeWindowTitle().contains('\n')) << "the list of keys reads on one line in the title bar";
    QTest::qWait(500);
    saveScreenshot("clash-warning");
    // "Do Not Remind Me" is the second button, which Escape answers.
    ASSERT_TRUE(pressKeyUntil(XK_Escape, [&] { return !windowShown(warning); }));
    // The answer is written once the alert has returned.
    QVariantMap written;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            written = qova::PropertyList::readDictionaryFile(prefs);
            return written.contains("GEHotkeyConflict");
        },
        15000));
    EXPECT_EQ(written.value("GEHotkeyConflict"), QVariant(false));
    EXPECT_EQ(written.value("GEDaysSaveReport").toInt(), 9);

    // The next start shows the main window and nothing else.
    m_editor.kill();
    m_editor.waitForFinished(10000);
    ASSERT_TRUE(QTest::qWaitFor([] { return !editorOwnsItsName(); }, 15000));
    m_editor.start(m_program, {});
    ASSERT_TRUE(m_editor.waitForStarted(10000));
    ASSERT_TRUE(QTest::qWaitFor([] { return activeWindowTitle() == "Qova Editor"; }, 30000))
        << qPrintable(activeWindowTitle());
    // Past its start: it answers keys (the Engine menu opens), and no warning came meanwhile or
    // a moment after.
    bool menuShown = false;
    for (int attempt = 0; attempt < 5 && !menuShown; ++attempt) {
        pressKey(XK_n, false, XK_Alt_L);
        menuShown = QTest::qWaitFor(popupMenuShown, 3000);
    }
    EXPECT_TRUE(menuShown);
    pressKey(XK_Escape, false);
    QTest::qWait(2000);
    EXPECT_FALSE(windowShown(warning));
}

// A restart whose engine ignores Quit: the editor keeps answering while it waits, then asks;
// "End It" ends that engine and the restart goes on with the engine's program beside the editor.
TEST_F(EditorProgram, RestartOfAnEngineThatIgnoresQuitAsksAndEndsIt)
{
    const QString started = m_temp.path("engine started");
    const QString engine = m_temp.writeFile(
        "Qova.app/Contents/MacOS/Qova", QStringLiteral("#!/bin/sh\necho started > '%1'\n").arg(started).toUtf8());
    QFile::setPermissions(engine, QFile::permissions(engine) | QFileDevice::ExeOwner);
    QProcess stuck;
    stuck.start(QStringLiteral(QOVA_STUCK_ENGINE), {});
    ASSERT_TRUE(stuck.waitForReadyRead(15000)) << stuck.readAllStandardError().constData();

    m_editor.setProcessEnvironment(m_env);
    m_editor.setProcessChannelMode(QProcess::MergedChannels);
    m_editor.start(m_program, {});
    ASSERT_TRUE(m_editor.waitForStarted(10000));
    // A program started without a click may open behind the window the user last typed in (the
    // window manager's focus-stealing rule): the user then clicks it, here a pager's request.
    ASSERT_TRUE(QTest::qWaitFor(
        [] {
            if (activeWindowTitle() == "Qova Editor")
                return true;
            activateWindowTitled(QStringLiteral("Qova Editor"));
            return false;
        },
        30000))
        << qPrintable(activeWindowTitle()) << " shown: " << windowShown(QStringLiteral("Qova Editor"));
    ASSERT_TRUE(QTest::qWaitFor([] { return keyboardFocusIn("Qova Editor"); }, 20000));
    // Engine menu by its keys, then Restart Engine (the fourth item).
    // The window manager may make the window active before the editor has taken the focus, and a
    // key pressed then opens nothing: press again until the menu shows.
    bool menuShown = false;
    for (int attempt = 0; attempt < 5 && !menuShown; ++attempt) {
        pressKey(XK_n, false, XK_Alt_L);
        menuShown = QTest::qWaitFor(popupMenuShown, 3000);
    }
    ASSERT_TRUE(menuShown);
    for (int i = 0; i < 3; ++i) {
        pressKey(XK_Down, false);
        QTest::qWait(100);
    }
    pressKey(XK_Return, false);
    ASSERT_TRUE(waitForOutput("restartLauncher", 15000));

    // Its main thread answers the bus while the restart waits.
    QDBusMessage open = QDBusMessage::createMethodCall(
        "org.qova.QovaEditor", "/org/qova/QovaEditor", "org.qova.QovaEditor", "OpenFiles");
    open << QStringList();
    const QDBusMessage reply = QDBusConnection::sessionBus().call(open, QDBus::Block, 5000);
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << qPrintable(reply.errorMessage());
    EXPECT_FALSE(QFile::exists(started));

    ASSERT_TRUE(QTest::qWaitFor([] { return activeWindowTitle() == "The engine does not quit."; }, 30000))
        << qPrintable(activeWindowTitle());
    QTest::qWait(500);
    saveScreenshot("restart-question");
    ASSERT_TRUE(pressKeyUntil(XK_Return, [&] { return stuck.state() == QProcess::NotRunning; }));
    EXPECT_EQ(stuck.exitStatus(), QProcess::CrashExit);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(started); }, 30000));
}

// Exchange files that are no regular files (a FIFO nobody writes to, a folder, a device) and a
// large one that is no property list, on the command line and from a second start: each is
// refused with its alert, the editor keeps answering the bus and the keyboard throughout, and
// nothing on disk changes.
TEST_F(EditorProgram, OddExchangeFilesAreRefusedWhileTheEditorKeepsAnswering)
{
    const QString fifo = m_temp.path("pipe.qvex");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString folder = m_temp.path("folder.qvex");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString zero = m_temp.path("zero.qvex");
    ASSERT_TRUE(QFile::link("/dev/zero", zero));
    const QString large = m_temp.path("large.qvex");
    {
        QFile file(large);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        const QByteArray block(1 << 20, 'x');
        for (int k = 0; k < 100; ++k)
            ASSERT_EQ(file.write(block), block.size());
    }
    const QStringList files {fifo, folder, zero, large};
    const auto disk = [&] {
        QStringList state;
        QDirIterator it(m_temp.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
            QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QFileInfo info(it.next());
            if (info.filePath().contains("/test-output"))
                continue;
            state << QStringLiteral("%1 %2 %3")
                         .arg(info.filePath())
                         .arg(info.size())
                         .arg(info.lastModified().toMSecsSinceEpoch());
        }
        state.sort();
        return state;
    };
    // The editor's own settings file may be written at start; the rest may not change.
    const auto userFiles = [&] {
        return disk().filter(QRegularExpression("\\.(qvex|plist)(/| )"));
    };
    const QStringList before = userFiles();

    // Each refusal comes with its alert; meanwhile the editor answers a call on the bus.
    const auto refusedInTurn = [&](const char *shot) {
        for (const QString &file : files) {
            SCOPED_TRACE(qPrintable(file));
            ASSERT_TRUE(waitForOutput("importing of " + file + " failed", 30000));
            ASSERT_TRUE(QTest::qWaitFor([] { return windowShown("File error"); }, 20000));
            QDBusMessage open = QDBusMessage::createMethodCall(
                "org.qova.QovaEditor", "/org/qova/QovaEditor", "org.qova.QovaEditor", "OpenFiles");
            open << QStringList();
            const QDBusMessage reply = QDBusConnection::sessionBus().call(open, QDBus::Block, 10000);
            EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << qPrintable(reply.errorMessage());
            if (file == fifo)
                saveScreenshot(shot);
            ASSERT_TRUE(pressKeyUntil(XK_Return, [&] {
                m_output += m_editor.readAll();
                return !windowShown("File error") || m_output.count("importing of") > files.indexOf(file) + 1;
            }));
        }
    };
    m_editor.setProcessEnvironment(m_env);
    m_editor.setProcessChannelMode(QProcess::MergedChannels);
    m_editor.start(m_program, files);
    ASSERT_TRUE(m_editor.waitForStarted(10000));
    refusedInTurn("odd-file-alert");
    EXPECT_TRUE(QString::fromUtf8(m_output).contains(fifo + " failed: cannot be read: not a regular file"));
    EXPECT_TRUE(QString::fromUtf8(m_output).contains(zero + " failed: cannot be read: not a regular file"));

    m_output.clear();
    QProcess second;
    second.setProcessEnvironment(m_env);
    second.setProcessChannelMode(QProcess::MergedChannels);
    second.start(m_program, files);
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitCode(), 0) << second.readAll().constData();
    refusedInTurn("odd-file-alert-second-start");
    EXPECT_EQ(m_editor.state(), QProcess::Running);
    EXPECT_EQ(userFiles(), before);
    EXPECT_TRUE(QFileInfo(fifo).exists() && !QFileInfo(fifo).isFile());
}

// The start-up benchmark learns when the shortcuts list first shows its rows from one line of a
// logging category that is off unless asked for; the line comes once, from the list that paints
// rows, with their count, however often the list paints again.
TEST_F(EditorProgram, TellsOnceWhenTheShortcutsListFirstPaintsItsRows)
{
    QVariantList shortcuts;
    for (int id = 1; id <= 3; ++id)
        shortcuts << QVariantMap {{"cutID", id}, {"cutname", QStringLiteral("Shortcut %1").arg(id)},
            {"cutactions", QVariantList()}, {"cutlaunchers", QVariantList()}, {"cutcontexts", QVariantList()},
            {"cuteditorrect", "{{0, 0}, {0, 0}}"}};
    ASSERT_TRUE(
        QVObjectFiles::writeObjectFile(m_temp.path("config/Qova"), QVObjectFiles::Kind::Shortcuts, shortcuts, 4));
    m_env.insert("QT_LOGGING_RULES", "qova.editor.timing.info=true");
    m_editor.setProcessEnvironment(m_env);
    m_editor.setProcessChannelMode(QProcess::MergedChannels);
    m_editor.start(m_program, {});
    ASSERT_TRUE(m_editor.waitForStarted(10000));
    ASSERT_TRUE(waitForOutput("the Shortcuts list first painted with 3 rows at ", 30000)) << m_output.constData();
    // Painted again: the window takes the focus, the selection moves over the rows.
    ASSERT_TRUE(QTest::qWaitFor([] { return keyboardFocusIn("Qova Editor"); }, 20000))
        << qPrintable(activeWindowTitle());
    for (KeySym key : {XK_Down, XK_Down, XK_Up})
        pressKey(key, false);
    QTest::qWait(1000);
    m_output += m_editor.readAll();
    EXPECT_EQ(m_output.count("first painted"), 1) << m_output.constData();
}

TEST(EditorDesktopEntry, PassesTheDesktopsValidator)
{
    QProcess validate;
    validate.setProcessChannelMode(QProcess::MergedChannels);
    validate.start("desktop-file-validate", {QStringLiteral(QOVA_EDITOR_DESKTOP)});
    ASSERT_TRUE(validate.waitForFinished(30000));
    EXPECT_EQ(validate.exitCode(), 0) << validate.readAll().constData();
    QFile entry(QStringLiteral(QOVA_EDITOR_DESKTOP));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(entry.readAll());
    EXPECT_TRUE(text.contains("%F"));
    EXPECT_TRUE(text.contains("MimeType=application/x-qova-exchange;"));
}
