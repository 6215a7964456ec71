// The mouse action's engine half played on a private X server: windows of the test record the
// pointer's motion and buttons as the server delivers them, the test plays the window manager
// (the active window), and holds keys through XTest as a user's hot key would.
#include "../input_x11/XDriver.h"
#include "../workspace_apps/WindowManagerDouble.h"
#include "MouseShortcutData.h"
#include "PointerRecorder.h"

#include <Bundle.h>
#include <ClassRegistry.h>
#include <QVAction.h>
#include <QVActionClass.h>
#include <QVActionRunner.h>
#include <QVUtility.h>
#include <x11/X11InputPoster.h>

#include <QElapsedTimer>
#include <QPointF>
#include <QProcess>
#include <QRectF>
#include <QTest>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <xcb/xcb.h>

using namespace std::chrono_literals;
using qova::test::Event;
using qova::test::PointerRecorder;
using qova::test::WindowManagerDouble;
using qova::test::XDriver;

namespace {

// Records the run's one report and the errors it was asked about; goes on after an error when
// told to.
class Runner : public QVActionRunner
{
public:
    // Both endings go through report(), so an empty error means the action finished without one.
    // That is why tests can write EXPECT_FALSE(error) to ask for success.
    void setActionTerminatesWithoutError(const std::shared_ptr<QVAction> &) override { report(std::nullopt); }
    void setErrorWhenRunning(const QString &error, const std::shared_ptr<QVAction> &) override { report(error); }
    bool canGoRunning() override { return !stopped; }
    // The run calls this when a step fails, and the answer decides whether the next step is
    // played. The question is logged before the answer, so a refused run still shows one asked
    // error.
    bool canGoRunningAfterError(const QString &error) override
    {
        std::lock_guard lock(m_mutex);
        askedErrors.append(error);
        return goOnAfterError;
    }
    // Returns true once the run is stopped and false when the timeout passes first. The predicate
    // is checked before sleeping, so a stop that came earlier ends the wait at once and a spurious
    // wakeup does not.
    bool waitForStop(std::chrono::milliseconds timeout) override
    {
        std::unique_lock lock(m_mutex);
        return m_stop.wait_for(lock, timeout, [this] { return stopped.load(); });
    }
    void stop()
    {
        // The flag changes under the mutex that waitForStop() holds while it tests the predicate.
        // Otherwise a waiter could read false, miss the notification and sleep out its whole
        // timeout.
        std::lock_guard lock(m_mutex);
        stopped = true;
        m_stop.notify_all();
    }

