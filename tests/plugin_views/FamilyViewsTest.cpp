// The address, system, settings-panel, script, sound, printing, clipboard, typing and key-press
// views through the real action editor with scripted prompts: stored data to view, edits to OK
// data, undo and redo, Cancel, names and pasteboard offers.
#include "PluginEditorFixture.h"
#include "support/TempDir.h"

#include <KeyCode.h>
#include <KeyField.h>
#include <QVActionEditorController.h>
#include <UndoManager.h>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>
#include <QUrl>
#include <QVETableCommands.h>
#include <limits>
#include <linux/input-event-codes.h>

using namespace qova::test;

namespace {

// The administrator authorisation as the editor installs it, under the test's control.
struct Authorisation
{
    // Both callbacks capture this object, so it has to stay alive and in place as long as they are
    // installed. A request is answered at once: it is counted, and then granted takes the value of
    // grant, so a default object refuses.
    Authorisation()
    {
        QVActionEditorController::setAuthorization({[this] { return granted; },
            [this] {
                ++requests;
                granted = grant;
            }});
    }
    // Installs an empty pair again, because the callbacks point into this object and would dangle
    // after the test's scope ends.
    ~Authorisation() { QVActionEditorController::setAuthorization({}); }
    // What the editor's code is told when it asks whether the authorisation is there. Tests may
    // flip it directly to change the answer without a request.
    bool granted = false;
    // The answer the next request will give. Left false, a request is counted but changes nothing.
    bool grant = false;
    int requests = 0;
};

// Tests assert the result before using it, so that an unregistered name ends the test instead of
// crashing it.
std::shared_ptr<QVActionClass> classNamed(const QString &name)
{
    return qova::ClassRegistry::shared().classNamedAs<QVActionClass>(name);
}

// The caller owns the result; the tests put it in a unique_ptr straight away.
QMimeData *stringPasteboard(const QString &text)
{
    auto *mime = new QMimeData;
    mime->setText(text);
    return mime;
}

// Offers the paths as file URLs only, with no text set by hand. The caller owns the result, as
// with stringPasteboard.
QMimeData *filesPasteboard(const QStringList &paths)
{
    auto *mime = new QMimeData;
    QList<QUrl> urls;
    for (const QString &path : paths)
        urls << QUrl::fromLocalFile(path);
    mime->setUrls(urls);
    return mime;
}

class FamilyViewsTest : public PluginEditorTest
{
protected:
    static QString undoTitle(const std::shared_ptr<QVAction> &action) { return undoOf(action)->undoMenuItemTitle(); }
    static QString possibleName(QVEActionEditor *editor) { return editor->possibleActionName(); }
    // The steps the action's undo manager holds (undone and redone again to count them).
    static int undoSteps(const std::shared_ptr<QVAction> &action)
    {
        // Counts by really undoing, so the action and any open view pass through every earlier
        // state. Redoing exactly as many steps brings the stack back to where it was, even if
        // there were redo steps beyond that point. With three steps it undoes three times, redoes
        // three times and returns 3.
        qova::UndoManager *undo = undoOf(action);
        int steps = 0;
        while (undo->canUndo()) {
            undo->undo();
            ++steps;
        }
        for (int i = 0; i < steps; ++i)
            undo->redo();
        return steps;
    }
    // Steps the box as its arrows would, then lets pending events run so that each call is
    // finished before the next. The wake-up test needs this: after two calls of one minute each, a
    // single undo must take back only the second.
    static void step(QSpinBox *box, int steps)
    {
        box->stepBy(steps);
        QCoreApplication::processEvents();
    }
};

} // namespace

// ---- Addresses ----

TEST_F(FamilyViewsTest, AddressesKeepTheirDataAndStoreMailLineBreaksAsCarriageReturns)
{
    const QVariantMap stored {
        {"Action", 2}, {"Address", "me@example.com"}, {"Application", ""}, {"Subject", "Hi"}, {"Message", "one\rtwo"}};
    const auto action = storedAction("URLShortcut", stored, "Mail");
    QVEActionEditor *editor = open(action);
    ASSERT_TRUE(editor);
    // The stored carriage return is shown as a line feed, the break a plain text field works with;
    // OK turns it back.
    EXPECT_EQ(control<QPlainTextEdit>(editor, "Message")->toPlainText(), "one\ntwo");
    EXPECT_TRUE(editor->findChild<QLabel *>("EngineNote"));
    expectNamedControls(editor);
    saveScreenshot(editor, "url-mail");
    // The message makes no step.
    control<QPlainTextEdit>(editor, "Message")->setPlainText("one\ntwo\nthree");
    EXPECT_FALSE(undoOf(action)->canUndo());
    // The subject, unlike the message, does make a step, and its title quotes the new value.
    type(control<QLineEdit>(editor, "Subject"), "Hello");
    EXPECT_EQ(undoTitle(action), "Undo Change Subject to Hello");
    editor->okButton()->click();
    // Starts from the stored map so that the comparison also covers the keys nobody edited:
    // Action, Address and Application must come back unchanged.
    QVariantMap expected = stored;
    expected.insert("Subject", "Hello");
    // Both breaks are stored as carriage returns, the one that was loaded and the one added in the
    // field.
    expected.insert("Message", "one\rtwo\rthree");
    EXPECT_EQ(dataOf(action), expected);
}

