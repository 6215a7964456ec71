// Contexts and rules of the engine, in process: contexts, hot-key launchers and real shortcuts
// are read through the engine's stores in the order of a reading of the object files, the
// launchers manager grabs on the fake hot-key backend, and application events are posted on the
// default notification centre as the workspace sends them. Each shortcut has a hot key of its
// own, so the keys grabbed tell which shortcuts are active.
#include "QVActionsManager.h"
#include "QVContextsManager.h"
#include "QVEngineHooks.h"
#include "QVEngineStores.h"
#include "QVLauncher.h"
#include "QVLaunchersManager.h"
#include "QVRunnerInstall.h"
#include "QVShortcut.h"
#include "QVShortcutsManager.h"

#include "support/LogCapture.h"

#include <KeyCode.h>
#include <NotificationCenter.h>
#include <testing/FakeHotKeyBackend.h>

#include <QCoreApplication>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <ostream>
#include <thread>

using namespace qova;
using namespace std::chrono_literals;

// Readable failure messages for texts (found through QString's namespace).
void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

enum ContextType { Universal = 0, Front = 1, NotFront = 2, Running = 3, NotRunning = 4 };

// Every shortcut gets its own key: command and a letter, in the order names are first seen.
int keyFor(const QString &shortcut)
{
    static QStringList names;
    static const QList<int> letters = {VirtualKey::A, VirtualKey::S, VirtualKey::D, VirtualKey::F, VirtualKey::H,
        VirtualKey::G, VirtualKey::Z, VirtualKey::X, VirtualKey::C, VirtualKey::V, VirtualKey::B, VirtualKey::Q};
    if (!names.contains(shortcut))
        names.append(shortcut);
    return KeyFlag::kCommand | letters.at(int(names.indexOf(shortcut)) % letters.size())
        | (int(names.indexOf(shortcut)) / letters.size() ? KeyFlag::kOption : 0);
}

QVariantMap contextDict(quint32 id, const QString &name, int type, const QString &app = {}, QVariantList rules = {})
{
    QVariantMap params;
    if (type != Universal)
        params.insert("contextactivatedapplication", app);
    return {{"contextID", id}, {"contextname", name}, {"contexttype", type}, {"contextparams", params},
        {"contextrules", rules}, {"contexteditorrect", "{{0, 0}, {0, 0}}"}};
}

QVariantMap allKeysRule(bool active = true)
{
    return {{"ruletype", 0}, {"ruleactive", active}, {"ruleparams", QVariantMap()}};
}

QVariantMap keyRule(int keycode, bool active = true)
{
    return {{"ruletype", 1}, {"ruleactive", active}, {"ruleparams", QVariantMap {{"ruleexcludekeycode", keycode}}}};
}

QVariantMap hotKeyLauncher(quint32 id, int keycode)
{
    return {{"launcherID", id}, {"launchertype", QVLauncher::HotKey},
        {"launcherparams",
            QVariantMap {{"launcherkeycode", keycode}, {"launcherkeyrelease", false}, {"launcherkeyrepeat", false},
                {"launcherkeyrepeatdelay", 0.0}}}};
}

QVariantMap contextLauncher(quint32 id, int event)
{
    return {{"launcherID", id}, {"launchertype", QVLauncher::Context},
        {"launcherparams", QVariantMap {{"launchercontexttype", event}}}};
}

QVariantMap shortcutDict(
    quint32 id, const QString &name, const QList<quint32> &launchers, const QList<quint32> &contexts)
{
    QVariantList launcherRefs, contextRefs;
    for (quint32 launcher : launchers)
        launcherRefs.append(QVariantMap {{"cutlauncherID", launcher}, {"cutlauncheractive", true}});
    for (quint32 context : contexts)
        contextRefs.append(QVariantMap {{"cutcontextID", context}, {"cutcontextactive", true}});
    return {{"cutID", id}, {"cutname", name}, {"cutactions", QVariantList()}, {"cutlaunchers", launcherRefs},
        {"cutcontexts", contextRefs}, {"cutrunparams", QVariantMap {{"runrepeatnum", 0}, {"runrepeatpause", 0.0}}}};
}

