/*
 * Listens to one HID device at a time and hands the first accepted control change of a report to a
 * receiver callback. The device list is read on first need or on request; startWaitEventOfDevice()
 * looks the device up there, opens a queue for it and connects that queue to deliver(). Listening
 * ends through dropQueue(), reached by a stop call, a switch to another device or the queue's gone
 * signal. The pair of vendor and product ID identifies the device throughout.
 */
#include "QVUSBManager.h"

#include "LauncherEditorLog.h"

#include <QApplication>
#include <QFileInfo>
#include <QWidget>

#include <bit>

using namespace qova::hid;

namespace {

int intValue(const QVariantMap &device, const char *key)
{
    return device.value(QLatin1String(key)).toInt();
}

} // namespace

QVUSBManager &QVUSBManager::sharedManager()
{
    static QVUSBManager manager(HidSystem::systemDefault());
    return manager;
}

QVUSBManager::QVUSBManager(std::shared_ptr<HidSystem> system, QObject *parent)
    : QObject(parent)
    , m_list(std::move(system))
{
}

QVUSBManager::~QVUSBManager() = default;

QVariantList QVUSBManager::devicesArray()
{
    if (!m_built)
        rebuildDevicesArray();
    return m_devices;
}

int QVUSBManager::unreadableDeviceCount() const
{
    // Device nodes are root's unless the udev rule gives them to the user at the seat; the
    // descriptors under /sys stay readable either way, so the list alone cannot tell.
    int count = 0;
    for (const qova::hid::HidDevice &device : m_list.devices()) {
        for (const qova::hid::HidInterface &node : device.interfaces) {
            const QFileInfo file(node.info.node);
            if (file.exists() && !file.isReadable()) {
                // One unreadable node is enough, so a device with three of them still counts once.
                ++count;
                break;
            }
        }
    }
    return count;
}

void QVUSBManager::rebuildDevicesArray()
{
    // A device being listened to keeps its queue; the list only names devices.
    m_list.rebuild();
    m_devices = m_list.devicesArray();
    m_built = true;
}

const HidDevice *QVUSBManager::deviceWithVendorID(int vendorID, int productID) const
{
    return m_list.deviceWithVendorID(vendorID, productID);
}

bool QVUSBManager::startWaitEventOfDevice(const QVariantMap &device, QWidget *window, Receiver receiver, QString *error)
{
    const int vendorID = intValue(device, "vendorID");
    const int productID = intValue(device, "productID");
    // Already listening to this device: only the window and the receiver change, and the open
    // queue stays. The m_queue test matters because dropQueue() leaves the old IDs in place.
    if (m_queue && m_vendorID == vendorID && m_productID == productID) {
        m_window = window;
        m_receiver = std::move(receiver);
        return true;
    }
    // The old queue goes before the lookup, so after a failed start no device is being listened
    // to.
    dropQueue();
    if (!m_built)
        rebuildDevicesArray();
    const HidDevice *found = m_list.deviceWithVendorID(vendorID, productID);
    if (!found) {
        if (error)
            *error = tr("The device is not connected.");
        return false;
    }
    QString reason;
    m_queue = m_list.queueDevice(*found, &reason);
    if (!m_queue) {
        qCWarning(lcLauncherEditor, "QVUSBManager startWaitEventOfDevice: %s", qPrintable(reason));
        if (error)
            *error = reason;
        return false;
    }
    m_vendorID = vendorID;
    m_productID = productID;
    m_window = window;
    m_receiver = std::move(receiver);
    connect(m_queue.get(), &HidDeviceQueue::elementsChanged, this, &QVUSBManager::deliver);
    connect(m_queue.get(), &HidDeviceQueue::gone, this, [this](const QString &why) {
        qCInfo(lcLauncherEditor, "QVUSBManager: the device went away (%s)", qPrintable(why));
        dropQueue();
    });
    return true;
}

void QVUSBManager::stopWaitEventOfDevice(const QVariantMap &device)
{
    // A stop for a device other than the current one is ignored, so a late call cannot end the
    // listening that has since begun on a different device.
    if (!m_queue || intValue(device, "vendorID") != m_vendorID || intValue(device, "productID") != m_productID)
        return;
    dropQueue();
    m_receiver = nullptr;
    m_window = nullptr;
}

void QVUSBManager::dropQueue()
{
    // Later: the queue may be the one delivering right now.
    if (m_queue) {
        // Disconnecting first keeps later changes of the old queue away from deliver(). release()
        // empties m_queue at once, so isListening() is false although the object lives on until
        // the event loop deletes it.
        m_queue->disconnect(this);
        m_queue.release()->deleteLater();
    }
}

void QVUSBManager::deliver(const QList<HidElementChange> &changes)
{
    const HidDevice *device = m_list.deviceWithVendorID(m_vendorID, m_productID);
    if (!device)
        return;
    for (const HidElementChange &change : changes) {
        const HidElement *element = device->elementWithCookie(change.cookie);
        if (!element)
            continue;
        const ElementKind kind = HidDeviceList::typeOfElementForDevice(*element, *device, true);
        // A button counts with any value, 0 included; a wheel at 0 is passed over and the search
        // goes on with the next change.
        const bool accepted = kind == ElementKind::Button || (kind == ElementKind::Wheel && change.value != 0);
        if (!accepted)
            continue;
        // The first accepted change of the report is used up even when no window takes it.
        if (m_receiver && m_window && QApplication::activeWindow() == m_window->window()) {
            // The copy keeps the callable alive if the receiver itself calls
            // stopWaitEventOfDevice(), which clears m_receiver.
            const Receiver receiver = m_receiver;
            receiver(change.value, *element, *device);
        }
        return;
    }
}

int QVUSBManager::multiKeyIndex(quint32 value)
{
    // Bit positions count from 0: value 10 (binary 1010) has a bit width of 4 and gives 3. Values
    // 0 and 1 both give 0, so the result alone does not tell no key from the first key.
    return value == 0 ? 0 : int(std::bit_width(value)) - 1;
}

bool QVUSBManager::isMultiKeyDevice(int vendorID, int productID)
{
    return vendorID == HidDeviceList::kKeyBankVendor && (productID == 774 || productID == 777);
}
