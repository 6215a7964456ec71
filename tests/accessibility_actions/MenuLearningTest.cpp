// Learning a menu item's address from scripted events of another application's menus: the item
// last selected when its menus close after Return or a button release, Escape choosing nothing,
// and the address read up to the menu bar from the bottom or the top.
#include <FakeAccessibility.h>
#include <MenuLearning.h>

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace qova;

namespace {

using Element = FakeAccessibility::Element;

Element of(AccessibleRole role, const QString &name = {})
{
    Element e;
    e.role = role;
    e.name = name;
    return e;
}

// A Qt-like application: the menu bar's items own pop-up menus whose items own pop-ups.
struct Menus
{
    std::shared_ptr<FakeAccessibility> a11y = std::make_shared<FakeAccessibility>();
    AccessibleApplication app {a11y->addApplication(QStringLiteral(":1.6"), QStringLiteral("app"), 6), {}, 6};
    AccessibleRef window = a11y->add(app.ref, of(AccessibleRole::Window, QStringLiteral("w")));
    AccessibleRef bar = a11y->add(window, of(AccessibleRole::MenuBar));
    AccessibleRef file = a11y->add(bar, of(AccessibleRole::MenuItem, QStringLiteral("File")));
    AccessibleRef edit = a11y->add(bar, of(AccessibleRole::MenuItem, QStringLiteral("Edit")));
    AccessibleRef filePopup = a11y->add(file, of(AccessibleRole::Menu));
    AccessibleRef fresh = a11y->add(filePopup, of(AccessibleRole::MenuItem, QStringLiteral("New")));
    AccessibleRef recent = a11y->add(filePopup, of(AccessibleRole::MenuItem, QStringLiteral("Recent")));
    AccessibleRef older = a11y->add(filePopup, of(AccessibleRole::MenuItem, QStringLiteral("Older")));
    AccessibleRef separator = a11y->add(filePopup, of(AccessibleRole::Other));
    AccessibleRef close = a11y->add(filePopup, of(AccessibleRole::MenuItem, QStringLiteral("Close")));
    AccessibleRef recentPopup = a11y->add(recent, of(AccessibleRole::Menu));
    AccessibleRef first = a11y->add(recentPopup, of(AccessibleRole::MenuItem, QStringLiteral("First")));
    AccessibleRef olderPopup = a11y->add(older, of(AccessibleRole::Menu));
    AccessibleRef fourth = a11y->add(olderPopup, of(AccessibleRole::MenuItem, QStringLiteral("Fourth")));
    AccessibleRef fifth = a11y->add(olderPopup, of(AccessibleRole::MenuItem, QStringLiteral("Fifth")));

    void send(const AccessibleRef &source, const char *state, bool on) { a11y->sendEvent({source, state, on}); }
};

QString text(const QList<MenuLearning::Level> &path)
{
    QStringList levels;
    for (const auto &level : path)
        levels.append(QStringLiteral("%1 %2").arg(level.name).arg(level.index));
    return levels.join(QStringLiteral(" > "));
}

TEST(MenuLearning, TheItemSelectedWhenItsMenusCloseAfterReturnIsChosen)
{
    Menus m;
    MenuLearning learning(m.a11y);
    QSignalSpy chosen(&learning, &MenuLearning::chosen);
    ASSERT_TRUE(learning.start(m.app));
    EXPECT_EQ(m.a11y->activated, QList<qint64> {6});

    // File opened, Recent's submenu opened and closed, then Older's opened.
    m.send(m.filePopup, "showing", true);
    m.send(m.recent, "focused", true);
    m.send(m.recentPopup, "showing", true);
    m.send(m.first, "selected", true);
    m.send(m.recentPopup, "showing", false);
    m.send(m.older, "focused", true);
    m.send(m.olderPopup, "showing", true);
    m.send(m.fifth, "selected", true);
    // Escape closes a menu and chooses nothing; the watching goes on.
    m.a11y->sendKey(53, true);
    m.send(m.olderPopup, "showing", false);
    EXPECT_TRUE(chosen.isEmpty());
    EXPECT_TRUE(learning.isWatching());

    m.send(m.olderPopup, "showing", true);
    m.send(m.fourth, "selected", true);
    m.a11y->sendKey(36, true);
    m.send(m.olderPopup, "showing", false);
    m.send(m.filePopup, "showing", false);
    ASSERT_EQ(chosen.size(), 1);
    const auto item = chosen.first().at(0).value<AccessibleRef>();
    EXPECT_EQ(item, m.fourth);
    EXPECT_FALSE(learning.isWatching());
    EXPECT_EQ(m.a11y->liveEventWatches(), 0);

    // The address counts every child of each parent, separators included.
    EXPECT_EQ(text(*MenuLearning::pathOfItem(*m.a11y, item, false)), "File 1 > Older 3 > Fourth 1");
    EXPECT_EQ(text(*MenuLearning::pathOfItem(*m.a11y, item, true)), "File 2 > Older 3 > Fourth 2");
    EXPECT_EQ(text(*MenuLearning::pathOfItem(*m.a11y, m.close, true)), "File 2 > Close 1");
}

TEST(MenuLearning, AClickOutsideTheMenuChoosesNothingAndTheApplicationQuittingEndsIt)
{
    Menus m;
    MenuLearning learning(m.a11y);
    QSignalSpy chosen(&learning, &MenuLearning::chosen);
    QSignalSpy gone(&learning, &MenuLearning::applicationGone);
    ASSERT_TRUE(learning.start(m.app));
    // Clicking File opens its menu; a press elsewhere closes it.
    m.a11y->sendButton(1, true);
    m.send(m.filePopup, "showing", true);
    m.a11y->sendButton(1, false);
    m.send(m.close, "selected", true);
    m.a11y->sendButton(1, true);
    m.send(m.filePopup, "showing", false);
    m.a11y->sendButton(1, false);
    EXPECT_TRUE(chosen.isEmpty());
    // A click on an item: its release closes the menus.
    m.send(m.filePopup, "showing", true);
    m.send(m.close, "selected", true);
    m.a11y->sendButton(1, true);
    m.a11y->sendButton(1, false);
    m.send(m.filePopup, "showing", false);
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen.first().at(0).value<AccessibleRef>(), m.close);

