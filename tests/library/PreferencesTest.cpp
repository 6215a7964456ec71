// The preferences window through its widgets: what it shows of the file, what OK writes (keys it
// does not own kept), applies and tells the engine, Cancel, a file that cannot be written, and
// picking the palette location with the pointer.
#include "QVEPreferencesEditor.h"
#include "QVEPreferencesFile.h"
#include "ScreenPointPicker.h"
#include "support/TempDir.h"

#include <DistributedNotificationCenter.h>
#include <PropertyList.h>
#include <QVAction.h>
#include <QVEEditorHost.h>
#include <QVERunParamsEditor.h>
#include <QVObjectFiles.h>
#include <QVScreenPoint.h>
#include <QVShortcut.h>
#include <UserDefaults.h>
#include <testing/FakeHeldKeysReader.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>
#include <unistd.h>

using namespace qova::test;

namespace {

// The commands the window posts, as an engine on the bus would receive them.
class Commands
{
public:
    // Uses a bus connection of its own, named prefsrecorder, so the window's commands reach it
    // through the session bus. The sender is this same process, hence its own user id is the one
    // accepted.
    Commands()
        : m_connection(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("prefsrecorder")))
        , m_center(m_connection)
    {
        m_center.setAcceptedUnixUser(geteuid());
        m_center.addObserver(QStringLiteral("QVEditorNotification"), [this](const QString &, const QVariantMap &info) {
            // Both lists grow together, so the same index in words and params means the same
            // command. A command without param0 adds an invalid QVariant and keeps them in step.
            words << info.value(QStringLiteral("action")).toString();
            params << info.value(QStringLiteral("param0"));
        });
    }
    // Frees the name, so the next Commands gets a new connection instead of this one.
    ~Commands() { QDBusConnection::disconnectFromBus(QStringLiteral("prefsrecorder")); }
    QStringList words;
    QVariantList params;

private:
    // Must stay above m_center, which is constructed from it.
    QDBusConnection m_connection;
    qova::DistributedNotificationCenter m_center;
};

// Gives each test its own preferences file, configuration folders and alert recorder. The file
// object, host services and modal runner are shared by the process, so SetUp points them at this
// test's objects and TearDown lets go of them again.
class PreferencesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_file = m_temp.path("prefs/Preferences.plist");
        QDir().mkpath(m_temp.path("prefs"));
        m_defaults = std::make_unique<ScopedEnv>("XDG_CONFIG_HOME", m_temp.path("config").toUtf8());
        m_dirs = std::make_unique<ScopedEnv>("XDG_CONFIG_DIRS", m_temp.path("system").toUtf8());
        QVEPreferencesFile::shared().setPath(m_file);
        QVHostServices::install(m_host);
    }
    void TearDown() override
    {
        QVHostServices::install(nullptr);
        // The runner left by run() refers to variables that are gone by now, so it must not stay
        // installed.
        QVEModalPanel::setRunner(nullptr);
        QVEPreferencesFile::shared().setPath({});
    }
    // Writes the file directly and then reloads the shared object, which would otherwise not have
    // been told of the new contents.
    void writeFile(const QVariantMap &values)
    {
        ASSERT_TRUE(qova::PropertyList::writeFile(m_file, values));
        QVEPreferencesFile::shared().reload();
    }
    // Reads from the disk and not through QVEPreferencesFile, so a test sees what was really
    // stored.
    QVariantMap readFile() const
    {
        bool ok = false;
        const QVariantMap values = qova::PropertyList::readDictionaryFile(m_file, &ok);
        EXPECT_TRUE(ok);
        return values;
    }
    // Opens the window, lets `script` work its controls, and answers what the modal loop ended with.
    int run(QVEPreferencesEditor &editor, const std::function<void()> &script)
    {
        // Neither Accepted (1) nor Rejected (0), so a window that never reached its modal loop is
        // noticed.
        int result = -1;
        // Takes the place of the dialog's blocking loop: the script clicks the controls, and the
        // result is read once it returns. The lambda refers to this call's variables, so it is of
        // use only until run() returns; the next run() replaces it.
        QVEModalPanel::setRunner([&](QDialog *dialog) {
            script();
            result = dialog->result();
            return result;
        });
        editor.editPreferences();
        return result;
    }

    // Keeps the real editor's services except for the alert, which would wait for a user. An alert
    // is recorded as title and message, and the button set in answer is returned at once.
    struct Host : QVEEditorHost
    {
        int runAlertPanel(
            const QString &title, const QString &message, const QString &, const QString &, const QString &) override
        {
            alerts << title + " | " + message;
            return answer;
        }
        QStringList alerts;
        int answer = AlertFirstButton;
    };
    TempDir m_temp;
    QString m_file;
    std::unique_ptr<ScopedEnv> m_defaults;
    std::unique_ptr<ScopedEnv> m_dirs;
    // Shared with the installed host services, so a test can read the alerts and change the answer
    // while the window is using it.
    std::shared_ptr<Host> m_host = std::make_shared<Host>();
};

