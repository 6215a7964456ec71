// The engine's folders, first run and loading of the object files.
#include "EngineFixture.h"

#include "QVObjectFiles.h"

#include "NotificationCenter.h"
#include "PropertyList.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

using namespace engine_test;
using Kind = QVObjectFiles::Kind;

namespace {

// Preferences.plist is left out because the tests treat it differently: one compares it together
// with these files on a first run, another gives it contents of its own.
const QStringList kObjectFiles
    = {"Actions.plist", "Contexts.plist", "Launchers.plist", "Shortcuts.plist", "Menus.plist", "Palettes.plist"};

// EngineFixture::SetUp removes this flag before each test, so a true answer comes from something
// the current test did.
bool newUserWindowRequested()
{
    qova::UserDefaults::shared().synchronize();
    return qova::UserDefaults::shared().boolForKey(QString::fromLatin1(QVEngineFolders::kNewUserWindowKey));
}

// Counts "EndInitNotification" while alive.
struct EndInitCounter
{
    // The handler captures this, so a counter must stay where it was built, and the destructor has
    // to remove the observer before the object goes.
    EndInitCounter()
    {
        token = qova::NotificationCenter::defaultCenter().addObserver(
            QString::fromLatin1(QVEngineFolders::kEndInitNotification), [this](const QString &, const QVariantMap &) {
                ++count;
                // Probed with try_lock because the poster is expected to hold the lock, and
                // waiting for it inside its own notification could never end. A lock gained here
                // is given back at once. The field starts as true, so a test expecting false also
                // fails when no notification comes.
                lockFreeDuringPost = QVReport::shared().reportLock().try_lock();
                if (lockFreeDuringPost)
                    QVReport::shared().reportLock().unlock();
            });
    }
    ~EndInitCounter() { qova::NotificationCenter::defaultCenter().removeObserver(token); }
    qova::ObserverToken token;
    int count = 0;
    bool lockFreeDuringPost = true;
};

// Only the array is passed on, so a failed read would look like an empty default. The first-run
// test therefore also checks that the loaded contexts are not empty.
QVariantList defaultArray(Kind kind)
{
    return QVObjectFiles::readObjectFile(QStringLiteral(QOVA_BUNDLE_RESOURCES), kind).array;
}

} // namespace

class EngineFolders : public EngineFixture
{
};

TEST_F(EngineFolders, FirstRunCreatesFoldersCopiesDefaultsAndLoadsThem)
{
    ASSERT_FALSE(QFileInfo::exists(m_dir.path(QStringLiteral("config")))); // not even the domain folder

    // Asking for a path is what sets off the first run: the folder is made and the default files
    // are copied before the call returns.
    EXPECT_EQ(QVEngineFolders::shared().prefsPathForDataType(0), userFolder());
    EXPECT_EQ(QVEngineFolders::shared().prefsPathForDataType(1), userFolder());
    for (const QString &name : kObjectFiles + QStringList {"Preferences.plist"})
        EXPECT_EQ(fileBytes(QDir(userFolder()).filePath(name)), fileBytes(QDir(resources()).filePath(name)))
            << qPrintable(name);
    EXPECT_TRUE(newUserWindowRequested());
    EXPECT_TRUE(m_host->alerts.empty());

    // Created after the path calls, so that the count covers readPrefs alone.
    EndInitCounter endInit;
    QVEngineFolders::shared().readPrefs();
    EXPECT_EQ(endInit.count, 1);
    EXPECT_FALSE(endInit.lockFreeDuringPost) << "the report lock is held until the end of the loading";
    for (Kind kind : QVObjectFiles::kinds()) {
        EXPECT_TRUE(QVEngineStores::current().wasLoaded(kind));
        EXPECT_EQ(QVEngineStores::current().loadedArray(kind), defaultArray(kind));
    }
    EXPECT_FALSE(QVEngineStores::current().loadedArray(Kind::Contexts).isEmpty());
    EXPECT_TRUE(QVReport::shared().reportLock().try_lock());
    QVReport::shared().reportLock().unlock();
}

