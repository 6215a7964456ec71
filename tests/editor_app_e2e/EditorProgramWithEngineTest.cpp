// The editor program and the real engine, both from one copy of the bundle, on a private X server
// (with openbox) and bus, driven only by XTest keys as a user would: an exchange file opened with
// the editor, then Save, arms the engine's hot key; Test from the list runs the shortcut in the
// engine; the engine's report lines reach the report window; Clear empties the window and
// "Report.plist"; Stop Shortcuts ends a run; Restart Engine gives the engine's name a new owner.
// Screenshots from the X server go to the test output.
#include "EditorProgramWithEngine.h"

#include <QDateTime>
#include <QStandardPaths>

#include <optional>

namespace {

// What the editor's windows show on the accessibility bus, for a test that drives them by keys:
// the control that has the keyboard, and the menus' items.
class EditorTree
{
public:
    explicit EditorTree(qint64 pid)
        : m_pid(pid)
    {
        // Each case has its own session bus: a connection kept from an earlier case would ask
        // a bus that is gone.
        qova::Accessibility::install(nullptr);
    }
    // The shown window of the program titled title; null when none is.
    qova::AccessibleRef window(const QString &title) const
    {
        for (const qova::AccessibleApplication &app : a11y().applications()) {
            if (app.pid != m_pid)
                continue;
            for (const qova::AccessibleRef &shown : a11y().children(app.ref)) {
                if (a11y().name(shown) == title && a11y().states(shown).has(qova::AccessibleState::Showing))
                    return shown;
            }
        }
        return {};
    }
    // The name of the element of that window that has the keyboard, with whether it is a text of
    // several lines (which takes Tab as a character).
    std::pair<QString, bool> focused(const QString &title) const
    {
        const qova::AccessibleRef in = window(title);
        if (in.isNull())
            return {};
        for (const qova::AccessibleRef &element : a11y().descendants(in)) {
            const qova::AccessibleStates states = a11y().states(element);
            if (states.has(qova::AccessibleState::Focused))
                return {a11y().name(element), states.has(qova::AccessibleState::MultiLine)};
        }
        return {};
    }
    // Presses Tab (tab()) until the control named control of the window has the keyboard, never
    // from a text of several lines (Tab would go into it). Empty when it has it, else the names
    // that had the keyboard on the way.
    QString tabTo(const QString &title, const QString &control, const std::function<void()> &tab) const
    {
        QStringList passed;
        // A loaded bus may leave a question unanswered: asked again, no key meanwhile.
        for (int tabs = 0, unanswered = 0; tabs < 30 && unanswered < 40;) {
            const auto [name, multiLine] = focused(title);
            if (name == control)
                return {};
            if (name.isEmpty()) {
                ++unanswered;
                QTest::qWait(250);
                continue;
            }
            passed << name;
            if (multiLine)
                break;
            tab();
            ++tabs;
        }
        return passed.isEmpty() ? QStringLiteral("(no answer)") : passed.join(QStringLiteral(" | "));
    }
    // File > New Shortcut of the main window: each family's title with its models' titles, in
    // the menu's order.
    QList<std::pair<QString, QStringList>> newShortcutFamilies() const
    {
        const qova::AccessibleRef main = window(QStringLiteral("Qova Editor"));
        if (main.isNull())
            return {};
        for (const qova::AccessibleRef &element : a11y().descendants(main)) {
            if (a11y().role(element) == qova::AccessibleRole::MenuItem
                && a11y().name(element) == QStringLiteral("New Shortcut")) {
                QList<std::pair<QString, QStringList>> families;
                collect(element, families);
                return families;
            }
        }
        return {};
    }

private:
    static qova::Accessibility &a11y() { return *qova::Accessibility::current(); }
    // Menu items with a submenu are families, the items of their submenus its models.
    static void collect(const qova::AccessibleRef &item, QList<std::pair<QString, QStringList>> &families)
    {
        for (const qova::AccessibleRef &child : a11y().children(item)) {
            if (a11y().role(child) != qova::AccessibleRole::MenuItem) {
                collect(child, families);
                continue;
            }
            QList<qova::AccessibleRef> below = a11y().children(child);
            if (below.isEmpty()) {
                if (!families.isEmpty())
                    families.last().second << a11y().name(child);
                continue;
            }
            families.append({a11y().name(child), {}});
            collect(child, families);
        }
    }

    qint64 m_pid;
};

// How an action's value is changed in its view, once the control has the keyboard.
enum class Edit { Type, NextItem, Toggle, Key };

struct FamilyCase
{
    const char *model; // the model's item in the "+" menu
    const char *actionClass; // the class of the action it makes
    // The control of the view that is changed, by its name on the accessibility bus: a pop-up
    // menu is named by the item it shows.
    const char *control;
    Edit edit;
    const char *typed; // text typed (Type, and a search in a pop-up for NextItem)
    const char *key; // the data's key that holds the change
    const char *saved; // its value as saved, as text
};

} // namespace

// The program's action windows, driven by keys with what the accessibility bus says. Its case
// runs first: the bus stops answering the test after the program's other cases.
class ActionWindows : public EditorProgramWithEngine
{
protected:
    // OK of the active action window, from its name field (a click there also ends a key
    // field's recording and leaves a text of several lines): Shift+Tab until OK has the
    // keyboard, Space. The title follows a name that the change renewed when it was left.
    void okFromNameField(const EditorTree &tree)
    {
        QString passed;
        for (int attempt = 0; attempt < 3; ++attempt) {
            QString title = activeWindowTitle();
            ASSERT_TRUE(title.startsWith("Action: ")) << qPrintable(title);
            ASSERT_TRUE(clickInWindow(title, windowWidth(title) / 2, 22)) << qPrintable(title);
            QTest::qWait(300);
            title = activeWindowTitle();
            passed = tree.tabTo(title, QStringLiteral("OK"), [&] { press(XK_Tab, false, true); });
            if (passed.isEmpty())
                break;
        }
        ASSERT_TRUE(passed.isEmpty()) << qPrintable(passed);
        press(XK_space);
    }
};