// OK with no change rewrites the whole file: keys the window does not own are kept, a slider
// whose key is missing stores its lowest value, and the three commands go out.
TEST_F(PreferencesTest, OkWritesEveryKeyKeepsOthersAndTellsTheEngine)
{
    writeFile({{"GEDeactivateKeyCombo", true}, {"GEHotkeyConflict", false}, {"SomeoneElses", "kept"},
        {"GECheckUpdate", true}, {"PAPaletteLocation", "{10.7, 20.2}"}, {"PAPaletteItemsInWidth", 4},
        {"PAPaletteDeactivatedDelay", 1.5}, {"MEMenuInBar", true}, {"MEMenuNameInBar", true}});
    // Made before the window opens, because a command sent on the bus earlier than this observer
    // would be missed.
    Commands commands;
    QVEPreferencesEditor editor;
    const int result = run(editor, [&] {
        // The stored place is {10.7, 20.2}. The fields show whole numbers with the fraction
        // dropped, and OK stores what they show, so the file ends with {10, 20}.
        EXPECT_EQ(editor.xField()->text(), "10");
        EXPECT_EQ(editor.yField()->text(), "20");
        EXPECT_EQ(editor.slider("PAPaletteItemsInWidth")->value(), 4);
        // This key is not in the file, so the slider stands at its minimum, and that minimum is
        // what OK stores.
        EXPECT_EQ(editor.slider("PAPaletteItemsFontSize")->value(), editor.slider("PAPaletteItemsFontSize")->minimum());
        EXPECT_TRUE(editor.check("MEMenuNameInBar")->isEnabled());
        EXPECT_EQ(editor.selectedIndex(), 0);
        editor.okButton()->click();
    });
    EXPECT_EQ(result, QDialog::Accepted);
    const QVariantMap file = readFile();
    EXPECT_EQ(file.value("SomeoneElses").toString(), "kept");
    EXPECT_TRUE(file.value("GEDeactivateKeyCombo").toBool());
    // The stored value is false, and a missing key would read as false too, so the key's presence
    // is what gets checked.
    EXPECT_TRUE(file.contains("GEHotkeyConflict"));
    EXPECT_EQ(file.value("PAPaletteLocation").toString(), "{10, 20}");
    EXPECT_EQ(file.value("PAPaletteItemsFontSize").toInt(), editor.slider("PAPaletteItemsFontSize")->minimum());
    // None of these keys was in the file at the start. Finding them afterwards shows that OK
    // writes the window's whole set and not just what changed.
    for (const char *key : {"GEAllUsers", "GEReportEachItem", "GEDaysSaveReport", "GEDontAnimateWindow",
             "ACSuggestNameNew", "ACSuggestNameModified", "SCRunParameters", "SCActionsRunParameters",
             "SCActionsResultParameters", "CopyActions", "MEMenuImageInBar", "MEMenuShowImage", "MEMenuShowCombo",
             "PAPaletteShowActive", "PAPaletteLocationOrigin", "PAPaletteTitleOutside", "PAPaletteOutsideTransparency",
             "PAPaletteItemsType", "PAPaletteItemsImageSize"})
        EXPECT_TRUE(file.contains(key)) << key;
    // The commands arrive through the event loop some time after OK, so they are waited for before
    // their order is compared.
    EXPECT_TRUE(QTest::qWaitFor([&] { return commands.words.size() >= 3; }, 10000));
    EXPECT_EQ(commands.words, QStringList({"versioncheck", "reporteachitem", "palettedelay"}));
    // The first parameter is GECheckUpdate as stored, and the third is the file's
    // PAPaletteDeactivatedDelay, 1.5.
    EXPECT_EQ(commands.params.value(0).toBool(), true);
    EXPECT_DOUBLE_EQ(commands.params.value(2).toDouble(), 1.5);
    EXPECT_EQ(qova::UserDefaults::shared().objectForKey("SUScheduledCheckInterval").toInt(), 86400);
}

