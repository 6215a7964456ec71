// Exchange files: a selection exported from one set of objects and imported into another, the
// reuse of equal launchers and contexts, and damaged files that change nothing.
#include "EditorCoreFixture.h"
#include "TestActionClass.h"

#include "QVAction.h"
#include "QVContext.h"
#include "QVEActionsManager.h"
#include "QVEContextsManager.h"
#include "QVEFiles.h"
#include "QVEImporter.h"
#include "QVELaunchersManager.h"
#include "QVEShortcutsManager.h"
#include "QVLauncher.h"
#include "QVShortcut.h"

#include "PropertyList.h"
#include "UndoManager.h"
#include "support/LogCapture.h"

#include <QDir>
#include <QFile>
#include <QProcess>

using namespace qova::test;

namespace {

// Drives the exchange of object files through the shared stores of actions, launchers, contexts
// and shortcuts, and checks what arrives there. The fixture builds one set of objects, exports it
// and empties the stores; a second set is then put in so that the file meets other objects and
// other IDs. Further tests hand the importer property lists built in place, raw XML, or the
// example files, and compare object counts and next IDs from before and after. The stores and the
// next-ID counters are shared by the whole process, so the order in which objects are added
// decides the IDs that the checks expect.
QVariantMap keyLauncher(quint32 id, bool repeat)
{
    // The delay follows the repeat flag: 0.5 when repeating, 0.0 otherwise. keyLauncher(0, true)
    // and keyLauncher(0, false) therefore share type, key code and release and differ only in
    // their repeat settings, which is the pair that tells plain equality from having the very same
    // settings.
    return {{"launcherID", id}, {"launchertype", 0}, {"launchereditorrect", "{{0, 0}, {0, 0}}"},
        {"launcherparams",
            QVariantMap {{"launcherkeycode", 0xC0011}, {"launcherkeyrelease", false}, {"launcherkeyrepeat", repeat},
                {"launcherkeyrepeatdelay", repeat ? 0.5 : 0.0}}}};
}

// Name, type and application are fixed, so two results with the same rules differ in their ID
// alone and an import can reuse one for the other. Passing rules makes a context that is still
// equal by type and application but must not be merged.
QVariantMap appContext(quint32 id, const QVariantList &rules = {})
{
    return {{"contextID", id}, {"contextname", "Editor"}, {"contexttype", 1},
        {"contextparams", QVariantMap {{"contextactivatedapplication", "TestApp"}}}, {"contextrules", rules},
        {"contexteditorrect", "{{0, 0}, {0, 0}}"}};
}

// The order of the helpers matters: exportSetA() fills the stores, writes the file and clears them
// again, and only then may setB() put its own objects in. With the calls swapped, the reset inside
// exportSetA() would wipe set B.
class ExchangeTest : public EditorCoreTest
{
protected:
    void SetUp() override
    {
        EditorCoreTest::SetUp();
        // The action models in these tests name this class in "modelclass", so it has to be
        // registered before a test asks the actions store to make actions from them.
        registerTestStoreActionClass();
    }
    static void universal()
    {
        QVEContextsManager::sharedManager().addContextObject(
            {{"contextID", 0}, {"contexttype", 0}, {"contextname", "All"}, {"contextparams", QVariantMap()}});
        // The context above was added with a fixed ID of 0, so the counter must stand at 1 or
        // higher. qMax only ever raises it: 0 becomes 1, while a counter already at 5 stays at 5
        // and no ID below it is handed out again.
        QVContext::setNextContextID(qMax(QVContext::currentContextID(), 1u));
    }
    // Set A: one shortcut using an action, a repeating key launcher, the universal context and
    // an application context; exported to a file.
    QString exportSetA()
    {
        universal();
        auto &actions = QVEActionsManager::sharedManager();
        // On empty stores this action gets ID 0, which the next steps rely on when they ask for
        // actionWithID(0). Its name, "Test 1", passes to the shortcut built from it and so to the
        // proposed file name.
        actions.newActionsWithModels({QVariantMap {{"modelclass", TestStoreActionClass::kName}, {"modelID", 1}}});
        QVELaunchersManager::sharedManager().addLauncherObject(keyLauncher(0, true));
        // The launcher was added from a dictionary with ID 0 written into it, so the counter is
        // set past it by hand. The context with ID 1 below is followed by the same step.
        QVLauncher::setNextLauncherID(1);
        QVEContextsManager::sharedManager().addContextObject(appContext(1));
        QVContext::setNextContextID(2);
        // Only the action reference is taken from this new data. The two inserts that follow
        // replace whatever launchers and contexts a new shortcut brings with it, so the exported
        // references are exactly the ones listed here.
        QVariantMap cut = QVShortcut::newDataWithActionsDict({actions.actionWithID(0)->dictValue()});
        cut.insert("cutlaunchers", QVariantList {QVLauncher::newLauncherRefDictWithLauncherDict(keyLauncher(0, true))});
        // One reference is active and the other is not, so that the import can show that it
        // carries the flag over instead of switching every reference on.
        cut.insert("cutcontexts",
            QVariantList {QVariantMap {{"cutcontextID", 0u}, {"cutcontextactive", true}},
                QVariantMap {{"cutcontextID", 1u}, {"cutcontextactive", false}}});
        QVEShortcutsManager::sharedManager().addShortcutObject(cut);
        // The path is set before the export because the test's window service answers with it when
        // a place to save is asked for. The name proposed in that question is recorded and checked
        // two lines below.
        m_windows->savePath = m_temp.path("set-a.qvex");
        EXPECT_TRUE(QVEShortcutsManager::sharedManager().exportShortcutsID({0}));
        EXPECT_EQ(m_windows->proposed, QStringList {"Test 1"});
        // Emptying the stores after the export means that whatever the import later shows can come
        // only from the file or from set B.
        resetStores();
        return m_windows->savePath;
    }
    // Set B: other objects first, so that the imported ones get other IDs; the key launcher is
    // there already, with the same settings.
    static void setB()
    {
        universal();
        auto &actions = QVEActionsManager::sharedManager();
        // Two actions take IDs 0 and 1, so the imported action, which has ID 0 in the file, must
        // move to 2. A reference copied without translation would point at one of these instead.
        actions.newActionsWithModels({QVariantMap {{"modelclass", TestStoreActionClass::kName}, {"modelID", 2}},
            QVariantMap {{"modelclass", TestStoreActionClass::kName}, {"modelID", 2}}});
        auto &launchers = QVELaunchersManager::sharedManager();
        // This launcher takes ID 0 and pushes the key launcher to ID 1. The file knows the same
        // key launcher as 0, so reusing it also means rewriting the shortcut's reference from 0 to
        // 1.
        launchers.addLauncherObject(QVLauncher::newDataForType(3));
        launchers.addLauncherObject(QVLauncher::newDataWithDict(keyLauncher(0, true)));
        // This shortcut occupies ID 0, which is why the imported one is looked up under ID 1.
        QVEShortcutsManager::sharedManager().addShortcutObject(QVShortcut::newData());
    }
};

} // namespace

