/*
 * Listens to HID devices and posts their key, button and wheel changes as notifications.
 * initDevices() lists the devices and queues the first keyboard for its modifier keys;
 * startWaitEventOfDevice() queues further devices for launchers or records them as missing. A
 * queue's changes arrive in elementsChanged(), which updates the modifier bits, filters by usage
 * page and lets passOn() post the event with the current modifiers. Queued entries are keyed by
 * their position in the device list, so they are valid only until that list is rebuilt.
 */
#include "QVUSBManager.h"

#include "QVDevicesLog.h"
#include "QVEngineHooks.h"

#include <KeyCode.h>
#include <NotificationCenter.h>

#include <QCoreApplication>
#include <QPointer>

Q_LOGGING_CATEGORY(lcQVDevices, "qova.engine.devices")

using namespace qova::hid;

namespace {

constexpr int kFirstModifierUsage = 0xE0;
constexpr int kLastModifierUsage = 0xE7;
// Bits of the modifier keys by keyboard usage minus 0xE0: left control, shift, option,
// command, then the right ones.
constexpr int kModifierArray[8] = {4, 1, 16, 64, 8, 2, 32, 128};

const QString kVendorKey = QStringLiteral("usbelementvendorid");
const QString kProductKey = QStringLiteral("usbelementproductid");
const QString kCookieKey = QStringLiteral("usbelementcookie");

std::shared_ptr<QVUSBManager> &sharedSlot()
{
    static std::shared_ptr<QVUSBManager> manager;
    return manager;
}

// Goes through sharedManager(), so asking for the missing devices creates the manager, and with it
// the device list, if there is none yet.
class QVUSBEngineHooks : public QVUSBHooks
{
public:
    QVariantList missingDevices() override { return QVUSBManager::sharedManager().QVUMissingDevices(); }
};

// Counts the shifts until the value is empty: 1 gives 0, and 0x28 gives 5. Zero also gives 0, so
// the caller has to handle it separately.
int highestBit(quint32 value)
{
    int index = 0;
    while (value >>= 1)
        ++index;
    return index;
}

} // namespace

// One opened device. A single queue can serve both purposes at once, following the modifier keys
// and feeding launchers, and the two flags tell them apart.
struct QVUSBManager::Queued
{
    int index = -1;
    int vendorID = 0;
    int productID = 0;
    bool keyBank = false;
    bool keyboard = false; // its modifier keys are followed
    bool launchers = false; // its changes go to launchers
    // The key bank's last pressed virtual cookie, whose release comes as 0.
    int lastVirtualCookie = 0;
    // The device as listed when it was queued: its elements by cookie.
    HidDevice device;
    std::unique_ptr<HidDeviceQueue> queue;

    ~Queued()
    {
        // The queue may be inside one of its own signals (a launcher stopped the device).
        if (queue) {
            // Without this, a signal sent before the deferred deletion could still call a lambda
            // that holds the destroyed entry.
            queue->disconnect();
            // With an application object the deletion is left to the event loop; without one, the
            // unique_ptr deletes the queue directly.
            if (QCoreApplication::instance())
                queue.release()->deleteLater();
        }
    }
};

QVUSBManager::QVUSBManager(std::shared_ptr<HidSystem> system, qova::NotificationCenter *center)
    : m_system(std::move(system))
    , m_center(center ? center : &qova::NotificationCenter::defaultCenter())
    , m_devices(m_system)
{
    initDevices();
}

QVUSBManager::~QVUSBManager() = default;

QVUSBManager &QVUSBManager::sharedManager()
{
    auto &manager = sharedSlot();
    if (!manager)
        manager = std::make_shared<QVUSBManager>(HidSystem::systemDefault());
    return *manager;
}

// Unlike sharedManager(), this never creates a manager and returns null when there is none.
QVUSBManager *QVUSBManager::existingManager()
{
    return sharedSlot().get();
}

void QVUSBManager::installShared(std::shared_ptr<QVUSBManager> manager)
{
    sharedSlot() = std::move(manager);
}

void QVUSBManager::installInEngine()
{
    QVEngineHooks::shared().usb = std::make_shared<QVUSBEngineHooks>();
    // The device nodes are closed while the application still has its event loop.
    qAddPostRoutine([] { installShared(nullptr); });
}

void QVUSBManager::initDevices()
{
    // Starts over completely: launchers' devices are dropped too and have to be requested again
    // through startWaitEventOfDevice().
    m_missingDevices.clear();
    // Goes before rebuild(), because the keys are positions in the old list and could name other
    // devices in the new one.
    m_queued.clear();
    m_modifierBits = 0;
    m_devices.rebuild();
    qCInfo(
        lcQVDevices, "QVUSBManager initDevices: %lld HID devices", static_cast<long long>(m_devices.devices().size()));
    const HidDevice *keyboard = m_devices.firstKeyboard();
    if (!keyboard)
        return;
    QString error;
    if (Queued *queued = queueFor(*keyboard, &error))
        queued->keyboard = true;
    else
        qCWarning(lcQVDevices, "QVUSBManager: the keyboard %s cannot be followed: %s",
            qPrintable(keyboard->info.productName), qPrintable(error));
}