// Through the widgets: in-bar off unticks and disables its two checks, typed places and defaults
// are stored and applied, checking off removes the update interval; Cancel writes and sends
// nothing.
TEST_F(PreferencesTest, WidgetsReachTheFileAndTheDefaults)
{
    writeFile({{"MEMenuInBar", true}, {"MEMenuImageInBar", true}, {"MEMenuNameInBar", true}, {"GECheckUpdate", true}});
    // The flag is static and may be left over from another test. Starting from false makes the
    // later true a result of pressing OK.
    QVAction::setSuggestNameNew(false);
    Commands commands;
    QVEPreferencesEditor editor;
    run(editor, [&] {
        // click() toggles the box and emits clicked as a user's click would; setChecked() does not
        // emit clicked.
        editor.check("MEMenuInBar")->click();
        EXPECT_FALSE(editor.check("MEMenuImageInBar")->isChecked());
        EXPECT_FALSE(editor.check("MEMenuNameInBar")->isEnabled());
        editor.displayPrefAtIndex(4);
        // The window takes its title from the entry of the chosen pane.
        EXPECT_EQ(editor.windowTitle(), editor.paneSelector()->item(4)->text());
        editor.xField()->setText("10");
        editor.yField()->setText("20");
        editor.check("ACSuggestNameNew")->setChecked(true);
        editor.check("GECheckUpdate")->setChecked(false);
        editor.okButton()->click();
    });
    QVariantMap file = readFile();
    EXPECT_FALSE(file.value("MEMenuInBar").toBool());
    // The file had true here. The box was unticked along with MEMenuInBar, so false is what gets
    // stored.
    EXPECT_FALSE(file.value("MEMenuImageInBar").toBool());
    EXPECT_FALSE(file.value("MEMenuNameInBar").toBool());
    EXPECT_EQ(file.value("PAPaletteLocation").toString(), "{10, 20}");
    EXPECT_TRUE(QVAction::suggestNameNew());
    // An invalid value means that the key is gone, not that it holds zero.
    EXPECT_FALSE(qova::UserDefaults::shared().objectForKey("SUScheduledCheckInterval").isValid());
    EXPECT_FALSE(qova::UserDefaults::shared().boolForKey("SUCheckAtStartup"));
    // The three commands of this OK must have arrived before the list is cleared below, or a late
    // one would look as if Cancel had sent it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return commands.words.size() >= 3; }, 10000));

    // A snapshot of the raw bytes, so a difference in the file after Cancel shows even in a key
    // this test does not name.
    const QByteArray before = [&] {
        QFile f(m_file);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    commands.words.clear();
    const int result = run(editor, [&] {
        // A change that OK would have stored, so that Cancel has something to drop.
        editor.check("GEAllUsers")->setChecked(true);
        editor.cancelButton()->click();
    });
    EXPECT_EQ(result, QDialog::Rejected);
    QFile after(m_file);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), before);
    // That nothing was sent can only be seen by giving a command time to arrive.
    QTest::qWait(200);
    EXPECT_TRUE(commands.words.isEmpty());
}

