// Press-to-command latency of desktop hot keys: Qova's engine, the floor (a bare X client with
// one grab that spawns the command directly, and the same client through "sh -c"), sxhkd and
// xbindkeys, each in turn alone on the same private X server, bound to Control-Alt-L with a
// command that creates a marker file. Prints the median, 90th percentile and mean of each and
// the program's own CPU time a press, Qova's ratio to the floor and to the fastest peer.
//
//   hotkey_latency [--no-peers] [rounds]    (40 rounds unless given; --no-peers: Qova and the floors)
//
// With --flood, Qova alone on a bus that lets other Unix users in: its latency before and during a
// flood of notifications posted by uid 65534 (which the engine refuses), and their ratio.
//
//   hotkey_latency --flood [notifications] [rounds]    (100000 notifications, 40 rounds; as root)
//
// Run it on cores nothing else uses (taskset -c 0,1): the X server, the programs and the commands
// they start inherit them.
#include "EngineFixture.h"
#include "support/PrivateSessionBus.h"
#include "support/PrivateXServer.h"
#include "support/ProgramForUser.h"
#include "support/TempDir.h"

#include <DistributedNotificationCenter.h>
#include <KeyCode.h>
#include <PropertyList.h>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <numeric>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

using namespace qova::test;
using Clock = std::chrono::steady_clock;

namespace {

bool exists(const QByteArray &path)
{
    struct stat info;
    return ::stat(path.constData(), &info) == 0;
}

// One press and release of Control-Alt-L; the time until the marker appears, or nothing.
std::optional<double> pressAndWait(Display *display, const QByteArray &marker)
{
    QFile::remove(QString::fromLocal8Bit(marker));
    const KeyCode control = XKeysymToKeycode(display, XK_Control_L);
    const KeyCode alt = XKeysymToKeycode(display, XK_Alt_L);
    const KeyCode l = XKeysymToKeycode(display, XK_l);
    const auto start = Clock::now();
    XTestFakeKeyEvent(display, control, True, CurrentTime);
    XTestFakeKeyEvent(display, alt, True, CurrentTime);
    XTestFakeKeyEvent(display, l, True, CurrentTime);
    XTestFakeKeyEvent(display, l, False, CurrentTime);
    XTestFakeKeyEvent(display, alt, False, CurrentTime);
    XTestFakeKeyEvent(display, control, False, CurrentTime);
    XFlush(display);
    while (Clock::now() - start < std::chrono::seconds(3)) {
        if (exists(marker))
            return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return std::nullopt;
}

// The value below which the given share of the values fell (nearest rank).
double percentile(std::vector<double> values, double share)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto rank = size_t(std::ceil(share * double(values.size())));
    return values[std::clamp<size_t>(rank, 1, values.size()) - 1];
}

struct Result
{
    const char *name;
    std::vector<double> times;
    std::vector<double> cpu; // the program's CPU time from each press to a little after its marker
    int missed = 0;
    double percentile(double share) const { return ::percentile(times, share); }
    double median() const { return percentile(0.5); }
    double mean() const { return times.empty() ? 0 : std::accumulate(times.begin(), times.end(), 0.0) / times.size(); }
};

// CPU time of every thread of a process so far, in milliseconds (its children not included).
double cpuMs(qint64 pid)
{
    double total = 0;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString &task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(tasks + QLatin1Char('/') + task + QStringLiteral("/schedstat"));
        if (stat.open(QIODevice::ReadOnly))
            total += stat.readAll().split(' ').value(0).toDouble() / 1e6;
    }
    return total;
}

// Presses until the program answers (it is ready when a press makes the marker).
bool warmUp(Display *display, const QByteArray &marker)
{
    for (int i = 0; i < 20; ++i) {
        if (pressAndWait(display, marker))
            return true;
    }
    return false;
}

// Rounds of a press and its marker while more is true.
void measureWhile(
    Result &result, Display *display, const QByteArray &marker, qint64 pid, const std::function<bool(int round)> &more)
{
    for (int round = 0; more(round); ++round) {
        QTest::qWait(150); // past any second-key or repeat logic of the previous press
        const double cpuBefore = cpuMs(pid);
        if (auto time = pressAndWait(display, marker)) {
            QTest::qWait(20); // the release and whatever the press left to do
            result.times.push_back(*time);
            result.cpu.push_back(cpuMs(pid) - cpuBefore);
        } else {
            ++result.missed;
        }
    }
}

