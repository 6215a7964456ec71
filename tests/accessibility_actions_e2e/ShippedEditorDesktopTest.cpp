// The shipped editor from a copy of its bundle on the same desktop as the Qt fixture: a window,
// an interface and a menu-item action edited in their own action windows with the pointer and
// keys through XTest (the position picked on the screen with Ctrl, the check box recorded with
// Ctrl+Alt, the menu item learned from the fixture's menus), OK, OK and Save; the saved file
// holds what was done, and a second Save writes it again byte for byte. A palette's place picked
// the same way and saved. A menu built by dragging from the editor's lists and library, saved, then
// popped up by the engine started from the same bundle and listed by a tray host.
#include <DistributedNotificationCenter.h>
#include <KeyCode.h>
#include <PropertyList.h>

#include <QFile>

#include <gtest/gtest.h>

#include "../engine/EngineObjects.h"
#include "../engine_menus_e2e/TrayHost.h"
#include "support/TempDir.h"

#include "../engine_menus_e2e/MenuObjects.h"
#include "A11yDesktop.h" // last: Xlib's macros
#include "support/ShippedEditor.h"

using namespace qova;
using namespace qova::test;

namespace {

// The title of the editor's hint while a place is picked on the screen.
const QString kHint = QStringLiteral("Point at the Place");
const QStringList kObjectFiles {
    "Actions.plist", "Launchers.plist", "Shortcuts.plist", "Contexts.plist", "Menus.plist", "Palettes.plist"};

class ShippedEditorDesktop : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(desktop.ready()) << qPrintable(desktop.why());
        // The families that read other applications need the desktop's accessibility on.
        ASSERT_TRUE(desktop.a11y().setEnabled(true));
        // The editor says on the bus that it saved.
        DistributedNotificationCenter::defaultCenter().addObserver(
            QStringLiteral("QVEditorNotification"),
            [this](const QString &, const QVariantMap &info) {
                if (info.value(QStringLiteral("action")) == QLatin1String("updateobjects"))
                    ++m_saves;
            },
            this);
    }
    void TearDown() override
    {
        DistributedNotificationCenter::defaultCenter().removeObserver(this);
        for (KeySym key : {XK_Alt_L, XK_Shift_L, XK_Control_L})
            editor.key(key, false);
        if (engine.state() != QProcess::NotRunning) {
            engine.terminate();
            if (!engine.waitForFinished(15000))
                engine.kill();
            engine.waitForFinished(5000);
        }
        if (HasFailure()) {
            ShippedEditor::screenshot(QStringLiteral("shipped-editor-failure"));
            std::cerr << "editor output:\n"
                      << editor.output().constData() << "\nits windows:\n"
                      << qPrintable(editor.describe()) << std::endl;
        }
    }
    QString folder() const { return m_temp.path("config/Qova"); }
    QHash<QString, QVariantMap> savedActions() const
    {
        QHash<QString, QVariantMap> saved;
        const QVariantMap file = PropertyList::readDictionaryFile(folder() + "/Actions.plist");
        for (const QVariant &action : file.value("actionsarray").toList())
            saved.insert(action.toMap().value("actionclass").toString(), action.toMap().value("actiondata").toMap());
        return saved;
    }
    // Opens the action of that name from the shortcut window's actions (a double click on it).
    void openAction(const QString &name)
    {
        const QString title = QStringLiteral("Action: ") + name;
        ASSERT_TRUE(editor.clickUntil(
            QStringLiteral("Shortcut: desktop"), ShippedEditor::itemRoles(), name,
            [&] { return activeWindowTitle() == title; }, 2))
            << qPrintable(activeWindowTitle());
    }
    // OK of the window of that title (or beginning so, ending in "…"): it closes.
    void ok(const QString &title)
    {
        ASSERT_TRUE(editor.clickUntil(title, AccessibleRole::PushButton, QStringLiteral("OK"), [&] {
            return !editor.shows(title);
        })) << qPrintable(title);
    }
    // The button of the window starts picking a place; the pointer goes 300 left of and 200 above
    // the screen's bottom-right corner, and Ctrl takes it.
    void pickPlace(const QString &title, const QString &button, const QString &shot)
    {
        ASSERT_TRUE(editor.clickUntil(title, AccessibleRole::PushButton, button, [&] { return editor.shows(kHint); }))
            << qPrintable(activeWindowTitle());
        const QSize screen = editor.screenSize();
        editor.moveTo({screen.width() - 300, screen.height() - 200});
        ShippedEditor::screenshot(shot + QStringLiteral("-picking"));
        ASSERT_TRUE(editor.pickWithCtrl());
        ShippedEditor::screenshot(shot + QStringLiteral("-picked"));
    }
    // The window manager may give the focus to the fixture, the last window the user clicked in.
    static void bringMainWindowToFront()
    {
        ASSERT_TRUE(QTest::qWaitFor(
            [] {
                if (activeWindowTitle() == QLatin1String("Qova Editor"))
                    return true;
                activateWindowTitled(QStringLiteral("Qova Editor"));
                return false;
            },
            15000))
            << qPrintable(activeWindowTitle());
    }
    // Save (Ctrl+S) from the main window, until the editor has said it saved.
    void save()
    {
        ASSERT_NO_FATAL_FAILURE(bringMainWindowToFront());
        const int before = m_saves;
        const auto saved = [&] {
            return m_saves > before;
        };
        for (int attempt = 0; attempt < 5 && !saved(); ++attempt) {
            editor.tap(XK_s, {XK_Control_L});
            (void)QTest::qWaitFor(saved, 5000);
        }
        ASSERT_TRUE(saved());
    }
    // An object of the main window's current list opened with Edit: its window shows.
    void edit(const QString &name, const QString &title)
    {
        const QString main = QStringLiteral("Qova Editor");
        ASSERT_TRUE(editor.click(main, ShippedEditor::itemRoles(), name));
        ASSERT_TRUE(editor.clickUntil(main, AccessibleRole::PushButton, QStringLiteral("Edit"), [&] {
            return activeWindowTitle() == title;
        })) << qPrintable(activeWindowTitle());
    }

    A11yDesktop &desktop = A11yDesktop::shared();
    int m_saves = 0;
    TempDir m_temp;
    ShippedEditor editor;
    // The engine, for the tests that start it; ended before the editor.
    QProcess engine;
};