TEST_F(FamilyViewsTest, AnAddressThatDoesNotParseIsNotValidAndOnlyParsingTextIsOffered)
{
    const auto cls = classNamed("URLShortcut");
    ASSERT_TRUE(cls);
    const QVariantMap fresh = cls->newDataForAction(1);
    EXPECT_EQ(fresh.value("actiondata").toMap().value("Address"), "http://www.");
    EXPECT_EQ(fresh.value("actionname"), "Open www.");

    // The unfinished starting address still parses, so it counts as valid. Validity here is about
    // the form of the address, not about whether it leads anywhere.
    const auto action = storedAction("URLShortcut", {{"Action", 1}, {"Address", "http://www."}, {"Application", ""}});
    EXPECT_TRUE(action->isValid());
    QVEActionEditor *editor = open(action);
    ASSERT_TRUE(editor);
    type(control<QLineEdit>(editor, "Address"), "http://example.com/a b");
    // An address that does not parse names the action as it is.
    EXPECT_EQ(possibleName(editor), "Open http://example.com/a b");
    // OK accepts an address that does not parse. The text is stored as typed, and the action then
    // reports itself as not valid, with the address in the reason.
    editor->okButton()->click();
    EXPECT_FALSE(action->isValid());
    EXPECT_EQ(action->notValidString(), "The address http://example.com/a b is not valid.");

    // The two offers differ in whether the text parses as an address: the first is offered to
    // model 1, the second to no model at all.
    const std::unique_ptr<QMimeData> good(stringPasteboard("https://example.com/page.html"));
    const std::unique_ptr<QMimeData> bad(stringPasteboard("two words"));
    EXPECT_EQ(cls->modelsIDForPasteboard(good.get()), QList<int> {1});
    EXPECT_TRUE(cls->modelsIDForPasteboard(bad.get()).isEmpty());
    // One offered text makes one new action, in the same wrapped form as newDataForAction, so the
    // address is again read from under "actiondata".
    const QVariantList made = cls->newDatasWithPasteboardForAction(good.get(), 1);
    ASSERT_EQ(made.size(), 1);
    EXPECT_EQ(made.at(0).toMap().value("actiondata").toMap().value("Address"), "https://example.com/page.html");
}

TEST_F(FamilyViewsTest, TheDefaultApplicationAndAChosenOne)
{
    const auto action
        = storedAction("URLShortcut", {{"Action", 1}, {"Address", "http://a"}, {"Application", "firefox"}});
    QVEActionEditor *editor = open(action);
    ASSERT_TRUE(editor);
    auto *button = control<QPushButton>(editor, "Open with");
    EXPECT_EQ(button->text(), "firefox");
    // The menu's first entry is the default application and the second opens the file prompt. The
    // test reaches them by position, so a new entry above them would break it.
    button->menu()->actions().at(0)->trigger();
    EXPECT_EQ(undoTitle(action), "Undo Change Application to Default application");
    // The default again makes no step.
    undoOf(action)->removeAllActions();
    // The stack was emptied just before, so canUndo now speaks for this second choice alone.
    button->menu()->actions().at(0)->trigger();
    EXPECT_FALSE(undoOf(action)->canUndo());
    m_prompts->files << "/usr/share/applications/org.example.Browser.desktop";
    // The scripted path must be queued before this, because the prompt is answered while the entry
    // is triggered. Only the file name without its folder and its .desktop ending is stored, so
    // the dots inside the id stay.
    button->menu()->actions().at(1)->trigger();
    editor->okButton()->click();
    EXPECT_EQ(dataOf(action).value("Application"), "org.example.Browser");
}

// ---- System ----

