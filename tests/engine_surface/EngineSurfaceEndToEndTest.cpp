// The engine as a user meets it: started from (a copy of) its bundle on a private X server and
// bus, with object files the test writes; hot keys pressed with XTest leave marks in a file.
#include "../engine/EngineEndToEnd.h"

#include <DistributedNotificationCenter.h>
#include <KeyCode.h>
#include <PropertyList.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "../engine/XTestKeyboard.h" // last: Xlib's macros

using namespace qova;
using namespace qova::test;

namespace {

constexpr int kCtrlAlt = KeyFlag::kControl | KeyFlag::kOption;

QDBusMessage callEngine(const QString &method)
{
    auto call = QDBusMessage::createMethodCall(
        QStringLiteral("org.qova.Qova"), QStringLiteral("/org/qova/Qova"), QStringLiteral("org.qova.Qova"), method);
    return QDBusConnection::sessionBus().call(call, QDBus::Block, 10000);
}

bool engineOnBus()
{
    return QDBusConnection::sessionBus().interface()->isServiceRegistered(QStringLiteral("org.qova.Qova")).value();
}

// The top-level windows of the X server that are shown, by title.
QStringList shownWindowTitles()
{
    QStringList titles;
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return titles;
    ::Window root = 0, parent = 0;
    ::Window *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count; ++i) {
            XWindowAttributes attributes;
            char *name = nullptr;
            if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable
                && XFetchName(display, children[i], &name) && name) {
                titles << QString::fromUtf8(name);
                XFree(name);
            }
        }
        XFree(children);
    }
    XCloseDisplay(display);
    return titles;
}

// Asks the shown window with this title to close, as a window manager's close button does.
bool closeWindowTitled(const QString &title)
{
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    bool sent = false;
    ::Window root = 0, parent = 0;
    ::Window *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count && !sent; ++i) {
            char *name = nullptr;
            if (!XFetchName(display, children[i], &name) || !name)
                continue;
            const bool match = QString::fromUtf8(name) == title;
            XFree(name);
            if (!match)
                continue;
            XEvent event = {};
            event.xclient.type = ClientMessage;
            event.xclient.window = children[i];
            event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
            event.xclient.format = 32;
            event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
            event.xclient.data.l[1] = CurrentTime;
            sent = XSendEvent(display, children[i], False, NoEventMask, &event);
        }
        XFree(children);
    }
    XSync(display, False);
    XCloseDisplay(display);
    return sent;
}

class EngineSurface : public EngineEndToEnd
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(keyboard.isValid());
        EngineEndToEnd::SetUp();
    }

    // One hot key per mark: Ctrl+Alt and the key, running a command that leaves the mark.
    EngineObjects markObjects(const QList<std::pair<int, QString>> &keys)
    {
        EngineObjects objects;
        for (const auto &[keycode, mark] : keys) {
            const quint32 launcher = objects.launcher(0, {{"launcherkeycode", keycode}});
            objects.shortcut(
                mark, {EngineObjects::command(EngineObjects::markCommand(mark, m_marks))}, {{launcher, true}});
        }
        return objects;
    }

    void pressAndExpectMark(KeySym key, const QString &mark)
    {
        const int before = int(marks().count(mark));
        keyboard.combo(key);
        EXPECT_TRUE(QTest::qWaitFor([&] { return marks().count(mark) > before; }, 10000))
            << qPrintable(mark) << " after " << qPrintable(marks().join(','));
    }

    void quitEngine()
    {
        ASSERT_EQ(callEngine(QStringLiteral("Quit")).type(), QDBusMessage::ReplyMessage);
        ASSERT_TRUE(m_engine->waitForExit(15000));
        EXPECT_EQ(m_engine->exitCode(), 0);
        ASSERT_TRUE(QTest::qWaitFor([] { return !engineOnBus(); }, 5000));
    }

    QProcessEnvironment engineEnvironment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", m_temp.path("config"));
        env.insert("QOVA_LOCAL_DOMAIN_DIR", m_temp.path("local"));
        env.insert("QT_QPA_PLATFORM", "xcb");
        return env;
    }

    XTestKeyboard keyboard;
};

