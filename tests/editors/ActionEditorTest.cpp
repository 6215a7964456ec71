// The action editor in process on a private X server, with the real stores and an action family
// whose plug-in has a view: rename and undo, OK's equal-action check and the plug-in's refusal,
// Cancel, Test, the stale cases where the action or its equal goes while the window asks, and the
// frame's placement.
#include "EditorCoreFixture.h"
#include "FixtureViewAction.h"

#include "QVEActionEditor.h"
#include "QVEEditingWindows.h"

#include <ClassRegistry.h>
#include <DistributedNotificationCenter.h>
#include <NotificationCenter.h>
#include <QVAction.h>
#include <QVActionClass.h>
#include <QVEActionsManager.h>
#include <QVENotifications.h>
#include <QVEShortcutsManager.h>
#include <QVShortcut.h>
#include <UndoManager.h>

#include <QDBusConnection>
#include <QDir>
#include <QGuiApplication>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>

#include <functional>
#include <unistd.h>

using namespace qova::test;

namespace {

// Alerts answered in order; each may first do something while the alert is up.
class ScriptedHost : public RecordingHost
{
public:
    // The button that ends one alert, with an optional step that runs while the alert counts as
    // being on screen. A null meanwhile just answers.
    struct Answer
    {
        int button;
        std::function<void()> meanwhile;
    };
    // Records the alert through the base class first, so it appears in alerts even when no answer
    // was prepared for it. With no answer left the test fails but goes on as if the first button
    // were pressed, since takeFirst() on an empty list is not allowed.
    int runAlertPanel(const QString &title, const QString &message, const QString &button1, const QString &button2,
        const QString &button3) override
    {
        RecordingHost::runAlertPanel(title, message, button1, button2, button3);
        if (answers.isEmpty()) {
            ADD_FAILURE() << "unexpected alert: " << qPrintable(title) << " | " << qPrintable(message);
            return AlertFirstButton;
        }
        // The answer leaves the queue before its step runs, so an alert raised from within that
        // step takes the next answer and not this one again.
        const Answer answer = answers.takeFirst();
        if (answer.meanwhile)
            answer.meanwhile();
        return answer.button;
    }
    // Must hold exactly as many entries as the alerts to come: one too few fails in
    // runAlertPanel(), one too many fails in TearDown().
    QList<Answer> answers;
};

// Makes the editors that open in these tests real QVEActionEditor windows, which is what lets
// open() cast an action's editor to that class.
class ActionEditorWindows : public TestWindowServices
{
public:
    std::shared_ptr<QVActionEditorController> newActionEditor() override { return QVEActionEditor::create(); }
};

// Runs the real action and shortcut stores against a scripted host. The static helpers make
// actions, users of actions and windows; each test then drives the window's controls and reads the
// result from the action or the store.
class ActionEditorTest : public EditorCoreTest
{
protected:
    void SetUp() override
    {
        // The base set-up goes first, and the scripted host and the window services are installed
        // after it, so that these are the ones in force during the test.
        EditorCoreTest::SetUp();
        registerFixtureViewClass();
        m_scripted = std::make_shared<ScriptedHost>();
        QVHostServices::install(m_scripted);
        QVEWindowServices::install(std::make_shared<ActionEditorWindows>());
        // Without animation a window is at its final place as soon as it opens, and goes without a
        // closing zoom. The zoom test turns this back on for itself.
        QVEEditingWindows::shared().setDontAnimate(true);
        // The height is static and outlives a test, so a test that changes it would otherwise pass
        // its value on to the next one.
        FixtureViewAction::viewHeight = 120;
    }
    // Open windows are aborted while the stores still exist. Answers left over mean that an
    // expected alert never came, which would otherwise go unnoticed.
    void TearDown() override
    {
        for (QVEEditingFrame *frame : QVEEditingWindows::shared().openWindows())
            frame->abortEditing();
        EXPECT_TRUE(m_scripted->answers.isEmpty()) << "alerts expected but not shown";
        EditorCoreTest::TearDown();
        drainDeletes();
    }
    // Deletes what deleteLater() has queued. processEvents() alone does not do this when no event
    // loop is running, so the DeferredDelete events are sent explicitly before the remaining
    // events are handled.
    static void drainDeletes()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    static QVEActionsManager &actions() { return QVEActionsManager::sharedManager(); }
    // A stored action of the fixture family with that text, not new.
    static std::shared_ptr<FixtureViewAction> storedAction(const QString &text)
    {
        // The new data already carries its actionID, so the same dictionary serves to find the
        // action after it was added. Only the parameters are replaced; the name stays the family's
        // "Fixture", which the tests rely on.
        QVariantMap data = FixtureViewClass().newDataForAction(1);
        data.insert("actiondata", QVariantMap {{"Action", 1}, {"text", text}});
        actions().addActionObject(data);
        return std::dynamic_pointer_cast<FixtureViewAction>(actions().actionWithID(data.value("actionID").toUInt()));
    }
    // A new action made by the store's command, which opens its window.
    static std::shared_ptr<FixtureViewAction> newAction()
    {
        actions().addActionsWithModels({QVariantMap {{"modelclass", kFixtureClass}, {"modelID", 1}}}, false);
        // The action just made is looked up at one below the ID counter, so no other action may be
        // created between these two calls.
        return std::dynamic_pointer_cast<FixtureViewAction>(actions().actionWithID(QVAction::currentActionID() - 1));
    }
    // Adds a shortcut that holds the action's dictionary, which makes the action a used one.
    // Calling it twice for one action gives that action two users.
    static std::shared_ptr<QVShortcut> shortcutUsing(const std::shared_ptr<QVAction> &action)
    {
        const QVariantMap data = QVShortcut::newDataWithActionsDict({action->dictValue()});
        QVEShortcutsManager::sharedManager().addShortcutObject(data);
        return QVEShortcutsManager::sharedManager().objectWithID(data.value("cutID").toUInt());
    }
    // Returns null if the action has no editor or one of another class. The plain pointer does not
    // keep the window alive: after OK or Cancel it may be read only until the deferred deletes are
    // handled, and a QPointer is needed beyond that.
    static QVEActionEditor *open(const std::shared_ptr<QVAction> &action)
    {
        actions().editActionsID({action->IDValue()});
        return dynamic_cast<QVEActionEditor *>(action->editor().get());
    }
    // setText() alone does not count as finished editing; the Return key ends the field's editing,
    // which is when the window takes the name over as an undoable step.
    static void typeName(QVEActionEditor *editor, const QString &name)
    {
        editor->nameField()->setText(name);
        QTest::keyClick(editor->nameField(), Qt::Key_Return);
    }
    // A shortcut without actions gives 0, because value(0) of an empty list is an invalid variant
    // that converts to an empty map and then to 0.
    static quint32 firstActionIDOf(const std::shared_ptr<QVShortcut> &shortcut)
    {
        return shortcut->actionsDictArray().value(0).toMap().value("cutactionID").toUInt();
    }
    // The screen as the X server shows it, once the window is drawn.
    static void saveScreenshot(QWidget *window, const QString &name)
    {
        // Window 0 stands for the whole screen, which only the X11 platform delivers here. A
        // failed ASSERT leaves just this helper; the calling test goes on.
        ASSERT_EQ(QGuiApplication::platformName(), "xcb");
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window, 10000));
        QTest::qWait(300);
        const QString folder = QStringLiteral(QOVA_BUILD_DIR "/test-output/editors");
        QDir().mkpath(folder);
        QGuiApplication::primaryScreen()->grabWindow(0).save(folder + "/" + name + ".png");
    }

    // Shared with the installed host services; kept here so that a test can set answers, switch
    // engineRunning and read the alerts.
    std::shared_ptr<ScriptedHost> m_scripted;
};

} // namespace