Result measure(const char *name, Display *display, const QByteArray &marker, int rounds, qint64 pid)
{
    Result result {name, {}, {}, 0};
    if (!warmUp(display, marker)) {
        result.missed = rounds;
        return result;
    }
    measureWhile(result, display, marker, pid, [rounds](int round) { return round < rounds; });
    return result;
}

QVariantMap objectFile(const char *key, const QVariantList &array)
{
    return {{"nextID", array.size() + 1}, {QLatin1String(key), array}};
}

void writeQovaObjects(const TempDir &temp, const QString &command)
{
    const QVariantMap once {{"runrepeatnum", 0}, {"runrepeatpause", 0.0}};
    const QVariantList actions {QVariantMap {{"actionID", 1}, {"actionname", "mark"},
        {"actionclass", "CommandShortcut"}, {"actiondata", QVariantMap {{"Action", 1}, {"Source", command}}}}};
    const QVariantList launchers {QVariantMap {{"launcherID", 1}, {"launchertype", 0},
        {"launcherparams",
            QVariantMap {{"launcherkeycode", qova::KeyFlag::kControl | qova::KeyFlag::kOption | qova::VirtualKey::L},
                {"launcherkeyrelease", false}, {"launcherkeyrepeat", false}}}}};
    const QVariantList shortcuts {QVariantMap {{"cutID", 1}, {"cutname", "mark"}, {"cutrunparams", once},
        {"cutactions",
            QVariantList {QVariantMap {{"cutactionID", 1}, {"cutactionactive", true}, {"cutactionrunparams", once},
                {"cutactionresultparams",
                    QVariantMap {{"resultsuccess", 0}, {"resultfailing", 0}, {"resultdelay", 5.0}}}}}},
        {"cutlaunchers", QVariantList {QVariantMap {{"cutlauncherID", 1}, {"cutlauncheractive", true}}}},
        {"cutcontexts", QVariantList {QVariantMap {{"cutcontextID", 0}, {"cutcontextactive", true}}}}}};
    const QVariantList contexts {QVariantMap {{"contextID", 0}, {"contextname", "Universal"}, {"contexttype", 0},
        {"contextparams", QVariantMap()}, {"contextrules", QVariantList()}}};
    const QList<std::pair<const char *, QVariantMap>> files {
        {"Actions.plist", objectFile("actionsarray", actions)},
        {"Launchers.plist", objectFile("launchersarray", launchers)},
        {"Shortcuts.plist", objectFile("shortcutsarray", shortcuts)},
        {"Contexts.plist", objectFile("contextsarray", contexts)},
        {"Menus.plist", objectFile("menusarray", {})},
        {"Palettes.plist", objectFile("palettesarray", {})},
    };
    for (const auto &[name, content] : files)
        temp.writeFile(QStringLiteral("config/Qova/") + QLatin1String(name), qova::PropertyList::toData(content));
}

// A connection to the private X server and a temporary folder with the marker's path.
struct Desk
{
    Display *display = XOpenDisplay(nullptr);
    TempDir temp;
    QString markerPath = temp.path("marker");
    QByteArray marker = QFile::encodeName(markerPath);
    ~Desk()
    {
        if (display)
            XCloseDisplay(display);
    }
};

// The engine from a copy of its bundle, with objects that bind Control-Alt-L to command.
std::unique_ptr<ChildProcess> startQova(const TempDir &temp, const QString &command)
{
    writeQovaObjects(temp, command);
    const QString bundle = makeEngineBundle(temp.path(), false);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", temp.path("config"));
    env.insert("QOVA_LOCAL_DOMAIN_DIR", temp.path("local"));
    env.insert("QT_QPA_PLATFORM", "xcb");
    return std::make_unique<ChildProcess>(bundle + "/Contents/MacOS/Qova", QStringList(), env);
}

void stop(ChildProcess &child)
{
    child.process().terminate();
    if (!child.waitForExit(5000))
        child.process().kill();
}