// The welcome window shows after the first-run copy of the default files; closed without its
// box ticked, it does not come back at the next start.
TEST_F(EngineSurface, WelcomeWindowShowsOnTheFirstRunOnly)
{
    // No objects: this is the first run.
    startEngine();
    const QString welcome = QStringLiteral("Welcome to Qova");
    EXPECT_TRUE(m_engine->output().contains("QVAppl showNewUserWindow"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownWindowTitles().contains(welcome); }, 10000))
        << qPrintable(shownWindowTitles().join(','));
    ASSERT_TRUE(closeWindowTitled(welcome));
    ASSERT_TRUE(m_engine->waitForOutput("QVAppl windowWillClose New UserPanel"));
    quitEngine();

    startEngine();
    // The start has decided about the window by the time it is done.
    ASSERT_TRUE(m_engine->waitForOutput("QVAppl finishLaunching done")) << qPrintable(m_engine->output());
    EXPECT_FALSE(m_engine->output().contains("showNewUserWindow")) << qPrintable(m_engine->output());
    EXPECT_FALSE(shownWindowTitles().contains(welcome));
}

// Key names as the desktop's keyboard settings show them, from the engine's string table, in
// the keyboard-help list.
TEST_F(EngineSurface, KeyboardHelpListsTheDesktopsKeyNames)
{
    struct Case
    {
        int keycode;
        const char *modifiers;
        const char *keystroke; // the shortcut's name: how the desktop shows the combination
    };
    const Case cases[] = {
        {kCtrlAlt | VirtualKey::T, "Ctrl+Alt+", "Ctrl+Alt+T"},
        {KeyFlag::kCommand | VirtualKey::L, "Super+", "Super+L"},
        {KeyFlag::kShift | KeyFlag::kCommand | VirtualKey::PageDown, "Shift+Super+", "Shift+Super+Page Down"},
        {KeyFlag::kShift | kCtrlAlt | KeyFlag::kCommand | VirtualKey::Q, "Shift+Ctrl+Alt+Super+",
            "Shift+Ctrl+Alt+Super+Q"},
        {KeyFlag::kOption | VirtualKey::Space, "Alt+", "Alt+Space"},
        {KeyFlag::kShift | KeyFlag::kControl | VirtualKey::Z, "Shift+Ctrl+", "Shift+Ctrl+Z"},
    };
    QList<std::pair<int, QString>> keys;
    for (const Case &c : cases)
        keys.append({c.keycode, QString::fromLatin1(c.keystroke)});
    writeObjects(markObjects(keys));
    startEngine();

    const QDBusMessage answer = callEngine(QStringLiteral("GetShortCutList"));
    ASSERT_EQ(answer.type(), QDBusMessage::ReplyMessage) << qPrintable(answer.errorMessage());
    QMap<int, QVariantMap> listed;
    for (const QVariant &entry : PropertyList::fromData(answer.arguments().value(0).toString().toUtf8()).toList())
        listed.insert(entry.toMap().value("keycode").toInt(), entry.toMap());
    ASSERT_EQ(listed.size(), int(std::size(cases)));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.keystroke);
        const QVariantMap item = listed.value(c.keycode);
        EXPECT_EQ(item.value("name").toString(), QString::fromLatin1(c.keystroke));
        EXPECT_EQ(item.value("modifiers").toString(), QString::fromLatin1(c.modifiers));
        const QString key = item.value("key").toString();
        if (key.size() == 1 && key.at(0).isLetter()) {
            EXPECT_EQ(item.value("modifiers").toString() + key.toUpper(), QString::fromLatin1(c.keystroke));
        }
    }
}