TEST_F(ActionEditorTest, ShowsTheActionAndItsPluginsViewInTheFixedBox)
{
    const auto action = storedAction("shown");
    // Set before the window opens and well above the 120 of SetUp(), so that the height check
    // below can only hold if the window follows the plug-in's view.
    FixtureViewAction::viewHeight = 260;
    QVEActionEditor *editor = open(action);
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->windowTitle(), "Action: Fixture");
    EXPECT_EQ(editor->nameField()->text(), "Fixture");
    EXPECT_FALSE(editor->imageView()->pixmap().isNull());
    EXPECT_EQ(action->field()->text(), "shown");
    EXPECT_TRUE(editor->accessoryView()->isAncestorOf(action->field()));
    EXPECT_EQ(editor->accessoryView()->parentWidget()->width(), QVEActionEditor::kAccessoryWidth);
    // The window takes the view's height.
    EXPECT_GE(editor->height(), 260);
    EXPECT_TRUE(editor->usedWarningField()->text().isEmpty());
    EXPECT_EQ(QVEEditingWindows::shared().openWindows(), QList<QVEEditingFrame *> {editor});
    // Each control that can take the keyboard focus and is shown must have a name for screen
    // readers. The class name in the message tells which one lacks it.
    for (QWidget *control : editor->findChildren<QWidget *>()) {
        if (control->focusPolicy() != Qt::NoFocus && control->isVisibleTo(editor)) {
            EXPECT_FALSE(control->accessibleName().isEmpty()) << control->metaObject()->className();
        }
    }
    saveScreenshot(editor, "action-editor");

    // Opening it again brings the same window forward.
    actions().editActionsID({action->IDValue()});
    // The editor is compared as its controller base, the type that the action holds. The same
    // pointer and a single open window show that no second editor was made.
    EXPECT_EQ(action->editor().get(), static_cast<QVActionEditorController *>(editor));
    EXPECT_EQ(QVEEditingWindows::shared().openWindows().size(), 1);
    editor->abortEditing();

    // Used by two objects, the window warns; by one, not.
    const auto used = storedAction("used");
    shortcutUsing(used);
    // The warning is read from a window opened after the shortcut was added; the second user is
    // likewise added while no window is open.
    editor = open(used);
    EXPECT_TRUE(editor->usedWarningField()->text().isEmpty());
    editor->abortEditing();
    shortcutUsing(used);
    editor = open(used);
    EXPECT_FALSE(editor->usedWarningField()->text().isEmpty());
}

