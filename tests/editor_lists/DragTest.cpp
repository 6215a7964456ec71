// Real drags on a private X server (with openbox), made with XTest pointer moves in this process:
// a shortcut row dragged onto another context of the outline moves it there, the same drag with
// Ctrl held copies it, and a launcher resting over a row for a second asks for that row's editor
// once. Screenshots from the X server go to the test output.
#include "ListsFixture.h"

#include "QVEContextsOutline.h"
#include "QVEListKind.h"
#include "QVEListModel.h"
#include "QVEObjectsViewer.h"
#include "QVEPasteboard.h"
#include "QVEShortcutsManager.h"
#include "StripedTableView.h"

#include <QDir>
#include <QDrag>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QProcess>
#include <QScreen>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTreeView>

#include <thread>

// Last: Xlib's macros collide with Qt's names.
#include "ListsOnScreen.h"
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

using namespace qova::test;

namespace {

// A drag source of launchers that is no list of ours: its drags carry no operation.
class LauncherSource : public QLabel
{
public:
    LauncherSource()
        : QLabel(QStringLiteral("Launcher"))
    {
        setAccessibleName(text());
        setMinimumSize(120, 40);
    }

protected:
    void mousePressEvent(QMouseEvent *event) override { m_pressed = event->position().toPoint(); }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        if ((event->position().toPoint() - m_pressed).manhattanLength() < 8)
            return;
        auto *drag = new QDrag(this);
        drag->setMimeData(QVEPasteboard::mimeDataWithDictionaries(
            QVEPasteboard::kLauncherType, QVEPasteboard::kLauncherKey, {QVariantMap {{"launcherID", 0u}}}));
        drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction);
    }

private:
    QPoint m_pressed;
};

bool ctrlHeld(Display *display)
{
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned int mask = 0;
    XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &x, &y, &mask);
    return mask & ControlMask;
}

// Pointer gestures through XTest on a connection of their own, from a thread of their own: the
// drag's loop runs on the main thread meanwhile.
void gesture(QPoint from, QPoint to, bool withCtrl, int restMs)
{
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return;
    const auto step = [display](int ms) {
        XSync(display, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    };
    XTestFakeMotionEvent(display, -1, from.x(), from.y(), CurrentTime);
    step(150);
    if (withCtrl) {
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, XK_Control_L), True, CurrentTime);
        // Held for the server before the drag starts.
        for (int i = 0; i < 100 && !ctrlHeld(display); ++i)
            step(20);
    }
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    step(150);
    constexpr int kSteps = 20;
    for (int i = 1; i <= kSteps; ++i) {
        const QPoint at = from + (to - from) * i / kSteps;
        XTestFakeMotionEvent(display, -1, at.x(), at.y(), CurrentTime);
        step(40);
    }
    // A last small move over the target, then rest there.
    XTestFakeMotionEvent(display, -1, to.x() + 1, to.y(), CurrentTime);
    step(restMs);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    if (withCtrl)
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, XK_Control_L), False, CurrentTime);
    step(50);
    XCloseDisplay(display);
}

QPoint centreOf(QAbstractItemView *view, const QModelIndex &index)
{
    return view->viewport()->mapToGlobal(view->visualRect(index).center());
}

TEST_F(ListsOnScreenTest, DraggingARowOntoAContextMovesItAndCtrlCopiesIt)
{
    ASSERT_EQ(addContext(0, "Everywhere"), 0u);
    const quint32 front = addContext(1, "Front Application");
    const quint32 moved = addShortcut("Moved");
    const quint32 copied = addShortcut("Copied");
    const quint32 rested = addShortcut("Rested On");

    // The window outlives the lists that lend it their views.
    QWidget window;
    QVEObjectsViewer list(QVEListKind::shortcuts(), host());
    QVEListsHost outlineHost = host();
    outlineHost.showObjectsOfContext = [&list](std::optional<quint32> id) {
        if (id)
            list.showObjectsWithContextID(*id);
        else
            list.showAllObjects();
    };
    QVEContextsOutline outline(outlineHost);
    LauncherSource launcher;
    window.setWindowTitle(QStringLiteral("Lists"));
    auto *layout = new QHBoxLayout(&window);
    layout->addWidget(outline.view());
    layout->addWidget(list.view(), 1);
    layout->addWidget(&launcher);
    window.resize(900, 360);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 30000));
    window.activateWindow();
    outline.connectViewer();
    list.connectViewer();
    ASSERT_TRUE(outline.showContextWithID(0));
    ASSERT_EQ(list.model()->rowCount(), 3);
    QTest::qWait(300);
    screenshot("lists-before-drags");

    // The first key event of a new X server may be lost: one that does not matter goes first.
    if (Display *display = XOpenDisplay(nullptr)) {
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, XK_Shift_L), True, CurrentTime);
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, XK_Shift_L), False, CurrentTime);
        XSync(display, False);
        XCloseDisplay(display);
        QTest::qWait(300);
    }
    QVEContextsModel &contexts = *outline.model();
    const auto drag = [&](quint32 id, bool withCtrl) {
        const QPoint from = centreOf(list.table(), list.model()->index(list.model()->rowOfObjectID(id), 0));
        const QPoint to = centreOf(outline.outline(), contexts.indexOfContextID(front));
        std::thread pointer(gesture, from, to, withCtrl, 300);
        const bool done = QTest::qWaitFor([&] { return contextsOf(id).contains(front); }, 20000);
        pointer.join();
        return done;
    };

    ASSERT_TRUE(drag(moved, false));
    EXPECT_EQ(contextsOf(moved), QList<quint32> {front}) << "a move leaves the shown context";
    EXPECT_EQ(outline.selectedContextID(), front);
    QTest::qWait(400);
    screenshot("lists-after-move");

    ASSERT_TRUE(outline.showContextWithID(0));
    ASSERT_TRUE(drag(copied, true));
    EXPECT_EQ(contextsOf(copied), QList<quint32>({0, front})) << "Ctrl copies";
    EXPECT_EQ(outline.selectedContextID(), 0u);

    // A launcher resting on a row for a second: that row's editor is asked for, once.
    QSignalSpy edits(&list, &QVEObjectsViewer::springLoadedEdit);
    const QPoint from = launcher.mapToGlobal(launcher.rect().center());
    const QPoint to = centreOf(list.table(), list.model()->index(list.model()->rowOfObjectID(rested), 0));
    std::thread pointer(gesture, from, to, false, QVEObjectsViewer::kSpringLoadedMs + 800);
    const bool asked = QTest::qWaitFor([&] { return !edits.isEmpty(); }, 20000);
    pointer.join();
    QTest::qWait(QVEObjectsViewer::kSpringLoadedMs + 300);
    ASSERT_TRUE(asked);
    ASSERT_EQ(edits.size(), 1);
    EXPECT_EQ(edits.first().first().toUInt(), rested);
}

} // namespace