// Object files to read: shortcuts named after what they show, each with its own hot key.
struct Objects
{
    // A shortcut with its own hot-key launcher, active in the given contexts.
    void addKeyShortcut(const QString &name, const QList<quint32> &contexts)
    {
        const quint32 id = quint32(shortcuts.size()) + firstID;
        launchers.append(hotKeyLauncher(id, keyFor(name)));
        shortcuts.append(shortcutDict(id, name, {id}, contexts));
        names.append(name);
    }
    // One shortcut for each context, named after it.
    void addContextWithShortcut(
        quint32 id, const QString &name, int type, const QString &app = {}, const QVariantList &rules = {})
    {
        contexts.append(contextDict(id, name, type, app, rules));
        addKeyShortcut(name, {id});
    }

    QVariantList contexts, launchers, shortcuts;
    QStringList names;
    // Shortcut and launcher IDs count up from here.
    quint32 firstID = 100;
};

void post(const char *name, const QVariantMap &info = {})
{
    NotificationCenter::defaultCenter().post(QString::fromLatin1(name), info);
}

void launch(const QString &app)
{
    post("AfterLaunchAppNotifcation", {{"AppPathName", app}});
}

void quit(const QString &app)
{
    post("AfterTerminateAppNotifcation", {{"AppPathName", app}});
}

void front(const QString &last, const QString &next)
{
    post("FrontAppChangedNotification", {{"LastFrontApp", last}, {"NewFrontApp", next}});
}

// One application event of a case.
struct Event
{
    enum Kind { Launch, Quit, Front } kind;
    QString app;
    QString next = {}; // Front: the new front application (app is the last one)

    void post() const
    {
        switch (kind) {
        case Launch:
            launch(app);
            break;
        case Quit:
            quit(app);
            break;
        case Front:
            front(app, next);
            break;
        }
    }
};

class Contexts : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The stores and hooks as the engine installs them at start; each test then puts in
        // managers of its own, which the stores reach at every call.
        static bool installed = false;
        if (!installed) {
            installed = true;
            QVLaunchersManager::installInEngine(nullptr, nullptr);
            QVRunnerInstall::installInEngine();
            QVContextsManager::installInEngine();
        }
    }

    void SetUp() override
    {
        QVLaunchersManager::Services services;
        services.hotKeys = m_backend;
        QVLaunchersManager::installShared(std::make_shared<QVLaunchersManager>(std::move(services)));
        QVContextsManager::installShared(std::make_shared<QVContextsManager>());
    }

    void TearDown() override
    {
        for (const auto &shortcut : QVShortcutsManager::sharedManager().shortcutsArray())
            shortcut->waitUntilIdle(5s);
        resetStores();
        QVContextsManager::installShared(nullptr);
        QVLaunchersManager::installShared(nullptr);
    }

    static void resetStores() { QVEngineStores::current().resetAll(); }

    // A reading of the object files as the engine makes it, with the universal context switched
    // on afterwards as the engine does.
    void read(const Objects &objects)
    {
        m_names = objects.names;
        resetStores();
        QVEngineStores &stores = QVEngineStores::current();
        stores.setActions({});
        stores.setContexts(objects.contexts);
        stores.setLaunchers(objects.launchers);
        stores.setShortcuts(objects.shortcuts);
        stores.setMenus({});
        stores.setPalettes({});
        post("EndInitNotification");
        QVEngineHooks::shared().contexts->activateUniversalContext();
    }

    // The shortcuts whose hot key is grabbed, in reading order.
    QStringList armed() const
    {
        QStringList names;
        for (const QString &name : m_names) {
            if (m_backend->isGrabbed(keyFor(name)))
                names.append(name);
        }
        return names;
    }

    static QVShortcut &shortcut(const QString &name)
    {
        for (const auto &shortcut : QVShortcutsManager::sharedManager().shortcutsArray()) {
            if (shortcut->nameIsEqual(name))
                return *shortcut;
        }
        throw std::runtime_error("no shortcut " + name.toStdString());
    }

    std::shared_ptr<FakeHotKeyBackend> m_backend = std::make_shared<FakeHotKeyBackend>();
    QStringList m_names;
};

