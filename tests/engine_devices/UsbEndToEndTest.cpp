// USB launchers end to end: the engine started from (a copy of) its bundle finds a keyboard, a
// wheel mouse and a key bank in a fake sysfs tree; their device nodes are FIFOs the test writes
// real input reports into. Launchers run command shortcuts that leave marks in a file.
#include "../engine/EngineEndToEnd.h"
#include "../hid/HidFixtures.h"

#include <DistributedNotificationCenter.h>

#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace qova;
using namespace qova::test;

namespace {

constexpr int kMouseVendor = 0x046d, kMouseProduct = 0xc077;
constexpr int kBankVendor = 1523, kBankProduct = 777;
constexpr int kControl = 0x40000;

class UsbEndToEnd : public EngineEndToEnd
{
protected:
    void SetUp() override
    {
        EngineEndToEnd::SetUp();
        addDevice(0, 0x04d9, 0x1603, "Test Keyboard", "boot-keyboard");
        addDevice(1, kMouseVendor, kMouseProduct, "Test Wheel Mouse", "wheel-mouse");
        addDevice(2, kBankVendor, kBankProduct, "Test Key Bank", "key-bank-1523");
    }
    void TearDown() override
    {
        EngineEndToEnd::TearDown();
        for (int fd : m_writers) {
            if (fd >= 0)
                ::close(fd);
        }
    }

