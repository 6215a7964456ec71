/*
 * Drives the launcher editor windows as a user would, with key events, clicks and device reports,
 * and checks what ends up in the launcher's paramsDict(). The fixture installs a test host that
 * collects alerts and supplies answers, window services that create the real windows, and a USB
 * manager on a fake HID system. A test opens a window through the launchers manager, edits its
 * view, checks the undo steps, and ends with stopEditing() for OK or abortEditing() for Cancel.
 * Time completion and multi-key USB buttons are checked without a window.
 */
#include "ApplicationMenuButton.h"
#include "HidFixtures.h"
#include "KeyCode.h"
#include "KeyField.h"
#include "KeyRecorder.h"
#include "KeyText.h"
#include "LEAppView.h"
#include "LEDateView.h"
#include "LEKeyView.h"
#include "LEUSBView.h"
#include "LauncherEditorWindow.h"
#include "LauncherTestHost.h"
#include "QVELaunchersManager.h"
#include "QVEShortcutLists.h"
#include "QVEStrings.h"
#include "QVLauncher.h"
#include "QVUSBManager.h"
#include "TimeOfDayValidator.h"
#include "UndoManager.h"
#include "testing/FakeHidSystem.h"

#include "QVEEditingWindows.h"
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

using namespace qova;
using namespace qova::test;
using qova::hid::FakeHidSystem;

namespace {

// Bits of the X11 modifier state, handed to press() as the native modifiers of the event.
constexpr unsigned kX11Shift = 1u << 0;
constexpr unsigned kX11Control = 1u << 2;
constexpr unsigned kX11Alt = 1u << 3;

// Lets deleteLater() and the event loop's other posted work run.
void settle()
{
    // processEvents() may leave deferred deletes waiting when no event loop is running around it,
    // so they are sent explicitly first; the second call handles what the deletions and other
    // posted work leave behind.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// Sends the key straight to the field, so the window needs neither focus nor activation. The
// handler has run when this returns. The scan code is the evdev code plus 8, the state carries the
// modifiers.
void press(QWidget *field, int evdev, unsigned state, Qt::Key key = Qt::Key_unknown)
{
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, quint32(evdev + 8), 0, state);
    QApplication::sendEvent(field, &event);
}

// Window services that open the launcher editor on the test's USB manager and find the
// applications of the test's own folder.
class LauncherWindowServices : public TestWindowServices
{
public:
    std::shared_ptr<QVELauncherEditor> newLauncherEditor() override
    {
        auto window = LauncherEditorWindow::newEditor(usb);
        // Kept as a weak pointer: a strong one would hold each window alive and defeat the checks
        // that a closed window is really deleted.
        windows << window;
        return window;
    }
    QString applicationPathForName(const QString &name) override
    {
        const QString path = binFolder + u'/' + name;
        // An empty folder finds nothing; without that check the name would be looked up in the
        // root folder. With binFolder set to /tmp/bin, "other" gives /tmp/bin/other if that file
        // exists, else an empty string.
        return !binFolder.isEmpty() && QFile::exists(path) ? path : QString();
    }
    // Not owned. It has to be set before the first window is opened, since newLauncherEditor()
    // passes it on; the fixture points it at its own m_usb.
    QVUSBManager *usb = nullptr;
    QString binFolder;
    QList<std::weak_ptr<LauncherEditorWindow>> windows;
};

// Gives each test its own host, window services and fake USB system, plus two ways to open a
// window: newLauncher() for one never saved, storedLauncher() for one that comes from a file.
class LauncherEditor : public EditorCoreTest
{
protected:
    void SetUp() override
    {
        EditorCoreTest::SetUp();
        QVEEditingWindows::shared().setDontAnimate(true);
        m_testHost = std::make_shared<LauncherTestHost>();
        QVHostServices::install(m_testHost);
        m_services = std::make_shared<LauncherWindowServices>();
        m_services->usb = &m_usb;
        QVEWindowServices::install(m_services);
        // A fixed list replaces the shortcuts of the machine the tests run on, so that Ctrl+Alt+T
        // conflicts everywhere and Ctrl+Alt+K nowhere.
        KeyText::shared().setSystemHotkeyReader([] {
            // Ctrl+Alt+T, the desktop's terminal.
            return QList<SystemAccelerator> {{KeyFlag::kControl | KeyFlag::kOption, 0, VirtualKey::T}};
        });
    }
    void TearDown() override
    {
        for (const auto &weak : m_services->windows) {
            // A window may be gone already or have ended its editing in the test; just those still
            // open are cancelled, while the host and the services they use are still there.
            if (const auto window = weak.lock(); window && window->isEdited())
                window->abortEditing();
        }
        EditorCoreTest::TearDown();
        // The reader is set on a shared object that outlives the fixture, so it is taken out again
        // for later tests.
        KeyText::shared().setSystemHotkeyReader(nullptr);
    }

    // A new launcher of the type, its window open as the store opens it.
    std::pair<std::shared_ptr<QVLauncher>, std::shared_ptr<LauncherEditorWindow>> newLauncher(int type)
    {
        const auto launcher
            = QVELaunchersManager::sharedManager().newLauncherWithDict(QVLauncher::newDataForType(type));
        // The static cast holds because newLauncherEditor() above creates LauncherEditorWindow
        // objects. If no editor was opened the result is null, which the tests that assert the
        // window catch.
        return {launcher, std::static_pointer_cast<LauncherEditorWindow>(launcher->editor())};
    }
    std::pair<std::shared_ptr<QVLauncher>, std::shared_ptr<LauncherEditorWindow>> storedLauncher(
        int type, const QVariantMap &params)
    {
        // The default data supplies the type and the launcherID; the parameters are then replaced
        // as a whole, so keys missing from params are missing from the launcher too.
        QVariantMap data = QVLauncher::newDataForType(type);
        data.insert(QStringLiteral("launcherparams"), params);
        // As the file brings it: not new, no window yet.
        QVELaunchersManager::sharedManager().addLaunchers({data}, true);
        // Looked up by the ID in the data, and used unchecked on the next line: the manager must
        // have accepted the launcher.
        const auto launcher = QVELaunchersManager::sharedManager().launcherWithID(data.value("launcherID").toUInt());
        QVELaunchersManager::sharedManager().editLaunchersID({launcher->IDValue()});
        return {launcher, std::static_pointer_cast<LauncherEditorWindow>(launcher->editor())};
    }

