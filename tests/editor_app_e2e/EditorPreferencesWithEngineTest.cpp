// The preferences window of the editor program and the real engine from one copy of the bundle,
// by XTest keys only: OK writes "Preferences.plist" and the running engine takes the new values
// at once; Cancel writes and sends nothing.
#include "EditorProgramWithEngine.h"

namespace {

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
