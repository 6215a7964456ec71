// Hot keys end to end: the engine started from (a copy of) its bundle on a private X server and
// bus, with object files whose hot-key launchers run command-action shortcuts; the test presses
// keys with XTest and reads the marks the commands leave in a file.
#include "../engine/EngineEndToEnd.h"

#include <HeapStart.h>
#include <KeyCode.h>
#include <PropertyList.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include "../engine/XTestKeyboard.h" // last: Xlib's macros

using namespace qova;
using namespace qova::test;

namespace {

constexpr int kCtrlAlt = KeyFlag::kControl | KeyFlag::kOption;

// Records the keys that reach it.
class KeyWindow : public QWidget
{
public:
    KeyWindow()
    {
        setFocusPolicy(Qt::StrongFocus);
        resize(200, 100);
    }
    QStringList keys;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() >= Qt::Key_A && event->key() <= Qt::Key_Z)
            keys << QString(QChar(event->key())).toLower();
    }
};

struct Binding
{
    quint32 id;
    const char *mark;
    int keycode;
    int second = -1;
    bool release = false;
    double repeat = -1;
    bool active = true;
};

class HotKeysEndToEnd : public EngineEndToEnd
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(keyboard.isValid());
        EngineEndToEnd::SetUp();
    }

    void writeObjects(const QList<Binding> &bindings)
    {
        EngineObjects objects;
        for (const Binding &b : bindings) {
            QVariantMap params {{"launcherkeycode", b.keycode}, {"launcherkeyrelease", b.release},
                {"launcherkeyrepeat", b.repeat >= 0}, {"launcherkeyrepeatdelay", b.repeat >= 0 ? b.repeat : 0.0}};
            if (b.second >= 0)
                params.insert("launcherkeysecondcode", b.second);
            objects.launcher(0, params, b.id);
            objects.shortcut(b.mark, {EngineObjects::command(EngineObjects::markCommand(b.mark, m_marks))},
                {{b.id, b.active}}, {0}, b.id);
        }
        EngineEndToEnd::writeObjects(objects);
    }

    void startEngine()
    {
        EngineEndToEnd::startEngine();
        keyboard.settleFirstKey();
    }

    // Waits until the marks are exactly these, then a little more so that a late extra one shows.
    void expectMarks(const QStringList &expected, int settleMs = 700)
    {
        (void)QTest::qWaitFor([&] { return marks().size() >= expected.size(); }, 15000);
        QTest::qWait(settleMs);
        EXPECT_EQ(marks(), expected);
    }

    // Adds actions nothing uses, enough that reading the files takes a while (marked unused: the
    // engine reads them and builds none).
    void addUnusedActions(int count)
    {
        const QString path = m_temp.path("config/Qova/Actions.plist");
        QVariantMap file = qova::PropertyList::readDictionaryFile(path);
        QVariantList actions = file.value("actionsarray").toList();
        for (int i = 0; i < count; ++i)
            actions.append(QVariantMap {{"actionID", 100000 + i}, {"actionclass", "CommandShortcut"},
                {"actionname", QString("Unused %1").arg(i)}, {"actionnotused", true},
                {"actiondata", QVariantMap {{"Action", 1}, {"InTerminal", false}, {"Source", "true"}}}});
        file.insert("actionsarray", actions);
        ASSERT_TRUE(qova::PropertyList::writeFile(path, file));
    }

    // Without the traces (turned off where many objects would fill the log), the engine does not
    // say when it has started: keyboard help, turned on last, then finds no launcher 0xFFFFFFF0
    // where it answered "not ready" before.
    void waitUntilAnswering()
    {
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                QDBusPendingCall started = callEngine("RunShortCutID", kUnknownLauncher);
                started.waitForFinished();
                return started.error().name() == "org.qova.Qova.Error.NotFound";
            },
            120000))
            << qPrintable(m_engine->output());
    }

    const QVariantList kUnknownLauncher {QVariant::fromValue(uint(0xFFFFFFF0))};

    static QDBusPendingCall callEngine(const QString &method, const QVariantList &arguments = {})
    {
        QDBusMessage message
            = QDBusMessage::createMethodCall("org.qova.Qova", "/org/qova/Qova", "org.qova.Qova", method);
        message.setArguments(arguments);
        message.setAutoStartService(false);
        return QDBusConnection::sessionBus().asyncCall(message, 300000);
    }

    XTestKeyboard keyboard;
};

