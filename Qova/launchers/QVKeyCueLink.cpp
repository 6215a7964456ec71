/*
 * Lists the active hot keys for a keyboard-help application, runs launchers at its request and
 * sends calls back to it over the session bus. The two handlers are static and work on the manager
 * they are given. Sending relies on a cached answer to whether the application's bus name has an
 * owner; watch() asks for it once and a service watcher then keeps it current. Enabling, sending
 * and changing the name each call watch(), so a session bus that was missing at first is tried
 * again.
 */
#include "QVKeyCueLink.h"

#include "QVAppl.h"
#include "QVLaunchable.h"
#include "QVLauncher.h"
#include "QVLaunchersLog.h"
#include "QVLaunchersManager.h"

#include <KeyCode.h>
#include <KeyText.h>
#include <PropertyList.h>
#include <UserDefaults.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServiceWatcher>

QVKeyCueLink &QVKeyCueLink::shared()
{
    static QVKeyCueLink *link = new QVKeyCueLink;
    return *link;
}

QVKeyCueLink::QVKeyCueLink()
{
    const QString configured = qova::UserDefaults::shared().stringForKey(QString::fromLatin1(kBusNameKey));
    m_busName = configured.isEmpty() ? QString::fromLatin1(kDefaultBusName) : configured;
}

void QVKeyCueLink::enableKeyCueSupport()
{
    m_enabled = true;
    watch();
}

void QVKeyCueLink::disableKeyCueSupport()
{
    // Only the flag changes: the watcher keeps following the name, and SendEventToKeyCue() does
    // not look at the flag.
    m_enabled = false;
}

void QVKeyCueLink::setBusName(const QString &name)
{
    m_busName = name;
    // Deleting the watcher also drops its connection, so a change of the old name's owner can no
    // longer overwrite m_owned. The resets below matter when watch() finds no bus and returns
    // early.
    delete m_watcher;
    m_watcher = nullptr;
    m_watching = false;
    m_owned = false;
    watch();
}

