// The editor's shell in process: the engine link's hot-key switch and restart, the host services'
// prompts, the preferences file, the report, the users menu, key routing and the main window.
#include "QVEAuthorization.h"
#include "QVEChooserDialog.h"
#include "QVEContextsModel.h"
#include "QVEController.h"
#include "QVEEditorHost.h"
#include "QVEEngineLink.h"
#include "QVEKeyRouter.h"
#include "QVEMainLists.h"
#include "QVEMainViewer.h"
#include "QVEMainWindow.h"
#include "QVEPreferencesFile.h"
#include "QVEReportWindow.h"
#include "QVETableCommands.h"
#include "ScriptedPrompts.h"
#include "StripedTableView.h"
#include "ZTTextField.h"
#include "support/TempDir.h"

#include <ClassRegistry.h>
#include <DistributedNotificationCenter.h>
#include <PropertyList.h>
#include <QVAction.h>
#include <QVActionClass.h>
#include <QVContext.h>
#include <QVEActionsManager.h>
#include <QVEContextsManager.h>
#include <QVEFileDrops.h>
#include <QVEFiles.h>
#include <QVEImporter.h>
#include <QVELaunchersManager.h>
#include <QVEMenusManager.h>
#include <QVEModelsManager.h>
#include <QVEShortcutsManager.h>
#include <QVEStrings.h>
#include <QVLauncher.h>
#include <QVObjectFiles.h>
#include <QVShortcut.h>
#include <UserDefaults.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QSysInfo>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <QToolBar>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

using namespace qova::test;

namespace {

// The commands the editor posts, as an engine on the bus would receive them.
class CommandRecorder
{
public:
    CommandRecorder()
        : m_connection(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("recorder")))
        , m_center(m_connection)
    {
        m_center.setAcceptedUnixUser(geteuid());
        m_center.addObserver(QStringLiteral("QVEditorNotification"), [this](const QString &, const QVariantMap &info) {
            QString text = info.value(QStringLiteral("action")).toString();
            if (info.contains(QStringLiteral("param0")))
                text += QLatin1Char(' ') + (info.value(QStringLiteral("param0")).toBool() ? "YES" : "NO");
            commands << text;
        });
    }
    ~CommandRecorder() { QDBusConnection::disconnectFromBus(QStringLiteral("recorder")); }
    bool waitFor(int count)
    {
        return QTest::qWaitFor([&] { return commands.size() >= count; }, 10000);
    }
    QDBusConnection &connection() { return m_connection; }

    QStringList commands;

private:
    QDBusConnection m_connection;
    qova::DistributedNotificationCenter m_center;
};

class EditorApp : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_prompts = std::make_shared<ScriptedPrompts>();
        PromptService::install(m_prompts);
    }
    void TearDown() override
    {
        EXPECT_TRUE(m_prompts->allAnswered());
        PromptService::install(nullptr);
    }

    TempDir m_temp;
    std::shared_ptr<ScriptedPrompts> m_prompts;
};

} // namespace

TEST_F(EditorApp, HotKeySwitchSendsOnlyTheFirstHoldAndTheLastRelease)
{
    // The link hears of the engine's name asynchronously: owners that earlier tests left behind
    // are heard of before this test's first hold. The bus sends its news of the name before its
    // answer that no one owns it; that news waits among the posted events.
    ASSERT_TRUE(QTest::qWaitFor([] { return !QVEEngineLink::isEngineRunning(); }, 5000));
    QCoreApplication::sendPostedEvents();
    CommandRecorder recorder;
    auto &link = QVEEngineLink::shared();
    ASSERT_EQ(link.hotKeyHolds(), 0);

    // Two recorders, one of them a plug-in through its host: one YES; the first release keeps
    // the keys off; the last sends NO.
    QVEEditorHost host;
    host.deactivateKeyCombo();
    link.deactivateKeyCombo();
    host.activateKeyCombo();
    EXPECT_EQ(link.hotKeyHolds(), 1);
    ASSERT_TRUE(recorder.waitFor(1));
    QTest::qWait(200);
    EXPECT_EQ(recorder.commands, QStringList {"deactivatekeycombo YES"});

    // An engine that starts while a hold is taken is told at once.
    ASSERT_TRUE(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("engine"))
                    .registerService(QStringLiteral("org.qova.Qova")));
    ASSERT_TRUE(recorder.waitFor(2));
    EXPECT_EQ(recorder.commands.at(1), "deactivatekeycombo YES");

    link.activateKeyCombo();
    ASSERT_TRUE(recorder.waitFor(3));
    EXPECT_EQ(recorder.commands.at(2), "deactivatekeycombo NO");
    // A release without a hold sends nothing more.
    link.activateKeyCombo();
    QTest::qWait(200);
    EXPECT_EQ(recorder.commands.size(), 3);
    EXPECT_EQ(link.hotKeyHolds(), 0);
    QDBusConnection::disconnectFromBus(QStringLiteral("engine"));
    EXPECT_TRUE(QTest::qWaitFor([] { return !QVEEngineLink::isEngineRunning(); }, 5000));
}

TEST_F(EditorApp, EngineRunningMeansItsBusNameHasAnOwner)
{
    QVEEditorHost host;
    EXPECT_FALSE(host.isProcessLaunchedWithPathName("Qova"));
    ASSERT_TRUE(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("engine2"))
                    .registerService(QStringLiteral("org.qova.Qova")));
    EXPECT_TRUE(host.isProcessLaunchedWithPathName("Qova"));
    QDBusConnection::disconnectFromBus(QStringLiteral("engine2"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !host.isProcessLaunchedWithPathName("Qova"); }, 5000));
}

TEST_F(EditorApp, HostAlertsGoThroughThePromptsWithTheirButtons)
{
    QVEEditorHost host;
    m_prompts->expect("Delete", PromptService::SecondButton);
    EXPECT_EQ(host.runAlertPanel("Delete it?", "It is used.", "Delete", "Cancel"), QVHostServices::AlertSecondButton);
    EXPECT_EQ(m_prompts->askedButtons.value(0), (QStringList {"Delete", "Cancel", QString()}));
}

TEST_F(EditorApp, RestartOfAnEngineThatDoesNotQuitAsksAfterABoundedWait)
{
    // A stand-in owns the engine's name and ignores Quit.
    ASSERT_TRUE(QTest::qWaitFor([] { return !QVEEngineLink::isEngineRunning(); }, 5000));
    ASSERT_TRUE(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("stuck"))
                    .registerService(QStringLiteral("org.qova.Qova")));
    const QString program = m_temp.writeFile("Qova", "#!/bin/sh\nexit 0\n");
    QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner);

    auto &link = QVEEngineLink::shared();
    link.setEnginePath(program);
    link.setRestartWait(std::chrono::milliseconds(300));
    QSignalSpy finished(&link, &QVEEngineLink::restartFinished);
    m_prompts->expect("does not quit", PromptService::SecondButton);
    link.restartLauncher();
    EXPECT_TRUE(link.isRestarting());
    // The editor keeps answering while it waits: this event loop runs.
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_FALSE(finished.at(0).at(0).toBool());
    EXPECT_TRUE(QVEEngineLink::isEngineRunning());

    // Without an engine program beside the editor, a restart only logs.
    link.setEnginePath(QString());
    link.restartLauncher();
    EXPECT_EQ(finished.size(), 2);
    link.setRestartWait(QVEEngineLink::kRestartWait);
    QDBusConnection::disconnectFromBus(QStringLiteral("stuck"));
}