// An action of a family the editor has no editing half for (the engine runs it) opens with its
// stored name, and its box says in one sentence where its settings are changed; a rename is kept
// and its parameters go back as they were read.
TEST_F(ActionEditorTest, AnActionWithoutAnEditingHalfSaysItsSettingsAreInTheFiles)
{
    const QVariantMap stored {{"actionclass", "MouseShortcut"}, {"actionname", "Click the corner"}, {"actionID", 40},
        {"actiondata", QVariantMap {{"point", "{10, 20}"}, {"button", 1}}}};
    actions().addActionObject(stored);
    const auto action = actions().actionWithID(40);
    // The store has no usable class for "MouseShortcut" and keeps the action as a placeholder. It
    // is therefore held as a plain QVAction and not as the fixture's class.
    ASSERT_TRUE(action && action->isPlaceholder());
    QVEActionEditor *editor = open(action);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->nameField()->text(), "Click the corner");
    auto *sentence = editor->findChild<QLabel *>("QVEActionFilesOnly");
    ASSERT_TRUE(sentence);
    EXPECT_EQ(sentence->text(), "The settings of this action are changed in the object files only.");
    // No Return follows, so stopEditing() has to keep a name whose editing was never ended in the
    // field.
    editor->nameField()->setText("Corner");
    editor->stopEditing();
    EXPECT_EQ(action->nameValue(), "Corner");
    // The whole parameter dictionary is compared, so a key that was lost, added or changed in
    // passing through the placeholder would show.
    EXPECT_EQ(action->dictValue().value("actiondata"), stored.value("actiondata"));
}

TEST_F(ActionEditorTest, ASecondWindowOpensAwayFromTheActiveOne)
{
    const auto first = storedAction("first");
    const auto second = storedAction("second");
    QVEActionEditor *one = open(first);
    // The offset is taken from the active window, so the first one must really be active before
    // the second opens. Activation goes through the X server and has to be waited for.
    one->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(one, 10000));
    // Both are new placements (centred): the second moves 20 px right and down.
    QVEActionEditor *two = open(second);
    EXPECT_EQ(two->geometry().topLeft(), one->geometry().topLeft() + QPoint(20, 20));
    EXPECT_EQ(QVEEditingWindows::shared().openWindows(), (QList<QVEEditingFrame *> {one, two}));
}