// The flood's poster, run as another user: posts count notifications as fast as it can, then
// waits until the bus has read them all (it answers a call only after what was sent before it).
int postFlood(int argc, char **argv, int count)
{
    QCoreApplication app(argc, argv);
    auto &center = qova::DistributedNotificationCenter::defaultCenter();
    QElapsedTimer timer;
    timer.start();
    const QVariantMap userInfo {{QStringLiteral("action"), QStringLiteral("cleanreport")}};
    for (int i = 0; i < count; ++i) {
        if (!center.post(QStringLiteral("QVEditorNotification"), userInfo))
            return 3;
    }
    const QDBusMessage ping = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
        QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"));
    const QDBusMessage reply = QDBusConnection::sessionBus().call(ping, QDBus::Block, 600000);
    std::fprintf(stderr, "posted %d notifications in %lld ms%s\n", count, qint64(timer.elapsed()),
        reply.type() == QDBusMessage::ReplyMessage ? "" : " (the bus did not answer after them)");
    return reply.type() == QDBusMessage::ReplyMessage ? 0 : 4;
}

void printResult(const Result &r)
{
    std::printf("%-10s median %7.2f ms  p90 %7.2f ms  max %7.2f ms  mean %7.2f ms  CPU %5.2f ms a press  "
                "(%zu rounds, %d missed)\n",
        r.name, r.median(), r.percentile(0.9), r.percentile(1.0), r.mean(), percentile(r.cpu, 0.5), r.times.size(),
        r.missed);
}

