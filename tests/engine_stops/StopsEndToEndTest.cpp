// Stopping and time limits with the real engine: a command that outlives its time limit still
// does its work; a shortcut stopped by a second press or by "stopshortcuts" ends at once, with
// no alert and no report line; the dialog of a stopped message action closes.
#include "../engine/EngineEndToEnd.h"

#include <DistributedNotificationCenter.h>
#include <KeyCode.h>
#include <PropertyList.h>

#include <QFile>
#include <QTest>

#include <algorithm>

#include <gtest/gtest.h>

#include "../engine/XTestKeyboard.h" // last: Xlib's macros

#include <X11/Xatom.h>

using namespace qova;
using namespace qova::test;

namespace {

constexpr int kCtrlAlt = KeyFlag::kControl | KeyFlag::kOption;

// Titles of the windows shown on the X server now (mapped children of the root window).
QStringList shownWindowTitles()
{
    QStringList titles;
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return titles;
    const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Window root = 0, parent = 0;
    Window *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count; ++i) {
            XWindowAttributes attributes {};
            if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable)
                continue;
            Atom type = 0;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char *data = nullptr;
            if (XGetWindowProperty(
                    display, children[i], netName, 0, 1024, False, utf8, &type, &format, &items, &after, &data)
                    == Success
                && data) {
                titles << QString::fromUtf8(reinterpret_cast<const char *>(data), int(items));
                XFree(data);
            }
        }
        if (children)
            XFree(children);
    }
    XCloseDisplay(display);
    return titles;
}

// Whether a window whose title begins with title is shown (the desktop may add the program's name).
bool windowShown(const QString &title)
{
    const QStringList titles = shownWindowTitles();
    return std::any_of(titles.cbegin(), titles.cend(), [&](const QString &t) { return t.startsWith(title); });
}

class StopsEndToEnd : public EngineEndToEnd
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(keyboard.isValid());
        EngineEndToEnd::SetUp();
    }

    void start(const EngineObjects &objects, const QMap<QString, QString> &environment = {})
    {
        writeObjects(objects);
        startEngine(environment);
        keyboard.settleFirstKey();
    }

    // The lines of "Report.plist", every day together.
    QStringList reportLines() const
    {
        QStringList lines;
        const QVariantMap days = PropertyList::readDictionaryFile(m_temp.path("config/Qova/Report.plist"));
        for (const QVariant &day : days)
            lines << day.toString().split('\n', Qt::SkipEmptyParts);
        return lines;
    }

    bool waitForMarks(const QStringList &expected, int timeoutMs = 20000)
    {
        return QTest::qWaitFor([&] { return marks() == expected; }, timeoutMs);
    }

    static void post(const QString &word, const QVariant &param = {})
    {
        QVariantMap info {{"action", word}};
        if (param.isValid())
            info.insert("param0", param);
        ASSERT_TRUE(DistributedNotificationCenter::defaultCenter().post("QVEditorNotification", info));
    }

    XTestKeyboard keyboard;
};

TEST_F(StopsEndToEnd, CommandOutlivingItsTimeLimitFinishesItsWork)
{
    // Limit 1 s, command of 3 s; failing with a report line. The run goes on to the next action at
    // the limit; the command still finishes.
    EngineObjects objects;
    const quint32 key = objects.launcher(0, {{"launcherkeycode", kCtrlAlt | VirtualKey::L}});
    objects.shortcut("Slow",
        {EngineObjects::command(EngineObjects::markCommand("done", m_marks, 3)),
            EngineObjects::command(EngineObjects::markCommand("next", m_marks))},
        {{key, true}}, {0}, 0, 1.0, 1);
    start(objects);
    keyboard.combo(XK_l);
    EXPECT_TRUE(waitForMarks({"next", "done"})) << qPrintable(marks().join(','));
    EXPECT_TRUE(QTest::qWaitFor([&] { return reportLines().size() == 1; }, 5000));
    QTest::qWait(300);
    const QStringList lines = reportLines();
    ASSERT_EQ(lines.size(), 1) << qPrintable(lines.join('\n'));
    EXPECT_TRUE(lines.first().contains("Slow 1")) << qPrintable(lines.first());
    EXPECT_TRUE(lines.first().endsWith("not finished within 1.0 s")) << qPrintable(lines.first());
}

