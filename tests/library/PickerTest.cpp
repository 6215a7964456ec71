// Picking a place on the screen: the hint, the held keys read from a fake keymap, the blinking
// icon, and the host services' asynchronous answer.
#include "QVEEditorHost.h"
#include "ScreenPointPicker.h"

#include <QVScreenPoint.h>
#include <testing/FakeHeldKeysReader.h>

#include <QApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// A picker environment the test drives: the pointer where the test says, held keys from a fake
// keymap, the click sound counted.
struct PickerDesk
{
    // Read through a lambda when the picker asks, so a test can move the pointer after the picker
    // was made.
    QPoint pointer;
    std::shared_ptr<qova::FakeHeldKeysReader> keys = std::make_shared<qova::FakeHeldKeysReader>();
    int clicks = 0;
    QIcon blinkIcon;

    PickerDesk()
    {
        QPixmap red(16, 16);
        red.fill(Qt::red);
        blinkIcon = QIcon(red);
        // The environment is shared by the whole process and its lambdas hold this desk's address.
        // The desk must therefore outlive the picking, and its destructor installs an empty
        // environment again.
        ScreenPointPicker::installEnvironment({[this] { return pointer; }, keys, [this] { ++clicks; }, blinkIcon});
    }
    ~PickerDesk() { ScreenPointPicker::installEnvironment({}); }
};

QIcon appIcon()
{
    QPixmap blue(16, 16);
    blue.fill(Qt::blue);
    return QIcon(blue);
}

// Compares pixels, because appIcon() builds a new QIcon on each call and QIcon has no equality
// operator. Red against blue makes the two icons easy to tell apart.
bool sameIcon(const QIcon &a, const QIcon &b)
{
    return a.pixmap(16).toImage() == b.pixmap(16).toImage();
}

TEST(ScreenPointPicker, EndsAsTheKeysSay)
{
    struct Case
    {
        const char *name;
        bool controlAtStart;
        // The keys reported once picking is under way, Control first and Escape second. The first
        // case leaves it empty because its Ctrl is down from the start.
        qova::HeldKeysReader::State later;
        bool picked;
    };
    const Case cases[] = {
        {"Ctrl already held takes the place at once", true, {}, true},
        {"Ctrl pressed later", false, {true, false}, true},
        {"Escape gives up", false, {false, true}, false},
        {"Escape wins over Ctrl", false, {true, true}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PickerDesk desk;
        desk.pointer = QPoint(100, 50);
        desk.keys->setControl(c.controlAtStart);
        QApplication::setWindowIcon(appIcon());
        QWidget asking;
        asking.show();
        auto *picker = new ScreenPointPicker(&asking, "Point", "Press Ctrl", "Cancel");
        // The test does not delete the picker. This pointer turns null when the picker has deleted
        // itself, which the last check of the loop waits for.
        QPointer<ScreenPointPicker> alive(picker);
        // The spies are attached before start(), so a signal sent during that call would be
        // counted too.
        QSignalSpy picked(picker, &ScreenPointPicker::picked);
        QSignalSpy cancelled(picker, &ScreenPointPicker::cancelled);
        picker->start();
        if (!c.controlAtStart) {
            ASSERT_TRUE(picker->isPicking());
            ASSERT_TRUE(picker->hintWindow() && picker->hintWindow()->isVisible());
            EXPECT_EQ(picker->hintWindow()->parentWidget(), &asking);
            // Nothing held: picking goes on while the editor's event loop runs.
            bool loopRan = false;
            QTimer::singleShot(0, [&] { loopRan = true; });
            // Three reads show that the keys are polled repeatedly, and the timer's flag shows
            // that start() did not block the event loop.
            EXPECT_TRUE(QTest::qWaitFor([&] { return loopRan && desk.keys->reads() >= 3; }));
            EXPECT_TRUE(picker->isPicking());
            desk.pointer = QPoint(100, 50);
            desk.keys->setState(c.later);
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return !picked.isEmpty() || !cancelled.isEmpty(); }));
        // Exactly one of the two signals comes, and it comes once.
        EXPECT_EQ(picked.size(), c.picked ? 1 : 0);
        EXPECT_EQ(cancelled.size(), c.picked ? 0 : 1);
        if (c.picked)
            EXPECT_EQ(picked.at(0).at(0).toPoint(), QPoint(100, 50));
        // The sound belongs to a picked place; giving up is silent.
        EXPECT_EQ(desk.clicks, c.picked ? 1 : 0);
        EXPECT_TRUE(sameIcon(QApplication::windowIcon(), appIcon()));
        EXPECT_TRUE(QTest::qWaitFor([&] { return alive.isNull(); }));
    }
}

