// The accessibility layer against real applications: the Qt fixture on the accessibility bus of a
// private session bus, under openbox on a private X server, driven by XTest.
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "A11yDesktop.h" // last: Xlib's macros

using namespace qova;
using namespace qova::test;

namespace {

// Checks the accessibility layer against the running Qt fixture, by calls that read its element
// tree and by watches that report changes as signals. The tests share one desktop, built on first
// use and kept for the whole program, so what one test leaves behind is there for the next.
// Expected names and values come from the widgets the fixture application builds. Answers and
// signals arrive from other processes, so some checks poll for up to ten seconds.
class A11yLayer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Readiness comes first: without a fixture process the next check would wait out its 20
        // seconds. A fatal failure here keeps the test body from running.
        ASSERT_TRUE(A11yDesktop::shared().ready()) << qPrintable(A11yDesktop::shared().why());
        ASSERT_TRUE(A11yDesktop::shared().fixtureInFront());
    }
    A11yDesktop &desktop = A11yDesktop::shared();
    Accessibility &a11y = A11yDesktop::shared().a11y();
};

TEST_F(A11yLayer, TheSwitchIsReadAndSet)
{
    // Off, then on: the switch ends on for the tests that share this desktop.
    ASSERT_TRUE(a11y.setEnabled(false));
    EXPECT_EQ(a11y.isEnabled(), false);
    ASSERT_TRUE(a11y.setEnabled(true));
    EXPECT_EQ(a11y.isEnabled(), true);
}

TEST_F(A11yLayer, TheFrontApplicationItsElementsAndTheirData)
{
    const FrontApplication front = a11y.frontApplication();
    EXPECT_EQ(front.pid, desktop.fixturePid());
    ASSERT_FALSE(front.activeWindow.isNull());
    EXPECT_EQ(a11y.name(front.activeWindow), QStringLiteral("Qova Fixture"));

    const AccessibleRef tick = desktop.find(AccessibleRole::CheckBox, QStringLiteral("Tick"));
    const auto rect = a11y.extents(tick);
    ASSERT_TRUE(rect);
    // A round trip: the box's own centre must lead back to the same element.
    EXPECT_EQ(a11y.elementAtPoint(front.application, rect->center()), tick);
    EXPECT_TRUE(a11y.states(tick).has(AccessibleState::Checked));
    EXPECT_TRUE(a11y.states(tick).has(AccessibleState::Enabled));
    EXPECT_EQ(a11y.windowOf(tick), front.activeWindow);

    const AccessibleRef off = desktop.find(AccessibleRole::PushButton, QStringLiteral("Off"));
    ASSERT_FALSE(off.isNull());
    EXPECT_FALSE(a11y.states(off).has(AccessibleState::Enabled));

    QList<AccessibleRef> sliders;
    for (const AccessibleRef &e : a11y.descendants(front.activeWindow)) {
        // The fixture gives its slider no name, so the role alone picks it out.
        if (a11y.role(e) == AccessibleRole::Slider)
            sliders.append(e);
    }
    ASSERT_EQ(sliders.size(), 1);
    // A busy machine may let one question time out: ask again.
    std::optional<AccessibleValue> value;
    // The assignment keeps the answer, and bool asks whether there is one, so a value of 0 would
    // also end the wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return bool(value = a11y.value(sliders.first())); }, 10000));
    EXPECT_EQ(value->current, 75);
    EXPECT_EQ(value->maximum, 200);

    // Nothing of the fixture is under a point outside its windows.
    EXPECT_TRUE(a11y.elementAtPoint(front.application, {1000, 700}).isNull());
}

TEST_F(A11yLayer, MenuEventsAndRawKeysArriveWhileAMenuIsOpen)
{
    const AccessibleApplication fixture = desktop.fixture();
    auto events = a11y.watchEvents(fixture);
    auto input = a11y.watchRawInput();
    ASSERT_TRUE(events);
    ASSERT_TRUE(input);
    // The spies connect before the click, since a signal emitted earlier would not be recorded.
    QSignalSpy eventSpy(events.get(), &AccessibleEventWatch::event);
    QSignalSpy keySpy(input.get(), &RawInputWatch::keyChanged);

    const AccessibleRef fileMenu = desktop.find(AccessibleRole::MenuItem, QStringLiteral("File"));
    const auto rect = a11y.extents(fileMenu);
    ASSERT_TRUE(rect) << "the menu bar's File item";
    desktop.click(rect->center());
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            // Each poll goes through the whole record again, as other events may come before the
            // menu's.
            for (const QList<QVariant> &args : eventSpy) {
                const auto e = args.at(0).value<AccessibleEvent>();
                if (e.state == QLatin1String("showing") && e.on && a11y.role(e.source) == AccessibleRole::Menu)
                    return true;
            }
            return false;
        },
        10000));
    desktop.screenshot(QStringLiteral("file-menu-open"));
    // Escape is both the key the raw watch must report and what closes the menu.
    desktop.tap(XK_Escape);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            for (const QList<QVariant> &args : keySpy) {
                if (args.at(0).toInt() == 53 && args.at(1).toBool())
                    return true;
            }
            return false;
        },
        10000));
}

} // namespace
