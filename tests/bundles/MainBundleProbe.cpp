// Prints what the program takes for its own bundle. With "early", asks before any
// QCoreApplication exists.
#include "Bundle.h"

#include <QCoreApplication>
#include <QLocale>

#include <cstdio>
#include <cstring>
#include <memory>

int main(int argc, char **argv)
{
    std::unique_ptr<QCoreApplication> app;
    if (argc < 2 || std::strcmp(argv[1], "early") != 0)
        app = std::make_unique<QCoreApplication>(argc, argv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const auto bundle = qova::Bundle::mainBundle();
    std::printf("path=%s\nvalid=%d\nexecutable=%s\ngreeting=%s\n", qPrintable(bundle->bundlePath()),
        int(bundle->isValid()), qPrintable(bundle->executablePath()),
        qPrintable(bundle->localizedString(QStringLiteral("Greeting"), QStringLiteral("none"))));
    return 0;
}
