// Stands in for an engine that no longer answers: owns the engine's bus name, exports nothing
// (its Quit is never obeyed) and runs until it is ended. Prints "ready" once it owns the name.
#include <QCoreApplication>
#include <QDBusConnection>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (!QDBusConnection::sessionBus().registerService(QStringLiteral("org.qova.Qova"))) {
        std::fprintf(stderr, "stuck_engine: the engine's name is taken\n");
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}
