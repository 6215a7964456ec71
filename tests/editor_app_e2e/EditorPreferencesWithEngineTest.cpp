// The preferences window of the editor program and the real engine from one copy of the bundle,
// by XTest keys only: OK writes "Preferences.plist" and the running engine takes the new values
// at once; Cancel writes and sends nothing. The library window: an action dragged from it with
// the XTest pointer lands in an open shortcut window at the row it is dropped on, and a launcher
// lands in its launchers; both stay in the library. Objects kept for all users: a hot key copied
// there fires for two Unix users, each in their own engine.
#include "EditorProgramWithEngine.h"

#include "support/ProgramForUser.h"

#include <QScopeGuard>

#include <grp.h>
#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The cells of the editing windows' tables, as the bus gives their role.
constexpr qova::AccessibleRole kCell = qova::AccessibleRole::Other;

struct Owner
{
    uint uid = ~0u;
    uint gid = ~0u;
    uint mode = 0;
    bool operator==(const Owner &) const = default;
};

Owner ownerOf(const QString &path)
{
    struct stat info
    {
    };
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    return {info.st_uid, info.st_gid, uint(info.st_mode & 07777)};
}

std::ostream &operator<<(std::ostream &out, const Owner &owner)
{
    return out << owner.uid << ":" << owner.gid << " " << std::oct << owner.mode << std::dec;
}

// The arguments of setpriv that run a command as the user uid with the one group gid.
QStringList asUser(uint uid, uint gid, const QStringList &command)
{
    return QStringList {QStringLiteral("--reuid=%1").arg(uid), QStringLiteral("--regid=%1").arg(gid),
               QStringLiteral("--clear-groups")}
    + command;
}

