// The private display and bus that other suites rely on are really private and usable.
#include "support/TempDir.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>

TEST(SupportSelfTest, QtRunsOnThePrivateDisplay)
{
    EXPECT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    ASSERT_NE(QGuiApplication::primaryScreen(), nullptr);
    EXPECT_EQ(QGuiApplication::primaryScreen()->size(), QSize(1280, 1024));
}

TEST(SupportSelfTest, SessionBusIsPrivate)
{
    auto bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.isConnected());
    // A fresh daemon: nobody but us and the bus itself owns a name.
    const QStringList names = bus.interface()->registeredServiceNames().value();
    for (const QString &n : names)
        EXPECT_TRUE(n.startsWith(QLatin1Char(':')) || n == QStringLiteral("org.freedesktop.DBus")) << qPrintable(n);
}

TEST(SupportSelfTest, ScopedEnvRestores)
{
    qputenv("QOVA_SELFTEST_VAR", "before");
    {
        qova::test::ScopedEnv env("QOVA_SELFTEST_VAR", "during");
        EXPECT_EQ(qgetenv("QOVA_SELFTEST_VAR"), QByteArray("during"));
    }
    EXPECT_EQ(qgetenv("QOVA_SELFTEST_VAR"), QByteArray("before"));
}