TEST_F(EditorApp, DamagedPreferencesAreKeptAsideAndWritesKeepOtherKeys)
{
    auto &prefs = QVEPreferencesFile::shared();
    const QString path = m_temp.path("Preferences.plist");

    // A sound file: a new key is written and the others stay.
    ASSERT_TRUE(qova::PropertyList::writeFile(path, QVariantMap {{"GEDaysSaveReport", 7}}));
    prefs.setPath(path);
    EXPECT_EQ(prefs.getValueForKey("GEDaysSaveReport").toInt(), 7);
    ASSERT_TRUE(prefs.setValueForKey(false, "GEHotkeyConflict"));
    const QVariantMap written = qova::PropertyList::readDictionaryFile(path);
    EXPECT_EQ(written.value("GEDaysSaveReport").toInt(), 7);
    EXPECT_TRUE(written.contains("GEHotkeyConflict"));

    // A damaged one is copied aside before anything writes a new one.
    const QByteArray damaged = "<?xml version=\"1.0\"?><plist><dict><key>GEDays";
    m_temp.writeFile("Preferences.plist", damaged);
    prefs.setPath(path);
    EXPECT_FALSE(prefs.getValueForKey("GEDaysSaveReport").isValid());
    EXPECT_TRUE(prefs.wasDamaged());
    QFile aside(path + ".damaged");
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_EQ(aside.readAll(), damaged);
    ASSERT_TRUE(prefs.setValueForKey(false, "GEHotkeyConflict"));
    EXPECT_TRUE(qova::PropertyList::readDictionaryFile(path).contains("GEHotkeyConflict"));

    // Damaged again, differently, at a later start: a copy of its own, the first one kept.
    const QByteArray damagedAgain = "garbage B";
    m_temp.writeFile("Preferences.plist", damagedAgain);
    prefs.setPath(path);
    EXPECT_FALSE(prefs.getValueForKey("GEHotkeyConflict").isValid());
    EXPECT_TRUE(prefs.wasDamaged());
    ASSERT_TRUE(prefs.setValueForKey(true, "GEHotkeyConflict"));
    aside.close();
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_EQ(aside.readAll(), damaged);
    QFile second(path + ".damaged-2");
    ASSERT_TRUE(second.open(QIODevice::ReadOnly));
    EXPECT_EQ(second.readAll(), damagedAgain);
    prefs.setPath(QString());
}

TEST_F(EditorApp, ReportLoadsItsDaysInOrderOnceThenAppends)
{
    CommandRecorder recorder;
    const QString path = m_temp.path("Report.plist");
    ASSERT_TRUE(qova::PropertyList::writeFile(
        path, QVariantMap {{"20090105", "january line\n"}, {"20081231", "december line\n"}}));
    QVEReportWindow report;
    report.setReportPath(path);
    EXPECT_FALSE(report.isLoaded());
    // A line arriving first loads the file, then follows it.
    report.addToReport("new line\n");
    EXPECT_EQ(report.text(), "december line\njanuary line\nnew line\n");
    report.showReport();
    EXPECT_TRUE(report.isVisible());
    report.cleanReport();
    EXPECT_TRUE(report.text().isEmpty());
    ASSERT_TRUE(recorder.waitFor(1));
    EXPECT_EQ(recorder.commands.constFirst(), "cleanreport");

    // No file: an empty report, still loaded.
    QVEReportWindow empty;
    empty.setReportPath(m_temp.path("none.plist"));
    empty.showReport();
    EXPECT_TRUE(empty.isLoaded());
    EXPECT_TRUE(empty.text().isEmpty());

    // The engine writes its file before it posts: the line that makes the window read the file
    // is in it already and shows once; the lines after it are added.
    QVEReportWindow written;
    written.setReportPath(path);
    written.addToReport("january line\n");
    written.addToReport("january line\n");
    EXPECT_EQ(written.text(), "december line\njanuary line\njanuary line\n");
}