// A normal start names each object file with its number of objects; what the objects hold (the
// user's commands, the names of the shortcuts) reaches the log only with the trace switch on.
TEST_F(EngineSurface, WithTheTraceOffTheLogHoldsNoObjectContents)
{
    m_temp.writeFile("config/qova-defaults/Qova.conf", "[General]\ndebugTraceAppEng=false\n");
    writeObjects(markObjects({{kCtrlAlt | VirtualKey::P, "private-mark-7d3f"}}));
    m_engine = std::make_unique<ChildProcess>(m_bundle + "/Contents/MacOS/Qova", QStringList(), engineEnvironment());
    ASSERT_TRUE(QTest::qWaitFor(
        [] {
            return engineOnBus() && callEngine(QStringLiteral("GetShortCutList")).type() == QDBusMessage::ReplyMessage;
        },
        30000))
        << qPrintable(m_engine->output());
    ASSERT_TRUE(m_engine->waitForOutput("Palettes.plist: "));
    const QString log = m_engine->output();
    keyboard.settleFirstKey();
    pressAndExpectMark(XK_p, "private-mark-7d3f");

    for (const char *line : {"Actions.plist: 1 actions", "Contexts.plist: 1 contexts", "Launchers.plist: 1 launchers",
             "Shortcuts.plist: 1 shortcuts", "Menus.plist: 0 menus", "Palettes.plist: 0 palettes"})
        EXPECT_EQ(log.count(QString::fromLatin1(line)), 1) << line << "\n" << qPrintable(log);
    EXPECT_FALSE(log.contains("private-mark-7d3f")) << qPrintable(log);
    EXPECT_FALSE(log.contains("marks.txt")) << qPrintable(log);
    EXPECT_FALSE(log.contains("Dict")) << qPrintable(log);
}

// While the editor records a key its hold on the hot keys lasts across a reload, until the
// editor lets go.
TEST_F(EngineSurface, TheEditorsHoldOnHotKeysOutlastsAReload)
{
    writeObjects(markObjects({{kCtrlAlt | VirtualKey::P, "held"}}));
    startEngine();
    keyboard.settleFirstKey();
    pressAndExpectMark(XK_p, "held");

    auto hold = [](bool on) {
        ASSERT_TRUE(DistributedNotificationCenter::defaultCenter().post(QStringLiteral("QVEditorNotification"),
            {{QStringLiteral("action"), QStringLiteral("deactivatekeycombo")}, {QStringLiteral("param0"), on}}));
    };
    hold(true);
    ASSERT_TRUE(m_engine->waitForOutput("deactivatekeycombo YES: hot keys off"));
    ASSERT_EQ(callEngine(QStringLiteral("UpdateObjects")).type(), QDBusMessage::ReplyMessage);
    keyboard.combo(XK_p);
    // Nothing may come: give a wrong run ample time to show.
    QTest::qWait(1500);
    EXPECT_EQ(marks(), QStringList({"held"}));

    hold(false);
    ASSERT_TRUE(m_engine->waitForOutput("deactivatekeycombo NO: hot keys on again"));
    pressAndExpectMark(XK_p, "held");
}

