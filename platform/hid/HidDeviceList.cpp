/*
 * Builds the list of HID devices from the system's nodes and answers the questions asked about it.
 * rebuild() groups nodes into devices, parses each node's descriptor and renumbers the elements so
 * that one cookie names one control across the whole device. The lookups, devicesArray() and
 * typeOfElementForDevice() read that result, and queueDevice() checks a listed device against the
 * system before opening its nodes. rebuild() has to run first, since the list starts empty. The
 * cookie offset set there is handed to the queue, so live changes carry the same numbers as the
 * list.
 */
#include "HidDeviceList.h"

#include "HidLog.h"

#include <algorithm>

namespace qova::hid {

namespace {

// For these products typeOfElementForDevice() takes a vendor page element as a button whatever its
// maximum, as long as the range starts at 0.
constexpr int kKeyBankProducts[] = {774, 777};
// Not in the list above, so isKeyBank() is false for it and typeOfElementForDevice() picks out
// some of its elements by cookie instead.
constexpr int kOldKeyBankProduct = 577;

} // namespace

// One parsed node is enough: queueDevice() passes over the nodes whose descriptor was refused.
bool HidDevice::isUsable() const
{
    for (const HidInterface &interface : interfaces) {
        if (interface.descriptor)
            return true;
    }
    return false;
}

const HidElement *HidDevice::elementWithCookie(quint32 cookie) const
{
    // The cookies run 1, 2, 3... across the nodes.
    if (cookie == 0 || cookie > quint32(elements.size()))
        return nullptr;
    // Works by position, so elements must stay gapless and in cookie order, as rebuild() appends
    // them.
    return &elements.at(qsizetype(cookie) - 1);
}

// Counts the button page alone. That is narrower than typeOfElementForDevice(), which also calls
// keyboard keys and some vendor elements buttons, so the two can disagree for the same device.
int HidDevice::buttonCount() const
{
    return int(std::count_if(elements.cbegin(), elements.cend(),
        [](const HidElement &element) { return element.usagePage == Page::kButton; }));
}

int HidDevice::wheelCount() const
{
    return int(std::count_if(elements.cbegin(), elements.cend(), [](const HidElement &element) {
        return element.usagePage == Page::kGenericDesktop && element.usage == Usage::kWheel;
    }));
}

// Any node may qualify, so a mouse with a keyboard on its second interface counts as a keyboard
// too.
bool HidDevice::isKeyboard() const
{
    for (const HidInterface &interface : interfaces) {
        if (interface.descriptor && interface.descriptor->primaryUsagePage() == Page::kGenericDesktop
            && interface.descriptor->primaryUsage() == Usage::kKeyboard)
            return true;
    }
    return false;
}

bool HidDevice::isKeyBank() const
{
    if (info.vendorID != HidDeviceList::kKeyBankVendor)
        return false;
    for (int product : kKeyBankProducts) {
        if (info.productID == product)
            return true;
    }
    return false;
}

HidDeviceList::HidDeviceList(std::shared_ptr<HidSystem> system)
    : m_system(std::move(system))
{
}

// Replaces the whole list, so pointers from deviceWithVendorID(), firstKeyboard() or
// elementWithCookie() must not be kept across a call. Without a system the list is left empty.
void HidDeviceList::rebuild()
{
    m_devices.clear();
    if (!m_system)
        return;
    // The nodes of one physical device share vendor, product and location; the device takes the
    // place of its first node in the list.
    QList<QList<HidDeviceInfo>> groups;
    for (const HidDeviceInfo &info : m_system->devices()) {
        auto same = std::find_if(groups.begin(), groups.end(), [&](const QList<HidDeviceInfo> &group) {
            const HidDeviceInfo &first = group.first();
            return first.vendorID == info.vendorID && first.productID == info.productID
                && first.location == info.location;
        });
        if (same == groups.end())
            groups.append({info});
        else
            same->append(info);
    }
    for (QList<HidDeviceInfo> &nodes : groups) {
        // By interface; nodes whose interface is not known stay in the system's order.
        std::stable_sort(nodes.begin(), nodes.end(),
            [](const HidDeviceInfo &a, const HidDeviceInfo &b) { return a.interfaceNumber < b.interfaceNumber; });
        HidDevice device;
        device.info = nodes.first();
        for (const HidDeviceInfo &info : nodes) {
            HidInterface interface;
            interface.info = info;
            // The elements gathered so far give the offset. If the first node has 5 elements, the
            // second gets offset 5 and its cookies 1, 2 become 6, 7. A refused node adds no
            // elements, so the node after it starts at the same offset.
            interface.cookieOffset = quint32(device.elements.size());
            interface.descriptor = HidDescriptor::parse(info.reportDescriptor, &interface.descriptorError);
            if (interface.descriptor) {
                // Each element is copied on purpose: the descriptor keeps its own cookies, which
                // the decoder reports and the queue shifts by the same offset.
                for (HidElement element : interface.descriptor->elements()) {
                    element.cookie += interface.cookieOffset;
                    device.elements.append(element);
                }
            } else {
                qCWarning(lcHid, "HidDeviceList: %s (%04x:%04x) at %s: report descriptor refused: %s",
                    qPrintable(info.productName), info.vendorID, info.productID, qPrintable(info.node),
                    qPrintable(interface.descriptorError));
                if (!device.descriptorError.isEmpty())
                    device.descriptorError += QStringLiteral("; ");
                device.descriptorError += interface.descriptorError;
            }
            // A refused node is kept as well, so queueDevice() still checks that it holds the same
            // device.
            device.interfaces.append(std::move(interface));
        }
        m_devices.append(std::move(device));
    }
}

const HidDevice *HidDeviceList::deviceWithVendorID(int vendorID, int productID) const
{
    for (const HidDevice &device : m_devices) {
        if (device.info.vendorID == vendorID && device.info.productID == productID)
            return &device;
    }
    return nullptr;
}

const HidDevice *HidDeviceList::firstKeyboard() const
{
    for (const HidDevice &device : m_devices) {
        if (device.isKeyboard())
            return &device;
    }
    return nullptr;
}

QVariantList HidDeviceList::devicesArray() const
{
    QVariantList array;
    for (const HidDevice &device : m_devices) {
        const int buttons = device.buttonCount();
        const int wheels = device.wheelCount();
        if (device.info.vendorID == kKeyBankVendor) {
            for (const HidElement &element : device.elements)
                qCDebug(lcHid, "HidDeviceList: %s element cookie %u page %x usage %x min %d max %d",
                    qPrintable(device.info.productName), element.cookie, element.usagePage, element.usage,
                    element.minimum, element.maximum);
        }
        // A keyboard with nothing but keyboard page keys has both counts at 0 and is left out
        // here, though firstKeyboard() finds it. Devices of vendor 1523 stay in with counts of 0,
        // because their controls may lie on vendor pages that the counts ignore.
        if (buttons == 0 && wheels == 0 && device.info.vendorID != kKeyBankVendor)
            continue;
        array.append(QVariantMap {
            {QStringLiteral("vendorID"), device.info.vendorID},
            {QStringLiteral("productID"), device.info.productID},
            {QStringLiteral("productname"), device.info.productName},
            {QStringLiteral("buttoncount"), buttons},
            {QStringLiteral("wheelcount"), wheels},
        });
    }
    return array;
}

std::unique_ptr<HidDeviceQueue> HidDeviceList::queueDevice(const HidDevice &device, QString *error) const
{
    auto fail = [error](const QString &reason) {
        if (error)
            *error = reason;
        return nullptr;
    };
    if (!device.isUsable())
        return fail(QStringLiteral("report descriptor refused: %1").arg(device.descriptorError));
    // Every node is checked before the first is opened, so a stale entry fails without touching
    // the device. The descriptor is compared too, because the cookies and bit positions were
    // worked out from it.
    for (const HidInterface &interface : device.interfaces) {
        const std::optional<HidDeviceInfo> now = m_system->deviceAtNode(interface.info.node);
        if (!now)
            return fail(QStringLiteral("%1 is gone").arg(interface.info.node));
        if (now->vendorID != interface.info.vendorID || now->productID != interface.info.productID
            || now->reportDescriptor != interface.info.reportDescriptor)
            return fail(QStringLiteral("%1 now holds another device (%2, %3:%4)")
                            .arg(interface.info.node, now->productName)
                            .arg(now->vendorID, 4, 16, QLatin1Char('0'))
                            .arg(now->productID, 4, 16, QLatin1Char('0')));
    }
    std::vector<HidDeviceQueue::Source> sources;
    for (const HidInterface &interface : device.interfaces) {
        if (!interface.descriptor)
            continue;
        // openReports() fills in the error itself. When a later node fails, the streams already in
        // sources are destroyed on return, so a device is queued with all its parsed nodes or not
        // at all.
        auto stream = m_system->openReports(interface.info, error);
        if (!stream)
            return nullptr;
        sources.push_back({std::move(stream), *interface.descriptor, interface.cookieOffset, interface.info.node});
    }
    return std::make_unique<HidDeviceQueue>(std::move(sources));
}

// The order of the tests matters: standard pages are settled first, then the exceptions for vendor
// 1523, and the plain 0 to 1 rule comes last. The element must carry the device's cookie, not its
// node's, since one branch compares cookies.
ElementKind HidDeviceList::typeOfElementForDevice(const HidElement &element, const HidDevice &device, bool log)
{
    const int vendor = device.info.vendorID;
    const int product = device.info.productID;
    if (element.usagePage == Page::kButton || element.usagePage == Page::kKeyboard)
        return ElementKind::Button;
    if (element.usagePage == Page::kGenericDesktop) {
        if (element.usage == Usage::kWheel)
            return ElementKind::Wheel;
        if (log)
            qCInfo(lcHid, "kHIDPage_GenericDesktop unknown usageValue %u (%x) for Vendor (%d), PID (%d)", element.usage,
                element.usage, vendor, product);
        return ElementKind::Unsupported;
    }
    if (element.usagePage < Page::kFirstVendor) {
        if (log)
            qCInfo(lcHid, "unknown usagePageValue %u for Vendor (%d), PID (%d)", element.usagePage, vendor, product);
        return ElementKind::Unsupported;
    }
    // A vendor element with range 0 to 255 is a button on product 774, but on a device without a
    // special case it reaches the last line and is unsupported.
    if (device.isKeyBank() && element.maximum >= 1 && element.minimum == 0)
        return ElementKind::Button;
    if (vendor == kKeyBankVendor && product == kOldKeyBankProduct) {
        if (log)
            qCInfo(lcHid, "cookie %u (%x)", element.cookie, element.cookie);
        // These numbers hold only while rebuild() numbers elements the same way. Other cookies of
        // this product fall through to the range test below.
        if (element.cookie == 88)
            return ElementKind::Button;
        if (element.cookie == 157 || element.cookie == 158)
            return ElementKind::Wheel;
    }
    if (element.maximum == 1 && element.minimum == 0)
        return ElementKind::Button;
    return ElementKind::Unsupported;
}

} // namespace qova::hid