    // Declared before m_usb, which is built from it: members are initialised in the order of their
    // declaration.
    std::shared_ptr<FakeHidSystem> m_hid = std::make_shared<FakeHidSystem>();
    QVUSBManager m_usb {m_hid};
    std::shared_ptr<LauncherTestHost> m_testHost;
    std::shared_ptr<LauncherWindowServices> m_services;
};

} // namespace

TEST_F(LauncherEditor, RecordsAHotKeyAndASecondKeyWithUndoAndWritesThemAtOK)
{
    auto [launcher, window] = newLauncher(QVLauncher::HotKey);
    ASSERT_TRUE(window);
    // The host counts the holds on the hot keys; an open hot-key window has one.
    EXPECT_EQ(m_testHost->holds, 1);
    LEKeyView *view = window->keyView();
    EXPECT_EQ(window->currentView(), view);
    UndoManager *undo = launcher->undoManager();

    press(view->keyField(), KEY_K, kX11Control | kX11Alt, Qt::Key_K);
    endEvent();
    // Control adds 0x40000 and Alt 0x80000, together the 0xC0000 used further down.
    EXPECT_EQ(view->keycode(), VirtualKey::K + 0x40000 + 0x80000);
    EXPECT_EQ(view->keyField()->text(), QStringLiteral("Ctrl+Alt+K"));
    EXPECT_EQ(undo->undoActionName(), QStringLiteral("Key Ctrl+Alt+K"));

    press(view->keyField(), KEY_J, 0, Qt::Key_J); // no modifier: told, nothing recorded
    EXPECT_EQ(m_testHost->alerts.value(0),
        QStringLiteral("This key cannot be used | A hot key needs a modifier key "
                       "(Shift, Ctrl, Alt or Super), unless it is a function key "
                       "or a keypad key."));
    // The refused J leaves the earlier combination in place.
    EXPECT_EQ(view->keycode(), VirtualKey::K + 0xC0000);

    // Control makes Escape recordable here, as the bare Escape is left to the window. The modifier
    // itself is not stored in a second key.
    press(view->secondKeyField(), KEY_ESC, kX11Control, Qt::Key_Escape); // recorded, bare
    endEvent();
    EXPECT_EQ(view->secondKeycode(), VirtualKey::Escape);
    press(view->secondKeyField(), KEY_BACKSPACE, 0, Qt::Key_Backspace);
    endEvent();
    // In the view -1 means that there is no second key.
    EXPECT_EQ(view->secondKeycode(), -1);
    EXPECT_EQ(undo->undoActionName(), QStringLiteral("Remove Second Key"));
    press(view->secondKeyField(), KEY_J, kX11Shift, Qt::Key_J);
    endEvent();
    EXPECT_EQ(view->secondKeycode(), VirtualKey::J);
    // Takes back just the last step, the recording of J. The state before it was the removed key,
    // so -1 returns and not Escape.
    ASSERT_TRUE(undo->undo());
    EXPECT_EQ(view->secondKeycode(), -1);
    EXPECT_TRUE(view->secondKeyField()->text().isEmpty());
    ASSERT_TRUE(undo->redo());
    EXPECT_EQ(view->secondKeyField()->text(), QStringLiteral("J"));

    // Run on release: no repeat. Repeat turned on shows a delay, and that is the one stored.
    view->repeatCheck()->click();
    endEvent();
    EXPECT_TRUE(view->repeatDelayField()->isEnabled());
    EXPECT_EQ(view->repeatDelayField()->text(), QStringLiteral("1"));
    // Choosing release switches the repeat off and disables it along with its delay, since a key
    // that runs on release cannot repeat.
    view->releasedOption()->click();
    endEvent();
    EXPECT_FALSE(view->repeatCheck()->isChecked());
    EXPECT_FALSE(view->repeatCheck()->isEnabled());
    EXPECT_FALSE(view->repeatDelayField()->isEnabled());
    // One undo restores the option and the repeat that was switched off with it, so both changes
    // belong to the same step.
    ASSERT_TRUE(undo->undo());
    EXPECT_TRUE(view->repeatCheck()->isChecked());
    EXPECT_TRUE(view->pressedOption()->isChecked());

    window->stopEditing();
    EXPECT_FALSE(window->isEdited());
    // OK gives the hold back, makes the launcher no longer new and detaches its window; the test's
    // own pointer is now what can still reach the window.
    EXPECT_EQ(m_testHost->holds, 0);
    EXPECT_FALSE(launcher->isNew());
    EXPECT_FALSE(launcher->editor());
    const QVariantMap params = launcher->paramsDict();
    EXPECT_EQ(params.value("launcherkeycode").toInt(), VirtualKey::K + 0xC0000);
    EXPECT_EQ(params.value("launcherkeysecondcode").toInt(), VirtualKey::J);
    EXPECT_FALSE(params.value("launcherkeyrelease").toBool());
    EXPECT_TRUE(params.value("launcherkeyrepeat").toBool());
    // The delay field was never edited; the value stored is the 1 that appeared when the repeat
    // was turned on.
    EXPECT_DOUBLE_EQ(params.value("launcherkeyrepeatdelay").toDouble(), 1.0);
    // The window's steps went with it.
    EXPECT_FALSE(undo->canUndo());
    // The guarded pointer turns null when the widget is destroyed. Once the test drops its
    // reference and the deferred work has run, a remaining owner would show here.
    const QPointer<QWidget> gone(window.get());
    window.reset();
    settle();
    EXPECT_TRUE(gone.isNull());
}