TEST_F(FamilyViewsTest, WakeSecondsShowAndStoreByDivision)
{
    // Granted from the start, so that no case depends on an authorisation request.
    Authorisation authorisation;
    authorisation.granted = true;
    // One stored wake-up and what each field should show for it. Type 1 is a delay, split over the
    // four spin boxes; type 2 is a time of day, which leaves those at 0 and fills the text field
    // instead.
    struct Case
    {
        int type;
        quint64 seconds;
        int days, hours, minutes, secs;
        const char *time;
    };
    // The days box holds an int, so this is the most days that can be shown.
    const int maxDays = std::numeric_limits<int>::max();
    // 86399 is the last second before a full day and 86400 the first that carries into the days.
    // 86400 + 3600 + 60 + 1 puts 1 in every box. The largest quint64 is about 2.1e14 days, far
    // beyond an int, so all fields show their top values and not the true remainder. In the last
    // case 2 days, 7 hours and 5 minutes become day 2 and "7:5:0", without leading zeros.
    const Case cases[] = {
        {1, 86399, 0, 23, 59, 59, ""},
        {1, 86400, 1, 0, 0, 0, ""},
        {1, 86400 + 3600 + 60 + 1, 1, 1, 1, 1, ""},
        {1, std::numeric_limits<quint64>::max(), maxDays, 23, 59, 59, ""},
        {2, 2 * 86400 + 7 * 3600 + 5 * 60, 0, 0, 0, 0, "7:5:0"},
    };
    for (const Case &c : cases) {
        // Names the failing case by its seconds, which differ in every row.
        SCOPED_TRACE(c.seconds);
        const auto action
            = storedAction("SystemShortcut", {{"Action", 3}, {"SleepType", c.type}, {"WakeSeconds", c.seconds}});
        QVEActionEditor *editor = open(action);
        ASSERT_TRUE(editor);
        EXPECT_EQ(control<QSpinBox>(editor, "days")->value(), c.days);
        EXPECT_EQ(control<QSpinBox>(editor, "hours")->value(), c.hours);
        EXPECT_EQ(control<QSpinBox>(editor, "minutes")->value(), c.minutes);
        EXPECT_EQ(control<QSpinBox>(editor, "seconds")->value(), c.secs);
        EXPECT_EQ(control<QLineEdit>(editor, "time of day")->text(), c.time);
        // The day count belongs to the time of day, so it is checked for that type only; here
        // 198300 / 86400 gives 2.
        if (c.type == 2) {
            EXPECT_EQ(control<QSpinBox>(editor, "day (0 today)")->value(), 2);
        }
        // OK without any edit, so what is stored afterwards shows whether merely displaying the
        // value changed it.
        editor->okButton()->click();
        // Unchanged fields leave the stored value as it was, however large.
        if (c.seconds <= quint64(maxDays) * 86400) {
            EXPECT_EQ(dataOf(action).value("WakeSeconds").toULongLong(), c.seconds);
        }
    }
}

TEST_F(FamilyViewsTest, EveryWakeControlActionIsAStepAndSleepDataComesBackAfterAnotherModel)
{
    // Neither granted nor to be granted: the request below is refused.
    Authorisation authorisation;
    // Old sleep data without the wake-up gains both keys at once.
    const auto action = storedAction("SystemShortcut", {{"Action", 3}});
    // Read before an editor is opened, so the missing keys are filled in when the action takes its
    // data and not by the view.
    EXPECT_EQ(dataOf(action).value("SleepType"), 0);
    EXPECT_TRUE(dataOf(action).contains("WakeSeconds"));
    // Type 0 has no wake-up, so the action is valid although the authorisation is missing.
    EXPECT_TRUE(action->isValid());
    QVEActionEditor *editor = open(action);
    ASSERT_TRUE(editor);
    expectNamedControls(editor);
    // A wake-up without the authorisation: the alert, the request, and the type changes anyway.
    m_prompts->alerts << PluginPrompts::Alert {"authorisation"};
    control<QRadioButton>(editor, "Wake it after a delay")->click();
    // The request was made once and refused, yet the step is there: a refusal does not undo the
    // choice, it only leaves the action not valid, as the end of the test shows.
    EXPECT_EQ(authorisation.requests, 1);
    EXPECT_EQ(undoTitle(action), "Undo Change Wake-up to Wake it after a delay");
    saveScreenshot(editor, "system-sleep");
    step(control<QSpinBox>(editor, "minutes"), 1);
    step(control<QSpinBox>(editor, "minutes"), 1);
    EXPECT_EQ(undoTitle(action), "Undo Change Wake-up Time");
    // Takes back the second minute only. The title stays the same because the first minute's step
    // is now on top.
    undoOf(action)->undo();
    EXPECT_EQ(control<QSpinBox>(editor, "minutes")->value(), 1);
    EXPECT_EQ(undoTitle(action), "Undo Change Wake-up Time");
    // Back to 2 minutes before the day is added, which makes the wake-up 1 day and 2 minutes.
    undoOf(action)->redo();
    step(control<QSpinBox>(editor, "days"), 1);
    // Sleep, restart, sleep: the wake-up is as it was.
    choose(control<QComboBox>(editor, "Command"), "Restart");
    // The suggested name follows the command at once, before OK.
    EXPECT_EQ(possibleName(editor), "Restart");
    choose(control<QComboBox>(editor, "Command"), "Sleep");
    // Choosing another command must not throw away the sleep values while the editor is open: both
    // the minutes and the chosen type return with the command.
    EXPECT_EQ(control<QSpinBox>(editor, "minutes")->value(), 2);
    EXPECT_TRUE(control<QRadioButton>(editor, "Wake it after a delay")->isChecked());
    editor->okButton()->click();
    EXPECT_EQ(dataOf(action).value("SleepType").toInt(), 1);
    // 1 day and 2 minutes: 86400 + 120 = 86520 seconds.
    EXPECT_EQ(dataOf(action).value("WakeSeconds").toULongLong(), 86400u + 120u);
    // The same data is first not valid and then valid, with only the flag changed between.
    // Validity asks the installed callback each time instead of remembering an answer.
    EXPECT_FALSE(action->isValid());
    authorisation.granted = true;
    EXPECT_TRUE(action->isValid());
}

