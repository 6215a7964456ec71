// The engine program as the end-to-end tests run it: the shipped program, plus alerts answered
// from QOVA_TEST_ALERT_ANSWERS when that variable is set (even empty). Its value is the
// comma-separated list of answers to give, in order ("1,0,-1": first, second, third button);
// once the list is used up every alert gets 1. Each alert writes one log line that the tests
// read (QVScriptedAlertService).
#include "QVAlertService.h"
#include "QVAppl.h"
#include "QVApplLog.h"

#include <HeapStart.h>
#include <QVObjectFiles.h>

#include <cstdio>

int main(int argc, char **argv)
{
    qova::HeapStart::startAgainForLargeStart(argv, QVObjectFiles::bytesReadAtStart());
    QString why;
    if (!QVAppl::canOpenDisplay(&why)) {
        std::fprintf(stderr, "%s\n", qPrintable(why));
        return 1;
    }
    QVAppl app(argc, argv);
    if (qEnvironmentVariableIsSet("QOVA_TEST_ALERT_ANSWERS")) {
        const QString answers = qEnvironmentVariable("QOVA_TEST_ALERT_ANSWERS");
        qCInfo(lcQVUtility, "QVAlertService test hook: alerts are answered automatically (%s)", qPrintable(answers));
        QVAlertService::install(
            std::make_shared<QVScriptedAlertService>(QVScriptedAlertService::parseAnswers(answers)));
    }
    if (!app.finishLaunching())
        return app.launchExitCode();
    return app.exec();
}