TEST_F(HotKeysEndToEnd, EachPressRunsExactlyItsShortcuts)
{
    writeObjects({
        {1, "plain", kCtrlAlt | VirtualKey::P},
        {2, "first", kCtrlAlt | VirtualKey::K},
        {3, "double", kCtrlAlt | VirtualKey::K, VirtualKey::D},
        {4, "release", kCtrlAlt | VirtualKey::R, -1, true},
        {5, "inactive", kCtrlAlt | VirtualKey::I, -1, false, -1, false},
    });
    startEngine();
    KeyWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    keyboard.focus(window.winId());
    window.setFocus();

    keyboard.combo(XK_p);
    expectMarks({"plain"});

    // Caps Lock and Num Lock on: the same combination still fires.
    keyboard.toggleLock(XK_Caps_Lock);
    keyboard.toggleLock(XK_Num_Lock);
    keyboard.combo(XK_p);
    expectMarks({"plain", "plain"});
    keyboard.toggleLock(XK_Caps_Lock);
    keyboard.toggleLock(XK_Num_Lock);

    // Two keys within the wait: only the sequence runs.
    keyboard.modifiers(true);
    keyboard.key(XK_k, true);
    keyboard.key(XK_k, false);
    QTest::qWait(200);
    keyboard.key(XK_d, true);
    keyboard.key(XK_d, false);
    keyboard.modifiers(false);
    expectMarks({"plain", "plain", "double"}, 1500);

    // Second key after the wait: the first key's own shortcut runs, the late key goes on to the
    // focused window.
    keyboard.modifiers(true);
    keyboard.key(XK_k, true);
    keyboard.key(XK_k, false);
    QTest::qWait(1500);
    keyboard.key(XK_d, true);
    keyboard.key(XK_d, false);
    keyboard.modifiers(false);
    expectMarks({"plain", "plain", "double", "first"});
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.keys.contains("d"); }, 3000))
        << "the late second key is handed back";

    // A release launcher runs when the key goes up, not before.
    keyboard.modifiers(true);
    keyboard.key(XK_r, true);
    QTest::qWait(600);
    EXPECT_EQ(marks().size(), 4) << "nothing while the key is down";
    keyboard.key(XK_r, false);
    keyboard.modifiers(false);
    expectMarks({"plain", "plain", "double", "first", "release"});

    // A key whose launchers are all inactive is not taken: it reaches the window.
    window.keys.clear();
    keyboard.combo(XK_i);
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.keys.contains("i"); }, 3000));
    expectMarks({"plain", "plain", "double", "first", "release"}, 300);
}

// While a reload reads a large set of files, the objects in place keep serving: a hot key runs
// its shortcut and bus calls are answered before the reload's own answer comes; then the new
// objects take over.
TEST_F(HotKeysEndToEnd, AHotKeyFiresAndTheBusAnswersWhileAReloadReadsTheFiles)
{
    constexpr int kUnused = 80000;
    // Without the traces, which would log every object read.
    m_temp.writeFile("config/qova-defaults/Qova.conf", "[General]\n");
    writeObjects({{1, "before", kCtrlAlt | VirtualKey::P}});
    addUnusedActions(kUnused);
    EngineEndToEnd::startEngine({}, false);
    ASSERT_NO_FATAL_FAILURE(waitUntilAnswering());
    keyboard.settleFirstKey();
    writeObjects({{1, "after", kCtrlAlt | VirtualKey::P}});
    addUnusedActions(kUnused);

    QDBusPendingCall reload = callEngine("UpdateObjects");
    ASSERT_TRUE(m_engine->waitForOutput("reading the object files", 60000));
    keyboard.combo(XK_p);
    QDBusPendingCall asked = callEngine("RunShortCutID", kUnknownLauncher);
    ASSERT_TRUE(QTest::qWaitFor([&] { return asked.isFinished() && marks() == QStringList {"before"}; }, 60000))
        << qPrintable(marks().join(' '));
    EXPECT_EQ(asked.error().name(), "org.qova.Qova.Error.NotFound");
    EXPECT_FALSE(reload.isFinished()) << "the hot key and the call waited for the reload";

    ASSERT_TRUE(QTest::qWaitFor([&] { return reload.isFinished(); }, 120000));
    EXPECT_FALSE(reload.isError()) << qPrintable(reload.error().message());
    EXPECT_TRUE(m_engine->output().contains(QString("Actions.plist: %1 actions").arg(kUnused + 1)));
    keyboard.combo(XK_p);
    expectMarks({"before", "after"});
}

