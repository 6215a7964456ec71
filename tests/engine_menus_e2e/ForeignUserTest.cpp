// Another Unix user on a session bus that admits other users: every method of every object the
// engine exports (its own object, and the tray item and menu of each in-bar menu) is refused,
// and nothing runs; the same calls of the engine's own user are obeyed.
#include "../engine/EngineEndToEnd.h"
#include "TrayHost.h"
#include "support/PrivateSessionBus.h"

#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <unistd.h>

#include "MenuObjects.h" // last: Xlib's macros

using namespace qova::test;

namespace {

// The global environment's SetUp runs before the first test, so the session bus is up before an
// engine or tray host needs it. The bus is a member, so it lasts as long as this object, beyond
// single tests.
class BusEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(m_bus.startWithConfig(QStringLiteral(QOVA_OPEN_BUS_CONF))) << qPrintable(m_bus.error());
    }

private:
    PrivateSessionBus m_bus;
};
// Registered during static initialization, ahead of RUN_ALL_TESTS. GoogleTest takes ownership of
// the environment and deletes it, so nothing here may.
const auto *const s_bus = ::testing::AddGlobalTestEnvironment(new BusEnvironment);

// The outcome of one gdbus run. A run that did not start or finish leaves -1 and an empty text, so
// a non-zero code alone does not prove a refusal; the text has to name the error too.
struct Answer
{
    int exitCode = -1;
    QString text;
};

// A method call made with gdbus, as the given Unix user (0: this process's own).
Answer call(uid_t user, const QString &service, const QString &path, const QString &method, const QStringList &args)
{
    // The closing "--" ends gdbus's options. Without it an argument such as GetLayout's "-1" would
    // be taken for an option.
    QStringList arguments {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"), service,
        QStringLiteral("--object-path"), path, QStringLiteral("--method"), method, QStringLiteral("--")};
    arguments += args;
    QString program = QStringLiteral("gdbus");
    if (user != geteuid()) {
        // gdbus becomes the first argument of setpriv, giving "setpriv --reuid=65534 --regid=65534
        // --clear-groups gdbus call ...". setpriv replaces itself with gdbus, so the exit code and
        // output read below are still those of gdbus.
        arguments.prepend(program);
        arguments = QStringList {QStringLiteral("--reuid=%1").arg(user), QStringLiteral("--regid=%1").arg(user),
                        QStringLiteral("--clear-groups")}
            + arguments;
        program = QStringLiteral("setpriv");
    }
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // GLib can fall back to a bus socket in this directory when no session address is set; without
    // the variable the call cannot end up on that bus.
    environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    Answer answer;
    if (!process.waitForFinished(20000))
        return answer;
    answer.exitCode = process.exitCode();
    // Replies come on standard output and errors on standard error; joining them lets one field
    // serve both checks. Trimming drops the final newline, so replies can be compared whole.
    answer.text = QString::fromLocal8Bit(process.readAllStandardOutput() + process.readAllStandardError()).trimmed();
    return answer;
}

struct Method
{
    const char *path;
    const char *method;
    QStringList args;
};

class ForeignUser : public EngineEndToEnd
{
protected:
    // Writes the object files before the engine starts and reads them. Shortcuts are made before
    // the menus because the menus refer to them by ID. Menu 1 has two entries and menu 2 a single
    // one, whose tray item runs its shortcut when activated; both are in the bar in context 0,
    // hence the two items the test waits for.
    void start()
    {
        EngineObjects objects;
        m_key = objects.launcher(0,
            {{"launcherkeycode", 0x40000 | 0x80000 | 46}, {"launcherkeyrelease", false}, {"launcherkeyrepeat", false},
                {"launcherkeyrepeatdelay", 0.0}});
        // Each shortcut's command leaves its own name as a mark, so marks() tells which shortcuts
        // ran.
        auto shortcut = [&](const char *mark) {
            return objects.shortcut(mark, {EngineObjects::command(EngineObjects::markCommand(mark, m_marks))}, {});
        };
        const quint32 alpha = shortcut("alpha");
        const quint32 gamma = shortcut("gamma");
        const quint32 single = shortcut("single");
        writeObjects(objects,
            {{"Menus.plist",
                QVariantMap {{"nextID", 3},
                    {"menusarray",
                        QVariantList {
                            menu(1, "Two", {item(1, "menuitemshortcutID", alpha), item(1, "menuitemshortcutID", gamma)},
                                true, {0}, {m_key}),
                            menu(2, "One", {item(1, "menuitemshortcutID", single)}, true, {0})}}}}});
        startEngine();
    }

    quint32 m_key = 0;
};

} // namespace