TEST_F(StopsEndToEnd, TerminalCommandSucceedsOnceItsTerminalRunsAndOutlivesTheLimit)
{
    // A stand-in terminal named by TERMINAL runs the command it is given; the command takes
    // longer than the 1 s limit, and a failure would write a report line.
    const QString terminal = m_temp.writeFile("bin/stand-in-terminal",
        "#!/bin/sh\nprintf 'terminal\\n' >> \"$QOVA_TEST_MARKS\"\n"
        "while [ \"$1\" != sh ]; do shift; done\nexec \"$@\"\n");
    QFile::setPermissions(terminal, QFile::permissions(terminal) | QFile::ExeOwner);
    EngineObjects objects;
    const quint32 key = objects.launcher(0, {{"launcherkeycode", kCtrlAlt | VirtualKey::T}});
    QVariantMap inTerminal = EngineObjects::command(EngineObjects::markCommand("done", m_marks, 3));
    QVariantMap data = inTerminal.value("actiondata").toMap();
    data.insert("InTerminal", true);
    inTerminal.insert("actiondata", data);
    objects.shortcut("Shown", {inTerminal, EngineObjects::command(EngineObjects::markCommand("next", m_marks))},
        {{key, true}}, {0}, 0, 1.0, 1);
    start(objects, {{"TERMINAL", terminal}, {"QOVA_TEST_MARKS", m_marks}});
    keyboard.combo(XK_t);
    // The next action runs as soon as the terminal has started (in whichever order the two
    // write their marks); the command ends in the terminal seconds later.
    EXPECT_TRUE(QTest::qWaitFor([&] { return marks().size() == 3; }, 20000)) << qPrintable(marks().join(','));
    QStringList seen = marks();
    ASSERT_EQ(seen.size(), 3);
    EXPECT_EQ(seen.takeLast(), "done");
    seen.sort();
    EXPECT_EQ(seen, QStringList({"next", "terminal"}));
    // A failure is reported when the run ends: after that, and a moment more, none came.
    EXPECT_TRUE(m_engine->waitForOutput("QVShortcut run 'Shown' ends", 10000));
    QTest::qWait(300);
    EXPECT_TRUE(reportLines().isEmpty()) << qPrintable(reportLines().join('\n'));
}

TEST_F(StopsEndToEnd, SecondPressStopsTheShortcutWithoutAlertOrFailureLine)
{
    // One shortcut reports its failures, the other shows them in an alert; each is stopped by
    // its key pressed again while its command runs.
    EngineObjects objects;
    const QString source = QStringLiteral("printf 'start\\n' >> '%1'; sleep 30; printf 'late\\n' >> '%1'").arg(m_marks);
    const quint32 reported = objects.launcher(0, {{"launcherkeycode", kCtrlAlt | VirtualKey::R}});
    const quint32 alerted = objects.launcher(0, {{"launcherkeycode", kCtrlAlt | VirtualKey::A}});
    objects.shortcut("Reported", {EngineObjects::command(source)}, {{reported, true}}, {0}, 0, 60, 1);
    objects.shortcut("Alerted", {EngineObjects::command(source)}, {{alerted, true}}, {0}, 0, 60, 2);
    start(objects);
    for (const auto &[letter, name] : {std::pair {XK_r, "Reported"}, std::pair {XK_a, "Alerted"}}) {
        SCOPED_TRACE(name);
        const int before = marks().size();
        keyboard.combo(letter);
        ASSERT_TRUE(QTest::qWaitFor([&] { return marks().size() == before + 1; }, 10000));
        keyboard.combo(letter);
        EXPECT_TRUE(m_engine->waitForOutput(QStringLiteral("QVShortcut run '%1' ends").arg(name), 10000));
        EXPECT_TRUE(m_engine->output().contains(
            QStringLiteral("QVShortcut '%1' action '%1 1' stopped: no result applied").arg(name)));
    }
    QTest::qWait(1000);
    EXPECT_EQ(marks(), QStringList({"start", "start"})) << "the commands were ended";
    EXPECT_TRUE(reportLines().isEmpty()) << qPrintable(reportLines().join('\n'));
    EXPECT_FALSE(windowShown(QString::fromUtf8("Shortcut “Alerted”"))) << qPrintable(shownWindowTitles().join(','));
    EXPECT_FALSE(m_engine->output().contains("failed: result")) << qPrintable(m_engine->output());
}

