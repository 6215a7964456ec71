// The shortcut's editing window with the real engine: what Test, Cancel, OK and Save give it.

#include "QVAction.h"
#include "QVEActionsManager.h"
#include "QVEContextsManager.h"
#include "QVEEditingWindows.h"
#include "QVEFiles.h"
#include "QVEHooks.h"
#include "QVELaunchersManager.h"
#include "QVERunParamsEditor.h"
#include "QVEShortcutEditorWindow.h"
#include "QVEShortcutLists.h"
#include "QVEShortcutsManager.h"
#include "QVEStrings.h"
#include "QVHostServices.h"
#include "QVLauncher.h"
#include "QVShortcut.h"
#include "support/TempDir.h"

#include <KeyCode.h>

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "../editor_core_e2e/EditorInEngine.h" // last: Xlib's macros

#include <X11/Xutil.h>

using namespace qova;
using namespace qova::test;

namespace {

// Drives shortcut editing windows with real X input. The first test checks what reaches a running
// engine at each stage of an edit: Test from the open window, then the hot key after Cancel and
// after OK with Save. The second drags rows within a table and between two windows, without
// starting the engine. Windows are made by the factory class here, which has to be installed
// before the fixture opens a shortcut through the manager and takes the window back from the
// shortcut's editor. Runs are judged by the marks they leave, so old marks are cleared before each
// hot key press.
class ShortcutWindows : public QVEWindowServices
{
public:
    std::shared_ptr<QVEShortcutEditor> newShortcutEditor() override { return QVEShortcutEditorWindow::make(); }
};

// The X server's picture of the screen, in the test output folder.
void saveScreenshot(const QString &name)
{
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return;
    const Window root = DefaultRootWindow(display);
    XWindowAttributes attributes;
    XGetWindowAttributes(display, root, &attributes);
    if (XImage *image = XGetImage(display, root, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap)) {
        QImage shot(attributes.width, attributes.height, QImage::Format_RGB32);
        // Copies pixel by pixel, with the alpha byte forced on because Format_RGB32 expects it: a
        // pixel 0x00336699 is stored as 0xFF336699.
        for (int y = 0; y < attributes.height; ++y)
            for (int x = 0; x < attributes.width; ++x)
                shot.setPixel(x, y, QRgb(XGetPixel(image, x, y)) | 0xFF000000u);
        XDestroyImage(image);
        const QString folder = QStringLiteral(QOVA_BUILD_DIR "/test-output/shortcut_editor");
        // QImage::save does not create folders, so the path has to exist first.
        QDir().mkpath(folder);
        shot.save(folder + "/" + name + ".png");
    }
    XCloseDisplay(display);
}

// A drag with the real pointer: pressed at from, moved in steps, released at to. The events come
// from a thread of their own, while this thread runs the drag's event loop.
void dragWithPointer(const QPoint &from, const QPoint &to, bool copy = false)
{
    // Written by the pointer thread and read by this one, hence atomic. The thread captures it and
    // the arguments by reference, which holds because it is joined before the function returns.
    std::atomic<bool> done = false;
    std::thread pointer([&] {
        // A connection of the thread's own, so that no Display is shared between threads.
        Display *display = XOpenDisplay(nullptr);
        const auto pause = [] {
            std::this_thread::sleep_for(std::chrono::milliseconds(60));
        };
        const KeyCode control = XKeysymToKeycode(display, XK_Control_L);
        // Screen -1 means the screen the pointer is already on. Each XSync makes the server
        // process the event before the pause starts, so the pauses really separate the events.
        XTestFakeMotionEvent(display, -1, from.x(), from.y(), CurrentTime);
        XSync(display, False);
        pause();
        XTestFakeButtonEvent(display, 1, True, CurrentTime);
        XSync(display, False);
        pause();
        // Ctrl goes down only after the button, so the press itself is a plain one and leaves the
        // row selection as the test set it.
        if (copy)
            XTestFakeKeyEvent(display, control, True, CurrentTime);
        for (int step = 1; step <= 12; ++step) {
            // Multiplying before dividing makes the last step land exactly on the target: for a
            // distance of 30, step 1 gives 2.5, rounded to 3, and step 12 gives 30. The small
            // steps let the drag start and then pass over the widgets in between.
            const QPoint at = from + (to - from) * step / 12;
            XTestFakeMotionEvent(display, -1, at.x(), at.y(), CurrentTime);
            XSync(display, False);
            pause();
        }
        // The button is released before Ctrl, so the drop still happens with the copy modifier
        // held.
        XTestFakeButtonEvent(display, 1, False, CurrentTime);
        if (copy)
            XTestFakeKeyEvent(display, control, False, CurrentTime);
        XSync(display, False);
        XCloseDisplay(display);
        done = true;
    });
    (void)QTest::qWaitFor([&] { return done.load(); }, 20000);
    // Joined even when the wait above timed out: destroying a thread that is still joinable would
    // end the program.
    pointer.join();
    QTest::qWait(200);
}

// Global position of a cell's centre. visualRect is in viewport coordinates, so the mapping starts
// from the viewport; starting from the table would be off by its headers.
QPoint rowCentre(QTableView *table, int row, int column)
{
    const QModelIndex index = table->model()->index(row, column);
    return table->viewport()->mapToGlobal(table->visualRect(index).center());
}

// Waits until the X server has the window where Qt has put it: a drag aimed by Qt's coordinates
// then lands where it should.
bool waitUntilPlaced(QWidget *window)
{
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    // Compares the content's top left corner as the server sees it with Qt's own idea of it. Both
    // are read again on every try, since events handled during the wait can change Qt's side too.
    const bool placed = QTest::qWaitFor(
        [&] {
            int x = 0, y = 0;
            Window child = 0;
            return XTranslateCoordinates(
                       display, Window(window->winId()), DefaultRootWindow(display), 0, 0, &x, &y, &child)
                && QPoint(x, y) == window->mapToGlobal(QPoint(0, 0));
        },
        10000);
    XCloseDisplay(display);
    return placed;
}

void showAndWait(QWidget *widget)
{
    widget->show();
    (void)QTest::qWaitForWindowExposed(widget, 10000);
    QTest::qWait(200);
}

class ShortcutEditorInEngine : public EditorInEngine
{
protected:
    void TearDown() override
    {
        // These three are set process-wide, so they are reset here to keep a test's runner and
        // services from serving the next test.
        QVEModalPanel::setRunner(nullptr);
        QVHostServices::install(nullptr);
        QVEWindowServices::install(nullptr);
        EngineEndToEnd::TearDown();
    }
    void clearMarks() const { QFile::remove(m_marks); }
    // Waits for at least the expected number of marks, then a little longer, and only then
    // compares the whole list. An action that runs once too often thus fails the check instead of
    // passing unnoticed.
    bool waitForMarks(const QStringList &expected)
    {
        const bool came = QTest::qWaitFor([&] { return marks().size() >= expected.size(); }, 20000);
        QTest::qWait(300); // nothing more comes
        return came && marks() == expected;
    }
    // Returns null when the shortcut's editor is not a QVEShortcutEditorWindow, so callers check
    // it before use.
    std::shared_ptr<QVEShortcutEditorWindow> open(quint32 id)
    {
        QVEShortcutsManager::sharedManager().editObjectsID({id});
        auto window = std::dynamic_pointer_cast<QVEShortcutEditorWindow>(
            QVEShortcutsManager::sharedManager().objectWithID(id)->editor());
        if (window)
            showAndWait(window.get());
        return window;
    }
};

} // namespace

