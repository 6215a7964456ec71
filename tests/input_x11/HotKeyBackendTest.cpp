// The X11 hot-key backend on a private X server: grabs pressed through XTest by a second
// client, as a keyboard would, with a focused window that gets every key not grabbed.
#include "KeyCode.h"
#include "KeyCodeTable.h"
#include "RecordingEdit.h"
#include "XDriver.h"
#include "x11/X11HotKeyBackend.h"

#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

using namespace qova;
using namespace qova::test;

namespace {

// Checks which key combinations the backend takes from the focused window and what it reports for
// them. Tests write keystrokes as lists of Step in virtual keys; run turns each into an X11
// keycode and sends it through the driver, the backend's signals fill presses and releases, and
// edit records what reached the window. The usual order is grabKey, run, settle, then the checks,
// with clearRecords between rounds because the records add up. The second fixture changes the
// server's keyboard mapping and checks that grabs still work afterwards.
int x11Key(int virtualKey)
{
    return KeyCodeTable::x11KeycodeForVirtualKey(virtualKey);
}

// One step of a script: a virtual key going down or up.
struct Step
{
    int virtualKey;
    bool down;
};

// Keys go down in the given order and up in reverse, so modifiers come first: Control, K gives
// Control down, K down, K up, Control up.
QList<Step> chord(std::initializer_list<int> keys)
{
    QList<Step> steps;
    for (int key : keys)
        steps.append({key, true});
    for (auto it = std::rbegin(keys); it != std::rend(keys); ++it)
        steps.append({*it, false});
    return steps;
}

class HotKeys : public ::testing::Test
{
protected:
    // The window must have the focus, or a key that is not grabbed would leave no trace to check.
    // Lock states belong to the X server and not to the test, so they are set to a known start.
    void SetUp() override
    {
        ASSERT_TRUE(driver.isValid());
        ASSERT_TRUE(backend.isValid()) << qPrintable(backend.errorString());
        QObject::connect(&backend, &HotKeyBackend::keyPressed, [this](const HotKeyEvent &e) { presses.append(e); });
        QObject::connect(&backend, &HotKeyBackend::keyReleased, [this](const HotKeyEvent &e) { releases.append(e); });
        ASSERT_TRUE(edit.showFocused());
        driver.setLocks(false, false);
    }

    // This also runs after an ASSERT has left a test early, so grabs and locks do not carry over
    // into the next one.
    void TearDown() override
    {
        backend.ungrabAll();
        driver.setLocks(false, false);
    }

    // This only sends the keys. The backend's signals are seen once the event loop runs, which is
    // why callers go on to settle or qWaitFor.
    void run(const QList<Step> &steps)
    {
        for (const Step &step : steps)
            driver.key(x11Key(step.virtualKey), step.down);
        driver.sync();
    }

    // Waits for the releases a script should give, then a little longer so that a duplicate
    // or a stray event has the time to show.
    void settle(int releaseCount)
    {
        (void)QTest::qWaitFor([&] { return releases.size() >= releaseCount; }, 3000);
        // The result of the wait above is dropped, as a missing release shows up in the caller's
        // checks. With a count of 0 that wait ends at once, and this pause is all the time an
        // unwanted event gets.
        QTest::qWait(150);
    }

    // Grabs and lock states stay as they are; only the records are emptied.
    void clearRecords()
    {
        presses.clear();
        releases.clear();
        edit.reset();
    }