TEST_F(LauncherEditor, OKRefusesNoKeyAndAsksAboutDesktopShortcutsOfEitherKey)
{
    auto [launcher, window] = newLauncher(QVLauncher::HotKey);
    LEKeyView *view = window->keyView();
    // OK on a window without a key: it stays in editing and the host receives the first alert.
    window->stopEditing();
    EXPECT_TRUE(window->isEdited());
    EXPECT_EQ(
        m_testHost->alerts.value(0), QStringLiteral("The change cannot be made | Press a key combination first."));

    // Ctrl+Alt+T is the desktop's: "Edit" keeps the window, "OK" goes on.
    press(view->keyField(), KEY_T, kX11Control | kX11Alt, Qt::Key_T);
    // Answers are button indexes. In this question 0 is "Edit" and 1 is "OK".
    m_testHost->answers = {0};
    window->stopEditing();
    EXPECT_TRUE(window->isEdited());
    EXPECT_TRUE(window->isEdited());
    EXPECT_TRUE(m_testHost->alerts.value(1).startsWith("This combination is a shortcut of the desktop"));

    // The second key counts with the first key's modifiers: Ctrl+Alt+K then T is Ctrl+Alt+T too.
    press(view->keyField(), KEY_K, kX11Control | kX11Alt, Qt::Key_K);
    // T is stored bare, so the conflict shows up only when the Ctrl+Alt of the first key is put
    // together with it.
    press(view->secondKeyField(), KEY_T, 0, Qt::Key_T);
    m_testHost->answers = {0};
    window->stopEditing();
    EXPECT_TRUE(window->isEdited());
    // One alert for the missing key, one for T as the first key, one for T as the second key.
    EXPECT_EQ(m_testHost->alerts.size(), 3);
    m_testHost->answers = {1};
    window->stopEditing();
    EXPECT_FALSE(window->isEdited());
    EXPECT_EQ(launcher->paramsDict().value("launcherkeysecondcode").toInt(), VirtualKey::T);
}

// OK refuses a then-key without a first key, and an application launcher without an application,
// as it refuses a hot key without a key; Tab and Escape leave the then-key field.
TEST_F(LauncherEditor, OKRefusesAThenKeyAloneAndAnApplicationLauncherWithoutApplication)
{
    auto [launcher, window] = newLauncher(QVLauncher::HotKey);
    // A second key alone does not count as a combination, so OK gives the same message as for an
    // empty window.
    press(window->keyView()->secondKeyField(), KEY_T, 0, Qt::Key_T);
    window->stopEditing();
    EXPECT_TRUE(window->isEdited());
    EXPECT_EQ(m_testHost->alerts.value(0), "The change cannot be made | Press a key combination first.");
    // Both keys without modifiers must come back as ToWindow, otherwise the keyboard could not
    // leave the field or cancel the window.
    for (const auto &[key, qtKey] : {std::pair {KEY_TAB, Qt::Key_Tab}, std::pair {KEY_ESC, Qt::Key_Escape}}) {
        QKeyEvent event(QEvent::KeyPress, qtKey, Qt::NoModifier, quint32(key + 8), 0, 0);
        EXPECT_EQ(KeyRecorder::recordSecondKey(event).outcome, KeyRecorder::Outcome::ToWindow);
    }

    // With a key, Return (the window's default button) is OK. (In a name field it only takes the
    // name: the action window's tests rename with it.)
    press(window->keyView()->secondKeyField(), KEY_BACKSPACE, 0, Qt::Key_Backspace);
    press(window->keyView()->keyField(), KEY_K, kX11Control | kX11Alt, Qt::Key_K);
    // The focus is on an option button, which has no use for Return itself, so the key reaches the
    // window's default button.
    QTest::keyClick(window->keyView()->pressedOption(), Qt::Key_Return);
    EXPECT_FALSE(window->isEdited());
    // The flags share no bits with the key code, so joining them with | gives the same number as
    // the additions in the other tests.
    EXPECT_EQ(
        launcher->paramsDict().value("launcherkeycode").toInt(), VirtualKey::K | KeyFlag::kControl | KeyFlag::kOption);

    auto [app, appWindow] = newLauncher(QVLauncher::Application);
    appWindow->stopEditing();
    EXPECT_TRUE(appWindow->isEdited());
    // The alerts of both windows collect in one list; index 0 still holds the one about the
    // missing key.
    EXPECT_EQ(m_testHost->alerts.value(1), "The change cannot be made | Choose an application first.");
}