// For every family with a view, an action made from the shortcut window's "+" menu in the
// shipped editor, opened in its own window (the view shows), changed there by keys, OK, OK and
// Save: "Actions.plist" holds an action of that class with the value. File > New Shortcut lists
// the families by name with the same models. A second Save with nothing changed writes the
// objects files byte for byte as the first one.
TEST_F(ActionWindows, ActionsMadeFromThePlusMenuOfEveryFamilyAreSavedWithTheirValues)
{
    const FamilyCase cases[] = {
        {"Run a command", "CommandShortcut", "Command", Edit::Type, "echo made", "Source", "echo made"},
        {"Pause", "PauseShortcut", "Delay in seconds", Edit::Type, "2", "Seconds", "2"},
        {"Show a message", "MessageShortcut", "Message", Edit::Type, "Proceed?", "Message1", "Proceed?"},
        {"Reload Shortcuts", "QovaShortcut", "Reload Shortcuts", Edit::NextItem, "", "Action", "8"},
        {"Show Ondrel", "OndrelShortcut", "Show Ondrel", Edit::NextItem, "", "Action", "6"},
        {"Quit the Front Application", "ApplicationShortcut", "Force quit", Edit::Toggle, "", "Force", "true"},
        {"Menu of the Selection", "FolderShortcut", "Menu depth", Edit::Type, "3", "Depth", "3"},
        {"Set the Front Window", "FinderWindowShortcut", "As the file manager shows it", Edit::NextItem, "", "ViewType",
            "4"},
        {"Open an address", "URLShortcut", "Address", Edit::Type, "https://example.org/made", "Address",
            "https://example.org/made"},
        {"Restart", "SystemShortcut", "Restart", Edit::NextItem, "", "Action", "2"},
        {"Open a settings panel", "PreferenceShortcut", "No panel chosen", Edit::NextItem, "Qova", "Name",
            "qova-test-panel.desktop"},
        {"Run a script text", "AppleScriptShortcut", "Script", Edit::Type, "say made", "Source", "say made"},
        {"Volume", "SoundShortcut", "Volume", Edit::NextItem, "", "Action", "10"},
        {"Default printer", "PrintShortcut", "Printer", Edit::Type, "Lab", "Printer", "Lab"},
        {"Copy a text", "ClipboardShortcut", "Text", Edit::Type, "copied", "Text", "copied"},
        {"Type a text", "KeyboardShortcut", "Text to type", Edit::Type, "typed", "Text", "typed"},
        {"Press a key", "KeyShortcut", "Key", Edit::Key, "", "Keycode", "12"},
    };

    // A settings panel of the user's own, and printers named for the printing view.
    const QString panels = m_temp.path("data/applications");
    ASSERT_TRUE(QDir().mkpath(panels));
    QFile panel(panels + "/qova-test-panel.desktop");
    ASSERT_TRUE(panel.open(QIODevice::WriteOnly));
    panel.write("[Desktop Entry]\nType=Application\nName=Qova Test Panel\nExec=true\nCategories=Settings;\n");
    panel.close();
    ScopedEnv data("XDG_DATA_HOME", m_temp.path("data").toUtf8());
    ScopedEnv printers("QOVA_PRINTER_NAMES", "Office,Lab");

    EngineObjects objects;
    objects.shortcut("families", {}, {}, {0}, 1);
    writeEngineObjects(objects);
    startEngine();
    ASSERT_NO_FATAL_FAILURE(startEditor());
    const EditorTree tree(m_editor.processId());

    // File > New Shortcut: the families by name, and where each model is among all of them (the
    // "+" menu lists the same models in the same order, each family under a heading).
    QList<std::pair<QString, QStringList>> families;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !(families = tree.newShortcutFamilies()).isEmpty(); }, 15000));
    QStringList models;
    for (qsizetype i = 0; i < families.size(); ++i) {
        if (i > 0) {
            EXPECT_LE(QString::compare(families.at(i - 1).first, families.at(i).first, Qt::CaseInsensitive), 0)
                << qPrintable(families.at(i - 1).first) << " before " << qPrintable(families.at(i).first);
        }
        models << families.at(i).second;
    }
    for (const FamilyCase &c : cases)
        ASSERT_EQ(models.count(QString::fromUtf8(c.model)), 1) << c.model << " in " << qPrintable(models.join(", "));

    ASSERT_NO_FATAL_FAILURE(openFirstShortcut("families"));
    const QString shortcutTitle = QStringLiteral("Shortcut: families");
    // The pointer out of the way of the menus, which would take the item under it.
    {
        Display *display = XOpenDisplay(nullptr);
        ASSERT_TRUE(display);
        XTestFakeMotionEvent(display, -1, 0, 0, CurrentTime);
        XSync(display, False);
        XCloseDisplay(display);
    }
    for (const FamilyCase &c : cases) {
        SCOPED_TRACE(c.actionClass);
        ASSERT_TRUE(waitForActiveWindow(shortcutTitle)) << qPrintable(activeWindowTitle());
        // The actions (Alt+A), their "+" button (Tab), its menu (Space); Down to the model (the
        // headings are passed over), Return: the action is added after the selected, last, row.
        pressWithAlt(XK_a);
        press(XK_Tab);
        ASSERT_TRUE(pressUntil(XK_space, false, popupMenuShown));
        for (qsizetype i = 0; i <= models.indexOf(QString::fromUtf8(c.model)); ++i)
            press(XK_Down);
        press(XK_Return);
        ASSERT_TRUE(QTest::qWaitFor([] { return !popupMenuShown(); }, 5000));
        // Its row (the last, Ctrl+End), the menu key's Edit: its own window.
        pressWithAlt(XK_a);
        press(XK_End, true);
        ASSERT_TRUE(pressUntil(XK_Menu, false, popupMenuShown));
        press(XK_Down);
        press(XK_Return);
        ASSERT_TRUE(QTest::qWaitFor([] { return activeWindowTitle().startsWith("Action: "); }, 20000))
            << qPrintable(activeWindowTitle());
        const QString title = activeWindowTitle();
        QTest::qWait(1000);

        // Tab from the name field to the control.
        const QString passed = tree.tabTo(title, QString::fromUtf8(c.control), [&] { press(XK_Tab); });
        if (!passed.isEmpty())
            saveScreenshot(QStringLiteral("new-%1-not-reached").arg(QString::fromUtf8(c.actionClass)));
        ASSERT_TRUE(passed.isEmpty()) << c.control << " never had the keyboard; " << qPrintable(passed);
        switch (c.edit) {
        case Edit::Type:
            press(XK_a, true);
            ASSERT_NO_FATAL_FAILURE(typeText(QString::fromUtf8(c.typed)));
            break;
        case Edit::NextItem:
            if (*c.typed)
                ASSERT_NO_FATAL_FAILURE(typeText(QString::fromUtf8(c.typed)));
            else
                press(XK_Down);
            break;
        case Edit::Toggle:
            press(XK_space);
            break;
        case Edit::Key:
            press(XK_q);
            break;
        }
        QTest::qWait(300);
        saveScreenshot(QStringLiteral("new-%1").arg(QString::fromUtf8(c.actionClass)));
        ASSERT_NO_FATAL_FAILURE(okFromNameField(tree));
        ASSERT_TRUE(waitForActiveWindow(shortcutTitle)) << qPrintable(activeWindowTitle());
    }
    saveScreenshot("every-family-shortcut-window");
    pressWithAlt(XK_o);
    ASSERT_TRUE(waitForActiveWindow("Qova Editor")) << qPrintable(activeWindowTitle());
    const auto reloads = [&] {
        return m_engine->output().count("updateobjects: objects reloaded");
    };
    ASSERT_TRUE(pressUntil(XK_s, true, [&] { return reloads() >= 1; }));

    const QString folder = m_temp.path("config/Qova");
    QHash<QString, QVariantMap> saved;
    for (const QVariant &action : savedArray(folder, "Actions.plist", "actionsarray"))
        saved.insert(action.toMap().value("actionclass").toString(), action.toMap().value("actiondata").toMap());
    for (const FamilyCase &c : cases) {
        ASSERT_TRUE(saved.contains(c.actionClass)) << c.actionClass;
        EXPECT_EQ(saved.value(c.actionClass).value(c.key).toString(), QString::fromUtf8(c.saved))
            << c.actionClass << " " << c.key;
    }
    EXPECT_EQ(saved.value("KeyShortcut").value("String").toString(), "q");
    EXPECT_EQ(savedArray(folder, "Shortcuts.plist", "shortcutsarray")
                  .constFirst()
                  .toMap()
                  .value("cutactions")
                  .toList()
                  .size(),
        qsizetype(std::size(cases)));

    // The engine says once that it runs some of these families not: answered, then a second
    // Save with nothing changed writes the same bytes.
    const QString missing = QStringLiteral("A plug-in is missing");
    if (QTest::qWaitFor([&] { return windowShown(missing); }, 10000))
        ASSERT_TRUE(answerWindow(missing, XK_Return));
    const auto files = [&] {
        QByteArray all;
        for (const char *name : {"Actions.plist", "Shortcuts.plist", "Launchers.plist", "Contexts.plist"}) {
            QFile file(folder + "/" + name);
            all += file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("missing ") + name;
        }
        return all;
    };
    const QByteArray first = files();
    const qsizetype firstReloads = reloads();
    activateWindowTitled("Qova Editor");
    ASSERT_TRUE(waitForActiveWindow("Qova Editor")) << qPrintable(activeWindowTitle());
    ASSERT_TRUE(pressUntil(XK_s, true, [&] { return reloads() > firstReloads; }));
    EXPECT_EQ(files(), first);
}