TEST_F(ExchangeTest, ExportedSelectionArrivesUnderNewIDsWithEqualObjectsReused)
{
    const QString file = exportSetA();
    const QVariantMap written = qova::PropertyList::readFile(file).toMap();
    // QVariantMap keeps its keys sorted, so the expected list has to be in alphabetical order,
    // whatever order the export added them in.
    EXPECT_EQ(
        written.keys(), QStringList({"exportedactions", "exportedcontexts", "exportedlaunchers", "exportedshortcuts"}));

    setB();
    auto &actions = QVEActionsManager::sharedManager();
    auto &launchers = QVELaunchersManager::sharedManager();
    auto &contexts = QVEContextsManager::sharedManager();
    auto &shortcuts = QVEShortcutsManager::sharedManager();
    const auto result = QVEImporter::sharedImporter().importFromFile(file);
    ASSERT_TRUE(result.ok) << qPrintable(result.error);
    // No launcher is added because set B's key launcher matches the file's in every setting,
    // repeat and delay included. One context is added: the universal one has its match in the
    // store, while the application context has none.
    EXPECT_EQ(result.addedLaunchers, 0);
    EXPECT_EQ(result.addedContexts, 1);

    auto imported = shortcuts.objectWithID(1);
    ASSERT_TRUE(imported);
    EXPECT_EQ(imported->nameValue(), "Test 1");
    // The file's reference to action 0 must have been rewritten to 2, the first ID free after set
    // B. The single linked object checked below shows that the import also registers the shortcut
    // as a user of the action, not just the number.
    const QVariantMap actionRef = imported->actionsDictArray().first().toMap();
    EXPECT_EQ(actionRef.value("cutactionID").toUInt(), 2u);
    EXPECT_EQ(actions.actionWithID(2)->nameValue(), "Test 1");
    EXPECT_EQ(actions.actionWithID(2)->linkedObjects().size(), 1);
    // The key launcher of set B is used, not a second one.
    EXPECT_EQ(launchers.objectCount(), 2);
    EXPECT_EQ(imported->launchersDictArray().first().toMap().value("cutlauncherID").toUInt(), 1u);
    // The universal context maps onto the store's; the application context is new, and the
    // reference keeps its inactive flag.
    const QVariantList contextRefs = imported->contextsDictArray();
    // The size is asserted, not merely expected, because the lines below index both elements and
    // would run past the end of a shorter list.
    ASSERT_EQ(contextRefs.size(), 2);
    EXPECT_EQ(contextRefs.at(0).toMap().value("cutcontextID").toUInt(), 0u);
    EXPECT_EQ(contextRefs.at(1).toMap().value("cutcontextID").toUInt(), 1u);
    EXPECT_FALSE(contextRefs.at(1).toMap().value("cutcontextactive").toBool());
    EXPECT_EQ(contexts.contextWithID(1)->nameValue(), "Editor");
    // An import is no user command: nothing new, no undo.
    EXPECT_FALSE(imported->isNew());
    EXPECT_FALSE(shortcuts.undoManager()->canUndo());

    // A second import adds the shortcut and its action again but reuses launcher and context.
    ASSERT_TRUE(QVEImporter::sharedImporter().importFromFile(file).ok);
    // Set B holds one shortcut and two actions, and each of the two imports adds one of either: 1
    // + 2 = 3 shortcuts and 2 + 2 = 4 actions. Launchers and contexts stay at two each, since the
    // second import finds the objects of the first.
    EXPECT_EQ(shortcuts.objectCount(), 3);
    EXPECT_EQ(actions.objectCount(), 4);
    EXPECT_EQ(launchers.objectCount(), 2);
    EXPECT_EQ(contexts.objectCount(), 2);
}