TEST_F(EngineFolders, OnlyTheMissingFileIsCopied)
{
    // This content is compared as bytes and never loaded, so the same dictionary can stand in
    // every file, whatever array key its kind would need.
    const QByteArray mine = qova::PropertyList::toData(QVariantMap {{"nextID", 7}, {"actionsarray", QVariantList()}});
    for (const QString &name : kObjectFiles)
        m_dir.writeFile(QStringLiteral("config/Qova/") + name, name == "Launchers.plist" ? QByteArray() : mine);
    // The loop above wrote this one as an empty file. Removing it leaves exactly one gap in a
    // folder that is otherwise the user's own.
    QFile::remove(QDir(userFolder()).filePath("Launchers.plist"));
    m_dir.writeFile(QStringLiteral("config/Qova/Preferences.plist"),
        qova::PropertyList::toData(QVariantMap {{"GEDaysSaveReport", 3}}));

    EXPECT_EQ(QVEngineFolders::shared().prefsPathForDataType(1), userFolder());
    EXPECT_EQ(fileBytes(QDir(userFolder()).filePath("Launchers.plist")),
        fileBytes(QDir(resources()).filePath("Launchers.plist")));
    for (const QString &name : kObjectFiles) {
        if (name != "Launchers.plist") {
            EXPECT_EQ(fileBytes(QDir(userFolder()).filePath(name)), mine) << qPrintable(name);
        }
    }
    // The shipped preferences say 30 days, so reading 3 back shows that the user's file was not
    // replaced by the default.
    EXPECT_EQ(qova::PropertyList::readDictionaryFile(QDir(userFolder()).filePath("Preferences.plist"))
                  .value("GEDaysSaveReport"),
        QVariant(qint64(3)));
    // One missing object file is enough to ask for the new-user window, even though the folder
    // already existed.
    EXPECT_TRUE(newUserWindowRequested());
}

TEST_F(EngineFolders, AllUsersFolder)
{
    struct Case
    {
        const char *name;
        bool localUsable;
    };
    for (const Case &c : {Case {"usable", true}, Case {"cannot be made", false}}) {
        SCOPED_TRACE(c.name);
        qova::test::TempDir dir;
        // These hide the fixture's own settings for the length of one case. The reset that follows
        // makes the folders forget the previous case's answer, and the resources path is then set
        // again.
        qova::test::ScopedEnv config("XDG_CONFIG_HOME", dir.path("config").toUtf8());
        qova::test::ScopedEnv local("QOVA_LOCAL_DOMAIN_DIR", dir.path("local").toUtf8());
        QVEngineFolders::shared().resetForTests();
        QVEngineFolders::shared().setResourcesPath(resources());
        m_host->alerts.clear();
        dir.writeFile("config/Qova/Preferences.plist", qova::PropertyList::toData(QVariantMap {{"GEAllUsers", true}}));
        // In the usable case only the domain folder exists, and the engine has to make the Qova
        // folder inside it. In the other case a plain file holds the name, so no folder can be
        // made under it.
        if (c.localUsable)
            QDir().mkpath(dir.path("local"));
        else
            dir.writeFile(
                "local", "a file where the all-users domain folder should be"); // even root cannot write there

        const QString objects = QVEngineFolders::shared().prefsPathForDataType(1);
        // The preference stays true even when the path falls back to the user's folder: allUsers()
        // tells what was asked for, not where the objects are.
        EXPECT_TRUE(QVEngineFolders::shared().allUsers());
        const QString expected = c.localUsable ? dir.path("local/Qova") : dir.path("config/Qova");
        EXPECT_EQ(objects, expected);
        // The default files are copied into whichever folder was chosen, the fallback included.
        EXPECT_TRUE(QVObjectFiles::missingObjectFiles(expected).isEmpty());
        ASSERT_EQ(m_host->alerts.size(), c.localUsable ? 0u : 1u);
        if (!c.localUsable) {
            EXPECT_EQ(m_host->alerts[0].title, "The objects shared by all users cannot be used");
            EXPECT_EQ(m_host->alerts[0].button, "OK");
        }
        // Resolved once per run: no second alert.
        QVEngineFolders::shared().prefsPathForDataType(1);
        EXPECT_EQ(m_host->alerts.size(), c.localUsable ? 0u : 1u);
    }
}

TEST_F(EngineFolders, OnlyTypesZeroAndOneHaveAFolder)
{
    // The values 2 and -1 lie just outside the accepted range of 0 to 1, and they give an empty
    // path rather than a default folder.
    EXPECT_TRUE(QVEngineFolders::shared().prefsPathForDataType(2).isEmpty());
    EXPECT_TRUE(QVEngineFolders::shared().prefsPathForDataType(-1).isEmpty());
    EXPECT_FALSE(QVEngineFolders::shared().prefsPathForDataType(0).isEmpty());
}