TEST_F(EditorProgramWithEngine, ImportedShortcutFiresAfterSaveRunsOnTestAndReports)
{
    writeEngineObjects(EngineObjects());
    startEngine();

    // The exchange file: Control-Alt-J runs a command that leaves a mark and then fails, and
    // the shortcut reports a failing action.
    EngineObjects imported;
    imported.launcher(0, {{"launcherkeycode", kCtrlAlt | VirtualKey::J}, {"launcherkeyrelease", false}}, 1);
    imported.shortcut("imported hot key",
        {EngineObjects::command(EngineObjects::markCommand("fired", m_marks) + QStringLiteral("; exit 3"))},
        {{1, true}}, {0}, 0, 5.0, 1);
    ASSERT_NO_FATAL_FAILURE(startEditor({exchangeFile(imported)}));

    // Nothing fires before the objects are saved; Save makes the engine reload them.
    keyboard.combo(XK_j);
    QTest::qWait(1000);
    EXPECT_TRUE(marks().isEmpty());
    ASSERT_TRUE(pressUntil(XK_s, true, [&] { return m_engine->output().contains("updateobjects: objects reloaded"); }));
    keyboard.combo(XK_j);
    ASSERT_TRUE(waitForMark("fired"));
    // Only the press after Save ran it, however late a run of the first press would have come.
    EXPECT_EQ(marks().count("fired"), 1) << qPrintable(marks().join(' '));

    // Test from the list (Ctrl+A selects the shortcut, Ctrl+T tests it): the engine runs it.
    press(XK_a, true);
    ASSERT_TRUE(pressUntil(XK_t, true, [&] { return marks().count("fired") >= 2; })) << qPrintable(activeWindowTitle());
    const qsizetype runs = marks().count("fired");

    // The failing action's report line reaches the file and the report window.
    ASSERT_TRUE(QTest::qWaitFor([&] { return reportFileText().contains("imported hot key"); }, 15000));
    ASSERT_TRUE(pressUntil(XK_r, true, [] { return activeWindowTitle() == "Report"; }))
        << qPrintable(activeWindowTitle());
    QString shown;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            shown = copiedReportText();
            return shown.contains("imported hot key");
        },
        15000))
        << qPrintable(shown);
    saveScreenshot("report-window-with-a-line");

    // Clear (Tab to the button, Space): the window and the engine's file are emptied. Tab goes back
    // and forth between the text and the button, so a lost key only takes another round.
    bool cleared = false;
    for (int attempt = 0; attempt < 6 && !cleared; ++attempt) {
        press(XK_Tab);
        press(XK_space);
        cleared = QTest::qWaitFor([&] { return m_engine->output().contains("cleanreport: report emptied"); }, 3000);
    }
    ASSERT_TRUE(cleared);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !reportFileText().contains("imported hot key"); }, 15000))
        << qPrintable(reportFileText());

    // The next run's line is then the only one in the window.
    keyboard.combo(XK_j);
    ASSERT_TRUE(waitForMark("fired", runs + 1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return reportFileText().contains("imported hot key"); }, 15000));
    press(XK_Tab, false, true);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            shown = copiedReportText();
            return shown.contains("imported hot key");
        },
        15000))
        << qPrintable(shown);
    EXPECT_EQ(shown.split('\n', Qt::SkipEmptyParts).size(), 1) << qPrintable(shown);
}

TEST_F(EditorProgramWithEngine, StopShortcutsEndsARunAndRestartGivesTheEngineANewOwner)
{
    // Control-Alt-K: a long first step, then a second one that a stopped run never reaches.
    EngineObjects objects;
    objects.launcher(0, {{"launcherkeycode", kCtrlAlt | VirtualKey::K}, {"launcherkeyrelease", false}}, 1);
    objects.shortcut("long run",
        {EngineObjects::command(
             EngineObjects::markCommand("started", m_marks) + "; " + EngineObjects::markCommand("slept", m_marks, 6)),
            EngineObjects::command(EngineObjects::markCommand("finished", m_marks))},
        {{1, true}}, {0}, 0, 60.0);
    writeEngineObjects(objects);
    startEngine();
    ASSERT_NO_FATAL_FAILURE(startEditor());

    keyboard.combo(XK_k);
    ASSERT_TRUE(waitForMark("started"));
    press(XK_period, true);
    // Well past the first step's end: its command was ended and the second step never ran.
    QTest::qWait(10000);
    EXPECT_EQ(marks().count("slept"), 0) << qPrintable(marks().join(' '));
    EXPECT_EQ(marks().count("finished"), 0) << qPrintable(marks().join(' '));
    // A run that is not stopped goes to its end.
    keyboard.combo(XK_k);
    ASSERT_TRUE(waitForMark("started", 2));
    ASSERT_TRUE(waitForMark("finished", 1, 30000));
    // The stopped run would have ended long before this one: it left nothing, however slow.
    EXPECT_EQ(marks().count("slept"), 1) << qPrintable(marks().join(' '));
    EXPECT_EQ(marks().count("finished"), 1) << qPrintable(marks().join(' '));

    // Restart Engine, from the Engine menu by its keys: a new engine owns the name and has read
    // the objects (its hot key fires). The editor holds a change not yet saved (the shortcut
    // deleted from the list) and stays open with it: only the engine restarts.
    auto *bus = QDBusConnection::sessionBus().interface();
    const QString firstOwner = bus->serviceOwner(kEngineName).value();
    ASSERT_FALSE(firstOwner.isEmpty());
    ASSERT_TRUE(waitForActiveWindow("Qova Editor")) << qPrintable(activeWindowTitle());
    selectFirstRow();
    press(XK_a, true);
    press(XK_BackSpace, true);
    // A key pressed before the editor has taken the focus opens nothing: again until it shows.
    bool menuShown = false;
    for (int attempt = 0; attempt < 5 && !menuShown; ++attempt) {
        keyboard.key(XK_Alt_L, true);
        keyboard.key(XK_n, true);
        keyboard.key(XK_n, false);
        keyboard.key(XK_Alt_L, false);
        menuShown = QTest::qWaitFor(popupMenuShown, 3000);
    }
    ASSERT_TRUE(menuShown);
    saveScreenshot("engine-menu");
    for (int i = 0; i < 3; ++i)
        press(XK_Down);
    press(XK_Return);
    ASSERT_TRUE(m_engine->waitForExit(30000));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const QString owner = bus->serviceOwner(kEngineName).value();
            return !owner.isEmpty() && owner != firstOwner;
        },
        30000));
    m_restartedEngine = bus->servicePid(kEngineName).value();
    EXPECT_GT(m_restartedEngine, 0u);
    // Pressed again while the new engine is still arming its hot keys.
    const qsizetype before = marks().count("started");
    bool restartedFires = false;
    for (int attempt = 0; attempt < 5 && !restartedFires; ++attempt) {
        keyboard.combo(XK_k);
        restartedFires = QTest::qWaitFor([&] { return marks().count("started") > before; }, 5000);
    }
    EXPECT_TRUE(restartedFires);

    // No quit question, the editor still runs and its Save writes the change it kept.
    saveScreenshot("editor-after-restart");
    EXPECT_FALSE(windowShown("Save your changes"));
    ASSERT_EQ(m_editor.state(), QProcess::Running);
    ASSERT_TRUE(waitForActiveWindow("Qova Editor")) << qPrintable(activeWindowTitle());
    const QString shortcuts = m_temp.path("config/Qova/Shortcuts.plist");
    ASSERT_TRUE(pressUntil(XK_s, true,
        [&] { return PropertyList::readDictionaryFile(shortcuts).value("shortcutsarray").toList().isEmpty(); }));
    EXPECT_EQ(m_editor.state(), QProcess::Running);
}

