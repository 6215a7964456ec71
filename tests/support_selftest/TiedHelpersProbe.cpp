// Plays a test program that starts everything a test can start: a private session bus, a
// private X server and the engine from a copy of its bundle. Once all run it prints their
// process IDs on one line ("helpers <bus> <x server> <engine>") and waits to be killed.
#include "EngineFixture.h"
#include "support/PrivateSessionBus.h"
#include "support/PrivateXServer.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>

using namespace qova::test;

int main(int argc, char **argv)
{
    auto &bus = PrivateSessionBus::shared();
    auto &x = PrivateXServer::shared();
    if (bus.address().isEmpty() || x.display().isEmpty()) {
        std::fprintf(stderr, "no private bus or X server: %s %s\n", qPrintable(bus.error()), qPrintable(x.error()));
        return 1;
    }
    QCoreApplication app(argc, argv);
    TempDir temp;
    const QString bundle = makeEngineBundle(temp.path(), false, EngineProgram::Shipped);
    temp.writeFile("config/qova-defaults/Qova.conf", "[General]\ndebugTraceAppEng=true\n");
    QDir().mkpath(temp.path("local"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", temp.path("config"));
    env.insert("QOVA_LOCAL_DOMAIN_DIR", temp.path("local"));
    env.insert("QT_QPA_PLATFORM", "xcb");
    ChildProcess engine(bundle + "/Contents/MacOS/Qova", {}, env);
    if (!engine.waitForOutput("QVAppl finishLaunching done", 60000)) {
        std::fprintf(stderr, "the engine did not start:\n%s\n", qPrintable(engine.output()));
        return 1;
    }
    std::printf("helpers %lld %lld %lld\n", bus.pid(), x.pid(), engine.pid());
    std::fflush(stdout);
    return app.exec();
}