// Equality that ignores settings must not drop the file's settings: a launcher equal but for
// its repeat, or a context equal but for its rules, arrives as the file's own.
TEST_F(ExchangeTest, ObjectsEqualButForTheirSettingsAreKept)
{
    universal();
    auto &launchers = QVELaunchersManager::sharedManager();
    auto &contexts = QVEContextsManager::sharedManager();
    // The store's launcher does not repeat while the file's does, and the store's context has no
    // rules while the file's has one. In everything but these settings and their IDs the pairs are
    // alike.
    launchers.addLauncherObject(keyLauncher(0, false));
    contexts.addContextObject(appContext(1));
    QVLauncher::setNextLauncherID(1);
    QVContext::setNextContextID(2);
    const QVariantList rules {QVariantMap {{"ruletype", 0}, {"ruleactive", true}, {"ruleparams", QVariantMap()}}};
    // The file holds only two of the four keys, which is a valid exchange file. Its IDs 7 and 8
    // lie far from the counters, so finding the objects under 1 and 2 afterwards shows that the
    // file's IDs are not kept.
    const QVariantMap file {{"exportedlaunchers", QVariantList {keyLauncher(7, true)}},
        {"exportedcontexts", QVariantList {appContext(8, rules)}}};
    const auto result = QVEImporter::sharedImporter().importFromData(qova::PropertyList::toData(file), "settings");
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(launchers.objectCount(), 2);
    // ID 1 is the next free launcher ID, so this is the file's launcher; the existing one stays
    // under ID 0 with its repeat off.
    EXPECT_TRUE(launchers.launcherWithID(1)->paramsDict().value("launcherkeyrepeat").toBool());
    EXPECT_EQ(contexts.objectCount(), 3);
    EXPECT_EQ(contexts.contextWithID(2)->rulesValue(), 1);
}

