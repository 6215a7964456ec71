// Contexts, rules, application launchers and context launchers end to end: the engine started
// from (a copy of) its bundle on a private X server and bus. The test plays the window manager
// (the root window's client list and active window) for stand-in applications, which are the
// window program copied under names of their own; command shortcuts leave marks in files, one
// for the marks of hot keys the test presses and one for the marks of everything else.
#include "../engine/EngineEndToEnd.h"
#include "../workspace_apps/TestApplication.h"
#include "../workspace_apps/WindowManagerDouble.h"

#include <KeyCode.h>

#include <QCoreApplication>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "../engine/XTestKeyboard.h" // last: Xlib's macros

using namespace qova;
using namespace qova::test;

namespace {

constexpr int kCtrlAlt = KeyFlag::kControl | KeyFlag::kOption;

enum ContextType { Universal = 0, Frontmost = 1, NotFrontmost = 2, Running = 3, NotRunning = 4 };
enum ApplicationEvent { Launched = 0, Quit = 1, BecameFront = 2, LeftFront = 3 };
enum ContextEvent { FirstActivation = 0, EveryActivation = 1 };

// A hot key of the test: the mark its shortcut leaves, its key code value, the letter pressed.
struct HotKey
{
    const char *mark;
    int keycode;
    const char *letter;
};

// A stand-in application of the test: one process with one window at a time.
struct StandIn : TestApplication
{
    using TestApplication::TestApplication;

    // Starts the process unless it runs already.
    void run()
    {
        if (!window)
            window = start().value(0);
    }
    void quit()
    {
        TestApplication::quit();
        window = 0;
    }

    quint32 window = 0;
};

// The object files of one test: every shortcut runs one command that appends its mark to a file.
class Objects : public EngineObjects
{
public:
    quint32 hotKeyLauncher(int keycode)
    {
        return launcher(0,
            {{"launcherkeycode", keycode}, {"launcherkeyrelease", false}, {"launcherkeyrepeat", false},
                {"launcherkeyrepeatdelay", 0.0}});
    }
    quint32 applicationLauncher(int event, const QString &application)
    {
        return launcher(2, {{"launcherapplicationtype", event}, {"launcherapplicationapp", application}});
    }
    quint32 contextLauncher(int event) { return launcher(4, {{"launchercontexttype", event}}); }