TEST_F(LauncherEditor, TheHotKeysStayOffWhileAnyHotKeyWindowIsOpen)
{
    auto [first, firstWindow] = newLauncher(QVLauncher::HotKey);
    auto [second, secondWindow] = storedLauncher(QVLauncher::HotKey, {{"launcherkeycode", VirtualKey::L + 0x40000}});
    auto [date, dateWindow] = newLauncher(QVLauncher::Date);
    EXPECT_EQ(m_testHost->holds, 2); // the date window records no keys
    const quint32 firstID = first->IDValue();
    firstWindow->abortEditing(); // Cancel of a new launcher deletes it
    // The launcher was never saved, so cancelling removes it from the manager, although the test
    // still holds a pointer to the object.
    EXPECT_FALSE(QVELaunchersManager::sharedManager().launcherWithID(firstID));
    EXPECT_EQ(m_testHost->holds, 1);
    secondWindow->close(); // the window manager's close is Cancel
    EXPECT_EQ(m_testHost->holds, 0);
    // In contrast to the new launcher, a stored one survives Cancel.
    EXPECT_TRUE(QVELaunchersManager::sharedManager().launcherWithID(second->IDValue()));
    dateWindow->abortEditing();
    // The date window took no hold, so closing it must not take the count below 0.
    EXPECT_EQ(m_testHost->holds, 0);
}

TEST_F(LauncherEditor, AnEqualLauncherReplacesANewOneSilentlyAndAnExistingOneOnlyWhenAsked)
{
    // Written out in full, so that it can equal what the window writes for a new launcher with
    // Ctrl+Alt+K and no repeat.
    const QVariantMap ctrlAltK {{"launcherkeycode", VirtualKey::K + 0xC0000}, {"launcherkeyrelease", false},
        {"launcherkeyrepeat", false}, {"launcherkeyrepeatdelay", 0.0}};
    auto [stored, storedWindow] = storedLauncher(QVLauncher::HotKey, ctrlAltK);
    // Cancel leaves the stored launcher in the manager, where the next one will meet it as its
    // equal.
    storedWindow->abortEditing();
    EXPECT_EQ(m_testHost->holds, 0);

    auto [fresh, freshWindow] = newLauncher(QVLauncher::HotKey);
    press(freshWindow->keyView()->keyField(), KEY_K, kX11Control | kX11Alt, Qt::Key_K);
    // The ID and a guarded pointer are taken first, because the strong pointers are dropped next.
    // From then on the test keeps nothing alive, and OK has to cope with its own launcher being
    // removed.
    const quint32 freshID = fresh->IDValue();
    const QPointer<QWidget> freshWidget(freshWindow.get());
    freshWindow.reset();
    fresh.reset();
    // OK on the new launcher: substituted without a question, and the window's last write comes
    // before the launcher and its window go.
    auto *freshRaw = static_cast<LauncherEditorWindow *>(freshWidget.data());
    freshRaw->stopEditing();
    // The window is still readable after stopEditing(), since its deletion is deferred until
    // settle(). An assertion is used because everything after it depends on the window having
    // closed.
    ASSERT_FALSE(freshRaw->isEdited());
    EXPECT_TRUE(m_testHost->alerts.isEmpty());
    EXPECT_FALSE(QVELaunchersManager::sharedManager().launcherWithID(freshID));
    // The equal launcher stored earlier is the one that remains.
    EXPECT_EQ(QVELaunchersManager::sharedManager().allLaunchersArray().size(), 1u);
    EXPECT_EQ(m_testHost->holds, 0);
    settle();
    EXPECT_TRUE(freshWidget.isNull());

    // An existing launcher made equal asks: "Edit" keeps it, "Replace" substitutes.
    auto [other, otherWindow] = storedLauncher(QVLauncher::HotKey, {{"launcherkeycode", VirtualKey::L + 0xC0000}});
    press(otherWindow->keyView()->keyField(), KEY_K, kX11Control | kX11Alt, Qt::Key_K);
    // The order differs from the question about desktop shortcuts: here 1 is "Edit" and 0 is
    // "Replace".
    m_testHost->answers = {1};
    otherWindow->stopEditing();
    EXPECT_TRUE(otherWindow->isEdited());
    EXPECT_TRUE(otherWindow->isEdited());
    // Index 0 is the first alert of the whole test, which confirms again that the new launcher was
    // replaced without one.
    EXPECT_TRUE(m_testHost->alerts.value(0).startsWith("An identical launcher exists"));
    m_testHost->answers = {0};
    const quint32 otherID = other->IDValue();
    otherWindow->stopEditing();
    EXPECT_FALSE(otherWindow->isEdited());
    // The edited launcher goes, and the one that already had these values stays.
    EXPECT_FALSE(QVELaunchersManager::sharedManager().launcherWithID(otherID));
    EXPECT_TRUE(QVELaunchersManager::sharedManager().launcherWithID(stored->IDValue()));
}