TEST_F(ShippedEditorDesktop, WindowInterfaceAndMenuItemActionsMadeInTheirWindowsAreSavedAndSavedAgainUnchanged)
{
    EngineObjects objects;
    objects.shortcut("desktop",
        {QVariantMap {{"actionclass", "WindowShortcut"},
             {"actiondata", QVariantMap {{"Action", 8}, {"Origin", 2}, {"XValue", 0}, {"YValue", 0}}}},
            QVariantMap {{"actionclass", "InterfaceShortcut"},
                {"actiondata", QVariantMap {{"Action", 1}, {"Items", QVariantList()}}}},
            QVariantMap {{"actionclass", "MenuShortcut"},
                {"actiondata", QVariantMap {{"Action", 3}, {"Items", QVariantList()}, {"OnlyDisplayMenu", false}}}}},
        {}, {0}, 1);
    objects.write(folder());
    ASSERT_TRUE(editor.start(QStringLiteral(QOVA_ENGINE_BUNDLE), QStringLiteral(QOVA_EDITOR_BUNDLE),
        m_temp.path("editor"), m_temp.path("config")))
        << qPrintable(activeWindowTitle());

    ASSERT_NO_FATAL_FAILURE(edit(QStringLiteral("desktop"), QStringLiteral("Shortcut: desktop")));

    // The window's position, measured from the bottom-right corner.
    ASSERT_NO_FATAL_FAILURE(openAction(QStringLiteral("desktop 1")));
    ASSERT_NO_FATAL_FAILURE(pickPlace(QStringLiteral("Action: desktop 1"),
        QStringLiteral("Pick the position on the screen"), QStringLiteral("shipped-editor-window")));
    ASSERT_NO_FATAL_FAILURE(ok(QStringLiteral("Action: desktop 1")));

    // The interface action records the fixture's check box: Record, the alert's OK, the fixture
    // in front, the pointer on the box and Ctrl+Alt held until the element is in the list.
    ASSERT_NO_FATAL_FAILURE(openAction(QStringLiteral("desktop 2")));
    const QString interfaceAction = QStringLiteral("Action: desktop 2");
    const QString alert = QStringLiteral("Recording elements");
    ASSERT_TRUE(editor.clickUntil(
        interfaceAction, AccessibleRole::PushButton, QStringLiteral("Record"), [&] { return editor.shows(alert); }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return activeWindowTitle() == alert; }, 15000))
        << qPrintable(activeWindowTitle());
    editor.tap(XK_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor.shows(alert); }, 15000));
    ASSERT_TRUE(desktop.fixtureInFront());
    const auto tick = desktop.centreOf(AccessibleRole::CheckBox, QStringLiteral("Tick"));
    ASSERT_TRUE(tick);
    editor.moveTo(*tick);
    editor.key(XK_Control_L, true);
    editor.key(XK_Alt_L, true);
    const bool recorded = QTest::qWaitFor(
        [&] {
            return !editor.find(interfaceAction, ShippedEditor::itemRoles(), QStringLiteral("Tick"), true).isNull();
        },
        20000);
    editor.key(XK_Alt_L, false);
    editor.key(XK_Control_L, false);
    ShippedEditor::screenshot(QStringLiteral("shipped-editor-interface-recorded"));
    ASSERT_TRUE(recorded);
    ASSERT_TRUE(activateWindowTitled(interfaceAction));
    ASSERT_NO_FATAL_FAILURE(ok(interfaceAction));

    // The menu item learned from the fixture: the application chosen in the panel, then
    // File › Recent › Second chosen in its menus.
    ASSERT_NO_FATAL_FAILURE(openAction(QStringLiteral("desktop 3")));
    const QString panel = QStringLiteral("Choose the application whose menus to watch");
    ASSERT_TRUE(editor.clickUntil(QStringLiteral("Action: desktop 3"), AccessibleRole::PushButton,
        QStringLiteral("Learn from an Application…"), [&] { return editor.shows(panel); }));
    ASSERT_TRUE(editor.click(panel, AccessibleRole::ListItem, QStringLiteral("qova-a11y-fixture")));
    ASSERT_TRUE(editor.clickUntil(
        panel, AccessibleRole::PushButton, QStringLiteral("OK"), [&] { return !editor.shows(panel); }));
    // The editor comes to the front with the learned levels; the window's title follows the name
    // the last level suggests. A click that missed the submenu (still opening) closes the menus
    // and chooses nothing: the watching goes on, and the user tries again.
    const QString learned = QStringLiteral("Action: …");
    const auto chosen = [&] {
        return !editor.find(learned, ShippedEditor::itemRoles(), QStringLiteral("Second"), true).isNull();
    };
    for (int attempt = 0; attempt < 4 && !chosen(); ++attempt) {
        ASSERT_TRUE(desktop.fixtureInFront());
        const auto file = desktop.centreOf(AccessibleRole::MenuItem, QStringLiteral("File"));
        ASSERT_TRUE(file);
        desktop.click(*file);
        const auto recent = desktop.centreOf(AccessibleRole::MenuItem, QStringLiteral("Recent"));
        ASSERT_TRUE(recent);
        desktop.moveTo(*recent);
        const auto second = desktop.centreOf(AccessibleRole::MenuItem, QStringLiteral("Second"));
        ASSERT_TRUE(second);
        desktop.click(*second);
        (void)QTest::qWaitFor(chosen, 8000);
    }
    ASSERT_TRUE(chosen());
    ASSERT_TRUE(QTest::qWaitFor([&] { return activeWindowTitle().startsWith(QLatin1String("Action: ")); }, 15000))
        << qPrintable(activeWindowTitle());
    ShippedEditor::screenshot(QStringLiteral("shipped-editor-menu-learned"));
    ASSERT_NO_FATAL_FAILURE(ok(learned));

    // OK, then Save from the main window.
    ASSERT_NO_FATAL_FAILURE(ok(QStringLiteral("Shortcut: desktop")));
    ShippedEditor::screenshot(QStringLiteral("shipped-editor-before-save"));
    ASSERT_NO_FATAL_FAILURE(save());

    const QHash<QString, QVariantMap> actions = savedActions();
    const QVariantMap window = actions.value("WindowShortcut");
    EXPECT_EQ(window.value("Action").toInt(), 8);
    EXPECT_EQ(window.value("Origin").toInt(), 2);
    EXPECT_EQ(window.value("XValue").toInt(), 300);
    EXPECT_EQ(window.value("YValue").toInt(), 200);

    // Keys held past the next look add the framed element again (a slow machine may show the first
    // addition late): every element saved is the check box.
    const QVariantList items = actions.value("InterfaceShortcut").value("Items").toList();
    ASSERT_GE(items.size(), 1);
    for (const QVariant &element : items) {
        const QVariantMap item = element.toMap();
        EXPECT_EQ(item.value("Type").toInt(), 2);
        EXPECT_EQ(item.value("Title").toString(), "Tick");
        EXPECT_EQ(item.value("Value").toInt(), 1);
        EXPECT_EQ(item.value("Origin").toInt(), 0);
        EXPECT_FALSE(item.value("Point").toString().isEmpty());
    }

    const QVariantMap menu = actions.value("MenuShortcut");
    EXPECT_EQ(menu.value("Action").toInt(), 3);
    EXPECT_FALSE(menu.value("OnlyDisplayMenu").toBool());
    QStringList levels;
    for (const QVariant &level : menu.value("Items").toList()) {
        const QVariantMap map = level.toMap();
        levels << QStringLiteral("%1 %2 %3")
                      .arg(map.value("ItemName").toString())
                      .arg(map.value("ItemIndex").toInt())
                      .arg(map.value("ItemSelection").toInt());
    }
    EXPECT_EQ(levels.join(", "), "File 1 0, Recent 3 0, Second 2 0");

    // A second Save without a change leaves every file byte for byte as it was.
    QHash<QString, QByteArray> before;
    for (const QString &name : kObjectFiles) {
        QFile file(folder() + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(name);
        before.insert(name, file.readAll());
    }
    ASSERT_NO_FATAL_FAILURE(save());
    for (const QString &name : kObjectFiles) {
        QFile file(folder() + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), before.value(name)) << qPrintable(name);
    }
}

} // namespace