TEST_F(EngineFolders, ReloadWithMenusMissingLoadsTheRest)
{
    // The first load copies and reads all the files, so what follows is a reload and not a first
    // run.
    QVEngineFolders::shared().readPrefs();
    ASSERT_TRUE(QVEngineStores::current().wasLoaded(Kind::Menus));
    ASSERT_TRUE(QFile::remove(QDir(userFolder()).filePath("Menus.plist")));

    int cleared = 0;
    // Set after the first load, so the single call counted below belongs to the reload.
    QVEngineFolders::shared().setClearLastRunHook([&cleared] { ++cleared; });
    EndInitCounter endInit;
    QVEngineFolders::shared().readPrefs();
    EXPECT_EQ(cleared, 1);
    EXPECT_EQ(endInit.count, 1);
    // A reload does not keep the mark of the earlier load: Menus was loaded before and now counts
    // as not loaded.
    EXPECT_FALSE(QVEngineStores::current().wasLoaded(Kind::Menus));
    for (Kind kind : {Kind::Actions, Kind::Contexts, Kind::Launchers, Kind::Shortcuts, Kind::Palettes})
        EXPECT_TRUE(QVEngineStores::current().wasLoaded(kind));
    EXPECT_FALSE(QFileInfo::exists(QDir(userFolder()).filePath("Menus.plist"))) << "a reload copies nothing";
    EXPECT_TRUE(m_host->alerts.empty());
}

TEST_F(EngineFolders, UnreadableFileIsReportedOnceAndLeftAsItIs)
{
    // Fills the user folder with readable defaults, leaving Shortcuts.plist as the only bad file
    // in each case.
    QVEngineFolders::shared().prefsPathForDataType(1);
    struct Case
    {
        const char *name;
        QByteArray bytes;
    };
    // The first case is cut off in the middle of its XML and cannot be parsed. The second is a
    // valid property list whose array key holds a string.
    const Case cases[] = {
        {"not a property list", "<plist><dict><key>shortcutsarray</key><array><dict>"},
        {"array of the wrong type",
            qova::PropertyList::toData(QVariantMap {{"nextID", 1}, {"shortcutsarray", "oops"}})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_host->alerts.clear();
        const QString path = m_dir.writeFile("config/Qova/Shortcuts.plist", c.bytes);

        // Whatever the alert does, the report lock is free by then and a line can be written.
        bool lockFree = false;
        m_host->onAlert = [&lockFree] {
            lockFree = QVReport::shared().reportLock().try_lock();
            if (lockFree)
                QVReport::shared().reportLock().unlock();
            QVReport::shared().writeToReport(QStringLiteral("written from an alert\n"));
        };
        EndInitCounter endInit;
        QVEngineFolders::shared().readPrefs();
        // The callback refers to the local lockFree, so it is taken away before that variable goes
        // out of scope.
        m_host->onAlert = nullptr;

        ASSERT_EQ(m_host->alerts.size(), 1u);
        EXPECT_TRUE(m_host->alerts[0].message.contains("Shortcuts.plist")) << qPrintable(m_host->alerts[0].message);
        EXPECT_TRUE(lockFree);
        EXPECT_EQ(fileBytes(path), c.bytes);
        EXPECT_EQ(endInit.count, 1);
        EXPECT_FALSE(QVEngineStores::current().wasLoaded(Kind::Shortcuts));
        for (Kind kind : {Kind::Actions, Kind::Contexts, Kind::Launchers, Kind::Menus, Kind::Palettes})
            EXPECT_TRUE(QVEngineStores::current().wasLoaded(kind));
        // The report is read only after its writers are done, or the line written from the alert
        // might not be there yet.
        QVReport::shared().waitForWriters();
        EXPECT_TRUE(QVReport::shared()
                        .reportDictionary()
                        .value(QVReport::dayKey(QVReport::shared().now()))
                        .toString()
                        .contains("written from an alert"));
    }
}

// A store that meets trouble while it loads (a plug-in missing) asks for its alert through the
// folders; the alert waits until the report lock is free.
TEST_F(EngineFolders, StoreAlertsWaitForTheEndOfTheLoading)
{
    struct Stores : QVEngineStores
    {
        void setActions(const QVariantList &array) override
        {
            // The base class still stores the array, so loading goes on as usual and the override
            // only adds the alert request.
            QVEngineStores::setActions(array);
            EXPECT_TRUE(QVEngineFolders::shared().isLoading());
            // Called while isLoading() is true, so this only queues the alert. The checks after
            // readPrefs show that it appeared once, with the lock free.
            QVEngineFolders::shared().showAlertAfterLoading("PluginManquant", "ActionInactive", "OK");
        }
    };
    QVEngineStores::install(std::make_shared<Stores>());
    bool lockFree = false;
    m_host->onAlert = [&lockFree] {
        lockFree = QVReport::shared().reportLock().try_lock();
        if (lockFree)
            QVReport::shared().reportLock().unlock();
    };
    QVEngineFolders::shared().readPrefs();
    ASSERT_EQ(m_host->alerts.size(), 1u);
    EXPECT_EQ(m_host->alerts[0].title, "PluginManquant");
    EXPECT_TRUE(lockFree);
    EXPECT_FALSE(QVEngineFolders::shared().isLoading());
}
