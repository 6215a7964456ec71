// The four stores: commands with their undo steps and titles, what they do to one another,
// and IDs that are never handed out twice.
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

#include "NotificationCenter.h"
#include "UndoManager.h"

#include <QMimeData>

using namespace qova::test;
namespace N = QVENotifications;

namespace {

// The notifications posted while it lives: "name" or "name action [ids]".
class Recorder
{
public:
    // Subscribes one object to nine notification names, with its own address as the observer key.
    // The callbacks hold that address too, so a Recorder must stay where it was built for as long
    // as it listens.
    Recorder()
    {
        for (const QString &name :
            {N::kUpdateActions, N::kUpdateLaunchers, N::kUpdateContexts, N::kUpdateShortcuts, N::kUpdateMenus,
                N::kUpdatePalettes, N::kSubstituteAction, N::kSubstituteLauncher, N::kSubstituteContext}) {
            // The last argument is the key under which the destructor takes all nine subscriptions
            // back in one call. Without that removal the centre would go on calling into a
            // Recorder that has left its scope.
            qova::NotificationCenter::defaultCenter().addObserver(
                name, [this](const QString &n, const QVariantMap &info) { record(n, info); }, this);
        }
    }
    ~Recorder() { qova::NotificationCenter::defaultCenter().removeObserver(this); }
    // One entry per notification, in the order of arrival, so the tests can compare order and
    // number as well as content. A test that wants to look at a later command only clears it.
    QStringList lines;

private:
    void record(const QString &name, const QVariantMap &info)
    {
        // The suffix is cut off so that expected lines stay short, as in "UpdateShortcuts".
        QString line = QString(name).remove("Notification");
        // Update notifications without an action key are recorded by name alone. With one, the
        // line gets the code and the IDs: adding actions 0 and 1 gives "UpdateActions 0 [0,1]",
        // and deleting gives code 1.
        if (info.contains(N::kUpdateActionKey)) {
            QStringList ids;
            for (const QVariant &id : info.value(N::kUpdateParameterKey).toList())
                ids << id.toString();
            line += QStringLiteral(" %1 [%2]").arg(info.value(N::kUpdateActionKey).toInt()).arg(ids.join(','));
        }
        // The two keys are tested separately because a deletion posts the substitute notification
        // with no replacement: "SubstituteAction what 0" for a deletion, "SubstituteAction what 0
        // with 2" for a real substitution.
        if (info.contains(N::kWhatKey))
            line += " what " + info.value(N::kWhatKey).toString();
        if (info.contains(N::kWithKey))
            line += " with " + info.value(N::kWithKey).toString();
        lines << line;
    }
};

// Starts each test with the test action class registered and a single universal context, ID 0. The
// tests name objects by literal IDs, so the order in which they create things decides which
// numbers they may expect.
class StoresTest : public EditorCoreTest
{
protected:
    void SetUp() override
    {
        EditorCoreTest::SetUp();
        registerTestStoreActionClass();
        contexts().setContexts({QVariantMap {{"contextID", 0}, {"contexttype", 0}, {"contextname", "All"},
            {"contextparams", QVariantMap()}, {"contextrules", QVariantList()}}});
        // The context above carries its ID in its dictionary, so the counter is set by hand.
        // ContextsCommands relies on it: its first new context must get ID 1.
        QVContext::setNextContextID(1);
    }
    static QVEActionsManager &actions() { return QVEActionsManager::sharedManager(); }
    static QVEShortcutsManager &shortcuts() { return QVEShortcutsManager::sharedManager(); }
    static QVELaunchersManager &launchers() { return QVELaunchersManager::sharedManager(); }
    static QVEContextsManager &contexts() { return QVEContextsManager::sharedManager(); }
    static QVariantMap model(int m)
    {
        return {{"modelclass", QString::fromLatin1(TestStoreActionClass::kName)}, {"modelID", m}};
    }
    // Two stored actions (IDs 0 and 1), not made by a user command.
    static void twoActions() { actions().newActionsWithModels({model(1), model(2)}); }
    // Stores a shortcut that refers to the given actions, in the given order and with repeats
    // kept: {0, 0} makes two references to action 0. The actions must already be in the store,
    // since the lookup result is dereferenced unchecked.
    static quint32 shortcutOf(const QList<quint32> &actionIDs, bool withContext = true)
    {
        QVariantList dicts;
        for (quint32 id : actionIDs)
            dicts << actions().actionWithID(id)->dictValue();
        QVariantMap data = QVShortcut::newDataWithActionsDict(dicts);
        // New shortcut data comes with a reference to a context, so a shortcut without any has to
        // have the list emptied before it is stored.
        if (!withContext)
            data.insert("cutcontexts", QVariantList());
        shortcuts().addShortcutObject(data);
        return data.value("cutID").toUInt();
    }
    // Reads the references back from the stored shortcut in their order, repeats included, so that
    // a test sees both a lost and a doubled reference. The shortcut must exist.
    static QList<quint32> actionRefs(quint32 shortcutID)
    {
        QList<quint32> ids;
        for (const QVariant &ref : shortcuts().objectWithID(shortcutID)->actionsDictArray())
            ids << ref.toMap().value("cutactionID").toUInt();
        return ids;
    }
};

} // namespace