// The contexts of every kind for Mail and Safari, a second running context for Mail, and the
// universal context, each with one shortcut named after it.
Objects mailAndSafari()
{
    Objects objects;
    objects.addContextWithShortcut(0, "Always", Universal);
    objects.addContextWithShortcut(1, "Mail runs", Running, "Mail");
    objects.addContextWithShortcut(2, "Mail stopped", NotRunning, "Mail");
    objects.addContextWithShortcut(3, "Mail front", Front, "Mail");
    objects.addContextWithShortcut(4, "Safari front", Front, "Safari");
    objects.addContextWithShortcut(5, "Mail behind", NotFront, "Mail");
    objects.addContextWithShortcut(6, "Mail runs too", Running, "Mail");
    return objects;
}

struct EventsCase
{
    const char *name;
    QList<Event> events;
    QStringList armed;
};

void PrintTo(const EventsCase &c, std::ostream *os)
{
    *os << c.name;
}

class ContextEvents : public Contexts, public ::testing::WithParamInterface<EventsCase>
{
};

TEST_P(ContextEvents, SwitchTheFirstMatchingContextOnceForEachRealChange)
{
    read(mailAndSafari());
    for (const Event &event : GetParam().events)
        event.post();
    EXPECT_EQ(armed(), GetParam().armed);
}

const QStringList kAfterReading = {"Always", "Mail stopped"};

INSTANTIATE_TEST_SUITE_P(Events, ContextEvents,
    ::testing::Values(
        EventsCase {"after a reading the universal context and Mail's not-running one are active", {}, kAfterReading},
        EventsCase {"Mail launches: the first running context only, the not-running one goes off",
            {{Event::Launch, "/usr/lib/mail/Mail"}}, {"Always", "Mail runs"}},
        EventsCase {
            "an .app name loses its extension", {{Event::Launch, "/Applications/Mail.app"}}, {"Always", "Mail runs"}},
        EventsCase {"names are compared exactly", {{Event::Launch, "mail"}}, kAfterReading},
        EventsCase {"Mail quits", {{Event::Launch, "Mail"}, {Event::Quit, "Mail"}}, kAfterReading},
        EventsCase {"a launch reported twice needs one quit",
            {{Event::Launch, "Mail"}, {Event::Launch, "Mail"}, {Event::Quit, "Mail"}}, kAfterReading},
        EventsCase {"a quit of an application not launched changes nothing that a launch must undo twice",
            {{Event::Quit, "Mail"}, {Event::Launch, "Mail"}}, {"Always", "Mail runs"}},
        EventsCase {
            "Mail comes to the front first", {{Event::Front, "", "Mail"}}, {"Always", "Mail stopped", "Mail front"}},
        EventsCase {"Mail to Safari: Mail is behind now",
            {{Event::Front, "", "Mail"}, {Event::Front, "Mail", "Safari"}},
            {"Always", "Mail stopped", "Safari front", "Mail behind"}},
        EventsCase {"back to Mail",
            {{Event::Front, "", "Mail"}, {Event::Front, "Mail", "Safari"}, {Event::Front, "Safari", "Mail"}},
            {"Always", "Mail stopped", "Mail front"}},
        EventsCase {"a front change reported twice, then back",
            {{Event::Front, "", "Mail"}, {Event::Front, "Mail", "Safari"}, {Event::Front, "Mail", "Safari"},
                {Event::Front, "Safari", "Mail"}},
            {"Always", "Mail stopped", "Mail front"}},
        EventsCase {"Mail reported in front again is no change",
            {{Event::Front, "", "Mail"}, {Event::Front, "Mail", "Mail"}}, {"Always", "Mail stopped", "Mail front"}}));

TEST_F(Contexts, LeavingFrontApplicationIsSwitchedOffBeforeTheNewOneIsSwitchedOn)
{
    // Both front contexts' shortcuts share one hot-key launcher: switched in the right order
    // the key is given up and taken again; the other way round it would just stay.
    Objects objects;
    objects.contexts = {contextDict(3, "Mail front", Front, "Mail"), contextDict(4, "Safari front", Front, "Safari")};
    objects.launchers = {hotKeyLauncher(1, keyFor("shared key"))};
    objects.shortcuts = {shortcutDict(10, "for Mail", {1}, {3}), shortcutDict(11, "for Safari", {1}, {4})};
    read(objects);
    front("", "Mail");
    m_backend->clearCalls();

    front("Mail", "Safari");

    using Call = FakeHotKeyBackend::Call;
    const QList<Call> expected
        = {{Call::Kind::Ungrab, keyFor("shared key"), true}, {Call::Kind::Grab, keyFor("shared key"), true}};
    EXPECT_EQ(m_backend->calls(), expected);
    EXPECT_TRUE(shortcut("for Safari").isActive());
    EXPECT_FALSE(shortcut("for Mail").isActive());
}

