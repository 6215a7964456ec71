// The accessibility layer over a scripted desktop: the order of a walk, the descent to the element
// under a point, and the bounds that keep a hung or huge application from holding the editor.
#include <FakeAccessibility.h>

#include <gtest/gtest.h>

using namespace qova;

namespace {

FakeAccessibility::Element at(AccessibleRole role, const QRect &rect, const QString &name = {})
{
    FakeAccessibility::Element e;
    e.role = role;
    e.extents = rect;
    e.name = name;
    e.states.set(AccessibleState::Enabled).set(AccessibleState::Showing);
    return e;
}

TEST(AccessibilityLayer, WalksAndDescents)
{
    FakeAccessibility a11y;
    const AccessibleRef app = a11y.addApplication(QStringLiteral(":1.5"), QStringLiteral("fixture"), 42);
    auto window = at(AccessibleRole::Window, {0, 0, 400, 300}, QStringLiteral("w"));
    window.states.set(AccessibleState::Active);
    const AccessibleRef w = a11y.add(app, window);
    const AccessibleRef p1 = a11y.add(w, at(AccessibleRole::Other, {0, 0, 200, 300}, QStringLiteral("p1")));
    const AccessibleRef p2 = a11y.add(w, at(AccessibleRole::Other, {200, 0, 200, 300}, QStringLiteral("p2")));
    const AccessibleRef a = a11y.add(p1, at(AccessibleRole::PushButton, {10, 10, 50, 20}, QStringLiteral("a")));
    const AccessibleRef b = a11y.add(p1, at(AccessibleRole::CheckBox, {10, 40, 50, 20}, QStringLiteral("b")));
    const AccessibleRef c = a11y.add(p2, at(AccessibleRole::Slider, {210, 10, 100, 20}, QStringLiteral("c")));
    const AccessibleRef d = a11y.add(a, at(AccessibleRole::Other, {12, 12, 5, 5}, QStringLiteral("d")));

    // A node's children in a block, then each child's descendants, child after child.
    QStringList names;
    for (const AccessibleRef &ref : a11y.descendants(w))
        names.append(a11y.name(ref));
    EXPECT_EQ(names.join(','), "p1,p2,a,b,d,c");

    const struct
    {
        QPoint point;
        AccessibleRef element;
    } points[] = {{{15, 45}, b}, {{13, 13}, d}, {{250, 100}, p2}, {{500, 500}, {}}};
    for (const auto &p : points) {
        SCOPED_TRACE(p.point.x());
        EXPECT_EQ(a11y.elementAtPoint(app, p.point), p.element);
    }
    EXPECT_EQ(a11y.windowOf(d), w);
    EXPECT_EQ(a11y.windowOf(app), AccessibleRef());
    EXPECT_EQ(a11y.indexInParent(b), 1);
}

TEST(AccessibilityLayer, AStalledApplicationIsAskedOnceInALookAndTheBudgetEndsTheLook)
{
    FakeAccessibility a11y;
    const AccessibleRef hung = a11y.addApplication(QStringLiteral(":1.7"), QStringLiteral("hung"), 7);
    const AccessibleRef slow = a11y.addApplication(QStringLiteral(":1.8"), QStringLiteral("slow"), 8);
    const AccessibleRef fine = a11y.addApplication(QStringLiteral(":1.9"), QStringLiteral("fine"), 9);
    const AccessibleRef w = a11y.add(fine, at(AccessibleRole::Window, {0, 0, 100, 100}));
    a11y.setStalled(hung.service, true);
    a11y.setStalled(slow.service, true);
    {
        Accessibility::Look look(a11y, 2000);
        EXPECT_TRUE(a11y.elementAtPoint(hung, {5, 5}).isNull());
        EXPECT_EQ(a11y.role(hung), AccessibleRole::Other);
        EXPECT_TRUE(a11y.descendants(hung).isEmpty());
        EXPECT_EQ(a11y.questionsTo(hung.service), 1);
        // The others still answer in the same look.
        EXPECT_EQ(a11y.role(w), AccessibleRole::Window);
    }
    // A new look asks again.
    {
        Accessibility::Look look(a11y, 2000);
        (void)a11y.name(hung);
        EXPECT_EQ(a11y.questionsTo(hung.service), 2);
    }
    // Two stalls spend a budget of 300 ms: nothing more is asked in that look.
    const int before = a11y.questionsTo(fine.service);
    {
        Accessibility::Look look(a11y, 300);
        (void)a11y.name(hung);
        (void)a11y.name(slow);
        EXPECT_TRUE(look.expired());
        EXPECT_TRUE(a11y.name(w).isNull());
    }
    EXPECT_EQ(a11y.questionsTo(fine.service), before);
}

TEST(AccessibilityLayer, AHugeTreeIsWalkedUpToTheLimit)
{
    FakeAccessibility a11y;
    const AccessibleRef app = a11y.addApplication(QStringLiteral(":1.3"), QStringLiteral("huge"), 3);
    const AccessibleRef w = a11y.add(app, at(AccessibleRole::Window, {0, 0, 100, 100}));
    // 100 rows of 1,000 cells.
    for (int row = 0; row < 100; ++row) {
        const AccessibleRef r = a11y.add(w, at(AccessibleRole::TableRow, {0, row, 100, 1}));
        for (int cell = 0; cell < 1000; ++cell)
            a11y.add(r, at(AccessibleRole::TableCell, {cell % 100, row, 1, 1}));
    }
    // Every element is one question: the walk asks no more than it keeps.
    Accessibility::Look look(a11y, 60000);
    EXPECT_EQ(a11y.descendants(w).size(), Accessibility::kWalkLimit);
    EXPECT_LE(a11y.questionsTo(app.service), Accessibility::kWalkLimit + 1);
}

} // namespace
