// Learning menu items from real applications: the Qt fixture's nested menus and Thunar's (GTK 3)
// menu bar, chosen with the pointer and keys through XTest.
#include <MenuLearning.h>

#include <QSignalSpy>

#include <gtest/gtest.h>

#include "A11yDesktop.h" // last: Xlib's macros

using namespace qova;
using namespace qova::test;

namespace {

QString text(const QList<MenuLearning::Level> &path)
{
    QStringList levels;
    for (const auto &level : path)
        levels.append(QStringLiteral("%1 %2").arg(level.name).arg(level.index));
    return levels.join(QStringLiteral(" > "));
}

class MenuLearningDesktop : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(desktop.ready()) << qPrintable(desktop.why()); }
    // Points at each title in turn (opening the submenus), then clicks the last.
    bool choose(const QStringList &titles, qint64 pid = 0)
    {
        for (qsizetype i = 0; i < titles.size(); ++i) {
            const AccessibleRole role = i == 0 ? AccessibleRole::MenuItem : AccessibleRole::MenuItem;
            auto centre = desktop.centreOf(role, titles.at(i), pid);
            if (!centre && i == 0) // GTK's menu bar items are menus
                centre = desktop.centreOf(AccessibleRole::Menu, titles.at(i), pid);
            if (!centre && i > 0)
                centre = desktop.centreOf(AccessibleRole::Menu, titles.at(i), pid);
            if (!centre)
                return false;
            if (i == 0 || i == titles.size() - 1)
                desktop.click(*centre);
            else
                desktop.moveTo(*centre);
        }
        return true;
    }
    A11yDesktop &desktop = A11yDesktop::shared();
    std::shared_ptr<Accessibility> a11y = Accessibility::current();
};

TEST_F(MenuLearningDesktop, ASubmenuItemOfTheQtFixtureGivesThreeLevelsAndEscapeChoosesNothing)
{
    MenuLearning learning(a11y);
    QSignalSpy chosen(&learning, &MenuLearning::chosen);
    ASSERT_TRUE(learning.start(desktop.fixture()));
    ASSERT_TRUE(desktop.fixtureInFront());

    // An application sends its events once the registry has told it that someone listens; on a
    // busy desktop that news may come after the first clicks. A watch of the test's own (kept to
    // the end: ending it would take the learning's listening away too) shows when it has.
    auto probe = a11y->watchEvents(desktop.fixture());
    ASSERT_TRUE(probe);
    bool menuShown = false;
    QObject::connect(probe.get(), &AccessibleEventWatch::event, [&menuShown](const AccessibleEvent &event) {
        if (event.state == QLatin1String("showing") && event.on)
            menuShown = true;
    });

    // A menu opened and left with Escape chooses nothing.
    const auto file = desktop.centreOf(AccessibleRole::MenuItem, QStringLiteral("File"));
    ASSERT_TRUE(file);
    for (int attempt = 0; attempt < 10 && !menuShown; ++attempt) {
        desktop.click(*file);
        ASSERT_TRUE(desktop.centreOf(AccessibleRole::MenuItem, QStringLiteral("Open")));
        QTest::qWaitFor([&menuShown] { return menuShown; }, 2000);
        desktop.tap(XK_Escape);
        desktop.tap(XK_Escape);
    }
    ASSERT_TRUE(menuShown) << "the fixture never said that its menu showed";

    ASSERT_TRUE(choose({QStringLiteral("File"), QStringLiteral("Recent"), QStringLiteral("Second")}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !chosen.isEmpty(); }, 15000));
    desktop.screenshot(QStringLiteral("qt-menu-learned"));
    ASSERT_EQ(chosen.size(), 1);
    const auto item = chosen.first().at(0).value<AccessibleRef>();
    const auto path = MenuLearning::pathOfItem(*a11y, item, false);
    ASSERT_TRUE(path);
    EXPECT_EQ(text(*path), "File 1 > Recent 3 > Second 2");
    EXPECT_FALSE(learning.isWatching());
}

TEST_F(MenuLearningDesktop, AnItemOfThunarsMenuBarIsLearned)
{
    ASSERT_TRUE(desktop.startThunar());
    MenuLearning learning(a11y);
    QSignalSpy chosen(&learning, &MenuLearning::chosen);
    ASSERT_TRUE(learning.start(desktop.application(desktop.thunarPid())));
    ASSERT_TRUE(desktop.inFront(desktop.thunarPid()));
    auto edit = desktop.centreOf(AccessibleRole::Menu, QStringLiteral("Edit"), desktop.thunarPid());
    if (!edit)
        edit = desktop.centreOf(AccessibleRole::MenuItem, QStringLiteral("Edit"), desktop.thunarPid());
    ASSERT_TRUE(edit);
    desktop.click(*edit);
    // An item the Edit menu shows now: one that selects, else the first that can be chosen.
    AccessibleRef target;
    QString targetName;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const AccessibleRef app = desktop.application(desktop.thunarPid()).ref;
            for (const AccessibleRef &window : a11y->children(app)) {
                for (const AccessibleRef &e : a11y->descendants(window)) {
                    const AccessibleStates states = a11y->states(e);
                    const QString name = a11y->name(e);
                    if (a11y->role(e) != AccessibleRole::MenuItem || name.isEmpty()
                        || !states.has(AccessibleState::Showing) || !states.has(AccessibleState::Enabled))
                        continue;
                    if (target.isNull() || (name.contains(QLatin1String("Select")) && !targetName.contains("Select"))) {
                        target = e;
                        targetName = name;
                    }
                }
            }
            return !target.isNull();
        },
        15000));
    const auto rect = a11y->extents(target);
    ASSERT_TRUE(rect);
    desktop.click(rect->center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !chosen.isEmpty(); }, 15000));
    desktop.screenshot(QStringLiteral("thunar-menu-learned"));
    const auto path = MenuLearning::pathOfItem(*a11y, chosen.first().at(0).value<AccessibleRef>(), false);
    ASSERT_TRUE(path);
    ASSERT_EQ(path->size(), 2) << qPrintable(text(*path));
    EXPECT_EQ(path->first().name, "Edit");
    EXPECT_EQ(path->last().name, targetName);
    EXPECT_GT(path->first().index, 0);
    EXPECT_GT(path->last().index, 0);
}

} // namespace