class EditorPreferencesWithEngine : public EditorProgramWithEngine
{
protected:
    void TearDown() override
    {
        if (m_otherBus.state() != QProcess::NotRunning) {
            m_otherBus.kill();
            m_otherBus.waitForFinished(10000);
        }
        EditorProgramWithEngine::TearDown();
    }
    // Ctrl+Comma opens the window on its first pane; its title names the pane shown.
    bool openPreferences()
    {
        if (!waitForActiveWindow("Qova Editor"))
            return false;
        return pressUntil(XK_comma, true, [] { return activeWindowTitle() == "General"; });
    }
    // The palettes pane (the last icon of the pane list, which has the focus), then its delay
    // field: going back from the pane list passes Cancel, OK and the four sliders first.
    bool focusPaletteDelay()
    {
        press(XK_End);
        if (!QTest::qWaitFor([] { return activeWindowTitle() == "Palettes"; }, 10000))
            return false;
        for (int i = 0; i < 7; ++i)
            press(XK_Tab, false, true);
        return true;
    }
    void typeDelay(const char *text)
    {
        press(XK_a, true);
        for (const char *c = text; *c; ++c)
            press(*c == '.' ? XK_period : KeySym(XK_0 + (*c - '0')));
    }
    QStringList engineLines(const QString &word)
    {
        QStringList lines;
        for (const QString &line : m_engine->output().split('\n')) {
            if (line.contains(word))
                lines << line;
        }
        return lines;
    }
    QVariant savedPreference(const char *key) const
    {
        return PropertyList::readDictionaryFile(m_temp.path("config/Qova/Preferences.plist")).value(key);
    }
    // The folder for all users as the administrator's helper makes it (its test build's folder is
    // fixed in the build tree): root's and the administrators' group's, setgid, 2775, in a local
    // domain folder every user can reach. The test's folder is made reachable too: other users
    // run programs of its bundle copy.
    void makeSharedFolder()
    {
        ASSERT_TRUE(QFile::setPermissions(m_temp.path(), kEveryoneReads));
        ASSERT_TRUE(ProgramForUser::readableByEveryone(m_bundle + "/Contents/MacOS/Qova"))
            << "the bundle copy is private: " << qPrintable(m_bundle);
        const group *admins = getgrnam(QOVA_SHARED_GROUP);
        ASSERT_TRUE(admins) << QOVA_SHARED_GROUP;
        m_adminGid = admins->gr_gid;
        QDir(m_domain).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(m_domain));
        ASSERT_TRUE(QFile::setPermissions(m_domain, kEveryoneReads));
        QProcess helper;
        QProcessEnvironment env;
        env.insert("PKEXEC_UID", "0");
        helper.setProcessEnvironment(env);
        helper.start(QStringLiteral(QOVA_AUTHORIZE_TEST), {"make-shared-folder"});
        ASSERT_TRUE(helper.waitForFinished(30000));
        ASSERT_EQ(helper.exitCode(), 0) << helper.readAllStandardError().constData();
        EXPECT_EQ(ownerOf(m_shared), (Owner {0, m_adminGid, 02775}));
    }
    // Another user's home (named name in the test's folder) with their preferences, and their own
    // session bus: the environment their programs run in, as the user uid with the one group gid.
    void startOtherUser(const QString &name, uint uid, uint gid, const QVariantMap &prefs, QProcessEnvironment *env)
    {
        const QString home = m_temp.path(name);
        ASSERT_TRUE(QDir().mkpath(home + "/config/Qova"));
        ASSERT_TRUE(PropertyList::writeFile(home + "/config/Qova/Preferences.plist", prefs));
        m_temp.writeFile(name + "/config/qova-defaults/Qova.conf", "[General]\ndebugTraceAppEng=true\n");
        ASSERT_TRUE(QDir().mkpath(home + "/run"));
        ASSERT_EQ(QProcess::execute("chown", {"-R", QStringLiteral("%1:%2").arg(uid).arg(gid), home}), 0);
        ASSERT_TRUE(QFile::setPermissions(
            home + "/run", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        *env = QProcessEnvironment::systemEnvironment();
        env->insert("HOME", home);
        env->insert("XDG_CONFIG_HOME", home + "/config");
        env->insert("XDG_RUNTIME_DIR", home + "/run");
        env->insert("QOVA_LOCAL_DOMAIN_DIR", m_domain);
        env->insert("QT_QPA_PLATFORM", "xcb");
        env->remove("DBUS_SESSION_BUS_ADDRESS");
        m_otherBus.setProcessEnvironment(*env);
        m_otherBus.start("setpriv", asUser(uid, gid, {"dbus-daemon", "--session", "--nofork", "--print-address=1"}));
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_otherBus.canReadLine(); }, 15000))
            << m_otherBus.readAllStandardError().constData();
        env->insert("DBUS_SESSION_BUS_ADDRESS", QString::fromUtf8(m_otherBus.readLine().trimmed()));
    }
    // On the General pane (its pane list has the focus), ticks "for all users": the title of the
    // window that comes in front then; empty when none does.
    QString tickAllUsers()
    {
        press(XK_Tab);
        press(XK_Tab);
        press(XK_space);
        QString title;
        (void)QTest::qWaitFor(
            [&] {
                title = activeWindowTitle();
                return !title.isEmpty() && title != "General";
            },
            15000);
        return title != "General" ? title : QString();
    }
    // Why the second user cannot take part, or nothing when they can: they must reach the
    // programs' libraries (the bundle's copy links them from the build) and the shared folder,
    // both in the build tree. A tree in a folder that only its owner may enter (a clone made
    // with mktemp -d, for instance) keeps every other user out, and then there is nothing to show.
    QString otherUserCannotReach() const
    {
        const QStringList paths {m_bundle + "/Contents/Frameworks/libQovaEngine.so", m_editorProgram, m_shared};
        for (const QString &path : paths) {
            QProcess probe;
            probe.start("setpriv",
                asUser(kOtherUser, kOtherUser,
                    {"sh", "-c", "test -r \"$1\" && { test ! -d \"$1\" || test -x \"$1\"; }", "sh", path}));
            if (!probe.waitForFinished(15000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
                return QStringLiteral("user %1 cannot reach %2: a folder on its way lets only its owner in")
                    .arg(kOtherUser)
                    .arg(path);
        }
        return {};
    }
    // Where the element is shown in the editor's window of that title, once it is.
    std::optional<QRect> shownIn(
        const QString &window, qova::AccessibleRole role, const QString &name, int timeoutMs = 15000)
    {
        std::optional<QRect> rect;
        (void)QTest::qWaitFor(
            [&] {
                rect = accessibleRect(m_editor.processId(), role, name, window);
                return rect.has_value();
            },
            timeoutMs);
        return rect;
    }

    static constexpr auto kEveryoneReads = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
        | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;
    static constexpr uint kOtherUser = 65534; // nobody
    const QString m_shared = QStringLiteral(QOVA_AUTHORIZE_SHARED);
    const QString m_domain = QFileInfo(m_shared).absolutePath();
    uint m_adminGid = 0;
    QProcess m_otherBus;
};

} // namespace