const HidDevice *QVUSBManager::deviceWithVendorID(int vendorID, int productID) const
{
    return m_devices.deviceWithVendorID(vendorID, productID);
}

// An entry alone is not enough; its queue must also still be open.
bool QVUSBManager::isQueued(int vendorID, int productID) const
{
    for (const auto &queued : m_queued) {
        if (queued->vendorID == vendorID && queued->productID == productID && queued->queue && queued->queue->isOpen())
            return true;
    }
    return false;
}

QVUSBManager::Queued *QVUSBManager::queueFor(const HidDevice &device, QString *error)
{
    // The position is found by pointer distance, so device must be an element of m_devices itself,
    // never a copy.
    const int index = int(&device - m_devices.devices().constData());
    // A device already queued is reused, so a keyboard wanted by launchers as well is not opened
    // twice.
    if (auto it = m_queued.find(index); it != m_queued.end())
        return it->get();
    auto queue = m_devices.queueDevice(device, error);
    if (!queue)
        return nullptr;
    auto queued = std::make_shared<Queued>();
    queued->index = index;
    queued->vendorID = device.info.vendorID;
    queued->productID = device.info.productID;
    queued->keyBank = device.isKeyBank();
    queued->device = device;
    queued->queue = std::move(queue);
    Queued *raw = queued.get();
    // The queue is also the context object, so the connection ends with it. The raw pointer is
    // good for as long, since the entry owns the queue and disconnects it when destroyed.
    QObject::connect(raw->queue.get(), &HidDeviceQueue::elementsChanged, raw->queue.get(),
        [this, raw](const QList<HidElementChange> &changes) { elementsChanged(raw, changes); });
    QObject::connect(raw->queue.get(), &HidDeviceQueue::gone, raw->queue.get(),
        [this, index](const QString &reason) { deviceGone(index, reason); });
    m_queued.insert(index, std::move(queued));
    qCInfo(lcQVDevices, "QVUSBManager: queued %s (%04x:%04x) at %s", qPrintable(device.info.productName),
        device.info.vendorID, device.info.productID, qPrintable(raw->queue->node()));
    return raw;
}

void QVUSBManager::startWaitEventOfDevice(const QVariantMap &element, const QString &name)
{
    const int vendorID = element.value(kVendorKey).toInt();
    const int productID = element.value(kProductKey).toInt();
    const HidDevice *device = deviceWithVendorID(vendorID, productID);
    QString error;
    Queued *queued = device ? queueFor(*device, &error) : nullptr;
    if (queued) {
        queued->launchers = true;
        return;
    }
    // A device that is present but cannot be opened gets this warning and is then recorded as
    // missing like an absent one.
    if (device)
        qCWarning(lcQVDevices, "QVUSBManager: %s cannot be used: %s", qPrintable(name), qPrintable(error));
    const QVariantMap missing {
        {kVendorKey, vendorID},
        {kProductKey, productID},
        {kCookieKey, element.value(kCookieKey).toInt()},
        {QStringLiteral("deviceName"), name},
    };
    // Compares all four values, so the same device is listed again for another cookie or name, but
    // repeating a request adds nothing.
    if (m_missingDevices.contains(missing))
        return;
    m_missingDevices.append(missing);
    qCInfo(lcQVDevices, "missing USB device %s dict: %04x:%04x cookie %d", qPrintable(name), vendorID, productID,
        element.value(kCookieKey).toInt());
}

void QVUSBManager::stopWaitEventOfDevice(const QVariantMap &element)
{
    const HidDevice *device = deviceWithVendorID(element.value(kVendorKey).toInt(), element.value(kProductKey).toInt());
    if (!device)
        return;
    const int index = int(device - m_devices.devices().constData());
    auto it = m_queued.find(index);
    if (it == m_queued.end())
        return;
    (*it)->launchers = false;
    // The keyboard stays queued for its modifier keys.
    if (!(*it)->keyboard)
        m_queued.erase(it);
}

void QVUSBManager::modifierEventUsage(int usage, int value)
{
    if (usage < kFirstModifierUsage || usage > kLastModifierUsage)
        return;
    const int bit = kModifierArray[usage - kFirstModifierUsage];
    // The table gives left and right keys separate bits, so letting go of one leaves the other
    // held. Left shift, 0xE1, is entry 1 and has bit 1; right shift, 0xE5, is entry 5 and has bit
    // 2.
    if (value <= 0)
        m_modifierBits &= ~bit;
    else
        m_modifierBits |= bit;
}

