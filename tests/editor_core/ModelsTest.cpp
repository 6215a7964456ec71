// The editor's models read and written through the object files, their display names,
// equality, links and deletion checks.
#include "EditorCoreFixture.h"
#include "plist/PlistCompare.h"

#include "QVAction.h"
#include "QVContext.h"
#include "QVEActionsManager.h"
#include "QVEContextsManager.h"
#include "QVEFiles.h"
#include "QVELaunchersManager.h"
#include "QVEObjectListModel.h"
#include "QVERunParamsLabels.h"
#include "QVEShortcutsManager.h"
#include "QVEStore.h"
#include "QVLauncher.h"
#include "QVShortcut.h"

#include "KeyText.h"
#include "PropertyList.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace qova::test;

namespace {

// Checks the editor's stores and objects in two ways. The file tests put object files into the
// objects folder, fill the shared stores with readPrefs(), write them back with writePrefs() and
// compare the result by value or byte for byte. The other tests build launchers, contexts and
// shortcuts straight from dictionaries and ask for names, equality, links and whether they may be
// deleted. The stores, their read-only flags and the next-ID counters are shared, so a test that
// marks a store read-only takes the mark back at its end.
const QStringList kFixtureFiles {"Actions.plist", "Contexts.plist", "Launchers.plist", "Shortcuts.plist"};

// The form is the name of a subfolder: fixture("xml", "Actions.plist") gives the test data folder
// followed by /xml/Actions.plist. Both arguments go to one arg() call, so a percent sign in the
// first is not taken for a placeholder.
QString fixture(const QString &form, const QString &file)
{
    return QStringLiteral(QOVA_TEST_DATA_DIR "/%1/%2").arg(form, file);
}

// Joins the editor's set-up with a test parameter, so that one test body can run once for every
// form in which the fixture files exist.
class ObjectFilesRoundTrip : public EditorCoreTest, public ::testing::WithParamInterface<const char *>
{
};

} // namespace

// Every dictionary of files written by another writer comes back from a save with the same
// values of the same types: negative and large numbers, reals, data, booleans, nested and
// unknown keys.
TEST_P(ObjectFilesRoundTrip, SaveWritesBackWhatWasRead)
{
    const QString form = QString::fromLatin1(GetParam());
    // QFile::copy() neither creates folders nor overwrites files, so the folder is made first and
    // must not hold files of these names yet.
    QDir().mkpath(objectsFolder());
    for (const QString &file : kFixtureFiles)
        ASSERT_TRUE(QFile::copy(fixture(form, file), objectsFolder() + "/" + file));

    const QVEFiles::ReadResult read = QVEFiles::shared().readPrefs();
    EXPECT_TRUE(read.unreadable.isEmpty());
    EXPECT_EQ(QVEActionsManager::sharedManager().objectCount(), 2);
    EXPECT_EQ(QVELaunchersManager::sharedManager().objectCount(), 9);
    EXPECT_EQ(QVEContextsManager::sharedManager().objectCount(), 2);
    EXPECT_EQ(QVEShortcutsManager::sharedManager().objectCount(), 2);
    // 4294967295 is the largest value 32 unsigned bits can hold. Passing through a signed 32-bit
    // number on the way would turn it into -1, so this checks that the next ID stays unsigned from
    // file to counter.
    EXPECT_EQ(QVLauncher::currentLauncherID(), 4294967295u);

    const QVEFiles::SaveResult saved = QVEFiles::shared().writePrefs();
    EXPECT_TRUE(saved.ok());
    for (const QString &file : kFixtureFiles) {
        SCOPED_TRACE(qPrintable(file));
        // The expected value is read from the fixture and not from the copy, because the save has
        // just replaced the copy.
        const QVariant expected = qova::PropertyList::readFile(fixture(form, file));
        const QVariant written = qova::PropertyList::readFile(objectsFolder() + "/" + file);
        ASSERT_TRUE(expected.isValid());
        EXPECT_TRUE(sameValue(written, expected));
        // The editor writes XML.
        QFile raw(objectsFolder() + "/" + file);
        ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
        // This holds for the run over binary files too: what comes in as a binary property list is
        // still saved as XML.
        EXPECT_TRUE(raw.read(6).startsWith("<?xml"));
    }
    // Saving twice writes the same files: nextID is not advanced by saving.
    QFile first(objectsFolder() + "/Shortcuts.plist");
    // The file is closed before the second save and opened again afterwards, so that the second
    // reading sees what is then at that path, from its beginning.
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    const QByteArray once = first.readAll();
    first.close();
    QVEFiles::shared().writePrefs();
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    EXPECT_EQ(first.readAll(), once);
}

// Each value names a folder of the test data that must hold all four fixture files, since the test
// copies each of them.
INSTANTIATE_TEST_SUITE_P(Forms, ObjectFilesRoundTrip, ::testing::Values("xml", "binary"));

TEST_F(EditorCoreTest, ReadingLinksShortcutsToWhatTheyName)
{
    QDir().mkpath(objectsFolder());
    for (const QString &file : kFixtureFiles)
        ASSERT_TRUE(QFile::copy(fixture("xml", file), objectsFolder() + "/" + file));
    QVEFiles::shared().readPrefs();

    auto backup = QVEShortcutsManager::sharedManager().objectWithID(39);
    ASSERT_TRUE(backup);
    auto action = QVEActionsManager::sharedManager().actionWithID(7);
    // Asserted because the checks below go through this pointer; a missing action would otherwise
    // end the whole test program instead of this test.
    ASSERT_TRUE(action);
    // One link per reference, active or not.
    EXPECT_EQ(action->linkedObjects().size(), 2);
    // This ID lies above the range of signed 32-bit numbers, so the link also shows that
    // references are matched as unsigned values.
    EXPECT_EQ(QVELaunchersManager::sharedManager().launcherWithID(4294967294u)->linkedObjects().size(), 1);
    EXPECT_EQ(QVEContextsManager::sharedManager().contextWithID(2)->linkedObjects().size(), 1);
    EXPECT_FALSE(QVEActionsManager::sharedManager().actionWithID(11)->isUsed());
    // The placeholder of a missing plug-in keeps its class and data.
    EXPECT_TRUE(action->isPlaceholder());
    EXPECT_EQ(action->className(), "FixtureMissingShortcut");
    // Values of the lists.
    EXPECT_EQ(backup->commandsValue(), "Run backup (+2)");
    EXPECT_EQ(backup->contextsValue(), "Everywhere (+2)");
    // 786449 is 0xC0011, that is 0xC0000 = 786432 for the modifier bits plus 17 for the key. The
    // number includes the modifiers, not only the key.
    EXPECT_EQ(backup->keycodeNumOfLauncher(), 786449);
    // The shortcut without icon data shows its first action's icon and keeps its data empty.
    EXPECT_FALSE(backup->imageValue().isNull());
    // The borrowed icon is for display only. If it were put into the dictionary, the next save
    // would store it, and the shortcut would no longer follow its first action.
    EXPECT_TRUE(backup->dictValue().value("cutimage").toByteArray().isEmpty());
    auto orphan = QVEShortcutsManager::sharedManager().objectWithID(5);
    EXPECT_EQ(orphan->contextsValue(), "None");
    EXPECT_EQ(orphan->commandsValue(), "None");
    // An application launcher whose program is not found is invalid, named by the stored name.
    auto app = QVELaunchersManager::sharedManager().launcherWithID(2);
    EXPECT_FALSE(app->isValid());
    EXPECT_EQ(app->nameValue(), "NoSuchApp-qova left the front");
}