// Follows one command for two actions through its title, its notification, undo and redo, then
// checks that the title takes another form for a single action.
TEST_F(StoresTest, AddingActionsByTheUserIsOneTitledStepThatUndoesAndRedoes)
{
    Recorder seen;
    actions().addActionsWithModels({model(1), model(2)}, false);
    endEvent();
    auto *undo = actions().undoManager();
    EXPECT_EQ(undo->undoActionName(), "Add 2 Actions");
    EXPECT_TRUE(actions().actionWithID(0)->isNew());
    // Both actions arrive in one notification. Two separate ones would make windows refresh twice
    // for one command, and would fail this comparison.
    EXPECT_EQ(seen.lines, QStringList {"UpdateActions 0 [0,1]"});

    ASSERT_TRUE(undo->undo());
    EXPECT_EQ(actions().objectCount(), 0);
    EXPECT_EQ(undo->redoActionName(), "Add 2 Actions");
    ASSERT_TRUE(undo->redo());
    EXPECT_EQ(actions().objectCount(), 2);
    EXPECT_TRUE(actions().actionWithID(1));
    EXPECT_EQ(undo->undoActionName(), "Add 2 Actions");

    // With one action the title names it instead of counting: "Add Action Test 2" against "Add 2
    // Actions".
    actions().addActionsWithModels({model(2)}, false);
    endEvent();
    EXPECT_EQ(undo->undoActionName(), "Add Action Test 2");
}

// Undoing the deletion of an action restores the action only. The references were removed from the
// shortcuts, which are not changed back by the actions' history.
TEST_F(StoresTest, DeletingAnActionLeavesItsShortcutsAndUndoDoesNotGiveThemBack)
{
    twoActions();
    // Action 0 stands on both sides of action 1, so its removal has to take two entries that are
    // not neighbours and keep the one between them.
    const quint32 cut = shortcutOf({0, 1, 0});
    // Closes the steps of the preparation, so that the deletion further down gets a step and a
    // title of its own.
    endEvent();
    Recorder seen;
    // Used: without message nothing happens; with message the user confirms.
    actions().delActionsID({0}, false, false);
    EXPECT_TRUE(actions().actionWithID(0));
    // ID 42 is not stored. It does not stop the deletion of 0 and does not count in the title, but
    // the update notification still passes on the IDs as they were asked for: [0,42].
    actions().delActionsID({0, 42}, true, false);
    endEvent();
    EXPECT_FALSE(actions().actionWithID(0));
    EXPECT_EQ(actionRefs(cut), QList<quint32> {1});
    // The order matters here: the substitution without a replacement comes first, then the update
    // of the actions, then the updates of shortcuts, menus and palettes.
    EXPECT_EQ(seen.lines,
        QStringList(
            {"SubstituteAction what 0", "UpdateActions 1 [0,42]", "UpdateShortcuts", "UpdateMenus", "UpdatePalettes"}));
    EXPECT_EQ(actions().undoManager()->undoActionName(), "Delete Action Test 1");

    ASSERT_TRUE(actions().undoManager()->undo());
    EXPECT_TRUE(actions().actionWithID(0));
    // The action comes back unused, because the shortcut kept only its reference to action 1.
    EXPECT_FALSE(actions().actionWithID(0)->isUsed());
    EXPECT_EQ(actionRefs(cut), QList<quint32> {1});
    ASSERT_TRUE(actions().undoManager()->redo());
    EXPECT_FALSE(actions().actionWithID(0));
}

