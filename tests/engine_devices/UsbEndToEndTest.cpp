// USB launchers end to end: the engine started from (a copy of) its bundle finds a keyboard, a
// wheel mouse and a key bank in a fake sysfs tree; their device nodes are FIFOs the test writes
// real input reports into. Launchers run command shortcuts that leave marks in a file.
#include "../engine/EngineEndToEnd.h"
#include "../hid/HidFixtures.h"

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

    void addDevice(int n, int vendor, int product, const QString &name, const char *fixture)
    {
        const QString dir = QStringLiteral("sys/class/hidraw/hidraw%1/device").arg(n);
        m_temp.writeFile(dir + "/uevent",
            QStringLiteral("HID_ID=0003:%1:%2\nHID_NAME=%3\n")
                .arg(vendor, 8, 16, QLatin1Char('0'))
                .arg(product, 8, 16, QLatin1Char('0'))
                .arg(name)
                .toUtf8());
        m_temp.writeFile(dir + "/report_descriptor", descriptorFixture(QLatin1String(fixture)));
        QDir().mkpath(m_temp.path("dev"));
        const QByteArray node = QFile::encodeName(m_temp.path(QStringLiteral("dev/hidraw%1").arg(n)));
        ASSERT_EQ(::mkfifo(node.constData(), 0600), 0);
        // Held open for writing all along: the device is there until the test unplugs it.
        m_writers.append(::open(node.constData(), O_RDWR | O_CLOEXEC));
        ASSERT_GE(m_writers.last(), 0);
    }
    void send(int n, const QByteArray &report)
    {
        ASSERT_EQ(::write(m_writers.at(n), report.constData(), report.size()), report.size());
    }
    void unplug(int n)
    {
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

    // The wheel fires every two steps up.
    send(1, mouse(0, 1));
    send(1, mouse(0, 1));
    send(1, mouse(0, 1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return count("wheel") == 1; }, 10000)) << qPrintable(marks().join(','));
    send(1, mouse(0, 1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return count("wheel") == 2; }, 10000)) << qPrintable(marks().join(','));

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
    send(1, mouse(0b100) + mouse(0b000));
    QTest::qWait(500);
    const int afterRelease = count("repeat");
    QTest::qWait(1500);
    EXPECT_EQ(count("repeat"), afterRelease) << "still repeating after the release";

    // Unplugged while held: the node is closed and the repeat stops.
    send(1, mouse(0b100));
    ASSERT_TRUE(QTest::qWaitFor([&] { return count("repeat") >= afterRelease + 2; }, 10000));
    unplug(1);
    ASSERT_TRUE(m_engine->waitForOutput("is gone", 10000));
    QTest::qWait(500);
    const int afterUnplug = count("repeat");
    QTest::qWait(1500);
    EXPECT_EQ(count("repeat"), afterUnplug) << "still repeating after the device went away";
    EXPECT_TRUE(m_engine->isRunning());

    // The queues end cleanly with the engine.
    m_engine->process().terminate();
    ASSERT_TRUE(m_engine->waitForExit(15000));
    EXPECT_EQ(m_engine->exitCode(), 0);
}

} // namespace