// A shortcut's window in the program, by XTest keys only: Return in the list opens it; its two
// command actions are reordered (cut and paste) and the run panel sets 3 runs; Test runs that
// unsaved version; Cancel, and the saved hot key still runs the old order; edited again, OK and
// Save, the hot key runs the new one.
TEST_F(EditorProgramWithEngine, ShortcutWindowTestsTheUnsavedVersionAndOKAndSaveArmTheNewOne)
{
    EngineObjects objects;
    objects.launcher(0, {{"launcherkeycode", kCtrlAlt | VirtualKey::J}, {"launcherkeyrelease", false}}, 1);
    objects.shortcut("ordered",
        {EngineObjects::command(EngineObjects::markCommand("first", m_marks)),
            EngineObjects::command(EngineObjects::markCommand("second", m_marks))},
        {{1, true}}, {0}, 1);
    writeEngineObjects(objects);
    startEngine();
    ASSERT_NO_FATAL_FAILURE(startEditor());
    const auto hotKeyRuns = [&](const QStringList &expected) {
        QFile::remove(m_marks);
        keyboard.combo(XK_j);
        (void)QTest::qWaitFor([&] { return marks().size() >= expected.size(); }, 15000);
        // Nothing more comes after the expected marks.
        QTest::qWait(500);
        return marks() == expected;
    };
    // From the list's row to the window's actions, cut the first and paste it after the other.
    const auto openAndReorder = [&](bool selectTheRow) {
        ASSERT_TRUE(waitForActiveWindow("Qova Editor")) << qPrintable(activeWindowTitle());
        // The list comes before the search field (Ctrl+F); Ctrl+Space selects its row (the row
        // stays selected after the window closes).
        press(XK_f, true);
        press(XK_Tab, false, true);
        if (selectTheRow)
            press(XK_space, true);
        press(XK_Return);
        ASSERT_TRUE(waitForActiveWindow("Shortcut: ordered")) << qPrintable(activeWindowTitle());
        // The actions table by its label's letter (Alt+A); its first row, cut, pasted after the other.
        pressWithAlt(XK_a);
        press(XK_space, true);
        press(XK_x, true);
        press(XK_v, true);
    };
    ASSERT_TRUE(hotKeyRuns({"first", "second"})) << qPrintable(marks().join(','));

    ASSERT_NO_FATAL_FAILURE(openAndReorder(true));
    // The run panel by its button's letter (Alt+R): three runs, OK.
    pressWithAlt(XK_r);
    ASSERT_TRUE(waitForActiveWindow("Run Parameters")) << qPrintable(activeWindowTitle());
    press(XK_Tab);
    press(XK_a, true);
    press(XK_3);
    saveScreenshot("shortcut-run-panel");
    press(XK_Return);
    ASSERT_TRUE(waitForActiveWindow("Shortcut: ordered")) << qPrintable(activeWindowTitle());
    saveScreenshot("shortcut-window");
    // Test (Alt+T): the engine runs the window's order three times, nothing is saved.
    QFile::remove(m_marks);
    pressWithAlt(XK_t);
    EXPECT_TRUE(QTest::qWaitFor([&] { return marks().size() >= 6; }, 20000)) << qPrintable(marks().join(','));
    // Nothing more comes after the six marks.
    QTest::qWait(500);
    EXPECT_EQ(marks(), (QStringList {"second", "first", "second", "first", "second", "first"}));

    // Cancel (Alt+C): the saved shortcut is unchanged.
    pressWithAlt(XK_c);
    EXPECT_TRUE(hotKeyRuns({"first", "second"})) << qPrintable(marks().join(','));

    // Again, then OK (Alt+O) and Save (Ctrl+S): the engine reloads and the hot key runs the new order.
    ASSERT_NO_FATAL_FAILURE(openAndReorder(false));
    pressWithAlt(XK_o);
    ASSERT_TRUE(waitForActiveWindow("Qova Editor")) << qPrintable(activeWindowTitle());
    press(XK_s, true);
    ASSERT_TRUE(m_engine->waitForOutput("QVAppl updateobjects: objects reloaded", 15000));
    EXPECT_TRUE(hotKeyRuns({"second", "first"})) << qPrintable(marks().join(','));
}

