// What date launchers cost while none is due: the engine's launchers manager with its Qt timers
// and N date launchers (daily, weekly and monthly, none due during the measurement) in an idle
// event loop. Reports the process's CPU time per minute of waiting.
//
//   date_launchers_idle [seconds] [count ...]      (defaults 60, then 1000 and 10000)
#include "QVLaunchersManager.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>
#include <ctime>
#include <vector>

namespace {

double cpuSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Launchers whose times of day lie from two hours ahead onwards, spread over the rest of the
// day: daily ones, weekly ones on some weekdays and monthly ones on some days of the month.
QVariantList dateLaunchers(int count)
{
    const QTime first = QTime::currentTime().addSecs(2 * 3600);
    QVariantList launchers;
    for (int i = 0; i < count; ++i) {
        const QTime time = first.addSecs((i * 7) % (20 * 3600));
        const int type = i % 3;
        QVariantList days;
        if (type == 1)
            days = {i % 7, (i + 3) % 7};
        else if (type == 2)
            days = {1 + i % 28};
        launchers << QVariantMap {{QStringLiteral("launcherID"), i + 1}, {QStringLiteral("launchertype"), 1},
            {QStringLiteral("launcherparams"),
                QVariantMap {{QStringLiteral("launcherdatetype"), type},
                    {QStringLiteral("launcherdatetime"), time.toString(QStringLiteral("HH:mm:ss"))},
                    {QStringLiteral("launcherdatedays"), days}, {QStringLiteral("launcherdatewarnover"), 0}}}};
    }
    return launchers;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, atoi(argv[1])) : 60;
    std::vector<int> counts;
    for (int k = 2; k < argc; ++k)
        counts.push_back(std::max(0, atoi(argv[k])));
    if (counts.empty())
        counts = {1000, 10000};

    std::printf("date launchers   idle CPU per minute   (measured over %d s)\n", seconds);
    for (const int count : counts) {
        QVLaunchersManager manager;
        manager.setLaunchers(dateLaunchers(count));
        // What loading queued settles first.
        QEventLoop settle;
        QTimer::singleShot(1000, &settle, &QEventLoop::quit);
        settle.exec();

        const double cpuStart = cpuSeconds();
        QElapsedTimer wall;
        wall.start();
        QEventLoop idle;
        QTimer::singleShot(seconds * 1000, &idle, &QEventLoop::quit);
        idle.exec();
        const double cpu = cpuSeconds() - cpuStart;
        const double perMinute = cpu * 1000.0 * 60000.0 / double(wall.elapsed());
        std::printf("%14d   %10.2f ms\n", count, perMinute);
        std::fflush(stdout);
        manager.resetLaunchers();
    }
    return 0;
}
