// The preferences window of the editor program and the real engine from one copy of the bundle,
// by XTest keys only: OK writes "Preferences.plist" and the running engine takes the new values
// at once; Cancel writes and sends nothing. The library window: an action dragged from it with
// the XTest pointer lands in an open shortcut window at the row it is dropped on.
#include "EditorProgramWithEngine.h"

namespace {

// The cells of the editing windows' tables, as the bus gives their role.
constexpr qova::AccessibleRole kCell = qova::AccessibleRole::Other;

class EditorPreferencesWithEngine : public EditorProgramWithEngine
{
protected:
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
TEST_F(EditorPreferencesWithEngine, AnActionDraggedFromTheLibraryLandsAtTheDropRow)
{
    EngineObjects objects;
    objects.shortcut("holder", {EngineObjects::command("true"), EngineObjects::command("true")}, {});
    objects.shortcut("other", {EngineObjects::command("true")}, {}); // its action: "other 1"
    writeEngineObjects(objects);
    startEngine();
    ASSERT_NO_FATAL_FAILURE(startEditor());
    const qint64 pid = m_editor.processId();
    const QString library = QStringLiteral("Library");
    const auto shownIn = [&](const QString &window, qova::AccessibleRole role, const QString &name) {
        std::optional<QRect> rect;
        (void)QTest::qWaitFor(
            [&] {
                rect = accessibleRect(pid, role, name, window);
                return rect.has_value();
            },
            15000);
        return rect;
    };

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
    const std::optional<QRect> dragged = shownIn(library, qova::AccessibleRole::TreeItem, "other 1");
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

    // OK, Save: the shortcut runs the dropped action first.
    const std::optional<QRect> ok = shownIn(shortcut, qova::AccessibleRole::PushButton, "OK");
    ASSERT_TRUE(ok);
    XTestPointer().click(ok->center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return windowGeometry(shortcut).isEmpty(); }, 15000));
    ASSERT_TRUE(clickInWindow("Qova Editor", windowGeometry("Qova Editor").width() - 40, 200));
    ASSERT_TRUE(waitForActiveWindow("Qova Editor")) << qPrintable(activeWindowTitle());
    const QString folder = m_temp.path("config/Qova");
    const auto holderActions = [&] {
        QList<quint32> ids;
        for (const QVariant &saved : savedArray(folder, "Shortcuts.plist", "shortcutsarray")) {
            if (saved.toMap().value("cutname").toString() != "holder")
                continue;
            for (const QVariant &reference : saved.toMap().value("cutactions").toList())
                ids << reference.toMap().value("cutactionID").toUInt();
        }
        return ids;
    };
    EXPECT_TRUE(pressUntil(XK_s, true, [&] {
        return holderActions() == QList<quint32> {3, 1, 2};
    })) << qPrintable(QVariant::fromValue(holderActions()).toString());
}
