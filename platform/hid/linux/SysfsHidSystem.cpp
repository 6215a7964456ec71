/*
 * Finds hidraw devices through sysfs and reads their reports from the device nodes. devices() and
 * deviceAtNode() both go through readNode(), which takes the identity from the uevent file and the
 * raw descriptor from the file beside it. openReports() opens a node without blocking and hands
 * the file descriptor to a HidrawStream, which reads whenever its notifier fires. The stream
 * passes bytes on undecoded and ends with one gone signal on end of file or a read error.
 */
#include "SysfsHidSystem.h"

#include "HidLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qova::hid {

namespace {

constexpr qint64 kMaxDescriptorBytes = 4096;
constexpr int kReadChunk = 4096;

// A file that cannot be opened looks the same as an empty one; readNode() then finds no HID_ID and
// skips the node.
QByteArray readSmallFile(const QString &path, qint64 limit)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(limit);
}

} // namespace

SysfsHidSystem::SysfsHidSystem(QString sysfsRoot, QString devRoot)
    : m_sysfsRoot(std::move(sysfsRoot))
    , m_devRoot(std::move(devRoot))
{
}

QList<HidDeviceInfo> SysfsHidSystem::devices()
{
    QList<HidDeviceInfo> found;
    QDir classDir(m_sysfsRoot + QStringLiteral("/class/hidraw"));
    QStringList names
        = classDir.entryList({QStringLiteral("hidraw*")}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::System);
    // hidraw2 before hidraw10.
    std::sort(names.begin(), names.end(),
        [](const QString &a, const QString &b) { return a.mid(6).toInt() < b.mid(6).toInt(); });
    // This order carries over to HidDeviceList, where it decides which device comes first.
    for (const QString &name : names) {
        if (auto info = readNode(name))
            found.append(*info);
    }
    return found;
}

std::optional<HidDeviceInfo> SysfsHidSystem::deviceAtNode(const QString &node)
{
    // Our nodes are <dev>/hidrawN: the sysfs entry has the node's name.
    const QString name = QFileInfo(node).fileName();
    if (!name.startsWith(QLatin1String("hidraw")))
        return std::nullopt;
    // A node that has gone is an expected answer here, so it is not logged as skipped.
    return readNode(name, false);
}

std::optional<HidDeviceInfo> SysfsHidSystem::readNode(const QString &name, bool logSkipped) const
{
    const QString deviceDir = m_sysfsRoot + QStringLiteral("/class/hidraw/") + name + QStringLiteral("/device");
    const QByteArray uevent = readSmallFile(deviceDir + QStringLiteral("/uevent"), 16384);
    HidDeviceInfo info;
    bool haveId = false;
    QString physical, unique;
    for (const QByteArray &line : uevent.split('\n')) {
        if (line.startsWith("HID_ID=")) {
            // bus:vendor:product in hexadecimal, 0003:0000046D:0000C52B
            const QList<QByteArray> parts = line.mid(7).split(':');
            bool okVendor = false, okProduct = false;
            if (parts.size() == 3) {
                // Each field has eight digits, of which the low 16 bits are kept: 0000046D gives
                // 1133 and 0000C52B gives 50475. A field that is not hexadecimal clears its flag,
                // and the node is then skipped.
                info.vendorID = int(parts.at(1).toUInt(&okVendor, 16) & 0xFFFF);
                info.productID = int(parts.at(2).toUInt(&okProduct, 16) & 0xFFFF);
            }
            haveId = okVendor && okProduct;
        } else if (line.startsWith("HID_NAME=")) {
            info.productName = QString::fromUtf8(line.mid(9)).trimmed();
        } else if (line.startsWith("HID_PHYS=")) {
            physical = QString::fromUtf8(line.mid(9)).trimmed();
        } else if (line.startsWith("HID_UNIQ=")) {
            unique = QString::fromUtf8(line.mid(9)).trimmed();
        }
    }
    if (!haveId) {
        if (logSkipped)
            qCWarning(lcHid, "SysfsHidSystem: %s has no readable HID_ID; skipped", qPrintable(deviceDir));
        return std::nullopt;
    }
    // A USB device's interfaces are "usb-0000:00:14.0-1/input0", "usb-0000:00:14.0-1/input1"...
    const qsizetype input = physical.lastIndexOf(QLatin1String("/input"));
    // For "usb-0000:00:14.0-1/input1" the interface is 1 and the path is cut to
    // "usb-0000:00:14.0-1", which lets HidDeviceList group it with input0. Without a number after
    // "/input" the path stays whole and the interface stays -1.
    if (input >= 0) {
        bool ok = false;
        const int number = physical.mid(input + 6).toInt(&ok);
        if (ok && number >= 0) {
            info.interfaceNumber = number;
            physical.truncate(input);
        }
    }
    // With neither path nor serial number the location must stay empty, not become a lone "|".
    if (!physical.isEmpty() || !unique.isEmpty())
        info.location = physical + QLatin1Char('|') + unique;
    info.reportDescriptor = readSmallFile(deviceDir + QStringLiteral("/report_descriptor"), kMaxDescriptorBytes);
    info.node = m_devRoot + QLatin1Char('/') + name;
    return info;
}

