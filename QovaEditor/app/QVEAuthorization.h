#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>

/// The administrator's authorisation of the engine: "authenticated" means an administrator let
/// this user's engine take its privileged steps without asking each time. It is granted and
/// withdrawn by qova-authorize (a fixed installed program run by pkexec, which asks for an
/// administrator's password) and read from polkit's answer, without interaction, for the marker
/// action org.qova.engine. Nothing is made setuid or given to root.
class QObject;

class QVEAuthorization
{
public:
    static constexpr const char *kMarkerAction = "org.qova.engine";

    /// How the system is asked; tests install their own.
    class Backend
    {
    public:
        virtual ~Backend();
        /// polkit's answer for the marker action; nullopt when polkit cannot be asked.
        virtual std::optional<bool> isAuthorized() = 0;
        /// Runs the helper with "grant" or "revoke"; its exit status (126: the user cancelled
        /// pkexec's dialogue, 127: not authorised or pkexec missing).
        virtual int runHelper(const QString &operation) = 0;
        /// Whether the helper is installed (otherwise the command is unavailable).
        virtual bool isAvailable() = 0;
        /// Whether this program runs with the group among its own (the user's session groups).
        virtual bool isInGroup(const QString &group);
    };

    /// pkcheck and pkexec of the helper at its installed path.
    class PolkitBackend : public Backend
    {
    public:
        explicit PolkitBackend(QString helperPath);
        std::optional<bool> isAuthorized() override;
        int runHelper(const QString &operation) override;
        bool isAvailable() override;

    private:
        QString m_helper;
    };

    /// sharedFolder: the only all-users folder the helper makes (tests name their own).
    explicit QVEAuthorization(std::shared_ptr<Backend> backend, QString sharedFolder = installedSharedFolder());
    ~QVEAuthorization();
    /// The helper's installed path.
    static QString installedHelperPath();
    /// The all-users folder the installed helper makes, and the group that may write in it.
    static QString installedSharedFolder();
    static QString sharedFolderGroup();

    bool isAvailable() const { return m_backend->isAvailable(); }
    /// The state polkit gives now (re-read).
    bool refresh();
    /// The same question asked on a thread of its own (pkcheck may take seconds); done runs on
    /// context's thread with the answer taken, unless context or this object is gone by then.
    void refreshInBackground(QObject *context, std::function<void()> done);
    bool isAuthenticated() const { return m_authenticated; }

    enum class Outcome { Done, Refused };
    /// Grants (or withdraws) through the helper; the state follows the helper's exit status and
    /// then polkit's answer, never the request alone.
    Outcome grant();
    Outcome revoke();

    /// Makes the all-users folder through the helper (pkexec asks an administrator each time).
    /// Refused, with the reason in the user's words, when the folder is not the one the helper
    /// makes, the helper is missing, this user is not in the group that may write there (the
    /// folder would be of no use to them), or the administrator's password was not given.
    Outcome makeSharedFolder(const QString &folder, QString *reason = nullptr);

private:
    Outcome run(const QString &operation, bool wanted);

    std::shared_ptr<Backend> m_backend;
    QString m_sharedFolder;
    bool m_authenticated = false;
    // Cleared when this object goes: an answer arriving later is dropped.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