// OK with a new palette delay and the report shown after each line: the file holds both and the
// running engine says it took them. Then a delay typed and cancelled (Escape): nothing is written,
// and the next OK sends the kept value, so the engine never heard the cancelled one.
TEST_F(EditorPreferencesWithEngine, OKReachesTheRunningEngineAndCancelSendsNothing)
{
    writeEngineObjects(EngineObjects());
    startEngine();
    ASSERT_NO_FATAL_FAILURE(startEditor());
    const bool reportBefore = savedPreference("GEReportEachItem").toBool();

    ASSERT_TRUE(openPreferences()) << qPrintable(activeWindowTitle());
    saveScreenshot("preferences-general");
    // From the pane list, the fifth control of the general pane: the report check; then back.
    for (int i = 0; i < 5; ++i)
        press(XK_Tab);
    press(XK_space);
    for (int i = 0; i < 5; ++i)
        press(XK_Tab, false, true);
    ASSERT_TRUE(focusPaletteDelay());
    typeDelay("2.5");
    saveScreenshot("preferences-palettes");
    press(XK_Return);
    ASSERT_TRUE(waitForActiveWindow("Qova Editor")) << qPrintable(activeWindowTitle());
    ASSERT_TRUE(m_engine->waitForOutput("palettedelay: palettes deactivate after 2.5 s", 15000))
        << qPrintable(m_engine->output());
    ASSERT_TRUE(m_engine->waitForOutput(reportBefore ? "reporteachitem: NO" : "reporteachitem: YES", 15000));
    EXPECT_EQ(savedPreference("PAPaletteDeactivatedDelay").toDouble(), 2.5);
    EXPECT_EQ(savedPreference("GEReportEachItem").toBool(), !reportBefore);
    const qsizetype sent = engineLines("palettedelay:").size();

    // Typed, then cancelled.
    ASSERT_TRUE(openPreferences()) << qPrintable(activeWindowTitle());
    ASSERT_TRUE(focusPaletteDelay());
    typeDelay("7");
    press(XK_Escape);
    ASSERT_TRUE(waitForActiveWindow("Qova Editor")) << qPrintable(activeWindowTitle());
    EXPECT_EQ(savedPreference("PAPaletteDeactivatedDelay").toDouble(), 2.5);

    // OK without a change: the engine hears the kept delay, and never heard 7.
    ASSERT_TRUE(openPreferences()) << qPrintable(activeWindowTitle());
    press(XK_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return engineLines("palettedelay:").size() > sent; }, 15000));
    const QStringList lines = engineLines("palettedelay:");
    EXPECT_EQ(lines.size(), sent + 1) << qPrintable(lines.join('\n'));
    EXPECT_TRUE(lines.last().contains("after 2.5 s")) << qPrintable(lines.join('\n'));
    EXPECT_TRUE(lines.filter("after 7 s").isEmpty()) << qPrintable(lines.join('\n'));
    EXPECT_EQ(savedPreference("PAPaletteDeactivatedDelay").toDouble(), 2.5);
}

