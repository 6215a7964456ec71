#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace qova::hid {

/// A HID device as the system lists it.
struct HidDeviceInfo
{
    int vendorID = 0;
    int productID = 0;
    QString productName;
    /// The raw report descriptor.
    QByteArray reportDescriptor;
    /// What openReports() opens (the device node), for log lines.
    QString node;
    /// Where the physical device sits (its bus path and serial number): the nodes of one device's
    /// interfaces share it. Empty when the system does not say.
    QString location;
    /// The node's interface of the physical device, -1 when not known.
    int interfaceNumber = -1;
};

/// The input reports of one opened device, delivered on the thread that opened it.
class HidReportStream : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~HidReportStream() override;

Q_SIGNALS:
    /// Bytes read from the device. packet: the bytes are exactly one report (a device node
    /// gives one report per read); otherwise a stream of whole reports back to back.
    void dataRead(const QByteArray &bytes, bool packet);
    /// The device went away (unplugged) or cannot be read any more; nothing follows.
    void gone(const QString &reason);
};

/// Where HID devices come from: the device list and opening a device's reports.
class HidSystem
{
public:
    virtual ~HidSystem();
    /// The devices connected now, in a stable order.
    virtual QList<HidDeviceInfo> devices() = 0;
    /// The device that holds node now, read again from the system (nothing when the node is gone).
    /// A node number is handed to the next device plugged in once its device went away.
    virtual std::optional<HidDeviceInfo> deviceAtNode(const QString &node);
    /// Opens the device's reports; null (error says why) when it cannot be opened, for
    /// instance for lack of permission on the device node.
    virtual std::unique_ptr<HidReportStream> openReports(const HidDeviceInfo &device, QString *error) = 0;

    /// The system's devices: the kernel's hidraw devices, found under $QOVA_HID_SYSFS_ROOT
    /// (default /sys) with their nodes under $QOVA_HID_DEV_ROOT (default /dev).
    static std::shared_ptr<HidSystem> systemDefault();
};

} // namespace qova::hid
