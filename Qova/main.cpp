#include "QVAppl.h"

int main(int argc, char **argv)
{
    QVAppl app(argc, argv);
    if (!app.finishLaunching())
        return app.launchExitCode();
    return app.exec();
}