    void addDevice(
        int n, int vendor, int product, const QString &name, const char *fixture, const QString &physical = {})
    {
        ASSERT_TRUE(writeFakeHidNode(
            m_temp.path("sys"), n, vendor, product, name, descriptorFixture(QLatin1String(fixture)), physical));
        QDir().mkpath(m_temp.path("dev"));
        const QByteArray node = QFile::encodeName(m_temp.path(QStringLiteral("dev/hidraw%1").arg(n)));
        ASSERT_EQ(::mkfifo(node.constData(), 0600), 0);
        // Held open for writing all along: the device is there until the test unplugs it.
        while (m_writers.size() <= n)
            m_writers.append(-1);
        m_writers[n] = ::open(node.constData(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(m_writers[n], 0);
    }
    // The device leaves: its node closes and goes from the tree, as the kernel does.
    void removeDevice(int n)
    {
        unplug(n);
        ASSERT_TRUE(removeFakeHidNode(m_temp.path("sys"), n));
        ASSERT_EQ(::unlink(QFile::encodeName(m_temp.path(QStringLiteral("dev/hidraw%1").arg(n))).constData()), 0);
    }
    void send(int n, const QByteArray &report)
    {
        ASSERT_EQ(::write(m_writers.at(n), report.constData(), report.size()), report.size());
    }
    void unplug(int n)
    {
        if (m_writers.at(n) >= 0)
            ::close(m_writers.at(n));
        m_writers[n] = -1;
    }

    QVariantMap command(const QString &mark) const
    {
        return EngineObjects::command(EngineObjects::markCommand(mark, m_marks));
    }
    // A USB launcher with one shortcut leaving mark.
    void trigger(EngineObjects &objects, quint32 id, const QString &mark, int vendor, int product, int cookie, int type,
        const QVariantMap &usbParams, int modifiers = 0, const QString &name = "Test device")
    {
        objects.launcher(5,
            {{"launcherusbvendorid", vendor}, {"launcherusbproductid", product}, {"launcherusbproductname", name},
                {"launcherusbtype", type}, {"launcherusbcookie", cookie}, {"launcherusbmodifiers", modifiers},
                {"launcherusbparamsdict", usbParams}},
            id);
        objects.shortcut(mark, {command(mark)}, {{id, true}}, {0}, id, 10.0);
    }
    void start()
    {
        EngineEndToEnd::startEngine(
            {{"QOVA_HID_SYSFS_ROOT", m_temp.path("sys")}, {"QOVA_HID_DEV_ROOT", m_temp.path("dev")}});
    }
    bool waitForMarks(const QStringList &expected, int timeoutMs = 10000) const
    {
        return QTest::qWaitFor([&] { return marks() == expected; }, timeoutMs);
    }
    int count(const QString &mark) const { return int(marks().count(mark)); }

    QList<int> m_writers;
};

QByteArray mouse(int buttons, int wheel = 0)
{
    return bytes({buttons, 0, 0, wheel & 0xFF});
}

QByteArray keyboard(int modifiers)
{
    return bytes({modifiers, 0, 0, 0, 0, 0, 0, 0});
}

TEST_F(UsbEndToEnd, ButtonsWheelModifiersKeyBankAndMissingDevices)
{
    EngineObjects objects;
    const QVariantMap onPress {{"launcherusbbuttonrelease", false}, {"launcherusbbuttonrepeat", false}};
    const QVariantMap onRelease {{"launcherusbbuttonrelease", true}, {"launcherusbbuttonrepeat", false}};
    trigger(objects, 1, "press", kMouseVendor, kMouseProduct, 1, 0, onPress);
    trigger(objects, 2, "release", kMouseVendor, kMouseProduct, 2, 0, onRelease);
    trigger(objects, 3, "repeat", kMouseVendor, kMouseProduct, 3, 0,
        {{"launcherusbbuttonrelease", false}, {"launcherusbbuttonrepeat", true},
            {"launcherusbbuttonrepeatdelay", 0.3}});
    trigger(objects, 4, "wheel", kMouseVendor, kMouseProduct, 6, 1, {{"launcherusbwheelincrement", 2}});
    trigger(objects, 5, "ctrl-press", kMouseVendor, kMouseProduct, 1, 0, onPress, kControl);
    // The key bank's first byte reports 0x10: its fifth key, cookie 1 * 8 + 4.
    trigger(objects, 6, "bank-press", kBankVendor, kBankProduct, 12, 0, onPress);
    trigger(objects, 7, "bank-release", kBankVendor, kBankProduct, 12, 0, onRelease);
    trigger(objects, 8, "pedal", 0x0426, 0x3011, 1, 0, onPress, 0, "Foot Pedal");
    writeObjects(objects);
    start();
    ASSERT_FALSE(HasFatalFailure());

    // The absent pedal is listed among the missing devices.
    EXPECT_TRUE(m_engine->output().contains("misisng: \"Foot Pedal\"")) << qPrintable(m_engine->output());

    // A press fires the press launcher, not the release one; the release fires the release one.
    send(1, mouse(0b001));
    ASSERT_TRUE(waitForMarks({"press"})) << qPrintable(marks().join(','));
    send(1, mouse(0b000));
    send(1, mouse(0b010));
    send(1, mouse(0b000));
    ASSERT_TRUE(waitForMarks({"press", "release"})) << qPrintable(marks().join(','));

    // With the keyboard's left Control held only the Control launcher fires; released, the
    // plain one again.
    send(0, keyboard(0x01));
    send(1, mouse(0b001));
    send(1, mouse(0b000));
    ASSERT_TRUE(waitForMarks({"press", "release", "ctrl-press"})) << qPrintable(marks().join(','));
    send(0, keyboard(0x00));
    send(1, mouse(0b001));
    send(1, mouse(0b000));
    ASSERT_TRUE(waitForMarks({"press", "release", "ctrl-press", "press"})) << qPrintable(marks().join(','));

    // The wheel fires every two steps up. The next steps wait until the first run has ended (a
    // shortcut fired while it runs is stopped instead), so movement left over may have been
    // forgotten after the pause: two more steps fire again either way.
    send(1, mouse(0, 1));
    send(1, mouse(0, 1));
    send(1, mouse(0, 1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return count("wheel") == 1; }, 10000)) << qPrintable(marks().join(','));
    ASSERT_TRUE(m_engine->waitForOutput("QVShortcut run 'wheel' ends", 10000));
    send(1, mouse(0, 1));
    send(1, mouse(0, 1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return count("wheel") == 2; }, 10000)) << qPrintable(marks().join(','));
    QTest::qWait(500);
    EXPECT_EQ(count("wheel"), 2) << qPrintable(marks().join(','));

