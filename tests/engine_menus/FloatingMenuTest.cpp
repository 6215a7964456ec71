// Floating menus on a private X server: placed at the pointer or at the palette button under it,
// chosen with keys through XTest, and asked for by a worker thread that waits for the choice.
#include <QVFloatingMenu.h>
#include <QVUtility.h>

#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QScreen>

#include <future>
#include <gtest/gtest.h>

#include "../engine/XTestKeyboard.h"

namespace {

using qova::test::XTestKeyboard;

// Sends the motion over a short-lived X connection of its own, then polls until Qt reports the
// same position, so callers can rely on QCursor::pos() at once. A failed ASSERT here leaves this
// helper, not the test that called it.
void movePointer(int x, int y)
{
    Display *display = XOpenDisplay(nullptr);
    ASSERT_TRUE(display);
    XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
    XSync(display, False);
    XCloseDisplay(display);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QCursor::pos() == QPoint(x, y); }, 5000));
}

// Polling through qWaitFor keeps the main thread's events running, which the popup needs in order
// to appear. Returns null after 10 seconds without a visible QMenu, so callers assert on the
// result.
QMenu *waitForPopup()
{
    QMenu *menu = nullptr;
    const bool shown = QTest::qWaitFor(
        [&] {
            menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            return menu && menu->isVisible();
        },
        10000);
    return shown ? menu : nullptr;
}

void waitForNoPopup()
{
    EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; }, 10000));
}

QVHostServices::FloatingMenuItem item(const QString &title, int tag)
{
    QVHostServices::FloatingMenuItem entry;
    entry.title = title;
    entry.tag = tag;
    return entry;
}

// Each choosable leaf has its own tag (10, 20, 30), so the number returned tells which item was
// chosen. The separator and the submenu are there to test key navigation.
QList<QVHostServices::FloatingMenuItem> locations()
{
    QVHostServices::FloatingMenuItem line;
    line.separator = true;
    QVHostServices::FloatingMenuItem more = item(QStringLiteral("More"), 0);
    more.submenu = {item(QStringLiteral("Away"), 30)};
    return {item(QStringLiteral("Home"), 10), line, item(QStringLiteral("Office"), 20), more};
}

// The keyboard belongs to the fixture, so each test gets a new one. A failed ASSERT in SetUp makes
// gtest skip the test body.
class FloatingMenu : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_keys.isValid());
        m_keys.settleFirstKey();
    }
    void press(KeySym sym)
    {
        m_keys.key(sym, true);
        m_keys.key(sym, false);
    }
    XTestKeyboard m_keys;
};

} // namespace

TEST_F(FloatingMenu, WorkerWaitsForTheItemChosenWithKeysAtThePointer)
{
    movePointer(300, 200);
    auto utility = QVUtility::sharedUtility();
    // The call blocks until a choice is made, so it runs on a worker while the main thread stays
    // free to show the menu and take keys. A future from std::async also waits in its destructor,
    // so the menu has to end before the test does.
    auto answer = std::async(std::launch::async, [utility] { return utility->displayFloatingMenuItems(locations()); });

    QMenu *menu = waitForPopup();
    ASSERT_TRUE(menu);
    const QPoint corner = menu->geometry().topLeft();
    // Allows a small offset from the pointer: a corner at (302, 202) has length 4 and passes,
    // (303, 202) has length 5 and fails.
    EXPECT_LE((corner - QPoint(300, 200)).manhattanLength(), 4) << corner.x() << "," << corner.y();
    EXPECT_EQ(answer.wait_for(std::chrono::seconds(0)), std::future_status::timeout);

    press(XK_Down); // Home
    press(XK_Down); // Office (the separator is skipped)
    press(XK_Return);
    // Polls instead of calling get() straight away, because get() would block the main thread that
    // has to handle the keys.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 10000));
    EXPECT_EQ(answer.get(), std::optional<int>(20));
    waitForNoPopup();
}

TEST_F(FloatingMenu, SubmenuItemAndEscape)
{
    movePointer(200, 150);
    auto utility = QVUtility::sharedUtility();
    auto answer = std::async(std::launch::async, [utility] { return utility->displayFloatingMenuItems(locations()); });
    ASSERT_TRUE(waitForPopup());
    press(XK_Up); // More, the last item
    press(XK_Right);
    // Return must reach the submenu, so the test first waits until the active popup is the one
    // whose single item is "Away".
    ASSERT_TRUE(QTest::qWaitFor([] {
        auto *popup = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        return popup && popup->actions().size() == 1 && popup->actions().first()->text() == QLatin1String("Away");
    }));
    press(XK_Return);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 10000));
    EXPECT_EQ(answer.get(), std::optional<int>(30));
    waitForNoPopup();

    // The same utility object is asked a second time. Closing the menu with Escape has to release
    // the worker too, with an empty optional instead of a tag.
    auto dismissed
        = std::async(std::launch::async, [utility] { return utility->displayFloatingMenuItems(locations()); });
    ASSERT_TRUE(waitForPopup());
    press(XK_Escape);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return dismissed.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 10000));
    EXPECT_EQ(dismissed.get(), std::nullopt);
    waitForNoPopup();
}

TEST_F(FloatingMenu, OverAPaletteButtonTheMenuOpensAtItsCorner)
{
    QWidget window(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    window.setAttribute(Qt::WA_ShowWithoutActivating);
    window.setGeometry(400, 300, 120, 60);
    auto *button = new QPushButton(QStringLiteral("Run"), &window);
    button->setGeometry(10, 10, 40, 30);
    QVFloatingMenu::markPaletteButton(button);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QPoint buttonCorner = button->mapToGlobal(QPoint(0, 0));

    // Half of the button's 40 by 30 size, so the pointer lands in its middle.
    movePointer(buttonCorner.x() + 20, buttonCorner.y() + 15);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::widgetAt(QCursor::pos()) == button; }, 5000));
    // The point is 2 pixels in from the left edge and 2 below the bottom edge: 30 of height plus 2
    // gives 32.
    EXPECT_EQ(QVFloatingMenu::menuPoint(), buttonCorner + QPoint(2, 32));

    // Elsewhere, whatever has the focus, the menu opens at the pointer.
    movePointer(50, 50);
    EXPECT_EQ(QVFloatingMenu::menuPoint(), QPoint(50, 50));
}

TEST_F(FloatingMenu, ANewMenuClosesTheOneStillOpen)
{
    movePointer(100, 100);
    QMenu first;
    first.addAction(QStringLiteral("One"));
    QMenu second;
    second.addAction(QStringLiteral("Two"));
    QVFloatingMenu::popUp(&first);
    ASSERT_EQ(waitForPopup(), &first);
    QVFloatingMenu::popUp(&second);
    // Both conditions are polled together, since the first menu may close and the second appear at
    // different moments.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !first.isVisible() && second.isVisible(); }, 10000));
    EXPECT_EQ(QVFloatingMenu::openMenu(), &second);
    press(XK_Escape);
    waitForNoPopup();
}