TEST_F(EditorApp, UsersMenuOrderAndMailEscaping)
{
    struct Case
    {
        QStringList titles;
        QList<int> order;
    };
    const Case cases[] = {
        {{"beta", "Alpha", "alpha"}, {2, 1, 0}},
        {{"b", "a", "c"}, {1, 0, 2}},
        {{"same", "Same"}, {1, 0}},
        {{}, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(QVEController::usersMenuOrder(c.titles), c.order) << qPrintable(c.titles.join(','));

    EXPECT_EQ(QVEController::stringForMail("a b&c=d?é\n"), "a%20b%26c%3Dd%3F%C3%A9%0A");
}

namespace {

// A table whose commands are recorded.
class RecordingTarget : public TableCommandTarget
{
public:
    bool isEnabled(TableCommand command, QAbstractItemView *) override
    {
        return command == TableCommand::Edit && editable;
    }
    void perform(TableCommand command, QAbstractItemView *) override { performed << int(command); }
    bool editable = true;
    QList<int> performed;
};

// A window recording keys while asked to.
class RecordingWindow : public QWidget, public QVEKeyRecorder
{
public:
    bool editorWantKeyEvent() const override { return recording; }
    void editorKeyEvent(QKeyEvent *event) override { keys << QKeySequence(event->keyCombination()).toString(); }
    bool recording = true;
    QStringList keys;
};

} // namespace

TEST_F(EditorApp, KeyRoutingOpensListsAndFeedsRecorders)
{
    QVEKeyRouter::shared().install();

    QWidget window;
    auto *table = new StripedTableView(&window);
    QStandardItemModel model(2, 1);
    table->setModel(&model);
    auto *field = new QLineEdit(&window);
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(table);
    layout->addWidget(field);
    RecordingTarget target;
    table->setCommandTarget(&target);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    struct Case
    {
        const char *name;
        QWidget *focus;
        bool editable;
        int edits;
    };
    const Case cases[] = {
        {"Return in a list opens the selection", table, true, 1},
        {"Return in a list whose Edit is disabled does nothing", table, false, 0},
        {"Return in a field is typed", field, true, 0},
    };
    for (const Case &c : cases) {
        target.performed.clear();
        target.editable = c.editable;
        c.focus->setFocus();
        QTest::keyClick(c.focus, Qt::Key_Return);
        EXPECT_EQ(target.performed.size(), c.edits) << c.name;
    }

    // A double-click opens the row as Return does, unless the table's owner handles it.
    QSignalSpy doubleClicks(table, &StripedTableView::rowDoubleClicked);
    const QPoint secondRow = table->visualRect(model.index(1, 0)).center();
    for (bool ownerHandles : {false, true}) {
        target.performed.clear();
        target.editable = true;
        table->setEditsOnDoubleClick(!ownerHandles);
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, secondRow);
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, secondRow);
        EXPECT_EQ(target.performed, ownerHandles ? QList<int> {} : QList<int> {int(TableCommand::Edit)});
        ASSERT_FALSE(doubleClicks.isEmpty());
        EXPECT_EQ(doubleClicks.takeLast().value(0).toInt(), 1);
    }
    table->selectRowNumbers({1, 7, -1, 0});
    EXPECT_EQ(table->selectedRowNumbers(), (QList<int> {0, 1}));

    // A recording window gets Ctrl+Q; the application's Quit item does not fire.
    RecordingWindow recorderWindow;
    QAction quit;
    quit.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    quit.setShortcutContext(Qt::ApplicationShortcut);
    recorderWindow.addAction(&quit);
    QSignalSpy quits(&quit, &QAction::triggered);
    recorderWindow.show();
    recorderWindow.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&recorderWindow));
    QTest::keyClick(&recorderWindow, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(recorderWindow.keys.value(recorderWindow.keys.size() - 1), "Ctrl+Q");
    EXPECT_EQ(quits.size(), 0);
    // Not recording: the shortcut is the menu's again.
    recorderWindow.recording = false;
    QTest::keyClick(&recorderWindow, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(quits.size(), 1);
    TableCommandTarget::detach(table);
}

namespace {

// A target and a recorder that are objects of their own, deleted while their table and window
// live and without being detached.
class ObjectTarget : public QObject, public RecordingTarget
{
};

class ObjectRecorder : public QObject, public QVEKeyRecorder
{
public:
    bool editorWantKeyEvent() const override { return true; }
    void editorKeyEvent(QKeyEvent *) override { ++keys; }
    int keys = 0;
};

} // namespace

TEST_F(EditorApp, KeyRoutingSkipsDeletedTablesTargetsAndRecorders)
{
    QVEKeyRouter::shared().install();
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *table = new StripedTableView(&window);
    QStandardItemModel model(2, 1);
    table->setModel(&model);
    auto *field = new QLineEdit(&window);
    layout->addWidget(table);
    layout->addWidget(field);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    // A target deleted behind its table's back: Return and the menus find no target.
    auto *target = new ObjectTarget;
    table->setCommandTarget(target);
    table->setFocus();
    QTest::keyClick(table, Qt::Key_Return);
    EXPECT_EQ(target->performed.size(), 1);
    delete target;
    EXPECT_EQ(TableCommandTarget::focused(), nullptr);
    EXPECT_EQ(table->commandTarget(), nullptr);
    QTest::keyClick(table, Qt::Key_Return);

    // A table deleted while attached leaves nothing for the focus to reach.
    RecordingTarget plain;
    auto *second = new StripedTableView(&window);
    layout->addWidget(second);
    second->setCommandTarget(&plain);
    const QWidget *gone = second;
    delete second;
    EXPECT_EQ(TableCommandTarget::targetOf(gone), nullptr);

    // A recorder deleted while its window lives: keys are typed again.
    auto *recorder = new ObjectRecorder;
    QVEKeyRecorder::registerRecorder(&window, recorder);
    field->setFocus();
    QTest::keyClick(field, Qt::Key_A);
    EXPECT_EQ(recorder->keys, 1);
    EXPECT_EQ(field->text(), "");
    delete recorder;
    EXPECT_EQ(QVEKeyRecorder::recorderOf(&window), nullptr);
    QTest::keyClick(field, Qt::Key_B);
    EXPECT_EQ(field->text(), "b");
}

namespace {

// A list of the main window that records what the window asks of it.
class RecordingViewer : public QVEMainViewer
{
public:
    explicit RecordingViewer(const QString &name)
        : m_view(std::make_unique<QLabel>(name))
    {
        m_view->setAccessibleName(name);
    }
    QWidget *view() override { return m_view.get(); }
    void connectViewer() override { calls << "connect"; }
    void disconnectViewer() override { calls << "disconnect"; }
    void showObjectsNameContains(const QString &text) override { calls << "search:" + text; }
    void showAllObjects() override { calls << "all"; }
    void showObjectsWithContextID(quint32 id) override { calls << QString("context:%1").arg(id); }
    QVariantMap selectionDict() const override { return selection; }
    void setSelectionDict(const QVariantMap &dict) override { selection = dict; }
    void newObject(const std::optional<QVariantMap> &context) override { calls << (context ? "new:context" : "new"); }
    void deleteObjects() override { calls << "delete"; }
    void editObjects() override { calls << "edit"; }
    void duplicateObjects() override { calls << "duplicate"; }
    void showMainObject(QVEMainObject *) override { calls << "show"; }
    std::optional<QPoint> locationOfObject(const void *object) override
    {
        return object == this ? std::optional(QPoint(40, 50)) : std::nullopt;
    }

    QStringList calls;
    QVariantMap selection;

private:
    std::unique_ptr<QLabel> m_view;
};

} // namespace

TEST_F(EditorApp, MainWindowSwitchesListsSearchesAndKeepsItsState)
{
    std::array<std::shared_ptr<RecordingViewer>, 3> lists {std::make_shared<RecordingViewer>("Shortcuts"),
        std::make_shared<RecordingViewer>("Menus"), std::make_shared<RecordingViewer>("Palettes")};
    lists[1]->selection = {{"selectionstring", "m"}};
    QVEMainWindow window(nullptr, {lists[0], lists[1], lists[2]});
    window.display();
    EXPECT_EQ(window.currentViewerIdentifier(), 1);
    EXPECT_EQ(lists[0]->calls, QStringList {"connect"});

    window.searchField()->setText("ab");
    EXPECT_EQ(lists[0]->calls.last(), "search:ab");
    window.addMainObject();
    window.editMainObjects();
    EXPECT_EQ(lists[0]->calls.mid(2), (QStringList {"new", "edit"}));

    // Another tab: the list left loses its search, the field is emptied, the new list connects.
    window.tabs()->setCurrentIndex(2);
    EXPECT_EQ(window.currentViewerIdentifier(), 3);
    EXPECT_EQ(lists[0]->calls.mid(4), (QStringList {"disconnect", "search:"}));
    EXPECT_TRUE(window.searchField()->text().isEmpty());
    EXPECT_EQ(lists[2]->calls, QStringList {"connect"});
    EXPECT_EQ(window.locationOfObject(lists[2].get()), QPoint(40, 50));
    EXPECT_EQ(window.locationOfObject(nullptr), QPoint(0, 0));

    // The toolbar's items as the user set them are kept with the state; the state comes back.
    window.setToolbarItems({"SearchTBItem", "AddTBItem", "bogus", "AddTBItem", "space", "space"});
    EXPECT_EQ(window.toolbarItems(), (QStringList {"SearchTBItem", "AddTBItem", "space", "space"}));
    const QVariantMap state = window.windowPref();
    EXPECT_EQ(state.value("mainobject").toInt(), 3);
    EXPECT_EQ(state.value("selectedcontextid").toLongLong(), QVEMainWindow::kNoContext);
    EXPECT_EQ(state.value("mainobjectsselection").toList().value(1).toMap().value("selectionstring"), "m");

    std::array<std::shared_ptr<RecordingViewer>, 3> again {std::make_shared<RecordingViewer>("Shortcuts"),
        std::make_shared<RecordingViewer>("Menus"), std::make_shared<RecordingViewer>("Palettes")};
    QVEMainWindow restored(nullptr, {again[0], again[1], again[2]});
    restored.setWindowPref(state);
    restored.display();
    EXPECT_EQ(restored.currentViewerIdentifier(), 3);
    EXPECT_EQ(restored.toolbarItems(), window.toolbarItems());
    EXPECT_EQ(again[1]->selection.value("selectionstring"), "m");
    EXPECT_EQ(restored.geometry(), window.geometry());

    // The toolbar's menu moves the item under the pointer.
    std::unique_ptr<QMenu> menu(restored.toolbarMenu("AddTBItem"));
    menu->findChild<QAction *>("moveleft")->trigger();
    EXPECT_EQ(restored.toolbarItems().mid(0, 2), (QStringList {"AddTBItem", "SearchTBItem"}));
}

TEST_F(EditorApp, ClosingTheMainWindowAsksAndCancelKeepsIt)
{
    QVEMainWindow window(nullptr, {});
    int saves = 0;
    int reverts = 0;
    bool saveWorks = true;
    window.setCloseHandlers([&] { return ++saves, saveWorks; }, [&] { return ++reverts, true; });
    window.display();

    struct Case
    {
        const char *name;
        int answer;
        bool saveOk;
        bool closes;
        int saves;
        int reverts;
    };
    const Case cases[] = {
        {"Cancel keeps the window", PromptService::SecondButton, true, false, 0, 0},
        {"a save that fails keeps the window", PromptService::FirstButton, false, false, 1, 0},
        {"Revert & Quit closes", PromptService::ThirdButton, true, true, 1, 1},
    };
    for (const Case &c : cases) {
        saveWorks = c.saveOk;
        m_prompts->expect("quitting", c.answer);
        window.show();
        EXPECT_EQ(window.close(), c.closes) << c.name;
        EXPECT_EQ(saves, c.saves) << c.name;
        EXPECT_EQ(reverts, c.reverts) << c.name;
    }
}

TEST_F(EditorApp, ChooserShowsDescriptionsAndAnswersTheSelectedRow)
{
    const QVariantList candidates {QVariantMap {{"modelclass", "NoSuchClass"}, {"modeltitle", "Text"}, {"modelID", 1}},
        QVariantMap {{"modelclass", "NoSuchClass"}, {"modeltitle", "File"}, {"modelID", 2}}};
    QVEChooserDialog dialog(candidates);
    EXPECT_EQ(dialog.table()->model()->rowCount(), 2);
    EXPECT_TRUE(dialog.descriptionOfRow(5).isEmpty());
    dialog.table()->selectRow(1);
    dialog.accept();
    ASSERT_TRUE(dialog.chosen());
    EXPECT_EQ(dialog.chosen()->value("modeltitle"), "File");

    QVEChooserDialog none(candidates);
    none.table()->clearSelection();
    none.accept();
    EXPECT_FALSE(none.chosen());
}

namespace {

// polkit as a test sets it: the helper's exit status and polkit's answer afterwards.
class FakeAuthorization : public QVEAuthorization::Backend
{
public:
    std::optional<bool> isAuthorized() override { return authorized; }
    int runHelper(const QString &operation) override
    {
        operations << operation;
        if (status == 0 && followsHelper)
            authorized = operation == "grant";
        return status;
    }
    bool isAvailable() override { return available; }
    bool isInGroup(const QString &group) override
    {
        groupsAsked << group;
        return inGroup;
    }

    bool authorized = false;
    bool available = true;
    bool inGroup = true;
    QStringList groupsAsked;
    bool followsHelper = true;
    int status = 0;
    QStringList operations;
};

} // namespace

TEST_F(EditorApp, AuthorisationFollowsTheHelpersStatusAndPolkit)
{
    // An editor bundle beside an engine program.
    const QString engine = m_temp.writeFile("bundle/Qova", "#!/bin/sh\nexit 0\n");
    QFile::setPermissions(engine, QFile::permissions(engine) | QFileDevice::ExeOwner);
    QDir().mkpath(m_temp.path("bundle/Qova Editor.app/Contents"));
    QVEController controller(m_temp.path("bundle/Qova Editor.app"));
    auto backend = std::make_shared<FakeAuthorization>();
    controller.setAuthorization(std::make_unique<QVEAuthorization>(backend));
    QVEEngineLink::shared().setEnginePath(controller.enginePath());

    struct Case
    {
        const char *name;
        int status;
        bool followsHelper;
        const char *alert;
        bool authenticated;
    };
    const Case cases[] = {
        {"pkexec cancelled (126)", 126, true, "not authorised", false},
        {"the helper ran but polkit still says no", 0, false, "not authorised", false},
        {"granted", 0, true, "is authorised", true},
    };
    for (const Case &c : cases) {
        backend->status = c.status;
        backend->followsHelper = c.followsHelper;
        m_prompts->expect("privileged steps", PromptService::FirstButton);
        m_prompts->expect(QString::fromLatin1(c.alert), PromptService::FirstButton);
        controller.MIAuthenticate();
        EXPECT_EQ(controller.isAuthenticated(), c.authenticated) << c.name;
    }
    // Authenticated: the command withdraws without asking first.
    m_prompts->expect("withdrawn", PromptService::FirstButton);
    controller.MIAuthenticate();
    EXPECT_FALSE(controller.isAuthenticated());
    EXPECT_EQ(backend->operations, (QStringList {"grant", "grant", "grant", "revoke"}));

    // The start-up offer comes once per version.
    const auto offers = [&] {
        return m_prompts->asked.filter("privileged steps").size();
    };
    const qsizetype before = offers();
    qova::UserDefaults::shared().removeObject("GEAskAuthenticateVersion");
    m_prompts->expect("privileged steps", PromptService::SecondButton);
    controller.offerAuthorizationOnce();
    controller.offerAuthorizationOnce();
    // polkit is asked off the main thread: the offer comes with its answer.
    EXPECT_TRUE(QTest::qWaitFor([&] { return offers() == before + 1; }, 10000));
    QTest::qWait(200);
    EXPECT_EQ(offers(), before + 1);
    QVEEngineLink::shared().setEnginePath(QString());
}

TEST(AuthorizeHelper, WritesOneRuleForTheCallingUserAndRemovesIt)
{
    const QString rules = QStringLiteral(QOVA_AUTHORIZE_RULES);
    QDir(rules).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(rules));
    const passwd *me = getpwuid(geteuid());
    ASSERT_TRUE(me);
    const QString rule = rules + "/60-qova-" + QString::fromLocal8Bit(me->pw_name) + ".rules";
    auto run = [](const QStringList &arguments, bool withUid) {
        QProcess helper;
        QProcessEnvironment env;
        if (withUid)
            env.insert("PKEXEC_UID", QString::number(geteuid()));
        helper.setProcessEnvironment(env);
        helper.start(QStringLiteral(QOVA_AUTHORIZE_TEST), arguments);
        helper.waitForFinished(30000);
        return helper.exitCode();
    };

    EXPECT_EQ(run({"grant"}, true), 0);
    QFile written(rule);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(written.readAll());
    EXPECT_TRUE(text.contains(QString("subject.user == \"%1\"").arg(me->pw_name)));
    EXPECT_TRUE(text.contains("org.qova.engine"));
    // Of NetworkManager, only the network control the network family asks for, named whole.
    EXPECT_TRUE(text.contains("\"org.freedesktop.NetworkManager.network-control\"")) << qPrintable(text);
    EXPECT_FALSE(text.contains("indexOf")) << qPrintable(text);
    EXPECT_EQ(QDir(rules).entryList(QDir::Files).size(), 1);

    struct Refused
    {
        QStringList arguments;
        bool withUid;
    };
    const Refused refused[] = {{{"chown"}, true}, {{}, true}, {{"grant", "extra"}, true}, {{"grant"}, false}};
    for (const Refused &r : refused)
        EXPECT_EQ(run(r.arguments, r.withUid), 2) << qPrintable(r.arguments.join(' '));
    EXPECT_EQ(QDir(rules).entryList(QDir::Files).size(), 1);

    EXPECT_EQ(run({"revoke"}, true), 0);
    EXPECT_FALSE(QFile::exists(rule));
    EXPECT_EQ(run({"revoke"}, true), 0);
}