// A palette opened from the main window's palettes, its place picked on the screen with the
// editor's picker (the pointer moved through XTest, Ctrl), OK and Save: the stored palette holds
// the place measured from its corner.
TEST_F(ShippedEditorDesktop, APalettePlacedByPointingIsSavedWithThatPlace)
{
    EngineObjects objects;
    objects.shortcut("shown", {EngineObjects::command(QStringLiteral("true"))}, {}, {0}, 1);
    const QVariantMap palette {{"paletteID", 1}, {"palettename", "Placed"}, {"paletteshowactive", true},
        {"palettelocationorigin", 2}, {"palettelocation", "{20, 20}"}, {"palettetitleoutside", false},
        {"paletteoutsidetransparency", 1.0}, {"paletteitemsinwidth", 1}, {"paletteitemstype", 0},
        {"paletteitemsimagesize", 32}, {"paletteitemsfontsize", 12},
        {"paletteitems",
            QVariantList {QVariantMap {{"paletteitemtype", 1}, {"paletteitemactive", true},
                {"paletteitemparams", QVariantMap {{"paletteitemshortcutID", 1}}}}}},
        {"palettecontexts", QVariantList {QVariantMap {{"cutcontextID", 0}, {"cutcontextactive", true}}}},
        {"palettelaunchers", QVariantList()}, {"paletteeditorrect", "{{0, 0}, {0, 0}}"}};
    objects.write(
        folder(), {{"Palettes.plist", QVariantMap {{"nextID", 2}, {"palettesarray", QVariantList {palette}}}}});
    ASSERT_TRUE(editor.start(QStringLiteral(QOVA_ENGINE_BUNDLE), QStringLiteral(QOVA_EDITOR_BUNDLE),
        m_temp.path("editor"), m_temp.path("config")))
        << qPrintable(activeWindowTitle());

    // The palettes' tab, the palette's row, Edit.
    ASSERT_TRUE(editor.click(QStringLiteral("Qova Editor"), AccessibleRole::Other, QStringLiteral("Palettes")));
    const QString title = QStringLiteral("Palette: Placed");
    ASSERT_NO_FATAL_FAILURE(edit(QStringLiteral("Placed"), title));
    ASSERT_NO_FATAL_FAILURE(
        pickPlace(title, QStringLiteral("Pick the place on the screen"), QStringLiteral("shipped-editor-palette")));
    ASSERT_NO_FATAL_FAILURE(ok(title));

    const auto stored = [&] {
        const QVariantList palettes
            = PropertyList::readDictionaryFile(folder() + "/Palettes.plist").value("palettesarray").toList();
        return palettes.isEmpty() ? QVariantMap() : palettes.first().toMap();
    };
    ASSERT_NO_FATAL_FAILURE(save());
    EXPECT_EQ(stored().value("palettelocation").toString(), "{300, 200}");
    EXPECT_EQ(stored().value("palettelocationorigin").toInt(), 2);
    EXPECT_EQ(stored().value("palettename").toString(), "Placed");
    EXPECT_EQ(stored().value("paletteitems").toList().size(), 1);
}