struct RulesCase
{
    const char *name;
    QVariantList mailFrontRules;
    QVariantList safariRunsRules;
    // Each event and the shortcuts armed after it.
    QList<std::pair<Event, QStringList>> steps;
};

void PrintTo(const RulesCase &c, std::ostream *os)
{
    *os << c.name;
}

class Rules : public Contexts, public ::testing::WithParamInterface<RulesCase>
{
};

TEST_P(Rules, HoldHotKeysOffWhileTheirContextIsActive)
{
    const RulesCase &c = GetParam();
    Objects objects;
    objects.contexts
        = {contextDict(0, "Always", Universal), contextDict(3, "Mail front", Front, "Mail", c.mailFrontRules),
            contextDict(7, "Safari runs", Running, "Safari", c.safariRunsRules)};
    objects.addKeyShortcut("A", {0});
    objects.addKeyShortcut("B", {0});
    read(objects);
    ASSERT_EQ(armed(), QStringList({"A", "B"}));
    int step = 0;
    for (const auto &[event, expected] : c.steps) {
        event.post();
        EXPECT_EQ(armed(), expected) << "after step " << step;
        ++step;
    }
}

const QStringList kBoth = {"A", "B"};

INSTANTIATE_TEST_SUITE_P(Rules, Rules,
    ::testing::Values(RulesCase {"a key rule holds its combination off", {keyRule(keyFor("A"))}, {},
                          {{{Event::Front, "", "Mail"}, {"B"}}, {{Event::Front, "Mail", "Safari"}, kBoth}}},
        RulesCase {"an all-keys rule holds every hot key off", {allKeysRule()}, {},
            {{{Event::Front, "", "Mail"}, {}}, {{Event::Front, "Mail", "Safari"}, kBoth}}},
        RulesCase {"inactive and unknown rules do nothing",
            {allKeysRule(false), keyRule(keyFor("A"), false),
                QVariantMap {{"ruletype", 7}, {"ruleactive", true}, {"ruleparams", QVariantMap()}}},
            {}, {{{Event::Front, "", "Mail"}, kBoth}}},
        RulesCase {"every key stays off while another active context still holds them all", {allKeysRule()},
            {allKeysRule()},
            {{{Event::Launch, "Safari"}, {}}, {{Event::Front, "", "Mail"}, {}}, {{Event::Quit, "Safari"}, {}},
                {{Event::Front, "Mail", "Finder"}, kBoth}}},
        RulesCase {"lifting every key keeps another context's key rule", {keyRule(keyFor("A"))}, {allKeysRule()},
            {{{Event::Launch, "Safari"}, {}}, {{Event::Front, "", "Mail"}, {}}, {{Event::Quit, "Safari"}, {"B"}},
                {{Event::Front, "Mail", "Finder"}, kBoth}}},
        RulesCase {"one key held by two contexts", {keyRule(keyFor("A"))}, {keyRule(keyFor("A"))},
            {{{Event::Front, "", "Mail"}, {"B"}}, {{Event::Launch, "Safari"}, {"B"}},
                {{Event::Front, "Mail", "Finder"}, {"B"}}, {{Event::Quit, "Safari"}, kBoth}}},
        RulesCase {"a launch reported twice applies the rule once", {}, {allKeysRule()},
            {{{Event::Launch, "Safari"}, {}}, {{Event::Launch, "Safari"}, {}}, {{Event::Quit, "Safari"}, kBoth}}}));

