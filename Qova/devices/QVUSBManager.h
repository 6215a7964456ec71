#pragma once

#include <HidDeviceList.h>

#include <QHash>
#include <QVariantList>
#include <QVariantMap>

#include <memory>

namespace qova {
class NotificationCenter;
}

/// The engine's USB devices: it queues the devices that USB launchers name and the first
/// keyboard, keeps the state of that keyboard's modifier keys, and turns the buttons, keys and
/// wheels of queued devices into "USBEventNotification" {"DeviceEvent": {"usbelementvendorid",
/// "usbelementproductid", "usbelementcookie", "usbmodifiers"}, "EventValue"} on the main thread,
/// one notification per change, in the order the device reported them. Devices that launchers
/// name but that are not connected (or cannot be opened, or whose node now holds another
/// device) are the missing devices.
///
/// When a queued device goes away, its nodes are closed and "USBDeviceGoneNotification"
/// {"usbelementvendorid", "usbelementproductid"} tells the launchers to stop repeating.
///
/// Main thread only.
class QVUSBManager
{
public:
    static constexpr const char *kEventNotification = "USBEventNotification";
    static constexpr const char *kDeviceGoneNotification = "USBDeviceGoneNotification";

    /// Devices from system; notifications on center (the default centre when null).
    explicit QVUSBManager(std::shared_ptr<qova::hid::HidSystem> system, qova::NotificationCenter *center = nullptr);
    ~QVUSBManager();
    QVUSBManager(const QVUSBManager &) = delete;
    QVUSBManager &operator=(const QVUSBManager &) = delete;

    /// The engine's manager, made on first use over the system's HID devices.
    static QVUSBManager &sharedManager();
    /// The engine's manager when one was made (never makes one).
    static QVUSBManager *existingManager();
    static void installShared(std::shared_ptr<QVUSBManager> manager);
    /// Answers the start-up's question for missing devices from the shared manager.
    static void installInEngine();

    /// Builds the device list again, empties the missing list and queues the first keyboard.
    void initDevices();
    /// {"usbelementvendorid", "usbelementproductid", "usbelementcookie", "deviceName"}, each once.
    QVariantList QVUMissingDevices() const { return m_missingDevices; }
    const qova::hid::HidDevice *deviceWithVendorID(int vendorID, int productID) const;
    const qova::hid::HidDeviceList &deviceList() const { return m_devices; }

    /// A USB launcher was made for the element (its "usbelementvendorid", "usbelementproductid",
    /// "usbelementcookie"); name is the device's product name for the missing list.
    void startWaitEventOfDevice(const QVariantMap &element, const QString &name);
    /// A USB launcher was emptied: its device is no longer queued for launchers.
    void stopWaitEventOfDevice(const QVariantMap &element);
    bool isQueued(int vendorID, int productID) const;

    // Modifier keys of the first keyboard: set and cleared by its own reports only.
    void modifierEventUsage(int usage, int value);
    /// The held modifiers as the modifier bits of a key code value.
    int modifierState() const;

private:
    struct Queued;
    Queued *queueFor(const qova::hid::HidDevice &device, QString *error);
    void elementsChanged(Queued *queued, const QList<qova::hid::HidElementChange> &changes);
    void deviceGone(int index, const QString &reason);
    void passOn(Queued *queued, const qova::hid::HidElement &element, qint32 value);

    std::shared_ptr<qova::hid::HidSystem> m_system;
    qova::NotificationCenter *m_center;
    qova::hid::HidDeviceList m_devices;
    QVariantList m_missingDevices;
    // By the device's index in the list.
    QHash<int, std::shared_ptr<Queued>> m_queued;
    int m_modifierBits = 0;
};