namespace {

// The names of the shown cells (headers first) of the window's table of that name, in order, without
// the room left for an icon.
QStringList cellsOf(ShippedEditor &editor, const QString &title, const QString &table)
{
    QStringList names;
    const AccessibleRef view = editor.find(title, AccessibleRole::ItemView, table);
    for (const AccessibleRef &cell : editor.a11y().descendants(view)) {
        if (ShippedEditor::itemRoles().contains(editor.a11y().role(cell))
            && editor.a11y().states(cell).has(AccessibleState::Showing))
            names << editor.a11y().name(cell).trimmed();
    }
    return names;
}

} // namespace

// A menu made with File › New Menu in the shipped editor: a shortcut and a submenu dragged into it
// from the main window's lists, a hot-key launcher dragged from the library, a labelled separator,
// shown in the tray; Test pops the unsaved items up; OK and Save. The engine, started from the same
// bundle on the same folder, pops the menu up on its hot key, and keys run the shortcut and open
// the submenu; the tray host lists the menu.
TEST_F(ShippedEditorDesktop, AMenuBuiltByDraggingIsPoppedUpByTheEngineOnItsHotKey)
{
    const QString marksFile = m_temp.path("marks.txt");
    EngineObjects objects;
    const auto marking = [&](const char *mark) {
        return objects.shortcut(mark, {EngineObjects::command(EngineObjects::markCommand(mark, marksFile))}, {});
    };
    marking("alpha");
    const quint32 gamma = marking("gamma");
    objects.launcher(0,
        {{"launcherkeycode", KeyFlag::kControl | KeyFlag::kOption | VirtualKey::J}, {"launcherkeyrelease", false},
            {"launcherkeyrepeat", false}, {"launcherkeyrepeatdelay", 0.0}});
    objects.write(folder(),
        {{"Menus.plist",
            QVariantMap {{"nextID", 2},
                {"menusarray", QVariantList {menu(1, "Sub", {item(1, "menuitemshortcutID", gamma)}, false, {0})}}}}});
    ASSERT_TRUE(editor.start(QStringLiteral(QOVA_ENGINE_BUNDLE), QStringLiteral(QOVA_EDITOR_BUNDLE),
        m_temp.path("editor"), m_temp.path("config")))
        << qPrintable(activeWindowTitle());
    const QString main = QStringLiteral("Qova Editor");

    // File › New Menu: the new menu's window comes to the front.
    ASSERT_TRUE(editor.clickAnywhere({AccessibleRole::MenuItem}, QStringLiteral("File")));
    ASSERT_TRUE(editor.clickAnywhere({AccessibleRole::MenuItem}, QStringLiteral("New Menu")));
    // Its title as it first shows in front (the focus may go back to the main window at once).
    QString title;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            title = activeWindowTitle();
            return title.startsWith(QLatin1String("Menu: "));
        },
        15000))
        << qPrintable(title);
    ShippedEditor::screenshot(QStringLiteral("shipped-editor-menu-new"));
    const auto items = [&] {
        return cellsOf(editor, title, QStringLiteral("Items"));
    };

    // Side by side: the main window (and later the library) on the left, the menu's on the right,
    // checked again before each drag.
    const QRect menuFrame(650, 0, 620, 900), mainFrame(0, 0, 630, 560), libraryFrame(0, 600, 630, 400);
    const auto placed = [&](const QString &window, const QRect &frame) {
        const AccessibleRef element = editor.window(window);
        const auto inside = [&] {
            const auto at = editor.a11y().extents(element);
            return at && frame.contains(at->center());
        };
        // Twice in a row, a moment apart: the place holds.
        return QTest::qWaitFor(
            [&] {
                if (inside()) {
                    QTest::qWait(300);
                    if (inside())
                        return true;
                }
                placeWindowTitled(window, frame);
                return false;
            },
            30000);
    };
    ASSERT_TRUE(placed(main, mainFrame));
    ASSERT_TRUE(placed(title, menuFrame));

    // Drags a row of another window into a table of the menu's window until the table holds name.
    const auto dragInto = [&](const QString &from, const QRect &fromFrame, const QString &row, const QString &table,
                              const QString &name) {
        const auto holds = [&] {
            return cellsOf(editor, title, table).contains(name);
        };
        for (int attempt = 0; attempt < 3 && !holds(); ++attempt) {
            if (!placed(from, fromFrame) || !placed(title, menuFrame) || !activateWindowTitled(from))
                continue;
            const auto source
                = editor.extentsWhenShown([&] { return editor.find(from, ShippedEditor::itemRoles(), row); });
            const auto target
                = editor.extentsWhenShown([&] { return editor.find(title, AccessibleRole::ItemView, table); });
            if (!source || !target)
                break;
            editor.drag(source->center(), target->center());
            (void)QTest::qWaitFor(holds, 5000);
        }
        return holds();
    };

    // The shortcut from the main window's shortcuts, the submenu from its menus.
    ASSERT_TRUE(activateWindowTitled(main));
    ASSERT_TRUE(editor.click(main, AccessibleRole::Other, QStringLiteral("Shortcuts")));
    ASSERT_TRUE(dragInto(main, mainFrame, QStringLiteral("alpha"), QStringLiteral("Items"), QStringLiteral("alpha")))
        << qPrintable(items().join(", "));
    ShippedEditor::screenshot(QStringLiteral("shipped-editor-menu-shortcut-dragged"));
    ASSERT_TRUE(activateWindowTitled(main));
    ASSERT_TRUE(editor.click(main, AccessibleRole::Other, QStringLiteral("Menus")));
    ASSERT_TRUE(dragInto(main, mainFrame, QStringLiteral("Sub"), QStringLiteral("Items"), QStringLiteral("Sub")))
        << qPrintable(items().join(", "));

    // The hot-key launcher from the library (Ctrl+L from the main window).
    ASSERT_NO_FATAL_FAILURE(bringMainWindowToFront());
    editor.tap(XK_l, {XK_Control_L});
    const QString library = QStringLiteral("Library");
    ASSERT_FALSE(editor.window(library, 15000).isNull());
    ASSERT_TRUE(placed(library, libraryFrame));
    // Its launchers by type: the hot keys' group opened with a double click.
    ASSERT_TRUE(editor.clickUntil(
        library, ShippedEditor::itemRoles(), QStringLiteral("Hot key (1)"),
        [&] { return cellsOf(editor, library, QStringLiteral("Launchers Library")).size() > 4; }, 2));
    ShippedEditor::screenshot(QStringLiteral("shipped-editor-menu-library"));
    const QString hotKey = QStringLiteral("Ctrl+Alt+J (pressed)");
    ASSERT_TRUE(dragInto(library, libraryFrame, hotKey, QStringLiteral("Launchers"), hotKey))
        << qPrintable(cellsOf(editor, title, QStringLiteral("Launchers")).join(", "));

    // A separator after the submenu (the row selected last), labelled in its panel.
    ASSERT_TRUE(activateWindowTitled(title));
    // The "+" button's menu: New Separator, its first entry, chosen with the keys.
    DisplayView screen;
    ASSERT_TRUE(editor.clickUntil(
        title, AccessibleRole::Other, QStringLiteral("Add item"), [&] { return !screen.popups().isEmpty(); }));
    editor.tap(XK_Down);
    editor.tap(XK_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return items().contains(QStringLiteral("Separator")); }, 10000))
        << qPrintable(items().join(", "));
    ASSERT_TRUE(editor.clickUntil(
        title, ShippedEditor::itemRoles(), QStringLiteral("Separator"),
        [&] { return editor.shows(QStringLiteral("Separator label")); }, 2));
    ASSERT_TRUE(QTest::qWaitFor([&] { return activeWindowTitle() == QLatin1String("Separator"); }, 15000))
        << qPrintable(activeWindowTitle());
    editor.tap(XK_a, {XK_Control_L});
    editor.type(QStringLiteral("Tools"));
    ShippedEditor::screenshot(QStringLiteral("shipped-editor-menu-separator-panel"));
    editor.tap(XK_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return items().contains(QStringLiteral("Tools")); }, 10000))
        << qPrintable(items().join(", "));

    // In the tray (a new menu may already be there by the preferences).
    const auto inTray = [&] {
        return editor.a11y()
            .states(editor.find(title, AccessibleRole::CheckBox, QStringLiteral("Show in the tray")))
            .has(AccessibleState::Checked);
    };
    if (!inTray()) {
        ASSERT_TRUE(editor.clickUntil(title, AccessibleRole::CheckBox, QStringLiteral("Show in the tray"), inTray));
    }
    ShippedEditor::screenshot(QStringLiteral("shipped-editor-menu-window"));

    // Test, before OK: the window's items pop up at the pointer.
    ASSERT_TRUE(editor.clickUntil(
        title, AccessibleRole::PushButton, QStringLiteral("Test"), [&] { return !screen.popups().isEmpty(); }));
    const QRect popup = screen.waitForPopup();
    const auto test = editor.a11y().extents(editor.find(title, AccessibleRole::PushButton, QStringLiteral("Test")));
    ASSERT_TRUE(test);
    EXPECT_LE((popup.topLeft() - test->center()).manhattanLength(), 6);
    // Its second entry opens the submenu (the toolkit keeps pop-ups off the accessibility bus).
    const auto secondOpensSubmenu = [&] {
        editor.tap(XK_Down);
        editor.tap(XK_Down);
        editor.tap(XK_Right);
        return QTest::qWaitFor([&] { return screen.popups().size() == 2; }, 10000);
    };
    EXPECT_TRUE(secondOpensSubmenu()) << "no submenu";
    ShippedEditor::screenshot(QStringLiteral("shipped-editor-menu-test-popup"));
    editor.tap(XK_Escape);
    editor.tap(XK_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen.popups().isEmpty(); }, 10000));

    // OK and Save: the stored menu.
    ASSERT_NO_FATAL_FAILURE(ok(title));
    ASSERT_NO_FATAL_FAILURE(save());
    QVariantMap saved;
    for (const QVariant &m : PropertyList::readDictionaryFile(folder() + "/Menus.plist").value("menusarray").toList()) {
        if (m.toMap().value("menuname") == title.mid(QStringLiteral("Menu: ").size()))
            saved = m.toMap();
    }
    ASSERT_FALSE(saved.isEmpty());
    EXPECT_TRUE(saved.value("menuinbar").toBool());
    QList<int> types;
    for (const QVariant &i : saved.value("menuitems").toList())
        types << i.toMap().value("menuitemtype").toInt();
    EXPECT_EQ(types, (QList<int> {1, 3, 0}));
    EXPECT_EQ(saved.value("menulaunchers").toList().size(), 1);
    const quint32 menuID = saved.value("menuID").toUInt();

    // The engine from the same bundle on the same folder, a tray host about.
    TrayHost tray;
    ASSERT_TRUE(tray.isValid());
    const QString bundle = m_temp.path("editor/bundle/Qova.app/Contents");
    const QString built = QStringLiteral(QOVA_ENGINE_BUNDLE "/Contents");
    ASSERT_TRUE(QFile::copy(built + "/MacOS/Qova", bundle + "/MacOS/Qova"));
    QFile::setPermissions(bundle + "/MacOS/Qova", QFile::permissions(built + "/MacOS/Qova"));
    ASSERT_TRUE(QFile::link(built + "/PlugIns", bundle + "/PlugIns"));
    QFile::copy(built + "/Info.plist", bundle + "/Info.plist");
    m_temp.writeFile("config/qova-defaults/Qova.conf", "[General]\ndebugTraceAppEng=true\n");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", m_temp.path("config"));
    env.insert("QOVA_LOCAL_DOMAIN_DIR", m_temp.path("editor/local"));
    env.insert("QT_QPA_PLATFORM", "xcb");
    engine.setProcessEnvironment(env);
    engine.setProcessChannelMode(QProcess::MergedChannels);
    engine.start(bundle + "/MacOS/Qova", {});
    ASSERT_TRUE(engine.waitForStarted(10000));
    QByteArray engineOutput;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            engineOutput += engine.readAll();
            return engineOutput.contains("QVAppl finishLaunching done");
        },
        30000))
        << engineOutput.constData();

    // The tray host lists the menu with its entries.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tray.itemOfMenu(menuID).isEmpty(); }, 15000))
        << qPrintable(tray.registeredItems().join(", "));
    EXPECT_EQ(tray.menuEntries(tray.itemOfMenu(menuID)),
        (QList<std::pair<QString, bool>> {{"alpha", true}, {"Sub", true}, {"Tools", false}}));

    // The hot key pops the menu up; Down and Return run the shortcut, Down, Down and Right open the
    // submenu, whose Return runs its shortcut.
    const auto marks = [&] {
        QFile file(marksFile);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts)
                                              : QStringList();
    };
    editor.moveTo({500, 400});
    editor.tap(XK_j, {XK_Control_L, XK_Alt_L});
    ASSERT_TRUE(screen.waitForPopup().isValid()) << (engineOutput += engine.readAll()).constData();
    ShippedEditor::screenshot(QStringLiteral("shipped-editor-menu-engine-popup"));
    editor.tap(XK_Down);
    editor.tap(XK_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return marks() == QStringList {"alpha"}; }, 15000))
        << qPrintable(marks().join(','));
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen.popups().isEmpty(); }, 10000));
    editor.tap(XK_j, {XK_Control_L, XK_Alt_L});
    ASSERT_TRUE(screen.waitForPopup().isValid());
    EXPECT_TRUE(secondOpensSubmenu()) << "no submenu";
    ShippedEditor::screenshot(QStringLiteral("shipped-editor-menu-engine-submenu"));
    editor.tap(XK_Return);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return marks() == QStringList {"alpha", "gamma"};
        },
        15000))
        << qPrintable(marks().join(','));
}
