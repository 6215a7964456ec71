// The shortcuts list of the main window over 10,000 shortcuts: each keystroke of a search typed
// and erased again ("Shortcut 00123", one character at a time), from the field's text to the
// list's rows and count; and a sort on the commands column then back on the name column.
//
//   cmake -S . -B build-bench -G Ninja -DQOVA_BUILD_BENCH=ON && cmake --build build-bench --target lists_bench
//   taskset -c 0 build-bench/bench/lists/lists_bench
#include <QVEListKind.h>
#include <QVEListModel.h>
#include <QVEMenusManager.h>
#include <QVEObjectsViewer.h>
#include <QVEPalettesManager.h>
#include <QVEShortcutsManager.h>
#include <QVShortcut.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>

#include <benchmark/benchmark.h>

namespace {

constexpr int kShortcuts = 10000;
const QString kTyped = QStringLiteral("Shortcut 00123");

void fill()
{
    QVEMenusManager::sharedManager();
    QVEPalettesManager::sharedManager();
    auto &store = QVEShortcutsManager::sharedManager();
    if (store.objectCount() == kShortcuts)
        return;
    store.removeAllObjects();
    QVariantList dictionaries;
    for (int i = 0; i < kShortcuts; ++i) {
        QVariantMap shortcut = QVShortcut::newData();
        // Shuffled names, so that the sort has work to do.
        shortcut.insert(
            QStringLiteral("cutname"), QStringLiteral("Shortcut %1").arg((i * 7919) % kShortcuts, 5, 10, QChar(u'0')));
        dictionaries << shortcut;
    }
    store.setShortcuts(dictionaries);
}

QVEListsHost quietHost()
{
    QVEListsHost host;
    host.setTopInfoField = [](const QString &) {
    };
    return host;
}

// Every keystroke of the search typed then erased: the time of one keystroke on average.
void BM_TypeAndEraseSearch(benchmark::State &state)
{
    fill();
    QVEObjectsViewer viewer(QVEListKind::shortcuts(), quietHost());
    viewer.connectViewer();
    viewer.showAllObjects();
    qint64 keystrokes = 0;
    qint64 ns = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        for (int length = 1; length <= kTyped.size(); ++length)
            viewer.showObjectsNameContains(kTyped.left(length));
        if (viewer.model()->rowCount() != 1)
            qFatal("the search found %d rows", viewer.model()->rowCount());
        for (int length = int(kTyped.size()) - 1; length >= 0; --length)
            viewer.showObjectsNameContains(kTyped.left(length));
        if (viewer.model()->rowCount() != kShortcuts)
            qFatal("the empty search shows %d rows", viewer.model()->rowCount());
        ns += timer.nsecsElapsed();
        keystrokes += 2 * kTyped.size();
    }
    state.counters["keystroke_ms"] = double(ns) / 1e6 / double(keystrokes);
}
BENCHMARK(BM_TypeAndEraseSearch)->Unit(benchmark::kMillisecond);

// The first keystroke alone: every row is tested and the matches stay, the others go.
void BM_FirstKeystroke(benchmark::State &state)
{
    fill();
    QVEObjectsViewer viewer(QVEListKind::shortcuts(), quietHost());
    viewer.showAllObjects();
    for (auto _ : state) {
        viewer.showObjectsNameContains(QStringLiteral("1"));
        state.PauseTiming();
        viewer.showObjectsNameContains(QString());
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstKeystroke)->Unit(benchmark::kMillisecond);

// A header click on the commands column (values, ties by name), then back on the name column.
void BM_SortCommandsThenName(benchmark::State &state)
{
    fill();
    QVEObjectsViewer viewer(QVEListKind::shortcuts(), quietHost());
    viewer.showAllObjects();
    for (auto _ : state) {
        viewer.headerClicked(1);
        viewer.headerClicked(0);
    }
}
BENCHMARK(BM_SortCommandsThenName)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.info=false\n*.debug=false\n*.warning=false"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