TEST_F(ExchangeTest, ReferencesToObjectsNotInTheFileAreLeftOut)
{
    universal();
    // The two network launchers differ only in their ID, 3 and 4. They would be the likeliest
    // candidates for merging, so adding both shows that a type that never compares equal is not
    // merged within one file either.
    QVariantMap network {
        {"launcherID", 3}, {"launchertype", 7}, {"launcherparams", QVariantMap {{"launchernetworktype", 0}}}};
    QVariantMap other = network;
    other.insert("launcherID", 4);
    // newData() brings a reference to a context with it. The file has no contexts, so that
    // reference is to be left out as well, although the store already holds the universal context.
    QVariantMap cut = QVShortcut::newData();
    cut.insert("cutID", 70);
    // The reference names action 5 while the file holds only action 9. The action itself is still
    // imported; just the reference that leads nowhere is dropped from the shortcut.
    cut.insert("cutactions", QVariantList {QVariantMap {{"cutactionID", 5}, {"cutactionactive", true}}});
    cut.insert("cutlaunchers", QVariantList {QVariantMap {{"cutlauncherID", "4"}, {"cutlauncheractive", true}}});
    const QVariantMap file {{"exportedlaunchers", QVariantList {network, other}},
        {"exportedshortcuts", QVariantList {cut}},
        {"exportedactions", QVariantList {QVariantMap {{"actionID", 9}, {"actionclass", "X"}, {"actionname", "x"}}}}};
    const auto result = QVEImporter::sharedImporter().importFromData(qova::PropertyList::toData(file), "refs");
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(result.counts.value("actions"), 1);
    EXPECT_EQ(result.counts.value("launchers"), 2);
    EXPECT_EQ(result.counts.value("contexts"), 0);
    // Network launchers are never equal: both are added.
    EXPECT_EQ(QVELaunchersManager::sharedManager().objectCount(), 2);
    // The imported shortcut is the last to be given an ID, so it is found one below the counter.
    // Its ID is not written out because newData() above has already used one up.
    auto imported = QVEShortcutsManager::sharedManager().objectWithID(QVShortcut::currentShortcutID() - 1);
    ASSERT_TRUE(imported);
    EXPECT_TRUE(imported->actionsDictArray().isEmpty());
    EXPECT_TRUE(imported->contextsDictArray().isEmpty());
    // A reference stored as text is matched like a number.
    ASSERT_EQ(imported->launchersDictArray().size(), 1);
    // The file's launchers 3 and 4 arrive as 0 and 1 in an empty store, so the text "4" has to be
    // read as the number 4 and then mapped to 1.
    EXPECT_EQ(imported->launchersDictArray().first().toMap().value("cutlauncherID").toUInt(), 1u);
    // Without contexts it is still saved.
    EXPECT_EQ(QVEShortcutsManager::sharedManager().shortcutsDictArray().size(), 1);
}

