// Shared main of the test programs: starts what the program asked for (a private X server,
// a private session bus) before Qt connects to either, then runs GoogleTest inside a
// QApplication.
#include "support/PrivateSessionBus.h"
#include "support/PrivateXServer.h"

#include <QApplication>
#include <cstdio>
#include <gtest/gtest.h>

namespace qova::test {
// Set by each program's own one-line source (qova_add_test's NEEDS_X and NEEDS_BUS).
extern const bool kTestNeedsX;
extern const bool kTestNeedsBus;
} // namespace qova::test

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (qova::test::kTestNeedsBus) {
        auto &bus = qova::test::PrivateSessionBus::shared();
        if (bus.address().isEmpty()) {
            std::fprintf(stderr, "cannot start a private session bus: %s\n", qPrintable(bus.error()));
            return 1;
        }
    }
    if (qova::test::kTestNeedsX) {
        auto &x = qova::test::PrivateXServer::shared();
        if (x.display().isEmpty()) {
            std::fprintf(stderr, "cannot start a private X server: %s\n", qPrintable(x.error()));
            return 1;
        }
        qputenv("QT_QPA_PLATFORM", "xcb");
    } else {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
