// What the editor core costs to read and save a large set of objects: 10,000 shortcuts,
// 20,000 actions and 5,000 launchers read into the stores and written back, against a bare
// parse and write of the same files with libplist (no Qt values, no objects). The "ratio"
// counter of BM_Ratio is core time / bare time over the same rounds.
//
//   cmake -S . -B build-bench -G Ninja -DQOVA_BUILD_BENCH=ON && cmake --build build-bench --target editor_files_bench
//   build-bench/bench/editor_core/editor_files_bench
#include <ClassRegistry.h>
#include <PropertyList.h>
#include <QVAction.h>
#include <QVActionClass.h>
#include <QVContext.h>
#include <QVEActionsManager.h>
#include <QVEContextsManager.h>
#include <QVEFiles.h>
#include <QVELaunchersManager.h>
#include <QVEShortcutsManager.h>
#include <QVLauncher.h>
#include <QVObjectFiles.h>
#include <QVShortcut.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <plist/plist.h>

#include <cstdlib>

namespace {

// The counts fit together: shortcut i refers to actions 2i and 2i + 1, so the last one, 9999,
// takes 19998 and 19999 and each action has exactly one user. Launchers and contexts are shared by
// remainder. coreReadAndSave aborts when the shortcut, action or launcher store holds a different
// number.
constexpr int kShortcuts = 10000;
constexpr int kActions = 20000;
constexpr int kLaunchers = 5000;
constexpr int kContexts = 50;

// The action class that setUp registers under the name the generated actions carry in
// "actionclass". Its data is the stored "actiondata" dictionary handed back as it was read, so the
// class adds hardly any work of its own to a round.
class BenchAction : public QVAction
{
public:
    std::optional<QVariantMap> dataValue() const override
    {
        return storedDictionary().value(QStringLiteral("actiondata")).toMap();
    }
};

struct Files
{
    // Owns the directory that all paths here lie in; it is removed together with this object,
    // which files() keeps until the program exits.
    QTemporaryDir dir;
    QString objects;

