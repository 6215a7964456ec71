// The device list and queued devices through the sysfs backend: a fake sysfs tree whose device
// nodes are FIFOs the test writes real reports into.
#include "HidFixtures.h"
#include "support/TempDir.h"

#include <HidDeviceList.h>
#include <linux/SysfsHidSystem.h>

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace qova::hid;
using namespace qova::test;

namespace {

// Builds a small device tree in a temporary directory, with sysfs entries under "sys" and FIFOs
// under "dev", and runs the device list and its queues on it. A test adds its nodes first, then
// makes a HidDeviceList over system() and calls rebuild, because the list is checked against what
// the tree held at that moment. Tests of live input also open the writing end of a FIFO and play
// the hardware: bytes written there come back as elementsChanged signals, and closing that end
// stands for unplugging. Tests of refusal change or leave out part of the tree and read the error
// text from queueDevice.
class FakeSysfs : public ::testing::Test
{
protected:
    // Adds hidrawN with its uevent and descriptor; a FIFO node unless noNode.
    void addDevice(int n, int vendor, int product, const QString &name, const QByteArray &descriptor,
        bool noNode = false, const QString &physical = {})
    {
        // A failed ASSERT returns from this helper only, not from the test that called it, and it
        // needs a function returning void.
        ASSERT_TRUE(writeFakeHidNode(m_temp.path("sys"), n, vendor, product, name, descriptor, physical));
        QDir().mkpath(m_temp.path("dev"));
        if (!noNode) {
            // mkfifo fails if the path exists, so a test can use each number only once.
            ASSERT_EQ(::mkfifo(QFile::encodeName(node(n)).constData(), 0600), 0);
        }
    }
    QString node(int n) const { return m_temp.path(QStringLiteral("dev/hidraw%1").arg(n)); }
    std::shared_ptr<SysfsHidSystem> system() const
    {
        // Every call makes a new backend over the same two directories; the state lives in the
        // tree, not in the object.
        return std::make_shared<SysfsHidSystem>(m_temp.path("sys"), m_temp.path("dev"));
    }

