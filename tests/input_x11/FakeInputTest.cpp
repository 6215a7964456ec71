// The test doubles the engine's tests use behave as the X11 backend and typer do.
#include "KeyCode.h"
#include "testing/FakeHotKeyBackend.h"
#include "testing/FakeKeyTyper.h"

#include <gtest/gtest.h>

using namespace qova;

// Drives the two doubles directly and checks what they record. The backend reports through
// signals, so the lists are connected before the first press, and the return values of press and
// release tell whether the key was taken. The typer adds text and keycodes to one common record,
// and a refused call leaves nothing in it.
TEST(FakeHotKeyBackend, ReportsOnlyGrabbedKeysAndTheReleaseOfEveryReportedPress)
{
    FakeHotKeyBackend backend;
    QList<HotKeyEvent> presses;
    QList<HotKeyEvent> releases;
    QObject::connect(&backend, &HotKeyBackend::keyPressed, [&](const HotKeyEvent &e) { presses.append(e); });
    QObject::connect(&backend, &HotKeyBackend::keyReleased, [&](const HotKeyEvent &e) { releases.append(e); });
    const int a = VirtualKey::A | KeyFlag::kCommand;
    const int b = VirtualKey::B | KeyFlag::kCommand;
    backend.refuse(b);

    QString reason;
    EXPECT_TRUE(backend.grabKey(a));
    EXPECT_TRUE(backend.grabKey(a));
    EXPECT_FALSE(backend.grabKey(b, &reason));
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_EQ(backend.grabCount(a), 1);
    EXPECT_EQ(backend.grabbedKeys(), QList<int> {a});

    EXPECT_FALSE(backend.press(b));
    EXPECT_TRUE(backend.press(a, true));
    EXPECT_TRUE(backend.press(a)); // held: a repeat
    // The grab goes while the key is down, yet the release is still reported, once, because its
    // press was.
    backend.ungrabKey(a);
    EXPECT_TRUE(backend.release(a));
    EXPECT_FALSE(backend.release(a));
    ASSERT_EQ(presses.size(), 2);
    EXPECT_EQ(presses[0], (HotKeyEvent {a, true, false}));
    // Pressing without a release in between marks the second event as a repeat.
    EXPECT_EQ(presses[1], (HotKeyEvent {a, true, true}));
    ASSERT_EQ(releases.size(), 1);
    EXPECT_EQ(releases[0].keycodeValue, a);
}

TEST(FakeKeyTyper, RecordsTheLayoutsKeystrokesAndRefusesWhatItCannotType)
{
    FakeKeyTyper typer;
    EXPECT_TRUE(typer.typeText(QStringLiteral("aA")));
    EXPECT_FALSE(typer.typeCharacter(U'€'));
    EXPECT_TRUE(typer.typeKeycode(VirtualKey::Tab | KeyFlag::kShift));
    EXPECT_FALSE(typer.typeKeycode(0));
    EXPECT_EQ(typer.typedText(), QStringLiteral("aA"));
    EXPECT_EQ(typer.typedKeycodes(), QList<int> {VirtualKey::Tab | KeyFlag::kShift});
    const auto typed = typer.typed();
    // The three entries are a, A and Tab with shift.
    ASSERT_EQ(typed.size(), 3);
    ASSERT_TRUE(typed[1].keystrokes);
    EXPECT_EQ(typed[1].keystrokes->first, (Keystroke {VirtualKey::A, true, false}));
}