// A file that cannot be written: the user is told, the window stays open, nothing is applied or
// sent.
TEST_F(PreferencesTest, AFailedWriteIsToldAndTheWindowStays)
{
    // A folder where the file should be: no rename can replace it.
    QVEPreferencesFile::shared().setPath(m_temp.path("prefs/blocked"));
    // The inner folder keeps the blocking one from being empty, so it could not be removed as an
    // empty folder either.
    QDir().mkpath(m_temp.path("prefs/blocked/inside"));
    QVAction::setSuggestNameNew(false);
    Commands commands;
    QVEPreferencesEditor editor;
    bool stayed = false;
    run(editor, [&] {
        editor.check("ACSuggestNameNew")->setChecked(true);
        editor.okButton()->click();
        // Read between the two clicks: after the failed OK the dialog must not be accepted yet.
        // The Cancel that follows then closes it.
        stayed = editor.result() != QDialog::Accepted;
        editor.cancelButton()->click();
    });
    EXPECT_TRUE(stayed);
    ASSERT_EQ(m_host->alerts.size(), 1);
    // The setting is applied after a successful write, so a failed one leaves it as it was.
    EXPECT_FALSE(QVAction::suggestNameNew());
    QTest::qWait(200);
    EXPECT_TRUE(commands.words.isEmpty());
}

// The login item's check: ticked, OK writes the entry for the engine's program; an entry that
// cannot be written is told and the check keeps what it was.
TEST_F(PreferencesTest, TheLoginItemFollowsItsCheck)
{
    writeFile({});
    const QString engine = m_temp.path("bundle/Qova");
    QDir().mkpath(m_temp.path("bundle"));
    QFile program(engine);
    ASSERT_TRUE(program.open(QIODevice::WriteOnly));
    program.close();
    // An empty file with the execute bit stands for the engine. The test needs its path and does
    // not run it.
    program.setPermissions(program.permissions() | QFileDevice::ExeOwner);
    QVEPreferencesEditor editor;
    // The fourth member of the shell supplies the path of the engine's program; the other three
    // are left empty here.
    editor.setShell({{}, {}, {}, [engine] {
                         return engine;
                     }});
    run(editor, [&] {
        EXPECT_FALSE(editor.loginItemCheck()->isChecked());
        editor.loginItemCheck()->setChecked(true);
        editor.okButton()->click();
    });
    // SetUp made config the XDG_CONFIG_HOME of this test, so the entry belongs in its autostart
    // folder.
    EXPECT_TRUE(QFile::exists(m_temp.path("config/autostart/org.qova.Qova.desktop")));
    EXPECT_TRUE(m_host->alerts.isEmpty());

    // An empty path makes adding the entry fail, as LoginItemTest shows with addLoginItem.
    editor.setShell({{}, {}, {}, [] {
                         return QString();
                     }});
    // With the entry gone the program is no login item again, so ticking the box is a real change
    // that OK has to carry out.
    QFile::remove(m_temp.path("config/autostart/org.qova.Qova.desktop"));
    run(editor, [&] {
        editor.loginItemCheck()->setChecked(true);
        editor.okButton()->click();
    });
    // The first run raised no alert, so this one is the failed entry.
    EXPECT_EQ(m_host->alerts.size(), 1);
}