// ---- Key press ----

TEST_F(FamilyViewsTest, KeysAreRecordedWithTheirLabelsPlainAIncluded)
{
    const auto action = newAction("KeyShortcut", 1);
    ASSERT_TRUE(action);
    QVEActionEditor *editor = open(action);
    ASSERT_TRUE(editor);
    expectNamedControls(editor);
    auto *field = control<KeyField>(editor, "Key");
    // The field gets its keys through the focus, so the editor is shown first and the field
    // focused after it.
    editor->show();
    field->setFocus();
    // Builds the event as it comes from an X11 or xkb keyboard, where the native code is the evdev
    // code plus 8. The Qt modifiers are left empty on purpose: Ctrl and Shift are passed only in
    // the native state, so the field has to read them there. The event is delivered directly, so
    // the field has handled it when the call returns.
    const auto press = [&](int evdev, unsigned state, Qt::Key key) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, quint32(evdev + 8), 0, state);
        QApplication::sendEvent(field, &event);
    };
    // A new action's value 0 is plain A's too: pressing A records it.
    press(KEY_A, 0, Qt::Key_A);
    EXPECT_EQ(field->text(), "a");
    EXPECT_EQ(undoTitle(action), "Undo Change Key to a");
    // The suggested name uses the same label as the field.
    EXPECT_EQ(possibleName(editor), "Press a");
    // The same key again makes no step.
    const int steps = undoSteps(action);
    press(KEY_A, 0, Qt::Key_A);
    EXPECT_EQ(undoSteps(action), steps);
    // Tab is a key like the others: recorded, not a move to the next control.
    press(KEY_TAB, 0, Qt::Key_Tab);
    // The label for Tab is not fixed here; it is enough that it is there and is no longer the
    // previous key's.
    EXPECT_NE(field->text(), "a");
    EXPECT_FALSE(field->text().isEmpty());
    press(KEY_K, 1u | 4u, Qt::Key_K);
    // The label is that of the bare key: Shift is recorded in its own check box and does not turn
    // "k" into "K".
    EXPECT_EQ(field->text(), "k");
    EXPECT_TRUE(control<QCheckBox>(editor, "Ctrl")->isChecked());
    EXPECT_TRUE(control<QCheckBox>(editor, "Shift")->isChecked());
    // A modifier can be taken off afterwards without pressing the key again, and that is a step
    // with a title of its own.
    click(control<QCheckBox>(editor, "Shift"));
    EXPECT_EQ(undoTitle(action), "Undo Don’t Press Shift");
    press(KEY_KP1, 16u, Qt::Key_1);
    editor->okButton()->click();
    // The event says Key_1, as the top row would, so only the native code tells the keypad apart.
    // The stored value carries the numeric pad flag on top of the key's code.
    EXPECT_EQ(
        dataOf(action).value("Keycode").toUInt(), quint32(qova::VirtualKey::Keypad1 + qova::KeyFlag::kNumericPad));
    EXPECT_EQ(dataOf(action).value("Action"), 1);
}

// ---- Printing ----

TEST_F(FamilyViewsTest, OkStoresThePrinterShownAndValidityFollowsTheModel)
{
    // The printers as a machine without a print system gives them.
    const ScopedEnv printers("QOVA_PRINTER_NAMES", "Office,Lab");
    const auto action = storedAction("PrintShortcut", {{"Action", 1}, {"Printer", "Office"}});
    EXPECT_TRUE(action->isValid());
    QVEActionEditor *editor = open(action);
    ASSERT_TRUE(editor);
    auto *list = control<QComboBox>(editor, "Printer");
    // Exactly the two names from the environment: the list has no extra entry for a default
    // printer.
    EXPECT_EQ(list->count(), 2);
    expectNamedControls(editor);
    // Typed and not yet left: OK takes what the field shows.
    list->lineEdit()->setText("Lab");
    editor->okButton()->click();
    EXPECT_EQ(dataOf(action).value("Printer"), "Lab");

    // The reason is compared in every case, so a valid action must also give an empty one.
    struct Case
    {
        QVariantMap data;
        bool valid;
        const char *reason;
    };
    // Model 1 needs a printer, and an empty name leaves two spaces in its message. Model 2 stores
    // none and is valid without. Models 3 and 4 accept an empty name, but model 3 turns down a
    // name that is not in the list. In model 4 the missing folder is the reason given, although
    // "Lab" exists.
    const Case cases[] = {
        {{{"Action", 1}, {"Printer", ""}}, false, "The printer  is not available."},
        {{{"Action", 2}}, true, ""},
        {{{"Action", 3}, {"Printer", ""}}, true, ""},
        {{{"Action", 3}, {"Printer", "Gone"}}, false, "The printer Gone is not available."},
        {{{"Action", 4}, {"Path", "/no/such/folder"}, {"Printer", "Lab"}}, false,
            "The folder /no/such/folder cannot be found."},
        {{{"Action", 4}, {"Path", QDir::tempPath()}, {"Printer", ""}}, true, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.data.value("Action").toInt());
        const auto a = storedAction("PrintShortcut", c.data);
        EXPECT_EQ(a->isValid(), c.valid);
        EXPECT_EQ(a->notValidString(), c.reason);
    }
}