// The all-users folder is made by the helper only when it is the helper's own folder, the helper
// is there, the user is in the group that may write there, and an administrator says yes.
TEST(Authorization, MakesTheSharedFolderOnlyWhenItCanBeOfUse)
{
    auto backend = std::make_shared<FakeAuthorization>();
    QVEAuthorization authorization(backend, "/srv/shared/Qova");
    struct Case
    {
        const char *name;
        QString folder;
        bool available;
        bool inGroup;
        int status;
        const char *reason; // empty: made
        bool helperRun;
    };
    const Case cases[] = {
        {"another folder", "/tmp/elsewhere/Qova", true, true, 0, "makes /srv/shared/Qova only", false},
        {"no helper", "/srv/shared/Qova", false, true, 0, "not installed", false},
        {"not in the group", "/srv/shared/Qova", true, false, 0, "not in the group", false},
        {"password not given", "/srv/shared/Qova/", true, true, 126, "password was not given", true},
        {"helper failed", "/srv/shared/Qova", true, true, 1, "could not make it (status 1)", true},
        {"made", "/srv/shared//Qova", true, true, 0, "", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        backend->operations.clear();
        backend->available = c.available;
        backend->inGroup = c.inGroup;
        backend->status = c.status;
        QString reason;
        const auto outcome = authorization.makeSharedFolder(c.folder, &reason);
        EXPECT_EQ(outcome == QVEAuthorization::Outcome::Done, *c.reason == 0);
        EXPECT_TRUE(reason.contains(QString::fromLatin1(c.reason))) << qPrintable(reason);
        EXPECT_EQ(backend->operations, c.helperRun ? QStringList {"make-shared-folder"} : QStringList {});
    }
    EXPECT_TRUE(backend->groupsAsked.contains(QVEAuthorization::sharedFolderGroup()));
}

// The helper makes its one folder, owned by root and the group, setgid and group-writable, and sets
// them again on a folder that has drifted; a link in its place is refused, its target untouched.
TEST(AuthorizeHelper, MakesTheSharedFolderWithItsOwnerAndMode)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "setting a folder's owner needs root";
    const QString folder = QStringLiteral(QOVA_AUTHORIZE_SHARED);
    const QString parent = QFileInfo(folder).absolutePath();
    QDir(parent).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(parent));
    QFile::setPermissions(parent,
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
            | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther);
    const group *admins = getgrnam(QOVA_SHARED_GROUP);
    ASSERT_TRUE(admins) << QOVA_SHARED_GROUP;
    auto run = [](const QStringList &arguments) {
        QProcess helper;
        QProcessEnvironment env;
        env.insert("PKEXEC_UID", QString::number(geteuid()));
        helper.setProcessEnvironment(env);
        helper.start(QStringLiteral(QOVA_AUTHORIZE_TEST), arguments);
        helper.waitForFinished(30000);
        return helper.exitCode();
    };
    auto ownerAndMode = [&folder] {
        struct stat info
        {
        };
        if (lstat(QFile::encodeName(folder).constData(), &info) != 0)
            return std::tuple<uid_t, gid_t, mode_t>(~0u, ~0u, 0);
        return std::tuple<uid_t, gid_t, mode_t>(info.st_uid, info.st_gid, info.st_mode & 07777);
    };
    const auto wanted = std::tuple<uid_t, gid_t, mode_t>(0, admins->gr_gid, 02775);

    EXPECT_EQ(run({"make-shared-folder"}), 0);
    EXPECT_EQ(ownerAndMode(), wanted);
    // Made again over a folder whose mode drifted: set again, its files kept.
    QFile kept(folder + "/Shortcuts.plist");
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
    kept.close();
    ASSERT_EQ(chmod(QFile::encodeName(folder).constData(), 0700), 0);
    EXPECT_EQ(run({"make-shared-folder"}), 0);
    EXPECT_EQ(ownerAndMode(), wanted);
    EXPECT_TRUE(kept.exists());
    EXPECT_EQ(run({"make-shared-folder", folder + "/../elsewhere"}), 2);

    // A link in the folder's place: refused, and the folder it leads to keeps its mode.
    QDir(folder).removeRecursively();
    const QString target = parent + "/target";
    ASSERT_TRUE(QDir().mkpath(target));
    ASSERT_EQ(chmod(QFile::encodeName(target).constData(), 0700), 0);
    ASSERT_TRUE(QFile::link(target, folder));
    EXPECT_EQ(run({"make-shared-folder"}), 1);
    struct stat info
    {
    };
    ASSERT_EQ(stat(QFile::encodeName(target).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    QFile::remove(folder);

    // A parent that others may write in: refused.
    QFile::setPermissions(parent, QFile::permissions(parent) | QFileDevice::WriteOther);
    EXPECT_EQ(run({"make-shared-folder"}), 1);
    EXPECT_FALSE(QFileInfo::exists(folder));
}

namespace {

class TestableWindow : public QWidget, public QVETestableWindow
{
public:
    void testEditedObject() override { ++tests; }
    int tests = 0;
};

} // namespace

TEST_F(EditorApp, EngineRequestsAndMissingPluginsReachTheRightPlace)
{
    QVEController controller {QString()};
    controller.reportWindow()->setReportPath(m_temp.path("Report.plist"));
    controller.launcherNotification({{"action", "report"}, {"report", "a line\n"}});
    controller.launcherNotification({{"action", "report"}, {"report", 5}});
    EXPECT_EQ(controller.reportWindow()->text(), "a line\n");

    // "testedited" tests the front editing window's object.
    TestableWindow window;
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    controller.launcherNotification({{"action", "testedited"}});
    EXPECT_EQ(window.tests, 1);
    // A malformed request is dropped.
    controller.launcherNotification({{"action", "editaction"}, {"param0", "five"}});

    // One alert per missing class.
    m_prompts->expect("AlphaShortcut", PromptService::FirstButton);
    m_prompts->expect("BetaShortcut", PromptService::FirstButton);
    controller.addMissingPlugin("AlphaShortcut");
    controller.addMissingPlugin("AlphaShortcut");
    controller.addMissingPlugin("BetaShortcut");
    EXPECT_EQ(controller.missingPlugins(), (QStringList {"AlphaShortcut", "BetaShortcut"}));

    // The feedback mail's address is escaped whole.
    const QString mail = controller.feedbackMailURL("FeedbackSubject", "FeedbackMessage");
    EXPECT_TRUE(mail.startsWith("mailto:")) << qPrintable(mail);
    EXPECT_FALSE(mail.mid(7).contains(' ')) << qPrintable(mail);
    // It names this system and machine, not another platform's version.
    const QString body = QUrl::fromPercentEncoding(mail.toUtf8());
    EXPECT_TRUE(body.contains(
        QStringLiteral("on %1 (%2)").arg(QSysInfo::prettyProductName(), QSysInfo::currentCpuArchitecture())))
        << qPrintable(body);
    EXPECT_FALSE(body.contains("Intel 64")) << qPrintable(body);
}

namespace {

// Files of the tests' drops: text files give one model.
class DropFilesAction : public QVAction
{
};

class DropFilesClass : public QVActionClassOf<DropFilesAction>
{
public:
    DropFilesClass()
        : QVActionClassOf(QStringLiteral("DropFilesShortcut"))
    {
    }
    int familyID() const override { return 1003; }
    QList<int> modelsID() const override { return {1}; }
    QVariantMap newDataForAction(int) const override { return newDataForClass(); }
    QImage imageForModelIDWithSize(int, int size) const override
    {
        QImage image(size, size, QImage::Format_ARGB32);
        image.fill(Qt::gray);
        return image;
    }
    std::optional<QStringList> pasteboardTypes() const override
    {
        return QStringList {QStringLiteral("text/uri-list")};
    }
    QList<int> modelsIDForPasteboard(const QMimeData *pasteboard) const override
    {
        for (const QUrl &url : pasteboard->urls()) {
            if (url.toLocalFile().endsWith(QLatin1String(".txt")))
                return {1};
        }
        return {};
    }
};

void clearStores()
{
    QVEMenusManager::sharedManager().removeAllObjects();
    QVEShortcutsManager::sharedManager().removeAllObjects();
    QVELaunchersManager::sharedManager().removeAllObjects();
    QVEActionsManager::sharedManager().removeAllObjects();
}

} // namespace

// Files opened with the editor go through its own window services: a batch is decided by its
// first file, a single candidate still shows the chooser, no candidate shows nothing.
TEST_F(EditorApp, OpenedFilesAreImportedOrOfferedByTheirFirstFile)
{
    QVEController controller {QString()};
    auto files = std::make_shared<DropFilesClass>();
    if (!qova::ClassRegistry::shared().classNamed(files->className()))
        qova::ClassRegistry::shared().registerClass(files);
    QVEModelsManager::sharedManager().addClass(files);
    const QString text = m_temp.writeFile("notes.txt", "text");
    const QString picture = m_temp.writeFile("picture.png", "png");
    const QString exchange = m_temp.writeFile("objects.qvex",
        qova::PropertyList::toData(QVariantMap {{"exportedactions",
            QVariantList {
                QVariantMap {{"actionID", 3}, {"actionclass", "DropFilesShortcut"}, {"actionname", "in"}}}}}));
    auto &actions = QVEActionsManager::sharedManager();

    struct Case
    {
        const char *name;
        QStringList paths;
        int chooserRows; // -1: no chooser
        int imported;
    };
    const Case cases[] = {
        {"an exchange file first", {exchange, text}, -1, 1},
        {"a text file first", {text, exchange}, 1, 0},
        {"one candidate", {text}, 1, 0},
        {"no candidate", {picture}, -1, 0},
    };
    for (const Case &c : cases) {
        m_prompts->chooserRuns.clear();
        const int before = actions.objectCount();
        controller.openFiles(c.paths);
        // Nothing until the batch closes.
        EXPECT_TRUE(m_prompts->chooserRuns.isEmpty()) << c.name;
        QVEFileDrops::shared().flush();
        if (c.chooserRows < 0) {
            EXPECT_TRUE(m_prompts->chooserRuns.isEmpty()) << c.name;
        } else {
            ASSERT_EQ(m_prompts->chooserRuns.size(), 1) << c.name;
            EXPECT_EQ(m_prompts->chooserRuns.first().size(), c.chooserRows) << c.name;
        }
        // The chooser was cancelled: only imports add actions.
        EXPECT_EQ(actions.objectCount(), before + c.imported) << c.name;
    }
    clearStores();
    QVEModelsManager::sharedManager().clear();
}

// The editor's own host asks through the prompts: a used launcher goes only when the user says
// Delete, a shortcut in a menu cannot go and the user is told; Test tells the user when the engine
// is not on the bus and otherwise sends the shortcut to it.
TEST_F(EditorApp, UsedObjectsAskBeforeGoingAndTestNeedsTheEngine)
{
    QVEController controller {QString()};
    auto &launchers = QVELaunchersManager::sharedManager();
    auto &shortcuts = QVEShortcutsManager::sharedManager();
    const QVariantMap launcherData = QVLauncher::newDataForType(0);
    const quint32 launcherID = launcherData.value("launcherID").toUInt();
    launchers.setLaunchers({launcherData});
    const auto launcher = launchers.launcherWithID(launcherID);
    ASSERT_TRUE(launcher);
    QVariantMap cut = QVShortcut::newData();
    cut.insert("cutname", "Used shortcut");
    cut.insert("cutlaunchers", QVariantList {QVLauncher::newLauncherRefDictWithLauncherDict(launcher->dictValue())});
    shortcuts.setShortcuts({cut});
    const quint32 cutID = cut.value("cutID").toUInt();
    ASSERT_TRUE(shortcuts.objectWithID(cutID));

    m_prompts->expect(launcher->nameValue(), PromptService::SecondButton);
    launchers.delLaunchersID({launcherID}, true, false);
    EXPECT_TRUE(launchers.launcherWithID(launcherID)) << "Cancel keeps the launcher";
    EXPECT_EQ(m_prompts->askedButtons.value(0).value(1), QVEStrings::localized("Annuler", "Cancel"));
    m_prompts->expect(launcher->nameValue(), PromptService::FirstButton);
    launchers.delLaunchersID({launcherID}, true, false);
    EXPECT_FALSE(launchers.launcherWithID(launcherID)) << "Delete deletes it";

    QVEMenusManager::sharedManager().newMenuWithShortcuts({shortcuts.objectWithID(cutID)->dictValue()});
    m_prompts->expect("Used shortcut", PromptService::FirstButton);
    shortcuts.delShortcutsID({cutID}, true, false, false);
    EXPECT_TRUE(shortcuts.objectWithID(cutID));

    // Test: no engine on the bus, then one.
    CommandRecorder recorder;
    m_prompts->expect(
        QVEStrings::localized("PasTesterRaccourci", "The shortcut cannot be tested"), PromptService::FirstButton);
    shortcuts.runShortcutsID({cutID});
    QTest::qWait(300);
    EXPECT_TRUE(recorder.commands.isEmpty());
    ASSERT_TRUE(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("engine3"))
                    .registerService(QStringLiteral("org.qova.Qova")));
    ASSERT_TRUE(QTest::qWaitFor([] { return QVEEngineLink::isEngineRunning(); }, 5000));
    shortcuts.runShortcutsID({cutID});
    ASSERT_TRUE(recorder.waitFor(1));
    EXPECT_TRUE(recorder.commands.first().startsWith("runshortcut")) << qPrintable(recorder.commands.first());
    QDBusConnection::disconnectFromBus(QStringLiteral("engine3"));
    EXPECT_TRUE(QTest::qWaitFor([] { return !QVEEngineLink::isEngineRunning(); }, 5000));
    clearStores();
}