    void shortcut(const QString &mark, const QString &marksFile, const QList<quint32> &launchers,
        const QList<quint32> &contexts = {0})
    {
        QList<std::pair<quint32, bool>> references;
        for (quint32 launcher : launchers)
            references.append({launcher, true});
        EngineObjects::shortcut(mark, {command(markCommand(mark, marksFile))}, references, contexts);
    }
};

// The hot keys of mailObjects(), one per context.
const QList<HotKey> kMailHotKeys {
    {"universal", kCtrlAlt | VirtualKey::U, "u"},
    {"mail front", kCtrlAlt | VirtualKey::F, "f"},
    {"mail not front", kCtrlAlt | VirtualKey::B, "b"},
    {"mail running", kCtrlAlt | VirtualKey::R, "r"},
    {"mail not running", kCtrlAlt | VirtualKey::N, "n"},
    {"mail front or running", kCtrlAlt | VirtualKey::G, "g"},
    {"second mail running", kCtrlAlt | VirtualKey::T, "t"},
};

// One step of a scenario: what changes on the desktop, the marks that change must leave (each
// exactly once), and the marks of the hot keys that must work afterwards.
struct Step
{
    const char *what;
    std::function<void()> change;
    QStringList events;
    QStringList keys;
};

class ContextsEndToEnd : public EngineEndToEnd
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_keyboard.isValid());
        ASSERT_TRUE(m_wm.isValid());
        EngineEndToEnd::SetUp();
        m_events = m_temp.path("events.txt");
        m_keys = m_temp.path("keys.txt");
    }

    // Application names are the executables' file names, and the engine may look for them among
    // every process of the user: the test's own names keep other runs' stand-ins out.
    static QString appName(const char *base)
    {
        return QLatin1String(base) + QLatin1Char('_') + QString::number(QCoreApplication::applicationPid());
    }
    std::unique_ptr<StandIn> standIn(const char *name)
    {
        return std::make_unique<StandIn>(m_temp.path(QStringLiteral("apps/") + appName(name)));
    }

    // The desktop, as its window manager would change it.
    // Lists the application's window, starting its process unless it runs already.
    void launch(StandIn &app)
    {
        app.run();
        m_listed << app.window;
        m_wm.publish(m_listed);
    }
    void bringToFront(const StandIn &app) { m_wm.setActive(app.window); }
    void quit(StandIn &app)
    {
        m_listed.removeAll(app.window);
        app.quit();
        m_wm.publish(m_listed);
    }

    void startEngine(const Objects &objects)
    {
        writeObjects(objects);
        EngineEndToEnd::startEngine();
        ASSERT_FALSE(HasFatalFailure());
        m_keyboard.settleFirstKey();
    }

    // A shortcut on a hot key in the universal context and in each context type for MailApp (two
    // of "running": only the first of alike contexts is ever switched), one in two contexts (on
    // while either is); shortcuts in the universal
    // context on MailApp's four application events; shortcuts in MailApp's frontmost context on
    // the two context events.
    Objects mailObjects() const
    {
        Objects objects;
        const QList<quint32> contexts {0, objects.context(Frontmost, appName("MailApp")),
            objects.context(NotFrontmost, appName("MailApp")), objects.context(Running, appName("MailApp")),
            objects.context(NotRunning, appName("MailApp")), objects.context(Running, appName("MailApp"))};
        const QList<QList<quint32>> contextsOfKeys {{contexts[0]}, {contexts[1]}, {contexts[2]}, {contexts[3]},
            {contexts[4]}, {contexts[1], contexts[3]}, {contexts[5]}};
        for (int i = 0; i < kMailHotKeys.size(); ++i) {
            objects.shortcut(
                kMailHotKeys[i].mark, m_keys, {objects.hotKeyLauncher(kMailHotKeys[i].keycode)}, contextsOfKeys[i]);
        }
        objects.shortcut("launched", m_events, {objects.applicationLauncher(Launched, appName("MailApp"))});
        objects.shortcut("quit", m_events, {objects.applicationLauncher(Quit, appName("MailApp"))});
        objects.shortcut("front", m_events, {objects.applicationLauncher(BecameFront, appName("MailApp"))});
        objects.shortcut("left front", m_events, {objects.applicationLauncher(LeftFront, appName("MailApp"))});
        objects.shortcut("first activation", m_events, {objects.contextLauncher(FirstActivation)}, {contexts[1]});
        objects.shortcut("every activation", m_events, {objects.contextLauncher(EveryActivation)}, {contexts[1]});
        return objects;
    }

    static QStringList lines(const QString &path)
    {
        QStringList found = linesOf(path);
        found.sort();
        return found;
    }
    // Waits for as many marks as expected, then a little more so that a late or extra one shows.
    static void expectMarks(const QString &path, QStringList expected, const char *what)
    {
        (void)QTest::qWaitFor([&] { return lines(path).size() >= expected.size(); }, 8000);
        QTest::qWait(700);
        expected.sort();
        EXPECT_EQ(lines(path).join(", ").toStdString(), expected.join(", ").toStdString()) << what;
    }

    // Each step: the change (none for the first step: the engine's start is the change), its
    // marks, then every hot key pressed once and the marks of those that work. The marks of a
    // step's change come before the keys are pressed, so the engine has handled the change by then.
    void run(const QList<Step> &steps, const QList<HotKey> &hotKeys)
    {
        for (const Step &step : steps) {
            SCOPED_TRACE(step.what);
            if (step.change)
                step.change();
            expectMarks(m_events, step.events, "marks of the change");
            QFile::remove(m_events);
            QTest::qWait(200);
            for (const HotKey &hotKey : hotKeys)
                m_keyboard.combo(XStringToKeysym(hotKey.letter));
            expectMarks(m_keys, step.keys, "hot keys that work");
            QFile::remove(m_keys);
        }
    }

    QString m_events;
    QString m_keys;
    XTestKeyboard m_keyboard;
    WindowManagerDouble m_wm;
    QList<quint32> m_listed;
};

TEST_F(ContextsEndToEnd, ContextsSwitchShortcutsAndApplicationAndContextLaunchersFire)
{
    auto mail = standIn("MailApp");
    auto safari = standIn("SafariApp");
    startEngine(mailObjects());
    ASSERT_FALSE(HasFatalFailure());

    run(
        {
            {"engine started, no application", nullptr, {}, {"universal", "mail not running"}},
            {"MailApp launched behind", [&] { launch(*mail); }, {"launched"},
                {"universal", "mail running", "mail front or running"}},
            {"MailApp comes to the front", [&] { bringToFront(*mail); },
                {"front", "first activation", "every activation"},
                {"universal", "mail front", "mail running", "mail front or running"}},
            {"SafariApp launched in front",
                [&] {
                    launch(*safari);
                    bringToFront(*safari);
                },
                {"left front"}, {"universal", "mail not front", "mail running", "mail front or running"}},
            {"MailApp in front again", [&] { bringToFront(*mail); }, {"front", "every activation"},
                {"universal", "mail front", "mail running", "mail front or running"}},
            {"SafariApp in front again", [&] { bringToFront(*safari); }, {"left front"},
                {"universal", "mail not front", "mail running", "mail front or running"}},
            {"MailApp quits behind", [&] { quit(*mail); }, {"quit"},
                {"universal", "mail not front", "mail not running"}},
        },
        kMailHotKeys);
}