// Bad surroundings: each leaves the engine starting, its hot keys and the bus working, and says
// what is wrong in one clear line.
TEST_F(EngineSurface, BadSurroundingsLeaveTheRestWorking)
{
    struct Case
    {
        const char *name;
        std::function<void(const QString &objects)> spoil;
        const char *logLine;
        const char *alertTitle; // an alert that stays open while the hot key runs
    };
    const Case cases[] = {
        {"a damaged, unrelated Menus.plist",
            [](const QString &objects) {
                QFile file(objects + "/Menus.plist");
                ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
                file.write("<?xml version=\"1.0\"?><plist><dict>");
            },
            "Menus.plist, its menus are not loaded", "Some objects cannot be loaded"},
        {"a string among the shortcut dictionaries",
            [](const QString &objects) {
                const QString path = objects + "/Shortcuts.plist";
                QVariantMap file = PropertyList::readDictionaryFile(path);
                QVariantList shortcuts = file.value("shortcutsarray").toList();
                shortcuts.insert(0, QStringLiteral("stray"));
                file.insert("shortcutsarray", shortcuts);
                ASSERT_TRUE(PropertyList::writeFile(path, file));
            },
            "element 0 of \"shortcutsarray\" is a string, not a dictionary; left out", nullptr},
        {"actions of two classes whose plug-ins are missing",
            [](const QString &objects) {
                const QString path = objects + "/Actions.plist";
                QVariantMap file = PropertyList::readDictionaryFile(path);
                QVariantList actions = file.value("actionsarray").toList();
                for (const char *cls : {"GoneOneShortcut", "GoneTwoShortcut"})
                    actions.append(QVariantMap {{"actionclass", cls}, {"actionID", 900 + int(actions.size())},
                        {"actionname", cls}, {"actiondata", QVariantMap()}});
                file.insert("actionsarray", actions);
                ASSERT_TRUE(PropertyList::writeFile(path, file));
            },
            "GoneTwoShortcut", "A plug-in is missing"},
        {"a FIFO as Palettes.plist",
            [](const QString &objects) {
                const QString path = objects + "/Palettes.plist";
                QFile::remove(path);
                ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
            },
            "Palettes.plist: not a regular file", "Some objects cannot be loaded"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_engine.reset();
        QDir(m_temp.path("config/Qova")).removeRecursively();
        QFile::remove(m_marks);
        writeObjects(markObjects({{kCtrlAlt | VirtualKey::P, "works"}}));
        c.spoil(m_temp.path("config/Qova"));
        startEngine();
        keyboard.settleFirstKey();
        if (c.alertTitle) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return shownWindowTitles().contains(c.alertTitle); }, 10000));
        }
        pressAndExpectMark(XK_p, "works");
        const QDBusMessage list = callEngine(QStringLiteral("GetShortCutList"));
        EXPECT_EQ(list.type(), QDBusMessage::ReplyMessage) << qPrintable(list.errorMessage());
        if (c.alertTitle) {
            EXPECT_EQ(shownWindowTitles().count(c.alertTitle), 1) << "one alert waits for the user meanwhile";
        }
        if (c.logLine) {
            EXPECT_TRUE(m_engine->output().contains(c.logLine)) << qPrintable(m_engine->output());
        }

        quitEngine();
        EXPECT_FALSE(m_engine->output().contains("QObject::")) << qPrintable(m_engine->output());
    }
}

// Without an X display the engine says so in one line and ends with an error status.
TEST_F(EngineSurface, WithoutADisplayTheEngineSaysSoAndFails)
{
    for (const bool shipped : {true, false}) {
        const QString bundle = makeEngineBundle(m_temp.path(shipped ? "shipped" : "test"), false,
            shipped ? EngineProgram::Shipped : EngineProgram::TestBuild);
        QProcessEnvironment env = engineEnvironment();
        env.remove("DISPLAY");
        env.remove("QT_QPA_PLATFORM");
        ChildProcess engine(bundle + "/Contents/MacOS/Qova", {}, env);
        ASSERT_TRUE(engine.waitForExit(15000));
        EXPECT_EQ(engine.exitCode(), 1);
        const QStringList lines = engine.output().trimmed().split('\n');
        ASSERT_EQ(lines.size(), 1) << qPrintable(engine.output());
        EXPECT_TRUE(lines[0].contains("no X display")) << qPrintable(lines[0]);
    }
}

// The bundle tree carries no path of the build: a copy elsewhere starts and runs hot keys with its
// own libraries and plug-ins.
TEST_F(EngineSurface, AMovedBundleStarts)
{
    const QString moved = m_temp.path("elsewhere/Qova.app");
    QDir().mkpath(m_temp.path("elsewhere"));
    QProcess copy;
    copy.start("cp", {"-a", QStringLiteral(QOVA_ENGINE_BUNDLE), moved});
    ASSERT_TRUE(copy.waitForFinished(120000));
    ASSERT_EQ(copy.exitCode(), 0);
    m_bundle = moved;
    writeObjects(markObjects({{kCtrlAlt | VirtualKey::P, "moved"}}));
    startEngine();
    keyboard.settleFirstKey();
    pressAndExpectMark(XK_p, "moved");

    QFile maps(QStringLiteral("/proc/%1/maps").arg(m_engine->pid()));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    const QString mapped = QString::fromUtf8(maps.readAll());
    EXPECT_TRUE(mapped.contains(moved + "/Contents/Frameworks/libQovaEngine.so"));
    EXPECT_TRUE(mapped.contains(moved + "/Contents/PlugIns/CommandShortcut.bundle"));
    EXPECT_FALSE(mapped.contains(QStringLiteral(QOVA_ENGINE_BUNDLE "/"))) << "nothing comes from the build folder";
}

} // namespace
