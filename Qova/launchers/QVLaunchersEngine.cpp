/*
 * Connects the launchers manager to the engine. installInEngine gathers the services, installs the
 * shared manager and then registers the hooks and the store layer that forward to it. Key events
 * go from the backend through QVHotKeyHandlers to the notification centre, where the manager
 * observes them. The launcher hooks and the store layer look up shared() at each call, so they
 * reach whichever manager is installed at that time.
 */
#include "QVLaunchersEngine.h"

#include "QVCalendarEvents.h"
#include "QVKeyCueLink.h"
#include "QVLaunchersLog.h"
#include "QVLaunchersManager.h"
#include "QVUSBManager.h"
#include "QVWorkspaceEvents.h"

#include <HotKeyBackend.h>
#include <NetworkStateStore.h>
#include <NotificationCenter.h>
#include <x11/X11HotKeyBackend.h>
#include <x11/X11KeyTyper.h>

QVLaunchersStores::QVLaunchersStores(std::shared_ptr<QVEngineStores> next)
    : QVEngineStores(std::move(next))
{
}

void QVLaunchersStores::resetLaunchers()
{
    QVEngineStores::resetLaunchers();
    QVLaunchersManager::shared().resetLaunchers();
}

void QVLaunchersStores::setLaunchers(const QVariantList &array)
{
    QVEngineStores::setLaunchers(array);
    QVLaunchersManager::shared().setLaunchers(array);
}

void QVLaunchersEngineHooks::setAllHotkeysActivated(bool activated)
{
    // As the editor's switch this state is remembered by the manager, so launchers loaded while it
    // is off start deactivated as well.
    QVLaunchersManager::shared().setAllHotkeysActivated(activated, QVHotkeySwitch::Editor);
}

void QVLaunchersEngineHooks::terminateApp()
{
    QVLaunchersManager::shared().terminateApp();
}

void QVLaunchersEngineHooks::saveDateLaunchersDate()
{
    QVLaunchersManager::shared().saveDateLaunchersDate();
}

void QVLaunchersEngineHooks::holdHotKeyGrabs()
{
    QVLaunchersManager::shared().holdGrabs();
}

void QVLaunchersEngineHooks::releaseHeldHotKeyGrabs()
{
    QVLaunchersManager::shared().releaseHeldGrabs();
}

QVHotKeyHandlers::QVHotKeyHandlers(std::shared_ptr<qova::HotKeyBackend> backend, qova::NotificationCenter *center)
    : m_backend(std::move(backend))
    , m_center(center ? center : &qova::NotificationCenter::defaultCenter())
{
}

QVHotKeyHandlers::~QVHotKeyHandlers()
{
    QObject::disconnect(m_down);
    QObject::disconnect(m_up);
}

void QVHotKeyHandlers::installDownHotKeyHandler(bool install)
{
    // Dropping the old connection first keeps a repeated install from posting each press twice,
    // and makes install(false) a plain removal.
    QObject::disconnect(m_down);
    if (!install || !m_backend)
        return;
    // The backend is both sender and context, and the lambda holds the centre rather than this, so
    // the connection does not rely on this object inside the handler.
    m_down = QObject::connect(m_backend.get(), &qova::HotKeyBackend::keyPressed, m_backend.get(),
        [center = m_center](const qova::HotKeyEvent &event) {
            if (event.autoRepeat)
                return;
            center->post(QStringLiteral("DownKeyNotification"), {{QStringLiteral("KeyCode"), event.keycodeValue}});
        });
}

void QVHotKeyHandlers::installUpHotKeyHandler(bool install)
{
    QObject::disconnect(m_up);
    if (!install || !m_backend)
        return;
    m_up = QObject::connect(m_backend.get(), &qova::HotKeyBackend::keyReleased, m_backend.get(),
        [center = m_center](const qova::HotKeyEvent &event) {
            center->post(QStringLiteral("UpKeyNotification"), {{QStringLiteral("KeyCode"), event.keycodeValue}});
        });
}

void QVKeyCueHooksImpl::enableKeyCueSupport()
{
    QVKeyCueLink::shared().enableKeyCueSupport();
}

void QVKeyCueHooksImpl::disableKeyCueSupport()
{
    QVKeyCueLink::shared().disableKeyCueSupport();
}

void QVLaunchersManager::installInEngine()
{
    auto hotKeys = std::make_shared<qova::X11HotKeyBackend>();
    // A failure here is only logged. The backend is still handed on and the manager is installed
    // all the same.
    if (!hotKeys->isValid())
        qCWarning(lcQVLaunchers, "QVLaunchersManager: no hot keys: %s", qPrintable(hotKeys->errorString()));
    auto typer = std::make_shared<qova::X11KeyTyper>();
    if (!typer->isValid())
        qCWarning(lcQVLaunchers, "QVLaunchersManager: no key typing: %s", qPrintable(typer->errorString()));
    // The lambda shares ownership of the backend, so it stays valid for as long as the manager
    // keeps the function.
    installInEngine(hotKeys, typer, [hotKeys] { hotKeys->sync(); });
}

void QVLaunchersManager::installInEngine(std::shared_ptr<qova::HotKeyBackend> hotKeys,
    std::shared_ptr<qova::KeyTyper> typer, std::function<void()> syncHotKeys)
{
    // No scheduler or centre is set: the manager's constructor supplies both. The key handlers
    // below also fall back to the default centre, so poster and observer meet on the same one.
    Services services;
    // Copied, not moved, because the key handlers below need the same backend.
    services.hotKeys = hotKeys;
    services.syncHotKeys = std::move(syncHotKeys);
    services.typer = std::move(typer);
    services.networkStore = qova::NetworkStateStore::systemDefault();
    services.tellKeyCue = [] {
        QVKeyCueLink::shared().SendEventToKeyCue(QStringLiteral("Stop"));
    };
    // The power events are installed after the manager: look them up when a launcher needs them.
    services.holdPower = [](qova::PowerEvent event) {
        return QVWorkspaceEvents::holdPower(event);
    };
    // Comes before the hooks, since a call to shared() with nothing installed would create a
    // manager without these services.
    installShared(std::make_shared<QVLaunchersManager>(std::move(services)));

    auto &hooks = QVEngineHooks::shared();
    hooks.launchers = std::make_shared<QVLaunchersEngineHooks>();
    hooks.hotKeys = std::make_shared<QVHotKeyHandlers>(std::move(hotKeys));
    hooks.keyCue = std::make_shared<QVKeyCueHooksImpl>();
    QVUSBManager::installInEngine();
    QVCalendarEvents::installInEngine();
    // Wraps the stores current at this moment, so they go on receiving what passes through the new
    // layer.
    QVEngineStores::install(std::make_shared<QVLaunchersStores>(QVEngineStores::currentShared()));
}