std::unique_ptr<HidReportStream> SysfsHidSystem::openReports(const HidDeviceInfo &device, QString *error)
{
    const QByteArray path = QFile::encodeName(device.node);
    // O_NONBLOCK is what lets readAvailable() read until nothing is left; a blocking read would
    // hang the thread there.
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // Saved at once, since the calls that build the message may change errno.
        const int err = errno;
        if (error) {
            *error = QStringLiteral("cannot open %1: %2").arg(device.node, QString::fromLocal8Bit(std::strerror(err)));
            if (err == EACCES || err == EPERM)
                *error += QStringLiteral(" (the udev rule that gives the user its HID devices is not installed)");
        }
        return nullptr;
    }
    struct stat st = {};
    // A character device or socket is taken to give one report per read. Anything else, such as a
    // FIFO, is treated as a byte stream that HidDeviceQueue cuts up by report length.
    const bool packet = ::fstat(fd, &st) == 0 && (S_ISCHR(st.st_mode) || S_ISSOCK(st.st_mode));
    // The stream owns fd from here on and closes it.
    return std::make_unique<HidrawStream>(fd, device.node, packet);
}

HidrawStream::HidrawStream(int fd, QString node, bool packet)
    : m_fd(fd)
    , m_node(std::move(node))
    , m_packet(packet)
    , m_notifier(new QSocketNotifier(fd, QSocketNotifier::Read, this))
{
    connect(m_notifier, &QSocketNotifier::activated, this, &HidrawStream::readAvailable);
}

HidrawStream::~HidrawStream()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void HidrawStream::close(const QString &reason)
{
    // The notifier is switched off before its descriptor is closed, so it never watches a number
    // the system may hand out again.
    m_notifier->setEnabled(false);
    ::close(m_fd);
    m_fd = -1;
    // Emitted once the state is settled, so a receiver finds the stream already closed.
    Q_EMIT gone(reason);
}

void HidrawStream::readAvailable()
{
    char buffer[kReadChunk];
    // Everything that is there now; each read of a device node is one report.
    for (;;) {
        if (m_fd < 0)
            return;
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n > 0) {
            // Receivers run inside this loop and the next pass uses m_fd again, so they must not
            // delete the stream directly; HidDeviceQueue uses deleteLater() for this.
            Q_EMIT dataRead(QByteArray(buffer, int(n)), m_packet);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // Nothing left for now: the notifier calls again when more arrives.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        // A read of 0 bytes is end of file and sets no errno, so it gets its own text.
        close(n == 0 ? QStringLiteral("%1 was closed").arg(m_node)
                     : QStringLiteral("%1: %2").arg(m_node, QString::fromLocal8Bit(std::strerror(errno))));
        return;
    }
}

} // namespace qova::hid