    // The key bank's bit mask: one press, then its release.
    send(2, bytes({0x10, 0, 0, 0}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return count("bank-press") == 1; }, 10000));
    send(2, bytes({0, 0, 0, 0}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return count("bank-release") == 1; }, 10000));
    EXPECT_EQ(count("bank-press"), 1);

    // Held, the repeat button runs again and again; released, it stops. A press and its
    // release in one write still stop it.
    send(1, mouse(0b100));
    ASSERT_TRUE(QTest::qWaitFor([&] { return count("repeat") >= 3; }, 10000)) << qPrintable(marks().join(','));
    // The runs under way when the repeat stopped have ended and left their marks: what comes
    // later is a run started after it.
    const auto repeatRunsSettled = [&] {
        const QString output = m_engine->output();
        const qsizetype ends = output.count("QVShortcut run 'repeat' ends");
        return output.count("QVShortcut run 'repeat' starts") == ends && count("repeat") == ends;
    };
    const QRegularExpression releasedRepeat(QStringLiteral("cookie 3 modifiers [0-9a-f]+ value 0"));
    const qsizetype releases = m_engine->output().count(releasedRepeat);
    send(1, mouse(0b100) + mouse(0b000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_engine->output().count(releasedRepeat) > releases; }, 10000))
        << qPrintable(m_engine->output().right(3000));
    (void)QTest::qWaitFor(repeatRunsSettled, 10000);
    const int afterRelease = count("repeat");
    QTest::qWait(1500);
    EXPECT_EQ(count("repeat"), afterRelease) << "still repeating after the release";

    // Unplugged while held: the node is closed and the repeat stops.
    send(1, mouse(0b100));
    ASSERT_TRUE(QTest::qWaitFor([&] { return count("repeat") >= afterRelease + 2; }, 10000));
    unplug(1);
    ASSERT_TRUE(m_engine->waitForOutput("is gone", 10000));
    (void)QTest::qWaitFor(repeatRunsSettled, 10000);
    const int afterUnplug = count("repeat");
    QTest::qWait(1500);
    EXPECT_EQ(count("repeat"), afterUnplug) << "still repeating after the device went away";
    EXPECT_TRUE(m_engine->isRunning());

    // The queues end cleanly with the engine.
    m_engine->process().terminate();
    ASSERT_TRUE(m_engine->waitForExit(15000));
    EXPECT_EQ(m_engine->exitCode(), 0);
}

// A device that went away is not reopened through the node the next device was given, and a
// device with several nodes fires the launchers of every node's buttons.
TEST_F(UsbEndToEnd, UnpluggedDeviceStaysMissingAndEveryNodeOfADeviceFires)
{
    // The three interfaces of one device: a mouse, a keyboard, a mouse, their nodes out of
    // interface order. The device's cookies: 1-6 the first mouse, 7-115 the keyboard (its A key
    // 18), 116-121 the second mouse (its middle button 117).
    constexpr int kComboVendor = 0x1b1c, kComboProduct = 0x1b2e;
    const QString port = QStringLiteral("usb-0000:00:14.0-3/input%1");
    addDevice(5, kComboVendor, kComboProduct, "Test Combo", "wheel-mouse", port.arg(2));
    addDevice(3, kComboVendor, kComboProduct, "Test Combo", "wheel-mouse", port.arg(0));
    addDevice(4, kComboVendor, kComboProduct, "Test Combo", "boot-keyboard", port.arg(1));
    ASSERT_FALSE(HasFatalFailure());

    EngineObjects objects;
    const QVariantMap onPress {{"launcherusbbuttonrelease", false}, {"launcherusbbuttonrepeat", false}};
    trigger(objects, 1, "mouse", kMouseVendor, kMouseProduct, 1, 0, onPress, 0, "Test Wheel Mouse");
    trigger(objects, 2, "node0", kComboVendor, kComboProduct, 1, 0, onPress, 0, "Test Combo");
    trigger(objects, 3, "node1", kComboVendor, kComboProduct, 18, 0, onPress, 0, "Test Combo");
    trigger(objects, 4, "node2", kComboVendor, kComboProduct, 117, 0, onPress, 0, "Test Combo");
    writeObjects(objects);
    start();
    ASSERT_FALSE(HasFatalFailure());

    send(3, mouse(0b001));
    ASSERT_TRUE(waitForMarks({"node0"})) << qPrintable(marks().join(','));
    send(4, bytes({0, 0, 0x04, 0, 0, 0, 0, 0}));
    ASSERT_TRUE(waitForMarks({"node0", "node1"})) << qPrintable(marks().join(','));
    send(5, mouse(0b010));
    ASSERT_TRUE(waitForMarks({"node0", "node1", "node2"})) << qPrintable(marks().join(','));
    send(1, mouse(0b001));
    ASSERT_TRUE(waitForMarks({"node0", "node1", "node2", "mouse"})) << qPrintable(marks().join(','));

    // The mouse is unplugged and a keyboard is given its node; the objects are read again.
    removeDevice(1);
    ASSERT_TRUE(m_engine->waitForOutput("is gone", 10000));
    addDevice(1, 0x04d9, 0x1604, "Another Keyboard", "boot-keyboard");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(DistributedNotificationCenter::defaultCenter().post(
        "QVEditorNotification", QVariantMap {{"action", "updateobjects"}}));
    ASSERT_TRUE(m_engine->waitForOutput("updateobjects: objects reloaded"));
    EXPECT_TRUE(m_engine->waitForOutput("missing USB device Test Wheel Mouse", 10000))
        << qPrintable(m_engine->output());

    // Left Control and A on that keyboard: read as the old mouse's report, its first button.
    send(1, bytes({0x01, 0, 0x04, 0, 0, 0, 0, 0}));
    send(1, bytes({0, 0, 0, 0, 0, 0, 0, 0}));
    // The combo device, queued again, still fires from every node.
    send(4, bytes({0, 0, 0, 0, 0, 0, 0, 0}));
    send(4, bytes({0, 0, 0x04, 0, 0, 0, 0, 0}));
    ASSERT_TRUE(waitForMarks({"node0", "node1", "node2", "mouse", "node1"})) << qPrintable(marks().join(','));
    send(5, mouse(0));
    send(5, mouse(0b010));
    ASSERT_TRUE(waitForMarks({"node0", "node1", "node2", "mouse", "node1", "node2"})) << qPrintable(marks().join(','));
    QTest::qWait(1000);
    EXPECT_EQ(count("mouse"), 1) << "another device's reports fired the old device's launcher";
}

