// The editor's start as a user meets it, beside a floor program: from exec until the shortcuts list
// is painted with its rows, and the peak memory then, for the shipped editor (from a copy of its
// bundle) and for a plain Qt Widgets program that streams the same files into a table
// (editor_start_floor). Both run on one private X server under openbox, on a private session bus,
// each start with a fresh HOME whose configuration folder holds the user's objects, interleaved
// round by round (the first to start rotates). Nothing else is started: the editor starts no
// engine (the bench says so if the engine's bus name shows up or a child process of the program
// is still running when its list is painted).
//
// Each program writes one line when its list first paints rows, with the monotonic clock's time
// then (the editor through its "qova.editor.timing" logging category, turned on here). The time
// is that minus the clock just before the program was started; the memory is VmHWM (peak) and
// VmRSS from /proc/<pid>/status right after the line, then the program is ended.
//
//   cmake -S . -B build -G Ninja -DQOVA_BUILD_BENCH=ON && cmake --build build --target editor_start_bench
//   taskset -c 0,1 build/bench/editor_start/editor_start_bench [--sizes 1000,10000,50000] [--rounds 5]
//       [--only editor|floor] [--bundle QOVA_APP] [--before QOVA_APP] [--keep] [--screenshots FOLDER]
// --bundle runs another build's Qova.app; --before runs a second build's editor in the same rounds
// (a "before" beside the "after", one more line per size, its ratios against the same floor
// starts); --keep leaves the files
// and the last start's folders (for profiling) and prints how to start the editor on them;
// --screenshots saves the screen when each list is painted (to see that no alert stands in front).
#include "EditorObjects.h"
#include "support/EditorBundleCopy.h"
#include "support/PrivateSessionBus.h"
#include "support/PrivateXServer.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <vector>

#include "support/ActiveWindow.h" // last: Xlib's macros

using namespace qova::test;

namespace {

qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct Start
{
    double ms = 0;
    double peakMiB = 0;
    double residentMiB = 0;
    int rows = 0;
};

double statusMiB(qint64 pid, const char *field)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toDouble() / 1024;
    }
    return 0;
}

// The processes whose parent is pid, by name.
QStringList children(qint64 pid)
{
    QStringList found;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        const qsizetype close = text.lastIndexOf(')');
        if (close < 0)
            continue;
        const QList<QByteArray> fields = text.mid(close + 2).split(' ');
        if (fields.size() > 1 && fields[1].toLongLong() == pid)
            found << QString::fromUtf8(text.mid(text.indexOf('(') + 1, close - text.indexOf('(') - 1));
    }
    return found;
}

// The 1, 5 and 15 minute load averages, "1.20 0.90 0.75".
QString loadAverages()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QList<QByteArray> fields = file.readAll().split(' ');
    return QString::fromLatin1(fields.mid(0, 3).join(' '));
}

double loadAverage()
{
    return loadAverages().section(u' ', 0, 0).toDouble();
}

bool copyFolder(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    for (const QString &name : QDir(from).entryList(QDir::Files)) {
        if (!QFile::copy(from + u'/' + name, to + u'/' + name))
            return false;
    }
    return true;
}