// The all-users check: each answer of the copy question, a half-filled folder taking the six files
// as one set (the replaced ones kept aside), a folder already complete asking nothing, and a
// missing all-users folder made through the administrator's helper or told with the reason.
TEST_F(PreferencesTest, AllUsersCopiesTheSixFilesAsOneSet)
{
    // Moves the all-users domain into the temporary folder. The window's shared folder is Qova
    // inside it.
    ScopedEnv local("QOVA_LOCAL_DOMAIN_DIR", m_temp.path("local").toUtf8());
    const QString current = m_temp.path("current");
    const QString shared = m_temp.path("local/Qova");
    QDir().mkpath(current);
    QStringList names;
    for (QVObjectFiles::Kind kind : QVObjectFiles::kinds())
        names << QVObjectFiles::fileName(kind);
    // Writes the same mark into every named file, so a file's contents later tell where it came
    // from: "current" was copied, "other" was there before.
    auto fill = [](const QString &folder, const QStringList &files, const QByteArray &mark) {
        QDir().mkpath(folder);
        for (const QString &name : files) {
            QFile file(folder + "/" + name);
            file.open(QIODevice::WriteOnly);
            file.write(mark);
        }
    };
    // A file that cannot be opened reads as empty, which is how a case states that the file is
    // missing.
    auto contents = [](const QString &path) {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    };
    fill(current, names, "current");
    writeFile({});
    struct Case
    {
        const char *name;
        bool folderExists;
        QStringList alreadyThere;
        // The first button copies the files, the second goes on with the defaults, and the third
        // cancels and leaves the box unticked.
        int answer;
        int alerts;
        bool checkedAfter;
        QByteArray firstFileAfter; // empty: missing
        // Holds a value of Helper, declared as int because that enum comes after this struct. Zero
        // is NoHelper, so cases without a helper can leave it out.
        int helper = 0;
    };
    enum Helper { NoHelper, Makes, Refuses };
    // In the half-filled case two files marked "other" are there first. Afterwards the whole set
    // reads "current" and the two old ones are kept as .previous. In the complete case the answer
    // would be cancel, but no question is asked, so the box stays ticked and the files remain
    // "other".
    const Case cases[] = {
        {"no all-users folder", false, {}, QVHostServices::AlertFirstButton, 1, false, {}},
        {"no folder, the administrator makes it", false, {}, QVHostServices::AlertFirstButton, 1, true, "current",
            Makes},
        {"no folder, the administrator says no", false, {}, QVHostServices::AlertFirstButton, 1, false, {}, Refuses},
        {"copy into an empty folder", true, {}, QVHostServices::AlertFirstButton, 1, true, "current"},
        {"copy into a half-filled folder", true, names.mid(0, 2), QVHostServices::AlertFirstButton, 1, true, "current"},
        {"use the defaults", true, {}, QVHostServices::AlertSecondButton, 1, true, {}},
        {"cancel", true, names.mid(0, 2), QVHostServices::AlertThirdButton, 1, false, "other"},
        {"a complete folder", true, names, QVHostServices::AlertThirdButton, 0, true, "other"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Also clears the .previous files of the case before.
        QDir(m_temp.path("local")).removeRecursively();
        if (c.folderExists)
            QDir().mkpath(shared);
        if (!c.alreadyThere.isEmpty())
            fill(shared, c.alreadyThere, "other");
        m_host->alerts.clear();
        m_host->answer = c.answer;
        QVEPreferencesEditor editor;
        QVEPreferencesEditor::Shell shell;
        shell.objectsFolder = [current] {
            return current;
        };
        QStringList asked;
        if (c.helper != NoHelper) {
            // Plays the administrator's helper: it records the folder it was asked for, then
            // either makes it or returns false with a reason, which must turn up in the alert.
            shell.makeSharedFolder = [&asked, &c](const QString &folder, QString *reason) {
                asked << folder;
                if (c.helper == Makes)
                    return QDir().mkpath(folder);
                *reason = "an administrator's password was not given";
                return false;
            };
        }
        editor.setShell(shell);
        // Fills the controls from the file without opening the modal window. OK is not pressed in
        // this loop, so the choice is not stored.
        editor.getPreferences();
        editor.check("GEAllUsers")->click();
        EXPECT_EQ(m_host->alerts.size(), c.alerts) << qPrintable(m_host->alerts.join('\n'));
        // The helper is asked once and for exactly the shared folder.
        EXPECT_EQ(asked, c.helper != NoHelper ? QStringList {shared} : QStringList {});
        if (c.helper == Refuses)
            EXPECT_TRUE(m_host->alerts.join('\n').contains("password was not given"))
                << qPrintable(m_host->alerts.join('\n'));
        EXPECT_EQ(editor.check("GEAllUsers")->isChecked(), c.checkedAfter);
        // The first file is also among those put there beforehand in the half-filled cases, so it
        // shows whether old contents were replaced.
        EXPECT_EQ(contents(shared + "/" + names.first()), c.firstFileAfter);
        if (c.firstFileAfter == "current") {
            // The files that were there are replaced too, not just the missing ones filled in, so
            // the folder does not end up with a mixed set.
            for (const QString &name : names)
                EXPECT_EQ(contents(shared + "/" + name), "current") << qPrintable(name);
            for (const QString &name : c.alreadyThere)
                EXPECT_EQ(contents(shared + "/" + name + ".previous"), "other") << qPrintable(name);
        }
    }
    // Nothing is stored before OK.
    EXPECT_FALSE(readFile().value("GEAllUsers").toBool());
}

// Picking the palette location: origin 2 on a 1440 x 900 screen with the pointer at (100, 50)
// gives 1340 and 850, origin 0 gives the point itself; Escape keeps the fields. The window keeps
// answering while the user points.
TEST_F(PreferencesTest, PickingFillsTheFieldsFromTheCorner)
{
    auto keys = std::make_shared<qova::FakeHeldKeysReader>();
    ScreenPointPicker::installEnvironment({[] { return QPoint(100, 50); }, keys, [] {}, {}});
    // The window asks for a place through QVScreenPoint, so the editor's picker has to be
    // installed there as well as the fake environment.
    QVScreenPoint::installPicker(&QVEEditorHost::pickScreenPoint);
    QVEPreferencesEditor editor;
    // The third member supplies the screen's rectangle. With origin 2 the distance is measured
    // from the far edges: 1440 - 100 = 1340 and 900 - 50 = 850.
    editor.setShell({{}, {}, [] {
                         return QRect(0, 0, 1440, 900);
                     }});
    editor.getPreferences();
    struct Case
    {
        const char *name;
        int origin;
        qova::HeldKeysReader::State keys;
        QString x, y;
    };
    const Case cases[] = {
        {"origin 2 and Ctrl", 2, {true, false}, "1340", "850"},
        {"origin 0 and Ctrl", 0, {true, false}, "100", "50"},
        {"Escape keeps the fields", 2, {false, true}, "7", "8"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Known values that differ from the picked ones, so a change in the fields comes from this
        // case.
        editor.xField()->setText("7");
        editor.yField()->setText("8");
        // The box is searched by the origin stored with its items, which does not rely on their
        // order.
        editor.originButton()->setCurrentIndex(editor.originButton()->findData(c.origin));
        // Releases the keys of the case before. A Ctrl still held would take the place at once,
        // and the check during picking would see the new numbers.
        keys->setState({});
        editor.modifyPAPaletteLocation();
        // Meanwhile the window takes typing.
        QTest::qWait(150);
        // The call has returned while picking goes on, and the field still has its old text
        // because no key has ended it.
        EXPECT_EQ(editor.xField()->text(), "7");
        keys->setState(c.keys);
        EXPECT_TRUE(QTest::qWaitFor([&] { return editor.xField()->text() == c.x; }))
            << qPrintable(editor.xField()->text());
        EXPECT_EQ(editor.yField()->text(), c.y);
        // Lets this picking finish before the next case resets the keys it reads.
        QTest::qWait(150);
    }
    ScreenPointPicker::installEnvironment({});
    QVScreenPoint::installPicker(nullptr);
    // The conversion is its own inverse: 1440 - 1340 = 100 and 900 - 850 = 50 lead back to the
    // pointer.
    EXPECT_EQ(QVEPreferencesEditor::pointOnScreenForPointOnScreen({1340, 850}, 2, {1440, 900}), QPoint(100, 50));
}

} // namespace