TEST_F(ExchangeTest, DamagedFilesGiveAClearErrorAndChangeNothing)
{
    universal();
    QVEActionsManager::sharedManager().newActionsWithModels(
        {QVariantMap {{"modelclass", TestStoreActionClass::kName}, {"modelID", 1}}});
    auto plist = [](const QVariant &v) {
        return qova::PropertyList::toData(v);
    };
    // An ID and a class are enough for an action to pass the checks. The cases that use it
    // therefore fail because of what surrounds or follows it, not because of the action.
    const QVariantMap goodAction {{"actionID", 1}, {"actionclass", "X"}};
    struct Case
    {
        const char *what;
        QByteArray bytes;
        // An empty text means that only the failure matters and not its wording: every string
        // contains the empty one, so the check in the loop passes for whatever error is reported.
        const char *error;
    };
    // The cases go from bytes that do not parse, through a wrong outer shape, to one faulty
    // element or field. In "element not a dictionary" a good action stands before the number 3, so
    // checking has to finish before anything is added, or that action would be left behind.
    const QList<Case> cases {
        {"not a property list", "hello, world", ""},
        {"truncated", plist(QVariantMap {{"exportedactions", QVariantList {goodAction}}}).left(60), ""},
        {"an array", plist(QVariantList {goodAction}), "no dictionary"},
        {"key not an array", plist(QVariantMap {{"exportedshortcuts", "shortcut"}}), "not an array"},
        {"element not a dictionary", plist(QVariantMap {{"exportedactions", QVariantList {goodAction, 3}}}),
            "not a dictionary"},
        {"no ID", plist(QVariantMap {{"exportedlaunchers", QVariantList {QVariantMap {{"launchertype", 0}}}}}),
            "no usable"},
        {"negative ID", plist(QVariantMap {{"exportedcontexts", QVariantList {QVariantMap {{"contextID", -2}}}}}),
            "no usable"},
        {"two with one ID", plist(QVariantMap {{"exportedactions", QVariantList {goodAction, goodAction}}}),
            "two objects"},
        {"references not an array",
            plist(QVariantMap {{"exportedshortcuts", QVariantList {QVariantMap {{"cutID", 1}, {"cutactions", 5}}}}}),
            "not an array"},
        {"parameters not a dictionary",
            plist(QVariantMap {{"exportedlaunchers",
                QVariantList {QVariantMap {{"launcherID", 1}, {"launchertype", 0}, {"launcherparams", "x"}}}}}),
            "not a dictionary"},
        {"action without class", plist(QVariantMap {{"exportedactions", QVariantList {QVariantMap {{"actionID", 1}}}}}),
            "no action class"},
    };
    // Takes the four object counts together with the four next IDs. Comparing the counters as well
    // catches an import that adds nothing but still uses up IDs before it gives up.
    auto counts = [] {
        return QList<int> {QVEActionsManager::sharedManager().objectCount(),
            QVELaunchersManager::sharedManager().objectCount(), QVEContextsManager::sharedManager().objectCount(),
            QVEShortcutsManager::sharedManager().objectCount(), int(QVAction::currentActionID()),
            int(QVLauncher::currentLauncherID()), int(QVContext::currentContextID()),
            int(QVShortcut::currentShortcutID())};
    };
    // Taken with one action and the universal context already present, so the comparison would
    // also notice objects being removed, not only added.
    const QList<int> before = counts();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case must raise exactly one alert of its own, so those of the case before are
        // cleared first.
        m_host->alerts.clear();
        // The description doubles as the file name, with spaces turned into hyphens: "no ID"
        // becomes "damaged-no-ID.qvex". Descriptions must therefore differ from each other and
        // stay usable as file names.
        const QString path = m_temp.writeFile(QString("damaged-%1.qvex").arg(c.what).replace(' ', '-'), c.bytes);
        const auto result = QVEImporter::sharedImporter().importFromFile(path);
        EXPECT_FALSE(result.ok);
        EXPECT_FALSE(result.error.isEmpty());
        EXPECT_TRUE(result.error.contains(QString::fromLatin1(c.error))) << qPrintable(result.error);
        EXPECT_EQ(m_host->alerts.size(), 1);
        EXPECT_EQ(counts(), before);
    }
    // A missing file too.
    EXPECT_FALSE(QVEImporter::sharedImporter().importFromFile(m_temp.path("none.qvex")).ok);
    // A dictionary without any known key imports nothing and says so in its counts.
    const auto empty = QVEImporter::sharedImporter().importFromData(plist(QVariantMap {{"other", 1}}), "empty");
    EXPECT_TRUE(empty.ok);
    EXPECT_EQ(counts(), before);
    // A kind that could not be read at start takes nothing.
    QVELaunchersManager::sharedManager().setReadOnly(true, "damaged");
    // The launcher is a valid one, so the refusal can only come from the store being read-only.
    // The whole import fails instead of skipping that kind.
    const auto refused = QVEImporter::sharedImporter().importFromData(
        plist(QVariantMap {{"exportedlaunchers", QVariantList {keyLauncher(3, false)}}}), "read-only");
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(counts(), before);
}

