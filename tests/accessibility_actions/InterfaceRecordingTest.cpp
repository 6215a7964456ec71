// Reading the front window's elements as interface items and the looks of the recording, on a
// scripted desktop: kinds, what is left out, the slider's point, the frame, and the keys held.
#include <FakeAccessibility.h>
#include <InterfaceElements.h>

#include <gtest/gtest.h>

using namespace qova;

namespace {

using Element = FakeAccessibility::Element;

// The two states set here are the baseline an element needs to be reported. A test that wants a
// left-out element takes one away, as the disabled button does with Enabled.
Element element(AccessibleRole role, const QRect &rect, const QString &name = {})
{
    Element e;
    e.role = role;
    e.extents = rect;
    e.name = name;
    e.states.set(AccessibleState::Enabled).set(AccessibleState::Showing);
    return e;
}

// One application with its active window at (100, 50) and a second window of its own.
struct Desktop
{
    // The fake has to be declared before the references, because members are initialised in
    // declaration order and app's initialiser already calls it.
    FakeAccessibility a11y;
    AccessibleRef app = a11y.addApplication(QStringLiteral(":1.4"), QStringLiteral("fixture"), 4);
    AccessibleRef window;
    AccessibleRef other;
    Desktop()
    {
        // Only this window gets the Active state. The 4 given to setFront() below is the same
        // number the application was registered with.
        Element w = element(AccessibleRole::Window, {100, 50, 400, 300}, QStringLiteral("front"));
        w.states.set(AccessibleState::Active);
        window = a11y.add(app, w);
        other = a11y.add(app, element(AccessibleRole::Window, {600, 50, 200, 200}, QStringLiteral("other")));
        a11y.setFront(4, app, window);
    }
    AccessibleRef add(const Element &e, AccessibleRef parent = {})
    {
        // A null parent stands for the front window, so a test names a parent only for nested
        // elements or the other window.
        return a11y.add(parent.isNull() ? window : parent, e);
    }
};

TEST(InterfaceItems, EachKindReadsItsTitleAndValueAndTheOthersAreLeftOut)
{
    Desktop d;
    Element button = element(AccessibleRole::PushButton, {110, 60, 80, 20}, QStringLiteral("Press"));
    Element field = element(AccessibleRole::Text, {110, 90, 100, 20});
    field.states.set(AccessibleState::Editable).set(AccessibleState::SingleLine);
    field.text = QStringLiteral("typed");
    // Copying the field keeps its text, extents and Editable state, so the line states alone
    // decide that the area gives no item.
    Element area = field;
    area.states.set(AccessibleState::SingleLine, false).set(AccessibleState::MultiLine);
    Element mixed = element(AccessibleRole::CheckBox, {110, 120, 60, 20}, QStringLiteral("Mixed"));
    mixed.states.set(AccessibleState::Indeterminate);
    Element ticked = element(AccessibleRole::CheckBox, {110, 120, 60, 20}, QStringLiteral("Tick"));
    ticked.states.set(AccessibleState::Checked);
    Element radioOn = element(AccessibleRole::RadioButton, {110, 150, 60, 20}, QStringLiteral("Two"));
    radioOn.states.set(AccessibleState::Checked);
    Element radioOff = element(AccessibleRole::RadioButton, {110, 150, 60, 20}, QStringLiteral("One"));
    Element disabled = button;
    disabled.states.set(AccessibleState::Enabled, false);
    Element slider = element(AccessibleRole::Slider, {110, 200, 200, 20});
    // The value comes first, then the minimum and maximum: 75 in 0 to 200 is 37.5 percent. That
    // lies 0.375 * 200 = 75 along the track, at x 185 on the screen and 85 in the window, while
    // the element's centre is at 110. The y of both points is 200 + 10 - 50 = 160.
    slider.value = AccessibleValue {75, 0, 200};
    Element vertical = element(AccessibleRole::Slider, {110, 100, 20, 200});
    vertical.states.set(AccessibleState::Vertical);
    // A vertical slider counts from its bottom edge. 50 in 0 to 200 is 25 percent, so the value's
    // point is 50 above the bottom at 300: y 250 on the screen, 200 in the window. The centre is
    // at 200 - 50 = 150.
    vertical.value = AccessibleValue {50, 0, 200};
    Element noValue = element(AccessibleRole::Slider, {110, 200, 200, 20});
    Element label = element(AccessibleRole::Other, {110, 60, 80, 20}, QStringLiteral("label"));

    // Points are element centres relative to the window's corner at (100, 50). The button at (110,
    // 60), 80 by 20, has its centre at (150, 70), which gives {50, 20}. For sliders the Title
    // column holds a second point, the one where the value lies.
    const struct
    {
        const char *name;
        Element element;
        // Type|Point|Title|Value, or empty when the element gives no item.
        const char *item;
    } cases[] = {
        {"button", button, "0|{50, 20}|Press|"},
        {"text field", field, "1|{60, 50}||typed"},
        {"text area", area, ""},
        {"check box on", ticked, "2|{40, 80}|Tick|1"},
        {"check box mixed", mixed, "2|{40, 80}|Mixed|2"},
        {"radio on", radioOn, "3|{40, 110}|Two|1"},
        {"radio off", radioOff, ""},
        {"disabled", disabled, ""},
        {"slider", slider, "4|{110, 160}|{85, 160}|37.5"},
        {"vertical slider", vertical, "4|{20, 150}|{20, 200}|25"},
        {"slider without value", noValue, ""},
        {"other", label, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Elements pile up in one window and several share extents. That does no harm here, since
        // each is asked for by its own reference and not by position.
        const AccessibleRef ref = d.add(c.element);
        const auto item = InterfaceElements::dataForElement(d.a11y, ref, d.window);
        QString text;
        if (item) {
            text = QStringList {item->value("Type").toString(), item->value("Point").toString(),
                item->value("Title").toString(), item->value("Value").toString()}
                       .join('|');
            EXPECT_EQ(item->value("Origin"), 0);
        }
        // Without an item the text stays empty, so the same comparison covers the kinds that are
        // left out.
        EXPECT_EQ(text.toStdString(), c.item);
    }

    // A check box inside a list's row is one of the list's cells.
    const AccessibleRef list = d.add(element(AccessibleRole::ItemView, {300, 60, 100, 100}));
    const AccessibleRef row = d.add(element(AccessibleRole::ListItem, {300, 60, 100, 20}), list);
    // The same ticked box gave an item directly under the window, so its ancestors alone make the
    // difference here.
    EXPECT_FALSE(InterfaceElements::dataForElement(d.a11y, d.add(ticked, row), d.window));
    // The frame stands 2 outside the element on each side: the corner moves by -2 and both sizes
    // grow by 4.
    EXPECT_EQ(InterfaceElements::frameForExtents({10, 20, 30, 40}), QRect(8, 18, 34, 44));
}

TEST(InterfaceItems, LooksFrameTheElementUnderThePointerAndAddWithTheKeysHeld)
{
    Desktop d;
    Element tickE = element(AccessibleRole::CheckBox, {110, 120, 60, 20}, QStringLiteral("Tick"));
    tickE.states.set(AccessibleState::Checked);
    // The order of adding matters below: the check box is added before the field although it lies
    // lower in the window, and the items are expected in that order.
    const AccessibleRef press = d.add(element(AccessibleRole::PushButton, {110, 60, 80, 20}, QStringLiteral("Press")));
    const AccessibleRef tick = d.add(tickE);
    Element fieldE = element(AccessibleRole::Text, {110, 90, 100, 20});
    fieldE.states.set(AccessibleState::Editable).set(AccessibleState::SingleLine);
    d.add(fieldE);
    d.add(element(AccessibleRole::PushButton, {610, 60, 80, 20}, QStringLiteral("Away")), d.other);
    Q_UNUSED(press);

    // The pointer on the check box: framed, nothing added; with Ctrl+Alt at the next look, added.
    d.a11y.pointer = QPoint(130, 125);
    // The second argument is the element framed by the look before; an empty one starts afresh.
    // The next looks pass on look.framed, as a running recording would.
    auto look = InterfaceElements::look(d.a11y, {});
    EXPECT_EQ(look.framed, tick);
    EXPECT_EQ(look.frame, QRect(108, 118, 64, 24));
    EXPECT_TRUE(look.added.isEmpty());
    d.a11y.modifiers = Qt::ControlModifier | Qt::AltModifier;
    look = InterfaceElements::look(d.a11y, look.framed);
    ASSERT_EQ(look.added.size(), 1);
    EXPECT_EQ(look.added.first().value("Title"), "Tick");
    EXPECT_EQ(look.framed, tick);

    // Ctrl+Shift+Alt: every supported element of the front window but its buttons, in order.
    d.a11y.modifiers |= Qt::ShiftModifier;
    look = InterfaceElements::look(d.a11y, look.framed);
    // The window holds a button, a check box and a field. The button is dropped, which leaves
    // types 2 and 1.
    ASSERT_EQ(look.added.size(), 2);
    EXPECT_EQ(look.added.at(0).value("Type"), 2);
    EXPECT_EQ(look.added.at(1).value("Type"), 1);

    // An element of another window of the application is neither framed nor added.
    d.a11y.modifiers = Qt::ControlModifier | Qt::AltModifier;
    // This point is inside the Away button, which would give an item if its window were the front
    // one. Both keys are held, so a missing item cannot be put down to the modifiers.
    d.a11y.pointer = QPoint(620, 65);
    look = InterfaceElements::look(d.a11y, {});
    EXPECT_TRUE(look.added.isEmpty());
    EXPECT_TRUE(look.framed.isNull());
    EXPECT_FALSE(look.frame);
}

TEST(InterfaceItems, AStalledFrontApplicationEndsTheLookEmpty)
{
    Desktop d;
    d.add(element(AccessibleRole::PushButton, {110, 60, 80, 20}, QStringLiteral("Press")));
    // The pointer is over Press, so without the stall this look would have an element to frame.
    d.a11y.pointer = QPoint(120, 65);
    d.a11y.setStalled(d.app.service, true);
    const auto look = InterfaceElements::look(d.a11y, {});
    EXPECT_TRUE(look.framed.isNull());
    // Asked once, then left alone for the rest of the look.
    EXPECT_EQ(d.a11y.questionsTo(d.app.service), 1);
}

} // namespace
