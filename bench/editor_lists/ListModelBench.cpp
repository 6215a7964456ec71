// One rename in a store of 10,000 shortcuts, from the setter to the signal of the sorted list
// above the list model (the model's dataChanged, then the sorting proxy's own change), against a
// reset of the same list, after which the proxy sorts every row again. BM_Ratio's "ratio"
// counter is reset time / rename time over the same rounds.
//
//   cmake -S . -B build-bench -G Ninja -DQOVA_BUILD_BENCH=ON && cmake --build build-bench --target editor_lists_bench
//   taskset -c 0 build-bench/bench/editor_lists/editor_lists_bench
#include <QVEObjectListModel.h>
#include <QVEShortcutsManager.h>
#include <QVEStrings.h>
#include <QVShortcut.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QSortFilterProxyModel>

#include <benchmark/benchmark.h>

namespace {

constexpr int kShortcuts = 10000;
constexpr int kRenamed = kShortcuts / 2;

// The list model, with the reset a model without row signals would have to make.
class ResettableListModel : public QVEObjectListModel
{
public:
    using QVEObjectListModel::QVEObjectListModel;
    void resetList()
    {
        beginResetModel();
        endResetModel();
    }
};

struct List
{
    ResettableListModel model {&QVEShortcutsManager::sharedManager()};
    QSortFilterProxyModel sorted;
    int signalled = 0;

    List()
    {
        sorted.setSourceModel(&model);
        sorted.setSortRole(QVEObjectListModel::SortKeyRole);
        sorted.setDynamicSortFilter(true);
        sorted.sort(0);
        QObject::connect(&sorted, &QAbstractItemModel::dataChanged, [this] { ++signalled; });
        QObject::connect(&sorted, &QAbstractItemModel::layoutChanged, [this] { ++signalled; });
        QObject::connect(&sorted, &QAbstractItemModel::modelReset, [this] { ++signalled; });
    }
};

void fill()
{
    auto &store = QVEShortcutsManager::sharedManager();
    if (store.objectCount() == kShortcuts)
        return;
    store.removeAllObjects();
    QVariantList dictionaries;
    for (int i = 0; i < kShortcuts; ++i) {
        QVariantMap shortcut = QVShortcut::newData();
        shortcut.insert(QStringLiteral("cutname"), QStringLiteral("Shortcut %1").arg(i, 5, 10, QChar(u'0')));
        dictionaries << shortcut;
    }
    store.setShortcuts(dictionaries);
}

// Alternates the name so that each round really changes it (and keeps its place in the order).
QString nameOfRound(qint64 round)
{
    return QStringLiteral("Shortcut %1%2")
        .arg(kRenamed, 5, 10, QChar(u'0'))
        .arg(round % 2 ? QStringLiteral("a") : QString());
}

qint64 renameNs(List &list, qint64 round)
{
    const auto shortcut = QVEShortcutsManager::sharedManager().objectAtRow(kRenamed);
    const int before = list.signalled;
    QElapsedTimer timer;
    timer.start();
    shortcut->setNameValue(nameOfRound(round));
    const qint64 ns = timer.nsecsElapsed();
    if (list.signalled == before)
        qFatal("the rename reached no list");
    return ns;
}

qint64 resetNs(List &list, qint64 round)
{
    const auto shortcut = QVEShortcutsManager::sharedManager().objectAtRow(kRenamed);
    const QSignalBlocker quiet(list.model); // the rename itself tells nothing: only the reset does
    QElapsedTimer timer;
    timer.start();
    shortcut->setNameValue(nameOfRound(round));
    list.model.blockSignals(false);
    list.model.resetList();
    return timer.nsecsElapsed();
}

void BM_RenameToListSignal(benchmark::State &state)
{
    fill();
    List list;
    qint64 round = 0;
    for (auto _ : state)
        state.SetIterationTime(double(renameNs(list, ++round)) / 1e9);
}
BENCHMARK(BM_RenameToListSignal)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_ResetOfTheList(benchmark::State &state)
{
    fill();
    List list;
    qint64 round = 0;
    for (auto _ : state)
        state.SetIterationTime(double(resetNs(list, ++round)) / 1e9);
}
BENCHMARK(BM_ResetOfTheList)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_Ratio(benchmark::State &state)
{
    fill();
    List list;
    qint64 rename = 0;
    qint64 reset = 0;
    qint64 round = 0;
    for (auto _ : state) {
        rename += renameNs(list, ++round);
        reset += resetNs(list, ++round);
    }
    state.counters["rename_us"] = double(rename) / 1e3 / double(state.iterations());
    state.counters["reset_us"] = double(reset) / 1e3 / double(state.iterations());
    state.counters["ratio"] = rename > 0 ? double(reset) / double(rename) : 0.0;
}
BENCHMARK(BM_Ratio)->Iterations(200)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.info=false\n*.debug=false\n*.warning=false"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
