// How much the runner adds to each action of a shortcut: one run of a shortcut of 100 actions
// that do nothing, each on its own thread, waited for and its result applied (code 0). The
// "per_action" counter is the run's time divided by its actions.
//
//   cmake -S . -B build-bench -G Ninja -DQOVA_BUILD_BENCH=ON && cmake --build build-bench --target runner_bench
//   build-bench/bench/runner/runner_bench
#include <ClassRegistry.h>
#include <QVAction.h>
#include <QVActionClass.h>
#include <QVTester.h>

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

constexpr int kActions = 100;

class InstantAction : public QVAction
{
protected:
    std::optional<QString> runActionFromObject(QVActionRunner &) override { return std::nullopt; }
};

QVariantMap payload()
{
    QVariantList actions, refs;
    for (int i = 0; i < kActions; ++i) {
        actions << QVariantMap {{QStringLiteral("actionclass"), QStringLiteral("BenchInstantShortcut")},
            {QStringLiteral("actionID"), i}, {QStringLiteral("actionname"), QStringLiteral("Instant %1").arg(i)}};
        refs << QVariantMap {{QStringLiteral("cutactionID"), i}, {QStringLiteral("cutactionactive"), true},
            {QStringLiteral("cutactionresultparams"), QVariantMap {{QStringLiteral("resultdelay"), 5.0}}}};
    }
    return {{QStringLiteral("exportedactions"), actions},
        {QStringLiteral("exportedshortcuts"),
            QVariantMap {{QStringLiteral("cutID"), 1}, {QStringLiteral("cutname"), QStringLiteral("Bench")},
                {QStringLiteral("cutactions"), refs}}}};
}

void BM_ShortcutOfInstantActions(benchmark::State &state)
{
    QVActionClass::baseClass();
    qova::ClassRegistry::shared().registerClass(
        std::make_shared<QVActionClassOf<InstantAction>>(QStringLiteral("BenchInstantShortcut")));
    auto shortcut = QVTestShortcut::testShortcutWithPayload(payload());
    if (shortcut->actionsArray().size() != size_t(kActions)) {
        state.SkipWithError("the actions were not built");
        return;
    }
    for (auto _ : state)
        shortcut->runObjectInThread();
    state.counters["per_action"] = benchmark::Counter(
        double(state.iterations()) * kActions, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ShortcutOfInstantActions)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor on this machine: 100 round trips to a waiting thread through a condition variable,
// what any design that runs an action off the run thread and waits for it pays.
void BM_HandOffFloor(benchmark::State &state)
{
    std::mutex mutex;
    std::condition_variable changed;
    int asked = 0, done = 0;
    bool quit = false;
    std::thread worker([&] {
        std::unique_lock lock(mutex);
        for (;;) {
            changed.wait(lock, [&] { return quit || asked > done; });
            if (quit)
                return;
            ++done;
            changed.notify_all();
        }
    });
    for (auto _ : state) {
        for (int i = 0; i < kActions; ++i) {
            std::unique_lock lock(mutex);
            ++asked;
            changed.notify_all();
            changed.wait(lock, [&] { return done == asked; });
        }
    }
    {
        std::lock_guard lock(mutex);
        quit = true;
        changed.notify_all();
    }
    worker.join();
    state.counters["per_action"] = benchmark::Counter(
        double(state.iterations()) * kActions, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_HandOffFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