    XDriver driver;
    X11HotKeyBackend backend;
    RecordingEdit edit;
    QList<HotKeyEvent> presses;
    QList<HotKeyEvent> releases;
};

struct PressCase
{
    const char *name;
    int grabbed;
    bool capsLock;
    bool numLock;
    QList<Step> steps;
    // When false, the key must reach the focused window instead.
    bool reported;
};

TEST_F(HotKeys, PressesOfAGrabbedCombinationAreReportedOnceWithTheGrabbedValue)
{
    using namespace VirtualKey;
    const int ctrlK = K | KeyFlag::kControl;
    const int ctrlOptK = K | KeyFlag::kControl | KeyFlag::kOption;
    // No step presses a key for the function flag; the chord for this value is just Command, Shift
    // and F5.
    const int cmdShiftF5 = F5 | KeyFlag::kFunction | KeyFlag::kCommand | KeyFlag::kShift;
    const QList<PressCase> cases = {
        {"control option K", ctrlOptK, false, false, chord({Control, Option, K}), true},
        {"modifier let go before the key", ctrlK, false, false,
            {{Control, true}, {K, true}, {Control, false}, {K, false}}, true},
        {"caps lock on", ctrlK, true, false, chord({Control, K}), true},
        {"caps lock and num lock on", ctrlK, true, true, chord({Control, K}), true},
        {"num lock on", ctrlOptK, false, true, chord({Option, Control, K}), true},
        {"command shift function key", cmdShiftF5, false, false, chord({Command, Shift, F5}), true},
        {"an extra modifier is another combination", ctrlK, false, false, chord({Control, Shift, K}), false},
        {"the key alone is another combination", ctrlK, false, false, chord({K}), false},
    };
    for (const PressCase &c : cases) {
        SCOPED_TRACE(c.name);
        clearRecords();
        QString reason;
        ASSERT_TRUE(backend.grabKey(c.grabbed, &reason)) << qPrintable(reason);
        // An X11 grab matches the modifier state exactly, and caps lock and num lock are part of
        // that state. One grabKey call must therefore also cover the combination with the locks
        // on.
        driver.setLocks(c.capsLock, c.numLock);
        run(c.steps);
        settle(c.reported ? 1 : 0);
        if (c.reported) {
            ASSERT_EQ(presses.size(), 1);
            ASSERT_EQ(releases.size(), 1);
            EXPECT_EQ(presses[0].keycodeValue, c.grabbed);
            EXPECT_EQ(presses[0].capsLock, c.capsLock);
            EXPECT_FALSE(presses[0].autoRepeat);
            // The release carries the full grabbed value even in the case where Control went up
            // before K.
            EXPECT_EQ(releases[0].keycodeValue, c.grabbed);
            EXPECT_TRUE(edit.plainKeys().isEmpty()) << "a grabbed key also reached the focused window";
        } else {
            EXPECT_TRUE(presses.isEmpty());
            EXPECT_TRUE(releases.isEmpty());
            // Silence from the backend is not enough: the key has to arrive at the window and not
            // be lost.
            EXPECT_TRUE(edit.received(Qt::Key_K));
        }
        // Several cases grab the same value, so each one starts from a free combination with the
        // locks off.
        backend.ungrabKey(c.grabbed);
        driver.setLocks(false, false);
    }
}

TEST_F(HotKeys, KeysNotGrabbedReachTheFocusedWindow)
{
    const int j = VirtualKey::J;
    const int l = VirtualKey::L;
    // Asking twice is one grab, and one ungrab gives it up.
    ASSERT_TRUE(backend.grabKey(j));
    ASSERT_TRUE(backend.grabKey(j));
    EXPECT_EQ(backend.grabbedKeys(), QList<int> {j});

    // L is typed first and is not grabbed, J is: the text must be "l" and not "lj".
    run(chord({VirtualKey::L}));
    run(chord({VirtualKey::J}));
    settle(1);
    EXPECT_EQ(edit.text(), QStringLiteral("l"));
    ASSERT_EQ(presses.size(), 1);
    EXPECT_EQ(presses[0].keycodeValue, j);

    clearRecords();
    backend.ungrabKey(j);
    // Giving up a key a second time, or one never grabbed, must change nothing.
    backend.ungrabKey(j);
    backend.ungrabKey(l); // never grabbed
    EXPECT_FALSE(backend.isGrabbed(j));
    run(chord({VirtualKey::J}));
    // No release will come from the backend now, so the wait is on the window's text.
    EXPECT_TRUE(QTest::qWaitFor([&] { return edit.text() == QStringLiteral("j"); }, 3000)) << qPrintable(edit.text());
    QTest::qWait(100);
    EXPECT_TRUE(presses.isEmpty());

    // Several given up in one call are all free for keys typed right after it.
    ASSERT_TRUE(backend.grabKey(j));
    ASSERT_TRUE(backend.grabKey(l));
    clearRecords();
    backend.ungrabKeys({j, VirtualKey::K, l}); // K never grabbed
    EXPECT_TRUE(backend.grabbedKeys().isEmpty());
    // The keys come from another client, and X keeps no order between connections. The ungrabs
    // must have reached the server by the time ungrabKeys returns, or the grab would swallow a
    // letter of "jl".
    run(chord({VirtualKey::J}));
    run(chord({VirtualKey::L}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return edit.text() == QStringLiteral("jl"); }, 3000)) << qPrintable(edit.text());
    QTest::qWait(100);
    EXPECT_TRUE(presses.isEmpty());
}