// An engine with many objects to read starts itself again with huge pages for its heap (where the
// kernel gives them on request); the commands it runs still get the environment the engine was
// given: GLIBC_TUNABLES as it was, set or not, and nothing of the second start.
TEST_F(HotKeysEndToEnd, ALargeStartLeavesTheCommandsTheEnvironmentTheEngineWasGiven)
{
    const QString environment = m_temp.path("environment.txt");
    m_temp.writeFile("config/qova-defaults/Qova.conf", "[General]\n");
    EngineObjects objects;
    objects.launcher(0,
        {{"launcherkeycode", kCtrlAlt | VirtualKey::E}, {"launcherkeyrelease", false}, {"launcherkeyrepeat", false},
            {"launcherkeyrepeatdelay", 0.0}},
        1);
    objects.shortcut(
        "environment", {EngineObjects::command(QString("env > '%1'").arg(environment))}, {{1, true}}, {0}, 1);
    EngineEndToEnd::writeObjects(objects);
    addUnusedActions(15000);
    ASSERT_GE(QFileInfo(m_temp.path("config/Qova/Actions.plist")).size(), qova::HeapStart::kLargeStartBytes);

    m_bundle = makeEngineBundle(m_temp.path("shipped"), false, EngineProgram::Shipped);
    const bool hugePages = qova::HeapStart::hugePagesOnRequest();
    for (const QString &given : {QString("glibc.malloc.perturb=0"), QString()}) {
        SCOPED_TRACE(given.isNull() ? "GLIBC_TUNABLES not set" : "GLIBC_TUNABLES set");
        QFile::remove(environment);
        EngineEndToEnd::startEngine({{"GLIBC_TUNABLES", given}}, false);
        ASSERT_NO_FATAL_FAILURE(waitUntilAnswering());
        QFile own(QString("/proc/%1/environ").arg(m_engine->process().processId()));
        ASSERT_TRUE(own.open(QIODevice::ReadOnly));
        EXPECT_EQ(own.readAll().contains("glibc.malloc.hugetlb=1"), hugePages);
        EXPECT_EQ(m_engine->output().contains("started again with huge pages for the heap"), hugePages)
            << qPrintable(m_engine->output());

        keyboard.settleFirstKey();
        keyboard.combo(XK_e);
        ASSERT_TRUE(QTest::qWaitFor([&] { return linesOf(environment).contains("HOME=" + qgetenv("HOME")); }, 30000));
        const QStringList lines = linesOf(environment);
        EXPECT_EQ(lines.filter(QRegularExpression("^GLIBC_TUNABLES=")).join('\n'),
            given.isNull() ? QString() : "GLIBC_TUNABLES=" + given);
        EXPECT_TRUE(lines.filter(qova::HeapStart::kSavedTunablesVariable).isEmpty()) << qPrintable(lines.join('\n'));

        m_engine->process().terminate();
        ASSERT_TRUE(m_engine->waitForExit(30000));
    }
}

TEST_F(HotKeysEndToEnd, RepeatingLauncherRunsWhileHeldAndStopsWhenLetGo)
{
    writeObjects({{1, "repeat", kCtrlAlt | VirtualKey::T, -1, false, 0.2}});
    startEngine();
    // Held until it has run three times: once at the press, then about every 0.2 s.
    QElapsedTimer held;
    keyboard.modifiers(true);
    keyboard.key(XK_t, true);
    held.start();
    const bool repeated = QTest::qWaitFor([&] { return marks().size() >= 3; }, 15000);
    keyboard.key(XK_t, false);
    keyboard.modifiers(false);
    const qint64 heldMs = held.elapsed();
    EXPECT_TRUE(repeated) << "runs while held: " << marks().size();

    // Runs begun before the key went up may still leave their marks; then none comes. A launcher
    // that kept repeating would never let the count rest for two seconds.
    qsizetype count = marks().size();
    QElapsedTimer unchanged;
    unchanged.start();
    const bool settled = QTest::qWaitFor(
        [&] {
            if (marks().size() != count) {
                count = marks().size();
                unchanged.restart();
            }
            return unchanged.elapsed() >= 2000;
        },
        30000);
    EXPECT_TRUE(settled) << "still running after the key was let go: " << count << " runs";
    EXPECT_LE(count, heldMs / 100 + 3) << "faster than one run every 0.2 s while held " << heldMs << " ms";
}

} // namespace