// Thirty shortcuts in three contexts: the outline shows the user's contexts at start with the
// universal context selected (the state saved by Save says so), and no alert comes first. A
// shortcut with a hot key and an action of its own, deleted from the list and brought back by
// Undo, is saved whole: the engine fires its hot key and runs its action.
TEST_F(EditorProgramWithEngine, StartSelectsContextZeroAndUndoOfADeletionGivesTheHotKeyBack)
{
    EngineObjects objects;
    const quint32 xterm = objects.context(1, "/usr/bin/xterm");
    const quint32 gvim = objects.context(3, "/usr/bin/vim.gtk3");
    const quint32 key
        = objects.launcher(0, {{"launcherkeycode", kCtrlAlt | VirtualKey::J}, {"launcherkeyrelease", false}});
    // First by name in the universal context's list.
    objects.shortcut(
        "a keyed shortcut", {EngineObjects::command(EngineObjects::markCommand("fired", m_marks))}, {{key, true}}, {0});
    for (int i = 1; i < 30; ++i) {
        const quint32 context = i % 3 == 0 ? 0 : i % 3 == 1 ? xterm : gvim;
        objects.shortcut(QStringLiteral("filler %1").arg(i, 2, 10, QLatin1Char('0')), {EngineObjects::command("true")},
            {}, {context});
    }
    writeEngineObjects(objects);
    startEngine();
    ASSERT_NO_FATAL_FAILURE(startEditor());

    const QString folder = m_temp.path("config/Qova");
    const auto saveAndWait = [&](qsizetype reloads) {
        return pressUntil(
            XK_s, true, [&] { return m_engine->output().count("updateobjects: objects reloaded") >= reloads; });
    };
    ASSERT_TRUE(saveAndWait(1));
    // Save changed nothing shown; the editor has drawn its window by the time it took the key.
    saveScreenshot("outline-at-start");
    const QVariantMap state = savedWindowState(m_temp.path("config"));
    ASSERT_TRUE(state.contains("selectedcontextid")) << qPrintable(QVariant(state).toString());
    EXPECT_EQ(state.value("selectedcontextid").toLongLong(), 0);

    // The list (before the search field), its first row (Down, Up: the current row moves and
    // selects), Ctrl+Backspace: the shortcut goes with its launcher and action.
    press(XK_f, true);
    press(XK_Tab, false, true);
    press(XK_Down);
    press(XK_Up);
    press(XK_BackSpace, true);
    ASSERT_TRUE(saveAndWait(2));
    const auto names = [&] {
        QStringList found;
        for (const QVariant &shortcut : savedArray(folder, "Shortcuts.plist", "shortcutsarray"))
            found << shortcut.toMap().value("cutname").toString();
        return found;
    };
    ASSERT_FALSE(names().contains("a keyed shortcut")) << qPrintable(names().join(','));
    EXPECT_TRUE(savedArray(folder, "Launchers.plist", "launchersarray").isEmpty());
    saveScreenshot("list-after-delete");

    // Undo, Save: the engine fires the hot key and runs the action.
    press(XK_z, true);
    ASSERT_TRUE(saveAndWait(3));
    EXPECT_TRUE(names().contains("a keyed shortcut")) << qPrintable(names().join(','));
    EXPECT_EQ(savedArray(folder, "Launchers.plist", "launchersarray").size(), 1);
    keyboard.combo(XK_j);
    EXPECT_TRUE(waitForMark("fired"));

    // A double click on an application context's row in the outline (found on the accessibility
    // bus) opens its window beside the main window, on the screen with its title bar, leaving the
    // outline in view: against the screen's right edge while the main window leaves no room
    // beside it, next to it once it does.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const auto openContext = [&](quint32 id, const std::function<bool(const QRect &, const QRect &)> &placed) {
        ASSERT_TRUE(waitForActiveWindow("Qova Editor")) << qPrintable(activeWindowTitle());
        const QString name = QStringLiteral("context %1").arg(id);
        // The row is looked up again before each try: a double click that reached the outline
        // while it was still laid out anew after a save may land beside the row.
        std::optional<QRect> row;
        bool opened = false;
        for (int attempt = 0; attempt < 3 && !opened; ++attempt) {
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    row = accessibleRect(m_editor.processId(), qova::AccessibleRole::TreeItem, name);
                    return row.has_value();
                },
                20000))
                << "no outline row " << qPrintable(name);
            XTestPointer().doubleClick(row->center());
            opened = waitForActiveWindow("Context: " + name, 8000);
        }
        ASSERT_TRUE(opened) << qPrintable(activeWindowTitle());
        const QRect mainWindow = windowGeometry("Qova Editor");
        QRect window;
        // The window zooms open from the row: wait for where it ends.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                window = windowGeometry("Context: " + name);
                return placed(window, mainWindow) && screen.contains(window) && window.top() >= 20
                    && !window.intersects(*row);
            },
            10000))
            << "context window at " << window.x() << "," << window.y() << " " << window.width() << "x"
            << window.height() << ", main window at " << mainWindow.x() << "," << mainWindow.y() << " "
            << mainWindow.width() << "x" << mainWindow.height();
    };
    ASSERT_NO_FATAL_FAILURE(
        openContext(xterm, [&](const QRect &window, const QRect &) { return window.right() == screen.right(); }));
    QTest::qWait(500); // the main window repaints where the zoom passed
    saveScreenshot("context-window-from-double-click");
    press(XK_Escape);
    ASSERT_TRUE(waitForActiveWindow("Qova Editor")) << qPrintable(activeWindowTitle());

    // The main window made narrower at the screen's left (as a user's drag of its corner would).
    ASSERT_TRUE(moveWindow("Qova Editor", QRect(20, 60, 760, 600)));
    ASSERT_TRUE(QTest::qWaitFor([] { return windowGeometry("Qova Editor").width() == 760; }, 10000));
    ASSERT_NO_FATAL_FAILURE(openContext(gvim, [](const QRect &window, const QRect &mainWindow) {
        return window.left() > mainWindow.right() && window.left() - mainWindow.right() < 40
            && window.top() == mainWindow.top();
    }));
    saveScreenshot("context-window-beside-main-window");
}