    Files()
    {
        // Both variables have to be set before the first readPrefs. The object folder is the Qova
        // directory under this XDG_CONFIG_HOME, so the files written below are the ones the core
        // must find for its counts to match.
        qputenv("XDG_CONFIG_HOME", dir.filePath("config").toUtf8());
        qputenv("QOVA_LOCAL_DOMAIN_DIR", dir.filePath("local").toUtf8());
        objects = dir.filePath("config/Qova");
        QDir().mkpath(objects);
        QVariantList actions, launchers, contexts, shortcuts;
        for (int i = 0; i < kActions; ++i) {
            // "Action" cycles through 1, 2 and 3. "actionnotused" stays false as long as there are
            // no more than two actions for each shortcut.
            actions << QVariantMap {{"actionID", i}, {"actionclass", "BenchShortcut"},
                {"actionname", QStringLiteral("Action %1").arg(i)}, {"actioneditorrect", "{{0, 0}, {0, 0}}"},
                {"actiondata",
                    QVariantMap {
                        {"Action", 1 + i % 3}, {"Source", QStringLiteral("echo %1").arg(i)}, {"InTerminal", false}}},
                {"actionnotused", i >= 2 * kShortcuts}};
        }
        for (int i = 0; i < kLaunchers; ++i) {
            // Each fourth launcher (3, 7, 11...) has type 1 and date parameters, 1250 of the 5000;
            // the other 3750 have type 0 and a key code. i % 120 stays below 128, so it never
            // overlaps the modifier bits it is combined with.
            launchers << QVariantMap {{"launcherID", i}, {"launchertype", i % 4 == 3 ? 1 : 0},
                {"launchereditorrect", "{{0, 0}, {0, 0}}"},
                {"launcherparams",
                    i % 4 == 3 ? QVariantMap {{"launcherdatetype", 1}, {"launcherdatetime", "08:30:00"},
                        {"launcherdatedays", QVariantList {1, 3, 5}}, {"launcherdatewarnover", 1}}
                               : QVariantMap {{"launcherkeycode", 0xC0000 | (i % 120)}, {"launcherkeyrelease", false},
                                   {"launcherkeyrepeat", i % 2 == 0}, {"launcherkeyrepeatdelay", 0.5}}}};
        }
        for (int i = 0; i < kContexts; ++i) {
            // Context 0 alone has type 0 and no parameters. The others take types 1 to 4: context
            // 1 gets 2, context 3 gets 4 and context 4 gets 1.
            contexts << QVariantMap {{"contextID", i}, {"contexttype", i == 0 ? 0 : 1 + i % 4},
                {"contextname", QStringLiteral("Context %1").arg(i)},
                {"contextparams", i == 0 ? QVariantMap() : QVariantMap {{"contextactivatedapplication", "NoSuchApp"}}},
                {"contextrules", QVariantList()}, {"contexteditorrect", "{{0, 0}, {0, 0}}"},
                {"contexticon", QByteArray(64, 'i')}};
        }
        for (int i = 0; i < kShortcuts; ++i) {
            auto actionRef = [](int id) {
                return QVariantMap {{"cutactionID", id}, {"cutactionactive", true},
                    {"cutactionrunparams", QVariantMap {{"runrepeatnum", 0}, {"runrepeatpause", 0.0}}},
                    {"cutactionresultparams",
                        QVariantMap {{"resultsuccess", 0}, {"resultfailing", 2}, {"resultdelay", 5.0}}}};
            };
            // Shortcut 5007, for example, gets actions 10014 and 10015, launcher 7 and context 7.
            // Shortcut 7 has the same launcher and context but actions 14 and 15.
            shortcuts << QVariantMap {{"cutID", i}, {"cutname", QStringLiteral("Shortcut %1").arg(i)},
                {"cutimage", QByteArray()}, {"cuteditorrect", "{{0, 0}, {0, 0}}"},
                {"cutactions", QVariantList {actionRef(2 * i), actionRef(2 * i + 1)}},
                {"cutlaunchers",
                    QVariantList {QVariantMap {{"cutlauncherID", i % kLaunchers}, {"cutlauncheractive", true}}}},
                {"cutcontexts",
                    QVariantList {QVariantMap {{"cutcontextID", i % kContexts}, {"cutcontextactive", true}}}},
                {"cutrunparams", QVariantMap {{"runrepeatnum", 0}, {"runrepeatpause", 0.0}}}};
        }
        // IDs run from 0 to count - 1, so the count passed as the last argument is the first free
        // ID.
        write(QVObjectFiles::Kind::Actions, actions, kActions);
        write(QVObjectFiles::Kind::Launchers, launchers, kLaunchers);
        write(QVObjectFiles::Kind::Contexts, contexts, kContexts);
        write(QVObjectFiles::Kind::Shortcuts, shortcuts, kShortcuts);
        write(QVObjectFiles::Kind::Menus, {}, 0);
        write(QVObjectFiles::Kind::Palettes, {}, 0);
        QFile::copy(QStringLiteral(QOVA_RESOURCES "/Preferences.plist"), objects + "/Preferences.plist");
    }
    void write(QVObjectFiles::Kind kind, const QVariantList &array, quint32 next)
    {
        QVObjectFiles::writeObjectFile(objects, kind, array, next);
    }
};

// Built on the first call, which setUp makes ahead of the measured loops, so generating the files
// is not part of a time.
Files &files()
{
    static Files f;
    return f;
}

// The files the bare side handles. Menus, palettes and preferences are left out; the first two are
// written empty.
const QList<QVObjectFiles::Kind> kBig {QVObjectFiles::Kind::Actions, QVObjectFiles::Kind::Contexts,
    QVObjectFiles::Kind::Launchers, QVObjectFiles::Kind::Shortcuts};

// One round of the core. The stores are shared and keep their objects between rounds, so they are
// emptied before readPrefs fills them again.
void coreReadAndSave()
{
    QVEShortcutsManager::sharedManager().removeAllObjects();
    QVEActionsManager::sharedManager().removeAllObjects();
    QVELaunchersManager::sharedManager().removeAllObjects();
    QVEContextsManager::sharedManager().removeAllObjects();
    QVEFiles::shared().forgetFolders();
    QVEFiles::shared().readPrefs();
    // A read that found too little would look fast, so a wrong count ends the program instead of
    // giving a time.
    if (QVEShortcutsManager::sharedManager().objectCount() != kShortcuts
        || QVEActionsManager::sharedManager().objectCount() != kActions
        || QVELaunchersManager::sharedManager().objectCount() != kLaunchers)
        std::abort();
    if (!QVEFiles::shared().writePrefs().ok())
        std::abort();
}

// The same four files parsed into libplist's nodes and written back as XML, each atomically.
void bareReadAndSave()
{
    for (QVObjectFiles::Kind kind : kBig) {
        const QString path = QVObjectFiles::filePath(files().objects, kind);
        QFile in(path);
        if (!in.open(QIODevice::ReadOnly))
            std::abort();
        const QByteArray bytes = in.readAll();
        plist_t root = nullptr;
        // root stays null when the bytes cannot be parsed, which the next check relies on.
        plist_from_memory(bytes.constData(), uint32_t(bytes.size()), &root);
        if (!root)
            std::abort();
        char *xml = nullptr;
        uint32_t length = 0;
        plist_to_xml(root, &xml, &length);
        // The copy goes to a name of its own, so the file that both sides read is left as it was.
        QFile out(path + ".bare");
        if (!out.open(QIODevice::WriteOnly) || out.write(xml, length) != qint64(length))
            std::abort();
        out.close();
        // QFile::rename does not replace an existing file, so the result of the round before has
        // to go first.
        QFile::remove(path + ".bare-done");
        QFile::rename(path + ".bare", path + ".bare-done");
        plist_to_xml_free(xml);
        plist_free(root);
    }
}

// Called by each benchmark ahead of its loop, in whatever order or selection they run; the flag
// makes later calls do nothing. The action class must be registered before the first readPrefs,
// which meets its name in the actions file.
void setUp()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    QLoggingCategory::setFilterRules(QStringLiteral("*.info=false\n*.debug=false\n*.warning=false"));
    qova::ClassRegistry::shared().registerClass(
        std::make_shared<QVActionClassOf<BenchAction>>(QStringLiteral("BenchShortcut")));
    files();
    QVEFiles::shared().setResourcesPath(QStringLiteral(QOVA_RESOURCES));
}

