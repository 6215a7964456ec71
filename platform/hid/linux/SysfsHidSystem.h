#pragma once

#include "HidSystem.h"

#include <QSocketNotifier>

namespace qova::hid {

/// The kernel's hidraw devices: <sysfs>/class/hidraw/hidrawN/device holds the device's
/// "uevent" (HID_ID, HID_NAME, HID_PHYS, HID_UNIQ) and its "report_descriptor"; the node is
/// <dev>/hidrawN.
class SysfsHidSystem : public HidSystem
{
public:
    SysfsHidSystem(QString sysfsRoot, QString devRoot);
    QList<HidDeviceInfo> devices() override;
    std::optional<HidDeviceInfo> deviceAtNode(const QString &node) override;
    std::unique_ptr<HidReportStream> openReports(const HidDeviceInfo &device, QString *error) override;

private:
    std::optional<HidDeviceInfo> readNode(const QString &name, bool logSkipped = true) const;

    QString m_sysfsRoot;
    QString m_devRoot;
};

/// Reports read from an open device node, watched in the Qt event loop.
class HidrawStream : public HidReportStream
{
    Q_OBJECT

public:
    /// Takes fd (non-blocking); packet: each read is one report.
    HidrawStream(int fd, QString node, bool packet);
    ~HidrawStream() override;

private:
    void readAvailable();
    void close(const QString &reason);

    int m_fd;
    QString m_node;
    bool m_packet;
    QSocketNotifier *m_notifier;
};

} // namespace qova::hid