TEST_F(HotKeys, ValuesSharingACombinationKeepItGrabbedUntilTheLastGoes)
{
    // The function flag only describes the key: both values are the same X combination.
    const int withFlag = VirtualKey::F6 | KeyFlag::kFunction | KeyFlag::kControl;
    const int withoutFlag = VirtualKey::F6 | KeyFlag::kControl;
    ASSERT_TRUE(backend.grabKey(withFlag));
    ASSERT_TRUE(backend.grabKey(withoutFlag));

    run(chord({VirtualKey::Control, VirtualKey::F6}));
    settle(1);
    ASSERT_EQ(presses.size(), 1);
    // Two values share the combination, yet one press gives one event, carrying the value grabbed
    // first.
    EXPECT_EQ(presses[0].keycodeValue, withFlag);

    clearRecords();
    backend.ungrabKey(withFlag);
    run(chord({VirtualKey::Control, VirtualKey::F6}));
    settle(1);
    ASSERT_EQ(presses.size(), 1);
    // The combination stayed grabbed when the first value went, and the remaining value is now the
    // one reported.
    EXPECT_EQ(presses[0].keycodeValue, withoutFlag);

    clearRecords();
    backend.ungrabKey(withoutFlag);
    run(chord({VirtualKey::Control, VirtualKey::F6}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return edit.received(Qt::Key_F6); }, 3000));
    EXPECT_TRUE(presses.isEmpty());
}

TEST_F(HotKeys, ACombinationAnotherProgramHoldsIsRefusedWithAReason)
{
    const int value = VirtualKey::G | KeyFlag::kControl | KeyFlag::kOption;
    const unsigned controlAlt = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;
    // The other program holds only the num lock state of the combination.
    const unsigned numLock = driver.numLockModifier();
    // With 0 here the driver would grab the plain combination, and the later check without num
    // lock would fail for the wrong reason.
    ASSERT_NE(numLock, 0u);
    ASSERT_TRUE(driver.grabKey(x11Key(VirtualKey::G), controlAlt | numLock));

    QString reason;
    // One lock state being taken is enough to refuse the whole value.
    EXPECT_FALSE(backend.grabKey(value, &reason));
    EXPECT_TRUE(reason.contains(QStringLiteral("another program")));
    EXPECT_FALSE(backend.isGrabbed(value));
    EXPECT_TRUE(backend.grabbedKeys().isEmpty());

    // Nothing of the refused grab stays behind: without num lock the key reaches the window.
    run(chord({VirtualKey::Control, VirtualKey::Option, VirtualKey::G}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return edit.received(Qt::Key_G); }, 3000));
    EXPECT_TRUE(presses.isEmpty());

    // Once the other program lets go, the same value can be grabbed.
    driver.ungrabKey(x11Key(VirtualKey::G), controlAlt | numLock);
    EXPECT_TRUE(backend.grabKey(value, &reason)) << qPrintable(reason);

    // Values that name no key are refused too.
    EXPECT_FALSE(backend.grabKey(0, &reason));
    EXPECT_FALSE(backend.grabKey(VirtualKey::Shift + 1000, &reason));
    EXPECT_FALSE(reason.isEmpty());
}