    // Atomic because canGoRunning() reads it without the mutex.
    std::atomic<bool> stopped {false};
    std::atomic<bool> reported {false};
    bool goOnAfterError = true;
    QStringList askedErrors;
    std::optional<QString> error;

private:
    void report(const std::optional<QString> &e)
    {
        std::lock_guard lock(m_mutex);
        // The error is written before the atomic flag is raised, so a thread that sees reported as
        // true also sees the matching error.
        error = e;
        reported = true;
    }
    std::mutex m_mutex;
    std::condition_variable m_stop;
};

// The origin picks the corner that x and y are measured from: 0 top-left, 1 top-right, 2
// bottom-right, 3 bottom-left. Types 8 and 14 take x and y as an offset from the pointer instead.
QVariantMap step(int type, int x = 0, int y = 0, int origin = 0)
{
    return {{"Type", type}, {"XValue", x}, {"YValue", y}, {"Origin", origin}};
}
// Type 7 scrolls up and 9 down. X has no wheel event, so each line arrives as a press and release
// of button 4 or 5, and zero lines give no event.
QVariantMap wheel(int type, int lines)
{
    return {{"Type", type}, {"Wheel", lines}};
}

class MouseDesktop : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The bundle is loaded only if its class is not registered yet, so repeating the suite in
        // one process does not load it twice.
        if (!qova::ClassRegistry::shared().classNamed(QStringLiteral("MouseShortcut"))) {
            QString error;
            ASSERT_TRUE(
                qova::Bundle::bundleWithPath(QStringLiteral(QOVA_ENGINE_PLUGINS "/MouseShortcut.bundle"))->load(&error))
                << qPrintable(error);
        }
        QVHostServices::install(QVUtility::sharedUtility());
    }

    // Runs a mouse action of the model to its end on a thread of its own, as the engine does.
    std::optional<QString> run(int model, const QVariantList &steps, const std::shared_ptr<Runner> &runner = {})
    {
        // A test that needs the asked errors or a different answer passes its own runner and reads
        // it afterwards. The others get a fresh one, since a stopped runner stays stopped.
        auto r = runner ? runner : std::make_shared<Runner>();
        const auto action = QVAction::actionWithDictionaryInLauncher(
            {{QStringLiteral("actionclass"), QStringLiteral("MouseShortcut")}, {QStringLiteral("actionID"), 3u},
                {QStringLiteral("actionname"), QStringLiteral("mouse")},
                {QStringLiteral("actiondata"), QVariantMap {{"Action", model}, {"Movements", steps}}}});
        // The lambda copies both shared pointers, so the action and the runner live as long as the
        // thread uses them.
        std::thread thread([action, r] { action->runActionFromObjectInThread(r); });
        // qWaitFor keeps this thread's event loop turning while the action runs. A timeout is
        // recorded without leaving the function, because the thread must still be joined below.
        EXPECT_TRUE(QTest::qWaitFor([&] { return r->reported.load(); }, 30000));
        // After a timeout this wakes a run that is still waiting in waitForStop(), so that the
        // join can return. After a normal end it changes nothing.
        r->stop();
        thread.join();
        // Read without the mutex, which is fine after the join: no other thread writes it any
        // more.
        return r->error;
    }

    PointerRecorder recorder;
    WindowManagerDouble wm;
};

TEST(MouseCorners, WindowPointsFromEachCornerAndBack)
{
    // Position and size, so the right edge is at 500 and the bottom edge at 350. Corner 2
    // therefore gives 500 - 10 = 490 and 350 - 20 = 330.
    const QRectF window(100, 50, 400, 300);
    const QPointF point(10, 20);
    const struct
    {
        int origin;
        QPointF screen;
    } cases[] = {{0, {110, 70}}, {1, {490, 70}}, {2, {490, 330}}, {3, {110, 330}}, {7, {490, 330}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.origin);
        EXPECT_EQ(MouseShortcutData::pointOnScreenForPointOnWindow(point, window, c.origin), c.screen);
        // The reverse conversion must give the same point back for each corner, including the
        // unknown origin 7, which both directions treat as corner 2.
        EXPECT_EQ(MouseShortcutData::pointOnWindowForPointOnScreen(window, c.screen, c.origin), point);
        // A window whose rectangle cannot be read.
        EXPECT_EQ(MouseShortcutData::pointOnScreenForPointOnWindow(point, MouseShortcutData::failureRect(), c.origin),
            QPointF(-1, -1));
        EXPECT_EQ(MouseShortcutData::pointOnWindowForPointOnScreen(MouseShortcutData::failureRect(), point, c.origin),
            QPointF(-1, -1));
    }
    // From a corner of a 1440 x 900 screen.
    EXPECT_EQ(MouseShortcutData::pointOnScreenForPointOnScreen({10, 10}, 2, {1440, 900}), QPointF(1430, 890));
    // An unknown origin on the screen counts as the top-left corner, unlike on a window, where it
    // counts as the bottom-right one.
    EXPECT_EQ(MouseShortcutData::pointOnScreenForPointOnScreen({10, 10}, 5, {1440, 900}), QPointF(10, 10));
}