// Reordered actions and a repeat of 3 in the window: Test runs them before anything is saved;
// Cancel leaves the saved shortcut to the hot key; OK and Save give the engine the new order.
TEST_F(ShortcutEditorInEngine, TestRunsTheWindowCancelKeepsTheSavedOneOKAndSaveGiveTheNewOne)
{
    ASSERT_TRUE(QVEFiles::shared().readPrefs().unreadable.isEmpty());
    auto &actions = QVEActionsManager::sharedManager();
    const QList<quint32> ids = markingActions({"first", "second"});
    const quint32 first = ids[0];
    const quint32 second = ids[1];
    auto launcher = controlAltJLauncher();
    ASSERT_TRUE(launcher);
    auto &shortcuts = QVEShortcutsManager::sharedManager();
    QVariantMap data = QVShortcut::newDataWithActionsDict(
        {actions.actionWithID(first)->dictValue(), actions.actionWithID(second)->dictValue()});
    data.insert("cutlaunchers", QVariantList {QVLauncher::newLauncherRefDictWithLauncherDict(launcher->dictValue())});
    shortcuts.addShortcuts({data}, false, true);
    // The current ID is one past the last one given out, so the shortcut just added has that ID
    // minus 1.
    const quint32 id = QVShortcut::currentShortcutID() - 1;
    ASSERT_TRUE(shortcuts.objectWithID(id));
    shortcuts.objectWithID(id)->setIsNew(false);
    // Written before the engine starts, so the engine begins with the saved order: first, second.
    ASSERT_TRUE(QVEFiles::shared().writePrefs().ok());
    startEngine();
    keyboard.settleFirstKey();

    const auto host = std::make_shared<EngineRunningHost>();
    QVHostServices::install(host);
    QVEWindowServices::install(std::make_shared<ShortcutWindows>());

    auto window = open(id);
    ASSERT_TRUE(window);
    // Row 1 dropped above row 0 turns first, second into second, first, in the window only.
    ASSERT_TRUE(window->actionsList()->moveEntries(QVERowMove::dropAbove({1}, 0)));
    // Stands in for the user at the modal panel: it enters 3, applies it and confirms. It has to
    // be set before modifyRunParameters opens the panel.
    QVEModalPanel::setRunner([](QDialog *dialog) {
        auto &panel = static_cast<QVERunParamsEditor &>(*dialog);
        panel.timesField()->setText("3");
        panel.modifyTimes();
        showAndWait(dialog);
        saveScreenshot("run-parameters-panel");
        panel.stopPanel();
        return dialog->result();
    });
    window->modifyRunParameters();
    showAndWait(window.get());
    saveScreenshot("shortcut-editor");
    window->test();
    // Two actions in the new order, three times over, make six marks.
    EXPECT_TRUE(waitForMarks({"second", "first", "second", "first", "second", "first"}))
        << marks().join(',').toStdString() << qPrintable(m_engine->output());

    window->abortEditing();
    // Without this the six marks of Test would still be counted with those of the hot key.
    clearMarks();
    keyboard.combo(XK_j);
    EXPECT_TRUE(waitForMarks({"first", "second"})) << marks().join(',').toStdString();

    window = open(id);
    ASSERT_TRUE(window);
    // The cancelled window took its reordering with it, so the move is made again.
    ASSERT_TRUE(window->actionsList()->moveEntries(QVERowMove::dropAbove({1}, 0)));
    // The result panel of a row, seen once.
    QVEModalPanel::setRunner([](QDialog *dialog) {
        showAndWait(dialog);
        saveScreenshot("run-result-parameters-panel");
        static_cast<QVERunParamsEditor *>(dialog)->abortPanel();
        return dialog->result();
    });
    window->actionsList()->editRunResultParametersAt(0);
    window->stopEditing();
    ASSERT_FALSE(window->isEdited());
    ASSERT_TRUE(QVEFiles::shared().MIUpdateNow().ok());
    // The key must wait for the reload: pressed earlier, it could still run the old order.
    ASSERT_TRUE(m_engine->waitForOutput("updateobjects: objects reloaded"));
    clearMarks();
    keyboard.combo(XK_j);
    // One pass only, because the repeat of 3 was dropped with the cancelled window.
    EXPECT_TRUE(waitForMarks({"second", "first"})) << marks().join(',').toStdString();
    EXPECT_TRUE(host->alerts.isEmpty()) << qPrintable(host->alerts.join('\n'));
}

