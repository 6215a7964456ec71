#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

namespace qova::test {

// A report descriptor kept as hexadecimal text in tests/hid/data (lines starting with # are
// comments).
inline QByteArray descriptorFixture(const QString &name)
{
    QFile file(QStringLiteral(QOVA_HID_FIXTURES_DIR "/") + name + QStringLiteral(".hex"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray hex;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (!line.trimmed().startsWith('#'))
            hex += line;
    }
    return QByteArray::fromHex(hex.simplified().replace(' ', ""));
}

// A hidraw node in a fake sysfs tree under sysfsRoot: class/hidraw/hidrawN/device with its uevent
// and report descriptor. physical: the node's HID_PHYS ("usb-0000:00:14.0-1/input0"), none when
// empty.
inline bool writeFakeHidNode(const QString &sysfsRoot, int n, int vendor, int product, const QString &name,
    const QByteArray &descriptor, const QString &physical = {})
{
    const QString dir = sysfsRoot + QStringLiteral("/class/hidraw/hidraw%1/device").arg(n);
    if (!QDir().mkpath(dir))
        return false;
    QString uevent = QStringLiteral("DRIVER=hid-generic\nHID_ID=0003:%1:%2\nHID_NAME=%3\n")
                         .arg(vendor, 8, 16, QLatin1Char('0'))
                         .arg(product, 8, 16, QLatin1Char('0'))
                         .arg(name);
    if (!physical.isEmpty())
        uevent += QStringLiteral("HID_PHYS=%1\n").arg(physical);
    QFile ueventFile(dir + QStringLiteral("/uevent"));
    QFile descriptorFile(dir + QStringLiteral("/report_descriptor"));
    return ueventFile.open(QIODevice::WriteOnly) && ueventFile.write(uevent.toUtf8()) == uevent.toUtf8().size()
        && descriptorFile.open(QIODevice::WriteOnly) && descriptorFile.write(descriptor) == descriptor.size();
}

// The node leaves the fake sysfs tree, as the kernel removes it when its device is unplugged.
inline bool removeFakeHidNode(const QString &sysfsRoot, int n)
{
    return QDir(sysfsRoot + QStringLiteral("/class/hidraw/hidraw%1").arg(n)).removeRecursively();
}

inline QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray result;
    for (int v : values)
        result.append(char(v));
    return result;
}

} // namespace qova::test