namespace {

// The editor launched in process (finishLaunching) on empty object files in the test's folders.
class LaunchedEditor : public EditorApp
{
protected:
    void SetUp() override
    {
        EditorApp::SetUp();
        m_config = std::make_unique<ScopedEnv>("XDG_CONFIG_HOME", m_temp.path("config").toUtf8());
        m_local = std::make_unique<ScopedEnv>("QOVA_LOCAL_DOMAIN_DIR", m_temp.path("local").toUtf8());
        const QString objects = m_temp.path("config/Qova");
        QDir().mkpath(objects);
        for (QVObjectFiles::Kind kind : QVObjectFiles::kinds())
            ASSERT_TRUE(QVObjectFiles::writeObjectFile(objects, kind, {}, 1));
        ASSERT_TRUE(
            qova::PropertyList::writeFile(objects + "/Preferences.plist", QVariantMap {{"GEHotkeyConflict", false}}));
        QVEFiles::shared().forgetFolders();
        m_controller = std::make_unique<QVEController>(QString());
        m_controller->finishLaunching();
    }
    void TearDown() override
    {
        m_controller.reset();
        QVEFiles::shared().forgetFolders();
        clearStores();
        m_local.reset();
        m_config.reset();
        EditorApp::TearDown();
    }
    void refreshMenus() { Q_EMIT m_controller->mainWindow()->menuBar()->findChild<QMenu *>()->aboutToShow(); }