TEST_F(StoresTest, DuplicateAndSubstituteActions)
{
    twoActions();
    const quint32 a = shortcutOf({0});
    const quint32 b = shortcutOf({0, 0});
    // The unknown ID 77 is skipped, which is why the title is the singular "Duplicate Action". The
    // copy takes the next free ID, 2, after the stored 0 and 1.
    actions().duplicateActionsID({1, 77});
    endEvent();
    EXPECT_EQ(actions().undoManager()->undoActionName(), "Duplicate Action");
    auto copy = actions().actionWithID(2);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->nameValue(), "Test 2 copy");

    Recorder seen;
    // All references to action 0 are moved to the copy, and action 0 then leaves the store since
    // nothing uses it any more.
    actions().substituteAction(actions().actionWithID(0), copy, true);
    EXPECT_EQ(actionRefs(a), QList<quint32> {2});
    EXPECT_EQ(actionRefs(b), QList<quint32>({2, 2}));
    EXPECT_FALSE(actions().actionWithID(0));
    // Links are counted per reference, not per shortcut: one from the first shortcut and two from
    // the second make 3.
    EXPECT_EQ(copy->linkedObjects().size(), 3);
    EXPECT_EQ(seen.lines.first(), "SubstituteAction what 0 with 2");
}

TEST_F(StoresTest, NewShortcutAndItsUndo)
{
    Recorder seen;
    shortcuts().newShortcut();
    endEvent();
    auto cut = shortcuts().objectWithID(0);
    ASSERT_TRUE(cut);
    EXPECT_TRUE(cut->isNew());
    EXPECT_EQ(cut->nameValue(), "Shortcut 0");
    // A new shortcut refers to the universal context from the start, and that context counts it
    // among its users. Undo and redo below must keep both sides of this link in step.
    EXPECT_EQ(cut->contextsDictArray().first().toMap().value("cutcontextID").toUInt(), 0u);
    EXPECT_EQ(contexts().contextWithID(0)->linkedObjects().size(), 1);
    EXPECT_EQ(shortcuts().undoManager()->undoActionName(), "Add Shortcut Shortcut 0");
    EXPECT_EQ(seen.lines, QStringList {"UpdateShortcuts"});

    ASSERT_TRUE(shortcuts().undoManager()->undo());
    EXPECT_EQ(shortcuts().objectCount(), 0);
    // Undo has to remove the link as well as the shortcut, or the context would still pass for
    // used.
    EXPECT_FALSE(contexts().contextWithID(0)->isUsed());
    ASSERT_TRUE(shortcuts().undoManager()->redo());
    EXPECT_TRUE(shortcuts().objectWithID(0));
    EXPECT_EQ(contexts().contextWithID(0)->linkedObjects().size(), 1);
    // A new one takes the next ID: the undone one's is not given again.
    shortcuts().newShortcut();
    // The first shortcut had ID 0 and came back with it on redo. Undo does not turn the counter
    // back, so the next one gets 1.
    EXPECT_TRUE(shortcuts().objectWithID(1));
}

TEST_F(StoresTest, PasteOfCopiedActionsMakesOneShortcut)
{
    twoActions();
    // The copy call hands over a bare pointer, and the unique_ptr takes ownership of it until the
    // end of the test.
    std::unique_ptr<QMimeData> copied(actions().copyActionsID({0, 1}));
    EXPECT_EQ(copied->formats(), QStringList {"QVActionPboardType"});
    EXPECT_TRUE(copied->data("QVActionPboardType").startsWith("<?xml"));
    shortcuts().pastePasteboard(copied.get());
    endEvent();
    ASSERT_EQ(shortcuts().objectCount(), 1);
    // The pasted actions are already in the store under their IDs, so the shortcut refers to them
    // and the count stays at 2.
    EXPECT_EQ(actions().objectCount(), 2);
    EXPECT_EQ(actionRefs(0), QList<quint32>({0, 1}));
    // The shortcut takes its name from the first of its actions.
    EXPECT_EQ(shortcuts().objectWithID(0)->nameValue(), "Test 1");
    EXPECT_EQ(shortcuts().undoManager()->undoActionName(), "Paste 2 Actions");

    QMimeData text;
    text.setText("hello");
    // Plain text is not one of the stores' own formats, so the paste leaves the number of
    // shortcuts as it was.
    shortcuts().pastePasteboard(&text);
    EXPECT_EQ(shortcuts().objectCount(), 1);
    // Foreign data becomes actions of the class the chooser gives.
    EXPECT_TRUE(actions().newActionsForClassForActionWithPasteboard(TestStoreActionClass::kName, 2, &text));
    EXPECT_EQ(actions().objectCount(), 3);
}

