#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QVariantList>

class QDBusServiceWatcher;
class QVLaunchersManager;

/// What crosses between the engine and a keyboard-help application: the list of the active hot
/// keys and running a launcher by ID (the engine's bus methods GetShortCutList and
/// RunShortCutID, described in dbus/org.qova.Qova.xml), and the "Stop" call the engine makes
/// before a key launcher runs (dbus/org.qova.KeyCue.xml), to the bus name kept in the user
/// default "KeyCueBusName" (kDefaultBusName when unset). The call expects no reply and is
/// skipped while nobody owns the name. Main thread.
class QVKeyCueLink : public QObject
{
    Q_OBJECT

public:
    static constexpr const char *kBusNameKey = "KeyCueBusName";
    static constexpr const char *kDefaultBusName = "org.qova.KeyCue";
    static constexpr const char *kObjectPath = "/org/qova/KeyCue";
    static constexpr const char *kInterface = "org.qova.KeyCue";
    static constexpr int kSerializationFailed = -2;

    static QVKeyCueLink &shared();

    /// The bus methods answer only between these two (the engine enables them last at start).
    void enableKeyCueSupport();
    void disableKeyCueSupport();
    bool isEnabled() const { return m_enabled; }

    /// One dictionary per active object reached through an active hot-key launcher: "name",
    /// "uid", "keycode", "keycode2" (two-key launchers: the second key's low 8 bits),
    /// "modifiers", "key". Palettes are left out.
    static QVariantList shortCutList(const QVLaunchersManager &manager);
    /// The list as an XML property list; errn 0, or kSerializationFailed with no text.
    static QByteArray handleGetShortCutList(const QVLaunchersManager &manager, int *errn);
    /// Runs the launcher with this ID; false when there is none (nothing runs).
    static bool handleRunShortCutID(QVLaunchersManager &manager, quint32 launcherID);

    /// Calls method eventID of the keyboard-help application, without waiting for it.
    void SendEventToKeyCue(const QString &eventID);
    QString busName() const { return m_busName; }
    /// Follows the owner of another name (tests).
    void setBusName(const QString &name);

private:
    QVKeyCueLink();
    void watch();

    bool m_enabled = false;
    bool m_watching = false;
    bool m_owned = false;
    QString m_busName;
    QDBusServiceWatcher *m_watcher = nullptr;
};