TEST_F(ActionEditorTest, RenameUndoAndRedoFollowTheFieldTitleAndWindowMenu)
{
    const auto action = storedAction("named");
    QVEActionEditor *editor = open(action);
    ASSERT_NE(editor, nullptr);
    qova::UndoManager *undo = action->undoManager();
    ASSERT_NE(undo, nullptr);

    // Ending the field's editing without a change leaves no step.
    QTest::keyClick(editor->nameField(), Qt::Key_Return);
    endEvent();
    EXPECT_FALSE(undo->canUndo());

    typeName(editor, "Renamed");
    endEvent();
    EXPECT_EQ(editor->windowTitle(), "Action: Renamed");
    ASSERT_TRUE(undo->canUndo());
    EXPECT_EQ(undo->undoActionName(), "Rename Action to “Renamed”");
    // The undo manager of the windows is that of the active window, so the comparison counts only
    // while this editor is active.
    EXPECT_EQ(QVEEditingWindows::shared().activeUndoManager() == undo || !editor->isActiveWindow(), true);

    ASSERT_TRUE(undo->undo());
    EXPECT_EQ(editor->nameField()->text(), "Fixture");
    EXPECT_EQ(editor->windowTitle(), "Action: Fixture");
    ASSERT_TRUE(undo->redo());
    EXPECT_EQ(editor->nameField()->text(), "Renamed");
    EXPECT_EQ(editor->windowTitle(), "Action: Renamed");
    // The name reaches the action only at OK.
    EXPECT_EQ(action->nameValue(), "Fixture");

    // A plug-in's proposal shows without an undo step.
    ASSERT_TRUE(undo->undo());
    endEvent();
    action->setPossibleNameValue("Proposed");
    EXPECT_EQ(editor->windowTitle(), "Action: Proposed");
    EXPECT_EQ(action->possibleNameValue(), "Proposed");
    EXPECT_FALSE(undo->canUndo());
    EXPECT_TRUE(undo->canRedo());
    // Its image and description proposals show at once.
    QImage proposed(32, 32, QImage::Format_ARGB32);
    proposed.fill(Qt::magenta);
    action->setPossibleImageValue(proposed);
    action->setPossibleDescriptionValue("Proposed description");
    // The middle pixel of the 32 by 32 image is compared. pixel() gives a plain number, so both
    // sides are turned into QColor.
    EXPECT_EQ(QColor(editor->imageView()->pixmap().toImage().pixel(16, 16)), QColor(Qt::magenta));
    EXPECT_EQ(editor->descriptionField()->text(), "Proposed description");

    editor->okButton()->click();
    EXPECT_EQ(action->nameValue(), "Proposed");
    EXPECT_EQ(action->editor(), nullptr);
    // The window object can still be read here because its deletion is only queued; it goes in
    // drainDeletes() below.
    EXPECT_FALSE(editor->isVisible());
    EXPECT_TRUE(QVEEditingWindows::shared().openWindows().isEmpty());
    // No step of the closed window is left to reach it.
    EXPECT_FALSE(undo->canUndo());
    EXPECT_FALSE(undo->canRedo());
    QPointer<QVEActionEditor> gone(editor);
    drainDeletes();
    EXPECT_TRUE(gone.isNull());
}

