// Actions with choices in a hot-key menu of the real engine: a network action's locations (from a
// stand-in NetworkManager, python-dbusmock's template, on a private system bus) and a document
// action's recently used documents (the desktop's list in the test's folders) show as submenus of
// their items, filled as the menu opens; keys choose in them and the choice does its job.
#include "../engine/EngineEndToEnd.h"
#include "../power/SystemBusFixture.h"
#include "RecentDocuments.h"

#include <KeyCode.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include "../engine/XTestKeyboard.h" // last: Xlib's macros
#include "MenuObjects.h"

using namespace qova;
using namespace qova::test;

namespace {

constexpr int kCtrlAlt = KeyFlag::kControl | KeyFlag::kOption;

class SubmenusEndToEnd : public EngineEndToEnd
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_keyboard.isValid());
        EngineEndToEnd::SetUp();
        const QString address = privateSystemBusAddress();
        m_nmEnv = QProcessEnvironment::systemEnvironment();
        m_nmEnv.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), address);
        m_nmEnv.insert(QStringLiteral("NM_BUS_ADDRESS"), address);
        m_networkManager = std::make_unique<ChildProcess>(QStringLiteral("/usr/bin/python3"),
            QStringList {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--system"),
                QStringLiteral("--template"), QStringLiteral("networkmanager")},
            m_nmEnv);
        const QDBusConnection bus = QDBusConnection::connectToBus(address, QStringLiteral("nm-test"));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.NetworkManager")).value();
            },
            20000))
            << qPrintable(m_networkManager->output());

        writeRecorderForText(m_temp, m_temp.path(QStringLiteral("opened.txt")));
    }
    void TearDown() override
    {
        saveScreenshot(QStringLiteral("submenus"), QStringLiteral("last"));
        EngineEndToEnd::TearDown();
        m_networkManager.reset();
    }

    QString nm(const QStringList &arguments) const
    {
        QProcess process;
        process.setProcessEnvironment(m_nmEnv);
        process.start(QStringLiteral("/usr/bin/python3"), QStringList {QStringLiteral(QOVA_NM_SCRIPT)} + arguments);
        process.waitForFinished(30000);
        return QString::fromUtf8(process.readAllStandardOutput());
    }
    void start()
    {
        EngineObjects objects;
        const quint32 key = objects.launcher(0,
            {{"launcherkeycode", kCtrlAlt | VirtualKey::M}, {"launcherkeyrelease", false}, {"launcherkeyrepeat", false},
                {"launcherkeyrepeatdelay", 0.0}});
        // The shortcuts only hold the actions; the menu names the actions themselves (IDs 1 and 2).
        objects.shortcut(QStringLiteral("locations"),
            {QVariantMap {{"actionclass", "NetworkShortcut"}, {"actiondata", QVariantMap {{"Action", 2}}}}}, {});
        objects.shortcut(QStringLiteral("documents"),
            {QVariantMap {
                {"actionclass", "DocumentShortcut"}, {"actiondata", QVariantMap {{"Action", 3}, {"Order", 1}}}}},
            {});
        writeObjects(objects,
            {{"Menus.plist",
                QVariantMap {{"nextID", 2},
                    {"menusarray",
                        QVariantList {
                            menu(1, "Places", {item(2, "menuitemactionID", 1u), item(2, "menuitemactionID", 2u)}, false,
                                {0}, {key})}}}}});
        QMap<QString, QString> env = desktopListsEnvironment(m_temp);
        env.insert(QStringLiteral("QOVA_SYSTEM_BUS_ADDRESS"), privateSystemBusAddress());
        startEngine(env);
        ASSERT_FALSE(HasFatalFailure());
        m_keyboard.settleFirstKey();
    }

    void press(KeySym sym)
    {
        m_keyboard.key(sym, true);
        m_keyboard.key(sym, false);
    }
    bool waitForPopups(int count)
    {
        return QTest::qWaitFor([&] { return m_screen.popups().size() == count; }, 10000);
    }
    // Opens the menu with its hot key and the submenu of its item at row (0 first) with keys.
    bool openSubmenu(int row)
    {
        m_screen.movePointer(400, 300);
        m_keyboard.combo(XK_m);
        if (!waitForPopups(1))
            return false;
        for (int i = 0; i <= row; ++i)
            press(XK_Down);
        press(XK_Right);
        return waitForPopups(2);
    }
    QStringList opened() const { return linesOf(m_temp.path("opened.txt")); }

    XTestKeyboard m_keyboard;
    DisplayView m_screen;
    QProcessEnvironment m_nmEnv;
    std::unique_ptr<ChildProcess> m_networkManager;
};

} // namespace

TEST_F(SubmenusEndToEnd, LocationsAndRecentDocumentsAreSubmenusWhoseChoiceDoesItsJob)
{
    nm({QStringLiteral("add"), QStringLiteral("b"), QStringLiteral("A"), QStringLiteral("c")});
    const QString b = m_temp.writeFile(QStringLiteral("docs/b.txt"), "b\n");
    const QString a = m_temp.writeFile(QStringLiteral("docs/A.txt"), "a\n");
    writeRecentDocuments(m_temp, {b, a});
    start();

    // Locations by name: A, b, c. The second one becomes current.
    ASSERT_TRUE(openSubmenu(0)) << "no submenu of locations";
    saveScreenshot(QStringLiteral("submenus"), QStringLiteral("locations"));
    press(XK_Down);
    press(XK_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return nm({QStringLiteral("active")}) == QStringLiteral("b\n"); }, 15000))
        << qPrintable(nm({QStringLiteral("active")}));
    EXPECT_TRUE(waitForPopups(0));

    // A location added meanwhile shows at the next opening: A, b, B2, c.
    nm({QStringLiteral("add"), QStringLiteral("B2")});
    ASSERT_TRUE(openSubmenu(0));
    saveScreenshot(QStringLiteral("submenus"), QStringLiteral("locations-b-current"));
    press(XK_Down);
    press(XK_Down);
    press(XK_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return nm({QStringLiteral("active")}).contains(QLatin1String("B2\n")); }, 15000))
        << qPrintable(nm({QStringLiteral("active")}));
    EXPECT_TRUE(waitForPopups(0));

    // Recent documents by name: A.txt, b.txt. The second one opens with the default application.
    ASSERT_TRUE(openSubmenu(1)) << "no submenu of recent documents";
    saveScreenshot(QStringLiteral("submenus"), QStringLiteral("documents"));
    press(XK_Down);
    press(XK_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return opened() == QStringList {b}; }, 15000)) << qPrintable(opened().join(','));
    EXPECT_TRUE(waitForPopups(0));

    // The list changes between openings: the new first one opens.
    const QString c = m_temp.writeFile(QStringLiteral("docs/0.txt"), "0\n");
    writeRecentDocuments(m_temp, {b, a, c});
    ASSERT_TRUE(openSubmenu(1));
    press(XK_Return);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return opened() == (QStringList {b, c});
        },
        15000))
        << qPrintable(opened().join(','));
}
