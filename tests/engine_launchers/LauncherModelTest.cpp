// Reading launcher dictionaries, matching, the wheel and the keyboard-help list.
#include "LauncherTestSupport.h"

#include "QVKeyCueLink.h"
#include "QVLauncher.h"
#include "QVLaunchersManager.h"

#include <KeyCode.h>
#include <NotificationCenter.h>
#include <PropertyList.h>
#include <testing/FakeHotKeyBackend.h>

#include <gtest/gtest.h>

using namespace qova;

namespace {

// Builds launchers from QVariantMap dictionaries and checks what they read back, how the manager
// finds them by event, how wheel steps add up, and which shortcuts QVKeyCueLink lists and runs.
// The table rows go through QVLauncher directly, while the other tests go through
// QVLaunchersManager::setLaunchers. The wheel and list tests pass their own Services and link
// RecordingObjects that write to one log. Those objects are declared after the manager and so are
// destroyed before it, which is why both tests call resetLaunchers while the objects still exist.
constexpr int kCmd = KeyFlag::kCommand;

// Rows are filled by position, so the defaults stand for a single key that runs on press without
// repeat, and a row may stop at its last differing field. A row that sets the repeat delay has to
// spell out has2, keycode2 and release before it.
struct ReadCase
{
    const char *name;
    QVariantMap dict;
    // When false, the test expects a null launcher and ignores the fields after this one.
    bool made;
    int type = 0;
    int keycode = 0;
    bool has2 = false;
    int keycode2 = 0;
    bool release = false;
    // A launcher that does not repeat reports -1, even if its dictionary carries a delay.
    double repeat = -1;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ReadCase; without it a failing row would be printed as raw bytes.
void PrintTo(const ReadCase &c, std::ostream *os)
{
    *os << c.name;
}

// Stores the ID as an unsigned variant, whereas the hand-written dictionaries below hold a plain
// int; the launcher reads both.
QVariantMap keyDict(quint32 id, const QVariantMap &params)
{
    return {{"launcherID", id}, {"launchertype", 0}, {"launcherparams", params}};
}

class LauncherReading : public ::testing::TestWithParam<ReadCase>
{
};

TEST_P(LauncherReading, ReadsTheDictionary)
{
    const ReadCase &c = GetParam();
    QVLaunchersManager manager;
    auto launcher = QVLauncher::initWithDictionaryInLauncher(c.dict, &manager);
    // Stops on a mismatch, and the return below covers rows that expect no launcher, so the
    // getters are not called through a null pointer.
    ASSERT_EQ(bool(launcher), c.made);
    if (!launcher)
        return;
    EXPECT_EQ(launcher->launcherType(), c.type);
    EXPECT_EQ(launcher->QVLKeycode(), c.keycode);
    EXPECT_EQ(launcher->QVLHas2Keycode(), c.has2);
    if (c.has2) {
        EXPECT_EQ(launcher->QVLKeycode2(), c.keycode2);
    }
    EXPECT_EQ(launcher->runKeyReleased(), c.release);
    EXPECT_DOUBLE_EQ(launcher->repeatDelay(), c.repeat);
    EXPECT_EQ(launcher->activatedCount(), 0);
    EXPECT_TRUE(launcher->QVLLinkedObjects().isEmpty());
}

// Rows with a bad value pin down which defects are tolerated. A missing ID, or the string "7" as
// ID, gives no launcher, but wrong parameters or an unknown type still give one. With repeat on, a
// delay of 0.0 is raised to 0.02, so the repeat timer cannot fire without pause. The second code
// 12 after kCmd | 3 reads back as kCmd | 12, while -1 and 0x20000 count as no second key. Tests
// are named by index because GoogleTest does not accept spaces or punctuation in the names.
INSTANTIATE_TEST_SUITE_P(Table, LauncherReading,
    ::testing::Values(ReadCase {"second key takes the first key's modifiers",
                          keyDict(1, {{"launcherkeycode", kCmd | 3}, {"launcherkeysecondcode", 12}}), true, 0, kCmd | 3,
                          true, kCmd | 12},
        ReadCase {"repeat off keeps no delay",
            keyDict(1, {{"launcherkeycode", kCmd | 3}, {"launcherkeyrepeat", false}, {"launcherkeyrepeatdelay", 0.5}}),
            true, 0, kCmd | 3},
        ReadCase {"repeat on reads the delay; release read",
            keyDict(1,
                {{"launcherkeycode", kCmd | 3}, {"launcherkeyrepeat", true}, {"launcherkeyrepeatdelay", 0.5},
                    {"launcherkeyrelease", true}}),
            true, 0, kCmd | 3, false, 0, true, 0.5},
        ReadCase {"a zero repeat delay does not spin",
            keyDict(1, {{"launcherkeycode", kCmd | 3}, {"launcherkeyrepeat", true}, {"launcherkeyrepeatdelay", 0.0}}),
            true, 0, kCmd | 3, false, 0, false, 0.02},
        ReadCase {"second code -1 is a single key",
            keyDict(1, {{"launcherkeycode", kCmd | 3}, {"launcherkeysecondcode", -1}}), true, 0, kCmd | 3},
        ReadCase {"second code beyond the key codes is a single key",
            keyDict(1, {{"launcherkeycode", kCmd | 3}, {"launcherkeysecondcode", 0x20000}}), true, 0, kCmd | 3},
        ReadCase {"a key code of the wrong kind reads as 0", keyDict(1, {{"launcherkeycode", QStringLiteral("cmd-D")}}),
            true, 0, 0},
        ReadCase {"parameters of the wrong kind read as empty",
            {{"launcherID", 1}, {"launchertype", 0}, {"launcherparams", QStringLiteral("x")}}, true, 0, 0},
        ReadCase {"unknown type keeps its ID and type", {{"launcherID", 4}, {"launchertype", 12}}, true, 12},
        ReadCase {"no ID is no launcher", {{"launchertype", 0}}, false},
        ReadCase {"an ID of the wrong kind is no launcher", {{"launcherID", "7"}, {"launchertype", 0}}, false}),
    [](const ::testing::TestParamInfo<ReadCase> &info) { return "case" + std::to_string(info.index); });

TEST(LauncherReading, OtherTypesReadTheirEvent)
{
    QVLaunchersManager manager;
    // Nine entries go in and eight launchers come out: the string at the end is skipped without
    // disturbing the others. IDs 2 and 3 describe the same event on purpose, to show which one a
    // lookup returns.
    manager.setLaunchers({
        QVariantMap {{"launcherID", 1}, {"launchertype", 2},
            {"launcherparams", QVariantMap {{"launcherapplicationtype", 2}, {"launcherapplicationapp", "Mail"}}}},
        QVariantMap {
            {"launcherID", 2}, {"launchertype", 3}, {"launcherparams", QVariantMap {{"launchersystemtype", 2}}}},
        QVariantMap {
            {"launcherID", 3}, {"launchertype", 3}, {"launcherparams", QVariantMap {{"launchersystemtype", 2}}}},
        QVariantMap {
            {"launcherID", 4}, {"launchertype", 4}, {"launcherparams", QVariantMap {{"launchercontexttype", 1}}}},
        QVariantMap {
            {"launcherID", 5}, {"launchertype", 6}, {"launcherparams", QVariantMap {{"launchercalendartype", 2}}}},
        QVariantMap {
            {"launcherID", 6}, {"launchertype", 7}, {"launcherparams", QVariantMap {{"launchernetworktype", 1}}}},
        QVariantMap {{"launcherID", 7}, {"launchertype", 5},
            {"launcherparams",
                QVariantMap {{"launcherusbvendorid", 0x46d}, {"launcherusbproductid", 0xc52b}, {"launcherusbcookie", 9},
                    {"launcherusbtype", 0},
                    {"launcherusbparamsdict",
                        QVariantMap {{"launcherusbbuttonrepeat", true}, {"launcherusbbuttonrepeatdelay", 0.3}}}}}},
        QVariantMap {
            {"launcherID", 8}, {"launchertype", 1}, {"launcherparams", QVariantMap {{"launcherdatetime", "08:30:00"}}}},
        QStringLiteral("not a launcher"),
    });
    // An assertion rather than an expectation, as the lookups below dereference their results.
    ASSERT_EQ(manager.launchers().size(), 8);
    EXPECT_EQ(manager.appLauncherForEvent(2, "Mail")->IDValue(), 1u);
    EXPECT_EQ(manager.appLauncherForEvent(2, "Mail.app"), nullptr) << "names are compared exactly";
    EXPECT_EQ(manager.systemLauncherForEvent(2)->IDValue(), 2u) << "the first of two alike";
    EXPECT_TRUE(manager.launcherWithID(4)->isContextEvent(1));
    // Launcher 5 names no calendar, so the name given here does not narrow the match.
    EXPECT_EQ(manager.calLauncherForEvent(2, "anything")->IDValue(), 5u);
    EXPECT_EQ(manager.networkLauncherForEvent(1)->IDValue(), 6u);
    // An element reported by a device uses other key names than the launcher's parameters; vendor,
    // product and cookie have to agree for the match.
    const QVariantMap element {
        {"usbelementvendorid", 0x46d}, {"usbelementproductid", 0xc52b}, {"usbelementcookie", 9}, {"usbmodifiers", 0}};
    ASSERT_EQ(manager.usbDeviceEventLaunchersWithDict(element).size(), 1);
    // For this type the delay comes from the nested launcherusbparamsdict, not from the parameters
    // themselves.
    EXPECT_DOUBLE_EQ(manager.launcherWithID(7)->repeatDelay(), 0.3);
    EXPECT_TRUE(manager.launcherWithID(8)->isDateEvent());
    EXPECT_EQ(manager.launcherWithID(8)->dateDict().value("launcherdatetime").toString(), "08:30:00");
    EXPECT_EQ(manager.launcherWithID(99), nullptr);
    EXPECT_TRUE(manager.launcherWithID(2)->description().contains("Type:'System' On Wake"));
}

TEST(LauncherWheel, FiresOnTheStepAndForgetsAfterTwoSeconds)
{
    auto clock = std::make_shared<VirtualScheduler>();
    QVLaunchersManager::Services services;
    services.scheduler = clock;
    // The services keep only its address, so it is declared before the manager and destroyed after
    // it.
    NotificationCenter center;
    services.center = &center;
    QVLaunchersManager manager(services);
    manager.setLaunchers({QVariantMap {{"launcherID", 1}, {"launchertype", 5},
        {"launcherparams",
            QVariantMap {
                {"launcherusbtype", 1}, {"launcherusbparamsdict", QVariantMap {{"launcherusbwheelincrement", 3}}}}}}});
    QStringList log;
    RecordingObject object("w", &log, clock.get());
    auto wheel = manager.launcherWithID(1);
    wheel->addLinkedObject(&object);
    // The increment is 3: two single steps make 2 and run nothing, and the third reaches 3 and
    // runs the object at time 0.
    wheel->wheelEventValue(1);
    wheel->wheelEventValue(1);
    EXPECT_TRUE(log.isEmpty());
    wheel->wheelEventValue(1);
    EXPECT_EQ(log, QStringList {"w@0"});
    // Leaves 2 of 3 steps pending. If they survived the pause, the single step after it would make
    // 3 and add a second log entry.
    wheel->wheelEventValue(2);
    clock->advanceTo(2500); // no movement for 2 s: back to 0
    wheel->wheelEventValue(1);
    EXPECT_EQ(log.size(), 1) << "the two steps before the pause were forgotten";
    // Larger than the increment in size but opposite in sign, so size alone must not trigger a
    // run.
    wheel->wheelEventValue(-5);
    EXPECT_EQ(log.size(), 1) << "the other direction never fires a positive step";
    manager.resetLaunchers();
}

TEST(KeyCueList, ListsActiveShortcutsAndMenusOfActiveHotKeys)
{
    auto backend = std::make_shared<FakeHotKeyBackend>();
    QVLaunchersManager::Services services;
    services.hotKeys = backend;
    NotificationCenter center;
    services.center = &center;
    QVLaunchersManager manager(services);
    // Launchers 1 and 2 share the first key, so both can appear in the list under the same key
    // code and are told apart by uid and keycode2.
    manager.setLaunchers({keyDict(1, {{"launcherkeycode", kCmd | VirtualKey::K}}),
        keyDict(2, {{"launcherkeycode", kCmd | VirtualKey::K}, {"launcherkeysecondcode", VirtualKey::C}}),
        keyDict(3, {{"launcherkeycode", kCmd | VirtualKey::J}})});
    QStringList log;
    using Kind = QVLaunchable::LaunchableKind;
    RecordingObject first("First", &log, nullptr, 10), second("Second", &log, nullptr, 11);
    RecordingObject palette("Palette", &log, nullptr, 12, Kind::Palette);
    RecordingObject menu("Menu", &log, nullptr, 13, Kind::Menu);
    RecordingObject sleeping("Sleeping", &log, nullptr, 14);
    RecordingObject unused("Unused", &log, nullptr, 15);
    auto one = manager.launcherWithID(1);
    // Linking comes first, because activating an object that is not linked has no effect.
    for (RecordingObject *object : {&first, &second, &palette}) {
        one->addLinkedObject(object);
        one->activateObject(object);
    }
    auto two = manager.launcherWithID(2);
    for (RecordingObject *object : {&menu, &sleeping}) {
        two->addLinkedObject(object);
        two->activateObject(object);
    }
    sleeping.m_active = false; // active for the launcher's count, not in the current context
    manager.launcherWithID(3)->addLinkedObject(&unused); // never activated: its key is not active

    // Starts at a value other than 0, so the check below passes only if the call itself reports
    // success.
    int errn = 1;
    const QByteArray xml = QVKeyCueLink::handleGetShortCutList(manager, &errn);
    ASSERT_EQ(errn, 0);
    const QVariantList list = PropertyList::fromData(xml).toList();
    // Six objects are linked but three are listed: the palette is left out for its kind,
    // "Sleeping" because it is inactive, and "Unused" because its launcher was never activated.
    ASSERT_EQ(list.size(), 3);
    QStringList names;
    for (const QVariant &entry : list)
        names << entry.toMap().value("name").toString();
    EXPECT_EQ(names, QStringList({"First", "Second", "Menu"}));
    const QVariantMap firstEntry = list[0].toMap();
    // The uid is the launcher's ID, so "First" and "Second" both carry 1 rather than their own IDs
    // 10 and 11.
    EXPECT_EQ(firstEntry.value("uid").toInt(), 1);
    EXPECT_EQ(firstEntry.value("keycode").toInt(), kCmd | VirtualKey::K);
    EXPECT_FALSE(firstEntry.contains("keycode2"));
    EXPECT_EQ(firstEntry.value("key").toString().toLower(), "k");
    EXPECT_FALSE(firstEntry.value("modifiers").toString().isEmpty());
    EXPECT_EQ(list[1].toMap().value("uid").toInt(), 1);
    const QVariantMap menuEntry = list[2].toMap();
    EXPECT_EQ(menuEntry.value("uid").toInt(), 2);
    EXPECT_EQ(menuEntry.value("keycode2").toInt(), VirtualKey::C) << "only the low 8 bits of the second key";

    // Takes the uid from the list and runs the whole launcher: "Sleeping" runs too, although the
    // list left it out. Both entries end in @0 because these objects have no clock.
    EXPECT_TRUE(QVKeyCueLink::handleRunShortCutID(manager, 2));
    EXPECT_EQ(log, QStringList({"Menu@0", "Sleeping@0"}));
    EXPECT_FALSE(QVKeyCueLink::handleRunShortCutID(manager, 404));
    EXPECT_EQ(log.size(), 2);
    manager.resetLaunchers();
}

} // namespace
