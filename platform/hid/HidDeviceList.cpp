#include "HidDeviceList.h"

#include "HidLog.h"

namespace qova::hid {

namespace {

constexpr int kKeyBankProducts[] = {774, 777};
constexpr int kOldKeyBankProduct = 577;

} // namespace

int HidDevice::buttonCount() const
{
    if (!descriptor)
        return 0;
    int count = 0;
    for (const HidElement &element : descriptor->elements()) {
        if (element.usagePage == Page::kButton)
            ++count;
    }
    return count;
}

int HidDevice::wheelCount() const
{
    if (!descriptor)
        return 0;
    int count = 0;
    for (const HidElement &element : descriptor->elements()) {
        if (element.usagePage == Page::kGenericDesktop && element.usage == Usage::kWheel)
            ++count;
    }
    return count;
}

bool HidDevice::isKeyboard() const
{
    return descriptor && descriptor->primaryUsagePage() == Page::kGenericDesktop
        && descriptor->primaryUsage() == Usage::kKeyboard;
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

void HidDeviceList::rebuild()
{
    m_devices.clear();
    if (!m_system)
        return;
    for (const HidDeviceInfo &info : m_system->devices()) {
        HidDevice device;
        device.info = info;
        device.descriptor = HidDescriptor::parse(info.reportDescriptor, &device.descriptorError);
        if (!device.descriptor)
            qCWarning(lcHid, "HidDeviceList: %s (%04x:%04x) at %s: report descriptor refused: %s",
                qPrintable(info.productName), info.vendorID, info.productID, qPrintable(info.node),
                qPrintable(device.descriptorError));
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
        if (device.info.vendorID == kKeyBankVendor && device.descriptor) {
            for (const HidElement &element : device.descriptor->elements())
                qCDebug(lcHid, "HidDeviceList: %s element cookie %u page %x usage %x min %d max %d",
                    qPrintable(device.info.productName), element.cookie, element.usagePage, element.usage,
                    element.minimum, element.maximum);
        }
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
    if (!device.descriptor) {
        if (error)
            *error = QStringLiteral("report descriptor refused: %1").arg(device.descriptorError);
        return nullptr;
    }
    auto stream = m_system->openReports(device.info, error);
    if (!stream)
        return nullptr;
    return std::make_unique<HidDeviceQueue>(std::move(stream), *device.descriptor, device.info.node);
}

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
    if (device.isKeyBank() && element.maximum >= 1 && element.minimum == 0)
        return ElementKind::Button;
    if (vendor == kKeyBankVendor && product == kOldKeyBankProduct) {
        if (log)
            qCInfo(lcHid, "cookie %u (%x)", element.cookie, element.cookie);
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
