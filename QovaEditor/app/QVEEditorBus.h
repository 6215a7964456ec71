#pragma once

#include <QDBusContext>
#include <QObject>
#include <QStringList>
#include <functional>

/// The editor's bus name and object: owning org.qova.QovaEditor makes this editor the running
/// one; the object at /org/qova/QovaEditor answers Quit (the engine quits) and OpenFiles (a
/// second start hands its files over). Calls are obeyed only from this user's programs.
class QVEEditorBus : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.qova.QovaEditor")

public:
    static constexpr const char *kServiceName = "org.qova.QovaEditor";
    static constexpr const char *kObjectPath = "/org/qova/QovaEditor";

    enum class Start { Owner, HandedOver, NoBus };
    /// Takes the name; when another editor owns it, hands it the files (absolute paths) and
    /// answers HandedOver.
    static Start claimOrHandOver(const QStringList &files);

    explicit QVEEditorBus(QObject *parent = nullptr);
    /// Exports the object (after the name was taken).
    bool exportObject();

    void setOpenFilesHandler(std::function<void(const QStringList &)> handler) { m_open = std::move(handler); }
    void setQuitHandler(std::function<void()> handler) { m_quit = std::move(handler); }

public Q_SLOTS:
    Q_SCRIPTABLE void Quit();
    Q_SCRIPTABLE void OpenFiles(const QStringList &paths);

private:
    bool callerIsThisUser();

    std::function<void(const QStringList &)> m_open;
    std::function<void()> m_quit;
};
