// The device list and queued devices through the sysfs backend: a fake sysfs tree whose device
// nodes are FIFOs the test writes real reports into.
#include "HidFixtures.h"
#include "support/TempDir.h"

#include <HidDeviceList.h>
#include <linux/SysfsHidSystem.h>

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace qova::hid;
using namespace qova::test;

namespace {

class FakeSysfs : public ::testing::Test
{
protected:
    // Adds hidrawN with its uevent and descriptor; a FIFO node unless noNode.
    void addDevice(
        int n, int vendor, int product, const QString &name, const QByteArray &descriptor, bool noNode = false)
    {
        const QString dir = QStringLiteral("sys/class/hidraw/hidraw%1/device").arg(n);
        m_temp.writeFile(dir + "/uevent",
            QStringLiteral("DRIVER=hid-generic\nHID_ID=0003:%1:%2\nHID_NAME=%3\n")
                .arg(vendor, 8, 16, QLatin1Char('0'))
                .arg(product, 8, 16, QLatin1Char('0'))
                .arg(name)
                .toUtf8());
        m_temp.writeFile(dir + "/report_descriptor", descriptor);
        QDir().mkpath(m_temp.path("dev"));
        if (!noNode) {
            ASSERT_EQ(::mkfifo(QFile::encodeName(node(n)).constData(), 0600), 0);
        }
    }
    QString node(int n) const { return m_temp.path(QStringLiteral("dev/hidraw%1").arg(n)); }
    std::shared_ptr<SysfsHidSystem> system() const
    {
        return std::make_shared<SysfsHidSystem>(m_temp.path("sys"), m_temp.path("dev"));
    }

    TempDir m_temp;
};

TEST_F(FakeSysfs, ListsDevicesAndOffersThoseWithButtonsWheelsOrOfTheKeyBankVendor)
{
    addDevice(10, 1523, 777, "P.I. Engineering XK-24", descriptorFixture("key-bank-1523"));
    addDevice(2, 0x046d, 0xc077, "Logitech USB Optical Mouse", descriptorFixture("wheel-mouse"));
    addDevice(1, 0x04d9, 0x1603, "Generic Keyboard", descriptorFixture("boot-keyboard"));
    addDevice(3, 0x1111, 0x2222, "Broken Thing", descriptorFixture("malformed-unclosed"));

    HidDeviceList list(system());
    list.rebuild();
    ASSERT_EQ(list.devices().size(), 4);
    EXPECT_EQ(list.devices().at(0).info.node, node(1)); // hidraw2 before hidraw10
    EXPECT_EQ(list.devices().at(2).info.node, node(3));
    EXPECT_EQ(list.devices().at(1).info.productName, "Logitech USB Optical Mouse");
    EXPECT_FALSE(list.devices().at(2).descriptor);
    EXPECT_TRUE(list.devices().at(2).descriptorError.contains("not closed"));

    const HidDevice *keyboard = list.firstKeyboard();
    ASSERT_NE(keyboard, nullptr);
    EXPECT_EQ(keyboard->info.vendorID, 0x04d9);
    ASSERT_NE(list.deviceWithVendorID(1523, 777), nullptr);
    EXPECT_EQ(list.deviceWithVendorID(1523, 778), nullptr);

    // The keyboard (keys only) and the broken device are not offered.
    const QVariantList offered = list.devicesArray();
    ASSERT_EQ(offered.size(), 2);
    const QVariantMap mouse = offered.at(0).toMap();
    EXPECT_EQ(mouse.value("productname").toString(), "Logitech USB Optical Mouse");
    EXPECT_EQ(mouse.value("buttoncount").toInt(), 3);
    EXPECT_EQ(mouse.value("wheelcount").toInt(), 1);
    EXPECT_EQ(offered.at(1).toMap().value("vendorID").toInt(), 1523);
    EXPECT_EQ(offered.at(1).toMap().value("buttoncount").toInt(), 0);
}

TEST_F(FakeSysfs, QueuedDeviceDeliversChangesInOrderAndNoticesItsUnplugging)
{
    addDevice(0, 0x046d, 0xc077, "Mouse", descriptorFixture("wheel-mouse"));
    HidDeviceList list(system());
    list.rebuild();
    // The test holds the writing end open so that the device is there until it lets go.
    const int writer = ::open(QFile::encodeName(node(0)).constData(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    QString error;
    auto queue = list.queueDevice(list.devices().at(0), &error);
    ASSERT_TRUE(queue) << qPrintable(error);

    QList<HidElementChange> seen;
    QObject::connect(queue.get(), &HidDeviceQueue::elementsChanged,
        [&](const QList<HidElementChange> &changes) { seen += changes; });
    QSignalSpy gone(queue.get(), &HidDeviceQueue::gone);

    // Two reports in one write, then the second half of a report split over two writes.
    const QByteArray reports = bytes({0x01, 0, 0, 1, 0x00, 0, 0, 2, 0x02, 0});
    ASSERT_EQ(::write(writer, reports.constData(), reports.size()), reports.size());
    ASSERT_TRUE(QTest::qWaitFor([&] { return seen.size() == 4; }, 10000));
    const QByteArray rest = bytes({0, 0xFF});
    ASSERT_EQ(::write(writer, rest.constData(), rest.size()), rest.size());
    ASSERT_TRUE(QTest::qWaitFor([&] { return seen.size() == 6; }, 10000));
    EXPECT_EQ(seen, (QList<HidElementChange> {{1, 1}, {6, 1}, {1, 0}, {6, 2}, {2, 1}, {6, -1}}));
    ::close(writer);
    ASSERT_TRUE(gone.wait(10000) || gone.size() == 1);
    EXPECT_FALSE(queue->isOpen());
}

TEST_F(FakeSysfs, NodeThatCannotBeOpenedIsAReasonNotACrash)
{
    addDevice(0, 0x046d, 0xc077, "Mouse", descriptorFixture("wheel-mouse"), true);
    addDevice(1, 0x1111, 0x2222, "Broken", descriptorFixture("malformed-unclosed"));
    HidDeviceList list(system());
    list.rebuild();
    QString error;
    EXPECT_FALSE(list.queueDevice(list.devices().at(0), &error));
    EXPECT_TRUE(error.contains(node(0))) << qPrintable(error);
    EXPECT_FALSE(list.queueDevice(list.devices().at(1), &error));
    EXPECT_TRUE(error.contains("refused")) << qPrintable(error);
}

} // namespace
