// The launcher and context windows inside the editor program's shell, in process on a private X
// server and bus: the shell's factories open them, the engine link counts their hot-key holds, and
// the shell's key routing hands a recording key field every key, the menus' own included.
#include "ContextEditorWindow.h"
#include "EditingWindowsInProgram.h"
#include "KeyCode.h"
#include "KeyField.h"
#include "LEKeyView.h"
#include "LauncherEditorWindow.h"
#include "QVContext.h"
#include "QVEContextsManager.h"
#include "QVEController.h"
#include "QVEEngineLink.h"
#include "QVELaunchersManager.h"
#include "QVEShellServices.h"
#include "QVLauncher.h"

#include <QAction>
#include <QKeyEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <linux/input-event-codes.h>

using namespace qova;
using namespace qova::test;

namespace {

constexpr unsigned kX11Control = 1u << 2;

// A key press as the X server delivers it, through the application (its event filters first).
void type(QWidget *receiver, int evdev, unsigned state, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QKeyEvent override(QEvent::ShortcutOverride, key, modifiers, quint32(evdev + 8), 0, state);
    QApplication::sendEvent(receiver, &override);
    if (override.isAccepted()) {
        QKeyEvent press(QEvent::KeyPress, key, modifiers, quint32(evdev + 8), 0, state);
        QApplication::sendEvent(receiver, &press);
    }
}

class LauncherWindowsInProgram : public EditingWindowsInProgramTest
{
};

} // namespace

TEST_F(LauncherWindowsInProgram, LauncherAndContextWindowsOpenFromTheShellAndRecordThroughItsRouting)
{
    writeEmptyObjectFiles();
    QVEController controller {QString()};
    controller.shellServices()->launcherEditorFactory = [] {
        return LauncherEditorWindow::newEditor();
    };
    controller.shellServices()->contextEditorFactory = [] {
        return ContextEditorWindow::newEditor();
    };
    controller.finishLaunching();
    QVEEditingWindows::shared().setDontAnimate(true);
    QVEEngineLink &link = QVEEngineLink::shared();
    const int holdsBefore = link.hotKeyHolds();

    const auto launcher
        = QVELaunchersManager::sharedManager().newLauncherWithDict(QVLauncher::newDataForType(QVLauncher::HotKey));
    ASSERT_TRUE(launcher);
    auto *window = dynamic_cast<LauncherEditorWindow *>(launcher->editor().get());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(link.hotKeyHolds(), holdsBefore + 1);
    activate(window);
    KeyField *field = window->keyView()->keyField();
    field->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }, 5000));

    // Ctrl+Q is recorded; the program does not quit.
    QSignalSpy quits(controller.action("terminate"), &QAction::triggered);
    type(field, KEY_Q, kX11Control, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(field->text(), QStringLiteral("Ctrl+Q"));
    EXPECT_EQ(window->keyView()->keycode(), VirtualKey::Q | KeyFlag::kControl);
    EXPECT_EQ(quits.size(), 0);
    // Tab alone goes to the window: the focus moves on.
    type(field, KEY_TAB, 0, Qt::Key_Tab, Qt::NoModifier);
    EXPECT_FALSE(field->hasFocus());
    EXPECT_EQ(window->keyView()->keycode(), VirtualKey::Q | KeyFlag::kControl);

    window->cancelButton()->click();
    EXPECT_EQ(link.hotKeyHolds(), holdsBefore);
    EXPECT_FALSE(QVELaunchersManager::sharedManager().launcherWithID(launcher->IDValue()));

    QVEContextsManager::sharedManager().newContextForType(QVContext::AppRunning);
    const auto context = QVEContextsManager::sharedManager().contextWithID(QVContext::currentContextID() - 1);
    ASSERT_TRUE(context);
    auto *contextWindow = dynamic_cast<ContextEditorWindow *>(context->editor().get());
    ASSERT_NE(contextWindow, nullptr);
    EXPECT_EQ(link.hotKeyHolds(), holdsBefore);
    contextWindow->cancelButton()->click();
}