// Display names of every launcher type and variant.
TEST_F(EditorCoreTest, LauncherDisplayNames)
{
    auto &keys = qova::KeyText::shared();
    // 0x40000 | 0x80000 | 0 is the 0xC0000 used in the table below. The expected key texts come
    // from KeyText instead of being written out, so the table tests how names are composed and not
    // how keys are spelled.
    const QString ctrlAltA = keys.keystrokeStringWithKeycode(0x40000 | 0x80000 | 0);
    const QString keyB = keys.keyStringWithKeycode(11);
    struct Case
    {
        int type;
        QVariantMap params;
        QString name;
    };
    // The rows include values outside the usual ones. A released key shows no repeat even when it
    // is set, an unknown date type leaves only " at 01:00:00", a wheel step of 0 is shown as "-0"
    // because just the positive step gets a plus sign, and an unknown USB type or launcher type
    // gives an empty name.
    const QList<Case> cases {
        {0, {{"launcherkeycode", 0xC0000}, {"launcherkeyrelease", false}}, ctrlAltA + " (pressed)"},
        {0, {{"launcherkeycode", 0xC0000}, {"launcherkeyrelease", true}, {"launcherkeyrepeat", true}},
            ctrlAltA + " (released)"},
        {0,
            {{"launcherkeycode", 0xC0000}, {"launcherkeysecondcode", 11}, {"launcherkeyrepeat", true},
                {"launcherkeyrepeatdelay", 0.5}},
            ctrlAltA + " " + keyB + " (pressed) (repeat every 0.5s)"},
        {1, {{"launcherdatetype", 0}, {"launcherdatetime", "12:00:00"}}, "Every day at 12:00:00"},
        {1, {{"launcherdatetype", 1}, {"launcherdatetime", "08:30:00"}, {"launcherdatedays", QVariantList {1, 3}}},
            "Every week (Monday, Wednesday) at 08:30:00"},
        {1, {{"launcherdatetype", 2}, {"launcherdatetime", "23:59:59"}, {"launcherdatedays", QVariantList {1, 31}}},
            "Every month (1, 31) at 23:59:59"},
        {1, {{"launcherdatetype", 7}, {"launcherdatetime", "01:00:00"}}, " at 01:00:00"},
        {2, {{"launcherapplicationtype", 0}, {"launcherapplicationapp", "NoSuchApp-qova"}}, "NoSuchApp-qova launched"},
        {2, {{"launcherapplicationtype", 2}, {"launcherapplicationapp", "TestApp"}}, "TestApp in front"},
        {3, {{"launchersystemtype", 0}}, "Qova starts"},
        {3, {{"launchersystemtype", 1}}, "Sleep"},
        {3, {{"launchersystemtype", 2}}, "Wake"},
        {3, {{"launchersystemtype", 3}}, "Shut down"},
        {4, {{"launchercontexttype", 0}}, "First activation"},
        {4, {{"launchercontexttype", 1}}, "Every activation"},
        {5,
            {{"launcherusbtype", 0}, {"launcherusbproductname", "Pad"}, {"launcherusbmodifiers", 0},
                {"launcherusbparamsdict",
                    QVariantMap {{"launcherusbbuttonusage", 4}, {"launcherusbbuttonrepeat", true},
                        {"launcherusbbuttonrepeatdelay", 1.5}}}},
            " button 4 (pressed) (repeat every 1.5s) - Pad"},
        {5,
            {{"launcherusbtype", 0}, {"launcherusbproductname", "Pad"},
                {"launcherusbparamsdict",
                    QVariantMap {{"launcherusbbuttonusage", 9}, {"launcherusbbuttonrelease", true}}}},
            " button 9 (released) - Pad"},
        {5,
            {{"launcherusbtype", 1}, {"launcherusbproductname", "Mouse"},
                {"launcherusbparamsdict", QVariantMap {{"launcherusbwheelincrement", 10}}}},
            " wheel +10 - Mouse"},
        {5,
            {{"launcherusbtype", 1}, {"launcherusbproductname", "Mouse"},
                {"launcherusbparamsdict", QVariantMap {{"launcherusbwheelincrement", -3}}}},
            " wheel -3 - Mouse"},
        {5,
            {{"launcherusbtype", 1}, {"launcherusbproductname", "Mouse"},
                {"launcherusbparamsdict", QVariantMap {{"launcherusbwheelincrement", 0}}}},
            " wheel -0 - Mouse"},
        {5, {{"launcherusbtype", -1}, {"launcherusbproductname", "Mouse"}}, "USB device (no element chosen)"},
        {5, {{"launcherusbtype", 4}}, ""},
        {6, {{"launchercalendartype", 0}}, "Any calendars changed"},
        {6, {{"launchercalendartype", 1}}, "Any tasks changed"},
        {6, {{"launchercalendartype", 2}}, "Any events changed"},
        {7, {{"launchernetworktype", 0}}, "Network address set"},
        {7, {{"launchernetworktype", 1}}, "Network address gone"},
        {8, {}, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(QVLauncher::nameOfLauncherWithDict({{"launchertype", c.type}, {"launcherparams", c.params}}), c.name);
    }
    // Every variant the new-launcher menu offers has a name of its own.
    for (int type = 0; type <= 7; ++type) {
        // The list starts empty for each type, so names have to differ among the variants of one
        // type but may repeat between types.
        QStringList names;
        for (const QVariant &variant : QVLauncher::datasForType(type)) {
            const QString name = QVLauncher::nameOfLauncherWithDict(variant.toMap());
            EXPECT_FALSE(names.contains(name)) << type;
            names << name;
        }
    }
    EXPECT_TRUE(QVLauncher::datasForType(8).isEmpty());
}

TEST_F(EditorCoreTest, LauncherVariantsAndNewData)
{
    // Expected number of variants, indexed by launcher type: type 3, for example, has the four
    // system events named in the test above. A new variant needs its number raised here.
    const QList<int> counts {1, 1, 1, 4, 2, 1, 3, 2};
    for (int type = 0; type <= 7; ++type) {
        const QVariantList variants = QVLauncher::datasForType(type);
        EXPECT_EQ(variants.size(), counts[type]) << type;
        for (const QVariant &variant : variants)
            EXPECT_EQ(variant.toMap().value("launcherID").toUInt(), 0u);
    }
    const QVariantMap network = QVLauncher::newDataForType(7);
    EXPECT_TRUE(network.value("launcherparams").toMap().isEmpty());
    // Only newDataForType() hands out an ID. All the datasForType() calls above left the counter
    // at 0, and the single network launcher has moved it to 1.
    EXPECT_EQ(QVLauncher::currentLauncherID(), 1u);
    const QVariantMap usb = QVLauncher::newDataForType(5);
    EXPECT_EQ(usb.value("launcherparams").toMap().value("launcherusbmodifiers").toInt(), 0);
    // -1 says that no element of a device has been chosen yet, the state that is displayed as "USB
    // device (no element chosen)".
    EXPECT_EQ(usb.value("launcherparams").toMap().value("launcherusbtype").toInt(), -1);
    auto single = QVLauncher::launcherWithDictionaryInEditor(QVLauncher::newDataForType(0));
    // New data for a key launcher has no second key, and that is reported as -1 because 0 is a
    // valid key code.
    EXPECT_EQ(single->secondKeycodeKeyEvent(), -1);
    auto system = QVLauncher::launcherWithDictionaryInEditor(QVLauncher::newDataForType(3));
    EXPECT_FALSE(system->canEdit());
}

TEST_F(EditorCoreTest, LauncherEquality)
{
    // An invalid QVariant leaves the second key out of the dictionary altogether, whereas -1 is
    // stored as a value. The table needs both forms to show that they count as the same.
    auto key = [](int code, QVariant second = {}, bool release = false) {
        QVariantMap p {{"launcherkeycode", code}, {"launcherkeyrelease", release}};
        if (second.isValid())
            p.insert("launcherkeysecondcode", second);
        return p;
    };
    // Cookie, vendor and product are the same for every device built here, so a USB case is
    // decided by the type and the inner dictionary alone.
    auto usb = [](int type, QVariantMap u) {
        return QVariantMap {{"launcherusbtype", type}, {"launcherusbcookie", 3}, {"launcherusbvendorid", 1},
            {"launcherusbproductid", 2}, {"launcherusbparamsdict", u}};
    };
    struct Case
    {
        const char *what;
        int typeA;
        QVariantMap a;
        int typeB;
        QVariantMap b;
        bool equal;
    };
    // For keys, the bits 0x200000 and 0x800000 are ignored but 0x10000 is not. For wheels only the
    // direction counts: steps of 10 and 3 are equal, 10 and -10 are not. Network and calendar
    // launchers differ even from an exact copy, so an import adds them every time.
    const QList<Case> cases {
        {"numeric pad bit ignored", 0, key(0xC0000), 0, key(0xC0000 | 0x200000), true},
        {"function bit ignored", 0, key(0xC0000), 0, key(0xC0000 | 0x800000), true},
        {"caps lock bit counts", 0, key(0xC0000), 0, key(0xC0000 | 0x10000), false},
        {"missing second key is -1", 0, key(5), 0, key(5, -1), true},
        {"second keys differ", 0, key(5, 3), 0, key(5, 4), false},
        {"release differs", 0, key(5), 0, key(5, {}, true), false},
        {"types differ", 0, key(5), 1, key(5), false},
        {"wheel same direction", 5, usb(1, {{"launcherusbwheelincrement", 10}}), 5,
            usb(1, {{"launcherusbwheelincrement", 3}}), true},
        {"wheel opposite", 5, usb(1, {{"launcherusbwheelincrement", 10}}), 5,
            usb(1, {{"launcherusbwheelincrement", -10}}), false},
        {"untouched usb", 5, usb(-1, {}), 5, usb(-1, {}), true},
        {"button release differs", 5, usb(0, {{"launcherusbbuttonrelease", true}}), 5,
            usb(0, {{"launcherusbbuttonrelease", false}}), false},
        {"dates equal as a whole", 1, {{"launcherdatetime", "08:00:00"}}, 1, {{"launcherdatetime", "08:00:00"}}, true},
        {"dates differ", 1, {{"launcherdatetime", "08:00:00"}}, 1, {{"launcherdatetime", "08:00:01"}}, false},
        {"network never", 7, {{"launchernetworktype", 0}}, 7, {{"launchernetworktype", 0}}, false},
        {"calendar never", 6, {{"launchercalendartype", 0}}, 6, {{"launchercalendartype", 0}}, false},
        {"system by value", 3, {{"launchersystemtype", 1}}, 3, {{"launchersystemtype", 1}}, true},
    };
    for (const Case &c : cases) {
        auto launcher = QVLauncher::launcherWithDictionaryInEditor(
            {{"launcherID", 1}, {"launchertype", c.typeA}, {"launcherparams", c.a}});
        EXPECT_EQ(launcher->isEqualLauncherType(c.typeB, c.b), c.equal) << c.what;
    }
    // Reuse at import asks for the very same settings: repeat differs, not the same.
    auto repeating = QVLauncher::launcherWithDictionaryInEditor({{"launchertype", 0},
        {"launcherparams",
            QVariantMap {{"launcherkeycode", 5}, {"launcherkeyrelease", false}, {"launcherkeyrepeat", true},
                {"launcherkeyrepeatdelay", 0.5}}}});
    const QVariantMap plain {{"launchertype", 0},
        {"launcherparams",
            QVariantMap {{"launcherkeycode", 5}, {"launcherkeyrelease", false}, {"launcherkeyrepeat", false},
                {"launcherkeyrepeatdelay", 0.0}}}};
    // The two checks answer different questions about the same pair. Equality looks at what sets
    // the launcher off and ignores the repeat; being the same also compares the repeat, and a
    // launcher that failed that must not replace the other.
    EXPECT_TRUE(repeating->isEqualLauncherType(0, plain.value("launcherparams").toMap()));
    EXPECT_FALSE(repeating->isSameLauncherAs(plain));
}

TEST_F(EditorCoreTest, ContextEqualityAndNewData)
{
    auto app = [](const QString &name) {
        return QVariantMap {{"contextactivatedapplication", name}};
    };
    // Every context gets the fixed ID 9, which the comparisons do not depend on. Creating objects
    // this way also leaves the next-ID counter alone, as the check of that counter further down
    // relies on.
    auto context = [](int type, const QVariantMap &params, const QVariantList &rules = {}) {
        return QVContext::contextWithDictionaryInEditor(
            {{"contextID", 9}, {"contexttype", type}, {"contextparams", params}, {"contextrules", rules}});
    };
    const QVariantList rules {QVariantMap {{"ruletype", 0}, {"ruleactive", true}, {"ruleparams", QVariantMap()}}};
    EXPECT_TRUE(context(3, app("a"), rules)->isEqualContextType(3, app("a")));
    EXPECT_FALSE(context(1, app("a"))->isEqualContextType(3, app("a")));
    EXPECT_FALSE(context(1, app("a"))->isEqualContextType(1, app("b")));
    // A context of type 0 applies everywhere, so its parameters play no part in the comparison.
    EXPECT_TRUE(context(0, {})->isEqualContextType(0, app("whatever")));
    // Type and parameters match here and just the rules differ, one against none. That is enough
    // to make the contexts not the same, although the first check above calls such a pair equal.
    EXPECT_FALSE(
        context(3, app("a"), rules)
            ->isSameContextAs({{"contexttype", 3}, {"contextparams", app("a")}, {"contextrules", QVariantList()}}));
    EXPECT_EQ(context(3, app("a"), rules + rules + rules)->rulesValue(), 3);

    const QVariantMap fresh = QVContext::newDataForType(1);
    EXPECT_EQ(fresh.value("contextparams").toMap(), app(""));
    EXPECT_TRUE(fresh.value("contextrules").toList().isEmpty());
    EXPECT_EQ(fresh.value("contextname").toString(), "When app is in front");
    // The counter has moved by one, for the new data only; none of the contexts built above with
    // ID 9 has touched it.
    EXPECT_EQ(QVContext::currentContextID(), 1u);
    // An application context whose program is missing gets no icon stored.
    auto missing = context(2, app("NoSuchApp-qova"));
    EXPECT_FALSE(missing->dictValue().contains("contexticon"));
    EXPECT_FALSE(missing->imageValue().isNull());
    // One that is found has its icon kept for the next save.
    auto found = context(2, app("TestApp"));
    EXPECT_TRUE(found->dictValue().contains("contexticon"));
    // A given 128-point icon is stored whole and shown at 32.
    QImage big(128, 128, QImage::Format_ARGB32);
    big.fill(Qt::red);
    missing->setImageValue(big);
    // Two sizes exist side by side: the image handed out is scaled to 32 points, while the
    // dictionary keeps the full picture. Reading the size back from the dictionary makes sure that
    // a save does not store the small one.
    EXPECT_EQ(missing->imageValue().width(), 32);
    QImage back;
    ASSERT_TRUE(back.loadFromData(missing->dictValue().value("contexticon").toByteArray(), "TIFF"));
    EXPECT_EQ(back.width(), 128);
}

// Who uses what, and what deleting asks.
TEST_F(EditorCoreTest, LinksAndDeletionChecks)
{
    auto &contexts = QVEContextsManager::sharedManager();
    auto &launchers = QVELaunchersManager::sharedManager();
    auto &shortcuts = QVEShortcutsManager::sharedManager();
    contexts.setContexts({QVariantMap {{"contextID", 0}, {"contexttype", 0}, {"contextname", "All"}}});
    launchers.setLaunchers({QVLauncher::newDataForType(0)});
    auto launcher = launchers.launcherWithID(0);
    const QVariantMap ref = QVLauncher::newLauncherRefDictWithLauncherDict(launcher->dictValue());
    // QVariantMap is a value, so this copy can be switched off without changing ref, and the
    // shortcut gets two references to one launcher.
    QVariantMap inactive = ref;
    inactive.insert("cutlauncheractive", false);
    QVariantMap cut = QVShortcut::newData();
    cut.insert("cutlaunchers", QVariantList {ref, inactive});
    shortcuts.setShortcuts({cut});
    auto shortcut = shortcuts.objectWithID(0);
    // Links are counted per reference and not per shortcut, and an inactive reference counts as
    // well: one shortcut makes two links here.
    EXPECT_EQ(launcher->linkedObjects().size(), 2);

    // Without message a used launcher is refused silently; with message the user decides.
    EXPECT_FALSE(launcher->canDeleteWithMessage(false));
    EXPECT_TRUE(m_host->alerts.isEmpty());
    // The second button stands for the user saying no, so the launcher stays, but this time after
    // one alert.
    m_host->answer = QVHostServices::AlertSecondButton;
    EXPECT_FALSE(launcher->canDeleteWithMessage(true));
    EXPECT_EQ(m_host->alerts.size(), 1);

    // addAuxObjects: a launcher already used is not added twice.
    shortcut->addAuxObjects({launcher.get()});
    EXPECT_EQ(shortcut->launchersDictArray().size(), 2);
    // replaceLauncherDict leaves the inactive reference alone.
    launchers.addLauncherObject(QVLauncher::newDataForType(3));
    auto other = launchers.launcherWithID(1);
    // Only the first, active reference changes over to the other launcher. The links move with it:
    // the old launcher goes from two to one, the new one from none to one.
    shortcut->replaceLauncherDict(ref, QVLauncher::newLauncherRefDictWithLauncherDict(other->dictValue()));
    EXPECT_EQ(shortcut->launchersDictArray().at(1).toMap().value("cutlauncherID").toUInt(), 0u);
    EXPECT_EQ(launcher->linkedObjects().size(), 1);
    EXPECT_EQ(other->linkedObjects().size(), 1);
    // removeAuxObjects drops one reference per call.
    shortcut->removeAuxObjects({launcher.get()});
    // The call took away the inactive reference, the last one to this launcher. The reference that
    // stays in the shortcut is the one to the other launcher.
    EXPECT_FALSE(launcher->isUsed());
    EXPECT_EQ(shortcut->launchersDictArray().size(), 1);

    // The universal context never goes, with its alert every time.
    m_host->alerts.clear();
    EXPECT_FALSE(contexts.contextWithID(0)->canDelete());
    EXPECT_FALSE(contexts.contextWithID(0)->canDelete());
    // Two refusals give two alerts, so the context does not remember having warned before.
    EXPECT_EQ(m_host->alerts.size(), 2);

    // A shortcut used by a menu or palette cannot be deleted, asked or not.
    struct Menu : QVLinkingObject
    {
        // The test needs nothing from this object but its address as a user of the shortcut, so
        // there is nothing to take out.
        void removeAuxObjects(const QList<QVAuxObject *> &) override { }
    } menu;
    shortcut->addLinkedObject(&menu);
    EXPECT_FALSE(shortcut->canDeleteWithMessage(false));
    EXPECT_FALSE(shortcut->canDeleteWithMessage(true));
    // The link refers to a local object and is removed while that object still exists. It also
    // shows that the link alone was the obstacle, since the same question is answered with yes
    // right after.
    shortcut->removeLinkedObject(&menu);
    EXPECT_TRUE(shortcut->canDeleteWithMessage(true));
    // An action that is not in the shortcut is reported as -1, not as an error.
    EXPECT_EQ(shortcut->indexOfActionWithDict({{"actionID", 3}}, 99), -1);
}

TEST_F(EditorCoreTest, ShortcutIconsAndNewData)
{
    const QVariantMap data = QVShortcut::newData();
    EXPECT_TRUE(data.value("cutrunparams").toMap().isEmpty());
    // The default name contains the ID that was just handed out, 0, and the counter then stands at
    // 1.
    EXPECT_EQ(data.value("cutname").toString(), "Shortcut 0");
    EXPECT_EQ(data.value("cutcontexts").toList().size(), 1);
    EXPECT_EQ(QVShortcut::currentShortcutID(), 1u);
    auto shortcut = QVShortcut::shortcutWithDictionaryInEditor(data);
    QImage big(64, 64, QImage::Format_ARGB32);
    big.fill(Qt::blue);
    shortcut->setImageValue(big);
    // As with contexts, the picture shown is reduced to 32 while the stored one keeps its 64 by
    // 64.
    EXPECT_EQ(shortcut->imageValue().width(), 32);
    QImage back;
    ASSERT_TRUE(back.loadFromData(shortcut->dictValue().value("cutimage").toByteArray(), "TIFF"));
    EXPECT_EQ(back.size(), QSize(64, 64));
    QImage wide(32, 20, QImage::Format_ARGB32);
    wide.fill(Qt::green);
    shortcut->setImageValue(wide);
    // An image that already fits within 32 by 32 keeps its size and shape; it is neither enlarged
    // nor made square.
    EXPECT_EQ(shortcut->imageValue().size(), QSize(32, 20));
    // Icon data that cannot be read leaves the shortcut without icon.
    QVariantMap broken = data;
    broken.insert("cutimage", QByteArray("garbage"));
    EXPECT_TRUE(QVShortcut::shortcutWithDictionaryInEditor(broken)->imageValue().isNull());
}

// The engine bundle's default files, as a first run copies them, are read by the core and
// written back unchanged: one format both ways.
TEST_F(EditorCoreTest, DefaultFilesOfTheEngineBundleReadAndWrittenBack)
{
    // Nothing was copied into the objects folder by the test, so this is the case of a first
    // start, and all four files must still be reported as read.
    const QVEFiles::ReadResult read = QVEFiles::shared().readPrefs();
    EXPECT_EQ(read.read, QStringList({"Actions.plist", "Contexts.plist", "Launchers.plist", "Shortcuts.plist"}));
    EXPECT_GT(QVEShortcutsManager::sharedManager().objectCount(), 0);
    ASSERT_TRUE(QVEFiles::shared().writePrefs().ok());
    for (const QString &file : kFixtureFiles) {
        SCOPED_TRACE(qPrintable(file));
        const QVariant expected
            = qova::PropertyList::readFile(QStringLiteral(QOVA_BUILD_DIR "/Qova.app/Contents/Resources/") + file);
        QVariantMap written = qova::PropertyList::readFile(objectsFolder() + "/" + file).toMap();
        if (file == "Actions.plist") {
            // The save marks what nothing uses; every default action is used.
            QVariantList actions = written.value("actionsarray").toList();
            // The loop works on a copy of the list and of each map, because QVariant hands out its
            // contents by value. For that reason the changed map is assigned back to its element
            // and the list is inserted again after the loop.
            for (QVariant &action : actions) {
                QVariantMap map = action.toMap();
                // take() returns the mark and removes it in one step, so it is checked to be the
                // boolean false and no longer stands in the way of the comparison with the default
                // file, which is made without it.
                EXPECT_TRUE(sameValue(map.take("actionnotused"), false));
                action = map;
            }
            written.insert("actionsarray", actions);
        }
        EXPECT_TRUE(sameValue(written, expected));
    }
}

namespace {

// A store of menus that appears only after the files were read.
class LateMenusStore : public QVEStore
{
public:
    LateMenusStore()
        : QVEStore(QVObjectFiles::Kind::Menus, QStringLiteral("LateMenusStore"))
    {
        // Registering in the constructor makes the store known as soon as the object exists, so
        // the moment it is declared in the test decides whether it takes part in a reading.
        registerStore(this);
    }
    // The store has nothing to save. If it were written, the menus file on disk would lose its
    // contents, and the comparison of its bytes at the end of the test would show that.
    QVariantList dictArrayForFile() override { return {}; }
    void setObjectsFromFile(const QVariantList &) override { }
    quint32 currentObjectID() const override { return 0; }
    void setNextObjectID(quint32) override { }
    quint32 nextObjectID() override { return 0; }
    int objectCount() const override { return 0; }
    void removeAllObjects() override { }
    void addObjectDictionary(const QVariantMap &) override { }
    void postReload() override { }
};

// A file that cannot be opened gives an empty array, so callers compare contents without a
// separate check for opening.
QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// A file that cannot be read is kept aside, never saved over in the session, and its IDs are
// never handed out; a write that fails keeps the old file and says so; a kind that was not read
// is not written.
TEST_F(EditorCoreTest, DamagedAndFailedFilesAreNeverReplacedBlindly)
{
    // The first reading and saving put a complete set of files on disk. Forgetting the folders and
    // resetting the stores then makes the next reading start as a new session would, with one file
    // damaged in between.
    QVEFiles::shared().readPrefs();
    QVEFiles::shared().writePrefs();
    QVEFiles::shared().forgetFolders();
    resetStores();
    const QString launchersFile = objectsFolder() + "/Launchers.plist";
    const QByteArray damaged = "<?xml version=\"1.0\"?><plist><dict><key>launchersarray</key><array><dict>";
    m_temp.writeFile("config/Qova/Launchers.plist", damaged);
    const QByteArray menusBefore = bytesOf(objectsFolder() + "/Menus.plist");

    const QVEFiles::ReadResult read = QVEFiles::shared().readPrefs();
    EXPECT_EQ(read.unreadable, QStringList {"Launchers.plist"});
    // The copy kept aside must have the same bytes as the damaged file, so that whatever can be
    // rescued from it is still there.
    EXPECT_EQ(bytesOf(launchersFile + ".damaged"), damaged);
    ASSERT_EQ(m_host->alerts.size(), 1);
    EXPECT_TRUE(m_host->alerts.first().contains("Launchers.plist"));
    auto &launchers = QVELaunchersManager::sharedManager();
    EXPECT_TRUE(launchers.isReadOnly());
    // datasForType() is used here because it hands out no ID. The counter checked two lines below
    // can then still be 0, which shows that the refused launcher has not used one up either.
    EXPECT_FALSE(launchers.newLauncherWithDict(QVLauncher::datasForType(3).first().toMap()));
    EXPECT_EQ(launchers.objectCount(), 0);
    EXPECT_EQ(QVLauncher::currentLauncherID(), 0u);

    // Declared after readPrefs() on purpose: the store exists at saving but has never been given
    // the contents of its file, and that has to be enough for the save to skip it.
    LateMenusStore late;
    // Another file cannot be written: a folder stands where it goes.
    QFile::remove(objectsFolder() + "/Contexts.plist");
    // The folder is given a folder of its own, so it is not empty and cannot simply be replaced by
    // a file or removed as an empty one. The check at the end confirms that the failed save left
    // it standing.
    QDir().mkpath(objectsFolder() + "/Contexts.plist/inside");
    m_host->alerts.clear();
    const QVEFiles::SaveResult saved = QVEFiles::shared().writePrefs();
    // A failed file, a skipped one and a written one are reported in separate lists. One file that
    // cannot be written does not stop the others, as Shortcuts.plist shows.
    EXPECT_EQ(saved.failed, QStringList {"Contexts.plist"});
    EXPECT_TRUE(saved.skipped.contains("Launchers.plist"));
    EXPECT_TRUE(saved.skipped.contains("Menus.plist"));
    EXPECT_TRUE(saved.written.contains("Shortcuts.plist"));
    ASSERT_EQ(m_host->alerts.size(), 1);
    // No earlier version of that file exists: the alert does not claim one is kept.
    EXPECT_EQ(saved.withoutEarlierVersion, QStringList {"Contexts.plist"});
    EXPECT_TRUE(m_host->alerts.first().contains("there is no earlier version of this file"))
        << qPrintable(m_host->alerts.first());
    EXPECT_FALSE(m_host->alerts.first().contains("the previous versions are kept"));
    EXPECT_EQ(bytesOf(launchersFile), damaged);
    EXPECT_EQ(bytesOf(objectsFolder() + "/Menus.plist"), menusBefore);
    EXPECT_TRUE(QFileInfo(objectsFolder() + "/Contexts.plist/inside").isDir());
    // The store is shared and lives on after this test, so its read-only mark is taken off here.
    QVELaunchersManager::sharedManager().setReadOnly(false);
}

// While the shortcuts cannot be read, a save takes no "used" mark away from an action: the
// engine builds only the actions marked used, so every hot key would do nothing once the file is
// mended. A mark is still added for an action that a readable store uses.
TEST_F(EditorCoreTest, ActionsKeepTheirUsedMarksWhileTheShortcutsCannotBeRead)
{
    const auto action = [](int id, bool unused) {
        return QVariantMap {{"actionclass", "NoSuchShortcut"}, {"actionname", QString("action %1").arg(id)},
            {"actionID", id}, {"actiondata", QVariantMap {{"text", "kept"}}}, {"actionnotused", unused}};
    };
    // Without a mark an action is built by the engine: it counts as used.
    QVariantMap unmarked = action(2, false);
    unmarked.remove("actionnotused");
    QDir().mkpath(objectsFolder());
    // The three actions have IDs 0, 1 and 2, so 3 is given as the next ID. They cover a mark
    // saying used, a mark saying unused and no mark at all.
    ASSERT_TRUE(QVObjectFiles::writeObjectFile(
        objectsFolder(), QVObjectFiles::Kind::Actions, {action(0, false), action(1, true), unmarked}, 3));
    const QByteArray truncated = "<?xml version=\"1.0\"?><plist><dict><key>shortcutsarray</key><array><dict>";
    m_temp.writeFile("config/Qova/Shortcuts.plist", truncated);

    QVEFiles::shared().readPrefs();
    ASSERT_TRUE(QVEShortcutsManager::sharedManager().isReadOnly());
    QVEFiles::shared().writePrefs();
    const QVObjectFiles::ReadResult saved
        = QVObjectFiles::readObjectFile(objectsFolder(), QVObjectFiles::Kind::Actions);
    ASSERT_TRUE(saved.ok());
    QList<bool> marks;
    for (const QVariant &element : saved.array)
        marks << element.toMap().value("actionnotused").toBool();
    // No shortcut could be loaded, so judged by links alone all three actions would be unused and
    // the result would be true three times. Instead the marks come back as they were, and the
    // action without one still reads as used, because a missing value also gives false.
    EXPECT_EQ(marks, (QList<bool> {false, true, false}));
    EXPECT_EQ(bytesOf(objectsFolder() + "/Shortcuts.plist"), truncated);
    // Takes the mark off the shared store again, so that it does not stay read-only for whatever
    // runs after this test.
    QVEShortcutsManager::sharedManager().setReadOnly(false);
}

TEST_F(EditorCoreTest, RunAndResultParameterLabels)
{
    struct Case
    {
        QVariantMap params;
        QString label;
    };
    // Counts of 0 and 1 both mean a single run, and the pause is then left out because there is no
    // second run to wait for. From 3 the number is shown, and -1 stands for running until stopped.
    const QList<Case> cases {
        {{}, " Run once"},
        {{{"runrepeatnum", 0}, {"runrepeatpause", 2.0}}, " Run once"},
        {{{"runrepeatnum", 1}, {"runrepeatpause", 2.0}}, " Run once"},
        {{{"runrepeatnum", 3}, {"runrepeatpause", 1.5}}, " Run 3 times, 1.5 s between runs"},
        {{{"runrepeatnum", -1}, {"runrepeatpause", 0.5}}, " Run until stopped, 0.5 s between runs"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(QVERunParamsLabels::labelOfRunParametersDict(c.params), c.label);
    EXPECT_EQ(QVERunParamsLabels::labelOfResultParametersDict(
                  {{"resultsuccess", 1}, {"resultfailing", 6}, {"resultdelay", 2.5}}),
        "Success: report and continue, failure: ask, wait 2.5 s");
}

// Shortcuts deleted in runs of rows and alone, with the actions and launchers only they used,
// then the deletion undone: every file saved is the file read, value for value and type for
// type; each run of rows leaves the lists in one removal, and every remaining object is still
// found at its row. Redo and a second undo change nothing to that.
TEST_F(EditorCoreTest, FilesSavedAfterABulkDeletionAndItsUndoAreTheFilesRead)
{
    constexpr int kShortcuts = 24;
    QVariantList actions, launchers, shortcuts;
    for (int i = 0; i < kShortcuts; ++i) {
        // Action IDs start at 100, apart from those of shortcuts and launchers, so a lookup in the
        // wrong store finds nothing instead of a wrong object. The data mixes an integer, a real
        // and a boolean to catch a type changed on the way.
        actions << QVariantMap {{"actionID", 100 + i}, {"actionclass", "FixtureMissingShortcut"},
            {"actionname", QStringLiteral("Action %1").arg(i)},
            {"actiondata", QVariantMap {{"Action", i % 3}, {"ratio", 0.125 * i}, {"on", i % 2 == 0}}},
            {"actioneditorrect", "{{0, 0}, {0, 0}}"}, {"actionnotused", false}};
        // Shortcuts 2k and 2k + 1 share launcher k; the last four have one each.
        const int launcher = i < 20 ? i / 2 : i - 10;
        // Shortcut 3 has an inactive launcher reference, which still has to count as a use.
        // "cutfuture" is a key the editor does not know; it holds a number beyond 32 bits, 2^40, a
        // negative one, raw bytes and a date, and each must survive deletion and undo.
        shortcuts << QVariantMap {{"cutID", i}, {"cutname", QStringLiteral("Shortcut %1").arg(i)},
            {"cuteditorrect", "{{0, 0}, {0, 0}}"},
            {"cutactions",
                QVariantList {QVariantMap {{"cutactionID", 100 + i}, {"cutactionactive", true},
                    {"cutactionrunparams", QVariantMap {{"runrepeatnum", i}, {"runrepeatpause", 0.25}}}}}},
            {"cutlaunchers", QVariantList {QVariantMap {{"cutlauncherID", launcher}, {"cutlauncheractive", i != 3}}}},
            {"cutcontexts", QVariantList {QVariantMap {{"cutcontextID", 0}, {"cutcontextactive", true}}}},
            {"cutrunparams", QVariantMap {{"runrepeatnum", 0}, {"runrepeatpause", 0.0}}},
            {"cutfuture",
                QVariantMap {{"big", qint64(1) << 40}, {"negative", -7}, {"bytes", QByteArray("\x01\x02", 2)},
                    {"when", QDateTime(QDate(2026, 12, 18), QTime(3, 4, 5), Qt::UTC)}}}};
    }
    // The first twenty shortcuts share ten launchers and the last four have their own, which makes
    // 14 launchers with IDs 0 to 13.
    for (int i = 0; i < 14; ++i)
        launchers << QVariantMap {{"launcherID", i}, {"launchertype", 0}, {"launchereditorrect", "{{0, 0}, {0, 0}}"},
            {"launcherparams",
                QVariantMap {{"launcherkeycode", 0xC0000 + i}, {"launcherkeyrelease", false},
                    {"launcherkeyrepeat", i % 2 == 1}, {"launcherkeyrepeatdelay", 0.5}}}};
    const QList<std::pair<QString, QVariantMap>> files {{"Actions.plist", {{"nextID", 200}, {"actionsarray", actions}}},
        {"Contexts.plist",
            {{"nextID", 1}, {"contextsarray", QVariantList {QVContext::newDataForType(QVContext::Universal)}}}},
        {"Launchers.plist", {{"nextID", 14}, {"launchersarray", launchers}}},
        {"Shortcuts.plist", {{"nextID", kShortcuts}, {"shortcutsarray", shortcuts}}},
        {"Menus.plist", {{"nextID", 0}, {"menusarray", QVariantList()}}},
        {"Palettes.plist", {{"nextID", 0}, {"palettesarray", QVariantList()}}}};
    QDir().mkpath(objectsFolder());
    for (const auto &[name, contents] : files)
        ASSERT_TRUE(qova::PropertyList::writeFile(objectsFolder() + "/" + name, contents));
    QVEFiles::shared().readPrefs();
    // The files are saved once before anything is deleted, and that save is the reference for
    // later. Comparing one save with another allows a check of the bytes, independent of how the
    // test itself laid out the files.
    ASSERT_TRUE(QVEFiles::shared().writePrefs().ok());
    const auto saved = [this] {
        QMap<QString, std::pair<QVariant, QByteArray>> contents;
        for (const QString &name : {"Actions.plist", "Launchers.plist", "Shortcuts.plist", "Contexts.plist"}) {
            QFile file(objectsFolder() + "/" + name);
            EXPECT_TRUE(file.open(QIODevice::ReadOnly));
            contents.insert(name, {qova::PropertyList::readFile(file.fileName()), file.readAll()});
        }
        return contents;
    };
    const auto read = saved();

    auto &store = QVEShortcutsManager::sharedManager();
    // Goes from row to ID and back for three stores. This needs IDs that are unique within a
    // store, as they are here; with a repeated ID the later row would lead back to the first.
    const auto everyRowFound = [] {
        for (QVEStore *s : {static_cast<QVEStore *>(&QVEShortcutsManager::sharedManager()),
                 static_cast<QVEStore *>(&QVEActionsManager::sharedManager()),
                 static_cast<QVEStore *>(&QVELaunchersManager::sharedManager())}) {
            for (int row = 0; row < s->objectCount(); ++row) {
                // The optional is dereferenced without a check because the row is always below the
                // store's object count.
                if (s->rowOfObjectID(*s->objectIDAtRow(row)) != row)
                    return ::testing::AssertionFailure() << qPrintable(s->className()) << " row " << row;
            }
        }
        return ::testing::AssertionSuccess();
    };
    // The list follows each removal and insertion as Qt's model rules ask.
    QVEObjectListModel list(&store);
    QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QList<std::pair<int, int>> removed;
    // The connection lasts as long as this object. It is declared after the list that the lambda
    // fills, so it is destroyed first and no signal can reach a list that is already gone.
    const QObject listening;
    QObject::connect(store.rowSignals(), &QVEStoreSignals::rowsRemoved, &listening, [&removed](int first, int last) {
        removed.append({first, last});
    });
    // The order is mixed on purpose. Sorted, the rows are 0, 2, 3, 4, 9, 10, 11 and 23, which form
    // four runs: 0 alone, 2 to 4, 9 to 11, and 23 alone.
    const QList<quint32> deleted {23, 0, 9, 2, 3, 10, 4, 11};
    store.delShortcutsID(deleted, false, true, false);
    endEvent();
    // The runs are removed from the bottom up, so the row numbers of the runs still to come stay
    // valid. Starting at the top, the removal of row 0 would shift 2 to 4 into 1 to 3.
    EXPECT_EQ(removed, (QList<std::pair<int, int>> {{23, 23}, {9, 11}, {2, 4}, {0, 0}}));
    EXPECT_EQ(store.objectCount(), kShortcuts - 8);
    EXPECT_EQ(QVEActionsManager::sharedManager().objectCount(), kShortcuts - 8);
    // Launchers 1 (shortcuts 2, 3), 5 (10, 11) and 13 (23) went; 0, 2 and 4 have a user left.
    EXPECT_EQ(QVELaunchersManager::sharedManager().objectCount(), 14 - 3);
    // Launcher 5 lost both of its users, shortcuts 10 and 11. Launcher 4 was shared by 8 and 9,
    // and 8 is still there.
    EXPECT_FALSE(QVELaunchersManager::sharedManager().launcherWithID(5));
    EXPECT_TRUE(QVELaunchersManager::sharedManager().launcherWithID(4));
    EXPECT_TRUE(everyRowFound());
    ASSERT_TRUE(QVEFiles::shared().writePrefs().ok());
    // Makes sure that the deletion really reached the file. Without a difference here, the
    // equality after the undo would prove nothing.
    EXPECT_NE(saved().value("Shortcuts.plist").second, read.value("Shortcuts.plist").second);

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(store.undoManager()->undo());
        EXPECT_TRUE(everyRowFound());
        ASSERT_TRUE(QVEFiles::shared().writePrefs().ok());
        const auto after = saved();
        for (auto it = read.cbegin(); it != read.cend(); ++it) {
            // Both comparisons are useful: the first names a value or type that has changed, the
            // second also notices a different order of objects or keys in the file.
            EXPECT_TRUE(sameValue(after.value(it.key()).first, it.value().first)) << qPrintable(it.key());
            EXPECT_EQ(after.value(it.key()).second, it.value().second) << qPrintable(it.key());
        }
        // Undo must bring back the links as well as the launcher: shortcuts 10 and 11 both use it
        // again. A launcher restored without links would count as unused and could be deleted
        // without a question.
        EXPECT_EQ(QVELaunchersManager::sharedManager().launcherWithID(5)->linkedObjects().size(), 2);
        // Each round ends with the shortcuts deleted again, so the second round begins from the
        // same state as the first and repeats the undo on objects that have been restored once
        // already.
        ASSERT_TRUE(store.undoManager()->redo());
        EXPECT_EQ(store.objectCount(), kShortcuts - 8);
    }
}

// A store read with one ID twice finds the second object once the first is deleted.
TEST_F(EditorCoreTest, DeletingTheFirstOfTwoObjectsOfOneIDFindsTheOther)
{
    auto &store = QVEShortcutsManager::sharedManager();
    QVariantList read;
    // The names count the rows, so "Shortcut 0" and "Shortcut 2" are the two objects with ID 5 and
    // can be told apart after the deletion.
    for (int id : {5, 6, 5, 7})
        read << QVariantMap {{"cutID", id}, {"cutname", QStringLiteral("Shortcut %1").arg(read.size())}};
    store.setShortcuts(read);
    ASSERT_EQ(store.rowOfObjectID(5), 0);
    store.delShortcutsID({5}, false, false, false);
    // One of the two objects is deleted, not both. The rows then hold the IDs 6, 5 and 7, so the
    // remaining object with ID 5 moves from row 2 to row 1, and its name shows that it is the
    // later one.
    EXPECT_EQ(store.rowOfObjectID(5), 1);
    EXPECT_EQ(store.objectWithID(5)->nameValue(), "Shortcut 2");
    EXPECT_EQ(store.rowOfObjectID(7), 2);
    EXPECT_EQ(store.rowOfObjectID(6), 0);
}
