// Key dispatch of the launchers manager, played key by key on a virtual clock: the fake hot-key
// backend reports presses and releases of grabbed keys as the X11 one does, the hot-key handlers
// turn them into key notifications, and the objects linked to the launchers record their runs.
#include "LauncherTestSupport.h"

#include "QVLauncher.h"
#include "QVLaunchersEngine.h"
#include "QVLaunchersManager.h"

#include <KeyCode.h>
#include <NotificationCenter.h>
#include <testing/FakeHotKeyBackend.h>
#include <testing/FakeKeyTyper.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace qova;

namespace {

// Every test builds a Rig, loads LauncherSpecs into it, then alternates key calls on the fake
// backend with moves of the virtual clock and compares the log. Log entries carry the virtual
// time, so expected values such as "s@1000" check the moment of a run as well as the run itself.
// KeySequences plays rows of a table; the tests after it drive the Rig by hand to check grabs,
// switches, retyping and resets. Specs are loaded before keys are played, because activating the
// linked objects is what gets their keys grabbed.
constexpr int kCmd = KeyFlag::kCommand;
constexpr int kCmdK = kCmd | VirtualKey::K;
constexpr int kCmdJ = kCmd | VirtualKey::J;
// Specs give the second key without modifiers, but it is grabbed and pressed as kCmdC, since it
// takes over the modifiers of the first key.
constexpr int kBareC = VirtualKey::C;
constexpr int kCmdC = kCmd | VirtualKey::C; // the combined second key of ⌘K C

struct LauncherSpec
{
    quint32 id;
    int keycode;
    int second = -1; // bare second key; -1: none
    bool release = false;
    double repeat = -1; // seconds; -1: no repeat
    QStringList objects;
    // When false, objects are linked but not activated, so the launcher does not take its key.
    bool active = true;
    // Makes a second run stop the object instead of starting it again, which lets a row show that
    // a repeat leaves a running object alone.
    bool runsUntilStopped = false;
};

QVariantMap launcherDict(const LauncherSpec &spec)
{
    // One number drives both repeat entries: 0.25 gives true and 0.25, and -1 gives false and 0.0.
    // A spec with 0 would therefore ask for a repeat.
    QVariantMap params {{"launcherkeycode", spec.keycode}, {"launcherkeyrelease", spec.release},
        {"launcherkeyrepeat", spec.repeat >= 0}, {"launcherkeyrepeatdelay", spec.repeat >= 0 ? spec.repeat : 0.0}};
    if (spec.second >= 0)
        params.insert("launcherkeysecondcode", spec.second);
    return {{"launcherID", spec.id}, {"launchertype", 0}, {"launcherparams", params}};
}

// The manager with a fake backend and typer, a private notification centre and a virtual clock.
struct Rig
{
    // The manager and the hot-key handlers get the same backend and the same centre. The handlers
    // post key notifications on that centre and the manager listens there, so with two different
    // centres a press would reach no launcher.
    Rig()
    {
        QVLaunchersManager::Services services;
        services.hotKeys = backend;
        services.typer = typer;
        services.scheduler = clock;
        services.center = &center;
        // Captures this and so relies on the Rig staying in place; its unique_ptr members and
        // declared destructor mean it can be neither copied nor moved.
        services.tellKeyCue = [this] {
            ++keyCue;
        };
        manager = std::make_unique<QVLaunchersManager>(std::move(services));
        handlers = std::make_unique<QVHotKeyHandlers>(backend, &center);
        handlers->installDownHotKeyHandler(true);
        handlers->installUpHotKeyHandler(true);
    }
    // Members are destroyed in reverse order, so the objects would go before the manager whose
    // launchers link to them. Resetting here, before any member is destroyed, ends those links
    // first.
    ~Rig() { manager->resetLaunchers(); }