// A truncated "Shortcuts.plist" is kept aside and Save leaves every action's mark as read: once
// the file is mended, the engine runs the actions again.
TEST_F(EditorProgramWithEngine, SaveWithADamagedShortcutsFileLeavesTheActionsRunnable)
{
    EngineObjects objects;
    objects.launcher(0, {{"launcherkeycode", kCtrlAlt | VirtualKey::J}, {"launcherkeyrelease", false}}, 1);
    objects.shortcut("kept", {EngineObjects::command(EngineObjects::markCommand("fired", m_marks))}, {{1, true}}, {0});
    writeEngineObjects(objects);
    const QString shortcutsFile = m_temp.path("config/Qova/Shortcuts.plist");
    QFile file(shortcutsFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray whole = file.readAll();
    file.close();
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(whole.left(whole.size() / 2));
    file.close();

    startEngine();
    ASSERT_NO_FATAL_FAILURE(launchEditor());
    // The alert names the file that cannot be read; Return closes it.
    ASSERT_TRUE(waitForActiveWindow("File error", 30000)) << qPrintable(activeWindowTitle());
    saveScreenshot("damaged-file-alert");
    ASSERT_TRUE(pressUntil(XK_Return, false, [] { return activeWindowTitle() == "Qova Editor"; }));
    ASSERT_TRUE(pressUntil(XK_s, true, [&] { return m_engine->output().contains("updateobjects: objects reloaded"); }));
    for (const QVariant &action : savedArray(m_temp.path("config/Qova"), "Actions.plist", "actionsarray"))
        EXPECT_FALSE(action.toMap().value("actionnotused").toBool()) << qPrintable(QVariant(action).toString());

    // The user mends the file and starts the engine again: the hot key runs the action.
    m_editor.kill();
    m_editor.waitForFinished(10000);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(whole);
    file.close();
    m_engine.reset();
    startEngine();
    keyboard.combo(XK_j);
    EXPECT_TRUE(waitForMark("fired"));
}

namespace {

// The three saved arrays as the files hold them, values and types (a number read back as
// another type would show in the text).
QByteArray savedObjects(const QString &folder)
{
    QVariantMap all;
    all.insert("actions", savedArray(folder, "Actions.plist", "actionsarray"));
    all.insert("launchers", savedArray(folder, "Launchers.plist", "launchersarray"));
    all.insert("shortcuts", savedArray(folder, "Shortcuts.plist", "shortcutsarray"));
    return PropertyList::toData(all);
}

QVariantList savedListSelection(const QString &configHome)
{
    const QVariantList lists = savedWindowState(configHome).value("mainobjectsselection").toList();
    return lists.isEmpty() ? QVariantList() : lists.constFirst().toMap().value("selectedids").toList();
}

} // namespace

// Two thousand shortcuts: the outline shows the universal context selected, the list holds every
// shortcut (Select All selects 2,000 rows, as the saved state says). Delete takes them with their
// actions and launcher; Undo from the Edit menu, opened once and closed with Escape first, gives
// them back whole: the saved files equal those saved before, and the hot key runs its action.
TEST_F(EditorProgramWithEngine, TwoThousandShortcutsAreListedAndUndoFromTheEditMenuGivesThemBackWhole)
{
    EngineObjects objects;
    const quint32 key
        = objects.launcher(0, {{"launcherkeycode", kCtrlAlt | VirtualKey::J}, {"launcherkeyrelease", false}});
    objects.shortcut(
        "a keyed shortcut", {EngineObjects::command(EngineObjects::markCommand("fired", m_marks))}, {{key, true}}, {0});
    for (int i = 1; i < 2000; ++i)
        objects.shortcut(QStringLiteral("shortcut %1").arg(i, 4, 10, QLatin1Char('0')),
            {EngineObjects::command(QStringLiteral("true %1").arg(i))}, {}, {0});
    writeEngineObjects(objects);
    startEngine();
    ASSERT_NO_FATAL_FAILURE(startEditor());

    const QString folder = m_temp.path("config/Qova");
    // Save, and wait until the engine has read what it wrote (a Save pressed twice reloads twice).
    const auto saveAndWait = [&] {
        const qsizetype reloads = m_engine->output().count("updateobjects: objects reloaded");
        return pressUntil(
            XK_s, true, [&] { return m_engine->output().count("updateobjects: objects reloaded") > reloads; });
    };
    ASSERT_TRUE(saveAndWait());
    EXPECT_EQ(savedWindowState(m_temp.path("config")).value("selectedcontextid").toLongLong(), 0);
    const QByteArray before = savedObjects(folder);
    ASSERT_EQ(savedArray(folder, "Shortcuts.plist", "shortcutsarray").size(), 2000);
    ASSERT_EQ(savedArray(folder, "Actions.plist", "actionsarray").size(), 2000);

    selectFirstRow();
    press(XK_a, true);
    ASSERT_TRUE(saveAndWait());
    EXPECT_EQ(savedListSelection(m_temp.path("config")).size(), 2000);
    saveScreenshot("two-thousand-selected");

    press(XK_BackSpace, true);
    ASSERT_TRUE(saveAndWait());
    EXPECT_TRUE(savedArray(folder, "Shortcuts.plist", "shortcutsarray").isEmpty());
    EXPECT_TRUE(savedArray(folder, "Actions.plist", "actionsarray").isEmpty());
    EXPECT_TRUE(savedArray(folder, "Launchers.plist", "launchersarray").isEmpty());

    // Edit, Escape (twice: the menu, then the menu bar), Edit again: its first item is Undo, and
    // Return takes it.
    openMenu(XK_e);
    ASSERT_TRUE(QTest::qWaitFor(popupMenuShown, 5000));
    press(XK_Escape);
    press(XK_Escape);
    ASSERT_TRUE(QTest::qWaitFor([] { return !popupMenuShown(); }, 5000));
    openMenu(XK_e);
    ASSERT_TRUE(QTest::qWaitFor(popupMenuShown, 5000));
    saveScreenshot("edit-menu-after-escape");
    press(XK_Return);
    ASSERT_TRUE(saveAndWait());
    EXPECT_EQ(savedObjects(folder), before);
    EXPECT_TRUE(hotKeyFires());
}

// An import saved, the editor ended and started again: no alert comes first, the outline's
// universal context is selected and the list shows the imported shortcut; its hot key runs.
TEST_F(EditorProgramWithEngine, ASecondStartAfterAnImportShowsTheImportedObjectsWithoutAnAlert)
{
    writeEngineObjects(EngineObjects());
    startEngine();
    EngineObjects imported;
    imported.launcher(0, {{"launcherkeycode", kCtrlAlt | VirtualKey::J}, {"launcherkeyrelease", false}}, 1);
    imported.shortcut(
        "imported hot key", {EngineObjects::command(EngineObjects::markCommand("fired", m_marks))}, {{1, true}}, {0});
    ASSERT_NO_FATAL_FAILURE(startEditor({exchangeFile(imported)}));
    // The import follows the main window: Save again until the file holds it.
    const QString folder = m_temp.path("config/Qova");
    const auto savedNames = [&] {
        QStringList names;
        for (const QVariant &shortcut : savedArray(folder, "Shortcuts.plist", "shortcutsarray"))
            names << shortcut.toMap().value("cutname").toString();
        return names;
    };
    ASSERT_TRUE(pressUntil(XK_s, true, [&] { return savedNames().contains("imported hot key"); }));

    // Once saved, nothing is left to ask about: Quit ends the editor at once.
    const auto ended = [&] {
        const bool done = QTest::qWaitFor(
            [&] {
                readEditorOutput();
                return m_editor.state() == QProcess::NotRunning;
            },
            30000);
        if (!done)
            saveScreenshot("editor-not-ended");
        return done;
    };
    press(XK_q, true);
    ASSERT_TRUE(ended()) << "still running; question shown: " << windowShown("Save your changes");
    EXPECT_EQ(m_editor.exitStatus(), QProcess::NormalExit);

    ASSERT_NO_FATAL_FAILURE(startEditor());
    selectFirstRow();
    press(XK_a, true);
    ASSERT_TRUE(pressUntil(XK_s, true, [&] { return !savedListSelection(m_temp.path("config")).isEmpty(); }));
    // Past its start (it has taken keys): no alert of a damaged file came.
    saveScreenshot("second-start-after-import");
    EXPECT_FALSE(windowShown("File error"));
    EXPECT_EQ(activeWindowTitle(), "Qova Editor");
    EXPECT_EQ(savedWindowState(m_temp.path("config")).value("selectedcontextid").toLongLong(), 0);
    QList<qint64> importedIDs;
    for (const QVariant &shortcut : savedArray(folder, "Shortcuts.plist", "shortcutsarray")) {
        if (shortcut.toMap().value("cutname").toString() == "imported hot key")
            importedIDs << shortcut.toMap().value("cutID").toLongLong();
    }
    ASSERT_EQ(importedIDs.size(), 1);
    QList<qint64> selected;
    for (const QVariant &id : savedListSelection(m_temp.path("config")))
        selected << id.toLongLong();
    EXPECT_TRUE(selected.contains(importedIDs.first())) << selected.size();
    EXPECT_TRUE(hotKeyFires());

    // A deletion not saved, then SIGTERM (log-out): the editor saves it and ends, asking nothing.
    ASSERT_TRUE(waitForActiveWindow("Qova Editor")) << qPrintable(activeWindowTitle());
    press(XK_BackSpace, true);
    // The Edit menu shown after it: the deletion was taken.
    openMenu(XK_e);
    ASSERT_TRUE(QTest::qWaitFor(popupMenuShown, 5000));
    press(XK_Escape);
    press(XK_Escape);
    ASSERT_TRUE(QTest::qWaitFor([] { return !popupMenuShown(); }, 5000));
    m_editor.terminate();
    ASSERT_TRUE(ended()) << "still running; question shown: " << windowShown("Save your changes");
    EXPECT_FALSE(savedNames().contains("imported hot key")) << qPrintable(savedNames().join(", "));
}

// A pause before a command, its delay typed in the pause's own action window (opened from the
// shortcut window's actions with the menu key), then OK, OK and Save, by XTest keys only: the
// hot key runs the command that delay after it was pressed, and the saved action holds the delay.
TEST_F(EditorProgramWithEngine, APauseTypedInItsActionWindowDelaysTheCommand)
{
    EngineObjects objects;
    objects.launcher(0, {{"launcherkeycode", kCtrlAlt | VirtualKey::J}, {"launcherkeyrelease", false}}, 1);
    const QString stamps = m_temp.path("stamps");
    const QVariantMap pause {
        {"actionclass", "PauseShortcut"}, {"actiondata", QVariantMap {{"Action", 1}, {"Seconds", 0.0}}}};
    objects.shortcut("paced", {pause, EngineObjects::command(QStringLiteral("date +%s.%N >> '%1'").arg(stamps))},
        {{1, true}}, {0}, 1);
    writeEngineObjects(objects);
    startEngine();
    ASSERT_NO_FATAL_FAILURE(startEditor());

    ASSERT_NO_FATAL_FAILURE(openFirstShortcut("paced"));
    // Its actions (Alt+A), the first row, the menu key's first item (Edit): the pause's window.
    pressWithAlt(XK_a);
    press(XK_space, true);
    ASSERT_TRUE(pressUntil(XK_Menu, false, popupMenuShown));
    press(XK_Down);
    press(XK_Return);
    ASSERT_TRUE(waitForActiveWindow("Action: paced 1")) << qPrintable(activeWindowTitle());
    // Back from the buttons (OK, Cancel, Test, Help) to the delay: 1, Return is OK.
    for (int i = 0; i < 5; ++i)
        press(XK_Tab, false, true);
    press(XK_a, true);
    press(XK_1);
    saveScreenshot("pause-action-window");
    press(XK_Return);
    ASSERT_TRUE(waitForActiveWindow("Shortcut: paced")) << qPrintable(activeWindowTitle());
    pressWithAlt(XK_o);
    ASSERT_TRUE(waitForActiveWindow("Qova Editor")) << qPrintable(activeWindowTitle());
    ASSERT_TRUE(pressUntil(XK_s, true, [&] { return m_engine->output().contains("updateobjects: objects reloaded"); }));
    double seconds = -1;
    for (const QVariant &action : savedArray(m_temp.path("config/Qova"), "Actions.plist", "actionsarray")) {
        if (action.toMap().value("actionclass") == "PauseShortcut")
            seconds = action.toMap().value("actiondata").toMap().value("Seconds").toDouble();
    }
    EXPECT_EQ(seconds, 1.0);

    const double pressed = double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
    keyboard.combo(XK_j);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !linesOf(stamps).isEmpty(); }, 20000));
    EXPECT_GE(linesOf(stamps).constFirst().toDouble() - pressed, 1.0) << qPrintable(linesOf(stamps).join(','));
}