// The library's actions tab (Ctrl+L, then the next tab), every group opened, beside an open
// shortcut window; the action of another shortcut dragged onto the first row of the window's
// actions lands there, above it. Undo takes it out, Redo puts it back; OK and Save write it
// first in the shortcut's actions, and the library still holds it.
TEST_F(EditorPreferencesWithEngine, AnActionAndALauncherDraggedFromTheLibraryLandInAShortcutWindow)
{
    EngineObjects objects;
    // A hot key that only "other" uses.
    const quint32 hotKeyID
        = objects.launcher(0, {{"launcherkeycode", kCtrlAlt | VirtualKey::J}, {"launcherkeyrelease", false}});
    const QString hotKey = QStringLiteral("Ctrl+Alt+J (pressed)");
    objects.shortcut("holder", {EngineObjects::command("true"), EngineObjects::command("true")}, {});
    objects.shortcut("other", {EngineObjects::command("true")}, {{hotKeyID, true}}); // its action: "other 1"
    // Windows open at their size at once: one read while it zooms open would be moved and clicked
    // at a size and place it leaves.
    m_prefs.insert("GEDontAnimateWindow", true);
    writeEngineObjects(objects);
    startEngine();
    ASSERT_NO_FATAL_FAILURE(startEditor());
    const qint64 pid = m_editor.processId();
    const QString library = QStringLiteral("Library");

    ASSERT_TRUE(pressUntil(XK_l, true, [&] { return activeWindowTitle() == library; }))
        << qPrintable(activeWindowTitle());
    ASSERT_TRUE(moveWindow(library, QRect(10, 40, 400, 600)));
    press(XK_Tab, true);
    // A double click with Ctrl on the family's row opens every group.
    const std::optional<QRect> family = shownIn(library, qova::AccessibleRole::TreeItem, "Commands (3)");
    ASSERT_TRUE(family) << "no library row of the command family";
    keyboard.key(XK_Control_L, true);
    XTestPointer().doubleClick(family->center());
    QTest::qWait(200);
    keyboard.key(XK_Control_L, false);
    std::optional<QRect> dragged = shownIn(library, qova::AccessibleRole::TreeItem, "other 1");
    // On a loaded machine the Ctrl may reach the row after the clicks: the model's group is then
    // opened by a double click of its own.
    for (int attempt = 0; attempt < 3 && !dragged; ++attempt) {
        if (const auto model = accessibleRect(pid, qova::AccessibleRole::TreeItem, "Run a command (3)", library))
            XTestPointer().doubleClick(model->center());
        dragged = shownIn(library, qova::AccessibleRole::TreeItem, "other 1");
    }
    saveScreenshot("library-actions-tab");
    ASSERT_TRUE(dragged) << "no library row \"other 1\"";

    ASSERT_TRUE(clickInWindow("Qova Editor", windowGeometry("Qova Editor").width() - 40, 200));
    ASSERT_NO_FATAL_FAILURE(openFirstShortcut("holder"));
    const QString shortcut = QStringLiteral("Shortcut: holder");
    const QRect shortcutWindow = windowGeometry(shortcut);
    ASSERT_TRUE(moveWindow(shortcut, QRect(QPoint(440, 40), shortcutWindow.size())));
    const std::optional<QRect> firstRow = shownIn(shortcut, kCell, "holder 1");
    saveScreenshot("library-beside-shortcut");
    ASSERT_TRUE(firstRow) << "no row \"holder 1\" in the shortcut's actions";

    XTestPointer().drag(dragged->center(), firstRow->center());
    const auto landedAbove = [&] {
        const auto landed = accessibleRect(pid, kCell, "other 1", shortcut);
        const auto first = accessibleRect(pid, kCell, "holder 1", shortcut);
        return landed && first && landed->center().y() < first->center().y();
    };
    ASSERT_TRUE(QTest::qWaitFor(landedAbove, 15000)) << "the action did not land above the first row";
    saveScreenshot("library-action-dropped");
    EXPECT_TRUE(accessibleRect(pid, qova::AccessibleRole::TreeItem, "other 1", library)) << "left the library";

    // The drop leaves the library in front: a click on the empty part of the actions table.
    XTestPointer().click(firstRow->center() + QPoint(0, 150));
    ASSERT_TRUE(waitForActiveWindow(shortcut)) << qPrintable(activeWindowTitle());
    ASSERT_TRUE(pressUntil(XK_z, true, [&] { return !accessibleRect(pid, kCell, "other 1", shortcut); }))
        << "Undo left the dropped action";
    press(XK_z, true, true);
    ASSERT_TRUE(QTest::qWaitFor(landedAbove, 15000)) << "Redo did not put the action back above the first row";

    // The hot key, from the library's launchers onto the shortcut's (empty) launchers table.
    const std::optional<QRect> launchersTab = shownIn(library, kCell, "Launchers");
    ASSERT_TRUE(launchersTab) << "no Launchers tab in the library";
    XTestPointer().click(launchersTab->center());
    const std::optional<QRect> hotKeys = shownIn(library, qova::AccessibleRole::TreeItem, "Hot key (1)");
    ASSERT_TRUE(hotKeys) << "no library row of the hot keys";
    std::optional<QRect> launcher = accessibleRect(pid, qova::AccessibleRole::TreeItem, hotKey, library);
    // A double click opens the group; one that came while it was opening closes it again.
    for (int attempt = 0; attempt < 3 && !launcher; ++attempt) {
        XTestPointer().doubleClick(hotKeys->center());
        launcher = shownIn(library, qova::AccessibleRole::TreeItem, hotKey);
    }
    ASSERT_TRUE(launcher) << "no library row " << qPrintable(hotKey);
    const std::optional<QRect> launchersTable = shownIn(shortcut, qova::AccessibleRole::ItemView, "Launchers");
    ASSERT_TRUE(launchersTable) << "no launchers table in the shortcut's window";
    saveScreenshot("library-launchers-tab");
    XTestPointer().drag(launcher->center(), launchersTable->center());
    EXPECT_TRUE(QTest::qWaitFor([&] { return accessibleRect(pid, kCell, hotKey, shortcut).has_value(); }, 15000))
        << "the launcher did not land in the shortcut's launchers";
    saveScreenshot("library-launcher-dropped");
    EXPECT_TRUE(accessibleRect(pid, qova::AccessibleRole::TreeItem, hotKey, library)) << "left the library";

    // OK, Save: the shortcut runs the dropped action first.
    const std::optional<QRect> ok = shownIn(shortcut, qova::AccessibleRole::PushButton, "OK");
    ASSERT_TRUE(ok);
    XTestPointer().click(ok->center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return windowGeometry(shortcut).isEmpty(); }, 15000));
    ASSERT_TRUE(clickInWindow("Qova Editor", windowGeometry("Qova Editor").width() - 40, 200));
    ASSERT_TRUE(waitForActiveWindow("Qova Editor")) << qPrintable(activeWindowTitle());
    const QString folder = m_temp.path("config/Qova");
    // The IDs a saved shortcut refers to in one of its lists.
    const auto savedReferences = [&](const QString &name, const char *list, const char *key) {
        QList<quint32> ids;
        for (const QVariant &saved : savedArray(folder, "Shortcuts.plist", "shortcutsarray")) {
            if (saved.toMap().value("cutname").toString() != name)
                continue;
            for (const QVariant &reference : saved.toMap().value(QLatin1String(list)).toList())
                ids << reference.toMap().value(QLatin1String(key)).toUInt();
        }
        return ids;
    };
    const auto holderActions = [&] {
        return savedReferences("holder", "cutactions", "cutactionID");
    };
    const auto launchersOf = [&](const QString &name) {
        return savedReferences(name, "cutlaunchers", "cutlauncherID");
    };
    const auto listed = [](const QList<quint32> &ids) {
        return testing::PrintToString(std::vector<quint32>(ids.cbegin(), ids.cend()));
    };
    EXPECT_TRUE(pressUntil(XK_s, true,
        [&] {
            return holderActions() == QList<quint32> {3, 1, 2} && launchersOf("holder") == QList<quint32> {hotKeyID};
        }))
        << "actions " << listed(holderActions()) << ", launchers " << listed(launchersOf("holder"));
    EXPECT_EQ(launchersOf("other"), QList<quint32> {hotKeyID}) << "the shortcut that used the hot key lost it";
}

