// The engine's USB manager over the HID test double: modifier keys of the first keyboard, the
// key banks' virtual cookies kept per device, devices that cannot be opened counted missing.
#include "../hid/HidFixtures.h"

#include <NotificationCenter.h>
#include <QVUSBManager.h>
#include <testing/FakeHidSystem.h>

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace qova;
using namespace qova::hid;
using namespace qova::test;

namespace {

class USBManager : public ::testing::Test
{
protected:
    void SetUp() override
    {
        add(0, 0x04d9, 0x1603, "Keyboard", "boot-keyboard");
        add(1, 1523, 774, "Bank A", "key-bank-1523");
        add(2, 1523, 777, "Bank B", "key-bank-1523");
        add(3, 0x1234, 0x0001, "Locked Pad", "vendor-keypad");
        m_system->refuseOpen("hidraw3", "cannot open hidraw3: Permission denied");
        m_center.addObserver(
            QLatin1String(QVUSBManager::kEventNotification), [this](const QString &, const QVariantMap &info) {
                const QVariantMap event = info.value("DeviceEvent").toMap();
                m_events.append({event.value("usbelementproductid").toInt(), event.value("usbelementcookie").toInt(),
                    event.value("usbmodifiers").toInt(), info.value("EventValue").toInt()});
            });
        m_manager = std::make_unique<QVUSBManager>(m_system, &m_center);
    }
    void add(int n, int vendor, int product, const QString &name, const char *fixture)
    {
        m_system->addDevice(
            {vendor, product, name, descriptorFixture(QLatin1String(fixture)), QStringLiteral("hidraw%1").arg(n)});
    }
    static QVariantMap element(int vendor, int product, int cookie)
    {
        return {{"usbelementvendorid", vendor}, {"usbelementproductid", product}, {"usbelementcookie", cookie},
            {"usbmodifiers", 0}};
    }

