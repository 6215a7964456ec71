// The engine with a large user's objects: how long from its start until it answers on the bus,
// against a bare property-list parse of the same files, how much memory each object costs, and
// how long a reload keeps the engine busy, and how long a hot key takes to run its command while
// a reload is under way, against the same hot key pressed without one.
//
//   objects_at_scale [count] [rounds] [--engine BUNDLE]   (defaults 10000 and 3; BUNDLE: run
//                                                         that built engine bundle instead)
//
// The files come from bench/scale/make_objects.py (Python's own property-list writer): count
// actions, count shortcuts and count launchers, and one more shortcut on Control-Alt-` whose
// command creates a marker file. Each figure is the median of the rounds. Run it on cores
// nothing else uses (taskset -c 0,1): the X server, the engine and the commands inherit them.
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

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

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

bool writeObjects(const QString &folder, int count, const QString &marker = {})
{
    QProcess writer;
    writer.setProcessChannelMode(QProcess::ForwardedChannels);
    QStringList arguments {QStringLiteral(QOVA_BENCH_SOURCE_DIR "/make_objects.py"), folder, QString::number(count)};
    if (!marker.isEmpty())
        arguments << marker;
    writer.start(QStringLiteral("python3"), arguments);
    return writer.waitForFinished(300000) && writer.exitStatus() == QProcess::NormalExit && writer.exitCode() == 0;
}

// Reading the six files and parsing them with libplist, nothing more (run as
// `objects_at_scale --bare-parse FOLDER`, which prints the seconds).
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

