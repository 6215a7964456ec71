/*
 * Stands in for real HID devices: openReports() hands the caller a stream and remembers it by
 * node, and the test then drives that stream's signals.
 */
#include "FakeHidSystem.h"

namespace qova::hid {

std::unique_ptr<HidReportStream> FakeHidSystem::openReports(const HidDeviceInfo &device, QString *error)
{
    if (const QString reason = m_refused.value(device.node); !reason.isEmpty()) {
        if (error)
            *error = reason;
        return nullptr;
    }
    auto stream = std::make_unique<HidReportStream>();
    // The caller owns the stream; the QPointer kept here turns null once it is destroyed.
    m_open.insert(device.node, stream.get());
    return stream;
}

void FakeHidSystem::removeDevice(const QString &node)
{
    m_devices.removeIf([&](const HidDeviceInfo &device) { return device.node == node; });
}

bool FakeHidSystem::sendReport(const QString &node, const QByteArray &report)
{
    HidReportStream *stream = m_open.value(node);
    if (!stream)
        return false;
    Q_EMIT stream->dataRead(report, true);
    return true;
}

void FakeHidSystem::unplug(const QString &node)
{
    // Taken out before the signal, so isOpen() is already false in its handlers.
    if (HidReportStream *stream = m_open.take(node))
        Q_EMIT stream->gone(QStringLiteral("unplugged"));
}

bool FakeHidSystem::isOpen(const QString &node) const
{
    return !m_open.value(node).isNull();
}

} // namespace qova::hid