    std::shared_ptr<FakeHidSystem> m_system = std::make_shared<FakeHidSystem>();
    NotificationCenter m_center;
    std::unique_ptr<QVUSBManager> m_manager;
    // product, cookie, modifiers, value
    QList<std::tuple<int, int, int, int>> m_events;
};

TEST_F(USBManager, ModifierKeysOfTheKeyboardBothSidesCounted)
{
    EXPECT_TRUE(m_system->isOpen("hidraw0"));
    m_system->sendReport("hidraw0", bytes({0x22, 0, 0, 0, 0, 0, 0, 0})); // left and right shift
    EXPECT_EQ(m_manager->modifierState(), 0x20000);
    m_system->sendReport("hidraw0", bytes({0x20, 0, 0, 0, 0, 0, 0, 0})); // left let go
    EXPECT_EQ(m_manager->modifierState(), 0x20000);
    // Control pressed and Shift let go in one report: both count.
    m_system->sendReport("hidraw0", bytes({0x01, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(m_manager->modifierState(), 0x40000);
    m_system->sendReport("hidraw0", bytes({0x48, 0, 0, 0, 0, 0, 0, 0})); // right command, left option
    EXPECT_EQ(m_manager->modifierState(), 0x100000 | 0x80000);
    // The keyboard goes away: nothing stays held.
    m_system->unplug("hidraw0");
    EXPECT_EQ(m_manager->modifierState(), 0);
    EXPECT_TRUE(m_events.isEmpty()) << "the keyboard is not queued for launchers";
}

TEST_F(USBManager, KeyBanksKeepTheirOwnLastVirtualCookie)
{
    m_manager->startWaitEventOfDevice(element(1523, 774, 12), "Bank A");
    m_manager->startWaitEventOfDevice(element(1523, 777, 8), "Bank B");
    m_system->sendReport("hidraw1", bytes({0x10, 0, 0, 0})); // A: key 4 of byte 1
    m_system->sendReport("hidraw2", bytes({0x03, 0, 0, 0})); // B: highest bit 1
    m_system->sendReport("hidraw1", bytes({0, 0, 0, 0}));
    m_system->sendReport("hidraw2", bytes({0, 0, 0, 0}));
    const QList<std::tuple<int, int, int, int>> expected {
        {774, 12, 0, 0x10}, {777, 9, 0, 3}, {774, 12, 0, 0}, {777, 9, 0, 0}};
    EXPECT_EQ(m_events, expected);
}

TEST_F(USBManager, MissingAndUnopenableDevicesListedOnce)
{
    m_manager->startWaitEventOfDevice(element(0x0426, 0x3011, 1), "Foot Pedal");
    m_manager->startWaitEventOfDevice(element(0x0426, 0x3011, 1), "Foot Pedal");
    m_manager->startWaitEventOfDevice(element(0x1234, 0x0001, 102), "Locked Pad");
    const QVariantList missing = m_manager->QVUMissingDevices();
    ASSERT_EQ(missing.size(), 2);
    EXPECT_EQ(missing.at(0).toMap().value("deviceName").toString(), "Foot Pedal");
    EXPECT_EQ(missing.at(1).toMap().value("usbelementcookie").toInt(), 102);
    EXPECT_FALSE(m_manager->isQueued(0x1234, 0x0001));

    // Two launchers on one device queue it once; emptying one stops it for both.
    m_manager->startWaitEventOfDevice(element(1523, 774, 12), "Bank A");
    m_manager->startWaitEventOfDevice(element(1523, 774, 13), "Bank A");
    EXPECT_TRUE(m_manager->isQueued(1523, 774));
    m_manager->stopWaitEventOfDevice(element(1523, 774, 12));
    EXPECT_FALSE(m_manager->isQueued(1523, 774));
    // The keyboard stays queued for its modifiers when a launcher on it goes.
    m_manager->startWaitEventOfDevice(element(0x04d9, 0x1603, 12), "Keyboard");
    m_manager->stopWaitEventOfDevice(element(0x04d9, 0x1603, 12));
    EXPECT_TRUE(m_manager->isQueued(0x04d9, 0x1603));
}

// A combo device whose keyboard is its second node: the keyboard's modifiers are followed
// through the device's cookies, and its buttons reach launchers with them. Once it is gone and
// another device holds one of its nodes, it is missing rather than opened again.
TEST(USBManagerNodes, KeyboardOnASecondNodeAndADeviceReplacedAtItsNode)
{
    auto system = std::make_shared<FakeHidSystem>();
    const auto node = [](int n, const char *fixture, int interface, int product = 0x0002) {
        HidDeviceInfo info {
            0x1b1c, product, "Combo", descriptorFixture(QLatin1String(fixture)), QStringLiteral("hidraw%1").arg(n)};
        info.location = "usb-1";
        info.interfaceNumber = interface;
        return info;
    };
    system->addDevice(node(4, "boot-keyboard", 1));
    system->addDevice(node(3, "wheel-mouse", 0));
    NotificationCenter center;
    QList<std::pair<int, int>> events; // cookie, modifiers
    center.addObserver(QLatin1String(QVUSBManager::kEventNotification), [&](const QString &, const QVariantMap &info) {
        const QVariantMap event = info.value("DeviceEvent").toMap();
        events.append({event.value("usbelementcookie").toInt(), event.value("usbmodifiers").toInt()});
    });
    QVUSBManager manager(system, &center);
    ASSERT_TRUE(system->isOpen("hidraw3") && system->isOpen("hidraw4")) << "the keyboard is all the device's nodes";
    manager.startWaitEventOfDevice(
        {{"usbelementvendorid", 0x1b1c}, {"usbelementproductid", 0x0002}, {"usbelementcookie", 2}}, "Combo");
    system->sendReport("hidraw4", bytes({0x02, 0, 0, 0, 0, 0, 0, 0})); // left shift: cookie 6 + 2
    system->sendReport("hidraw3", bytes({0x02, 0, 0, 0}));
    ASSERT_EQ(events.size(), 2);
    EXPECT_EQ(events.at(0), std::make_pair(8, 0x20000)) << "the shift key itself";
    EXPECT_EQ(events.at(1), std::make_pair(2, 0x20000));

    // Unplugged; another device is given its first node before the objects are read again.
    system->unplug("hidraw3");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(system->isOpen("hidraw4")) << "one node gone closes them all";
    EXPECT_EQ(manager.modifierState(), 0);
    system->removeDevice("hidraw3");
    system->addDevice(node(3, "vendor-keypad", 0, 0x0099));
    manager.stopWaitEventOfDevice({{"usbelementvendorid", 0x1b1c}, {"usbelementproductid", 0x0002}});
    manager.startWaitEventOfDevice(
        {{"usbelementvendorid", 0x1b1c}, {"usbelementproductid", 0x0002}, {"usbelementcookie", 2}}, "Combo");
    EXPECT_FALSE(system->isOpen("hidraw3"));
    ASSERT_EQ(manager.QVUMissingDevices().size(), 1);
    EXPECT_EQ(manager.QVUMissingDevices().at(0).toMap().value("deviceName").toString(), "Combo");
}

} // namespace