TEST(TimeOfDay, PartlyTypedTimesAreCompletedAndOthersRefused)
{
    // Missing minutes and seconds are filled with 00 and the typed digits are kept, so "9" becomes
    // 9:00:00 and "09:05" keeps its leading zero. An hour of 24, a minute of 60, letters, a fourth
    // part or no text at all give an empty string.
    const struct
    {
        const char *typed;
        const char *completed;
    } cases[] = {
        {"9", "9:00:00"},
        {"9:30", "9:30:00"},
        {"23:59:59", "23:59:59"},
        {"09:05", "09:05:00"},
        {"24", ""},
        {"9:60", ""},
        {"ab", ""},
        {"", ""},
        {"1:2:3:4", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(TimeOfDayValidator::completed(QString::fromLatin1(c.typed)), QString::fromLatin1(c.completed));
    }
    TimeOfDayValidator validator;
    // validate() takes its text and position by reference, so both have to be variables.
    QString letters = QStringLiteral("9a");
    int pos = 0;
    EXPECT_EQ(validator.validate(letters, pos), QValidator::Invalid);
    QString hours = QStringLiteral("9");
    // A lone hour is Intermediate and not Invalid: the field must let it stand while the user goes
    // on typing.
    EXPECT_EQ(validator.validate(hours, pos), QValidator::Intermediate);
}

TEST_F(LauncherEditor, DateViewKeepsItsDaysPerTypeAndCompletesTheTime)
{
    // Type 1 runs on weekdays; the days 1 and 3 are the indexes of the checked boxes. The boxes
    // for days of the month stay disabled with this type.
    auto [launcher, window] = storedLauncher(QVLauncher::Date,
        {{"launcherdatetype", 1}, {"launcherdatetime", "12:00:00"}, {"launcherdatedays", QVariantList {1, 3}},
            {"launcherdatewarnover", 2}});
    LEDateView *view = window->dateView();
    EXPECT_TRUE(view->weekdayCheck(1)->isChecked());
    EXPECT_TRUE(view->weekdayCheck(3)->isChecked());
    EXPECT_FALSE(view->weekdayCheck(0)->isChecked());
    EXPECT_FALSE(view->monthDayCheck(1)->isEnabled());

    // Changing the type clears all seven weekdays as well as disabling them.
    view->typeOption(0)->click();
    endEvent();
    for (int day = 0; day < 7; ++day) {
        EXPECT_FALSE(view->weekdayCheck(day)->isChecked());
        EXPECT_FALSE(view->weekdayCheck(day)->isEnabled());
    }
    ASSERT_TRUE(launcher->undoManager()->undo());
    EXPECT_TRUE(view->typeOption(1)->isChecked());
    EXPECT_TRUE(view->weekdayCheck(1)->isEnabled());
    // The undo step holds the type and not the days, so the boxes come back enabled but empty.
    EXPECT_FALSE(view->weekdayCheck(1)->isChecked()); // not restored

    // The text is set without leaving the field, so it is OK that has to complete 9:30 to 9:30:00.
    view->timeField()->setText(QStringLiteral("9:30"));
    window->stopEditing();
    EXPECT_FALSE(window->isEdited());
    const QVariantMap params = launcher->paramsDict();
    EXPECT_EQ(params.value("launcherdatetime").toString(), QStringLiteral("9:30:00"));
    EXPECT_EQ(params.value("launcherdatetype").toInt(), 1);
    // Empty because the change of type cleared the days and undo left them so; the stored 1 and 3
    // are gone.
    EXPECT_EQ(params.value("launcherdatedays").toList(), QVariantList());
    // Never touched in the window, this value has to pass through unchanged.
    EXPECT_EQ(params.value("launcherdatewarnover").toInt(), 2);
}

TEST_F(LauncherEditor, AppViewListsEachApplicationOnceAndStoresItsExecutablesName)
{
    // A desktop entry that names one of three executables of the test's folder.
    const QString bin = m_temp.path("bin");
    QDir().mkpath(bin);
    // Each program stands for one case: "standin" has a desktop entry, "other" is running and
    // recent, "third" is recent alone.
    for (const char *name : {"standin", "other", "third"}) {
        QFile program(bin + u'/' + QLatin1String(name));
        ASSERT_TRUE(program.open(QIODevice::WriteOnly));
        program.write("#!/bin/sh\n");
        program.close();
        // The files are made executable, as real programs are.
        program.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const QString applications = m_temp.path("data/applications");
    QDir().mkpath(applications);
    QFile entry(applications + "/standin.desktop");
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    // The Exec line carries the field code %F after the path; the entry must still be matched with
    // the program bin/standin.
    entry.write(("[Desktop Entry]\nType=Application\nName=Stand-in Editor\nExec=" + bin + "/standin %F\n").toUtf8());
    entry.close();
    // Desktop entries are looked up in the applications folder below these paths. The second one
    // points to a folder that is not created, which keeps the entries of the machine out of the
    // lists.
    ScopedEnv dataHome("XDG_DATA_HOME", m_temp.path("data").toUtf8());
    ScopedEnv dataDirs("XDG_DATA_DIRS", m_temp.path("nothing").toUtf8());
    m_services->binFolder = bin;
    m_testHost->running = {bin + "/standin", bin + "/other"};
    m_testHost->recent = {bin + "/other", bin + "/third"};

    auto [launcher, window] = storedLauncher(
        QVLauncher::Application, {{"launcherapplicationapp", "Missing"}, {"launcherapplicationtype", 2}});
    LEAppView *view = window->appView();
    EXPECT_EQ(view->applicationButton()->applicationTitle(), QStringLiteral("Missing"));
    // A program with a desktop entry is listed by the entry's Name, one without by its file name.
    // "other" is running and recent, so it is listed here and left out of the recent ones.
    EXPECT_EQ(view->applicationButton()->launchedTitles(), (QStringList {"Stand-in Editor", "other"}));
    EXPECT_EQ(view->applicationButton()->recentTitles(), QStringList {"third"});

    view->modifyApplicationFromMenu(bin + "/standin");
    endEvent();
    // The launcher stores the executable's name, while the button and the undo step show the title
    // from the desktop entry.
    EXPECT_EQ(view->application(), QStringLiteral("standin"));
    EXPECT_EQ(view->applicationButton()->applicationTitle(), QStringLiteral("Stand-in Editor"));
    EXPECT_EQ(launcher->undoManager()->undoActionName(), QStringLiteral("Application Stand-in Editor"));
    // Shown as the chosen one, it is no longer listed as running.
    EXPECT_EQ(view->applicationButton()->launchedTitles(), QStringList {"other"});

    // The chooser starts at the shown application; choosing its desktop entry again changes
    // nothing and leaves no step.
    m_testHost->chosen = applications + "/standin.desktop";
    // The steps are cleared first, so that canUndo() speaks for the next choice alone.
    launcher->undoManager()->removeAllActions();
    view->modifyAppApplication();
    EXPECT_EQ(m_testHost->chooserStarts, QStringList {bin + "/standin"});
    EXPECT_FALSE(launcher->undoManager()->canUndo());
    // A program without a desktop entry can be chosen by its path, and its file name is stored.
    m_testHost->chosen = bin + "/third";
    view->modifyAppApplication();
    EXPECT_EQ(view->application(), QStringLiteral("third"));

    window->stopEditing();
    EXPECT_FALSE(window->isEdited());
    EXPECT_EQ(launcher->paramsDict().value("launcherapplicationapp").toString(), QStringLiteral("third"));
    EXPECT_EQ(launcher->paramsDict().value("launcherapplicationtype").toInt(), 2);

    // One that is not installed is written back as it was stored.
    auto [missing, missingWindow]
        = storedLauncher(QVLauncher::Application, {{"launcherapplicationapp", "Gone"}, {"launcherapplicationtype", 0}});
    // Neither the title nor the path of "Gone" can be found, but a name is present, so OK accepts
    // it and does not ask for an application.
    missingWindow->stopEditing();
    EXPECT_FALSE(missingWindow->isEdited());
    EXPECT_EQ(missing->paramsDict().value("launcherapplicationapp").toString(), QStringLiteral("Gone"));
}

TEST(USBButtons, MultiKeyDevicesStoreEachKeyOfAnElementApart)
{
    hid::HidElement element;
    element.cookie = 5;
    element.usage = 3;
    element.usagePage = 0xFF00;
    hid::HidDevice bank;
    bank.info.vendorID = 1523;
    bank.info.productID = 774;
    // The value is read as a bit mask whose highest set bit picks the key. The expected numbers
    // fit cookie * 8 + index and usage * 8 + index: 4 and 7 both have bit 2 as the highest, giving
    // 5 * 8 + 2 = 42 and 3 * 8 + 2 = 26. With 128 the index is 7, giving 47 and 31.
    const struct
    {
        int value;
        int cookie;
        int usage;
    } cases[] = {{1, 40, 24}, {2, 41, 25}, {3, 41, 25}, {4, 42, 26}, {7, 42, 26}, {128, 47, 31}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(LEUSBView::buttonCookieAndUsage(element, bank, c.value), std::make_pair(c.cookie, c.usage));
    }
    // The top bit of 32 has to work too, so the mask is passed unsigned.
    EXPECT_EQ(QVUSBManager::multiKeyIndex(0x80000000u), 31);
    hid::HidDevice mouse;
    mouse.info.vendorID = 0x46d;
    // Another device keeps the element's own cookie and usage, whatever the value is.
    EXPECT_EQ(LEUSBView::buttonCookieAndUsage(element, mouse, 4), std::make_pair(5, 3));
    // Equal names are told apart by trailing spaces, one more for each repetition, so no two
    // entries of the list have the same text.
    EXPECT_EQ(LEUSBView::deviceTitles({QVariantMap {{"productname", "Pad"}}, QVariantMap {{"productname", "Pad"}},
                  QVariantMap {{"productname", "Pad"}}}),
        (QStringList {"Pad", "Pad ", "Pad  "}));
}

TEST_F(LauncherEditor, UsbViewCapturesTheButtonOrWheelUsedWhileTheWindowIsActive)
{
    // The first two devices share vendor and name and differ in the product ID, so choosing the
    // right one cannot rest on the name. The third is listed but refuses to open.
    m_hid->addDevice({0x1111, 1, "Pad", descriptorFixture("wheel-mouse"), "hidraw0"});
    m_hid->addDevice({0x1111, 2, "Pad", descriptorFixture("wheel-mouse"), "hidraw1"});
    m_hid->addDevice({0x1234, 1, "Locked", descriptorFixture("wheel-mouse"), "hidraw2"});
    m_hid->refuseOpen("hidraw2", "cannot open hidraw2: Permission denied");
    const auto parsed = hid::HidDescriptor::parse(descriptorFixture("wheel-mouse"));
    ASSERT_TRUE(parsed);
    // Read from the same descriptor the devices use, so the test does not depend on how the parser
    // numbers its elements.
    quint32 wheelCookie = 0;
    for (const hid::HidElement &element : parsed->elements()) {
        if (element.usagePage == hid::Page::kGenericDesktop && element.usage == hid::Usage::kWheel)
            wheelCookie = element.cookie;
    }

    auto [launcher, window] = newLauncher(QVLauncher::USBDevice);
    // Devices are listened to while the window is active, so a report sent earlier could be
    // missed.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    LEUSBView *view = window->usbView();
    QComboBox *devices = view->deviceButton();
    // Three devices after a first entry at index 0 that is no device; the device numbers in the
    // list therefore start at 1.
    ASSERT_EQ(devices->count(), 4);
    EXPECT_EQ(devices->itemText(1), QStringLiteral("Pad"));
    EXPECT_EQ(devices->itemText(2), QStringLiteral("Pad "));
    window->stopEditing();
    EXPECT_TRUE(window->isEdited());
    EXPECT_TRUE(m_testHost->alerts.value(0).endsWith("Press a button or turn a wheel of the device first."));

    // The second "Pad": chosen once, then listened to while the window is active.
    devices->setCurrentIndex(2);
    // setCurrentIndex() does not emit activated(), which Qt keeps for choices made by the user, so
    // the signal is sent by hand.
    Q_EMIT devices->activated(2);
    // The device can be chosen once; afterwards the list is locked and the node is open.
    EXPECT_FALSE(devices->isEnabled());
    EXPECT_TRUE(m_hid->isOpen("hidraw1"));
    // The first byte holds the buttons as bits and the last the wheel. 0x02 sets the second bit,
    // which is button 2, so the usage is 2.
    m_hid->sendReport("hidraw1", bytes({0x02, 0, 0, 0})); // button 2 pressed
    m_hid->sendReport("hidraw1", bytes({0x00, 0, 0, 0})); // released: ignored
    endEvent();
    EXPECT_EQ(view->elementType(), 0);
    EXPECT_EQ(view->usage(), 2);
    EXPECT_TRUE(view->pressedOption()->isChecked());
    EXPECT_DOUBLE_EQ(view->repeatDelay(), 1.0);
    EXPECT_EQ(view->buttonOptions()->isVisibleTo(window.get()), true);

    // A wheel step after it: the wheel's options with the increment 10; undo brings the button
    // back with the options it had.
    view->releasedOption()->click();
    endEvent();
    // A single wheel step, 0x01 in the last byte, replaces the captured button.
    m_hid->sendReport("hidraw1", bytes({0, 0, 0, 0x01}));
    endEvent();
    EXPECT_EQ(view->elementType(), 1);
    EXPECT_EQ(view->cookie(), int(wheelCookie));
    EXPECT_EQ(view->wheelIncrement(), 10);
    EXPECT_TRUE(view->wheelOptions()->isVisibleTo(window.get()));
    // The capture of the wheel is one step: undoing it restores the element together with the
    // release option chosen for it.
    ASSERT_TRUE(launcher->undoManager()->undo());
    EXPECT_EQ(view->elementType(), 0);
    EXPECT_EQ(view->usage(), 2);
    EXPECT_TRUE(view->releasedOption()->isChecked());

    // Repeat turned on and the delay never edited: the delay shown is the one stored.
    view->pressedOption()->click();
    // The repeat belongs to the pressed option, which is why that one is chosen again first.
    view->repeatCheck()->click();
    endEvent();
    EXPECT_EQ(view->repeatDelayField()->text(), QStringLiteral("1"));
    view->modifierCheck(KeyFlag::kShift)->click();
    window->stopEditing();
    EXPECT_FALSE(window->isEdited());
    const QVariantMap params = launcher->paramsDict();
    EXPECT_EQ(params.value("launcherusbvendorid").toInt(), 0x1111);
    // Product 2 confirms that the second "Pad" was stored, not the first with the same vendor and
    // name.
    EXPECT_EQ(params.value("launcherusbproductid").toInt(), 2);
    EXPECT_EQ(params.value("launcherusbtype").toInt(), 0);
    EXPECT_EQ(params.value("launcherusbmodifiers").toInt(), KeyFlag::kShift);
    const QVariantMap options = params.value("launcherusbparamsdict").toMap();
    EXPECT_EQ(options.value("launcherusbbuttonusage").toInt(), 2);
    EXPECT_TRUE(options.value("launcherusbbuttonrepeat").toBool());
    EXPECT_DOUBLE_EQ(options.value("launcherusbbuttonrepeatdelay").toDouble(), 1.0);
    settle();
    // The node is closed once editing has ended, even though the test still holds a pointer to the
    // window.
    EXPECT_FALSE(m_hid->isOpen("hidraw1"));

    // A device whose node cannot be opened says so in the view.
    auto [locked, lockedWindow] = newLauncher(QVLauncher::USBDevice);
    ASSERT_TRUE(QTest::qWaitForWindowActive(lockedWindow.get()));
    // Entry 3 is the device whose open was refused above; the reason given by the system has to
    // reach the text in the view.
    Q_EMIT lockedWindow->usbView()->deviceButton()->activated(3);
    EXPECT_TRUE(lockedWindow->usbView()->problemField()->isVisibleTo(lockedWindow.get()));
    EXPECT_TRUE(lockedWindow->usbView()->problemField()->text().contains("Permission denied"));
    lockedWindow->abortEditing();

    // Unplugged: the stored device shows as disconnected, and the options can still be saved.
    m_hid->removeDevice("hidraw1");
    // The launcher is saved by now, so its window is opened again through the manager. Another
    // "Pad" is still plugged in, but with product ID 1, and must not be taken for the missing one.
    QVELaunchersManager::sharedManager().editLaunchersID({launcher->IDValue()});
    auto again = std::static_pointer_cast<LauncherEditorWindow>(launcher->editor());
    ASSERT_TRUE(again);
    QComboBox *disconnected = again->usbView()->deviceButton();
    EXPECT_EQ(disconnected->currentText(), QStringLiteral("Pad (disconnected)"));
    EXPECT_FALSE(disconnected->isEnabled());
    again->usbView()->modifierCheck(KeyFlag::kControl)->click();
    again->stopEditing();
    EXPECT_FALSE(again->isEdited());
    // The Shift saved before is loaded again and Control is added to it; the device's identity is
    // kept although the device is absent.
    EXPECT_EQ(launcher->paramsDict().value("launcherusbmodifiers").toInt(), KeyFlag::kShift | KeyFlag::kControl);
    EXPECT_EQ(launcher->paramsDict().value("launcherusbproductid").toInt(), 2);
}

TEST_F(LauncherEditor, ParametersOfTheWrongTypesOpenAsEmptyValuesAndNothingBreaks)
{
    // As a damaged or foreign file may bring them: texts, lists and maps where numbers belong.
    const QVariantList garbage {QStringLiteral("x"), QVariantList {1, 2}, QVariantMap {{"a", 1}}};
    // The parameters each kind of launcher reads. All of one launcher's parameters get the same
    // bad value, once for each of the three values, which makes twelve windows.
    const QList<std::pair<int, QStringList>> keys {
        {QVLauncher::HotKey,
            {"launcherkeycode", "launcherkeyrelease", "launcherkeyrepeat", "launcherkeyrepeatdelay",
                "launcherkeysecondcode"}},
        {QVLauncher::Date, {"launcherdatetype", "launcherdatetime", "launcherdatedays", "launcherdatewarnover"}},
        {QVLauncher::Application, {"launcherapplicationapp", "launcherapplicationtype"}},
        {QVLauncher::USBDevice,
            {"launcherusbvendorid", "launcherusbproductid", "launcherusbproductname", "launcherusbtype",
                "launcherusbcookie", "launcherusbmodifiers", "launcherusbparamsdict"}},
    };
    for (const QVariant &bad : garbage) {
        for (const auto &[type, names] : keys) {
            SCOPED_TRACE(type);
            QVariantMap params;
            for (const QString &name : names)
                params.insert(name, bad);
            auto [launcher, window] = storedLauncher(type, params);
            ASSERT_TRUE(window);
            EXPECT_TRUE(window->isEdited());
            window->stopEditing(); // refused or written: either way the window answers
            // If OK was refused the window is still open, so it is cancelled; the hold of a
            // hot-key window has to be released on either path.
            if (window->isEdited())
                window->abortEditing();
            EXPECT_FALSE(window->isEdited());
            EXPECT_EQ(m_testHost->holds, 0);
        }
    }
}

// The texts the windows show: counts in their singular and plural forms, titles without a
// dangling colon or doubled spaces, and "&" read as written wherever a text is not a mnemonic.
TEST_F(LauncherEditor, CountsTitlesAndAmpersandsReadAsTheyAreWritten)
{
    struct Count
    {
        qint64 stored;
        const char *shown;
    };
    // 0 is how a single run is stored.
    for (const Count &c : {Count {-1, "until stopped"}, Count {0, "1 time"}, Count {1, "1 time"}, Count {2, "2 times"},
             Count {12, "12 times"}}) {
        // Any negative special value apart, 0 and 1 read the same; the plural starts at 2.
        EXPECT_EQ(QVEActionRefList::repeatText({{"runrepeatnum", c.stored}}), QString::fromUtf8(c.shown)) << c.stored;
    }

    struct Title
    {
        const char *name;
        const char *title;
    };
    // A blank name drops the colon along with the placeholder, outer spaces are trimmed and inner
    // runs are reduced to one. The ampersand stays single, as a window title knows no mnemonics.
    for (const Title &t :
        {Title {"", "Launcher"}, Title {"   ", "Launcher"}, Title {" (pressed)", "Launcher: (pressed)"},
            Title {"F1  (pressed)", "Launcher: F1 (pressed)"}, Title {"Mail & News", "Launcher: Mail & News"}}) {
        EXPECT_EQ(QVEEditingFrame::titleForName(
                      QStringLiteral("TitreLanceur"), QStringLiteral("Launcher: %1"), QString::fromUtf8(t.name)),
            QString::fromUtf8(t.title))
            << t.name;
    }

    // A button or menu item given a text as written shows it whole and takes no mnemonic from it.
    for (const char *text : {"Save & Quit", "Revert & Quit", "Tom && Jerry", "R&D", "Plain"}) {
        const QString written = QString::fromUtf8(text);
        QAction item(QVEStrings::asWritten(written));
        // iconText() is derived from the item's text with the mnemonic marks removed. Given raw,
        // "R&D" would come out as "RD" and claim Alt+D; "Tom && Jerry" must keep both of its
        // ampersands.
        EXPECT_EQ(item.iconText(), written) << text;
        EXPECT_TRUE(QKeySequence::mnemonic(item.text()).isEmpty()) << text;
    }

    // A new hot-key launcher has no key yet: its window's title names the kind alone.
    auto [launcher, window] = newLauncher(QVLauncher::HotKey);
    // The missing key must leave neither a doubled space nor a colon at the end.
    EXPECT_FALSE(window->windowTitle().contains(QStringLiteral("  "))) << qPrintable(window->windowTitle());
    EXPECT_FALSE(window->windowTitle().trimmed().endsWith(u':')) << qPrintable(window->windowTitle());
}

// Each launcher window opens with the keyboard in its first field, never on Help (the USB window
// with no device has none enabled), and that USB window says why its options are empty.
TEST_F(LauncherEditor, WindowsStartInTheirFirstFieldAndAnEmptyUsbViewSaysWhy)
{
    for (const int type :
        {int(QVLauncher::HotKey), int(QVLauncher::Date), int(QVLauncher::Application), int(QVLauncher::USBDevice)}) {
        auto [launcher, window] = newLauncher(type);
        ASSERT_NE(window, nullptr) << type;
        // The window has to be active before its focus is examined, and each type is opened and
        // closed in turn so that no other launcher window competes for it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get())) << type;
        // Gives the child that holds the focus inside this window, or null if none does, hence the
        // assertion before it is used.
        QWidget *focus = window->focusWidget();
        ASSERT_NE(focus, nullptr) << type;
        EXPECT_NE(focus, window->helpButton()) << type;
        EXPECT_TRUE(focus->isVisibleTo(window.get())) << type << qPrintable(focus->accessibleName());
        // This test adds no device to the fake system, so the USB view has nothing to offer and
        // shows its note instead.
        if (type == QVLauncher::USBDevice) {
            QLabel *note = window->usbView()->emptyNote();
            EXPECT_TRUE(note->isVisibleTo(window.get()));
            EXPECT_TRUE(note->text().startsWith(QStringLiteral("No USB device"))) << qPrintable(note->text());
        }
        // Cancels the new launcher and lets its window be deleted before the next type is opened.
        window->abortEditing();
        settle();
    }
}