TEST_F(ActionEditorTest, OkWithAnEqualStoredActionSubstitutesANewOneSilentlyAndAsksForAnExistingOne)
{
    const auto stored = storedAction("same");

    // A new action equal to the stored one: no question, its users take the stored one.
    const auto fresh = newAction();
    ASSERT_TRUE(fresh && fresh->isNew());
    // The shortcut must exist before OK, or there would be no user whose action ID could change
    // from the new action's to the stored one's.
    const auto user = shortcutUsing(fresh);
    auto *editor = dynamic_cast<QVEActionEditor *>(fresh->editor().get());
    ASSERT_NE(editor, nullptr);
    // No answer is prepared, so a question at this point would also fail the test in
    // runAlertPanel().
    editor->okButton()->click();
    EXPECT_TRUE(m_scripted->alerts.isEmpty());
    EXPECT_EQ(actions().actionWithID(fresh->IDValue()), nullptr);
    EXPECT_EQ(firstActionIDOf(user), stored->IDValue());
    EXPECT_FALSE(editor->isVisible());

    // An existing action edited to equal the stored one: asked; "Edit" keeps the window.
    const auto other = storedAction("other");
    const auto otherUser = shortcutUsing(other);
    editor = open(other);
    other->field()->setText("same");
    // The first button is "Edit". The window stays, the action keeps its editor, and the text
    // "same" is shown but not yet written: the stored text is still "other".
    m_scripted->answers = {{QVHostServices::AlertFirstButton, nullptr}};
    editor->okButton()->click();
    ASSERT_EQ(m_scripted->alerts.size(), 1);
    EXPECT_TRUE(m_scripted->alerts.at(0).startsWith("An equal action exists"));
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(other->editor().get(), static_cast<QVActionEditorController *>(editor));
    EXPECT_EQ(other->storedText(), "other");

    // "Substitute": the existing action goes, its users take the stored one.
    m_scripted->answers = {{QVHostServices::AlertSecondButton, nullptr}};
    editor->okButton()->click();
    EXPECT_EQ(actions().actionWithID(other->IDValue()), nullptr);
    EXPECT_EQ(firstActionIDOf(otherUser), stored->IDValue());
    EXPECT_FALSE(editor->isVisible());

    // Unchanged parameters find the action itself: a plain edit.
    editor = open(stored);
    typeName(editor, "Kept");
    editor->okButton()->click();
    EXPECT_EQ(actions().actionWithID(stored->IDValue()), stored);
    EXPECT_EQ(stored->nameValue(), "Kept");
    EXPECT_EQ(m_scripted->alerts.size(), 2);
}

TEST_F(ActionEditorTest, APluginsRefusalKeepsTheWindowAndWritesNothing)
{
    const auto action = storedAction("before");
    QVEActionEditor *editor = open(action);
    typeName(editor, "Changed");
    action->field()->setText("refuse");
    // An alert that only reports something still needs an answer in the queue.
    m_scripted->answers = {{QVHostServices::AlertFirstButton, nullptr}};
    editor->okButton()->click();
    EXPECT_TRUE(m_scripted->alerts.value(0).startsWith("Fixture refuses"));
    EXPECT_TRUE(editor->isVisible());
    // The name had already been typed and accepted by the field, yet neither it nor the parameters
    // may reach the action when the plug-in refuses: both are written or none.
    EXPECT_EQ(action->nameValue(), "Fixture");
    EXPECT_EQ(action->storedText(), "before");

    // A field whose validator refuses its text keeps the window open.
    action->field()->setText("abc");
    // "abc" is not a number, so the field holds text its validator does not accept. The field is
    // the validator's parent and deletes it.
    action->field()->setValidator(new QIntValidator(action->field()));
    action->field()->setFocus();
    m_scripted->answers = {{QVHostServices::AlertFirstButton, nullptr}};
    editor->okButton()->click();
    EXPECT_EQ(m_scripted->alerts.value(1), "The change cannot be made | A value is not valid.");
    EXPECT_TRUE(editor->isVisible());
    // Otherwise the text "after" would be refused as well. Setting no validator does not delete
    // the old one, which stays with its parent.
    action->field()->setValidator(nullptr);
    // Takes the list back to one entry, so the next alert is again found at index 1.
    m_scripted->alerts.removeAt(1);

    // An empty name is refused by the window itself.
    action->field()->setText("after");
    typeName(editor, "");
    m_scripted->answers = {{QVHostServices::AlertFirstButton, nullptr}};
    editor->okButton()->click();
    EXPECT_EQ(m_scripted->alerts.value(1), "The change cannot be made | An action needs a name.");
    EXPECT_TRUE(editor->isVisible());

    typeName(editor, "Changed");
    editor->okButton()->click();
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(action->nameValue(), "Changed");
    EXPECT_EQ(action->storedText(), "after");
}