TEST_F(StoresTest, DuplicateShortcutsCopiesActionsOnlyWhenAsked)
{
    twoActions();
    const quint32 cut = shortcutOf({0, 1});
    shortcuts().duplicateShortcutsID({cut});
    endEvent();
    EXPECT_EQ(shortcuts().undoManager()->undoActionName(), "Duplicate Shortcut");
    // By default the duplicate shares the actions of its original: shortcut 1 refers to 0 and 1
    // again, and no action is added.
    EXPECT_EQ(actionRefs(1), QList<quint32>({0, 1}));
    EXPECT_EQ(shortcuts().objectWithID(1)->nameValue(), "Test 1 copy");

    // The setting is static, so it applies to the calls that follow and not to one shortcut.
    QVShortcut::setCopyActions(true);
    shortcuts().duplicateShortcutsID({cut});
    endEvent();
    // Now the second duplicate, shortcut 2, gets its own copies with IDs 2 and 3, which brings the
    // store from two actions to four.
    EXPECT_EQ(actionRefs(2), QList<quint32>({2, 3}));
    EXPECT_EQ(actions().objectCount(), 4);
    // The copies of the actions undo on the actions store, without title.
    ASSERT_TRUE(actions().undoManager()->canUndo());
}

// Shortcut a uses actions 0 and 1 and a launcher, and b also uses action 1. Deleting a may take
// along only what nothing else uses: action 0 and the launcher.
TEST_F(StoresTest, DeletingAShortcutWithItsAuxiliaryObjects)
{
    twoActions();
    const quint32 a = shortcutOf({0, 1});
    const quint32 b = shortcutOf({1});
    auto launcher = launchers().newLauncherWithDict(QVLauncher::datasForType(3).first().toMap());
    shortcuts().objectWithID(a)->addAuxObjects({launcher.get()});
    endEvent();
    Recorder seen;
    // The titles are noted before the deletion, to be compared afterwards: an extra step in either
    // store would change its top title or add one where there was none.
    const QString actionsStep = actions().undoManager()->undoActionName();
    const QString launchersStep = launchers().undoManager()->undoActionName();
    shortcuts().delShortcutsID({a}, true, true, false);
    endEvent();
    EXPECT_FALSE(shortcuts().objectWithID(a));
    EXPECT_FALSE(actions().actionWithID(0));
    EXPECT_TRUE(actions().actionWithID(1)); // still used by b
    EXPECT_FALSE(launchers().launcherWithID(launcher->IDValue()));
    EXPECT_EQ(shortcuts().undoManager()->undoActionName(), "Delete Shortcut Test 1");
    // One step of the shortcuts' history: the other stores keep no step of their own for it.
    EXPECT_EQ(actions().undoManager()->undoActionName(), actionsStep);
    EXPECT_EQ(launchers().undoManager()->undoActionName(), launchersStep);
    // Undo brings the shortcut back with the action and launcher it took along, linked again;
    // Redo takes them again.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(shortcuts().undoManager()->undo());
        ASSERT_TRUE(shortcuts().objectWithID(a));
        // The first half guards the second: if the action is missing the check fails instead of
        // dereferencing a null pointer.
        EXPECT_TRUE(actions().actionWithID(0) && actions().actionWithID(0)->isUsed());
        ASSERT_TRUE(launchers().launcherWithID(launcher->IDValue()));
        // Exactly one link in both rounds. A link that was added again without being removed first
        // would show here as 2.
        EXPECT_EQ(launchers().launcherWithID(launcher->IDValue())->linkedObjects().size(), 1);
        EXPECT_EQ(actionRefs(a), (QList<quint32> {0, 1}));
        EXPECT_EQ(actionRefs(b), QList<quint32> {1});
        ASSERT_TRUE(shortcuts().undoManager()->redo());
        EXPECT_FALSE(shortcuts().objectWithID(a));
        EXPECT_FALSE(actions().actionWithID(0));
        EXPECT_TRUE(actions().actionWithID(1));
        EXPECT_FALSE(launchers().launcherWithID(launcher->IDValue()));
    }
}

