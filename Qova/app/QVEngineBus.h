#pragma once

#include <QDBusContext>
#include <QObject>

class QVAppl;

/// The engine's object on the session bus (interface org.qova.Qova, described by
/// dbus/org.qova.Qova.xml), exported at kObjectPath. Owning kServiceName is what makes an engine
/// the running one: a second copy finds the name taken, calls Reopen and exits.
///
/// Calls are obeyed only when the caller's connection belongs to this process's Unix user (as
/// the bus daemon reports it); others are refused with org.freedesktop.DBus.Error.AccessDenied
/// and logged.
class QVEngineBus : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.qova.Qova")

public:
    static constexpr const char *kServiceName = "org.qova.Qova";
    static constexpr const char *kObjectPath = "/org/qova/Qova";
    static constexpr const char *kInterface = "org.qova.Qova";
    static constexpr const char *kErrorNotFound = "org.qova.Qova.Error.NotFound";
    static constexpr const char *kErrorFailed = "org.qova.Qova.Error.Failed";
    static constexpr const char *kErrorNotReady = "org.qova.Qova.Error.NotReady";

    explicit QVEngineBus(QVAppl *appl);

public Q_SLOTS:
    Q_SCRIPTABLE void Reopen();
    Q_SCRIPTABLE void Quit();
    /// Reloads the object files (what "updateobjects" does) and answers once they are loaded.
    /// The way to reload after editing the files by hand: unlike a notification, the caller
    /// is still connected when its user is checked.
    Q_SCRIPTABLE void UpdateObjects();
    /// Keyboard help: the active hot keys, as an XML property list (QVKeyCueLink).
    Q_SCRIPTABLE QString GetShortCutList();
    /// Keyboard help: runs the launcher with this ID (every object linked to it); the error
    /// kErrorNotFound when no launcher has it.
    Q_SCRIPTABLE void RunShortCutID(uint launcherID);

private:
    bool callerIsTrusted(const char *method);

    QVAppl *m_appl;
};