TEST_F(StopsEndToEnd, StopShortcutsStopsATestedShortcut)
{
    start(EngineObjects());
    auto payload = [&](const QString &name) {
        const QVariantMap result {{"resultsuccess", 0}, {"resultfailing", 1}, {"resultdelay", 60.0}};
        const QVariantMap once {{"runrepeatnum", 0}, {"runrepeatpause", 0.0}};
        QVariantMap action = EngineObjects::command(
            QStringLiteral("printf '%1\\n' >> '%2'; sleep 30; printf 'late\\n' >> '%2'").arg(name, m_marks));
        action.insert("actionID", 7);
        action.insert("actionname", name);
        const QVariantMap shortcut {{"cutID", 70}, {"cutname", name}, {"cutimage", QByteArray()},
            {"cutrunparams", once}, {"cutlaunchers", QVariantList()}, {"cutcontexts", QVariantList()},
            {"cutactions",
                QVariantList {QVariantMap {{"cutactionID", 7}, {"cutactionactive", true}, {"cutactionrunparams", once},
                    {"cutactionresultparams", result}}}}};
        return QVariantMap {{"exportedshortcuts", shortcut}, {"exportedactions", QVariantList {action}}};
    };

    // While its command runs.
    post("runshortcut", payload("Tried"));
    ASSERT_TRUE(waitForMarks({"Tried"}, 10000)) << qPrintable(m_engine->output());
    post("stopshortcuts");
    EXPECT_TRUE(m_engine->waitForOutput("QVTester runShortcutInThread 'Tried' is over", 10000));

    // Right after the request, often before the test's thread has begun: it is stopped all the
    // same (whether its command had begun or not).
    post("runshortcut", payload("Raced"));
    post("stopshortcuts");
    EXPECT_TRUE(m_engine->waitForOutput("QVTester runShortcutInThread 'Raced' is over", 10000));
    QTest::qWait(1000);
    EXPECT_FALSE(marks().contains("late")) << qPrintable(marks().join(','));
    EXPECT_EQ(marks().first(), "Tried");
    EXPECT_TRUE(reportLines().isEmpty()) << qPrintable(reportLines().join('\n'));
}

TEST_F(StopsEndToEnd, StoppedMessageActionClosesItsDialog)
{
    EngineObjects objects;
    const quint32 key = objects.launcher(0, {{"launcherkeycode", kCtrlAlt | VirtualKey::M}});
    objects.shortcut("Asking", {EngineObjects::message("Stop me", "This message goes when the shortcut stops.")},
        {{key, true}}, {0}, 0, 5.0, 1);
    start(objects);
    keyboard.combo(XK_m);
    ASSERT_TRUE(QTest::qWaitFor([] { return windowShown("Stop me"); }, 10000))
        << qPrintable(shownWindowTitles().join(','));
    keyboard.combo(XK_m);
    EXPECT_TRUE(QTest::qWaitFor([] { return !windowShown("Stop me"); }, 10000));
    EXPECT_TRUE(m_engine->waitForOutput("QVShortcut run 'Asking' ends", 10000));
    QTest::qWait(300);
    EXPECT_TRUE(reportLines().isEmpty()) << qPrintable(reportLines().join('\n'));
}

} // namespace