// Characters no XML file can hold (here a bell, U+FFFE and U+001F, written the way earlier
// versions wrote them: references and raw) are read, become U+FFFD on import with one log line
// per object, and every object file saved afterwards is read by xmllint and Python's plistlib.
TEST_F(ExchangeTest, CharactersNoFileCanHoldBecomeReplacementsAndSavedFilesStayXml)
{
    universal();
    // Two of the characters are written as numeric references and U+FFFE as its three raw UTF-8
    // bytes, so both ways of reading them are covered by one string.
    const QByteArray name = "bell&#x07; \xEF\xBF\xBE unit&#x1F; end";
    // The file is put together as text so that the forbidden characters stand in it exactly as
    // given. The same name goes to one action and one shortcut, and the shortcut refers to action
    // 7, which lets the test follow the reference to the action's new ID.
    const QByteArray file = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                            "<key>exportedactions</key><array><dict><key>actionID</key><integer>7</integer>"
                            "<key>actionclass</key><string>"
        + QByteArray(TestStoreActionClass::kName) + "</string><key>actionname</key><string>" + name
        + "</string></dict></array><key>exportedshortcuts</key><array><dict><key>cutID</key><integer>3</integer>"
          "<key>cutname</key><string>"
        + name
        + "</string><key>cutcontexts</key><array><dict><key>cutcontextID</key><integer>0</integer></dict></array>"
          "<key>cutactions</key><array><dict><key>cutactionID</key><integer>7</integer></dict></array>"
          "</dict></array></dict></plist>\n";
    const QString path = m_temp.writeFile("controls.qvex", file);
    // The capture has to exist before the import starts, since the lines counted below are logged
    // during it.
    LogCapture log;
    const auto result = QVEImporter::sharedImporter().importFromFile(path);
    ASSERT_TRUE(result.ok) << qPrintable(result.error);
    // Each forbidden character becomes one replacement and nothing else moves: three go in, three
    // U+FFFD come out, and the blanks and letters around them stay.
    const QString replaced = QStringLiteral("bell\uFFFD \uFFFD unit\uFFFD end");
    auto &shortcuts = QVEShortcutsManager::sharedManager();
    ASSERT_EQ(shortcuts.objectCount(), 1);
    const auto shortcut = shortcuts.objectAtRow(0);
    EXPECT_EQ(shortcut->nameValue(), replaced);
    const quint32 actionID = shortcut->actionsDictArray().value(0).toMap().value("cutactionID").toUInt();
    ASSERT_TRUE(QVEActionsManager::sharedManager().actionWithID(actionID));
    EXPECT_EQ(QVEActionsManager::sharedManager().actionWithID(actionID)->nameValue(), replaced);
    const QStringList lines = log.lines().filter("characters that no object file can hold");
    // Two objects with three bad characters each give two lines, so the log grows with the number
    // of objects and not with the number of characters.
    EXPECT_EQ(lines.size(), 2) << qPrintable(log.lines().join('\n'));

    // The checks from here on concern the files on disk. The replacements must have been made in
    // the stores already, since the save takes its contents from there.
    ASSERT_TRUE(QVEFiles::shared().writePrefs().ok());
    const QStringList files = QDir(objectsFolder()).entryList({"*.plist"}, QDir::Files);
    EXPECT_GE(files.size(), 4) << qPrintable(files.join(' '));
    for (const QString &name : files) {
        SCOPED_TRACE(qPrintable(name));
        const QString saved = objectsFolder() + "/" + name;
        QProcess xmllint;
        xmllint.setProcessChannelMode(QProcess::MergedChannels);
        xmllint.start("xmllint", {"--noout", saved});
        // waitForFinished() gives false on a time-out and also when the program could not be
        // started, so xmllint must be installed where the tests run. The same holds for python3
        // below.
        ASSERT_TRUE(xmllint.waitForFinished(60000));
        EXPECT_EQ(xmllint.exitCode(), 0) << xmllint.readAll().constData();
        QProcess plistlib;
        plistlib.setProcessChannelMode(QProcess::MergedChannels);
        // With -c the script comes from the command line, and the path of the saved file reaches
        // it as sys.argv[1]. plistlib raises an exception on a file it cannot parse, which makes
        // the exit code other than 0.
        plistlib.start("python3", {"-c", "import plistlib, sys; plistlib.load(open(sys.argv[1], 'rb'))", saved});
        ASSERT_TRUE(plistlib.waitForFinished(60000));
        EXPECT_EQ(plistlib.exitCode(), 0) << plistlib.readAll().constData();
    }
    const QVariantMap back = qova::PropertyList::readFile(objectsFolder() + "/Shortcuts.plist").toMap();
    EXPECT_EQ(back.value("shortcutsarray").toList().value(0).toMap().value("cutname").toString(), replaced);
}

