// Links that must survive undo, the commands that make menus and palettes from a selection of
// another store, the stores' sorts, and the store functions the lists and windows call.
#include "EditorCoreFixture.h"
#include "TestActionClass.h"

#include "QVAction.h"
#include "QVContext.h"
#include "QVEActionsManager.h"
#include "QVEContextsManager.h"
#include "QVELaunchersManager.h"
#include "QVENotifications.h"
#include "QVEPasteboard.h"
#include "QVEShortcutsManager.h"
#include "QVLauncher.h"
#include "QVShortcut.h"

#include "ClassRegistry.h"
#include "KeyCode.h"
#include "KeyText.h"
#include "NotificationCenter.h"
#include "PropertyList.h"
#include "UndoManager.h"

#include <QFile>
#include <QMimeData>

using namespace qova::test;

namespace {

// A shortcut's editing window that the test closes itself: Cancel lets the shortcut go.
class ScriptedShortcutEditor : public QVEShortcutEditor
{
public:
    void displayWithShortcut(const std::shared_ptr<QVShortcut> &shortcut) override { m_shortcut = shortcut; }
    void abortEditing() override { cancel(); }
    void makeFront() override { }
    QVariantMap editedRunParametersDict() const override { return runParameters; }
    QVariantList editedActionsDictArray() const override { return actionReferences; }
    void cancel()
    {
        if (const auto shortcut = m_shortcut.lock())
            shortcut->releaseEditor();
    }
    QVariantMap runParameters;
    QVariantList actionReferences;

private:
    std::weak_ptr<QVShortcut> m_shortcut;
};

// An action family whose model 2 is never complete: its actions are not valid.
class CheckedAction : public TestStoreAction
{
public:
    bool isValid() const override
    {
        return storedDictionary().value("actiondata").toMap().value("Action").toInt() != 2;
    }
};

class CheckedActionClass : public QVActionClassOf<CheckedAction>
{
public:
    static constexpr const char *kName = "TestCheckedShortcut";
    CheckedActionClass()
        : QVActionClassOf(QString::fromLatin1(kName))
    {
    }
    int familyID() const override { return 1009; }
    QList<int> modelsID() const override { return {1, 2}; }
    QVariantMap newDataForAction(int model) const override
    {
        QVariantMap data = newDataForClass();
        data.insert("actiondata", QVariantMap {{"Action", model}});
        data.insert("actionname", QStringLiteral("Checked %1").arg(model));
        return data;
    }
};

QVariantMap checkedModel(int model)
{
    return {{"modelclass", QString::fromLatin1(CheckedActionClass::kName)}, {"modelID", model}};
}

class StoreCommandsTest : public EditorCoreTest
{
protected:
    void SetUp() override
    {
        EditorCoreTest::SetUp();
        registerTestStoreActionClass();
        if (!qova::ClassRegistry::shared().classNamed(QString::fromLatin1(CheckedActionClass::kName)))
            qova::ClassRegistry::shared().registerClass(std::make_shared<CheckedActionClass>());
        contexts().setContexts({QVContext::newDataForType(QVContext::Universal)});
    }
    static QVEActionsManager &actions() { return QVEActionsManager::sharedManager(); }
    static QVEShortcutsManager &shortcuts() { return QVEShortcutsManager::sharedManager(); }
    static QVELaunchersManager &launchers() { return QVELaunchersManager::sharedManager(); }
    static QVEContextsManager &contexts() { return QVEContextsManager::sharedManager(); }
    // Stored actions of the test family, models 1, 2, ...: IDs from the action counter.
    static QList<quint32> storedActions(int count)
    {
        QVariantList models;
        for (int m = 1; m <= count; ++m)
            models << QVariantMap {{"modelclass", QString::fromLatin1(TestStoreActionClass::kName)}, {"modelID", m}};
        QList<quint32> ids;
        for (const QVariant &dict : actions().newActionsWithModels(models))
            ids << dict.toMap().value("actionID").toUInt();
        return ids;
    }
    static std::shared_ptr<QVShortcut> storedShortcut(const QList<quint32> &actionIDs)
    {
        QVariantList dicts;
        for (quint32 id : actionIDs)
            dicts << actions().actionWithID(id)->dictValue();
        const QVariantMap data = QVShortcut::newDataWithActionsDict(dicts);
        shortcuts().addShortcutObject(data);
        return shortcuts().objectWithID(data.value("cutID").toUInt());
    }
    static QVariantMap savedAction(quint32 id)
    {
        for (const QVariant &dict : actions().actionsDictArray())
            if (dict.toMap().value("actionID").toUInt() == id)
                return dict.toMap();
        return {};
    }
};

} // namespace

