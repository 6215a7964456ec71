#pragma once

#include "HidDeviceList.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <memory>

/// The editor's USB devices: the HID devices a launcher can use, and the listening to one of
/// them while a launcher's window waits for the user to press a button or turn a wheel.
///
/// The list is read again each time a window asks (rebuildDevicesArray()), so a device plugged
/// in after the editor started can be chosen. Devices are found and their elements numbered by
/// the engine's own device list (platform/hid), so a cookie means the same control to both.
///
/// Main thread only: element changes arrive through the event loop.
class QVUSBManager : public QObject
{
    Q_OBJECT

public:
    /// value, element and device of the first accepted change of a report.
    using Receiver
        = std::function<void(int value, const qova::hid::HidElement &element, const qova::hid::HidDevice &device)>;

    static QVUSBManager &sharedManager();
    explicit QVUSBManager(std::shared_ptr<qova::hid::HidSystem> system, QObject *parent = nullptr);
    ~QVUSBManager() override;

    /// The devices with a button or a wheel (and the key banks), as read last;
    /// {"vendorID", "productID", "productname", "buttoncount", "wheelcount"}.
    QVariantList devicesArray();
    /// How many of the system's HID devices, as read last, have a node the user may not read.
    int unreadableDeviceCount() const;
    void rebuildDevicesArray();
    const qova::hid::HidDevice *deviceWithVendorID(int vendorID, int productID) const;

    /// Queues the device's elements; each report's first button change, or first wheel change
    /// other than 0, goes to the receiver while its window is the active one, the rest of the
    /// report is dropped. False (error says why, for the user) when the device is not connected
    /// or its node cannot be opened. One device is listened to at a time.
    bool startWaitEventOfDevice(const QVariantMap &device, QWidget *window, Receiver receiver, QString *error);
    void stopWaitEventOfDevice(const QVariantMap &device);
    bool isListening() const { return m_queue != nullptr; }

    /// The key of a multi-key element: the position of the highest bit set in its value.
    static int multiKeyIndex(quint32 value);
    /// Whether the device reports several keys as the bits of one element.
    static bool isMultiKeyDevice(int vendorID, int productID);

private:
    void deliver(const QList<qova::hid::HidElementChange> &changes);
    void dropQueue();

    qova::hid::HidDeviceList m_list;
    bool m_built = false;
    QVariantList m_devices;
    std::unique_ptr<qova::hid::HidDeviceQueue> m_queue;
    int m_vendorID = 0;
    int m_productID = 0;
    QPointer<QWidget> m_window;
    Receiver m_receiver;
};