void BM_CoreReadAndSave(benchmark::State &state)
{
    setUp();
    for (auto _ : state)
        coreReadAndSave();
}
// Wall-clock time is reported, so waiting for the disk counts as well as CPU time.
BENCHMARK(BM_CoreReadAndSave)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_BarePlistReadAndWrite(benchmark::State &state)
{
    setUp();
    for (auto _ : state)
        bareReadAndSave();
}
BENCHMARK(BM_BarePlistReadAndWrite)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Runs the two sides in turn within each iteration, so a slow spell of the machine tends to touch
// both.
void BM_Ratio(benchmark::State &state)
{
    setUp();
    qint64 core = 0;
    qint64 bare = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        coreReadAndSave();
        core += timer.nsecsElapsed();
        // restart sets the clock back to zero, so the core's time does not run into the bare
        // side's.
        timer.restart();
        bareReadAndSave();
        bare += timer.nsecsElapsed();
    }
    // A ratio of sums, not a mean of ratios: 900 ms against 300 ms over all iterations gives 3.
    // The two counters below are means for one iteration, turned from nanoseconds into
    // milliseconds.
    state.counters["ratio"] = double(core) / double(bare);
    state.counters["core_ms"] = double(core) / 1e6 / double(state.iterations());
    state.counters["bare_ms"] = double(bare) / 1e6 / double(state.iterations());
}
BENCHMARK(BM_Ratio)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    // Qt chooses its platform plugin while the application object is constructed, so this has to
    // come first; no display is needed then.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