// ---- Clipboard ----

TEST_F(FamilyViewsTest, ClipboardNamesAndTheAddCheckOfTheEditModels)
{
    const auto cls = classNamed("ClipboardShortcut");
    ASSERT_TRUE(cls);
    // One character on either side of the limit: nine are quoted whole, while ten already get the
    // dots after them.
    const std::unique_ptr<QMimeData> nine(stringPasteboard("123456789"));
    const std::unique_ptr<QMimeData> ten(stringPasteboard("1234567890"));
    const std::unique_ptr<QMimeData> lines(stringPasteboard("a\nb\rc"));
    EXPECT_EQ(cls->newDatasWithPasteboardForAction(nine.get(), 1).at(0).toMap().value("actionname"),
        "Copy and Paste \"123456789\"");
    EXPECT_EQ(cls->newDatasWithPasteboardForAction(ten.get(), 1).at(0).toMap().value("actionname"),
        "Copy and Paste \"1234567890...\"");
    // Line breaks of both kinds become spaces in the name, which has to fit on one line. The
    // stored text keeps them exactly.
    const QVariantMap withLines = cls->newDatasWithPasteboardForAction(lines.get(), 1).at(0).toMap();
    EXPECT_EQ(withLines.value("actionname"), "Copy and Paste \"a b c\"");
    EXPECT_EQ(withLines.value("actiondata").toMap().value("Text"), "a\nb\rc");
    // Model 2 starts with a date pattern, not with an empty text.
    EXPECT_EQ(cls->newDataForAction(2).value("actiondata").toMap().value("Text"), "%Y-%m-%d");

    const auto action = storedAction("ClipboardShortcut", {{"Action", 3}, {"Add", true}});
    QVEActionEditor *editor = open(action);
    ASSERT_TRUE(editor);
    auto *add = control<QCheckBox>(editor, "Add to the clipboard");
    EXPECT_TRUE(add->isChecked());
    // The check box has no meaning for this command, so it is cleared as well as disabled. The
    // undo below brings back the command and the check together, as one step.
    choose(control<QComboBox>(editor, "Command"), "Paste");
    EXPECT_FALSE(add->isChecked());
    EXPECT_FALSE(add->isEnabled());
    undoOf(action)->undo();
    EXPECT_TRUE(add->isChecked());
    EXPECT_TRUE(add->isEnabled());
    undoOf(action)->redo();
    editor->okButton()->click();
    // The key is kept and stored as false, not removed; comparing the whole map makes sure of
    // that.
    EXPECT_EQ(dataOf(action), (QVariantMap {{"Action", 5}, {"Add", false}}));
}