// Drags with the real pointer: one within the actions table reorders its rows (with Ctrl it
// copies them); a launcher dragged into another shortcut's window is copied there.
TEST_F(ShortcutEditorInEngine, PointerDragsMoveWithinATableAndCopyIntoAnotherWindow)
{
    ASSERT_TRUE(QVEFiles::shared().readPrefs().unreadable.isEmpty());
    auto &actions = QVEActionsManager::sharedManager();
    actions.addActions({QVariantMap {{"actionclass", "CommandShortcut"}, {"actionname", "first"}},
                           QVariantMap {{"actionclass", "CommandShortcut"}, {"actionname", "second"}}},
        true, true);
    // Two actions were added, so their IDs are the current one minus 2 and minus 1, in the order
    // given.
    const quint32 first = QVAction::currentActionID() - 2;
    const quint32 second = QVAction::currentActionID() - 1;
    auto launcher = QVELaunchersManager::sharedManager().newLauncherWithDict(
        QVLauncher::datasForType(QVLauncher::HotKey).first().toMap());
    ASSERT_TRUE(launcher);
    auto &shortcuts = QVEShortcutsManager::sharedManager();
    QVariantMap one = QVShortcut::newDataWithActionsDict(
        {actions.actionWithID(first)->dictValue(), actions.actionWithID(second)->dictValue()});
    one.insert("cutlaunchers", QVariantList {QVLauncher::newLauncherRefDictWithLauncherDict(launcher->dictValue())});
    // The second shortcut is given no launcher, so one found in its window later must come from
    // the drag.
    shortcuts.addShortcuts(
        {one, QVShortcut::newDataWithActionsDict({actions.actionWithID(first)->dictValue()})}, false, true);
    const quint32 oneID = QVShortcut::currentShortcutID() - 2;
    const quint32 otherID = QVShortcut::currentShortcutID() - 1;
    QVEEditingWindows::shared().setDontAnimate(true);
    QVEWindowServices::install(std::make_shared<ShortcutWindows>());

    const auto window = open(oneID);
    ASSERT_TRUE(window);
    window->move(40, 40);
    ASSERT_TRUE(waitUntilPlaced(window.get()));
    QTableView *table = window->actionsTable();
    const auto names = [](QVEAuxRefList *list) {
        QStringList text;
        for (int row = 0; row < list->count(); ++row)
            text << list->auxAt(row)->nameValue();
        return text;
    };
    // "second" dropped onto "first": it lands above it.
    window->actionsList()->selectRow(1);
    dragWithPointer(rowCentre(table, 1, QVEAuxRefList::NameColumn), rowCentre(table, 0, QVEAuxRefList::NameColumn));
    EXPECT_EQ(names(window->actionsList()), (QStringList {"second", "first"}));
    EXPECT_EQ(window->editedShortcut()->undoManager()->undoActionName(),
        window->actionsList()->format(QVEActionRefList::actionsKind().titles.moveOne, {"second"}));
    // With Ctrl held the same drag copies.
    window->actionsList()->selectRow(1);
    // Row 1 is now "first", after the move above. Its copy lands above row 0 while the original
    // stays, giving first, second, first.
    dragWithPointer(
        rowCentre(table, 1, QVEAuxRefList::NameColumn), rowCentre(table, 0, QVEAuxRefList::NameColumn), true);
    EXPECT_EQ(names(window->actionsList()), (QStringList {"first", "second", "first"}));

    const auto other = open(otherID);
    ASSERT_TRUE(other);
    // Placed to the right of the first window so that neither covers the other's table during the
    // drag.
    other->move(window->frameGeometry().right() + 20, 40);
    ASSERT_TRUE(waitUntilPlaced(other.get()));
    QTableView *launchers = window->launchersTable();
    QTableView *target = other->launchersTable();
    window->launchersList()->selectRow(0);
    // The target table has no rows to aim at, so the drop goes to the middle of its viewport.
    dragWithPointer(rowCentre(launchers, 0, QVEAuxRefList::NameColumn),
        target->viewport()->mapToGlobal(target->viewport()->rect().center()));
    saveScreenshot("drag-between-windows");
    EXPECT_EQ(other->launchersList()->count(), 1);
    // The source still has its launcher: between windows the drag copies even without Ctrl.
    EXPECT_EQ(window->launchersList()->count(), 1);
    window->abortEditing();
    other->abortEditing();
}
