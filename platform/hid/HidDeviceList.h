#pragma once

#include "HidDescriptor.h"
#include "HidDeviceQueue.h"
#include "HidSystem.h"

#include <QVariantList>

#include <memory>
#include <optional>

namespace qova::hid {

/// What an element is good for as a trigger.
enum class ElementKind { Unsupported = -1, Button = 0, Wheel = 1 };

/// One listed device with its parsed descriptor.
struct HidDevice
{
    HidDeviceInfo info;
    /// Empty when the descriptor could not be read or was refused (descriptorError says why).
    std::optional<HidDescriptor> descriptor;
    QString descriptorError;

    int buttonCount() const;
    int wheelCount() const;
    bool isKeyboard() const;
    /// The programmable key banks of vendor 1523 whose vendor elements report a bit mask.
    bool isKeyBank() const;
};

/// The device list both programs use: built from the system's HID devices, looked up by
/// vendor and product, and the classification of elements into buttons and wheels.
class HidDeviceList
{
public:
    static constexpr int kKeyBankVendor = 1523;

    explicit HidDeviceList(std::shared_ptr<HidSystem> system);

    /// Reads the device list again.
    void rebuild();
    const QList<HidDevice> &devices() const { return m_devices; }
    /// The first device with this vendor and product, or null.
    const HidDevice *deviceWithVendorID(int vendorID, int productID) const;
    /// The first keyboard (generic desktop page, keyboard usage), or null.
    const HidDevice *firstKeyboard() const;

    /// The devices a launcher can use: those with a button or a wheel, and those of vendor
    /// 1523, as {"vendorID", "productID", "productname", "buttoncount", "wheelcount"}.
    QVariantList devicesArray() const;

    /// Queues a device's elements; null (error says why) when its node cannot be opened or its
    /// descriptor was refused.
    std::unique_ptr<HidDeviceQueue> queueDevice(const HidDevice &device, QString *error) const;

    /// What the element of device is as a trigger (the editor's view: a wheel with a value of 0
    /// is still a wheel).
    static ElementKind typeOfElementForDevice(const HidElement &element, const HidDevice &device, bool log = false);

    HidSystem &system() const { return *m_system; }

private:
    std::shared_ptr<HidSystem> m_system;
    QList<HidDevice> m_devices;
};

} // namespace qova::hid