TEST_F(Contexts, EndOfReadingSwitchesOnRunningAndNotRunningContextsByTheProcessTable)
{
    // This test's own executable certainly runs; the other name certainly does not.
    const QString me = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    const QString nobody = QStringLiteral("qova-no-such-application-4711");
    ASSERT_FALSE(me.isEmpty());
    Objects objects;
    objects.addContextWithShortcut(1, "me runs", Running, me);
    objects.addContextWithShortcut(2, "me stopped", NotRunning, me);
    objects.addContextWithShortcut(3, "nobody runs", Running, nobody);
    objects.addContextWithShortcut(4, "nobody stopped", NotRunning, nobody);
    objects.addContextWithShortcut(5, "me in front", Front, me);

    read(objects);
    EXPECT_EQ(armed(), QStringList({"me runs", "nobody stopped"}));

    // Every reading starts again from new, inactive contexts: nothing is counted twice.
    read(objects);
    EXPECT_EQ(armed(), QStringList({"me runs", "nobody stopped"}));
    quit(me);
    EXPECT_EQ(armed(), QStringList({"me stopped", "nobody stopped"}));
}

TEST_F(Contexts, RuleOfAContextActiveAfterEachReadingHoldsTheKeysAgain)
{
    Objects objects;
    objects.contexts
        = {contextDict(0, "Always", Universal), contextDict(2, "Mail stopped", NotRunning, "Mail", {allKeysRule()})};
    objects.addKeyShortcut("A", {0});
    read(objects);
    EXPECT_EQ(armed(), QStringList());
    read(objects);
    EXPECT_EQ(armed(), QStringList());
    launch("Mail");
    EXPECT_EQ(armed(), QStringList({"A"}));
}

TEST_F(Contexts, ObjectsLinkToExistingContextsAndLeaveThem)
{
    read(mailAndSafari());
    front("", "Mail");

    // Read while its context is active already: active at once. A missing context is skipped.
    Objects late;
    late.firstID = 500;
    late.addKeyShortcut("late", {3});
    late.addKeyShortcut("nowhere", {99});
    QVLaunchersManager::shared().addLauncherObject(late.launchers.at(0).toMap());
    QVLaunchersManager::shared().addLauncherObject(late.launchers.at(1).toMap());
    QVShortcutsManager::sharedManager().addShortcutObject(late.shortcuts.at(0).toMap());
    QVShortcutsManager::sharedManager().addShortcutObject(late.shortcuts.at(1).toMap());
    EXPECT_TRUE(shortcut("late").isActive());
    EXPECT_FALSE(shortcut("nowhere").isActive());
    EXPECT_TRUE(m_backend->isGrabbed(keyFor("late")));

    QVContextsManager &contexts = QVContextsManager::sharedManager();
    ASSERT_TRUE(contexts.contextWithID(3));
    EXPECT_EQ(contexts.contextWithID(3)->linkedObjects().size(), 2);
    EXPECT_EQ(contexts.contextWithID(3)->ZTorderedShortcuts().size(), 2);

    // Shortcuts leave their contexts before they go: the contexts keep no pointer to them.
    QVEngineStores::current().resetShortcuts();
    for (const auto &context : contexts.contextsArray()) {
        EXPECT_TRUE(context->linkedObjects().isEmpty()) << qPrintable(context->name());
        EXPECT_TRUE(context->ZTorderedShortcuts().isEmpty()) << qPrintable(context->name());
    }
    front("Mail", "Safari");
    launch("Mail");
}

// A reload builds its launchers and shortcuts on its reading thread. The swap takes them only as
// one reading: a shortcut is always armed through launchers of the store, never through
// launchers of a reading that was not taken (here the launchers came from another reading).
TEST_F(Contexts, ObjectsBuiltOnTheReadingThreadAreTakenOnlyWithTheObjectsTheyReferTo)
{
    read(mailAndSafari());
    front("", "Mail");
    const QStringList armedByPlainReading = armed();
    ASSERT_FALSE(armedByPlainReading.isEmpty());

    for (const bool launchersOfThatReading : {true, false}) {
        SCOPED_TRACE(launchersOfThatReading ? "one reading" : "launchers of another reading");
        Objects objects = mailAndSafari();
        QList<std::shared_ptr<QVShortcut>> built;
        std::thread reader([&] {
            auto batch = std::make_shared<const int>(0);
            auto actions = QVActionsManager::buildActionsAside({}, batch);
            auto launchers = QVLaunchersManager::shared().buildLaunchersAside(objects.launchers, batch);
            auto shortcuts = QVShortcutsManager::buildShortcutsAside(objects.shortcuts, *actions, *launchers);
            built = shortcuts->objects;
            QVActionsManager::sharedManager().keepBuiltAside(std::move(actions));
            QVLaunchersManager::shared().keepBuiltAside(std::move(launchers));
            QVShortcutsManager::sharedManager().keepBuiltAside(std::move(shortcuts));
        });
        reader.join();
        ASSERT_EQ(built.size(), objects.shortcuts.size());
        if (!launchersOfThatReading)
            objects.launchers = QVariantList(objects.launchers.cbegin(), objects.launchers.cend());

        read(objects);
        front("", "Mail");
        EXPECT_EQ(QVShortcutsManager::sharedManager().shortcutsArray() == built, launchersOfThatReading);
        for (const auto &cut : QVShortcutsManager::sharedManager().shortcutsArray()) {
            const auto launchers = cut->launchersArray();
            ASSERT_EQ(launchers.size(), 1) << qPrintable(cut->name());
            EXPECT_EQ(launchers.first(), QVLaunchersManager::shared().launcherWithID(launchers.first()->IDValue()))
                << qPrintable(cut->name());
        }
        EXPECT_EQ(armed(), armedByPlainReading);
        built.clear();
    }
}

