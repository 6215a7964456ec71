// The engine with a large user's objects: how long from its start until it answers on the bus,
// against a bare property-list parse of the same files, how much memory each object costs, and
// how long a reload keeps the engine busy.
//
//   objects_at_scale [count] [rounds]      (defaults 10000 and 3)
//
// The files come from bench/scale/make_objects.py (Python's own property-list writer): count
// actions, count shortcuts and count launchers. Each figure is the median of the rounds.
#include "EngineFixture.h"
#include "support/PrivateSessionBus.h"
#include "support/PrivateXServer.h"
#include "support/TempDir.h"

#include <DistributedNotificationCenter.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <plist/plist.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <vector>

using namespace qova::test;
using Clock = std::chrono::steady_clock;

namespace {

const char *const kFiles[]
    = {"Actions.plist", "Contexts.plist", "Launchers.plist", "Shortcuts.plist", "Menus.plist", "Palettes.plist"};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

bool writeObjects(const QString &folder, int count)
{
    QProcess writer;
    writer.setProcessChannelMode(QProcess::ForwardedChannels);
    writer.start(QStringLiteral("python3"),
        {QStringLiteral(QOVA_BENCH_SOURCE_DIR "/make_objects.py"), folder, QString::number(count)});
    return writer.waitForFinished(300000) && writer.exitStatus() == QProcess::NormalExit && writer.exitCode() == 0;
}

// Reading the six files and parsing them with libplist, nothing more.
double bareParse(const QString &folder)
{
    const auto start = Clock::now();
    for (const char *name : kFiles) {
        QFile file(folder + QLatin1Char('/') + QLatin1String(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = file.readAll();
        plist_t root = nullptr;
        plist_from_memory(bytes.constData(), uint32_t(bytes.size()), &root);
        if (!root)
            std::fprintf(stderr, "%s does not parse\n", name);
        plist_free(root);
    }
    return secondsSince(start);
}

// A call the engine answers only once it has started: NotReady before, NotFound after (no
// launcher has that ID). Empty when it did not answer in time.
enum class Answer { None, NotReady, Ready };
Answer ask(int timeoutMs)
{
    QDBusMessage message = QDBusMessage::createMethodCall(QStringLiteral("org.qova.Qova"),
        QStringLiteral("/org/qova/Qova"), QStringLiteral("org.qova.Qova"), QStringLiteral("RunShortCutID"));
    message.setArguments({QVariant::fromValue(uint(0xFFFFFFF0))});
    message.setAutoStartService(false);
    QDBusPendingCall pending = QDBusConnection::sessionBus().asyncCall(message, timeoutMs);
    // The engine's output is read from the event loop: a blocking wait could leave it stuck on
    // a full pipe.
    QDBusPendingCallWatcher watcher(pending);
    QEventLoop loop;
    QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
    if (!pending.isFinished())
        loop.exec();
    const QDBusMessage reply = pending.reply();
    if (reply.type() == QDBusMessage::ErrorMessage
        && reply.errorName() == QLatin1String("org.qova.Qova.Error.NotFound"))
        return Answer::Ready;
    if (reply.type() == QDBusMessage::ErrorMessage
        && reply.errorName() == QLatin1String("org.qova.Qova.Error.NotReady"))
        return Answer::NotReady;
    return Answer::None;
}

bool waitReady(Clock::time_point start, double limitSeconds)
{
    while (secondsSince(start) < limitSeconds) {
        if (ask(60000) == Answer::Ready)
            return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    }
    return false;
}

qint64 residentKiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

struct EngineRun
{
    double ready = 0;
    double reload = 0;
    qint64 rssKiB = 0;
    bool ok = false;
};

// Starts the engine on the given folders, waits until it answers, measures its memory, makes
// it reload once and waits until it answers again; then quits it.
EngineRun runEngine(const QString &bundle, const QString &config, const QString &local)
{
    EngineRun run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    env.insert(QStringLiteral("QOVA_LOCAL_DOMAIN_DIR"), local);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    const auto start = Clock::now();
    ChildProcess engine(bundle + QStringLiteral("/Contents/MacOS/Qova"), {}, env);
    if (!waitReady(start, 120)) {
        std::fprintf(stderr, "the engine did not answer:\n%s\n", qPrintable(engine.output().right(4000)));
        return run;
    }
    run.ready = secondsSince(start);
    // Let start-up work queued behind the answer (timers, grabs) settle before measuring.
    QDeadlineTimer settle(1000);
    while (!settle.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    run.rssKiB = residentKiB(engine.pid());

    // A reload asked the way the editor asks. Meanwhile the engine is asked something all the
    // time: the longest wait for an answer is how long the reload kept the engine busy.
    const auto reloadStart = Clock::now();
    qova::DistributedNotificationCenter::defaultCenter().post(
        QStringLiteral("QVEditorNotification"), {{QStringLiteral("action"), QStringLiteral("updateobjects")}});
    double longest = 0;
    auto lastStall = Clock::now();
    while (secondsSince(reloadStart) < 120) {
        const auto asked = Clock::now();
        if (ask(120000) == Answer::None) {
            std::fprintf(stderr, "the engine stopped answering during the reload\n");
            return run;
        }
        const double waited = secondsSince(asked);
        if (waited > longest)
            longest = waited;
        if (waited > 0.02)
            lastStall = Clock::now();
        // Done after a stall and one quiet second, or after three quiet seconds.
        if ((longest > 0.02 && secondsSince(lastStall) > 1.0) || secondsSince(lastStall) > 3.0)
            break;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    run.reload = longest;
    run.ok = true;
    engine.process().terminate();
    engine.waitForExit(30000);
    return run;
}

} // namespace

int main(int argc, char **argv)
{
    const int count = argc > 1 ? std::max(0, atoi(argv[1])) : 10000;
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 3;
    auto &x = PrivateXServer::shared();
    auto &bus = PrivateSessionBus::shared();
    if (x.display().isEmpty() || bus.address().isEmpty()) {
        std::fprintf(stderr, "no private X server or bus: %s %s\n", qPrintable(x.error()), qPrintable(bus.error()));
        return 1;
    }
    QCoreApplication app(argc, argv);

    TempDir temp;
    const QString full = temp.path(QStringLiteral("full"));
    const QString empty = temp.path(QStringLiteral("empty"));
    for (const QString &folder : {full, empty}) {
        QDir().mkpath(folder + QStringLiteral("/local"));
        // An unmarked first run would copy the default objects in: every file is written.
        if (!writeObjects(folder + QStringLiteral("/config/Qova"), folder == full ? count : 0)) {
            std::fprintf(
                stderr, "cannot write the object files (python3 %s)\n", QOVA_BENCH_SOURCE_DIR "/make_objects.py");
            return 1;
        }
    }
    qint64 bytes = 0;
    for (const char *name : kFiles)
        bytes += QFileInfo(full + QStringLiteral("/config/Qova/") + QLatin1String(name)).size();
    const QString bundle = makeEngineBundle(temp.path(QStringLiteral("bundle")), false);

    std::vector<double> parses, readies, reloads, perObject;
    std::vector<double> fullMiB, emptyMiB;
    for (int round = 0; round < rounds; ++round) {
        parses.push_back(bareParse(full + QStringLiteral("/config/Qova")));
        const EngineRun bare = runEngine(bundle, empty + QStringLiteral("/config"), empty + QStringLiteral("/local"));
        const EngineRun loaded = runEngine(bundle, full + QStringLiteral("/config"), full + QStringLiteral("/local"));
        if (!bare.ok || !loaded.ok)
            return 1;
        readies.push_back(loaded.ready);
        reloads.push_back(loaded.reload);
        fullMiB.push_back(loaded.rssKiB / 1024.0);
        emptyMiB.push_back(bare.rssKiB / 1024.0);
        perObject.push_back(count ? (loaded.rssKiB - bare.rssKiB) * 1024.0 / (3.0 * count) : 0);
        std::printf("round %d: parse %.3f s, ready %.3f s (empty engine %.3f s), reload %.3f s, RSS %.1f MiB "
                    "(empty %.1f MiB)\n",
            round + 1, parses.back(), loaded.ready, bare.ready, loaded.reload, fullMiB.back(), emptyMiB.back());
        std::fflush(stdout);
    }
    const double parse = median(parses);
    const double ready = median(readies);
    std::printf("\n%d actions, %d shortcuts, %d launchers; files %.1f MB\n", count, count, count, bytes / 1e6);
    std::printf("bare parse of the files     %.3f s\n", parse);
    std::printf("engine start to ready       %.3f s   (%.2f x the bare parse)\n", ready, parse > 0 ? ready / parse : 0);
    std::printf("reload, engine busy for     %.3f s\n", median(reloads));
    std::printf("resident memory             %.1f MiB   (empty engine %.1f MiB)\n", median(fullMiB), median(emptyMiB));
    std::printf("memory per object           %.0f bytes\n", median(perObject));
    return 0;
}