// An address, a key press and a typed text edited in their own action windows (opened from the
// shortcut window's actions with the menu key), OK, OK and Save: "Actions.plist" holds what was
// typed, with its types. The key field records Ctrl+Alt+K, an engine hot key, while it has the
// focus (the engine holds its hot keys off meanwhile, so the guarded shortcut does not run); once
// the window is closed the same keys run it again.
TEST_F(EditorProgramWithEngine, AnAddressAKeyPressAndATypedTextEditedInTheirWindowsAreSaved)
{
    EngineObjects objects;
    objects.launcher(0, {{"launcherkeycode", kCtrlAlt | VirtualKey::J}, {"launcherkeyrelease", false}}, 1);
    objects.launcher(0, {{"launcherkeycode", kCtrlAlt | VirtualKey::K}, {"launcherkeyrelease", false}}, 2);
    const QVariantList actions {
        QVariantMap {{"actionclass", "URLShortcut"},
            {"actiondata", QVariantMap {{"Action", 1}, {"Address", QString()}, {"Application", QString()}}}},
        QVariantMap {{"actionclass", "KeyShortcut"},
            {"actiondata", QVariantMap {{"Action", 1}, {"Keycode", 0}, {"AsciiCode", 0}, {"String", QString()}}}},
        QVariantMap {{"actionclass", "KeyboardShortcut"},
            {"actiondata", QVariantMap {{"Action", 1}, {"Text", QString()}, {"CharSecond", 50}}}},
    };
    objects.shortcut("families", actions, {{1, true}}, {0}, 1);
    objects.shortcut(
        "guarded", {EngineObjects::command(EngineObjects::markCommand("fired", m_marks))}, {{2, true}}, {0}, 2);
    writeEngineObjects(objects);
    startEngine();
    // The engine runs none of these families: it says so once, and the alert is answered first.
    const QString missing = QStringLiteral("A plug-in is missing");
    ASSERT_TRUE(QTest::qWaitFor([&] { return windowShown(missing); }, 30000));
    ASSERT_TRUE(answerWindow(missing, XK_Return));
    ASSERT_NO_FATAL_FAILURE(startEditor());
    const auto backTabs = [&](int count) {
        for (int i = 0; i < count; ++i)
            press(XK_Tab, false, true);
    };
    // The actions (Alt+A), their row (Up to the first, then Down), the menu key's first item
    // (Edit): that action's window.
    const auto openAction = [&](int row, const QString &title) {
        pressWithAlt(XK_a);
        for (int i = 0; i < 3; ++i)
            press(XK_Up);
        // A move selects: the first row is reached from the second.
        for (int i = 0; i < std::max(row, 1); ++i)
            press(XK_Down);
        if (row == 0)
            press(XK_Up);
        ASSERT_TRUE(pressUntil(XK_Menu, false, popupMenuShown));
        press(XK_Down);
        press(XK_Return);
        ASSERT_TRUE(waitForActiveWindow(title)) << qPrintable(activeWindowTitle());
    };
    // OK from the name field (a click there ends a key field's recording): Shift+Tab is OK.
    const auto okByName = [&](const QString &title) {
        ASSERT_TRUE(clickInWindow(title, windowWidth(title) / 2, 22));
        press(XK_Tab, false, true);
        press(XK_space);
    };

    ASSERT_NO_FATAL_FAILURE(openFirstShortcut("families"));

    // The address: back from the buttons (OK, Cancel, Test, Help) past the application to the
    // address field; Return is OK.
    ASSERT_NO_FATAL_FAILURE(openAction(0, "Action: families 1"));
    backTabs(6);
    press(XK_a, true);
    ASSERT_NO_FATAL_FAILURE(typeText("https://example.org/qova?x=1"));
    saveScreenshot("url-action-window");
    press(XK_Return);
    ASSERT_TRUE(waitForActiveWindow("Shortcut: families")) << qPrintable(activeWindowTitle());

    // The key press: back past the five modifier checks to the key field, which records
    // Ctrl+Alt+K once the engine has its hot keys off.
    ASSERT_NO_FATAL_FAILURE(openAction(1, "Action: families 2"));
    const qsizetype held = m_engine->output().count("deactivatekeycombo YES: hot keys off");
    backTabs(10);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return m_engine->output().count("deactivatekeycombo YES: hot keys off") > held; }, 15000));
    keyboard.combo(XK_k);
    QTest::qWait(500);
    saveScreenshot("key-action-window");
    ASSERT_NO_FATAL_FAILURE(okByName("Action: families 2"));
    ASSERT_TRUE(waitForActiveWindow("Shortcut: families")) << qPrintable(activeWindowTitle());
    EXPECT_FALSE(marks().contains("fired"));

    // The typed text: the speed first (back past the buttons), then the text above it.
    ASSERT_NO_FATAL_FAILURE(openAction(2, "Action: families 3"));
    backTabs(5);
    press(XK_a, true);
    ASSERT_NO_FATAL_FAILURE(typeText("20"));
    backTabs(1);
    ASSERT_NO_FATAL_FAILURE(typeText("Hello, World!"));
    saveScreenshot("typing-action-window");
    ASSERT_NO_FATAL_FAILURE(okByName("Action: families 3"));
    ASSERT_TRUE(waitForActiveWindow("Shortcut: families")) << qPrintable(activeWindowTitle());
    saveScreenshot("families-shortcut-window");
    pressWithAlt(XK_o);
    ASSERT_TRUE(waitForActiveWindow("Qova Editor")) << qPrintable(activeWindowTitle());
    ASSERT_TRUE(pressUntil(XK_s, true, [&] { return m_engine->output().contains("updateobjects: objects reloaded"); }));

    QHash<QString, QVariantMap> saved;
    for (const QVariant &action : savedArray(m_temp.path("config/Qova"), "Actions.plist", "actionsarray"))
        saved.insert(action.toMap().value("actionclass").toString(), action.toMap().value("actiondata").toMap());
    const auto isInteger = [](const QVariant &value) {
        const int type = value.metaType().id();
        return type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::UInt
            || type == QMetaType::ULongLong;
    };
    const auto isString = [](const QVariant &value) {
        return value.metaType().id() == QMetaType::QString;
    };

    const QVariantMap url = saved.value("URLShortcut");
    EXPECT_TRUE(isString(url.value("Address")));
    EXPECT_EQ(url.value("Address").toString(), "https://example.org/qova?x=1");
    EXPECT_TRUE(isString(url.value("Application")));
    EXPECT_EQ(url.value("Application").toString(), "");

    const QVariantMap key = saved.value("KeyShortcut");
    EXPECT_TRUE(isInteger(key.value("Keycode")));
    EXPECT_EQ(key.value("Keycode").toLongLong(), kCtrlAlt | VirtualKey::K);
    EXPECT_TRUE(isString(key.value("String")));
    EXPECT_EQ(key.value("String").toString(), "k");
    EXPECT_TRUE(isInteger(key.value("AsciiCode")));
    EXPECT_EQ(key.value("AsciiCode").toInt(), int('k'));

    const QVariantMap typing = saved.value("KeyboardShortcut");
    EXPECT_TRUE(isString(typing.value("Text")));
    EXPECT_EQ(typing.value("Text").toString(), "Hello, World!");
    EXPECT_TRUE(isInteger(typing.value("CharSecond")));
    EXPECT_EQ(typing.value("CharSecond").toInt(), 20);

    // The hot keys are on again: Ctrl+Alt+K runs the guarded shortcut.
    EXPECT_FALSE(marks().contains("fired"));
    bool fired = false;
    for (int attempt = 0; attempt < 5 && !fired; ++attempt) {
        keyboard.combo(XK_k);
        fired = QTest::qWaitFor([&] { return marks().contains("fired"); }, 5000);
    }
    EXPECT_TRUE(fired);
}