// Every shortcut deleted with what it took along and the deletion undone: the three stores give
// the very arrays they would have saved before.
TEST_F(StoresTest, UndoingTheDeletionOfEveryShortcutGivesBackTheSavedArrays)
{
    // The models alternate between 1 and 2, so neighbouring actions differ and a change of order
    // would show in the saved arrays.
    for (int i = 0; i < 40; ++i) {
        actions().newActionsWithModels({model(1 + i % 2)});
        const quint32 shortcut = shortcutOf({quint32(i)});
        QVariantMap key = QVLauncher::datasForType(0).first().toMap();
        auto launcher = launchers().newLauncherWithDict(key);
        shortcuts().objectWithID(shortcut)->addAuxObjects({launcher.get()});
    }
    endEvent();
    // The lambda reads the stores at the moment of the call, so the same code takes the picture
    // before the deletion and after the undo.
    const auto saved = [] {
        return QVariantList {
            actions().dictArrayForFile(), launchers().dictArrayForFile(), shortcuts().dictArrayForFile()};
    };
    const QVariantList before = saved();
    QList<quint32> ids;
    // The IDs are collected from the last row to the first, so the deletion is asked for against
    // the store order. Undo must still put the objects back in their old rows, because the final
    // comparison of lists depends on order.
    for (int row = shortcuts().objectCount() - 1; row >= 0; --row)
        ids << *shortcuts().objectIDAtRow(row);
    shortcuts().delShortcutsID(ids, false, true, false);
    endEvent();
    // Nothing but the deleted shortcuts used these actions and launchers, so both stores end up
    // empty too.
    EXPECT_EQ(actions().objectCount(), 0);
    EXPECT_EQ(launchers().objectCount(), 0);
    ASSERT_TRUE(shortcuts().undoManager()->undo());
    EXPECT_EQ(saved(), before);
}

TEST_F(StoresTest, EqualLaunchersAreReusedButNetworkOnesNever)
{
    const QVariantMap startup = QVLauncher::datasForType(3).first().toMap();
    auto first = launchers().newLauncherWithDict(startup);
    endEvent();
    auto second = launchers().newLauncherWithDict(startup);
    // This compares the pointers: the second call returns the object already stored, not an equal
    // copy.
    EXPECT_EQ(first, second);
    EXPECT_EQ(launchers().undoManager()->undoActionName(), "Add Launcher");
    const QVariantMap network = QVLauncher::datasForType(7).first().toMap();
    auto n1 = launchers().newLauncherWithDict(network);
    auto n2 = launchers().newLauncherWithDict(network);
    EXPECT_NE(n1, n2);
    // One start-up launcher, shared by two calls, and two network launchers made from the same
    // dictionary: 1 + 2 = 3.
    EXPECT_EQ(launchers().objectCount(), 3);
}

// An added launcher that got used meanwhile stays when its addition is undone, and no redo is
// left that would add a second launcher with its ID.
TEST_F(StoresTest, UndoThatDoesNothingLeavesNoRedo)
{
    auto launcher = launchers().newLauncherWithDict(QVLauncher::datasForType(0).first().toMap());
    endEvent();
    // The stores have separate undo managers, so the launcher's addition can still be undone alone
    // while this shortcut, made later, refers to the launcher.
    shortcuts().newShortcutWithLaunchers({launcher->dictValue()});
    endEvent();
    auto *undo = launchers().undoManager();
    // The call reports success although the launcher stays, since there was a step to take back.
    // What counts is that no redo step is left behind.
    EXPECT_TRUE(undo->undo());
    EXPECT_TRUE(launchers().launcherWithID(launcher->IDValue()));
    EXPECT_FALSE(undo->canRedo());
    EXPECT_EQ(launchers().objectCount(), 1);
    // An add that names an ID the store holds never makes a second object.
    launchers().addLaunchers({launcher->dictValue()}, true);
    EXPECT_EQ(launchers().objectCount(), 1);
}