// Qova's latency before a flood of notifications of uid 65534, during it (until the engine says
// how many it dropped when the poster left the bus) and after it.
int floodBenchmark(int notifications, int rounds)
{
    if (geteuid() != 0) {
        std::fprintf(stderr, "--flood posts as uid 65534 and so must run as root\n");
        return 1;
    }
    auto &x = PrivateXServer::shared();
    PrivateSessionBus bus;
    if (x.display().isEmpty() || !bus.startWithConfig(QStringLiteral(QOVA_OPEN_BUS_CONF))) {
        std::fprintf(stderr, "no private X server or bus: %s %s\n", qPrintable(x.error()), qPrintable(bus.error()));
        return 1;
    }
    const ProgramForUser poster(QCoreApplication::applicationFilePath());
    if (!poster.ok()) {
        std::fprintf(stderr, "uid 65534 cannot run this program: %s\n", qPrintable(poster.error()));
        return 1;
    }
    const Desk desk;
    if (!desk.display)
        return 1;
    const auto started = startQova(desk.temp, QStringLiteral("touch %1").arg(desk.markerPath));
    ChildProcess &engine = *started;

    Result before = measure("before", desk.display, desk.marker, rounds, engine.pid());
    if (before.times.empty()) {
        std::fprintf(stderr, "the engine never answered the hot key:\n%s\n", qPrintable(engine.output()));
        return 1;
    }

    QProcess flood;
    flood.setProcessEnvironment(poster.environment(QProcessEnvironment::systemEnvironment()));
    flood.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const double cpuBefore = cpuMs(engine.pid());
    QElapsedTimer floodTime;
    floodTime.start();
    flood.start(QStringLiteral("setpriv"),
        {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups"),
            poster.path(), QStringLiteral("--post"), QString::number(notifications)});
    // The engine counts the refused notifications when their sender has left the bus, after the
    // last of them.
    const QString counted = QStringLiteral("were dropped in all before it left the bus");
    Result during {"during", {}, {}, 0};
    measureWhile(during, desk.display, desk.marker, engine.pid(),
        [&](int) { return !engine.output().contains(counted) && floodTime.elapsed() < 600000; });
    const qint64 absorbedMs = floodTime.elapsed();
    const double floodCpu = cpuMs(engine.pid()) - cpuBefore;
    flood.waitForFinished(60000);
    Result after = measure("after", desk.display, desk.marker, rounds / 2 + 1, engine.pid());

    const QStringList lines = engine.output().split(QLatin1Char('\n'));
    std::printf("flood of %d notifications from uid 65534: poster exit %d; engine done with it after %lld ms, "
                "engine CPU %.0f ms in that time\n",
        notifications, flood.exitCode(), absorbedMs, floodCpu);
    const QStringList floodLines = lines.filter(QStringLiteral("DistributedNotificationCenter handleSignal"));
    std::printf("engine log lines about the flood: %lld\n", qint64(floodLines.size()));
    for (const QString &line : floodLines)
        std::printf("  %s\n", qPrintable(line.trimmed()));
    for (const Result &r : {before, during, after})
        printResult(r);
    if (!during.times.empty()) {
        std::printf("during / before (median): %.2f\n", during.median() / before.median());
        std::printf("during / before (p90): %.2f\n", during.percentile(0.9) / before.percentile(0.9));
    }
    stop(engine);
    return during.missed == 0 && !during.times.empty() ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--post") == 0)
        return postFlood(argc, argv, std::atoi(argv[2]));
    if (argc >= 2 && std::strcmp(argv[1], "--flood") == 0) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        return floodBenchmark(
            argc > 2 ? std::max(1, std::atoi(argv[2])) : 100000, argc > 3 ? std::max(1, std::atoi(argv[3])) : 40);
    }
    bool peers = true;
    int rounds = 40;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--no-peers") == 0)
            peers = false;
        else
            rounds = std::max(1, std::atoi(argv[i]));
    }
    auto &x = PrivateXServer::shared();
    auto &bus = PrivateSessionBus::shared();
    if (x.display().isEmpty() || bus.address().isEmpty()) {
        std::fprintf(stderr, "no private X server or bus: %s %s\n", qPrintable(x.error()), qPrintable(bus.error()));
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const Desk desk;
    if (!desk.display)
        return 1;
    Display *const display = desk.display;
    const TempDir &temp = desk.temp;
    const QString &markerPath = desk.markerPath;
    const QByteArray &marker = desk.marker;
    // A plain command line (the temporary folder's path holds no character a shell interprets).
    const QString command = QStringLiteral("touch %1").arg(markerPath);
    std::vector<Result> results;

    {
        const auto engine = startQova(temp, command);
        results.push_back(measure("Qova", display, marker, rounds, engine->pid()));
        stop(*engine);
    }
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    {
        ChildProcess floor(QStringLiteral(QOVA_HOTKEY_FLOOR), {"touch", markerPath}, env);
        results.push_back(measure("floor", display, marker, rounds, floor.pid()));
        stop(floor);
    }
    {
        ChildProcess floor(QStringLiteral(QOVA_HOTKEY_FLOOR), {"sh", "-c", command}, env);
        results.push_back(measure("floor sh", display, marker, rounds, floor.pid()));
        stop(floor);
    }
    if (peers && !QStandardPaths::findExecutable("sxhkd").isEmpty()) {
        const QString config
            = temp.writeFile("sxhkdrc", QStringLiteral("ctrl + alt + l\n\t%1\n").arg(command).toUtf8());
        ChildProcess sxhkd("sxhkd", {"-c", config}, env);
        results.push_back(measure("sxhkd", display, marker, rounds, sxhkd.pid()));
        stop(sxhkd);
    }
    if (peers && !QStandardPaths::findExecutable("xbindkeys").isEmpty()) {
        const QString config
            = temp.writeFile("xbindkeysrc", QStringLiteral("\"%1\"\n  control+alt + l\n").arg(command).toUtf8());
        ChildProcess xbindkeys("xbindkeys", {"-n", "-f", config}, env);
        results.push_back(measure("xbindkeys", display, marker, rounds, xbindkeys.pid()));
        stop(xbindkeys);
    }

    double fastestPeer = 0;
    for (const Result &r : results) {
        printResult(r);
        if (r.name != results.front().name && std::strncmp(r.name, "floor", 5) != 0 && !r.times.empty())
            fastestPeer = fastestPeer == 0 ? r.median() : std::min(fastestPeer, r.median());
    }
    const Result &floor = results.at(1);
    if (!floor.times.empty() && !results.front().times.empty())
        std::printf("Qova / floor (median): %.2f\n", results.front().median() / floor.median());
    if (fastestPeer > 0 && !results.front().times.empty())
        std::printf("Qova / fastest peer (median): %.2f\n", results.front().median() / fastestPeer);
    return results.front().times.empty() ? 1 : 0;
}
