#pragma once

#include "HidSystem.h"

#include <QHash>
#include <QPointer>

namespace qova::hid {

/// HID devices for tests: the test lists devices and plays their reports and unplugging.
class FakeHidSystem : public HidSystem
{
public:
    class Stream;

    void addDevice(const HidDeviceInfo &device) { m_devices.append(device); }
    /// The device at node leaves the list (its node, when open, stays open until unplug()).
    void removeDevice(const QString &node);
    /// Opening the device with this node fails with this reason (empty: it opens).
    void refuseOpen(const QString &node, const QString &reason) { m_refused.insert(node, reason); }

    QList<HidDeviceInfo> devices() override { return m_devices; }
    std::unique_ptr<HidReportStream> openReports(const HidDeviceInfo &device, QString *error) override;

    /// Sends one report from the opened device (nothing when it is not open).
    bool sendReport(const QString &node, const QByteArray &report);
    /// The opened device goes away.
    void unplug(const QString &node);
    bool isOpen(const QString &node) const;

private:
    QList<HidDeviceInfo> m_devices;
    QHash<QString, QString> m_refused;
    QHash<QString, QPointer<HidReportStream>> m_open;
};

} // namespace qova::hid