    std::unique_ptr<ScopedEnv> m_config;
    std::unique_ptr<ScopedEnv> m_local;
    std::unique_ptr<QVEController> m_controller;
};

} // namespace

// Commands whose windows do not exist yet are on the menus and disabled: the user guide outside
// an engine bundle, and New Menu / New Palette until their editing windows exist.
TEST_F(LaunchedEditor, CommandsOfWindowsStillToComeAreDisabled)
{
    refreshMenus();
    for (const char *name : {"showHelp", "MINewMenu", "MINewPalette"}) {
        QAction *item = m_controller->action(QString::fromLatin1(name));
        ASSERT_TRUE(item) << name;
        EXPECT_FALSE(item->isEnabled()) << name;
    }
    QVEMenusManager::setEditorFactory([] { return std::shared_ptr<QVEMenuEditor>(); });
    refreshMenus();
    EXPECT_TRUE(m_controller->action("MINewMenu")->isEnabled());
    EXPECT_FALSE(m_controller->action("MINewPalette")->isEnabled());
    QVEMenusManager::setEditorFactory(nullptr);
}

// Assistive technology finds every control of the editor's windows by a name and every window by
// its title: the main window with its menus and toolbar, the report window, the chooser.
TEST_F(LaunchedEditor, EveryControlHasANameAndEveryWindowATitle)
{
    m_controller->reportWindow()->showReport();
    QVEChooserDialog chooser({QVariantMap {{"modelclass", "NoSuchClass"}, {"modeltitle", "Text"}, {"modelID", 1}}});
    chooser.show();
    const QList<QWidget *> windows {m_controller->mainWindow(), m_controller->reportWindow(), &chooser};
    for (QWidget *window : windows) {
        EXPECT_FALSE(window->windowTitle().isEmpty()) << window->metaObject()->className();
        QList<QWidget *> controls = window->findChildren<QWidget *>();
        for (QWidget *control : std::as_const(controls)) {
            const bool named = qobject_cast<QAbstractButton *>(control) || qobject_cast<QLineEdit *>(control)
                || qobject_cast<QAbstractItemView *>(control) || qobject_cast<QTabBar *>(control)
                || qobject_cast<QPlainTextEdit *>(control) || qobject_cast<QMenuBar *>(control)
                || qobject_cast<QToolBar *>(control);
            // What the user meets: shown controls, not Qt's own hidden parts (overflow buttons,
            // hidden table headers).
            if (!named || !control->isVisibleTo(window))
                continue;
            QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(control);
            ASSERT_TRUE(accessible) << control->metaObject()->className();
            EXPECT_FALSE(accessible->text(QAccessible::Name).isEmpty())
                << window->windowTitle().toStdString() << ": " << control->metaObject()->className() << " "
                << control->objectName().toStdString();
        }
    }
    // The menus of the menu bar and their items, submenus included, are named by their titles.
    QList<QMenu *> menus;
    for (QAction *top : m_controller->mainWindow()->menuBar()->actions())
        menus << top->menu();
    while (!menus.isEmpty()) {
        QMenu *menu = menus.takeFirst();
        ASSERT_TRUE(menu);
        EXPECT_FALSE(QAccessible::queryAccessibleInterface(menu)->text(QAccessible::Name).isEmpty());
        for (QAction *item : menu->actions()) {
            if (item->isSeparator())
                continue;
            EXPECT_FALSE(item->text().isEmpty())
                << menu->title().toStdString() << " " << item->objectName().toStdString();
            if (item->menu())
                menus << item->menu();
        }
    }
}