TEST_F(StoresTest, ContextsCommands)
{
    Recorder seen;
    // Type 0 is the universal context, which is there already. The user gets an alert, no ID is
    // used up (the next is still 1) and nothing is posted, as the single recorded line below
    // shows.
    contexts().newContextForType(0);
    EXPECT_EQ(m_host->alerts.size(), 1);
    EXPECT_EQ(QVContext::currentContextID(), 1u);
    EXPECT_EQ(contexts().objectCount(), 1);

    contexts().newContextForType(3);
    endEvent();
    auto added = contexts().contextWithID(1);
    ASSERT_TRUE(added);
    EXPECT_EQ(added->nameValue(), "While app runs");
    EXPECT_TRUE(added->isNew());
    EXPECT_EQ(seen.lines, QStringList {"UpdateContexts 0 [1]"});
    EXPECT_EQ(contexts().undoManager()->undoActionName(), "Add Context While app runs");
    contexts().newContextForType(4);
    endEvent();

    // Deleting the universal context with two unused ones: one alert, one update with all IDs.
    m_host->alerts.clear();
    seen.lines.clear();
    contexts().delContextsID({0, 1, 2}, false);
    endEvent();
    EXPECT_EQ(m_host->alerts.size(), 1);
    EXPECT_EQ(contexts().objectCount(), 1);
    // Two other lines come before this update, so the third entry is picked out. mid() gives an
    // empty list if there are fewer, which fails the comparison without an invalid access. ID 0 is
    // listed although that context stays.
    EXPECT_EQ(seen.lines.mid(2, 1), QStringList {"UpdateContexts 1 [0,1,2]"});
    // Only the contexts that really went are counted: 1 and 2, not the refused 0.
    EXPECT_EQ(contexts().undoManager()->undoActionName(), "Delete 2 Contexts");
    ASSERT_TRUE(contexts().undoManager()->undo());
    EXPECT_EQ(contexts().objectCount(), 3);
    // For the universal type the parameters play no part in the lookup: even an unknown one finds
    // context 0.
    EXPECT_EQ(contexts().contextWithTypeWithParams(0, {{"x", 1}}), contexts().contextWithID(0));
}

TEST_F(StoresTest, SubstitutingAContextRepointsEveryUser)
{
    // Both contexts have the same type and parameters and differ only in ID and name, so the
    // references can be told apart only by ID.
    contexts().addContextObject({{"contextID", 5}, {"contexttype", 3}, {"contextname", "old"},
        {"contextparams", QVariantMap {{"contextactivatedapplication", "x"}}}});
    contexts().addContextObject({{"contextID", 6}, {"contexttype", 3}, {"contextname", "new"},
        {"contextparams", QVariantMap {{"contextactivatedapplication", "x"}}}});
    for (int i = 0; i < 3; ++i)
        shortcuts().addShortcutObject(QVShortcut::newDataWithContextsDict({contexts().contextWithID(5)->dictValue()}));
    Recorder seen;
    contexts().substituteContext(contexts().contextWithID(5), contexts().contextWithID(6), true);
    EXPECT_FALSE(contexts().contextWithID(5));
    EXPECT_EQ(contexts().contextWithID(6)->linkedObjects().size(), 3);
    // One notification covers the whole substitution, whatever the number of users: three
    // shortcuts are moved, and the line appears once.
    EXPECT_EQ(seen.lines.count("SubstituteContext what 5 with 6"), 1);
    EXPECT_TRUE(m_host->alerts.isEmpty());
}

TEST_F(StoresTest, SavedShortcutsKeepThoseWithoutContext)
{
    twoActions();
    // This shortcut has an empty context list, and it must be written to the saved array like the
    // other one.
    shortcutOf({0}, false);
    shortcutOf({1});
    EXPECT_EQ(shortcuts().shortcutsDictArray().size(), 2);
}