TEST_F(MouseDesktop, StepsOnTheScreenPlayTheirMotionsAndButtons)
{
    // Parks the pointer at a known place, and take() then empties the recorder, so that what
    // follows holds just the events of the steps under test.
    run(1, {step(3, 300, 200)});
    recorder.take();
    // The empty dictionary plays as a left click. Type 8 moves by an offset, 1270 + 5 and 1014 -
    // 4; type 4 stores the location, and type 5 returns there after the move to (40, 30). Types 10
    // to 13 press and release the left and then the right button separately. The unknown type 99
    // is passed over without an error.
    const auto error = run(1,
        {step(3, 10, 10, 2), QVariantMap(), step(1), step(2), step(8, 5, -4), step(4), step(3, 40, 30), step(5),
            step(10), step(11), step(12), step(13), wheel(7, 3), wheel(9, 2), wheel(7, 0), step(99),
            step(3, 20, 30, 3)});
    // The message is evaluated only when the expectation fails, so the empty optional is not
    // dereferenced on success.
    EXPECT_FALSE(error) << qPrintable(*error);
    const QList<Event> events = recorder.take();
    // Corner 2 of a 1280 x 1024 screen; corner 3 measures y from the bottom.
    EXPECT_EQ(PointerRecorder::motions(events),
        (QList<QPoint> {{1270, 1014}, {1275, 1010}, {40, 30}, {1275, 1010}, {20, 994}}));
    // Each event becomes its kind and button number, such as P3 for a press of the right button,
    // so that one string comparison checks both order and pairing.
    QStringList buttons;
    for (const Event &e : PointerRecorder::buttons(events))
        buttons.append(QStringLiteral("%1%2").arg(QLatin1Char(e.kind)).arg(e.button));
    EXPECT_EQ(buttons.join(QLatin1Char(' ')),
        QStringLiteral("P1 R1 P3 R3 P1 R1 P1 R1 P1 R1 P3 R3 P4 R4 P4 R4 P4 R4 P5 R5 P5 R5"));
    // The clicks happen where the pointer is: the corner, then the restored location.
    const QList<Event> pressed = PointerRecorder::buttons(events);
    // The first eight events are the left, right and double click made before the offset step. The
    // later ones come after the location was restored.
    for (qsizetype i = 0; i < pressed.size(); ++i)
        EXPECT_EQ(QPoint(pressed.at(i).x, pressed.at(i).y), i < 8 ? QPoint(1270, 1014) : QPoint(1275, 1010)) << i;
}

// Two monitors side by side on the private X server: screen points are measured from the
// corners of the primary one.
TEST_F(MouseDesktop, ScreenPointsAreMeasuredOnThePrimaryMonitor)
{
    // True only if the program ended by itself with exit code 0; a missing xrandr or a timeout
    // gives false.
    const auto xrandr = [](const QStringList &arguments) {
        QProcess process;
        process.start(QStringLiteral("xrandr"), arguments);
        return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit
            && process.exitCode() == 0;
    };
    // Deletes both monitors when the test leaves its scope, also through a failed ASSERT, so that
    // later tests measure from the whole screen again.
    struct Monitors
    {
        std::function<bool(const QStringList &)> xrandr;
        ~Monitors()
        {
            xrandr({"--delmonitor", "left"});
            xrandr({"--delmonitor", "right"});
        }
    } monitors {xrandr};
    // The geometry is width in pixels/millimetres x height in pixels/millimetres + x + y, and
    // "none" ties the monitor to no output. The two halves cover x from 0 to 639 and from 640 to
    // 1279.
    ASSERT_TRUE(xrandr({"--setmonitor", "left", "640/170x1024/270+0+0", "none"}));
    // The asterisk makes this monitor the primary one. Its corner 0 is (640, 0), so (10, 20) lands
    // on (650, 20); from corner 2 it is 1280 - 10 and 1024 - 20.
    ASSERT_TRUE(xrandr({"--setmonitor", "*right", "640/170x1024/270+640+0", "none"}));

    run(1, {step(3, 300, 200)});
    recorder.take();
    EXPECT_FALSE(run(1, {step(3, 10, 20, 0), step(3, 10, 20, 2)}));
    EXPECT_EQ(PointerRecorder::motions(recorder.take()), (QList<QPoint> {{650, 20}, {1270, 1004}}));

    // The left one made primary: the same steps land there.
    ASSERT_TRUE(xrandr({"--delmonitor", "right"}) && xrandr({"--delmonitor", "left"}));
    // The primary mark is part of a monitor's definition, so both are deleted and defined again to
    // move it. Corner 2 of the left one then gives 640 - 10 = 630.
    ASSERT_TRUE(xrandr({"--setmonitor", "right", "640/170x1024/270+640+0", "none"}));
    ASSERT_TRUE(xrandr({"--setmonitor", "*left", "640/170x1024/270+0+0", "none"}));
    EXPECT_FALSE(run(1, {step(3, 10, 20, 0), step(3, 10, 20, 2)}));
    EXPECT_EQ(PointerRecorder::motions(recorder.take()), (QList<QPoint> {{10, 20}, {630, 1004}}));
}