// Deleting an action while the window of a shortcut that uses it is open leaves the reference
// to the window; when the window is cancelled and the deletion undone, the action comes back
// and must count the shortcut among its users again, or it would be saved as unused and the
// engine would drop it.
TEST_F(StoreCommandsTest, AnActionGivenBackCountsTheShortcutsThatStillNameIt)
{
    const QList<quint32> ids = storedActions(2);
    const auto shortcut = storedShortcut(ids);
    auto window = std::make_shared<ScriptedShortcutEditor>();
    shortcut->editInEditor(window);
    actions().delActionsID({ids[0]}, true, false);
    endEvent();
    ASSERT_FALSE(actions().actionWithID(ids[0]));
    window->cancel();
    ASSERT_TRUE(actions().undoManager()->undo());

    const auto action = actions().actionWithID(ids[0]);
    ASSERT_TRUE(action);
    EXPECT_EQ(shortcut->actionsDictArray().size(), 2);
    EXPECT_EQ(action->linkedObjects().size(), 1);
    EXPECT_FALSE(savedAction(ids[0]).value("actionnotused").toBool());
    // Settling again changes nothing: one entry per reference.
    actions().reloadActions();
    EXPECT_EQ(action->linkedObjects().size(), 1);
    EXPECT_EQ(actions().actionWithID(ids[1])->linkedObjects().size(), 1);

    // The same for a launcher given back.
    auto launcher = launchers().newLauncherWithDict(QVLauncher::datasForType(3).first().toMap());
    shortcut->addAuxObjects({launcher.get()});
    endEvent();
    shortcut->editInEditor(window);
    launchers().delLaunchersID({launcher->IDValue()}, true, false);
    endEvent();
    window->cancel();
    ASSERT_TRUE(launchers().undoManager()->undo());
    ASSERT_TRUE(launchers().launcherWithID(launcher->IDValue()));
    EXPECT_EQ(launchers().launcherWithID(launcher->IDValue())->linkedObjects().size(), 1);
}

// The actions library's checks: the unused actions and those whose plug-in finds them
// incomplete, in store order.
TEST_F(StoreCommandsTest, UnusedAndInvalidActions)
{
    actions().newActionsWithModels({checkedModel(1), checkedModel(2), checkedModel(2), checkedModel(1)});
    storedShortcut({1, 3});
    const auto ids = [](const std::vector<std::shared_ptr<QVAction>> &found) {
        QList<quint32> list;
        for (const auto &action : found)
            list << action->IDValue();
        return list;
    };
    EXPECT_EQ(ids(actions().unusedActions()), QList<quint32>({0, 2}));
    EXPECT_EQ(ids(actions().actionsNotValid()), QList<quint32>({1, 2}));
    // What the files say agrees: the unused ones are marked so for the engine.
    EXPECT_TRUE(savedAction(2).value("actionnotused").toBool());
    EXPECT_FALSE(savedAction(3).value("actionnotused").toBool());
}

// A catalogue drag gives one action per model entry, as one titled step; a damaged or foreign
// payload gives nothing.
TEST_F(StoreCommandsTest, PastedModelsBecomeActions)
{
    std::unique_ptr<QMimeData> models(
        QVEPasteboard::mimeDataWithDictionaries(QVEPasteboard::kModelType, QVEPasteboard::kModelKey,
            {checkedModel(2), QVariantMap {{"modelclass", "NoSuchClass"}, {"modelID", 1}}, checkedModel(1)}));
    actions().pasteModelsWithPasteboard(models.get());
    endEvent();
    ASSERT_EQ(actions().objectCount(), 2);
    EXPECT_EQ(actions().actionWithID(0)->nameValue(), "Checked 2");
    EXPECT_EQ(actions().actionWithID(1)->nameValue(), "Checked 1");
    EXPECT_TRUE(actions().actionWithID(0)->isNew());
    EXPECT_EQ(actions().undoManager()->undoActionName(), "Add 2 Actions");
    ASSERT_TRUE(actions().undoManager()->undo());
    EXPECT_EQ(actions().objectCount(), 0);

    QMimeData damaged;
    damaged.setData(QVEPasteboard::kModelType, "<plist><dict><key>QVModelDicts</key><string>x</string></dict>");
    actions().pasteModelsWithPasteboard(&damaged);
    QMimeData text;
    text.setText("Checked");
    actions().pasteModelsWithPasteboard(&text);
    actions().pasteModelsWithPasteboard(nullptr);
    EXPECT_EQ(actions().objectCount(), 0);
}