// Two Unix users share one hot key through the folder for all users. The administrator's helper
// makes the folder (root and the administrators' group, setgid, 2775). The first user (root here)
// ticks "for all users" in the preferences window, copies the objects in use there, and presses
// Restart the Engine and Quit: the restarted engine fires the hot key. Then a second user in the
// administrators' group starts their own engine (and session bus) on the same folder, with
// nothing but "for all users" in their own preferences: the same hot key fires, run as that user.
// Each press leaves a file owned by whoever ran the command. A user outside the group cannot
// write in the folder; one in it can.
TEST_F(EditorPreferencesWithEngine, AHotKeyKeptForAllUsersFiresForEachUserAfterTheirEngineRestarts)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "standing for a second user of the computer needs root";
    ASSERT_NO_FATAL_FAILURE(makeSharedFolder());
    if (const QString why = otherUserCannotReach(); !why.isEmpty())
        GTEST_SKIP() << qPrintable(why);

    // Who may write there: a user outside the group cannot, one in it can.
    const auto writes = [&](uint gid) {
        QProcess probe;
        probe.start("setpriv",
            asUser(kOtherUser, gid, {"sh", "-c", QStringLiteral(": > '%1/probe' && rm '%1/probe'").arg(m_shared)}));
        return probe.waitForFinished(15000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
    };
    EXPECT_FALSE(writes(kOtherUser)) << "a user outside the administrators' group wrote in the folder";
    EXPECT_TRUE(writes(m_adminGid)) << "a user in the administrators' group could not write in the folder";
    EXPECT_FALSE(QFileInfo::exists(m_shared + "/probe"));

    // Control-Option-J leaves a new file holding the number of the user who ran it.
    const QString fired = m_temp.path("fired");
    ASSERT_TRUE(QDir().mkpath(fired));
    ASSERT_EQ(::chmod(QFile::encodeName(fired).constData(), 01777), 0);
    EngineObjects objects;
    objects.launcher(0, {{"launcherkeycode", kCtrlAlt | VirtualKey::J}, {"launcherkeyrelease", false}}, 1);
    objects.shortcut("for everyone",
        {EngineObjects::command(QStringLiteral("f=$(mktemp '%1/by.XXXXXX') && id -u > \"$f\"").arg(fired))},
        {{1, true}});
    writeEngineObjects(objects);
    const auto firedBy = [&](uint uid) {
        qsizetype count = 0;
        for (const QFileInfo &file : QDir(fired).entryInfoList(QDir::Files)) {
            QFile text(file.filePath());
            if (ownerOf(file.filePath()).uid == uid && text.open(QIODevice::ReadOnly)
                && text.readAll().trimmed() == QByteArray::number(uid))
                ++count;
        }
        return count;
    };
    // Pressed again while a new engine is still arming its hot keys.
    const auto hotKeyFiresFor = [&](uint uid) {
        const qsizetype before = firedBy(uid);
        for (int attempt = 0; attempt < 5; ++attempt) {
            keyboard.combo(XK_j);
            if (QTest::qWaitFor([&] { return firedBy(uid) > before; }, 5000))
                return true;
        }
        return false;
    };

    const QMap<QString, QString> local {{"QOVA_LOCAL_DOMAIN_DIR", m_domain}};
    m_editorLogFile = m_temp.path("editor.log");
    startEngine(local);
    ASSERT_NO_FATAL_FAILURE(startEditor({}, local));
    ASSERT_TRUE(hotKeyFiresFor(0)) << "the hot key of the user's own objects";

    // For all users: the folder is empty, so the copy question comes; Return copies the objects
    // in use.
    ASSERT_TRUE(openPreferences()) << qPrintable(activeWindowTitle());
    const QString question = tickAllUsers();
    ASSERT_FALSE(question.isEmpty()) << "no window came";
    saveScreenshot("all-users-copy-question");
    ASSERT_TRUE(answerWindow(question, XK_Return)) << qPrintable(question);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(m_shared + "/Shortcuts.plist"); }, 10000));
    EXPECT_EQ(savedArray(m_shared, "Shortcuts.plist", "shortcutsarray").value(0).toMap().value("cutname").toString(),
        "for everyone");
    // Made in the group's folder: the group's, and readable by every user.
    const Owner copied = ownerOf(m_shared + "/Shortcuts.plist");
    EXPECT_EQ(copied.gid, m_adminGid) << copied;
    EXPECT_EQ(copied.mode & 0444, 0444u) << copied;

    // Restart the Engine and Quit: the choice is saved, a new engine reads the shared objects,
    // and the editor quits.
    auto *bus = QDBusConnection::sessionBus().interface();
    const QString restartName = QStringLiteral("Restart the Engine and Quit");
    // The editor may be busy a while first, copying the objects and syncing them on a loaded disk.
    std::optional<QRect> restart = shownIn("General", qova::AccessibleRole::PushButton, restartName, 40000);
    // On a loaded machine a second Return meant for the question may have reached the window
    // under it (OK): it is opened again, the choice now saved.
    if (!restart && windowGeometry("General").isEmpty()) {
        ASSERT_TRUE(savedPreference("GEAllUsers").toBool());
        ASSERT_TRUE(openPreferences()) << qPrintable(activeWindowTitle());
        restart = shownIn("General", qova::AccessibleRole::PushButton, restartName);
    }
    ASSERT_TRUE(restart);
    saveScreenshot("all-users-before-restart");
    XTestPointer().click(restart->center());
    ASSERT_TRUE(m_engine->waitForExit(30000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return bus->servicePid(kEngineName).value() > 0; }, 30000));
    m_restartedEngine = bus->servicePid(kEngineName).value();
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_editor.state() == QProcess::NotRunning; }, 30000))
        << "the editor did not quit";
    EXPECT_TRUE(savedPreference("GEAllUsers").toBool());
    EXPECT_TRUE(hotKeyFiresFor(0)) << "the first user's restarted engine";
    EXPECT_TRUE(editorLog().contains("beginPath " + m_shared)) << qPrintable(editorLog());

    // Only one engine can hold the hot key at a time: the first user's ends.
    ::kill(pid_t(m_restartedEngine), SIGTERM);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !bus->isServiceRegistered(kEngineName).value(); }, 30000));
    m_restartedEngine = 0;

    // The second user: their own home, preferences holding "for all users", and session bus.
    QVariantMap prefs = m_prefs;
    prefs.insert("GEAllUsers", true);
    QProcessEnvironment env;
    ASSERT_NO_FATAL_FAILURE(startOtherUser("second user", kOtherUser, m_adminGid, prefs, &env));
    ChildProcess second("setpriv", asUser(kOtherUser, m_adminGid, {m_bundle + "/Contents/MacOS/Qova"}), env);
    const auto stopSecond = qScopeGuard([&] {
        second.process().terminate();
        second.waitForExit(30000);
        if (HasFailure())
            std::cerr << "second user's engine:\n" << qPrintable(second.output()) << std::endl;
    });
    ASSERT_TRUE(second.waitForOutput("QVAppl finishLaunching done", 30000)) << qPrintable(second.output());
    EXPECT_TRUE(second.output().contains("beginPath " + m_shared)) << qPrintable(second.output());
    EXPECT_TRUE(hotKeyFiresFor(kOtherUser)) << "the second user's engine";
}