TEST_F(MouseDesktop, WindowStepsAreMeasuredFromTheActiveWindowsFrame)
{
    // A frame of the window manager's at (100, 50), 400 x 300, holding the active window.
    const quint32 frame = recorder.window(100, 50, 400, 300);
    // The client sits at (104, 72) on the screen. Measured from it, the first step would land on
    // (114, 92); the expected (110, 70) shows that the frame counts.
    const quint32 client = recorder.window(4, 22, 392, 274, frame);
    wm.publish({client});
    wm.setActive(client);
    // Models 2 and 3 must both resolve these steps against the active window's frame.
    for (int model : {2, 3}) {
        SCOPED_TRACE(model);
        recorder.take();
        const auto error = run(model,
            {step(3, 10, 20, 0), step(3, 10, 20, 1), step(3, 10, 20, 2), step(3, 10, 20, 3), step(3, 10, 20, 9)});
        EXPECT_FALSE(error) << qPrintable(*error);
        EXPECT_EQ(PointerRecorder::motions(recorder.take()),
            (QList<QPoint> {{110, 70}, {490, 70}, {490, 330}, {110, 330}, {490, 330}}));
    }
    {
        SCOPED_TRACE("a drag inside the window, from its top-left corner");
        // Model 1 measures on the screen, so the drag starts from a point that does not depend on
        // the window.
        run(1, {step(3, 150, 100)});
        recorder.take();
        // The target is measured from the frame's corner: (100, 50) + (100, 50) = (150 + 50, 100),
        // a drag of 50 points to the right.
        EXPECT_FALSE(run(3, {step(6, 100, 50, 0)}));
        const QList<Event> events = recorder.take();
        ASSERT_FALSE(events.isEmpty());
        EXPECT_EQ(PointerRecorder::buttons(events).size(), 2);
        EXPECT_EQ(QPoint(events.constLast().x, events.constLast().y), QPoint(200, 100));
    }
    recorder.destroy(frame);
}

TEST_F(MouseDesktop, WithoutAFrontWindowTheStepFailsAndTheUserDecides)
{
    wm.setActive(0);
    // Steps of model 1 need no window, so the pointer can be parked even with none active.
    run(1, {step(3, 500, 500)});
    recorder.take();
    {
        SCOPED_TRACE("the user goes on: the next step runs");
        auto runner = std::make_shared<Runner>();
        const auto error = run(3, {step(3, 10, 10), step(3, 600, 600, 0)}, runner);
        // Both steps fail (no window), each asked about; the last one's error is the result.
        ASSERT_EQ(runner->askedErrors.size(), 2);
        EXPECT_TRUE(runner->askedErrors.constFirst().contains(QStringLiteral("no front window")))
            << qPrintable(runner->askedErrors.constFirst());
        ASSERT_TRUE(error);
        // A later failure replaces the earlier one as the result of the run.
        EXPECT_EQ(*error, runner->askedErrors.constLast());
        EXPECT_EQ(PointerRecorder::motions(recorder.take()), QList<QPoint>());
    }
    {
        SCOPED_TRACE("on the screen after the failed step, going on");
        auto runner = std::make_shared<Runner>();
        // The click needs no window point, so it succeeds where the pointer is. A step that
        // succeeds after a failed one clears the error from the result.
        const auto error = run(3, {step(3, 10, 10), step(0)}, runner);
        EXPECT_FALSE(error);
        EXPECT_EQ(PointerRecorder::buttons(recorder.take()).size(), 2);
    }
    {
        SCOPED_TRACE("the user stops: nothing more is played and the run reports no error of its own");
        auto runner = std::make_shared<Runner>();
        runner->goOnAfterError = false;
        const auto error = run(2, {step(3, 10, 10), step(0)}, runner);
        EXPECT_FALSE(error);
        // One question for two steps: the refusal ended the run before the click was tried.
        EXPECT_EQ(runner->askedErrors.size(), 1);
        EXPECT_TRUE(recorder.take().isEmpty());
    }
}