    // The application's word that its menus closed can overtake the raw input that closed them:
    // a late Escape still chooses nothing, a late release still chooses the item.
    ASSERT_TRUE(learning.start(m.app));
    m.send(m.filePopup, "showing", true);
    m.send(m.fresh, "selected", true);
    m.a11y->sendButton(1, true); // on the separator: the menu stays open
    m.a11y->sendButton(1, false);
    m.a11y->sendKey(53, true, true);
    m.send(m.filePopup, "showing", false);
    EXPECT_EQ(chosen.size(), 1);
    m.send(m.filePopup, "showing", true);
    m.send(m.fresh, "selected", true);
    m.a11y->sendButton(1, true, true);
    m.a11y->sendButton(1, false, true);
    m.send(m.filePopup, "showing", false);
    ASSERT_EQ(chosen.size(), 2);
    EXPECT_EQ(chosen.at(1).at(0).value<AccessibleRef>(), m.fresh);
    // A release caught up at an earlier closing (here a submenu's) while its item, the one that
    // opened the submenu, is still the last selected: no choice until the click's own closing.
    ASSERT_TRUE(learning.start(m.app));
    m.send(m.filePopup, "showing", true);
    m.send(m.older, "focused", true);
    m.send(m.olderPopup, "showing", true);
    m.a11y->sendButton(1, true, true);
    m.a11y->sendButton(1, false, true);
    m.send(m.recentPopup, "showing", false);
    EXPECT_EQ(chosen.size(), 2);
    m.send(m.fifth, "selected", true);
    m.send(m.olderPopup, "showing", false);
    ASSERT_EQ(chosen.size(), 3);
    EXPECT_EQ(chosen.at(2).at(0).value<AccessibleRef>(), m.fifth);

    ASSERT_TRUE(learning.start(m.app));
    m.a11y->quitApplication(m.app.ref.service);
    EXPECT_EQ(gone.size(), 1);
    EXPECT_FALSE(learning.isWatching());
}

TEST(MenuLearning, ATitleFoundNowhereGetsIndexZeroAndAnItemOutsideAMenuBarNoAddress)
{
    Menus m;
    QStringList notFound;
    m.a11y->element(m.first).name = QStringLiteral("First");
    // Renamed since: the title is looked up among the parent's children by the name read.
    const AccessibleRef ghost = m.a11y->add(m.recentPopup, of(AccessibleRole::MenuItem, QStringLiteral("First")));
    EXPECT_EQ(text(*MenuLearning::pathOfItem(*m.a11y, ghost, false, &notFound)), "File 1 > Recent 2 > First 1");
    EXPECT_TRUE(notFound.isEmpty());
    EXPECT_EQ(MenuLearning::indexOfItemWithTitle(*m.a11y, QStringLiteral("Nothing"), m.filePopup, false), 0);
    EXPECT_FALSE(MenuLearning::pathOfItem(*m.a11y, m.window, false));
}

} // namespace
