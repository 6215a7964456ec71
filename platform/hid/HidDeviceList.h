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

/// One node of a device (one USB interface) with its parsed descriptor.
struct HidInterface
{
    HidDeviceInfo info;
    /// Empty when the descriptor could not be read or was refused (descriptorError says why).
    std::optional<HidDescriptor> descriptor;
    QString descriptorError;
    /// This node's element cookies are its descriptor's plus this.
    quint32 cookieOffset = 0;
};

/// One listed device: all the nodes of one physical device, in the order of its interfaces.
///
/// Its elements are numbered across its nodes: the first node's cookies are its descriptor's
/// (1, 2, 3...), the next node's follow on from the last of them, and so on. A device with one
/// node has exactly its descriptor's cookies.
struct HidDevice
{
    /// The first node's: vendor, product and name are the device's.
    HidDeviceInfo info;
    QList<HidInterface> interfaces;
    /// Every node's input elements with the device's cookies, by cookie.
    QList<HidElement> elements;
    /// Why the nodes whose descriptor was refused were left out.
    QString descriptorError;

    /// Whether any of its nodes has a descriptor that was not refused.
    bool isUsable() const;
    const HidElement *elementWithCookie(quint32 cookie) const;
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

    /// Queues the elements of all the device's nodes; null (error says why) when a node cannot be
    /// opened, every descriptor was refused, or a node no longer holds the device listed (its
    /// vendor, product and descriptor are read again first: a node left by a device that went
    /// away is handed to the next device plugged in).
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
