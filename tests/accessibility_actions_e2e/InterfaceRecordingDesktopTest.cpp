// The recording's looks against the Qt fixture: the pointer moved over its elements and the keys
// held through XTest, read back through the accessibility bus and the X server.
#include <InterfaceElements.h>
#include <TextForms.h>

#include <gtest/gtest.h>

#include "A11yDesktop.h" // last: Xlib's macros

using namespace qova;
using namespace qova::test;

namespace {

class InterfaceRecordingDesktop : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(desktop.ready()) << qPrintable(desktop.why());
        ASSERT_TRUE(desktop.fixtureInFront());
    }
    void TearDown() override
    {
        for (KeySym key : {XK_Alt_L, XK_Shift_L, XK_Control_L})
            desktop.key(key, false);
    }
    // Looks until one answers as wanted (a busy machine may let a question time out).
    InterfaceElements::Look lookUntil(
        const AccessibleRef &framed, const std::function<bool(const InterfaceElements::Look &)> &wanted)
    {
        InterfaceElements::Look look;
        // Only waits: the caller checks the last look.
        (void)QTest::qWaitFor(
            [&] {
                look = InterfaceElements::look(a11y, framed);
                return wanted(look);
            },
            10000);
        return look;
    }
    A11yDesktop &desktop = A11yDesktop::shared();
    Accessibility &a11y = A11yDesktop::shared().a11y();
};

TEST_F(InterfaceRecordingDesktop, TheCheckBoxUnderThePointerIsFramedAndAddedWithCtrlAlt)
{
    const AccessibleRef tick = desktop.find(AccessibleRole::CheckBox, QStringLiteral("Tick"));
    const auto rect = a11y.extents(tick);
    const FrontApplication front = a11y.frontApplication();
    const auto window = a11y.extents(front.activeWindow);
    ASSERT_TRUE(rect && window);
    desktop.moveTo(rect->center());
    auto look = lookUntil({}, [&](const auto &l) { return l.framed == tick; });
    ASSERT_EQ(look.framed, tick);
    EXPECT_EQ(look.frame, rect->adjusted(-2, -2, 2, 2));
    EXPECT_TRUE(look.added.isEmpty());

    desktop.key(XK_Control_L, true);
    desktop.key(XK_Alt_L, true);
    look = lookUntil(tick, [](const auto &l) { return !l.added.isEmpty(); });
    ASSERT_EQ(look.added.size(), 1);
    const QVariantMap item = look.added.first();
    EXPECT_EQ(item.value("Type"), 2);
    EXPECT_EQ(item.value("Title"), "Tick");
    EXPECT_EQ(item.value("Value"), 1);
    EXPECT_EQ(item.value("Origin"), 0);
    const QPointF centre = QRectF(*rect).center() - QPointF(window->topLeft());
    EXPECT_EQ(pointFromString(item.value("Point").toString()), centre);
}

TEST_F(InterfaceRecordingDesktop, CtrlShiftAltAddsEveryElementButTheButtonsInOrder)
{
    desktop.moveTo({1000, 700});
    desktop.key(XK_Control_L, true);
    desktop.key(XK_Shift_L, true);
    desktop.key(XK_Alt_L, true);
    const auto look = lookUntil({}, [](const auto &l) { return l.added.size() >= 4; });
    QStringList kinds;
    for (const QVariantMap &item : look.added)
        kinds.append(QStringLiteral("%1:%2").arg(item.value("Type").toInt()).arg(item.value("Title").toString()));
    // The disabled button, the radio button that is off and the check box in the list's row are
    // left out with the buttons.
    EXPECT_EQ(kinds.join(',').left(kinds.join(',').indexOf(QLatin1String(",4:"))), "2:Tick,3:Two");
    ASSERT_EQ(look.added.size(), 4) << qPrintable(kinds.join(','));
    EXPECT_EQ(look.added.at(2).value("Type"), 4);
    EXPECT_DOUBLE_EQ(look.added.at(2).value("Value").toDouble(), 37.5);
    EXPECT_EQ(look.added.at(3).value("Type"), 1);
    EXPECT_EQ(look.added.at(3).value("Value"), "typed text");
}

} // namespace