// The layout belongs to the whole X server, so each test starts from "us" and puts it back at the
// end. The tests change the mapping while a grab is held and expect the backend to set its grabs
// anew.
class HotKeysAfterMappingChange : public HotKeys
{
protected:
    void SetUp() override
    {
        // The skip leaves before the base set-up runs, but TearDown is still called.
        if (QStandardPaths::findExecutable(QStringLiteral("setxkbmap")).isEmpty())
            GTEST_SKIP() << "setxkbmap is not installed";
        ASSERT_TRUE(XDriver::setLayout(QStringLiteral("us")));
        HotKeys::SetUp();
    }
    void TearDown() override
    {
        // Grabs are given up first, so that the return to "us" finds none to renew.
        HotKeys::TearDown();
        XDriver::setLayout(QStringLiteral("us"));
    }

    void expectStillGrabbed(int value, const QList<Step> &steps)
    {
        clearRecords();
        run(steps);
        settle(1);
        ASSERT_EQ(presses.size(), 1);
        EXPECT_EQ(presses[0].keycodeValue, value);
        EXPECT_TRUE(edit.plainKeys().isEmpty());
    }
};

TEST_F(HotKeysAfterMappingChange, NumLockOnAnotherModifier)
{
    const int value = VirtualKey::H | KeyFlag::kControl;
    ASSERT_TRUE(backend.grabKey(value));
    // Read before the mapping changes. Waiting for a higher count keeps the keys from being sent
    // while the old grabs are still in place, and more than one regrab also passes.
    const quint64 before = backend.regrabCount();
    ASSERT_EQ(driver.numLockModifier(), unsigned(XCB_MOD_MASK_2));
    ASSERT_TRUE(driver.moveNumLockTo(XCB_MOD_MASK_3));
    ASSERT_EQ(driver.numLockModifier(), unsigned(XCB_MOD_MASK_3));
    ASSERT_TRUE(QTest::qWaitFor([&] { return backend.regrabCount() > before; }, 3000));

    // Num lock now shows up as modifier 3 in the key's state, so a grab still made for modifier 2
    // would not match.
    driver.setLocks(false, true);
    expectStillGrabbed(value, chord({VirtualKey::Control, VirtualKey::H}));
}

TEST_F(HotKeysAfterMappingChange, AnotherLayout)
{
    // The value stands for a key position, not a letter: on the "de" layout Y and Z trade places,
    // yet the same key must still trigger it.
    const int value = VirtualKey::Z | KeyFlag::kControl | KeyFlag::kShift;
    ASSERT_TRUE(backend.grabKey(value));
    const quint64 before = backend.regrabCount();
    ASSERT_TRUE(XDriver::setLayout(QStringLiteral("de")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return backend.regrabCount() > before; }, 3000));
    // The same key position, with num lock and caps lock on as well.
    driver.setLocks(true, true);
    expectStillGrabbed(value, chord({VirtualKey::Control, VirtualKey::Shift, VirtualKey::Z}));
    EXPECT_TRUE(backend.isGrabbed(value));
}

TEST_F(HotKeys, AHeldKeyRepeatsAsPressesAndIsReleasedOnce)
{
    // Without this feature X sends a release before every repeated press, and the single release
    // expected below would not hold.
    if (!backend.detectableAutoRepeat())
        GTEST_SKIP() << "the server has no detectable auto-repeat";
    const int value = VirtualKey::R | KeyFlag::kControl;
    ASSERT_TRUE(backend.grabKey(value));
    // The keys are sent one by one because run with a chord would let them go again at once.
    driver.key(x11Key(VirtualKey::Control), true);
    driver.key(x11Key(VirtualKey::R), true);
    driver.sync();
    // The server's default repeat starts after 660 ms and then runs at 25 per second.
    QTest::qWait(1100);
    driver.key(x11Key(VirtualKey::R), false);
    driver.key(x11Key(VirtualKey::Control), false);
    driver.sync();
    settle(1);
    // The wait leaves 1100 - 660 = 440 ms for repeating, about 11 repeats at 40 ms each, so two
    // presses is a low bound that tolerates a slow server.
    ASSERT_GE(presses.size(), 2) << "the key did not repeat";
    EXPECT_FALSE(presses[0].autoRepeat);
    for (qsizetype i = 1; i < presses.size(); ++i)
        EXPECT_TRUE(presses[i].autoRepeat);
    EXPECT_EQ(releases.size(), 1);
    EXPECT_TRUE(edit.plainKeys().isEmpty());
}

} // namespace
