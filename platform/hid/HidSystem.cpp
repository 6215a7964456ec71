/*
 * Holds the parts of the HID interface that do not depend on a platform, and picks the default
 * system.
 */
#include "HidSystem.h"

#include "linux/SysfsHidSystem.h"

namespace qova::hid {

HidReportStream::~HidReportStream() = default;
HidSystem::~HidSystem() = default;

std::optional<HidDeviceInfo> HidSystem::deviceAtNode(const QString &node)
{
    for (const HidDeviceInfo &info : devices()) {
        if (info.node == node)
            return info;
    }
    return std::nullopt;
}

std::shared_ptr<HidSystem> HidSystem::systemDefault()
{
    // The default applies when the variable is unset; one set to an empty string gives an empty
    // root.
    const QString sysfs = qEnvironmentVariable("QOVA_HID_SYSFS_ROOT", QStringLiteral("/sys"));
    const QString dev = qEnvironmentVariable("QOVA_HID_DEV_ROOT", QStringLiteral("/dev"));
    return std::make_shared<SysfsHidSystem>(sysfs, dev);
}

} // namespace qova::hid