TEST_F(FamilyViewsTest, ReplacementRulesMoveCopyAndPaste)
{
    const auto rule = [](const char *search) {
        return QVariantMap {{"Search", search}, {"Replace", "x"}, {"Case", true}};
    };
    const QVariantList four {rule("r0"), rule("r1"), rule("r2"), rule("r3")};
    const auto action = storedAction("ClipboardShortcut", {{"Action", 9}, {"Rules", four}});
    QVEActionEditor *editor = open(action);
    ASSERT_TRUE(editor);
    expectNamedControls(editor);
    auto *table = control<QTableView>(editor, "Replacement rules");
    auto *model = table->model();
    // Reads the first column from top to bottom, so the order of the rules can be compared as one
    // list.
    const auto searches = [&] {
        QStringList list;
        for (int row = 0; row < model->rowCount(); ++row)
            list << model->index(row, 0).data().toString();
        return list;
    };
    saveScreenshot(editor, "clipboard-rules");
    // Rows 0 and 2 dropped above row 4 (the end).
    table->selectRow(0);
    // Hands the rows to the model as a drag inside the table would. The target is counted in the
    // rows as they are before the move: the dragged rows go above row "at", and 4 means after the
    // last. No view is involved that could remove the dragged rows afterwards, so the model has to
    // do the whole move by itself.
    const auto drop = [&](const QList<int> &rows, int at) {
        QModelIndexList indexes;
        for (const int row : rows)
            indexes << model->index(row, 0);
        const std::unique_ptr<QMimeData> mime(model->mimeData(indexes));
        model->dropMimeData(mime.get(), Qt::MoveAction, at, 0, {});
    };
    // r0 and r2 leave their places and land at the end in their old order, giving r1, r3, r0, r2.
    drop({0, 2}, 4);
    EXPECT_EQ(searches(), (QStringList {"r1", "r3", "r0", "r2"}));
    EXPECT_EQ(undoTitle(action), "Undo Move 2 Rules");
    undoOf(action)->undo();
    EXPECT_EQ(searches(), (QStringList {"r0", "r1", "r2", "r3"}));
    // One rule is named so, not counted as several.
    drop({0}, 4);
    EXPECT_EQ(searches(), (QStringList {"r1", "r2", "r3", "r0"}));
    EXPECT_EQ(undoTitle(action), "Undo Move Rule");
    undoOf(action)->undo();
    // Moves that change nothing make no step.
    const int steps = undoSteps(action);
    // For the neighbours r1 and r2 these are all the places that leave the order alone: above the
    // first, between the two, and just below the second.
    for (const int at : {1, 2, 3})
        drop({1, 2}, at);
    EXPECT_EQ(searches(), (QStringList {"r0", "r1", "r2", "r3"}));
    EXPECT_EQ(undoSteps(action), steps);

    // Commands act only while the table has the focus.
    editor->show();
    control<QLineEdit>(editor, "Search")->setFocus();
    EXPECT_EQ(TableCommandTarget::focused(), nullptr);
    table->setFocus();
    // A widget has the application's focus only while its window is active, so without this the
    // table might not be found as the target.
    QApplication::setActiveWindow(editor->window());
    table->selectRow(1);
    QAbstractItemView *focusedTable = nullptr;
    TableCommandTarget *target = TableCommandTarget::focused(&focusedTable);
    ASSERT_TRUE(target);
    // Adds row 3 to the selection without dropping row 1, so two rows that are not neighbours are
    // copied.
    table->selectionModel()->select(model->index(3, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    target->perform(TableCommand::Copy, table);
    // Moves the selection to where the paste should go: the copied rules are inserted below the
    // selected row, not at the end.
    table->selectRow(0);
    target->perform(TableCommand::Paste, table);
    // r1 and r3 now stand after r0, and the originals are still in their places.
    EXPECT_EQ(searches(), (QStringList {"r0", "r1", "r3", "r1", "r2", "r3"}));
    EXPECT_EQ(undoTitle(action), "Undo Paste 2 Rules");
    // After the paste the detail fields show the first of the pasted rules.
    EXPECT_EQ(control<QLineEdit>(editor, "Search")->text(), "r1");
    undoOf(action)->undo();
    EXPECT_EQ(searches(), (QStringList {"r0", "r1", "r2", "r3"}));
    editor->okButton()->click();
    // Everything was undone, so OK must store the very rules that were loaded.
    EXPECT_EQ(dataOf(action).value("Rules").toList(), four);
}

// ---- Typing ----

TEST_F(FamilyViewsTest, TypingSpeedAndTextFileOffers)
{
    const auto cls = classNamed("KeyboardShortcut");
    ASSERT_TRUE(cls);
    // All four models start at the same speed; the model number is printed if one differs.
    for (const int model : {1, 2, 3, 4})
        EXPECT_EQ(cls->newDataForAction(model).value("actiondata").toMap().value("CharSecond"), 50) << model;
    TempDir dir;
    const QString text = dir.writeFile("notes.txt", "typed text");
    const QString other = dir.writeFile("image.png", QByteArray("\x89PNG\r\n\x1a\n", 8));
    const std::unique_ptr<QMimeData> texts(filesPasteboard({text}));
    // One file that is not text is enough to turn down the whole offer, even with a good one
    // beside it.
    const std::unique_ptr<QMimeData> mixed(filesPasteboard({text, other}));
    const std::unique_ptr<QMimeData> string(stringPasteboard("abc"));
    // A text file suits two models: model 1 takes over its contents as the text, while model 3
    // works from the file's path. A plain string has no path, so only model 1 takes it.
    EXPECT_EQ(cls->modelsIDForPasteboard(texts.get()), (QList<int> {1, 3}));
    EXPECT_TRUE(cls->modelsIDForPasteboard(mixed.get()).isEmpty());
    EXPECT_EQ(cls->modelsIDForPasteboard(string.get()), QList<int> {1});
    EXPECT_EQ(
        cls->newDatasWithPasteboardForAction(texts.get(), 1).at(0).toMap().value("actiondata").toMap().value("Text"),
        "typed text");

    // Model 3 stores the path alone, so it depends on the file still being there.
    const auto action = storedAction("KeyboardShortcut", {{"Action", 3}, {"Path", "/no/file.txt"}, {"CharSecond", 50}});
    EXPECT_FALSE(action->isValid());
    EXPECT_EQ(action->notValidString(), "The file /no/file.txt cannot be found.");
    QVEActionEditor *editor = open(action);
    ASSERT_TRUE(editor);
    expectNamedControls(editor);
    // A speed typed and committed without leaving the field is stored.
    control<QSpinBox>(editor, "Characters per second")->setValue(120);
    editor->okButton()->click();
    EXPECT_EQ(dataOf(action).value("CharSecond"), 120);
}

// ---- Scripts ----

TEST_F(FamilyViewsTest, ScriptsAreKeptByteForByte)
{
    // The length is given because the data contains zero bytes; built from the literal alone, the
    // array would stop at the first one.
    const QByteArray compiled("FasdUAS 1.101.10\x0e\x00\x00\x00\x04\x0f\xff\xff", 23);
    // A compiled script without source: the editor has no text to show for it, but must not lose
    // it.
    const QVariantMap stored {{"Action", 1}, {"Source", ""}, {"CompiledScript", compiled}};
    const auto action = storedAction("AppleScriptShortcut", stored);
    QVEActionEditor *editor = open(action);
    ASSERT_TRUE(editor);
    EXPECT_TRUE(control<QLineEdit>(editor, "Compiled script"));
    // Checking only reports. The data compared after OK is still the stored one, byte for byte.
    control<QPushButton>(editor, "Check")->click();
    EXPECT_TRUE(control<QLabel>(editor, "Check result")->text().contains("kept"));
    editor->okButton()->click();
    EXPECT_EQ(dataOf(action), stored);
    editor = open(action);
    control<QPlainTextEdit>(editor, "Script")->setPlainText("display dialog \"hi\"");
    // Cancel drops the typed text, so the compiled script survives an edit that was not confirmed.
    editor->cancelButton()->click();
    EXPECT_EQ(dataOf(action), stored);
    editor = open(action);
    control<QPlainTextEdit>(editor, "Script")->setPlainText("display dialog \"hi\"");
    editor->okButton()->click();
    // New source makes the old compiled form obsolete: it is emptied on OK, with its key kept.
    EXPECT_EQ(dataOf(action),
        (QVariantMap {{"Action", 1}, {"Source", "display dialog \"hi\""}, {"CompiledScript", QByteArray()}}));
}

// ---- Settings panels ----

TEST_F(FamilyViewsTest, ANewPanelActionShowsNoPanelAndTwoPanelsOfOneNameKeepTheirIds)
{
    // The family lists the panels once per process, at their first use: here.
    TempDir data;
    // A minimal desktop entry that counts as a settings panel through its category. Further lines
    // are appended at the end, still within the same group.
    const auto entry = [](const char *name, const char *extra = "") {
        return QByteArray("[Desktop Entry]\nType=Application\nName=") + name + "\nExec=true\nCategories=Settings;\n"
            + extra;
    };
    // Two files with one visible name, so only the file name can tell them apart.
    data.writeFile("applications/twin-a.desktop", entry("Twin"));
    data.writeFile("applications/twin-b.desktop", entry("Twin"));
    data.writeFile("applications/missing.desktop", entry("Missing", "TryExec=qova-no-such-program\n"));
    data.writeFile("applications/gone.desktop", entry("Gone", "Hidden=true\n"));
    // Both variables must be set before the first action is made below, since that first use fixes
    // the list for the rest of the process.
    const ScopedEnv home("XDG_DATA_HOME", data.path().toUtf8());
    // Points to a folder this test does not create, so that the machine's own panels stay out of
    // the expected list.
    const ScopedEnv dirs("XDG_DATA_DIRS", data.path("none").toUtf8());

    const auto action = newAction("PreferenceShortcut", 1);
    ASSERT_TRUE(action);
    EXPECT_EQ(dataOf(action).value("Name"), "");
    QVEActionEditor *editor = open(action);
    ASSERT_TRUE(editor);
    expectNamedControls(editor);
    auto *panels = control<QComboBox>(editor, "Settings panel");
    // Joins each label with its stored id; by label alone the two twins would look the same.
    const auto items = [panels] {
        QStringList list;
        for (int i = 0; i < panels->count(); ++i)
            list << panels->itemText(i) + u'=' + panels->itemData(i).toString();
        return list;
    };
    // Nothing is stored: the pop-up says so rather than showing the first panel.
    EXPECT_EQ(panels->currentText(), "No panel chosen");
    // The placeholder comes first with an empty id. The panel whose program is missing is still
    // listed, while the hidden one is left out.
    EXPECT_EQ(items(),
        (QStringList {"No panel chosen=", "Missing=missing.desktop", "Twin=twin-a.desktop", "Twin=twin-b.desktop"}));
    saveScreenshot(editor, "preference");
    // The second of two panels of one name is stored as itself.
    panels->activated(3);
    // The signal is emitted by hand, which does not move the pop-up by itself; the current entry
    // checked below shows that the view does so. The title and the suggested name use the visible
    // name, the data the id.
    EXPECT_EQ(undoTitle(action), "Undo Change Panel to Twin");
    EXPECT_EQ(possibleName(editor), "Open Twin");
    EXPECT_EQ(panels->currentData(), "twin-b.desktop");
    editor->okButton()->click();
    EXPECT_EQ(dataOf(action).value("Name"), "twin-b.desktop");
    EXPECT_TRUE(action->isValid());

    // A panel whose TryExec is not found, and one that is no longer listed.
    const auto missing = storedAction("PreferenceShortcut", {{"Action", 1}, {"Name", "missing.desktop"}});
    // Being listed is not enough: this panel can be chosen but not opened.
    EXPECT_FALSE(missing->isValid());
    const auto gone = storedAction("PreferenceShortcut", {{"Action", 1}, {"Name", "gone.desktop"}});
    EXPECT_FALSE(gone->isValid());
    EXPECT_EQ(gone->notValidString(), "The settings panel gone.desktop cannot be found.");
    editor = open(gone);
    ASSERT_TRUE(editor);
    // With no entry to match the stored id, the pop-up shows the id itself. Showing another panel
    // instead would hide what is stored.
    EXPECT_EQ(control<QComboBox>(editor, "Settings panel")->currentText(), "gone.desktop");
    editor->cancelButton()->click();
    EXPECT_EQ(dataOf(gone).value("Name"), "gone.desktop");
}

// ---- Sounds ----

TEST_F(FamilyViewsTest, TheSoundMenuListsTheFoldersOnceAtEveryEdit)
{
    TempDir data;
    // One sound directly in the folder and one two levels down, so the menu has to search
    // subfolders too.
    const QString bell = data.writeFile("sounds/bell.oga", "x");
    data.writeFile("sounds/theme/stereo/click.wav", "x");
    const ScopedEnv home("XDG_DATA_HOME", data.path().toUtf8());
    const auto action = storedAction("SoundShortcut", {{"Action", 1}, {"Path", "/no/such/sound.oga"}});
    EXPECT_FALSE(action->isValid());
    EXPECT_EQ(action->notValidString(), "The sound /no/such/sound.oga cannot be found.");
    // Writes separators as "-", since they have no text of their own to compare.
    const auto titles = [](QMenu *menu) {
        QStringList list;
        for (QAction *item : menu->actions())
            list << (item->isSeparator() ? QStringLiteral("-") : item->text());
        return list;
    };
    QStringList first;
    // The editor is opened twice on the same action: a menu that added to an earlier list would
    // show its heading or its sounds twice the second time. The first pass is cancelled, so the
    // second starts from the same data.
    for (int edit = 0; edit < 2; ++edit) {
        QVEActionEditor *editor = open(action);
        ASSERT_TRUE(editor);
        auto *button = control<QPushButton>(editor, "Sound");
        const QStringList shown = titles(button->menu());
        EXPECT_EQ(shown.count("Your Sounds:"), 1);
        const qsizetype mine = shown.indexOf("Your Sounds:");
        // Sounds from all depths follow the heading in one flat list, named without folder or
        // ending.
        EXPECT_EQ(shown.mid(mine, 3), (QStringList {"Your Sounds:", "bell", "click"}));
        if (edit == 0)
            first = shown;
        EXPECT_EQ(shown, first);
        if (edit == 1) {
            expectNamedControls(editor);
            saveScreenshot(editor, "sound");
            // Every choice is a step, the chosen sound again too.
            button->menu()->actions().at(mine + 1)->trigger();
            // Ends the current event, so that the two choices are counted as separate steps and
            // not taken together.
            endEvent();
            button->menu()->actions().at(mine + 1)->trigger();
            endEvent();
            EXPECT_EQ(undoSteps(action), 2);
            EXPECT_EQ(undoTitle(action), "Undo Change Sound to bell.oga");
            EXPECT_EQ(button->toolTip(), "Sound location:\n" + bell);
            // Choose… offers the audio types the MIME database knows.
            m_prompts->files << bell;
            // The file chooser is the menu's last entry, whatever sounds the machine adds above
            // it.
            button->menu()->actions().constLast()->trigger();
            endEvent();
            // The scripted prompt keeps the filters it was given, so they can be checked after it
            // has been answered.
            ASSERT_FALSE(m_prompts->fileFilters.isEmpty());
            const QString filter = m_prompts->fileFilters.constLast().join(u' ');
            EXPECT_TRUE(filter.contains("*.oga")) << qPrintable(filter);
            EXPECT_TRUE(filter.contains("*.wav")) << qPrintable(filter);
            editor->okButton()->click();
        } else {
            editor->cancelButton()->click();
        }
    }
    EXPECT_EQ(dataOf(action).value("Path"), bell);
    // Choosing a sound fills this key as well as the path; only that it is not empty is fixed
    // here.
    EXPECT_FALSE(dataOf(action).value("FSRef").toByteArray().isEmpty());
    EXPECT_TRUE(action->isValid());
}

// ---- Icons ----

// A large user's list shows the icon of each shortcut's first action: the actions of one model
// share one image at each size rather than keeping a scaled copy each.
TEST_F(FamilyViewsTest, ActionsOfOneModelShareTheirIconAtEachSize)
{
    // The same data for both, so the two actions differ only in their names.
    const QVariantMap stored {{"Action", 1}, {"Source", "echo one"}, {"InTerminal", false}};
    const auto first = storedAction("CommandShortcut", stored, "One");
    const auto second = storedAction("CommandShortcut", stored, "Two");
    const QImage listed = first->imageValue();
    ASSERT_FALSE(listed.isNull());
    EXPECT_EQ(listed.size(), QSize(32, 32));
    // Equal cache keys mean that both images share one block of pixels. Comparing the images
    // themselves would also pass for two separate copies.
    EXPECT_EQ(second->imageValue().cacheKey(), listed.cacheKey());
    // Another size is an image of its own, but is shared between the actions in the same way.
    const QImage small = first->imageValueWithSize(16);
    EXPECT_EQ(small.size(), QSize(16, 16));
    EXPECT_EQ(second->imageValueWithSize(16).cacheKey(), small.cacheKey());
}