TEST_F(StoresTest, ExportDataListsEachReferencedObjectOnce)
{
    twoActions();
    const quint32 cut = shortcutOf({0, 0});
    // ID 99 is not stored and is left out. The shortcut names action 0 twice, but the export
    // carries that action once, with the one context the shortcut refers to.
    const QVariantMap data = shortcuts().exportDataForShortcutsID({cut, 99});
    EXPECT_EQ(data.value("exportedshortcuts").toList().size(), 1);
    EXPECT_EQ(data.value("exportedactions").toList().size(), 1);
    EXPECT_EQ(data.value("exportedcontexts").toList().size(), 1);
    // A kind with no objects gets no key at all, not an empty list.
    EXPECT_FALSE(data.contains("exportedlaunchers"));
    // The test payload names each action once, and none when there is none.
    const QVariantMap payload = shortcuts().objectWithID(cut)->testPayload();
    EXPECT_EQ(payload.value("exportedactions").toList().size(), 1);
    // Unlike the export above, where this key holds a list, the test payload holds the one
    // shortcut directly as a dictionary.
    EXPECT_EQ(payload.value("exportedshortcuts").typeId(), QMetaType::QVariantMap);
    shortcuts().addShortcutObject(QVShortcut::newData());
    // New data takes the next shortcut ID, hence cut + 1. This shortcut has no actions, so the
    // payload must not contain the key.
    EXPECT_FALSE(shortcuts().objectWithID(cut + 1)->testPayload().contains("exportedactions"));
}

// A shortcut that names one launcher twice loses both references when the launcher goes.
TEST_F(StoresTest, DeletingALauncherUsedTwiceByOneShortcut)
{
    auto launcher = launchers().newLauncherWithDict(QVLauncher::datasForType(1).first().toMap());
    const QVariantMap ref = QVLauncher::newLauncherRefDictWithLauncherDict(launcher->dictValue());
    QVariantMap cut = QVShortcut::newData();
    cut.insert("cutlaunchers", QVariantList {ref, ref});
    shortcuts().addShortcutObject(cut);
    // The launcher counts the same shortcut twice, once per reference. Deletion must therefore
    // clear both entries, even though it meets the same user again after the first.
    EXPECT_EQ(launcher->linkedObjects().size(), 2);
    launchers().delLaunchersID({launcher->IDValue()}, true, false);
    EXPECT_FALSE(launchers().launcherWithID(launcher->IDValue()));
    EXPECT_TRUE(shortcuts().objectWithID(cut.value("cutID").toUInt())->launchersDictArray().isEmpty());
}

// Rows that are not there give nothing and a log line, never an abort.
TEST_F(StoresTest, BadIndexesAndIDsAreRefused)
{
    twoActions();
    const int actionsBefore = actions().objectCount();
    actions().insertActionObject({{"actionID", 50}, {"actionclass", "X"}}, -1);
    // Two actions are stored, so this asks for row 3, beyond the end, while the call before tries
    // a negative row.
    actions().insertActionObject({{"actionID", 51}, {"actionclass", "X"}}, actionsBefore + 1);
    launchers().insertLauncherObject(QVLauncher::newDataForType(0), 7);
    contexts().insertContextObject(QVContext::newDataForType(1), -3);
    shortcuts().insertShortcutObject(QVShortcut::newData(), 99);
    // Here the row is acceptable and the dictionary is what gets refused: it is empty.
    shortcuts().insertShortcutObject({}, 0);
    EXPECT_EQ(actions().objectCount(), actionsBefore);
    EXPECT_EQ(launchers().objectCount(), 0);
    // The one context is the universal one from SetUp; the refused insertion added nothing to it.
    EXPECT_EQ(contexts().objectCount(), 1);
    EXPECT_EQ(shortcuts().objectCount(), 0);
    // Commands on IDs that are not there change nothing and register no undo.
    actions().delActionsID({77}, true, false);
    actions().duplicateActionsID({77});
    EXPECT_FALSE(actions().duplicateActionID(77));
    shortcuts().delShortcutsID({77}, true, true, false);
    shortcuts().duplicateShortcutsID({77});
    launchers().delLaunchersID({77}, true, false);
    contexts().delContextsID({77}, false);
    // The event is ended before the histories are asked, so a step registered by one of these
    // commands would be there to see.
    endEvent();
    EXPECT_FALSE(shortcuts().undoManager()->canUndo());
    EXPECT_FALSE(launchers().undoManager()->canUndo());
    EXPECT_FALSE(contexts().undoManager()->canUndo());
    EXPECT_EQ(actions().objectCount(), actionsBefore);
}