TEST_F(ActionEditorTest, CancelRemovesANewActionAndKeepsAnExistingOneWithItsNewFrame)
{
    const auto fresh = newAction();
    // The ID is kept apart because the store is asked for it after the action has been removed.
    const quint32 freshID = fresh->IDValue();
    auto *editor = dynamic_cast<QVEActionEditor *>(fresh->editor().get());
    ASSERT_NE(editor, nullptr);
    editor->cancelButton()->click();
    EXPECT_EQ(actions().actionWithID(freshID), nullptr);
    EXPECT_FALSE(editor->isVisible());

    // A new action that something uses stays (the store keeps used actions).
    const auto used = newAction();
    shortcutUsing(used);
    dynamic_cast<QVEActionEditor *>(used->editor().get())->cancelButton()->click();
    EXPECT_EQ(actions().actionWithID(used->IDValue()), used);
    EXPECT_EQ(used->editor(), nullptr);

    const auto existing = storedAction("kept");
    editor = open(existing);
    typeName(editor, "Not kept");
    existing->field()->setText("not kept");
    // Only the position changes. The size stays as it is because a saved rectangle of another
    // height is not used for the next placement.
    const QRect moved(editor->geometry().topLeft() + QPoint(40, 30), editor->size());
    editor->setGeometry(moved);
    // The window manager moves the window in its own time; cancelling earlier could store the old
    // frame.
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor->geometry() == moved; }, 5000));
    editor->cancelButton()->click();
    EXPECT_EQ(existing->nameValue(), "Fixture");
    EXPECT_EQ(existing->storedText(), "kept");
    // The frame is the one thing Cancel keeps; the name and text typed above are dropped.
    EXPECT_EQ(existing->editorRect(), QRectF(moved));

    // The next opening puts the window where it was.
    editor = open(existing);
    EXPECT_EQ(editor->geometry().topLeft(), moved.topLeft());

    // Tab goes from the name into the plug-in's view, then along the buttons; Escape cancels.
    EXPECT_EQ(editor->nameField()->nextInFocusChain(), existing->field());
    EXPECT_EQ(editor->helpButton()->nextInFocusChain(), editor->testButton());
    EXPECT_EQ(editor->testButton()->nextInFocusChain(), editor->cancelButton());
    typeName(editor, "Escaped");
    // The key goes to the plug-in's field and not to the window, so it must pass up from the view
    // for Escape to cancel.
    QTest::keyClick(existing->field(), Qt::Key_Escape);
    EXPECT_EQ(existing->editor(), nullptr);
    EXPECT_EQ(existing->nameValue(), "Fixture");
    editor = open(existing);

    // Closed by the window manager, a window cancels.
    typeName(editor, "Closed");
    editor->close();
    EXPECT_EQ(existing->editor(), nullptr);
    EXPECT_EQ(existing->nameValue(), "Fixture");
    // Closing must follow the same rule as Cancel: a new action that nothing uses is removed from
    // the store.
    const auto closedNew = newAction();
    dynamic_cast<QVEActionEditor *>(closedNew->editor().get())->close();
    EXPECT_EQ(actions().actionWithID(closedNew->IDValue()), nullptr);
}

TEST_F(ActionEditorTest, WindowsZoomFromTheObjectsRowAndAreDeletedOnlyAfterTheirClosingZoom)
{
    QVEEditingWindows::shared().setDontAnimate(false);
    const auto action = storedAction("zoomed");
    // The function refers to local variables of this test but is held by the shared windows
    // object, so it has to be taken out again before the test ends.
    const QPoint row(30, 40);
    QVEEditingWindows::shared().setLocationOfObject(
        [&](const void *object) { return object == action.get() ? row : QPoint(0, 0); });
    QVEActionEditor *editor = open(action);
    // It starts at the row and grows to its place.
    EXPECT_EQ(editor->geometry().topLeft(), row);
    // Works out the end position with the same function the window uses: an empty saved rectangle
    // and no key window give the centre of the screen.
    const QRect placed = QVEEditingFrame::placement({}, editor->sizeHint().expandedTo(editor->minimumSize()),
        QGuiApplication::primaryScreen()->geometry(), std::nullopt);
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor->geometry().topLeft() == placed.topLeft(); }, 10000));

    QPointer<QVEActionEditor> window(editor);
    editor->okButton()->click();
    // Read right after the click, before the closing zoom has moved the window, so the action must
    // have stored the full frame and not a shrunken one.
    EXPECT_EQ(action->editorRect(), QRectF(editor->geometry()));
    EXPECT_EQ(action->editor(), nullptr);
    // Let go by its action, the window stays until its zoom back into the row has ended.
    drainDeletes();
    ASSERT_FALSE(window.isNull());
    EXPECT_TRUE(window->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, 10000));
    QVEEditingWindows::shared().setLocationOfObject(nullptr);
}