// A reload holds the grabs of the old launchers while it swaps: a key the new launchers use
// again is never given up and grabbed again, a key none of them uses is given up once they are
// active, a new or changed key is grabbed, and a key another program holds is tried again and
// reported again.
TEST_F(Contexts, AReloadKeepsTheGrabsOfTheKeysItsLaunchersStillUse)
{
    const int kept = KeyFlag::kCommand | VirtualKey::A;
    const int changedFrom = KeyFlag::kCommand | VirtualKey::S;
    const int changedTo = KeyFlag::kCommand | KeyFlag::kOption | VirtualKey::S;
    const int clashing = KeyFlag::kCommand | VirtualKey::D;
    const int removed = KeyFlag::kCommand | VirtualKey::F;
    const int shared = KeyFlag::kCommand | VirtualKey::G;
    const int added = KeyFlag::kCommand | VirtualKey::H;
    m_backend->refuse(clashing);

    // Launcher and shortcut IDs with their keys, all in the universal context.
    auto objects = [](const QList<std::pair<quint32, int>> &keys) {
        Objects made;
        made.contexts = {contextDict(0, "Always", Universal)};
        for (const auto &[id, key] : keys) {
            made.launchers.append(hotKeyLauncher(id, key));
            made.shortcuts.append(shortcutDict(id, QStringLiteral("cut %1").arg(id), {id}, {0}));
        }
        return made;
    };
    read(objects({{1, kept}, {2, changedFrom}, {3, clashing}, {4, removed}, {5, shared}, {6, shared}}));
    ASSERT_EQ(m_backend->grabbedKeys(), QList<int>({kept, changedFrom, removed, shared}));
    m_backend->clearCalls();

    test::LogCapture log;
    QVLaunchersHooks &launchers = *QVEngineHooks::shared().launchers;
    launchers.holdHotKeyGrabs();
    read(objects({{1, kept}, {2, changedTo}, {3, clashing}, {5, shared}, {7, added}}));
    // Until the hold ends the old keys stay grabbed, those no new launcher uses as well.
    EXPECT_TRUE(m_backend->isGrabbed(removed));
    EXPECT_TRUE(m_backend->isGrabbed(changedFrom));
    launchers.releaseHeldHotKeyGrabs();

    using Call = FakeHotKeyBackend::Call;
    EXPECT_EQ(m_backend->calls(),
        QList<Call>(
            {{Call::Kind::Grab, changedTo, true}, {Call::Kind::Grab, clashing, false}, {Call::Kind::Grab, added, true},
                {Call::Kind::Ungrab, changedFrom, true}, {Call::Kind::Ungrab, removed, true}}));
    QList<int> grabbed = m_backend->grabbedKeys();
    std::sort(grabbed.begin(), grabbed.end());
    QList<int> wanted {kept, changedTo, shared, added};
    std::sort(wanted.begin(), wanted.end());
    EXPECT_EQ(grabbed, wanted);
    EXPECT_EQ(m_backend->grabCount(kept), 1);
    EXPECT_EQ(m_backend->grabCount(shared), 1);
    for (const int key : wanted)
        EXPECT_EQ(QVLaunchersManager::shared().hotKeyUsers(key), 1) << key;
    EXPECT_EQ(QVLaunchersManager::shared().hotKeyUsers(removed), 0);
    EXPECT_TRUE(log.contains(QStringLiteral("registerHotKey %1").arg(clashing)));
    for (const auto &launcher : QVLaunchersManager::shared().launchers())
        EXPECT_EQ(launcher->isFirstHotKeyRegistered(), launcher->QVLKeycode() != clashing) << launcher->IDValue();

    // The kept keys belong to the new launchers: the next plain reading gives every one of them up.
    m_backend->clearCalls();
    resetStores();
    EXPECT_EQ(m_backend->grabbedKeys(), QList<int>());
}