    // GoogleTest makes a new fixture object for each test, so tests can reuse node numbers without
    // meeting each other's files.
    TempDir m_temp;
};

TEST_F(FakeSysfs, ListsDevicesAndOffersThoseWithButtonsWheelsOrOfTheKeyBankVendor)
{
    // The nodes are added out of order so that the list's order cannot come from creation. The ids
    // here are decimal, and the uevent gets them in hexadecimal: 1523 and 777 become 000005f3 and
    // 00000309.
    addDevice(10, 1523, 777, "P.I. Engineering XK-24", descriptorFixture("key-bank-1523"));
    addDevice(2, 0x046d, 0xc077, "Logitech USB Optical Mouse", descriptorFixture("wheel-mouse"));
    addDevice(1, 0x04d9, 0x1603, "Generic Keyboard", descriptorFixture("boot-keyboard"));
    addDevice(3, 0x1111, 0x2222, "Broken Thing", descriptorFixture("malformed-unclosed"));

    HidDeviceList list(system());
    list.rebuild();
    ASSERT_EQ(list.devices().size(), 4);
    EXPECT_EQ(list.devices().at(0).info.node, node(1)); // hidraw2 before hidraw10
    // By number the order is 1, 2, 3, 10. Sorted as text it would be 1, 10, 2, 3, which would put
    // hidraw2 at this index.
    EXPECT_EQ(list.devices().at(2).info.node, node(3));
    EXPECT_EQ(list.devices().at(1).info.productName, "Logitech USB Optical Mouse");
    // A device with a malformed descriptor stays in the list with its error, which is why the size
    // above is 4 and not 3.
    EXPECT_FALSE(list.devices().at(2).isUsable());
    EXPECT_TRUE(list.devices().at(2).descriptorError.contains("not closed"));

    const HidDevice *keyboard = list.firstKeyboard();
    ASSERT_NE(keyboard, nullptr);
    EXPECT_EQ(keyboard->info.vendorID, 0x04d9);
    ASSERT_NE(list.deviceWithVendorID(1523, 777), nullptr);
    // The vendor matches but the product does not: both numbers count.
    EXPECT_EQ(list.deviceWithVendorID(1523, 778), nullptr);

    // The keyboard (keys only) and the broken device are not offered.
    const QVariantList offered = list.devicesArray();
    ASSERT_EQ(offered.size(), 2);
    const QVariantMap mouse = offered.at(0).toMap();
    EXPECT_EQ(mouse.value("productname").toString(), "Logitech USB Optical Mouse");
    EXPECT_EQ(mouse.value("buttoncount").toInt(), 3);
    EXPECT_EQ(mouse.value("wheelcount").toInt(), 1);
    EXPECT_EQ(offered.at(1).toMap().value("vendorID").toInt(), 1523);
    // With no buttons at all, the key bank is offered for its vendor number, while the mouse
    // before it is offered for its controls.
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
    // Changes are appended across signals, so the checks do not depend on how many arrive in one
    // batch.
    QObject::connect(queue.get(), &HidDeviceQueue::elementsChanged,
        [&](const QList<HidElementChange> &changes) { seen += changes; });
    // The spy has to exist before the writer closes, or it would miss the signal.
    QSignalSpy gone(queue.get(), &HidDeviceQueue::gone);

    // Two reports in one write, then the second half of a report split over two writes.
    const QByteArray reports = bytes({0x01, 0, 0, 1, 0x00, 0, 0, 2, 0x02, 0});
    ASSERT_EQ(::write(writer, reports.constData(), reports.size()), reports.size());
    // Waiting runs the event loop. Exactly four changes are due from the two whole reports; the
    // two spare bytes must be kept and not reported yet.
    ASSERT_TRUE(QTest::qWaitFor([&] { return seen.size() == 4; }, 10000));
    // These complete 02 0 0 FF: button 2 goes down, and the wheel byte FF is read as signed,
    // giving -1.
    const QByteArray rest = bytes({0, 0xFF});
    ASSERT_EQ(::write(writer, rest.constData(), rest.size()), rest.size());
    ASSERT_TRUE(QTest::qWaitFor([&] { return seen.size() == 6; }, 10000));
    EXPECT_EQ(seen, (QList<HidElementChange> {{1, 1}, {6, 1}, {1, 0}, {6, 2}, {2, 1}, {6, -1}}));
    ::close(writer);
    // wait() notices only signals that arrive during the call, so the count covers one that came
    // earlier.
    ASSERT_TRUE(gone.wait(10000) || gone.size() == 1);
    EXPECT_FALSE(queue->isOpen());
}

TEST_F(FakeSysfs, NodeThatCannotBeOpenedIsAReasonNotACrash)
{
    // The device is in sysfs and so gets listed, but nothing exists at its path under dev.
    addDevice(0, 0x046d, 0xc077, "Mouse", descriptorFixture("wheel-mouse"), true);
    addDevice(1, 0x1111, 0x2222, "Broken", descriptorFixture("malformed-unclosed"));
    HidDeviceList list(system());
    list.rebuild();
    QString error;
    EXPECT_FALSE(list.queueDevice(list.devices().at(0), &error));
    EXPECT_TRUE(error.contains(node(0))) << qPrintable(error);
    // This device does have a FIFO, so the refusal comes from its descriptor and not from a
    // missing node.
    EXPECT_FALSE(list.queueDevice(list.devices().at(1), &error));
    EXPECT_TRUE(error.contains("refused")) << qPrintable(error);
}

TEST_F(FakeSysfs, NodeOpenedOnlyWhileItHoldsTheListedDevice)
{
    const QByteArray mouse = descriptorFixture("wheel-mouse");
    struct Case
    {
        const char *name;
        // What happens to hidraw1 between listing and opening.
        std::function<bool(const QString &sys)> change;
        // A piece of text that the error must contain.
        const char *refusal; // null: opened
    };
    const std::vector<Case> cases = {
        {"still there", [](const QString &) { return true; }, nullptr},
        {"unplugged", [](const QString &sys) { return removeFakeHidNode(sys, 1); }, "is gone"},
        {"another device given the node",
            [](const QString &sys) {
                return removeFakeHidNode(sys, 1)
                    && writeFakeHidNode(sys, 1, 0x04d9, 0x1603, "Keyboard", descriptorFixture("boot-keyboard"));
            },
            "now holds another device"},
        {"same ids, another descriptor",
            [](const QString &sys) {
                // The files are overwritten in place with the same ids and name, so only comparing
                // descriptors can tell the difference.
                return writeFakeHidNode(sys, 1, 0x046d, 0xc077, "Mouse", descriptorFixture("vendor-keypad"));
            },
            "now holds another device"},
        {"plugged in again at the same node",
            [&](const QString &sys) {
                // The entry is removed and made anew with equal contents, which counts as the same
                // device.
                return removeFakeHidNode(sys, 1) && writeFakeHidNode(sys, 1, 0x046d, 0xc077, "Mouse", mouse);
            },
            nullptr},
    };
    int n = 0;
    for (const Case &c : cases) {
        const QString sys = m_temp.path(QStringLiteral("case%1/sys").arg(n));
        // n goes up only here, so both paths of a case share one number: case0/sys with case0/dev,
        // then case1.
        const QString dev = m_temp.path(QStringLiteral("case%1/dev").arg(n++));
        ASSERT_TRUE(writeFakeHidNode(sys, 1, 0x046d, 0xc077, "Mouse", mouse));
        ASSERT_TRUE(QDir().mkpath(dev));
        // The FIFO stays in place in every case, so a refusal has to come from looking at sysfs
        // again, not from a failed open.
        ASSERT_EQ(::mkfifo(QFile::encodeName(dev + "/hidraw1").constData(), 0600), 0);
        HidDeviceList list(std::make_shared<SysfsHidSystem>(sys, dev));
        list.rebuild();
        ASSERT_EQ(list.devices().size(), 1);
        // The change comes after rebuild, so the list still describes the old device when
        // queueDevice is called.
        ASSERT_TRUE(c.change(sys)) << c.name;
        QString error;
        const auto queue = list.queueDevice(list.devices().at(0), &error);
        if (!c.refusal) {
            EXPECT_TRUE(queue && queue->isOpen()) << c.name << ": " << qPrintable(error);
            continue;
        }
        EXPECT_FALSE(queue) << c.name;
        EXPECT_TRUE(error.contains(QLatin1String(c.refusal))) << c.name << ": " << qPrintable(error);
    }
}

TEST_F(FakeSysfs, NodesOfOneDeviceAreOneDeviceWithCookiesNumberedAcrossThem)
{
    // One device's three interfaces, their nodes numbered out of interface order, and a second
    // unit of the same product on another port.
    const QString port3 = QStringLiteral("usb-0000:00:14.0-3/input%1");
    // The text before the slash is shared by the three nodes, and the input number sets their
    // order: hidraw4, hidraw5, hidraw3.
    addDevice(3, 0x1b1c, 0x1b2e, "Combo", descriptorFixture("wheel-mouse"), false, port3.arg(2));
    addDevice(4, 0x1b1c, 0x1b2e, "Combo", descriptorFixture("wheel-mouse"), false, port3.arg(0));
    addDevice(5, 0x1b1c, 0x1b2e, "Combo", descriptorFixture("boot-keyboard"), false, port3.arg(1));
    // Ids and name equal those of the others; only the port sets this unit apart.
    addDevice(6, 0x1b1c, 0x1b2e, "Combo", descriptorFixture("wheel-mouse"), false, "usb-0000:00:14.0-4/input0");

    HidDeviceList list(system());
    list.rebuild();
    ASSERT_EQ(list.devices().size(), 2);
    const HidDevice &combo = list.devices().at(0);
    ASSERT_EQ(combo.interfaces.size(), 3);
    // The device takes its own node from input0, not from the lowest node number, which is
    // hidraw3.
    EXPECT_EQ(combo.info.node, node(4));
    EXPECT_EQ(combo.interfaces.at(1).info.node, node(5));
    EXPECT_EQ(combo.interfaces.at(2).info.node, node(3));
    // 6 mouse elements, 109 keyboard elements, 6 mouse elements.
    ASSERT_EQ(combo.elements.size(), 121);
    // Cookies run on from one interface to the next: 1 to 6, 7 to 115, 116 to 121. Button 2 of the
    // last interface is therefore 115 + 2 = 117, and its wheel 115 + 6 = 121.
    const std::vector<std::tuple<quint32, quint32, quint32>> cookies
        = {{1, Page::kButton, 1}, {6, Page::kGenericDesktop, Usage::kWheel}, {7, Page::kKeyboard, 0xE0},
            {18, Page::kKeyboard, 4}, {117, Page::kButton, 2}, {121, Page::kGenericDesktop, Usage::kWheel}};
    for (const auto &[cookie, page, usage] : cookies) {
        const HidElement *element = combo.elementWithCookie(cookie);
        ASSERT_NE(element, nullptr) << cookie;
        EXPECT_EQ(element->cookie, cookie);
        EXPECT_EQ(element->usagePage, page) << cookie;
        EXPECT_EQ(element->usage, usage) << cookie;
    }
    EXPECT_EQ(combo.elementWithCookie(122), nullptr);
    // Counts are sums over the interfaces, 3 + 3 buttons and 1 + 1 wheels, while a single keyboard
    // interface makes the whole device a keyboard.
    EXPECT_EQ(combo.buttonCount(), 6);
    EXPECT_EQ(combo.wheelCount(), 2);
    EXPECT_TRUE(combo.isKeyboard());
    EXPECT_EQ(list.devices().at(1).interfaces.size(), 1);
    EXPECT_EQ(list.devices().at(1).elements.size(), 6);

    // Reports from every node arrive with the device's cookies.
    std::map<int, int> writers;
    // All three writing ends are opened before the queue, since losing any one node ends the whole
    // device.
    for (int n : {3, 4, 5}) {
        writers[n] = ::open(QFile::encodeName(node(n)).constData(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(writers[n], 0);
    }
    QString error;
    auto queue = list.queueDevice(combo, &error);
    ASSERT_TRUE(queue) << qPrintable(error);
    QList<HidElementChange> seen;
    QObject::connect(queue.get(), &HidDeviceQueue::elementsChanged,
        [&](const QList<HidElementChange> &changes) { seen += changes; });
    QSignalSpy gone(queue.get(), &HidDeviceQueue::gone);
    auto send = [&](int n, const QByteArray &report) {
        ASSERT_EQ(::write(writers[n], report.constData(), report.size()), report.size());
    };
    // Each report is waited for before the next is sent: separate FIFOs have no order between
    // them, so the sequence in seen would otherwise be left to chance.
    send(4, bytes({0x01, 0, 0, 0}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return seen.size() == 1; }, 10000));
    // In a boot keyboard report the pressed keys start at the third byte; usage 4 there is cookie
    // 18.
    send(5, bytes({0, 0, 0x04, 0, 0, 0, 0, 0}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return seen.size() == 2; }, 10000));
    send(3, bytes({0x02, 0, 0, 0}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return seen.size() == 3; }, 10000));
    EXPECT_EQ(seen, (QList<HidElementChange> {{1, 1}, {18, 1}, {117, 1}}));

    // One node going is the device going: every node is closed.
    ::close(writers[5]);
    ASSERT_TRUE(gone.wait(10000) || gone.size() == 1);
    // Nodes 3 and 4 still have their writers here, so their closing follows from the loss of node
    // 5 alone.
    EXPECT_FALSE(queue->isOpen());
    // Node 5 is left out because its descriptor is already closed, and the number could by now
    // belong to another file.
    for (int n : {3, 4})
        ::close(writers[n]);
}

} // namespace