// A fresh HOME under root with the user's objects in its configuration folder, and the
// program's environment for it.
QProcessEnvironment freshHome(const QString &root, const QString &files)
{
    QDir(root).removeRecursively();
    const QString config = root + QStringLiteral("/home/.config");
    if (!copyFolder(files, config + QStringLiteral("/Qova")))
        qFatal("cannot copy the object files into %s", qPrintable(config));
    QDir().mkpath(root + QStringLiteral("/local"));
    QDir().mkpath(root + QStringLiteral("/runtime"));
    QFile::setPermissions(
        root + QStringLiteral("/runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "QT_MESSAGE_PATTERN",
             "QT_LOGGING_RULES", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "QT_ACCESSIBILITY"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("HOME"), root + QStringLiteral("/home"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root + QStringLiteral("/runtime"));
    env.insert(QStringLiteral("QOVA_LOCAL_DOMAIN_DIR"), root + QStringLiteral("/local"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qova.editor.timing.info=true"));
    return env;
}

// Starts program, waits for its painted line (a line holding marker and "<n> rows at <ns> ns"),
// measures, then ends it.
std::optional<Start> run(const QString &program, const QProcessEnvironment &env, const QByteArray &marker,
    const QString &screenshot, const char *who)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(env.value(QStringLiteral("HOME")));
    process.setProcessChannelMode(QProcess::MergedChannels);
    const qint64 started = nowNs();
    process.start(program, {});
    QByteArray output;
    std::optional<Start> result;
    QElapsedTimer limit;
    limit.start();
    while (!result && limit.elapsed() < 600000 && process.state() != QProcess::NotRunning) {
        if (!process.waitForReadyRead(1000))
            continue;
        output += process.readAll();
        for (const QByteArray &line : output.split('\n')) {
            if (!line.contains(marker) || !line.contains(" rows at "))
                continue;
            const QList<QByteArray> words = line.split(' ');
            const qsizetype at = words.indexOf("at");
            if (at < 2 || at + 1 >= words.size())
                continue;
            Start start;
            start.rows = words[at - 2].toInt();
            start.ms = double(words[at + 1].toLongLong() - started) / 1e6;
            start.peakMiB = statusMiB(process.processId(), "VmHWM:");
            start.residentMiB = statusMiB(process.processId(), "VmRSS:");
            result = start;
            break;
        }
    }
    if (result) {
        const QStringList running = children(process.processId());
        if (!running.isEmpty())
            std::fprintf(stderr, "%s: still running beside it when painted: %s\n", who, qPrintable(running.join(u' ')));
        if (QDBusConnection::sessionBus().interface()->isServiceRegistered(QStringLiteral("org.qova.Qova")))
            std::fprintf(stderr, "%s: the engine is on the bus\n", who);
        if (!screenshot.isEmpty()) {
            // The paint reaches the server when the program's paint ends.
            QElapsedTimer settle;
            settle.start();
            while (settle.elapsed() < 500)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            QGuiApplication::primaryScreen()->grabWindow(0).save(screenshot);
        }
    } else {
        std::fprintf(stderr, "%s painted no rows:\n%s%s\n", who, output.right(4000).constData(),
            process.readAll().right(4000).constData());
    }
    process.kill();
    process.waitForFinished(30000);
    return result;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QList<int> sizes {1000, 10000, 50000};
    int rounds = 5;
    QString only, bundle = QStringLiteral(QOVA_BUNDLE_DIR), before, screenshots;
    bool keep = false;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--sizes" && hasValue) {
            sizes.clear();
            for (const QByteArray &size : QByteArray(argv[++i]).split(','))
                sizes << size.toInt();
        } else if (arg == "--rounds" && hasValue) {
            rounds = std::max(1, atoi(argv[++i]));
        } else if (arg == "--only" && hasValue) {
            only = QString::fromLocal8Bit(argv[++i]);
        } else if (arg == "--bundle" && hasValue) {
            bundle = QString::fromLocal8Bit(argv[++i]);
        } else if (arg == "--before" && hasValue) {
            before = QString::fromLocal8Bit(argv[++i]);
        } else if (arg == "--screenshots" && hasValue) {
            screenshots = QString::fromLocal8Bit(argv[++i]);
        } else if (arg == "--keep") {
            keep = true;
        } else {
            std::fprintf(stderr,
                "usage: %s [--sizes 1000,10000,50000] [--rounds 5] [--only editor|floor] [--bundle Qova.app] "
                "[--before Qova.app] [--keep] [--screenshots FOLDER]\n",
                argv[0]);
            return 2;
        }
    }
    auto &x = PrivateXServer::shared();
    auto &bus = PrivateSessionBus::shared();
    if (x.display().isEmpty() || bus.address().isEmpty()) {
        std::fprintf(stderr, "no private X server or bus: %s %s\n", qPrintable(x.error()), qPrintable(bus.error()));
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    QTemporaryDir runtime;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    QGuiApplication app(argc, argv);
    QProcess windowManager;
    windowManager.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    windowManager.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    if (!windowManager.waitForStarted(10000) || !windowManagerManagesWindows()) {
        std::fprintf(stderr, "openbox does not manage windows\n");
        return 1;
    }

    QTemporaryDir temp;
    temp.setAutoRemove(!keep);
    // The editor's program in a copy of the bundle with every plug-in of the editor, as shipped.
    const auto copyEditor = [&temp](const QString &from, const QString &to) {
        QStringList plugIns;
        const QDir built(from + QStringLiteral("/Contents/MacOS/Qova Editor.app/Contents/PlugIns"));
        for (const QString &name : built.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            plugIns << built.absoluteFilePath(name);
        const QString program = makeEditorBundleCopy(from, temp.filePath(to), plugIns);
        if (program.isEmpty())
            std::fprintf(stderr, "cannot copy the editor's bundle from %s\n", qPrintable(from));
        return program;
    };
    std::map<QString, QString> programs {{QStringLiteral("editor"), copyEditor(bundle, QStringLiteral("bundle"))},
        {QStringLiteral("floor"), QStringLiteral(QOVA_EDITOR_START_FLOOR)}};
    if (!before.isEmpty())
        programs[QStringLiteral("before")] = copyEditor(before, QStringLiteral("before"));
    for (const auto &[who, program] : programs) {
        if (program.isEmpty())
            return 1;
    }
    const QString &editor = programs[QStringLiteral("editor")];
    if (!screenshots.isEmpty())
        QDir().mkpath(screenshots);

    std::printf("%-7s %10s %10s %6s %12s %12s %6s %11s %11s %s\n", "size", "editor ms", "floor ms", "ratio",
        "editor peak", "floor peak", "ratio", "editor RSS", "floor RSS", "load (1, 5, 15 min)");
    for (int size : sizes) {
        const QString files = temp.filePath(QStringLiteral("files-%1").arg(size));
        if (!qova::bench::writeEditorObjects(files, size, QStringLiteral("CommandShortcut"),
                bundle + QStringLiteral("/Contents/Resources/Preferences.plist"))) {
            std::fprintf(stderr, "cannot write the object files into %s\n", qPrintable(files));
            return 1;
        }
        std::map<QString, std::vector<Start>> starts;
        double loadSum = 0;
        for (int round = 0; round < rounds; ++round) {
            QStringList order {QStringLiteral("editor"), QStringLiteral("floor")};
            if (!before.isEmpty())
                order << QStringLiteral("before");
            // Each program starts first in turn.
            std::rotate(order.begin(), order.begin() + round % order.size(), order.end());
            for (const QString &who : order) {
                if (!only.isEmpty() && only != who)
                    continue;
                const QString root = temp.filePath(QStringLiteral("start-%1").arg(who));
                const QString shot = screenshots.isEmpty()
                    ? QString()
                    : QStringLiteral("%1/%2-%3-%4.png").arg(screenshots, who).arg(size).arg(round);
                const auto start = run(programs[who], freshHome(root, files),
                    who == u"floor" ? "painted" : "Shortcuts list first painted", shot, qPrintable(who));
                if (!start)
                    return 1;
                if (start->rows != size)
                    std::fprintf(stderr, "%s painted %d rows of %d\n", qPrintable(who), start->rows, size);
                starts[who].push_back(*start);
            }
            loadSum += loadAverage();
        }
        const auto figure = [&](const QString &who, double Start::*field) {
            std::vector<double> values;
            for (const Start &start : starts[who])
                values.push_back(start.*field);
            return median(values);
        };
        const double floorMs = figure(QStringLiteral("floor"), &Start::ms);
        const double floorPeak = figure(QStringLiteral("floor"), &Start::peakMiB);
        for (const QString &who : {QStringLiteral("editor"), QStringLiteral("before")}) {
            if (!starts.count(who) && who == u"before")
                continue;
            const double editorMs = figure(who, &Start::ms);
            const double editorPeak = figure(who, &Start::peakMiB);
            std::printf(
                "%-7s %10.0f %10.0f %6.2f %8.1f MiB %8.1f MiB %6.2f %7.1f MiB %7.1f MiB %s (mean of rounds %.1f)\n",
                qPrintable(QString::number(size) + (who == u"before" ? QStringLiteral(" b") : QString())), editorMs,
                floorMs, floorMs > 0 ? editorMs / floorMs : 0.0, editorPeak, floorPeak,
                floorPeak > 0 ? editorPeak / floorPeak : 0.0, figure(who, &Start::residentMiB),
                figure(QStringLiteral("floor"), &Start::residentMiB), qPrintable(loadAverages()), loadSum / rounds);
        }
        std::fflush(stdout);
    }
    if (keep) {
        std::printf("files kept in %s; the editor on the last start's folders:\n"
                    "  cd %s && HOME=$PWD/home XDG_CONFIG_HOME=$PWD/home/.config QOVA_LOCAL_DOMAIN_DIR=$PWD/local "
                    "QT_LOGGING_RULES=qova.editor.timing.info=true '%s'\n",
            qPrintable(temp.path()), qPrintable(temp.filePath(QStringLiteral("start-editor"))), qPrintable(editor));
    }
    windowManager.kill();
    windowManager.waitForFinished(10000);
    return 0;
}
