// The engine half of the network family: makes a network location (a NetworkManager connection
// profile) current, pops up a menu of them, and mounts or unmounts server volumes through GIO
// with the password of the Secret Service.
#include "NetworkShortcutData.h"

#include <PluginExport.h>
#include <QVAction.h>
#include <QVActionRunner.h>
#include <QVFamilyAction.h>
#include <QVMenuOrder.h>
#include <ServerAddress.h>
#include <linux/NetworkManagerLocations.h>
#include <linux/ServerPasswords.h>
#include <linux/ServerVolumes.h>

#include <QLoggingCategory>
#include <atomic>
#include <mutex>

Q_LOGGING_CATEGORY(lcNetworkAction, "qova.plugins.network")

namespace {

class NetworkShortcut : public QVFamilyAction<NetworkShortcutData>
{
public:
    NetworkShortcut()
        : QVFamilyAction("NetworkShortcut", lcNetworkAction())
    {
    }

    // Once the clear-text password of older data is in the Secret Service, the data written
    // back no longer holds it.
    std::optional<QVariantMap> dataValue() const override
    {
        if (m_passwordMoved)
            return NetworkShortcutData::withoutPassword(actionData());
        return actionData();
    }

    QImage imageValueWithSize(int size) const override
    {
        if (NetworkShortcutData::categoryOfAction(m_data.action) == 0)
            return QImage();
        return actionClass()->imageForModelIDWithSize(m_data.action, size);
    }

protected:
    std::optional<QString> runActionFromObject(QVActionRunner &) override
    {
        switch (m_data.action) {
        case NetworkShortcutData::kModelLocation:
            return activateNetworkConfig(m_data.config);
        case NetworkShortcutData::kModelLocationMenu:
            return displayConfigMenu();
        case NetworkShortcutData::kModelMount:
            return mountServer();
        case NetworkShortcutData::kModelUnmount:
            return unmountVolume(m_data.server);
        default:
            return std::nullopt;
        }
    }

public:
    // An engine menu shows the menu of locations as the submenu of this action's item, made
    // anew as that menu opens; choosing there does what choosing in the action's own menu does.
    std::optional<MenuItemSubmenu> validateMenuItem() override
    {
        if (m_data.action != NetworkShortcutData::kModelLocationMenu)
            return std::nullopt;
        QStringList names;
        MenuItemSubmenu submenu;
        submenu.items = configMenuItems(&names);
        submenu.choose = [weak = weak_from_this(), names](int tag) {
            const auto self = std::static_pointer_cast<NetworkShortcut>(weak.lock());
            if (!self || tag < 0 || tag >= names.size())
                return;
            // A choice from the menu reports nothing, whatever the outcome.
            (void)self->activateNetworkConfig(names.at(tag));
        };
        return submenu;
    }

private:
    std::optional<QString> activateNetworkConfig(const QString &name) const
    {
        const qova::NetworkManagerLocations locations;
        if (name == locations.activeConfigName())
            return std::nullopt;
        QString error;
        if (locations.activate(name, &error))
            return std::nullopt;
        qCWarning(
            lcNetworkAction, "NetworkShortcut activateNetworkConfig: %s: %s", qPrintable(name), qPrintable(error));
        return text("ConfigNonValide", "The network location %1 cannot be made current.").arg(name);
    }

    // The locations sorted by name, the current one checked, each tagged with its place in
    // names (the system's order). No locations, or none readable: no items.
    QList<QVHostServices::FloatingMenuItem> configMenuItems(QStringList *names) const
    {
        const qova::NetworkManagerLocations locations;
        QString error;
        const std::optional<QStringList> read = locations.configNames(&error);
        if (!read)
            qCWarning(lcNetworkAction, "NetworkShortcut configMenu: %s", qPrintable(error));
        *names = read.value_or(QStringList());
        const QString active = names->isEmpty() ? QString() : locations.activeConfigName();
        QList<QVHostServices::FloatingMenuItem> items;
        QList<QString> sorted;
        for (qsizetype i = 0; i < names->size(); ++i) {
            QVHostServices::FloatingMenuItem item;
            item.title = names->at(i);
            item.tag = int(i);
            item.checked = !active.isEmpty() && item.title == active;
            const qsizetype at = QVSortedMenuPosition(sorted, item.title);
            sorted.insert(at, item.title);
            items.insert(at, item);
        }
        return items;
    }