int QVUSBManager::modifierState() const
{
    // Folds left and right into one flag: bits 1 and 64 together give kShift and kCommand.
    int flags = 0;
    if (m_modifierBits & (1 | 2))
        flags |= qova::KeyFlag::kShift;
    if (m_modifierBits & (4 | 8))
        flags |= qova::KeyFlag::kControl;
    if (m_modifierBits & (16 | 32))
        flags |= qova::KeyFlag::kOption;
    if (m_modifierBits & (64 | 128))
        flags |= qova::KeyFlag::kCommand;
    return flags;
}

void QVUSBManager::elementsChanged(Queued *queued, const QList<HidElementChange> &changes)
{
    // Every change of the report, in order: a release right after a press in one read must reach
    // its launcher, and so must a modifier key let go with another key.
    const std::shared_ptr<Queued> hold = m_queued.value(queued->index);
    // The shared pointer keeps the entry alive to the end of the loop, even if a launcher stops
    // the device and it leaves m_queued.
    if (!hold)
        return;
    for (const HidElementChange &change : changes) {
        const HidElement *element = queued->device.elementWithCookie(change.cookie);
        if (!element)
            continue;
        // Runs before the launcher test and before passOn(), so modifiers are followed without any
        // launcher, and the event of a shift press already carries kShift.
        if (queued->keyboard && element->usagePage == Page::kKeyboard && element->usage >= kFirstModifierUsage
            && element->usage <= kLastModifierUsage)
            modifierEventUsage(int(element->usage), change.value);
        if (!queued->launchers)
            continue;
        if (element->usagePage == Page::kButton || element->usagePage == Page::kKeyboard) {
            passOn(queued, *element, change.value);
        } else if (element->usagePage == Page::kGenericDesktop) {
            // Other generic desktop changes, such as pointer movement, are dropped without a log
            // line. A wheel value of 0 means no turn, whereas a button's 0 is its release and is
            // passed on.
            if (element->usage == Usage::kWheel && change.value != 0)
                passOn(queued, *element, change.value);
        } else if (element->usagePage < Page::kFirstVendor) {
            qCInfo(lcQVDevices, "unsupported USB Device usagePageValue type: %u vendorID: %08x productID: %08x",
                element->usagePage, queued->vendorID, queued->productID);
        } else if ((element->maximum == 1 && element->minimum == 0)
            || (queued->keyBank && element->maximum >= 1 && element->minimum == 0)) {
            // Vendor elements pass only as plain switches from 0 to 1, or on a key bank with any
            // larger maximum, where the value is a bit mask.
            passOn(queued, *element, change.value);
        } else {
            qCInfo(lcQVDevices, "typeOfElementFor USB Device vendorID: %08x productID: %08x - max %d - min %d",
                queued->vendorID, queued->productID, element->maximum, element->minimum);
        }
        // A launcher run above may have stopped the device.
        if (!m_queued.contains(queued->index) || !queued->launchers)
            return;
    }
}

void QVUSBManager::passOn(Queued *queued, const HidElement &element, qint32 value)
{
    int cookie = int(element.cookie);
    if (queued->keyBank && element.usagePage >= Page::kFirstVendor) {
        // Each byte reports eight keys as a bit mask: a press names its key by the highest bit
        // set, a release (0) is the last key pressed on this device.
        if (value != 0) {
            // Eight numbers are set aside per cookie: cookie 3 with value 4 has highest bit 2 and
            // becomes 3 * 8 + 2 = 26.
            cookie = cookie * 8 + highestBit(quint32(value));
            queued->lastVirtualCookie = cookie;
        } else {
            // The release that follows is posted as 26 with value 0, so it reaches the same
            // launcher as the press.
            cookie = queued->lastVirtualCookie;
            queued->lastVirtualCookie = 0;
        }
    }
    const QVariantMap event {
        {kVendorKey, queued->vendorID},
        {kProductKey, queued->productID},
        {kCookieKey, cookie},
        {QStringLiteral("usbmodifiers"), modifierState()},
    };
    m_center->post(QLatin1String(kEventNotification),
        {{QStringLiteral("DeviceEvent"), event}, {QStringLiteral("EventValue"), int(value)}});
}

void QVUSBManager::deviceGone(int index, const QString &reason)
{
    auto it = m_queued.find(index);
    if (it == m_queued.end())
        return;
    // Keeps the entry alive past the erase, as its IDs are still needed for the notification.
    const std::shared_ptr<Queued> queued = *it;
    qCWarning(lcQVDevices, "QVUSBManager: %04x:%04x is gone (%s); its launchers wait for the next start",
        queued->vendorID, queued->productID, qPrintable(reason));
    // The releases of keys held at this moment will never arrive, so the modifiers would otherwise
    // stay set.
    if (queued->keyboard)
        m_modifierBits = 0;
    // Erased before posting, so a listener that asks isQueued() no longer finds this entry.
    m_queued.erase(it);
    m_center->post(
        QLatin1String(kDeviceGoneNotification), {{kVendorKey, queued->vendorID}, {kProductKey, queued->productID}});
}