TEST_F(Contexts, ContextLaunchersRunOnFirstOrEveryActivation)
{
    Objects objects;
    objects.contexts = {contextDict(3, "Mail front", Front, "Mail")};
    objects.launchers = {contextLauncher(1, 0), contextLauncher(2, 1)};
    objects.shortcuts = {shortcutDict(10, "first", {1}, {3}), shortcutDict(11, "every", {2}, {3})};
    read(objects);
    const QList<std::pair<QString, QString>> changes
        = {{"", "Mail"}, {"Mail", "Mail"}, {"Mail", "Safari"}, {"Safari", "Mail"}};
    for (const auto &[last, next] : changes) {
        front(last, next);
        ASSERT_TRUE(shortcut("first").waitUntilIdle(5s));
        ASSERT_TRUE(shortcut("every").waitUntilIdle(5s));
    }
    EXPECT_EQ(shortcut("first").finishedRuns(), 1);
    EXPECT_EQ(shortcut("every").finishedRuns(), 2);
}

TEST_F(Contexts, NotificationFromAnotherThreadIsHandledOnTheMainThread)
{
    read(mailAndSafari());
    test::LogCapture log;
    std::thread([] { launch("Mail"); }).join();
    // Nothing was switched on the posting thread.
    EXPECT_EQ(armed(), kAfterReading);
    EXPECT_TRUE(log.contains("off the main thread"));

    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(armed(), QStringList({"Always", "Mail runs"}));
}

TEST_F(Contexts, DamagedEntriesAndMessagesAreLoggedAndLeftOut)
{
    test::LogCapture log;
    Objects objects;
    // Without a type it must not become the universal context, even before the real one.
    objects.contexts.append(QVariantMap {{"contextID", 8}, {"contextname", "no type"}});
    objects.contexts.append(QStringLiteral("not a dictionary"));
    objects.addContextWithShortcut(0, "Always", Universal);
    objects.addContextWithShortcut(3, "Mail front", Front, "Mail",
        {QStringLiteral("not a rule"),
            QVariantMap {
                {"ruletype", 1}, {"ruleactive", true}, {"ruleparams", QVariantMap {{"ruleexcludekeycode", "A"}}}}});
    objects.contexts.append(QVariantMap {
        {"contextID", 9}, {"contextname", "bad params"}, {"contexttype", Front}, {"contextparams", "Mail"}});
    objects.addKeyShortcut("untyped", {8});
    read(objects);

    QVContextsManager &contexts = QVContextsManager::sharedManager();
    EXPECT_EQ(contexts.contextsArray().size(), 3);
    EXPECT_FALSE(contexts.contextWithID(8));
    ASSERT_TRUE(contexts.universalContext());
    EXPECT_EQ(contexts.universalContext()->IDValue(), 0u);
    EXPECT_EQ(armed(), QStringList({"Always"}));
    EXPECT_TRUE(log.contains("no \"contextID\" or \"contexttype\" number"));

    // The damaged rules are ignored, the context still switches its shortcut.
    front("", "Mail");
    EXPECT_EQ(armed(), QStringList({"Always", "Mail front"}));
    EXPECT_TRUE(log.contains("no \"ruleexcludekeycode\" key code"));

    post("AfterLaunchAppNotifcation", {{"AppPathName", 42}});
    post("FrontAppChangedNotification", {{"LastFrontApp", "Mail"}, {"NewFrontApp", QVariantList {"Safari"}}});
    EXPECT_EQ(armed(), QStringList({"Always", "Mail front"}));
    EXPECT_TRUE(log.contains("not a text; notification dropped"));
}

} // namespace