TEST(ScreenPointPicker, CancelButtonAndBlinkingIcon)
{
    PickerDesk desk;
    QApplication::setWindowIcon(appIcon());
    QWidget asking;
    auto *picker = new ScreenPointPicker(&asking, "Point", "Press Ctrl", "Cancel");
    QSignalSpy cancelled(picker, &ScreenPointPicker::cancelled);
    picker->start();
    // The unknown icon first, then the application's, once a second.
    EXPECT_TRUE(sameIcon(QApplication::windowIcon(), desk.blinkIcon));
    // Waiting for blue and then for red again proves a repeating blink, where one change could be
    // a plain restore. The five seconds leave room for a slow machine.
    EXPECT_TRUE(QTest::qWaitFor([&] { return sameIcon(QApplication::windowIcon(), appIcon()); }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return sameIcon(QApplication::windowIcon(), desk.blinkIcon); }, 5000));

    QPushButton *cancel = picker->hintWindow()->findChild<QPushButton *>();
    ASSERT_TRUE(cancel);
    EXPECT_EQ(cancel->accessibleName(), "Cancel");
    // click() runs its slots before returning, so the signal is counted without a wait. The icon
    // was last seen red, so the blue one checked below has to come from the cancelling.
    cancel->click();
    EXPECT_EQ(cancelled.size(), 1);
    EXPECT_TRUE(sameIcon(QApplication::windowIcon(), appIcon()));
}

TEST(ScreenPointPicker, UnreadableKeysLeaveCancel)
{
    PickerDesk desk;
    // A failed read must count as neither Ctrl nor Escape: after three of them the picker is still
    // picking, and cancelling is the way out.
    desk.keys->setFailing(true);
    QWidget asking;
    auto *picker = new ScreenPointPicker(&asking, "Point", "Press Ctrl", "Cancel");
    QSignalSpy cancelled(picker, &ScreenPointPicker::cancelled);
    QSignalSpy picked(picker, &ScreenPointPicker::picked);
    picker->start();
    EXPECT_TRUE(QTest::qWaitFor([&] { return desk.keys->reads() >= 3; }));
    EXPECT_TRUE(picker->isPicking());
    picker->cancel();
    EXPECT_EQ(cancelled.size(), 1);
    EXPECT_TRUE(picked.isEmpty());
}

TEST(ScreenPointPicker, PlugInsAskTheHostAndHearLater)
{
    PickerDesk desk;
    desk.pointer = QPoint(7, 9);
    desk.keys->setControl(true);
    struct Case
    {
        const char *name;
        QVScreenPoint::Picker picker;
        // Empty means that no place was picked, which is also the answer when there is no picker.
        std::optional<QPoint> expected;
    };
    const Case cases[] = {
        {"no picker installed (the engine)", nullptr, std::nullopt},
        {"the editor, Ctrl already held", &QVEEditorHost::pickScreenPoint, QPoint(7, 9)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QVScreenPoint::installPicker(c.picker);
        QWidget asking;
        int calls = 0;
        // Starts as a point neither case expects, so an empty answer must really have been
        // delivered.
        std::optional<QPoint> answer = QPoint(-1, -1);
        QVScreenPoint::pickScreenPoint(&asking, [&](std::optional<QPoint> point) {
            ++calls;
            answer = point;
        });
        EXPECT_EQ(calls, 0); // never before the call returns
        EXPECT_TRUE(QTest::qWaitFor([&] { return calls == 1; }));
        EXPECT_EQ(answer, c.expected);
        // Leaves time for a wrong second answer to show up in the count.
        QTest::qWait(50);
        EXPECT_EQ(calls, 1);
    }
    // The picker is a process-wide setting, so it is cleared for the tests that follow.
    QVScreenPoint::installPicker(nullptr);
}

} // namespace
