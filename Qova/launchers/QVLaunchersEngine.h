#pragma once

#include "QVEngineHooks.h"
#include "QVEngineStores.h"

#include <QMetaObject>

#include <memory>

namespace qova {
class HotKeyBackend;
class NotificationCenter;
} // namespace qova
class QVLaunchersManager;

/// The launchers store as the object loader sees it: launchers go to the launchers manager;
/// every kind is also handed on to the stores installed before.
class QVLaunchersStores : public QVEngineStores
{
public:
    explicit QVLaunchersStores(std::shared_ptr<QVEngineStores> next);

    void resetLaunchers() override;
    void setLaunchers(const QVariantList &array) override;
};

/// The editor's hot-key switch ("deactivatekeycombo").
class QVLaunchersEngineHooks : public QVLaunchersHooks
{
public:
    void setAllHotkeysActivated(bool activated) override;
    void terminateApp() override;
    void saveDateLaunchersDate() override;
    void holdHotKeyGrabs() override;
    void releaseHeldHotKeyGrabs() override;
};

/// Turns the hot-key backend's presses and releases into "DownKeyNotification" and
/// "UpKeyNotification" {"KeyCode"} on the default centre. The keyboard's auto-repeat presses
/// are not passed on: a held key is one press, repeats are the launchers' own.
class QVHotKeyHandlers : public QVHotKeysHooks
{
public:
    /// Posts on center, the default centre when null.
    explicit QVHotKeyHandlers(std::shared_ptr<qova::HotKeyBackend> backend, qova::NotificationCenter *center = nullptr);
    ~QVHotKeyHandlers() override;
    void installDownHotKeyHandler(bool install) override;
    void installUpHotKeyHandler(bool install) override;

private:
    std::shared_ptr<qova::HotKeyBackend> m_backend;
    qova::NotificationCenter *m_center;
    QMetaObject::Connection m_down;
    QMetaObject::Connection m_up;
};

class QVKeyCueHooksImpl : public QVKeyCueHooks
{
public:
    void enableKeyCueSupport() override;
    void disableKeyCueSupport() override;
};