    // Stores all launchers in one call, then looks each up by ID to link its objects. The object's
    // own state is set before activation, so the launcher meets it in the state the spec asks for.
    void load(const QList<LauncherSpec> &specs)
    {
        QVariantList array;
        for (const auto &spec : specs)
            array.append(launcherDict(spec));
        manager->setLaunchers(array);
        for (const auto &spec : specs) {
            auto launcher = manager->launcherWithID(spec.id);
            for (const QString &name : spec.objects) {
                RecordingObject *object = this->object(name);
                object->m_active = spec.active;
                object->m_runsUntilStopped = spec.runsUntilStopped;
                launcher->addLinkedObject(object);
                if (spec.active)
                    launcher->activateObject(object);
            }
        }
    }
    // Creates an object on first use and returns the same pointer for that name afterwards, so a
    // test can pass rig.object("a") to deactivateObject and mean the linked one. A name that no
    // spec used yields a new, unlinked object.
    RecordingObject *object(const QString &name)
    {
        auto &slot = objects[name];
        if (!slot)
            slot = std::make_unique<RecordingObject>(name, &log, clock.get());
        return slot.get();
    }

    std::shared_ptr<VirtualScheduler> clock = std::make_shared<VirtualScheduler>();
    std::shared_ptr<FakeHotKeyBackend> backend = std::make_shared<FakeHotKeyBackend>();
    std::shared_ptr<FakeKeyTyper> typer = std::make_shared<FakeKeyTyper>();
    // Declared ahead of the manager and the handlers, which are given its address, so that it
    // outlives both.
    NotificationCenter center;
    std::unique_ptr<QVLaunchersManager> manager;
    std::unique_ptr<QVHotKeyHandlers> handlers;
    std::map<QString, std::unique_ptr<RecordingObject>> objects;
    QStringList log;
    int keyCue = 0;
};

struct Step
{
    // Virtual milliseconds from the start of the row, not from the previous step. Steps have to be
    // in ascending order, as the clock does not go back.
    qint64 at;
    enum Op { Press, Release, Wait } op;
    int key = 0;
};

struct SequenceCase
{
    const char *name;
    QList<LauncherSpec> launchers;
    QList<Step> steps;
    QStringList runs;
    QList<int> retyped;
    // Left empty, the count is not checked. A plain press and release count 2, a completed
    // sequence also counts 2 in spite of its four key events, and a sequence whose second key
    // comes late counts 0.
    std::optional<int> keyCue = std::nullopt;
};

void PrintTo(const SequenceCase &c, std::ostream *os)
{
    *os << c.name;
}

class KeySequences : public ::testing::TestWithParam<SequenceCase>
{
};

TEST_P(KeySequences, RunExactlyWhatTheKeysAskFor)
{
    const SequenceCase &c = GetParam();
    Rig rig;
    rig.load(c.launchers);
    for (const Step &step : c.steps) {
        // Timers due by this moment run before the key does. A second key at 1500 therefore finds
        // that the wait from 0 ended at 1000, while one at 400 still falls inside it.
        rig.clock->advanceTo(step.at);
        if (step.op == Step::Press)
            rig.backend->press(step.key);
        else if (step.op == Step::Release)
            rig.backend->release(step.key);
    }
    // Runs on well past the last key, so that an open wait, a delayed retyping or a repeat that
    // failed to stop shows up in the log or the typed keys. It reads the last step, so a row needs
    // at least one.
    rig.clock->advanceTo(c.steps.last().at + 5000);
    EXPECT_EQ(rig.log, c.runs);
    EXPECT_EQ(rig.typer->typedKeycodes(), c.retyped);
    if (c.keyCue) {
        EXPECT_EQ(rig.keyCue, *c.keyCue);
    }
    EXPECT_FALSE(rig.manager->isWaitingForSecondKey());
}

// Both use ⌘K, so loading them together makes the first key ambiguous: its own launcher has to
// hold back until the wait for the second key is over.
const LauncherSpec kSimpleS {1, kCmdK, -1, false, -1, {"s"}};
const LauncherSpec kDoubleD {2, kCmdK, kBareC, false, -1, {"d"}};

// The wait for a second key lasts 1000 ms, so a single-key launcher sharing its key with a
// sequence runs at press time plus 1000. In the row with two waits, the press at 900 gives s@1900;
// a leftover timer from the press at 0 would have run it at 1000. Repeats count from the first
// run: 0, 250, 500 and 750 fit before the release at 800. A first key held until 1400 runs at 1000
// and 1250, as the next run would be due at 1500.
INSTANTIATE_TEST_SUITE_P(Table, KeySequences,
    ::testing::Values(SequenceCase {"plain combination runs on press; KeyCue told on press and release", {kSimpleS},
                          {{0, Step::Press, kCmdK}, {50, Step::Release, kCmdK}}, {"s@0"}, {}, 2},
        SequenceCase {"release launcher runs when the key goes up", {{1, kCmdK, -1, true, -1, {"r"}}},
            {{0, Step::Press, kCmdK}, {300, Step::Release, kCmdK}}, {"r@300"}, {}},
        SequenceCase {"press and release launchers on one key each run once",
            {{1, kCmdK, -1, false, -1, {"p"}}, {2, kCmdK, -1, true, -1, {"r"}}},
            {{0, Step::Press, kCmdK}, {300, Step::Release, kCmdK}}, {"p@0", "r@300"}, {}},
        SequenceCase {"overlapping launchers on one key all run, in store order",
            {{1, kCmdK, -1, false, -1, {"a"}}, {2, kCmdK, -1, false, -1, {"b"}}},
            {{0, Step::Press, kCmdK}, {50, Step::Release, kCmdK}}, {"a@0", "b@0"}, {}},
        SequenceCase {"second key inside the wait runs the sequence, not the first key's own", {kSimpleS, kDoubleD},
            {{0, Step::Press, kCmdK}, {100, Step::Release, kCmdK}, {400, Step::Press, kCmdC},
                {450, Step::Release, kCmdC}},
            {"d@400"}, {}, 2},
        SequenceCase {"second key after the wait: the first key's own ran, the late key is handed back",
            {kSimpleS, kDoubleD},
            {{0, Step::Press, kCmdK}, {100, Step::Release, kCmdK}, {1500, Step::Press, kCmdC},
                {1550, Step::Release, kCmdC}},
            {"s@1000"}, {kCmdC}, 0},
        SequenceCase {"first key of a sequence alone, with no launcher of its own, is typed again", {kDoubleD},
            {{0, Step::Press, kCmdK}, {100, Step::Release, kCmdK}}, {}, {kCmdK}},
        SequenceCase {"first key then an unrelated hot key ends the wait with nothing run or typed",
            {kDoubleD, {3, kCmdJ, -1, false, -1, {"j"}}},
            {{0, Step::Press, kCmdK}, {50, Step::Release, kCmdK}, {300, Step::Press, kCmdJ},
                {350, Step::Release, kCmdJ}},
            {}, {}},
        SequenceCase {"a key registered only as a second key is handed back after its release", {kDoubleD},
            {{0, Step::Press, kCmdC}, {200, Step::Release, kCmdC}}, {}, {kCmdC}},
        SequenceCase {"release launcher of a first key runs at the end of the wait when the key went up",
            {{1, kCmdK, -1, true, -1, {"r"}}, kDoubleD}, {{0, Step::Press, kCmdK}, {100, Step::Release, kCmdK}},
            {"r@1000"}, {}},
        SequenceCase {"repeat while held: at once, then every delay, until the key goes up",
            {{1, kCmdK, -1, false, 0.25, {"a"}}}, {{0, Step::Press, kCmdK}, {800, Step::Release, kCmdK}},
            {"a@0", "a@250", "a@500", "a@750"}, {}},
        SequenceCase {"a running shortcut is not stopped by the repeat of its own key",
            {{1, kCmdK, -1, false, 0.25, {"a"}, true, true}}, {{0, Step::Press, kCmdK}, {800, Step::Release, kCmdK}},
            {"a@0"}, {}},
        SequenceCase {"release and repeat together: once on release, never repeated",
            {{1, kCmdK, -1, true, 0.25, {"a"}}}, {{0, Step::Press, kCmdK}, {800, Step::Release, kCmdK}}, {"a@800"}, {}},
        SequenceCase {"inactive launcher: its key is not taken, nothing runs",
            {{1, kCmdK, -1, false, -1, {"a"}, false}}, {{0, Step::Press, kCmdK}, {50, Step::Release, kCmdK}}, {}, {}},
        SequenceCase {"a sequence that ended leaves the next first key its whole wait", {kSimpleS, kDoubleD},
            {{0, Step::Press, kCmdK}, {50, Step::Release, kCmdK}, {500, Step::Press, kCmdC},
                {550, Step::Release, kCmdC}, {900, Step::Press, kCmdK}, {950, Step::Release, kCmdK}},
            {"d@500", "s@1900"}, {}},
        SequenceCase {"two-key release launcher runs when the second key goes up",
            {{2, kCmdK, kBareC, true, -1, {"d"}}},
            {{0, Step::Press, kCmdK}, {50, Step::Release, kCmdK}, {400, Step::Press, kCmdC},
                {700, Step::Release, kCmdC}},
            {"d@700"}, {}},
        SequenceCase {"two-key repeating launcher stops when the second key goes up",
            {{2, kCmdK, kBareC, false, 0.25, {"d"}}},
            {{0, Step::Press, kCmdK}, {50, Step::Release, kCmdK}, {400, Step::Press, kCmdC},
                {800, Step::Release, kCmdC}},
            {"d@400", "d@650"}, {}},
        SequenceCase {"repeating first key let go during the wait runs once at its end",
            {{1, kCmdK, -1, false, 0.25, {"a"}}, kDoubleD}, {{0, Step::Press, kCmdK}, {100, Step::Release, kCmdK}},
            {"a@1000"}, {}},
        SequenceCase {"repeating first key held through the wait repeats until let go",
            {{1, kCmdK, -1, false, 0.25, {"a"}}, kDoubleD}, {{0, Step::Press, kCmdK}, {1400, Step::Release, kCmdK}},
            {"a@1000", "a@1250"}, {}}),
    [](const ::testing::TestParamInfo<SequenceCase> &info) { return "case" + std::to_string(info.index); });

// ---- Grabs and switches ----

TEST(LauncherGrabs, SharedKeyStaysGrabbedWhileAnyLauncherIsActive)
{
    Rig rig;
    rig.load({{1, kCmdK, -1, false, -1, {"a"}}, {2, kCmdK, -1, false, -1, {"b"}}});
    // Two launchers count as two users of the key but share one grab, which is given up only when
    // the user count falls to zero.
    EXPECT_EQ(rig.backend->grabbedKeys(), QList<int> {kCmdK});
    EXPECT_EQ(rig.manager->hotKeyUsers(kCmdK), 2);

    rig.manager->launcherWithID(1)->deactivateObject(rig.object("a"));
    EXPECT_TRUE(rig.backend->isGrabbed(kCmdK)) << "the other launcher still uses the key";
    rig.backend->tap(kCmdK);
    EXPECT_EQ(rig.log, QStringList({"a@0", "b@0"})) << "dispatch goes by key, objects test their own state";

    rig.manager->launcherWithID(2)->deactivateObject(rig.object("b"));
    EXPECT_FALSE(rig.backend->isGrabbed(kCmdK));
    // Counts the grabs made over the whole test, so 1 shows that the key was not grabbed again
    // when one user left.
    EXPECT_EQ(rig.backend->grabCount(kCmdK), 1);
}

TEST(LauncherGrabs, TwoActiveObjectsRegisterOnceAndUnregisterWithTheLast)
{
    Rig rig;
    rig.load({{1, kCmdK, kBareC, false, -1, {"a", "b"}}});
    auto launcher = rig.manager->launcherWithID(1);
    EXPECT_EQ(rig.backend->grabbedKeys(), QList<int>({kCmdK, kCmdC}));
    // Users are counted per launcher, not per object: "a" and "b" together make one.
    EXPECT_EQ(rig.manager->hotKeyUsers(kCmdK), 1);
    launcher->deactivateObject(rig.object("a"));
    EXPECT_TRUE(launcher->isFirstHotKeyRegistered());
    launcher->deactivateObject(rig.object("b"));
    EXPECT_TRUE(rig.backend->grabbedKeys().isEmpty());
    // Deactivating again (or an object that is not linked) changes nothing.
    launcher->deactivateObject(rig.object("b"));
    RecordingObject stranger("x", &rig.log, nullptr);
    launcher->activateObject(&stranger);
    EXPECT_EQ(launcher->activatedCount(), 0);
}

TEST(LauncherGrabs, RefusedKeyStaysUnregisteredAndOthersGoOn)
{
    Rig rig;
    // Has to come before load, since the grab is attempted there.
    rig.backend->refuse(kCmdK);
    rig.load({{1, kCmdK, -1, false, -1, {"a"}}, {2, kCmdJ, -1, false, -1, {"j"}}});
    EXPECT_FALSE(rig.manager->launcherWithID(1)->isFirstHotKeyRegistered());
    EXPECT_EQ(rig.manager->hotKeyUsers(kCmdK), 0);
    EXPECT_EQ(rig.backend->grabbedKeys(), QList<int> {kCmdJ});
    EXPECT_FALSE(rig.backend->press(kCmdK));
    rig.backend->tap(kCmdJ);
    EXPECT_EQ(rig.log, QStringList {"j@0"});
}

TEST(LauncherSwitches, ForcedSwitchOffBlocksActivationUntilForcedOn)
{
    Rig rig;
    rig.load({{1, kCmdK, -1, false, -1, {"a", "b", "c"}}});
    auto launcher = rig.manager->launcherWithID(1);
    // Taken out beforehand, so that activating it during the switch-off is a real change that
    // could have grabbed the key again.
    launcher->deactivateObject(rig.object("c"));
    rig.manager->setAllHotkeysActivated(false);
    EXPECT_FALSE(rig.backend->isGrabbed(kCmdK));
    launcher->activateObject(rig.object("c"));
    EXPECT_FALSE(rig.backend->isGrabbed(kCmdK)) << "a normal activation must not lift a forced switch-off";
    launcher->runLauncher();
    EXPECT_TRUE(rig.log.isEmpty()) << "a switched-off launcher runs nothing";
    rig.manager->setAllHotkeysActivated(true);
    EXPECT_TRUE(rig.backend->isGrabbed(kCmdK));
}

TEST(LauncherSwitches, EditorSwitchDoesNotLiftARuleSwitch)
{
    Rig rig;
    rig.load({{1, kCmdK, -1, false, -1, {"a"}}, {2, kCmdJ, -1, false, -1, {"j"}}});
    // Without a second argument the switch is a rule's. Rule and editor switches are held
    // separately, and a key is grabbed only when neither holds it off.
    rig.manager->setHotkeyActivated(kCmdK, false); // a rule takes ⌘K off
    rig.manager->setAllHotkeysActivated(false, QVHotkeySwitch::Editor); // the editor records keys
    EXPECT_TRUE(rig.backend->grabbedKeys().isEmpty());
    rig.manager->setAllHotkeysActivated(true, QVHotkeySwitch::Editor); // the editor is done
    EXPECT_EQ(rig.backend->grabbedKeys(), QList<int> {kCmdJ}) << "the rule still holds ⌘K off";
    rig.manager->setHotkeyActivated(kCmdK, true);
    EXPECT_EQ(rig.backend->grabbedKeys(), QList<int>({kCmdJ, kCmdK}));
}

TEST(LauncherSwitches, EditorHookSwitchesEveryKey)
{
    Rig rig;
    rig.load({{1, kCmdK, -1, false, -1, {"a"}}});
    auto saved = QVLaunchersManager::shared().launchers(); // the shared one is not this rig's
    EXPECT_TRUE(saved.isEmpty());
    // The Rig already owns the manager through a unique_ptr, so the shared pointer gets a deleter
    // that does nothing; the default one would delete the manager a second time.
    QVLaunchersManager::installShared(std::shared_ptr<QVLaunchersManager>(rig.manager.get(), [](auto *) {}));
    QVLaunchersEngineHooks hooks;
    hooks.setAllHotkeysActivated(false);
    EXPECT_FALSE(rig.backend->isGrabbed(kCmdK));
    rig.manager->setAllHotkeysActivated(true); // a rule switching on does not undo the editor
    EXPECT_FALSE(rig.backend->isGrabbed(kCmdK));
    hooks.setAllHotkeysActivated(true);
    EXPECT_TRUE(rig.backend->isGrabbed(kCmdK));
    // Must happen before the Rig is destroyed, otherwise the shared manager would be a dangling
    // pointer for whatever uses it next. The checks above are expectations, so a failing one does
    // not skip this line.
    QVLaunchersManager::installShared(nullptr);
}

TEST(LauncherRetyping, HandingBackGivesUpASharedGrabWhileTyping)
{
    Rig rig;
    rig.load({{2, kCmdK, kBareC, false, -1, {"d"}}, {3, kCmdK, kBareC, false, -1, {"e"}}});
    ASSERT_EQ(rig.manager->hotKeyUsers(kCmdC), 2);
    // Drops the grabs made by load, leaving only those around the typing. Although the key has two
    // users, a single ungrab has to free it: a key typed while still grabbed would come back as a
    // hot key.
    rig.backend->clearCalls();
    rig.backend->tap(kCmdC);
    rig.clock->advanceTo(200);
    EXPECT_EQ(rig.typer->typedKeycodes(), QList<int> {kCmdC});
    using Call = FakeHotKeyBackend::Call;
    EXPECT_EQ(rig.backend->calls(), QList<Call>({{Call::Kind::Ungrab, kCmdC, true}, {Call::Kind::Grab, kCmdC, true}}));
    EXPECT_TRUE(rig.backend->isGrabbed(kCmdC));
}

TEST(LauncherRetyping, LauncherGoneBeforeTheHandBackTypesNothing)
{
    Rig rig;
    rig.load({kDoubleD});
    rig.backend->tap(kCmdC);
    // The key is handed back by a delayed task, and the launcher disappears between the tap and
    // that task. The test above finds the typing done by 200 ms, so 500 leaves ample time for a
    // stray one to show.
    rig.manager->resetLaunchers();
    rig.clock->advanceTo(500);
    EXPECT_TRUE(rig.typer->typedKeycodes().isEmpty());
    EXPECT_TRUE(rig.backend->grabbedKeys().isEmpty());
}

TEST(LauncherStore, ResetDuringAWaitEndsIt)
{
    Rig rig;
    rig.load({kSimpleS, kDoubleD});
    rig.backend->tap(kCmdK);
    ASSERT_TRUE(rig.manager->isWaitingForSecondKey());
    rig.manager->resetLaunchers();
    EXPECT_FALSE(rig.manager->isWaitingForSecondKey());
    // The wait would have ended at 1000 and run "s", so an empty log at 3000 shows that the reset
    // dropped it, and no pending task means nothing was scheduled anew.
    rig.clock->advanceTo(3000);
    EXPECT_TRUE(rig.log.isEmpty());
    EXPECT_EQ(rig.clock->pending(), 0);
}

TEST(LauncherStore, AutoRepeatPressesOfTheKeyboardAreNotNewPresses)
{
    Rig rig;
    rig.load({{1, kCmdK, -1, false, -1, {"a"}}, {2, kCmdJ, -1, false, 0.5, {"j"}}});
    rig.backend->press(kCmdK);
    rig.backend->repeat(kCmdK);
    rig.backend->repeat(kCmdK);
    rig.backend->release(kCmdK);
    rig.backend->press(kCmdJ);
    rig.clock->advanceTo(100);
    // The keyboard's own repeat must neither run the launcher nor restart its timer. A restart at
    // 100 would move the next run to 600, whereas the log expects it at 500. The release at 600
    // then comes before the run due at 1000.
    rig.backend->repeat(kCmdJ);
    rig.clock->advanceTo(600);
    rig.backend->release(kCmdJ);
    rig.clock->advanceTo(3000);
    EXPECT_EQ(rig.log, QStringList({"a@0", "j@0", "j@500"}));
}

} // namespace