// A user outside the administrators' group ticks "for all users" while the folder is there and
// empty: they may not write in it, so the editor tells them (one alert, no copy question), the
// check goes back, OK keeps their objects their own, and nothing reaches the folder.
TEST_F(EditorPreferencesWithEngine, AUserOutsideTheGroupIsToldTheyCannotKeepObjectsForAllUsers)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "standing for another user of the computer needs root";
    ASSERT_NO_FATAL_FAILURE(makeSharedFolder());
    if (const QString why = otherUserCannotReach(); !why.isEmpty())
        GTEST_SKIP() << qPrintable(why);
    // Without the palette delay, which OK writes: the sign that OK was taken.
    QVariantMap prefs = m_prefs;
    prefs.remove("PAPaletteDeactivatedDelay");
    QProcessEnvironment env;
    ASSERT_NO_FATAL_FAILURE(startOtherUser("outsider", kOtherUser, kOtherUser, prefs, &env));
    ChildProcess editor("setpriv", asUser(kOtherUser, kOtherUser, {m_editorProgram}), env);
    const auto stopEditor = qScopeGuard([&] {
        editor.process().kill();
        editor.waitForExit(10000);
        if (HasFailure())
            std::cerr << "the outsider's editor:\n" << qPrintable(editor.output()) << std::endl;
    });
    ASSERT_TRUE(
        QTest::qWaitFor([] { return activeWindowTitle() == "Qova Editor" && keyboardFocusIn("Qova Editor"); }, 30000))
        << qPrintable(activeWindowTitle());
    ASSERT_TRUE(pressUntil(XK_comma, true, [] { return activeWindowTitle() == "General"; }))
        << qPrintable(activeWindowTitle());
    const QString alert = tickAllUsers();
    ASSERT_FALSE(alert.isEmpty()) << "no window came";
    saveScreenshot("all-users-not-in-the-group");
    EXPECT_EQ(alert, "Objects for All Users") << "not the alert that the folder is not theirs";
    ASSERT_TRUE(answerWindow(alert, XK_Return)) << qPrintable(alert);
    // No second alert: the pane comes back (or has gone, when a second Return meant for the alert
    // reached its OK on a loaded machine).
    ASSERT_TRUE(
        QTest::qWaitFor([] { return activeWindowTitle() == "General" || windowGeometry("General").isEmpty(); }, 15000))
        << "a second alert: " << qPrintable(activeWindowTitle());
    EXPECT_TRUE(editor.output().contains("make-shared-folder")) << "the editor did not look for a way to write there";

    // OK: the check went back, so the user's own objects stay in use.
    if (activeWindowTitle() == "General")
        press(XK_Return);
    const QString saved = m_temp.path("outsider/config/Qova/Preferences.plist");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return PropertyList::readDictionaryFile(saved).contains("PAPaletteDeactivatedDelay"); }, 15000));
    EXPECT_FALSE(PropertyList::readDictionaryFile(saved).value("GEAllUsers").toBool());
    EXPECT_TRUE(QDir(m_shared).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
}