// The USB keyboard's modifiers follow its own reports only: a mouse action, which lets the X
// modifiers go for its steps and gives them back after, leaves them as the keyboard holds them.
TEST_F(UsbEndToEnd, AMouseActionLeavesTheUsbKeyboardsModifiersAlone)
{
    EngineObjects objects;
    const QVariantMap onPress {{"launcherusbbuttonrelease", false}, {"launcherusbbuttonrepeat", false}};
    trigger(objects, 1, "press", kMouseVendor, kMouseProduct, 1, 0, onPress);
    trigger(objects, 2, "ctrl-press", kMouseVendor, kMouseProduct, 1, 0, onPress, kControl);
    objects.launcher(5,
        {{"launcherusbvendorid", kMouseVendor}, {"launcherusbproductid", kMouseProduct},
            {"launcherusbproductname", "Test Wheel Mouse"}, {"launcherusbtype", 0}, {"launcherusbcookie", 3},
            {"launcherusbmodifiers", kControl}, {"launcherusbparamsdict", onPress}},
        3);
    const QVariantList steps {QVariantMap {{"Type", 3}, {"XValue", 5}, {"YValue", 5}, {"Origin", 0}}};
    objects.shortcut("mouse",
        {QVariantMap {
             {"actionclass", "MouseShortcut"}, {"actiondata", QVariantMap {{"Action", 1}, {"Movements", steps}}}},
            command("mouse")},
        {{3, true}}, {0}, 3, 10.0);
    writeObjects(objects);
    start();
    ASSERT_FALSE(HasFatalFailure());

    send(0, keyboard(0x01)); // left Control held on the USB keyboard
    send(1, mouse(0b100));
    send(1, mouse(0b000));
    ASSERT_TRUE(waitForMarks({"mouse"})) << qPrintable(marks().join(',')) << qPrintable(m_engine->output());
    send(1, mouse(0b001));
    send(1, mouse(0b000));
    ASSERT_TRUE(waitForMarks({"mouse", "ctrl-press"})) << qPrintable(marks().join(','));
    send(0, keyboard(0x00));
    send(1, mouse(0b001));
    send(1, mouse(0b000));
    ASSERT_TRUE(waitForMarks({"mouse", "ctrl-press", "press"})) << qPrintable(marks().join(','));
}

} // namespace