TEST_F(ActionEditorTest, TestSendsTheShownValuesOrTellsThatNoEngineRuns)
{
    const auto action = storedAction("saved");
    QVEActionEditor *editor = open(action);
    action->field()->setText("shown, not saved");

    m_scripted->engineRunning = false;
    m_scripted->answers = {{QVHostServices::AlertFirstButton, nullptr}};
    editor->testButton()->click();
    ASSERT_EQ(m_scripted->alerts.size(), 1);

    // A connection of its own makes the listener a separate client, so the message really travels
    // over the session bus. The centre accepts posts from the user running the test.
    QDBusConnection connection = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "listener");
    qova::DistributedNotificationCenter center(connection);
    center.setAcceptedUnixUser(geteuid());
    QVariantMap received;
    center.addObserver("QVEditorNotification", [&](const QString &, const QVariantMap &info) { received = info; });
    m_scripted->engineRunning = true;
    // No answer is prepared for this click: with an engine running there must be no alert, and the
    // count stays at 1.
    editor->testButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !received.isEmpty(); }, 10000));
    EXPECT_EQ(received.value("action"), "runaction");
    const QVariantMap sent = received.value("param0").toMap();
    EXPECT_EQ(sent.value("actionID").toUInt(), action->IDValue());
    // The edited text is sent although it was never saved, so testing does not need OK first.
    EXPECT_EQ(sent.value("actiondata").toMap().value("text"), "shown, not saved");
    EXPECT_EQ(m_scripted->alerts.size(), 1);

    // After Cancel, the action tests its stored values.
    editor->cancelButton()->click();
    // Emptied so that the wait below can only end with the new message and not with the one
    // already received.
    received.clear();
    action->test();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !received.isEmpty(); }, 10000));
    EXPECT_EQ(received.value("param0").toMap().value("actiondata").toMap().value("text"), "saved");
    QDBusConnection::disconnectFromBus("listener");
}

// What goes while the window asks its question: the edited action (its window ends, nothing is
// written or substituted) or the equal one (nothing is substituted and the window stays).
TEST_F(ActionEditorTest, AnActionDeletedWhileItsWindowAsksLeavesNothingStale)
{
    // One deletion made while the alert is up; deleteEdited chooses between the action in the
    // window and its stored equal.
    struct Case
    {
        const char *name;
        bool deleteEdited;
    };
    for (const Case &c : {Case {"edited action deleted", true}, Case {"equal action deleted", false}}) {
        SCOPED_TRACE(c.name);
        const auto equal = storedAction("same");
        // Both are held by shared pointers here, so the action object can still be read after the
        // store has let it go.
        const auto edited = storedAction("other");
        QVEActionEditor *editor = open(edited);
        QPointer<QVEActionEditor> window(editor);
        edited->field()->setText("same");
        const quint32 goneID = c.deleteEdited ? edited->IDValue() : equal->IDValue();
        int substitutions = 0;
        auto &center = qova::NotificationCenter::defaultCenter();
        // Counts only posts that carry a "with" entry, the ones that name a replacing action.
        const auto token = center.addObserver(QVENotifications::kSubstituteAction,
            [&](const QString &, const QVariantMap &info) { substitutions += info.contains("with") ? 1 : 0; });
        // The reply is "Substitute", but by then one of the two actions is gone. The window must
        // look at the store again after the alert returns instead of going by what it found before
        // asking.
        m_scripted->answers = {{QVHostServices::AlertSecondButton, [goneID] {
                                    actions().delActionsID({goneID}, false, false);
                                }}};
        editor->okButton()->click();
        center.removeObserver(token);
        EXPECT_EQ(actions().actionWithID(goneID), nullptr);
        // Nothing is substituted for or by an action that is gone.
        EXPECT_EQ(substitutions, 0);
        if (c.deleteEdited) {
            EXPECT_EQ(actions().actionWithID(equal->IDValue()), equal);
            EXPECT_EQ(edited->editor(), nullptr);
            drainDeletes();
            EXPECT_TRUE(window.isNull());
        } else {
            EXPECT_EQ(actions().actionWithID(edited->IDValue()), edited);
            ASSERT_FALSE(window.isNull());
            EXPECT_TRUE(window->isVisible());
            window->cancelButton()->click();
            EXPECT_EQ(edited->storedText(), "other");
        }
        // Both rounds use the texts "same" and "other", so the actions of the first must be gone
        // before the second, or an equal one would be left over.
        m_scripted->alerts.clear();
        resetStores();
        drainDeletes();
    }
}