// Applications that run before the engine starts: the contexts of running applications are
// active after the objects are read, and the first front application is a change from none.
TEST_F(ContextsEndToEnd, ApplicationsRunningAtStartSetTheContexts)
{
    auto mail = standIn("MailApp");
    auto safari = standIn("SafariApp");
    launch(*mail);
    bringToFront(*mail);
    // The first front application is reported once the engine has started, with the universal
    // context on: its launcher runs.
    startEngine(mailObjects());
    ASSERT_FALSE(HasFatalFailure());

    run(
        {
            {"engine started, MailApp running in front", nullptr, {"front", "first activation", "every activation"},
                {"universal", "mail front", "mail running", "mail front or running"}},
            {"SafariApp launched in front",
                [&] {
                    launch(*safari);
                    bringToFront(*safari);
                },
                {"left front"}, {"universal", "mail not front", "mail running", "mail front or running"}},
            {"MailApp quits behind", [&] { quit(*mail); }, {"quit"},
                {"universal", "mail not front", "mail not running"}},
        },
        // Not the key of the second "running" context: at start each context looks at the
        // running applications for itself, so both are active then.
        kMailHotKeys.first(kMailHotKeys.size() - 1));
}

// A process is no running application until the window manager lists a window of it, for the
// contexts read at start as for the launch that follows.
TEST_F(ContextsEndToEnd, ProcessWithoutListedWindowIsNoRunningApplication)
{
    auto mail = standIn("MailApp");
    mail->run();
    startEngine(mailObjects());
    ASSERT_FALSE(HasFatalFailure());

    run(
        {
            {"engine started, MailApp's process without a listed window", nullptr, {},
                {"universal", "mail not running"}},
            {"MailApp's window listed", [&] { launch(*mail); }, {"launched"},
                {"universal", "mail running", "mail front or running"}},
            {"MailApp comes to the front", [&] { bringToFront(*mail); },
                {"front", "first activation", "every activation"},
                {"universal", "mail front", "mail running", "mail front or running"}},
            // The window manager leaves no active window: MailApp has left the front all the same.
            {"MailApp quits in front, nothing else comes to the front",
                [&] {
                    quit(*mail);
                    m_wm.setActive(0);
                },
                {"quit", "left front"}, {"universal", "mail not front", "mail not running"}},
        },
        kMailHotKeys);
}

TEST_F(ContextsEndToEnd, RulesSwitchHotKeysOffWhileTheirContextIsActive)
{
    const QList<HotKey> hotKeys {
        {"p", kCtrlAlt | VirtualKey::P, "p"},
        {"q", kCtrlAlt | VirtualKey::Q, "q"},
    };
    Objects objects;
    objects.context(Frontmost, appName("MailApp"), {Objects::rule(0, true)});
    // An inactive rule that would switch every key off must change nothing.
    objects.context(
        Frontmost, appName("SafariApp"), {Objects::rule(1, true, hotKeys[1].keycode), Objects::rule(0, false)});
    for (const HotKey &hotKey : hotKeys)
        objects.shortcut(hotKey.mark, m_keys, {objects.hotKeyLauncher(hotKey.keycode)});
    for (const char *name : {"MailApp", "SafariApp", "TextApp"})
        objects.shortcut(
            QLatin1String(name) + " front", m_events, {objects.applicationLauncher(BecameFront, appName(name))});

    auto mail = standIn("MailApp");
    auto safari = standIn("SafariApp");
    auto text = standIn("TextApp");
    startEngine(objects);
    ASSERT_FALSE(HasFatalFailure());

    run(
        {
            {"engine started", nullptr, {}, {"p", "q"}},
            {"SafariApp in front: its combination is off",
                [&] {
                    launch(*mail);
                    launch(*text);
                    launch(*safari);
                    bringToFront(*safari);
                },
                {"SafariApp front"}, {"p"}},
            {"TextApp in front: every key again", [&] { bringToFront(*text); }, {"TextApp front"}, {"p", "q"}},
            {"MailApp in front: every key off", [&] { bringToFront(*mail); }, {"MailApp front"}, {}},
            {"SafariApp in front after MailApp: only its combination off", [&] { bringToFront(*safari); },
                {"SafariApp front"}, {"p"}},
            {"MailApp in front, then TextApp: every key again",
                [&] {
                    bringToFront(*mail);
                    (void)QTest::qWaitFor([&] { return lines(m_events).contains("MailApp front"); }, 8000);
                    bringToFront(*text);
                },
                {"MailApp front", "TextApp front"}, {"p", "q"}},
        },
        hotKeys);
}

} // namespace