// The export writes the found actions in the order of the IDs; a cancelled panel writes
// nothing, and a failed write says so.
TEST_F(StoreCommandsTest, ExportedActionsAndAFailedExport)
{
    const QList<quint32> ids = storedActions(2);
    EXPECT_FALSE(actions().exportActionsID(ids));

    m_windows->savePath = m_temp.path("actions.qvex");
    ASSERT_TRUE(actions().exportActionsID({ids[1], 77, ids[0]}));
    const QVariantMap file = qova::PropertyList::readFile(m_windows->savePath).toMap();
    EXPECT_EQ(file.keys(), QStringList {"exportedactions"});
    EXPECT_EQ(file.value("exportedactions").toList(),
        (QVariantList {actions().actionWithID(ids[1])->dictValue(), actions().actionWithID(ids[0])->dictValue()}));
    EXPECT_TRUE(m_host->alerts.isEmpty());

    m_windows->savePath = m_temp.path("missing/folder/actions.qvex");
    EXPECT_FALSE(actions().exportActionsID(ids));
    ASSERT_EQ(m_host->alerts.size(), 1);
    EXPECT_TRUE(m_host->alerts.first().startsWith("File error")) << qPrintable(m_host->alerts.first());
    EXPECT_FALSE(QFile::exists(m_windows->savePath));
}

// Testing a shortcut: without the engine the user is told and nothing is sent; with its window
// open, what goes to the engine is what the window holds, with the dictionaries of the actions
// the window names.
TEST_F(StoreCommandsTest, TestingAShortcutSendsTheWindowsValues)
{
    const QList<quint32> ids = storedActions(3);
    const auto shortcut = storedShortcut({ids[0]});
    m_host->engineRunning = false;
    shortcuts().runShortcutsID({shortcut->IDValue()});
    ASSERT_EQ(m_host->alerts.size(), 1);
    EXPECT_TRUE(m_host->alerts.first().contains("Qova")) << qPrintable(m_host->alerts.first());

    auto window = std::make_shared<ScriptedShortcutEditor>();
    window->runParameters = {{"runrepeatnum", 2}, {"runrepeatpause", 0.5}};
    window->actionReferences = {QVShortcut::newActionRefDictWithActionDict(actions().actionWithID(ids[2])->dictValue()),
        QVShortcut::newActionRefDictWithActionDict(actions().actionWithID(ids[1])->dictValue())};
    shortcut->editInEditor(window);
    const QVariantMap payload = shortcut->testPayload();
    const QVariantMap sent = payload.value("exportedshortcuts").toMap();
    EXPECT_EQ(sent.value("cutrunparams"), window->runParameters);
    EXPECT_EQ(sent.value("cutactions"), window->actionReferences);
    EXPECT_EQ(payload.value("exportedactions").toList(),
        (QVariantList {actions().actionWithID(ids[2])->dictValue(), actions().actionWithID(ids[1])->dictValue()}));
    // The stored shortcut is not changed by a test.
    EXPECT_EQ(shortcut->actionsDictArray().size(), 1);
    window->cancel();
}

// The contexts that hold a rule of a type, active or not, each once, in store order.
TEST_F(StoreCommandsTest, ContextsWithRuleType)
{
    const auto rule = [](int type, bool active) {
        return QVariantMap {{"ruletype", type}, {"ruleactive", active}};
    };
    for (const QVariantList &rules : {QVariantList {rule(1, true)}, QVariantList {rule(2, false), rule(1, false)},
             QVariantList {rule(2, true), rule(2, true)}, QVariantList {}}) {
        QVariantMap context = QVContext::newDataForType(QVContext::AppRunning);
        context.insert("contextrules", rules);
        contexts().addContextObject(context);
    }
    const auto ids = [](const std::vector<std::shared_ptr<QVContext>> &found) {
        QList<quint32> list;
        for (const auto &context : found)
            list << context->IDValue();
        return list;
    };
    EXPECT_EQ(ids(contexts().contextsWithRuleType(1)), QList<quint32>({1, 2}));
    EXPECT_EQ(ids(contexts().contextsWithRuleType(2)), QList<quint32>({2, 3}));
    EXPECT_TRUE(contexts().contextsWithRuleType(7).empty());
}