// Placement is worked out from rectangles alone, so no window, store or fixture is needed.
TEST(EditingFramePlacement, SavedRectanglesAreClampedAndNewWindowsCascade)
{
    const QRect screen(0, 0, 1000, 800);
    const QSize size(300, 200);
    // key is the frame of the active window, if there is one. An empty mainFrame stands for no
    // main window, which is why most rows leave it out.
    struct Case
    {
        const char *name;
        QRectF saved;
        std::optional<QRect> key;
        QPoint expected;
        QRect mainFrame = {};
    };
    // Centred is ((1000-300)/2, (800-200)/2) = (350, 300). A fitting saved place is clamped to x 0
    // to 700 and y 20 to 600. A key window then acts on each axis alone: with x 100 against 150
    // the result is 170, while y 300 against 60 stays. Beside a main frame the gap is 10 and the
    // drop 20: 50+500+10 = 560 and 100+20 = 120, or on the left 600-10-300 = 290. Without room the
    // roomier side is taken and clamped.
    const Case cases[] = {
        {"zero rectangle centres", QRectF(), std::nullopt, QPoint(350, 300)},
        {"other height centres", QRectF(10, 100, 300, 150), std::nullopt, QPoint(350, 300)},
        {"too narrow centres", QRectF(10, 100, 9, 200), std::nullopt, QPoint(350, 300)},
        {"inside stays", QRectF(100, 120, 300, 200), std::nullopt, QPoint(100, 120)},
        {"left of the screen", QRectF(-50, 120, 300, 200), std::nullopt, QPoint(0, 120)},
        {"past the right edge", QRectF(900, 120, 300, 200), std::nullopt, QPoint(700, 120)},
        {"below the bottom", QRectF(100, 700, 300, 200), std::nullopt, QPoint(100, 600)},
        {"under the top strip", QRectF(100, 5, 300, 200), std::nullopt, QPoint(100, 20)},
        {"key window at the same place", QRectF(100, 120, 300, 200), QRect(100, 120, 300, 200), QPoint(120, 140)},
        {"key window left and above", QRectF(100, 120, 300, 200), QRect(50, 60, 300, 200), QPoint(100, 120)},
        {"key window right, new lower", QRectF(100, 300, 300, 200), QRect(150, 60, 300, 200), QPoint(170, 300)},
        {"key window left, new higher", QRectF(100, 50, 300, 200), QRect(60, 100, 300, 200), QPoint(100, 120)},
        // Beside the main window's frame, under its title bar's level.
        {"beside: room on the right", QRectF(), std::nullopt, QPoint(560, 120), QRect(50, 100, 500, 400)},
        {"beside: room on the left only", QRectF(), std::nullopt, QPoint(290, 120), QRect(600, 100, 390, 400)},
        {"beside: no room, the roomier left", QRectF(), std::nullopt, QPoint(0, 120), QRect(150, 100, 800, 400)},
        {"beside: no room, the right on a tie", QRectF(), std::nullopt, QPoint(700, 120), QRect(100, 100, 800, 400)},
        {"beside: main window low", QRectF(), std::nullopt, QPoint(560, 600), QRect(50, 700, 500, 100)},
        {"beside: main window at the top", QRectF(), std::nullopt, QPoint(560, 20), QRect(50, -10, 500, 400)},
        {"beside: a saved rectangle wins", QRectF(100, 120, 300, 200), std::nullopt, QPoint(100, 120),
            QRect(50, 100, 500, 400)},
        {"beside, then away from the key window", QRectF(), QRect(560, 120, 300, 200), QPoint(580, 140),
            QRect(50, 100, 500, 400)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QRect placed = QVEEditingFrame::placement(c.saved, size, screen, c.key, c.mainFrame);
        EXPECT_EQ(placed.topLeft(), c.expected);
        // The size is always the one asked for; a saved rectangle gives only the position.
        EXPECT_EQ(placed.size(), size);
    }
}