TEST_F(MouseDesktop, DragsMoveInStepsWithTheButtonHeld)
{
    run(1, {step(3, 100, 100)});
    recorder.take();
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(run(1, {step(6, 200, 100, 0)}));
    // A lower bound on the whole run as measured here, pauses included. The check on the server's
    // timestamps further down covers just the time between press and release.
    EXPECT_GE(clock.elapsed(), 220);
    QList<Event> events = recorder.take();
    const QList<Event> pressed = PointerRecorder::buttons(events);
    ASSERT_EQ(pressed.size(), 2) << ::testing::PrintToString(events);
    EXPECT_EQ(pressed.at(0).kind, 'P');
    EXPECT_EQ(QPoint(pressed.at(0).x, pressed.at(0).y), QPoint(100, 100));
    EXPECT_EQ(pressed.at(1).kind, 'R');
    EXPECT_EQ(QPoint(pressed.at(1).x, pressed.at(1).y), QPoint(200, 100));
    // Event times are the server's milliseconds: 100 plus three pauses of 30 make at least 190
    // between press and release.
    EXPECT_GE(pressed.at(1).time - pressed.at(0).time, 100u + 3 * 30u);
    // At the start, then steps of 33.3 points (n = 3, the first at the start), then the target.
    EXPECT_EQ(PointerRecorder::motions(events),
        (QList<QPoint> {{100, 100}, {100, 100}, {133, 100}, {167, 100}, {200, 100}, {200, 100}}));
    // Every motion after the press is made with the button held.
    for (const Event &e : events.mid(events.indexOf(pressed.at(0)) + 1))
        if (e.kind == 'M') {
            // X reports the buttons as they were just before the event, so a motion sent after the
            // release would fail here too.
            EXPECT_TRUE(e.state & XCB_BUTTON_MASK_1) << e;
        }

    // Shorter than one step (no division by the step count of 0): the press, the target and
    // the release; by an offset the same.
    for (const QVariantMap &drag : {step(6, 220, 100), step(14, -20, 0)}) {
        // The drags build on each other: the pointer rests at (200, 100), the first takes it to x
        // = 220 and the second, an offset of -20, brings it back.
        recorder.take();
        EXPECT_FALSE(run(1, {drag}));
        events = recorder.take();
        const QList<Event> pressed = PointerRecorder::buttons(events);
        ASSERT_EQ(pressed.size(), 2) << ::testing::PrintToString(events);
        // The two drags go in opposite directions, so only the distance is compared.
        EXPECT_EQ(std::abs(pressed.at(1).x - pressed.at(0).x), 20);
        // One event at the start, then the target.
        const QList<QPoint> motions = PointerRecorder::motions(events);
        ASSERT_EQ(motions.size(), 3) << ::testing::PrintToString(events);
        EXPECT_EQ(motions.at(1), QPoint(pressed.at(0).x, pressed.at(0).y));
        EXPECT_EQ(motions.at(2), QPoint(pressed.at(1).x, pressed.at(1).y));
    }
}