// The editor's text field: a click in a filled field leaves its whole text selected, so typing
// replaces it; in an empty field a click selects nothing.
TEST_F(EditorApp, AClickInAFilledTextFieldSelectsAllOfIt)
{
    ZTTextField field;
    field.resize(240, 30);
    field.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&field));
    QTest::mouseClick(&field, Qt::LeftButton, {}, QPoint(6, 15));
    EXPECT_FALSE(field.hasSelectedText());
    field.setText("Open the mail");
    for (int x : {6, 60, 200}) {
        field.deselect();
        QTest::mouseClick(&field, Qt::LeftButton, {}, QPoint(x, 15));
        EXPECT_EQ(field.selectedText(), "Open the mail") << x;
    }
    QTest::keyClicks(&field, "Quit");
    EXPECT_EQ(field.text(), "Quit");
}

namespace {

// Every row's text of a tree, depth first.
QStringList treeTexts(const QAbstractItemModel *model, const QModelIndex &parent = {})
{
    QStringList texts;
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        texts << index.data().toString() << treeTexts(model, index);
    }
    return texts;
}

// Empty object files in the test's objects folder; answers the folder.
QString emptyObjectFiles(const TempDir &temp)
{
    const QString objects = temp.path("config/Qova");
    QDir().mkpath(objects);
    for (QVObjectFiles::Kind kind : QVObjectFiles::kinds())
        EXPECT_TRUE(QVObjectFiles::writeObjectFile(objects, kind, {}, 1));
    return objects;
}

QVariantMap contextData(int type, quint32 id, const QString &name)
{
    QVariantMap context = QVContext::newDataForType(type);
    context.insert("contextID", qint64(id));
    context.insert("contextname", name);
    return context;
}

// The controller started on object files whose only objects are the contexts, without the
// hot-key clash warning.
std::unique_ptr<QVEController> controllerOnContexts(const TempDir &temp, const QVariantList &contexts)
{
    const QString objects = emptyObjectFiles(temp);
    EXPECT_TRUE(
        QVObjectFiles::writeObjectFile(objects, QVObjectFiles::Kind::Contexts, contexts, quint32(contexts.size())));
    EXPECT_TRUE(
        qova::PropertyList::writeFile(objects + "/Preferences.plist", QVariantMap {{"GEHotkeyConflict", false}}));
    QVEFiles::shared().forgetFolders();
    auto controller = std::make_unique<QVEController>(QString());
    installMainLists(*controller);
    controller->finishLaunching();
    return controller;
}

} // namespace