TEST_F(ForeignUser, EveryExportedMethodRefusesAnotherUser)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "calls as another Unix user need root";
    TrayHost host;
    ASSERT_TRUE(host.isValid());
    start();
    // A failed ASSERT inside start() only returns from start(), so the test has to stop itself
    // here.
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.registeredItems().size() == 2; }, 15000));
    const QString two = host.itemOfMenu(1);
    const QString one = host.itemOfMenu(2);
    // The host has read the menu: its entries have their IDs.
    ASSERT_EQ(host.menuEntries(two), (QList<std::pair<QString, bool>> {{"alpha", true}, {"gamma", true}}));
    // Kept as text because it is pasted into the gdbus arguments: with ID 5, EventGroup gets "[(5,
    // 'clicked', <0>, uint32 0)]".
    const QString gamma = QString::number(host.entryID(two, "gamma"));
    ASSERT_NE(gamma, "-1");

    const QList<Method> trayMethods {
        {"/StatusNotifierItem", "org.kde.StatusNotifierItem.Activate", {"0", "0"}},
        {"/StatusNotifierItem", "org.kde.StatusNotifierItem.SecondaryActivate", {"0", "0"}},
        {"/StatusNotifierItem", "org.kde.StatusNotifierItem.ContextMenu", {"0", "0"}},
        {"/StatusNotifierItem", "org.kde.StatusNotifierItem.Scroll", {"1", "vertical"}},
        {"/MenuBar", "com.canonical.dbusmenu.GetLayout", {"0", "-1", "[]"}},
        {"/MenuBar", "com.canonical.dbusmenu.GetGroupProperties", {"[0, " + gamma + "]", "[]"}},
        {"/MenuBar", "com.canonical.dbusmenu.GetProperty", {gamma, "label"}},
        {"/MenuBar", "com.canonical.dbusmenu.Event", {gamma, "clicked", "<0>", "0"}},
        {"/MenuBar", "com.canonical.dbusmenu.EventGroup", {"[(" + gamma + ", 'clicked', <0>, uint32 0)]"}},
        {"/MenuBar", "com.canonical.dbusmenu.AboutToShow", {"0"}},
        {"/MenuBar", "com.canonical.dbusmenu.AboutToShowGroup", {"[0]"}},
    };
    const QList<Method> engineMethods {
        {"/org/qova/Qova", "org.qova.Qova.Reopen", {}},
        {"/org/qova/Qova", "org.qova.Qova.Quit", {}},
        {"/org/qova/Qova", "org.qova.Qova.UpdateObjects", {}},
        {"/org/qova/Qova", "org.qova.Qova.GetShortCutList", {}},
        {"/org/qova/Qova", "org.qova.Qova.RunShortCutID", {QString::number(m_key)}},
    };
    // Eleven tray methods on each of two services and five engine methods make 27 calls. Menu 2 is
    // also sent the entry ID read from menu 1; the refusal is expected whatever the arguments say.
    QList<std::pair<QString, Method>> calls;
    for (const QString &service : {two, one}) {
        for (const Method &method : trayMethods)
            calls.append({service, method});
    }
    for (const Method &method : engineMethods)
        calls.append({QStringLiteral("org.qova.Qova"), method});

    for (const auto &[service, method] : calls) {
        const Answer answer = call(65534, service, method.path, method.method, method.args);
        EXPECT_NE(answer.exitCode, 0) << method.method << " answered user 65534: " << qPrintable(answer.text);
        EXPECT_TRUE(answer.text.contains("org.freedesktop.DBus.Error.AccessDenied"))
            << method.method << ": " << qPrintable(answer.text);
    }
    // Commands run apart from the replies, so one wrongly started gets time to leave its mark
    // before the list is checked for being empty.
    QTest::qWait(1000);
    EXPECT_EQ(marks(), QStringList());
    // Quit was among the calls, so an engine that obeyed it would be gone by now.
    EXPECT_TRUE(m_engine->isRunning());
    // The bus daemon can answer AccessDenied by itself. One logged refusal for each call shows
    // that the calls reached the engine and that it turned them down.
    EXPECT_EQ(m_engine->output().count("refused: caller"), calls.size()) << qPrintable(m_engine->output());

    // The engine's own user: the host's group calls answer and choosing an entry runs it.
    const Answer shown = call(geteuid(), two, "/MenuBar", "com.canonical.dbusmenu.AboutToShowGroup", {"[0, 999]"});
    // 999 is no entry's ID: it comes back in the second list, while the call as a whole still
    // succeeds.
    EXPECT_EQ(shown.exitCode, 0) << qPrintable(shown.text);
    // Nothing changed since the host read the layout: no update needed.
    EXPECT_EQ(shown.text, "(@ai [], [999])");
    const Answer properties = call(
        geteuid(), two, "/MenuBar", "com.canonical.dbusmenu.GetGroupProperties", {"[" + gamma + "]", "['label']"});
    EXPECT_EQ(properties.text, "([(" + gamma + ", {'label': <'gamma'>})],)");
    // The root's own properties: it shows a submenu (a host reads them after a layout update).
    const Answer root
        = call(geteuid(), two, "/MenuBar", "com.canonical.dbusmenu.GetGroupProperties", {"[0]", "@as []"});
    // An empty list of names asks for all properties, so this also checks that the root has no
    // others.
    EXPECT_EQ(root.text, "([(0, {'children-display': <'submenu'>})],)");
    // A known and an unknown ID in one group: only 999 is reported back, and the click on gamma
    // must still take effect.
    const Answer chosen = call(geteuid(), two, "/MenuBar", "com.canonical.dbusmenu.EventGroup",
        {"[(" + gamma + ", 'clicked', <0>, uint32 0), (999, 'clicked', <0>, uint32 0)]"});
    EXPECT_EQ(chosen.text, "([999],)");
    // The whole list is compared, so a mark from any other shortcut, or a second gamma, keeps it
    // from matching.
    EXPECT_TRUE(QTest::qWaitFor([&] { return marks() == QStringList {"gamma"}; }, 10000))
        << marks().join(',').toStdString();
}
