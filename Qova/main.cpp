/*
 * Runs the start-up steps in order, then the event loop, whose result becomes the exit status.
 */
#include "QVAppl.h"

#include <HeapStart.h>
#include <QVObjectFiles.h>

#include <cstdio>

int main(int argc, char **argv)
{
    qova::HeapStart::startAgainForLargeStart(argv, QVObjectFiles::bytesReadAtStart());
    QString why;
    // Checked before QVAppl is built, so an unusable display ends in a printed reason and status
    // 1.
    if (!QVAppl::canOpenDisplay(&why)) {
        std::fprintf(stderr, "%s\n", qPrintable(why));
        return 1;
    }
    QVAppl::settleSessionBus();
    QVAppl app(argc, argv);
    if (!app.finishLaunching())
        return app.launchExitCode();
    return app.exec();
}