void QVKeyCueLink::watch()
{
    if (m_watching)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    // m_watching stays false without a bus, so the next call tries again.
    if (!bus.isConnected())
        return;
    m_watching = true;
    // Asking the bus at every key press would add a round trip to each hot key.
    m_watcher = new QDBusServiceWatcher(m_busName, bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(m_watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
        [this](const QString &, const QString &, const QString &newOwner) { m_owned = !newOwner.isEmpty(); });
    // Asked after the watcher is connected: an owner that appears in between is caught by the
    // signal or by this answer. An invalid reply counts as no owner.
    const QDBusReply<bool> registered = bus.interface()->isServiceRegistered(m_busName);
    m_owned = registered.isValid() && registered.value();
}

QVariantList QVKeyCueLink::shortCutList(const QVLaunchersManager &manager)
{
    const QList<QVLauncher *> launchers = manager.getAllActiveHotkeysLaunchers();
    if (QVAppl::TraceRun()) {
        qCInfo(
            lcQVLaunchers, "handleGetShortCutListEvent listOfHotKeys %lld", static_cast<long long>(launchers.size()));
        qCInfo(lcQVLaunchers, "NSShiftKeyMask  %x, NSControlKeyMask  %x, NSAlternateKeyMask  %x, NSCommandKeyMask  %x",
            qova::KeyFlag::kShift, qova::KeyFlag::kControl, qova::KeyFlag::kOption, qova::KeyFlag::kCommand);
    }
    const auto &keyText = qova::KeyText::shared();
    QVariantList list;
    int counted = 0;
    for (const QVLauncher *launcher : launchers) {
        if (QVAppl::TraceRun())
            qCInfo(lcQVLaunchers, "QVLauncher %u", launcher->IDValue());
        const int keycode = launcher->QVLKeycode();
        const QString modifiers = keyText.modifierStringWithKeycode(keycode);
        const char32_t character = keyText.asciiForKeycode(keycode);
        // A key code without a character gets an empty "key" text; its objects are still listed.
        const QString key = character ? QString::fromUcs4(&character, 1) : QString();
        for (const QVLaunchable *object : launcher->QVLLinkedObjects()) {
            // Counts inactive objects and palettes too, so the numbers in the trace can have gaps
            // and are not positions in the list.
            ++counted;
            if (!object->isActive())
                continue;
            switch (object->launchableKind()) {
            case QVLaunchable::LaunchableKind::Palette:
                if (QVAppl::TraceRun())
                    qCInfo(lcQVLaunchers, "%d palette (%4u) %s, %x", counted, object->IDValue(),
                        qPrintable(object->nameValue()), keycode);
                continue;
            case QVLaunchable::LaunchableKind::Menu:
            case QVLaunchable::LaunchableKind::Shortcut: {
                QVariantMap entry {
                    {QStringLiteral("name"), object->nameValue()},
                    {QStringLiteral("uid"), qint64(launcher->IDValue())},
                    {QStringLiteral("keycode"), keycode},
                    {QStringLiteral("modifiers"), modifiers},
                    {QStringLiteral("key"), key},
                };
                // QVLKeycode2() carries the first key's modifier bits as well; the mask leaves the
                // key alone.
                if (launcher->QVLHas2Keycode())
                    entry.insert(QStringLiteral("keycode2"), launcher->QVLKeycode2() & 0xFF);
                list.append(entry);
                if (QVAppl::TraceRun())
                    qCInfo(lcQVLaunchers, "%d keycode x%08x - %s %s", counted, keycode, qPrintable(modifiers),
                        qPrintable(key));
                break;
            }
            case QVLaunchable::LaunchableKind::Other:
                qCInfo(lcQVLaunchers, "%d. unknown : %s", counted, typeid(*object).name());
                break;
            }
        }
    }
    return list;
}

QByteArray QVKeyCueLink::handleGetShortCutList(const QVLaunchersManager &manager, int *errn)
{
    QString error;
    const QByteArray plist = qova::PropertyList::toData(shortCutList(manager), qova::PropertyList::Format::Xml, &error);
    if (plist.isEmpty()) {
        qCWarning(lcQVLaunchers, "error %s", qPrintable(error));
        if (errn)
            *errn = kSerializationFailed;
        return {};
    }
    // The list names the user's objects: it reaches the log only with the trace on.
    if (QVAppl::TraceRun())
        qCInfo(lcQVLaunchers, "plistStr %s", plist.constData());
    if (errn)
        *errn = 0;
    return plist;
}

bool QVKeyCueLink::handleRunShortCutID(QVLaunchersManager &manager, quint32 launcherID)
{
    if (QVAppl::TraceRun())
        qCInfo(lcQVLaunchers, "running AEEvent UID %u", launcherID);
    // The shared pointer keeps the launcher alive while its objects run, even if one of them has
    // it removed from the manager. True means that the launcher was found: runLauncher() still
    // runs nothing while the launcher is forced off.
    const std::shared_ptr<QVLauncher> launcher = manager.launcherWithID(launcherID);
    if (!launcher)
        return false;
    qCInfo(lcQVLaunchers, "run launcher %s", qPrintable(launcher->description()));
    launcher->runLauncher();
    return true;
}

void QVKeyCueLink::SendEventToKeyCue(const QString &eventID)
{
    watch();
    if (!m_owned)
        return;
    QDBusMessage message = QDBusMessage::createMethodCall(
        m_busName, QString::fromLatin1(kObjectPath), QString::fromLatin1(kInterface), eventID);
    // The owner may go between the test above and the arrival of the call; without this the bus
    // could start the application just to deliver it.
    message.setAutoStartService(false);
    // send() only queues the message, so false tells of a local failure such as a lost connection,
    // not of a call the application refused.
    if (!QDBusConnection::sessionBus().send(message)) {
        qCInfo(lcQVLaunchers, "Unable to locate KeyCue (error %s)",
            qPrintable(QDBusConnection::sessionBus().lastError().message()));
        return;
    }
    if (QVAppl::TraceRun())
        qCInfo(lcQVLaunchers, "Sent '%s' EventToKeyCue", qPrintable(eventID));
}