// The bare parse in a process of its own, as the engine's start is: a process that has parsed
// before reuses the memory it freed, and the figure would drop round by round.
double bareParseInFreshProcess(const QString &folder)
{
    QProcess child;
    child.start(QStringLiteral("/proc/self/exe"), {QStringLiteral("--bare-parse"), folder});
    if (!child.waitForFinished(300000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        std::fprintf(stderr, "the bare parse failed: %s\n", child.readAllStandardError().constData());
        return 0;
    }
    return child.readAllStandardOutput().trimmed().toDouble();
}

// A call the engine answers only once it has started: NotReady before, NotFound after (no
// launcher has that ID). Empty when it did not answer in time.
enum class Answer { Silent, NotReady, Ready };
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
    return Answer::Silent;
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

// Presses Control-Alt-` and waits, serving this program's events (bus answers), until the
// marker exists: the press-to-command time in seconds, or a negative value after limit seconds.
double pressHotKey(Display *display, const QString &marker, double limit = 120)
{
    // Past the previous press: a shortcut still running ignores its key.
    const auto pause = Clock::now();
    while (secondsSince(pause) < 0.2)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QFile::remove(marker);
    const KeyCode keys[] = {XKeysymToKeycode(display, XK_Control_L), XKeysymToKeycode(display, XK_Alt_L),
        XKeysymToKeycode(display, XK_grave)};
    const auto start = Clock::now();
    for (KeyCode key : keys)
        XTestFakeKeyEvent(display, key, True, CurrentTime);
    for (int i = 2; i >= 0; --i)
        XTestFakeKeyEvent(display, keys[i], False, CurrentTime);
    XFlush(display);
    while (secondsSince(start) < limit) {
        if (QFileInfo::exists(marker))
            return secondsSince(start);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return -1;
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
    double reloadTotal = 0;
    double hotKeyIdle = 0;
    double hotKeyDuringReload = 0;
    int pressesDuringReload = 0;
    // Presses during the reload whose command never ran: the key was not grabbed when it came.
    int pressesLost = 0;
    qint64 rssKiB = 0;
    bool ok = false;
};

// Starts the engine on the given folders, waits until it answers, measures its memory, makes
// it reload once and waits until it answers again; then quits it.
EngineRun runEngine(const QString &bundle, const QString &config, const QString &local, const QString &marker = {})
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

    Display *display = marker.isEmpty() ? nullptr : XOpenDisplay(nullptr);
    if (display) {
        // The first key pressed through XTest switches the keyboard the server follows, and the
        // engine makes its grabs again: press until the command runs once before measuring.
        bool pressed = false;
        for (int i = 0; i < 20 && !pressed; ++i)
            pressed = pressHotKey(display, marker, 5) >= 0;
        std::vector<double> idle;
        for (int i = 0; i < 10; ++i) {
            const double took = pressHotKey(display, marker, 30);
            if (took >= 0)
                idle.push_back(took);
        }
        if (idle.empty()) {
            std::fprintf(stderr, "the hot key did not run its command:\n%s\n", qPrintable(engine.output().right(4000)));
            XCloseDisplay(display);
            return run;
        }
        run.hotKeyIdle = median(idle);
    }

    // A reload asked over the bus, answered once the new objects are in. Meanwhile the hot key
    // is pressed and the engine asked something, again and again: the longest wait for an
    // answer or a command is how long the reload kept the engine busy.
    const auto reloadStart = Clock::now();
    QDBusMessage update = QDBusMessage::createMethodCall(QStringLiteral("org.qova.Qova"),
        QStringLiteral("/org/qova/Qova"), QStringLiteral("org.qova.Qova"), QStringLiteral("UpdateObjects"));
    update.setAutoStartService(false);
    QDBusPendingCall reload = QDBusConnection::sessionBus().asyncCall(update, 300000);
    double longest = 0;
    std::vector<double> during;
    while (!reload.isFinished() && secondsSince(reloadStart) < 300) {
        if (display) {
            // A press that lands while the engine has given its key up is lost: counted, and
            // the next one pressed (the rest of a reload takes far less than this limit).
            const double took = pressHotKey(display, marker, 20);
            if (took < 0) {
                ++run.pressesLost;
            } else {
                during.push_back(took);
                longest = std::max(longest, took);
            }
        }
        const auto asked = Clock::now();
        if (ask(120000) == Answer::Silent) {
            std::fprintf(stderr, "the engine stopped answering during the reload\n");
            return run;
        }
        longest = std::max(longest, secondsSince(asked));
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    if (display)
        XCloseDisplay(display);
    reload.waitForFinished();
    if (reload.isError()) {
        std::fprintf(stderr, "the reload failed: %s\n", qPrintable(reload.error().message()));
        return run;
    }
    run.reloadTotal = secondsSince(reloadStart);
    run.reload = longest;
    run.hotKeyDuringReload = during.empty() ? 0 : median(during);
    run.pressesDuringReload = int(during.size());
    run.ok = true;
    engine.process().terminate();
    engine.waitForExit(30000);
    return run;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && QLatin1String(argv[1]) == QLatin1String("--bare-parse")) {
        std::printf("%.6f\n", bareParse(QString::fromLocal8Bit(argv[2])));
        return 0;
    }
    QStringList numbers;
    QString engineBundle;
    for (int i = 1; i < argc; ++i) {
        if (QLatin1String(argv[i]) == QLatin1String("--engine") && i + 1 < argc)
            engineBundle = QString::fromLocal8Bit(argv[++i]);
        else
            numbers << QString::fromLocal8Bit(argv[i]);
    }
    const int count = numbers.size() > 0 ? std::max(0, numbers[0].toInt()) : 10000;
    const int rounds = numbers.size() > 1 ? std::max(1, numbers[1].toInt()) : 3;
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
        if (!writeObjects(folder + QStringLiteral("/config/Qova"), folder == full ? count : 0,
                folder == full ? temp.path(QStringLiteral("pressed")) : QString())) {
            std::fprintf(
                stderr, "cannot write the object files (python3 %s)\n", QOVA_BENCH_SOURCE_DIR "/make_objects.py");
            return 1;
        }
    }
    qint64 bytes = 0;
    for (const char *name : kFiles)
        bytes += QFileInfo(full + QStringLiteral("/config/Qova/") + QLatin1String(name)).size();
    const QString bundle
        = engineBundle.isEmpty() ? makeEngineBundle(temp.path(QStringLiteral("bundle")), false) : engineBundle;

    std::vector<double> parses, readies, reloads, reloadTotals, idleKeys, reloadKeys, perObject;
    std::vector<double> fullMiB, emptyMiB;
    int lost = 0;
    for (int round = 0; round < rounds; ++round) {
        parses.push_back(bareParseInFreshProcess(full + QStringLiteral("/config/Qova")));
        const EngineRun bare = runEngine(bundle, empty + QStringLiteral("/config"), empty + QStringLiteral("/local"));
        const EngineRun loaded = runEngine(bundle, full + QStringLiteral("/config"), full + QStringLiteral("/local"),
            temp.path(QStringLiteral("pressed")));
        if (!bare.ok || !loaded.ok)
            return 1;
        readies.push_back(loaded.ready);
        reloads.push_back(loaded.reload);
        reloadTotals.push_back(loaded.reloadTotal);
        idleKeys.push_back(loaded.hotKeyIdle);
        reloadKeys.push_back(loaded.hotKeyDuringReload);
        lost += loaded.pressesLost;
        fullMiB.push_back(loaded.rssKiB / 1024.0);
        emptyMiB.push_back(bare.rssKiB / 1024.0);
        perObject.push_back(count ? (loaded.rssKiB - bare.rssKiB) * 1024.0 / (3.0 * count) : 0);
        std::printf("round %d: parse %.3f s, ready %.3f s (empty engine %.3f s), reload %.3f s (busy %.3f s), "
                    "hot key %.1f ms (during the reload %.1f ms, %d presses, %d lost), RSS %.1f MiB (empty %.1f MiB)\n",
            round + 1, parses.back(), loaded.ready, bare.ready, loaded.reloadTotal, loaded.reload,
            loaded.hotKeyIdle * 1000, loaded.hotKeyDuringReload * 1000, loaded.pressesDuringReload, loaded.pressesLost,
            fullMiB.back(), emptyMiB.back());
        std::fflush(stdout);
    }
    const double parse = median(parses);
    const double ready = median(readies);
    std::printf("\n%d actions, %d shortcuts, %d launchers; files %.1f MB\n", count, count, count, bytes / 1e6);
    std::printf("bare parse of the files     %.3f s\n", parse);
    std::printf("engine start to ready       %.3f s   (%.2f x the bare parse)\n", ready, parse > 0 ? ready / parse : 0);
    std::printf("reload, asked to answered   %.3f s\n", median(reloadTotals));
    std::printf("reload, engine busy for     %.3f s   (longest wait for a bus answer or a hot key's command)\n",
        median(reloads));
    const double idleKey = median(idleKeys);
    const double reloadKey = median(reloadKeys);
    std::printf("hot key, press to command   %.1f ms without a reload, %.1f ms during one   (%.2f x)\n", idleKey * 1000,
        reloadKey * 1000, idleKey > 0 ? reloadKey / idleKey : 0);
    std::printf("hot key presses lost        %d   (during the reloads of all rounds)\n", lost);
    std::printf("resident memory             %.1f MiB   (empty engine %.1f MiB)\n", median(fullMiB), median(emptyMiB));
    std::printf("memory per object           %.0f bytes\n", median(perObject));
    return 0;
}