TEST_F(MouseDesktop, StopDuringALongPauseEndsTheRunAtOnce)
{
    auto runner = std::make_shared<Runner>();
    // The action is started by hand instead of through run(), because the test has to stop it
    // halfway. The first step clicks and then pauses for 5000 ms; the second would click again.
    const auto action
        = QVAction::actionWithDictionaryInLauncher({{QStringLiteral("actionclass"), QStringLiteral("MouseShortcut")},
            {QStringLiteral("actionname"), QStringLiteral("pause")},
            {QStringLiteral("actiondata"),
                QVariantMap {{"Action", 1},
                    {"Movements", QVariantList {QVariantMap {{"Type", 0}, {"Pause", 5000.0}}, step(0)}}}}});
    recorder.take();
    std::thread thread([action, runner] { action->runActionFromObjectInThread(runner); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return PointerRecorder::buttons(recorder.take()).size() == 2; }, 10000));
    // No report within 300 ms shows that the run is still in its pause, so the stop below really
    // interrupts something.
    EXPECT_FALSE(QTest::qWaitFor([&] { return runner->reported.load(); }, 300));
    QElapsedTimer clock;
    clock.start();
    runner->stop();
    EXPECT_TRUE(QTest::qWaitFor([&] { return runner->reported.load(); }, 5000));
    // More than four seconds of the pause are left at the stop, so ending within one second means
    // the wait was cut short.
    EXPECT_LT(clock.elapsed(), 1000);
    thread.join();
    // Being stopped counts as an ending without error.
    EXPECT_FALSE(runner->error);
    EXPECT_TRUE(recorder.take().isEmpty()) << "the step after the pause must not run";
}

TEST_F(MouseDesktop, HeldKeysAreLetGoAndModifiersPressedAgainAfter)
{
    XDriver keyboard;
    ASSERT_TRUE(keyboard.isValid());
    const int control = keyboard.keycodeForKeysym(0xffe3); // Control_L
    const int letter = keyboard.keycodeForKeysym('a');
    ASSERT_TRUE(control && letter);
    keyboard.key(control, true);
    keyboard.key(letter, true);
    // The key events must have reached the server before the action looks at the keyboard state.
    keyboard.sync();
    // Without this check the test could pass with no key held at all.
    ASSERT_TRUE(keyboard.isKeyDown(control));
    recorder.take();

    EXPECT_FALSE(run(1, {step(0)}));
    const QList<Event> clicks = PointerRecorder::buttons(recorder.take());
    // Stops here if the click is missing, since the next check reads the first event.
    ASSERT_EQ(clicks.size(), 2);
    EXPECT_FALSE(clicks.at(0).state & XCB_MOD_MASK_CONTROL) << "the click must carry no control";
    // An ordinary key is let go and stays up, while the modifier below is pressed again. This is
    // why the test has just the control key left to release.
    EXPECT_FALSE(keyboard.isKeyDown(letter));
    // Held by a program through XTest, not by a keyboard: given back as it was.
    EXPECT_TRUE(keyboard.isKeyDown(control));
    keyboard.key(control, false);
    keyboard.sync();

    // Nested releases share one: the modifier comes back only with the last end.
    qova::X11InputPoster modifiers;
    keyboard.key(control, true);
    keyboard.sync();
    modifiers.releaseModifiers();
    // The second call finds the key already up. It must not forget that the first one released it,
    // or the key would not come back at the end.
    modifiers.releaseModifiers();
    EXPECT_FALSE(keyboard.isKeyDown(control));
    modifiers.restoreModifiers();
    // Two releases and one restore leave one still open, so the key stays up.
    EXPECT_FALSE(keyboard.isKeyDown(control));
    modifiers.restoreModifiers();
    EXPECT_TRUE(keyboard.isKeyDown(control));
    // Lets go of the key this test pressed, so that the next test on the same server does not
    // start with control held.
    keyboard.key(control, false);
    keyboard.sync();
}

} // namespace