// The outline at start shows the contexts read from the files with the context of the saved
// state (else context 0) selected; Revert and an import keep the selected context, and a context
// the reload took away leaves context 0 selected, never a filter on a context no row shows.
TEST_F(EditorApp, OutlineShowsTheReadContextsAndKeepsItsSelectionOverReloads)
{
    ScopedEnv config("XDG_CONFIG_HOME", m_temp.path("config").toUtf8());
    ScopedEnv local("QOVA_LOCAL_DOMAIN_DIR", m_temp.path("local").toUtf8());
    auto controller = controllerOnContexts(m_temp,
        {contextData(QVContext::Universal, 0, "Universal"), contextData(QVContext::AppFrontmost, 1, "In xterm"),
            contextData(QVContext::AppRunning, 2, "With gvim")});
    auto *tree = controller->mainWindow()->findChild<QTreeView *>("CVContextsTable");
    ASSERT_TRUE(tree);
    const QStringList texts = treeTexts(tree->model());
    for (const char *name : {"Universal", "In xterm", "With gvim"})
        EXPECT_TRUE(texts.contains(name)) << name << ": " << qPrintable(texts.join(", "));
    const auto selected = [&] {
        const auto context = controller->mainWindow()->selectedContextDict();
        return context ? context->value("contextID").toLongLong() : -1;
    };
    EXPECT_EQ(selected(), 0);

    struct Case
    {
        const char *name;
        quint32 select;
        std::function<void()> reload;
        qint64 expected;
    };
    const QString exchange = m_temp.path("one.qvex");
    ASSERT_TRUE(qova::PropertyList::writeFile(exchange,
        QVariantMap {{"exportedcontexts", QVariantList {contextData(QVContext::AppNotRunning, 7, "No gimp")}}}));
    const Case cases[] = {
        {"revert", 1, [&] { controller->revertToSaved(); }, 1},
        {"import", 2, [&] { ASSERT_TRUE(QVEImporter::sharedImporter().importFromFile(exchange).ok); }, 2},
        // The context selected was made in this session: the revert takes it away.
        {"revert of a new context", 99, [&] { controller->revertToSaved(); }, 0},
    };
    for (const Case &c : cases) {
        quint32 id = c.select;
        if (id == 99) {
            QVEContextsManager::sharedManager().newContextForType(QVContext::AppRunning);
            id = QVContext::currentContextID() - 1;
        }
        auto *model = qobject_cast<QVEContextsModel *>(tree->model());
        ASSERT_TRUE(model);
        const QModelIndex index = model->indexOfContextID(id);
        tree->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        ASSERT_EQ(selected(), qint64(id)) << c.name;
        ASSERT_TRUE(index.isValid()) << c.name;
        c.reload();
        EXPECT_EQ(selected(), c.expected) << c.name;
        EXPECT_FALSE(tree->selectionModel()->selectedRows().isEmpty()) << c.name;
    }
    controller.reset();
    QVEFiles::shared().forgetFolders();
    clearStores();
    QVEContextsManager::sharedManager().removeAllObjects();
}

// What an import adds is unsaved until Save; once saved, nothing is left that Quit would ask
// about (the close question comes only with changes).
TEST_F(EditorApp, ASavedImportLeavesNoUnsavedChanges)
{
    ScopedEnv config("XDG_CONFIG_HOME", m_temp.path("config").toUtf8());
    ScopedEnv local("QOVA_LOCAL_DOMAIN_DIR", m_temp.path("local").toUtf8());
    auto controller = controllerOnContexts(m_temp, {contextData(QVContext::Universal, 0, "Universal")});
    EXPECT_FALSE(controller->hasUnsavedChanges());

    const QVariantMap once {{"runrepeatnum", 0}, {"runrepeatpause", 0.0}};
    const QString exchange = m_temp.path("hot key.qvex");
    ASSERT_TRUE(qova::PropertyList::writeFile(exchange,
        QVariantMap {
            {"exportedactions",
                QVariantList {QVariantMap {{"actionID", 4}, {"actionname", "fired"}, {"actionclass", "CommandShortcut"},
                    {"actiondata", QVariantMap {{"Action", 1}, {"Source", "true"}, {"InTerminal", false}}}}}},
            {"exportedlaunchers",
                QVariantList {QVariantMap {{"launcherID", 3}, {"launchertype", 0},
                    {"launcherparams", QVariantMap {{"launcherkeycode", 0x60026}, {"launcherkeyrelease", false}}}}}},
            {"exportedcontexts", QVariantList {contextData(QVContext::Universal, 0, "Universal")}},
            {"exportedshortcuts",
                QVariantList {QVariantMap {{"cutID", 9}, {"cutname", "imported"}, {"cutimage", QByteArray()},
                    {"cutrunparams", once},
                    {"cutactions",
                        QVariantList {
                            QVariantMap {{"cutactionID", 4}, {"cutactionactive", true}, {"cutactionrunparams", once}}}},
                    {"cutlaunchers", QVariantList {QVariantMap {{"cutlauncherID", 3}, {"cutlauncheractive", true}}}},
                    {"cutcontexts", QVariantList {QVariantMap {{"cutcontextID", 0}, {"cutcontextactive", true}}}}}}}}));
    // This test program holds no command family.
    m_prompts->expect("CommandShortcut is missing", PromptService::FirstButton);
    ASSERT_TRUE(QVEImporter::sharedImporter().importFromFile(exchange).ok);
    QCoreApplication::processEvents();
    EXPECT_TRUE(controller->hasUnsavedChanges());
    ASSERT_TRUE(controller->MIUpdateNow());
    QCoreApplication::processEvents();
    EXPECT_FALSE(controller->hasUnsavedChanges());
    EXPECT_EQ(QVEShortcutsManager::sharedManager().objectCount(), 1);

    controller.reset();
    QVEFiles::shared().forgetFolders();
    clearStores();
    QVEContextsManager::sharedManager().removeAllObjects();
}

// A "Preferences.plist" that cannot be read is told once at start, with the copy kept aside.
TEST_F(EditorApp, ADamagedPreferencesFileIsToldAtStart)
{
    ScopedEnv config("XDG_CONFIG_HOME", m_temp.path("config").toUtf8());
    ScopedEnv local("QOVA_LOCAL_DOMAIN_DIR", m_temp.path("local").toUtf8());
    const QString objects = emptyObjectFiles(m_temp);
    m_temp.writeFile("config/Qova/Preferences.plist", "<?xml version=\"1.0\"?><plist><dict><key>GEHot");
    QVEPreferencesFile::shared().reload();
    QVEFiles::shared().forgetFolders();
    m_prompts->expect("Preferences.plist cannot be read", PromptService::FirstButton);
    {
        QVEController controller {QString()};
        controller.finishLaunching();
    }
    EXPECT_EQ(m_prompts->asked.filter("Preferences.plist").size(), 1);
    EXPECT_TRUE(QFile::exists(objects + "/Preferences.plist.damaged"));
    QVEPreferencesFile::shared().reload();
    QVEFiles::shared().forgetFolders();
    clearStores();
}