// A message before a command, as the engine from the bundle runs them: the message shows its
// two texts; its first button lets the command run, its second one (Escape), which stops, keeps
// the command from running and says so in the report.
TEST_F(EditorProgramWithEngine, AMessagesSecondButtonKeepsTheCommandAfterItFromRunning)
{
    EngineObjects objects;
    objects.launcher(0, {{"launcherkeycode", kCtrlAlt | VirtualKey::J}, {"launcherkeyrelease", false}}, 1);
    QVariantMap message = EngineObjects::message("Proceed?", "The command runs after this.");
    QVariantMap data = message.value("actiondata").toMap();
    data.insert("Button1", "Go on");
    data.insert("Button2", "Stop");
    data.insert("ButtonAction2", 1);
    message.insert("actiondata", data);
    objects.shortcut("asking", {message, EngineObjects::command(EngineObjects::markCommand("ran", m_marks))},
        {{1, true}}, {0}, 1, 60.0, 4);
    writeEngineObjects(objects);
    startEngine();

    const auto answer = [&](KeySym key) {
        keyboard.combo(XK_j);
        ASSERT_TRUE(QTest::qWaitFor([] { return windowShown("Proceed?"); }, 20000));
        ASSERT_TRUE(answerWindow("Proceed?", key, "message-before-command"));
    };
    ASSERT_NO_FATAL_FAILURE(answer(XK_Return));
    ASSERT_TRUE(waitForMark("ran"));
    ASSERT_NO_FATAL_FAILURE(answer(XK_Escape));
    ASSERT_TRUE(QTest::qWaitFor([&] { return reportFileText().contains("Stopped by the button"); }, 20000))
        << qPrintable(reportFileText());
    EXPECT_EQ(marks().count("ran"), 1);
}

// On a German layout, the key printed Z (the place of the US Y) pressed in a key press action's
// key field of the shipped editor records its place and its label: Keycode 16 (the virtual key
// of that place), String "z".
TEST_F(EditorProgramWithEngine, OnAGermanLayoutTheKeyPrintedZRecordsItsPlaceAndLabel)
{
    if (QStandardPaths::findExecutable(QStringLiteral("setxkbmap")).isEmpty())
        GTEST_SKIP() << "setxkbmap is not installed";
    const auto setLayout = [](const QString &layout) {
        QProcess process;
        process.start(QStringLiteral("setxkbmap"),
            {QStringLiteral("-rules"), QStringLiteral("evdev"), QStringLiteral("-model"), QStringLiteral("pc105"),
                QStringLiteral("-layout"), layout});
        return process.waitForFinished(20000) && process.exitStatus() == QProcess::NormalExit
            && process.exitCode() == 0;
    };
    // The program's other cases type on the US layout of the shared X server.
    struct UsAgain
    {
        std::function<bool(const QString &)> set;
        ~UsAgain() { set(QStringLiteral("us")); }
    } usAgain {setLayout};

    EngineObjects objects;
    objects.shortcut("german",
        {QVariantMap {{"actionclass", "KeyShortcut"},
            {"actiondata", QVariantMap {{"Action", 1}, {"Keycode", 0}, {"AsciiCode", 0}, {"String", QString()}}}}},
        {}, {0}, 1);
    writeEngineObjects(objects);
    startEngine();
    const QString missing = QStringLiteral("A plug-in is missing");
    ASSERT_TRUE(QTest::qWaitFor([&] { return windowShown(missing); }, 30000));
    ASSERT_TRUE(answerWindow(missing, XK_Return));
    ASSERT_TRUE(setLayout(QStringLiteral("de")));
    ASSERT_NO_FATAL_FAILURE(startEditor());

    ASSERT_NO_FATAL_FAILURE(openFirstShortcut("german"));
    pressWithAlt(XK_a);
    press(XK_space, true);
    ASSERT_TRUE(pressUntil(XK_Menu, false, popupMenuShown));
    press(XK_Down);
    press(XK_Return);
    const QString title = QStringLiteral("Action: german 1");
    ASSERT_TRUE(waitForActiveWindow(title)) << qPrintable(activeWindowTitle());
    QTest::qWait(1000);
    // From the name field past the kind of key press to the key field.
    press(XK_Tab);
    press(XK_Tab);
    // The evdev key of the US Y's place, which the German layout prints Z.
    {
        Display *display = XOpenDisplay(nullptr);
        ASSERT_TRUE(display);
        XTestFakeKeyEvent(display, 29, True, CurrentTime);
        XTestFakeKeyEvent(display, 29, False, CurrentTime);
        XSync(display, False);
        XCloseDisplay(display);
    }
    QTest::qWait(500);
    saveScreenshot("key-german-z");
    // OK from the name field (the click ends the recording): Shift+Tab is OK.
    const QString renamed = activeWindowTitle();
    ASSERT_TRUE(clickInWindow(renamed, windowWidth(renamed) / 2, 22)) << qPrintable(renamed);
    press(XK_Tab, false, true);
    press(XK_space);
    ASSERT_TRUE(waitForActiveWindow("Shortcut: german")) << qPrintable(activeWindowTitle());
    pressWithAlt(XK_o);
    ASSERT_TRUE(waitForActiveWindow("Qova Editor")) << qPrintable(activeWindowTitle());
    ASSERT_TRUE(pressUntil(XK_s, true, [&] { return m_engine->output().contains("updateobjects: objects reloaded"); }));
    const QVariantMap key = savedArray(m_temp.path("config/Qova"), "Actions.plist", "actionsarray")
                                .constFirst()
                                .toMap()
                                .value("actiondata")
                                .toMap();
    EXPECT_EQ(key.value("Keycode").toLongLong(), VirtualKey::Y);
    EXPECT_EQ(key.value("String").toString(), "z");
}