// A file is read and checked away from the main thread, which waits in its event loop; the user
// may cancel the wait. Names and texts longer than the lists and the engine can show are refused
// with the file's name and the reason.
TEST_F(ExchangeTest, LongFilesAreReadAwayFromTheMainThreadAndOverlongTextsRefused)
{
    universal();
    // Builds a file with one valid action plus a single field under test, so length is the only
    // thing that can be wrong with it.
    const auto actionWith = [](const QString &key, const QString &text) {
        return qova::PropertyList::toData(QVariantMap {{"exportedactions",
            QVariantList {QVariantMap {{"actionID", 1}, {"actionclass", TestStoreActionClass::kName}, {key, text}}}}});
    };
    struct Case
    {
        const char *what;
        QByteArray bytes;
        const char *error; // empty: imported
    };
    // The limit is tested from both sides: 4096 characters are accepted and 4097 refused. The text
    // case is one character over 1024 * 1024 = 1048576.
    const QList<Case> cases {
        {"a name at the limit", actionWith("actionname", QString(4096, 'n')), ""},
        {"a name over the limit", actionWith("actionname", QString(4097, 'n')),
            "element 0 of \"exportedactions\": its \"actionname\" is 4097 characters long, more than the 4096 a "
            "name may have"},
        {"a text over the limit", actionWith("actiondata", QString(1024 * 1024 + 1, 't')),
            "more than the 1048576 a text may have"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        m_host->alerts.clear();
        m_windows->waits.clear();
        const int before = QVEActionsManager::sharedManager().objectCount();
        const QString path = m_temp.writeFile(QString("%1.qvex").arg(c.what).replace(' ', '-'), c.bytes);
        const auto result = QVEImporter::sharedImporter().importFromFile(path);
        // Comparing the whole list shows that the wait was announced once for the import, with the
        // full path, for files that are refused as well as for the one that is accepted.
        EXPECT_EQ(m_windows->waits, QStringList {"Reading " + path + "…"});
        // The first character of an empty string is the terminating zero, which marks the case
        // that must import. It skips the checks for refused files below.
        if (*c.error == 0) {
            EXPECT_TRUE(result.ok) << qPrintable(result.error);
            EXPECT_EQ(QVEActionsManager::sharedManager().objectCount(), before + 1);
            continue;
        }
        EXPECT_FALSE(result.ok);
        EXPECT_TRUE(result.error.contains(QString::fromUtf8(c.error))) << qPrintable(result.error);
        ASSERT_EQ(m_host->alerts.size(), 1);
        EXPECT_TRUE(m_host->alerts.first().contains(path)) << qPrintable(m_host->alerts.first());
        EXPECT_EQ(QVEActionsManager::sharedManager().objectCount(), before);
    }

    // Cancelled: nothing is imported and no alert follows.
    m_host->alerts.clear();
    // The flag stays in force for every later wait, so it is set just for this one import and
    // taken back right after the call.
    m_windows->cancelWork = true;
    const QString path = m_temp.writeFile("cancelled.qvex", actionWith("actionname", "kept out"));
    const int before = QVEActionsManager::sharedManager().objectCount();
    const auto cancelled = QVEImporter::sharedImporter().importFromFile(path);
    m_windows->cancelWork = false;
    EXPECT_FALSE(cancelled.ok);
    // The file itself is valid, so only the cancelling can have stopped it. The fixed text lets a
    // caller tell a cancelled import from a failed one.
    EXPECT_EQ(cancelled.error, "cancelled");
    EXPECT_TRUE(m_host->alerts.isEmpty());
    EXPECT_EQ(QVEActionsManager::sharedManager().objectCount(), before);
}

// The example files shipped in the engine's bundle each import whole: every shortcut arrives with
// its actions (by name) and its hot keys (by key code), none hollow.
TEST_F(ExchangeTest, TheShippedExamplesImportWhole)
{
    universal();
    const QDir examples(QStringLiteral(QOVA_EXAMPLES_DIR));
    const QStringList files = examples.entryList({"*.qvex"}, QDir::Files, QDir::Name);
    // Without this minimum, an empty or wrong folder would let the test pass, since the loop would
    // never run.
    ASSERT_GE(files.size(), 4) << qPrintable(examples.path());
    auto &actions = QVEActionsManager::sharedManager();
    auto &launchers = QVELaunchersManager::sharedManager();
    auto &shortcuts = QVEShortcutsManager::sharedManager();
    for (const QString &name : files) {
        SCOPED_TRACE(qPrintable(name));
        const QVariantMap file = qova::PropertyList::readFile(examples.filePath(name)).toMap();
        const QVariantList expected = file.value("exportedshortcuts").toList();
        ASSERT_FALSE(expected.isEmpty());
        // These two tables keep names and key codes under the file's own IDs. The import hands out
        // new IDs, so the objects can be compared only by what the IDs stand for on each side.
        QHash<quint32, QString> actionNames;
        for (const QVariant &action : file.value("exportedactions").toList())
            actionNames.insert(
                action.toMap().value("actionID").toUInt(), action.toMap().value("actionname").toString());
        QHash<quint32, int> keyCodes;
        for (const QVariant &launcher : file.value("exportedlaunchers").toList())
            keyCodes.insert(launcher.toMap().value("launcherID").toUInt(),
                launcher.toMap().value("launcherparams").toMap().value("launcherkeycode").toInt());

        // The stores are not emptied between files, so they fill up as the loop goes on.
        // Remembering the next ID limits the search below to this file's shortcuts, even if an
        // earlier file had one of the same name.
        const quint32 firstNew = QVShortcut::currentShortcutID();
        const int before = shortcuts.objectCount();
        const auto result = QVEImporter::sharedImporter().importFromFile(examples.filePath(name));
        ASSERT_TRUE(result.ok) << qPrintable(result.error);
        EXPECT_EQ(shortcuts.objectCount() - before, expected.size());
        EXPECT_TRUE(m_host->alerts.isEmpty());

        for (const QVariant &value : expected) {
            const QVariantMap wanted = value.toMap();
            // Searches the new IDs in rising order and stops at the first shortcut with the wanted
            // name. An ID without an object gives null and is passed over.
            std::shared_ptr<QVShortcut> imported;
            for (quint32 id = firstNew; id < QVShortcut::currentShortcutID() && !imported; ++id)
                if (auto shortcut = shortcuts.objectWithID(id);
                    shortcut && shortcut->nameValue() == wanted.value("cutname"))
                    imported = shortcut;
            ASSERT_TRUE(imported) << qPrintable(wanted.value("cutname").toString());
            const QVariantList wantedActions = wanted.value("cutactions").toList();
            const QVariantList actionRefs = imported->actionsDictArray();
            // Equal sizes show that no reference was dropped. They also make it valid to compare
            // the two lists index by index, which in turn requires the import to keep the order.
            ASSERT_EQ(actionRefs.size(), wantedActions.size());
            for (qsizetype i = 0; i < actionRefs.size(); ++i) {
                const auto action = actions.actionWithID(actionRefs.at(i).toMap().value("cutactionID").toUInt());
                ASSERT_TRUE(action);
                EXPECT_EQ(
                    action->nameValue(), actionNames.value(wantedActions.at(i).toMap().value("cutactionID").toUInt()));
            }
            const QVariantList wantedLaunchers = wanted.value("cutlaunchers").toList();
            const QVariantList launcherRefs = imported->launchersDictArray();
            ASSERT_EQ(launcherRefs.size(), wantedLaunchers.size());
            for (qsizetype i = 0; i < launcherRefs.size(); ++i) {
                const auto launcher
                    = launchers.launcherWithID(launcherRefs.at(i).toMap().value("cutlauncherID").toUInt());
                ASSERT_TRUE(launcher);
                // A launcher without a key code gives 0 on both sides, so launchers of other types
                // pass this line as long as the import adds no key code to them.
                EXPECT_EQ(launcher->paramsDict().value("launcherkeycode").toInt(),
                    keyCodes.value(wantedLaunchers.at(i).toMap().value("cutlauncherID").toUInt()));
            }
            // For contexts only the number of references is compared, which is enough to notice
            // one that the import left out.
            EXPECT_EQ(imported->contextsDictArray().size(), wanted.value("cutcontexts").toList().size());
        }
    }
}