    // The menu of locations, possibly empty; the one chosen is made current when the menu has
    // closed, and that outcome is not reported.
    std::optional<QString> displayConfigMenu() const
    {
        QStringList names;
        const std::optional<int> chosen = host()->displayFloatingMenuItems(configMenuItems(&names));
        if (chosen && *chosen >= 0 && *chosen < names.size())
            (void)activateNetworkConfig(names.at(*chosen));
        return std::nullopt;
    }

    std::optional<QString> mountServer()
    {
        const QString address = qova::ServerAddress::join(m_data.server, m_data.directory);
        const QString shownAddress = shown(address);
        QString reason;
        const std::optional<QUrl> url = qova::ServerAddress::parse(address, &reason);
        if (!url) {
            qCWarning(lcNetworkAction, "NetworkShortcut mountServer: %s: %s", qPrintable(shownAddress),
                qPrintable(shown(reason)));
            return text("AdresseNonValide", "The server address %1 is not valid: %2.").arg(shownAddress, shown(reason));
        }
        const QString user = m_data.user.isEmpty() ? url->userName() : m_data.user;
        const QString password = passwordFor(*url, user);
        const qova::ServerVolumes::Result result = qova::ServerVolumes::mount(*url, user, password);
        if (result.ok())
            return std::nullopt;
        const QString message = shown(result.message);
        qCWarning(lcNetworkAction,
            " Mount failed with RC = %d (-48 already mounted, -128 canceled, -5016 = Server not responding)",
            result.code);
        qCInfo(lcNetworkAction, "NetworkShortcut mountServer: %s: %s", qPrintable(shownAddress), qPrintable(message));
        return text("ImpossibleServer", "The server %1 could not be mounted (error %2): %3.")
            .arg(shownAddress)
            .arg(result.code)
            .arg(message);
    }

    // The password of older data (moved to the Secret Service on first use), else the one the
    // Secret Service keeps for the server and user, else the one written in the address.
    QString passwordFor(const QUrl &url, const QString &user)
    {
        if (m_data.legacyPassword) {
            std::lock_guard lock(m_moveMutex);
            if (!m_passwordMoved) {
                QString error;
                if (m_data.moveLegacyPassword(&error))
                    m_passwordMoved = true;
                else
                    qCWarning(lcNetworkAction,
                        "NetworkShortcut: action %u: the password of older data stays in it: the keyring: %s",
                        IDValue(), qPrintable(shown(error)));
            }
            return *m_data.legacyPassword;
        }
        QString error;
        const std::optional<QString> saved = qova::ServerPasswords::lookup(url, user, &error);
        if (saved)
            return *saved;
        if (!error.isEmpty())
            qCInfo(lcNetworkAction, "NetworkShortcut: the keyring cannot be read: %s", qPrintable(shown(error)));
        return url.password();
    }

    // The volume may be named by its address, password and all.
    static std::optional<QString> unmountVolume(const QString &path)
    {
        if (path.isEmpty())
            return QStringLiteral("unmountVolume error %1").arg(-1);
        const qova::ServerVolumes::Result result = qova::ServerVolumes::unmount(path);
        if (result.ok())
            return std::nullopt;
        const QString shownPath = shown(path);
        const QString message = shown(result.message);
        qCInfo(lcNetworkAction, "NetworkShortcut unmountVolume: %s: %s", qPrintable(shownPath), qPrintable(message));
        if (!result.mountFound)
            return QStringLiteral("unmountVolume error %1: %2").arg(result.code).arg(message);
        return QStringLiteral("unmounting of %1 failed: %2").arg(shownPath, message);
    }

    static QString shown(const QString &text) { return qova::ServerAddress::forDisplay(text); }

    std::mutex m_moveMutex;
    std::atomic<bool> m_passwordMoved {false};
};

} // namespace

std::shared_ptr<QVAction> NetworkShortcutClass::createInstance() const
{
    return std::make_shared<NetworkShortcut>();
}

QOVA_REGISTER_PLUGIN(NetworkShortcut, registry, bundle)
{
    return registry.registerClass(std::make_shared<NetworkShortcutClass>());
}