// The start-up warning names the key launchers that a desktop shortcut hides: by their first
// key, or by their second key under the first key's modifiers.
TEST_F(StoreCommandsTest, KeyLaunchersHiddenByDesktopShortcuts)
{
    using namespace qova;
    KeyText::shared().setSystemHotkeyReader([] {
        return QList<SystemAccelerator> {
            {KeyFlag::kCommand, 0, VirtualKey::Space}, {KeyFlag::kControl | KeyFlag::kOption, 0, VirtualKey::Tab}};
    });
    const auto keyLauncher = [](int first, int second) {
        QVariantMap data = QVLauncher::newDataForType(QVLauncher::HotKey);
        QVariantMap params = data.value("launcherparams").toMap();
        params.insert("launcherkeycode", first);
        if (second >= 0)
            params.insert("launcherkeysecondcode", second);
        data.insert("launcherparams", params);
        launchers().addLauncherObject(data);
        return launchers().allLaunchersArray().back();
    };
    EXPECT_EQ(launchers().labelOfConflictingKeyBasedLaunchers(), "");
    const auto space = keyLauncher(KeyFlag::kCommand | VirtualKey::Space, -1);
    keyLauncher(KeyFlag::kCommand | VirtualKey::Tab, -1);
    const auto sequence = keyLauncher(KeyFlag::kControl | KeyFlag::kOption | VirtualKey::A, VirtualKey::Tab);
    keyLauncher(KeyFlag::kCommand | VirtualKey::Space, -1); // the same key again: named once
    keyLauncher(KeyFlag::kControl | VirtualKey::A, VirtualKey::Tab);
    launchers().addLauncherObject(QVLauncher::newDataForType(QVLauncher::Date));
    EXPECT_EQ(launchers().labelOfConflictingKeyBasedLaunchers(), space->nameValue() + ", " + sequence->nameValue());
    KeyText::shared().setSystemHotkeyReader([] { return QList<SystemAccelerator>(); });
}

// Substituting a launcher moves every user to the new one, every reference of each,
// tells the windows, and deletes the old launcher once nothing uses it.
TEST_F(StoreCommandsTest, SubstitutedLauncherMovesEveryUser)
{
    const auto oldLauncher
        = launchers().newLauncherWithDict(QVLauncher::datasForType(QVLauncher::HotKey).first().toMap());
    QVariantMap other = QVLauncher::datasForType(QVLauncher::Date).first().toMap();
    const auto newLauncher = launchers().newLauncherWithDict(other);
    const QVariantMap ref = QVLauncher::newLauncherRefDictWithLauncherDict(oldLauncher->dictValue());
    QList<quint32> users;
    for (const QVariantList &refs : {QVariantList {ref}, QVariantList {ref, ref}, QVariantList {ref}}) {
        QVariantMap data = QVShortcut::newData();
        data.insert("cutlaunchers", refs);
        shortcuts().addShortcutObject(data);
        users << data.value("cutID").toUInt();
    }
    QStringList seen;
    qova::NotificationCenter::defaultCenter().addObserver(
        QVENotifications::kSubstituteLauncher,
        [&seen](const QString &, const QVariantMap &info) {
            seen << info.value("what").toString() + ">" + info.value("with").toString();
        },
        this);
    launchers().substituteLauncher(oldLauncher, newLauncher, true);
    qova::NotificationCenter::defaultCenter().removeObserver(this);

    // The substitution, then the deletion.
    EXPECT_EQ(seen,
        QStringList({QStringLiteral("%1>%2").arg(oldLauncher->IDValue()).arg(newLauncher->IDValue()),
            QStringLiteral("%1>").arg(oldLauncher->IDValue())}));
    for (quint32 user : users)
        for (const QVariant &reference : shortcuts().objectWithID(user)->launchersDictArray())
            EXPECT_EQ(reference.toMap().value("cutlauncherID").toUInt(), newLauncher->IDValue()) << user;
    EXPECT_EQ(newLauncher->linkedObjects().size(), 4);
    EXPECT_FALSE(launchers().launcherWithID(oldLauncher->IDValue()));
    EXPECT_TRUE(m_host->alerts.isEmpty());
}

// The libraries' sorts by name ignore case.
TEST_F(StoreCommandsTest, SortsByNameIgnoreCase)
{
    storedActions(3);
    const QStringList names {"beta", "Alpha", "GAMMA"};
    for (int i = 0; i < 3; ++i)
        actions().actionWithID(quint32(i))->setNameValue(names[i]);
    std::vector<std::shared_ptr<QVAction>> sorted = actions().allActionsArray();
    std::sort(sorted.begin(), sorted.end(),
        [](const auto &a, const auto &b) { return QVEActionsManager::sortActionsNameAscending(*a, *b) < 0; });
    QStringList order;
    for (const auto &action : sorted)
        order << action->nameValue();
    EXPECT_EQ(order, QStringList({"Alpha", "beta", "GAMMA"}));

    EXPECT_LT(QVEActionsManager::sortModelsTitleAscending(
                  QVariantMap {{"modeltitle", "apple"}}, QVariantMap {{"modeltitle", "Banana"}}),
        0);
    EXPECT_EQ(QVEActionsManager::sortModelsTitleAscending(
                  QVariantMap {{"modeltitle", "Same"}}, QVariantMap {{"modeltitle", "sAME"}}),
        0);
    QVariantMap context = QVContext::newDataForType(QVContext::AppRunning);
    context.insert("contextname", "zebra");
    contexts().addContextObject(context);
    EXPECT_GT(
        QVEContextsManager::sortContextsNameAscending(*contexts().contextWithID(1), *contexts().contextWithID(0)), 0);
}
