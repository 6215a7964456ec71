/*
 * Turns the user's wish to authorise the engine, or to withdraw that, into questions, helper runs
 * and alerts. The menu command and the start-up offer both lead to toggle, which asks before
 * granting; the controller can also call the grant and the withdrawal directly, so each checks for
 * itself that there is something to authorise. After a helper run the menu item is brought up to
 * date before the alert appears, and a success ends with the launcher's restart. The state is kept
 * in the QVEAuthorization object, not here.
 */
#include "QVEAuthorizationCommands.h"

#include "QVEAuthorization.h"
#include "QVEController.h"
#include "QVEPromptService.h"

#include <Bundle.h>
#include <QVEStrings.h>
#include <UserDefaults.h>

#include <QAction>

QVEAuthorizationCommands::QVEAuthorizationCommands(QVEController &controller)
    : m_controller(controller)
    , m_authorization(std::make_unique<QVEAuthorization>(
          std::make_shared<QVEAuthorization::PolkitBackend>(QVEAuthorization::installedHelperPath())))
{
}

QVEAuthorizationCommands::~QVEAuthorizationCommands() = default;

// Destroys the previous authorisation, whose pending background answer is then dropped. A null
// pointer is accepted: usable() and isAuthenticated() both answer false for it.
void QVEAuthorizationCommands::setAuthorization(std::unique_ptr<QVEAuthorization> authorization)
{
    m_authorization = std::move(authorization);
    updateItem();
}

bool QVEAuthorizationCommands::usable() const
{
    // Without the engine beside the editor, or without the helper installed, there is nothing to
    // authorise.
    return m_authorization && !m_controller.enginePath().isEmpty() && m_authorization->isAvailable();
}

bool QVEAuthorizationCommands::isAuthenticated() const
{
    return m_authorization && m_authorization->isAuthenticated();
}

// Does nothing until the menus hold the "MIAuthenticate" action. The text follows the last answer
// read from polkit; no new question is asked here.
void QVEAuthorizationCommands::updateItem()
{
    QAction *item = m_controller.action(QStringLiteral("MIAuthenticate"));
    if (!item)
        return;
    item->setText(isAuthenticated() ? QVEStrings::text("DesactiverAut", "Withdraw the Engine's Authorisation…")
                                    : QVEStrings::text("ActiverAut", "Authorise the Engine…"));
    item->setProperty("accessibleName", item->text());
    item->setEnabled(usable());
    // Stays empty when the command is usable, and QAction then shows a tooltip made from its text.
    // A missing engine is named before a missing helper.
    QString why;
    if (m_controller.enginePath().isEmpty())
        why = QVEStrings::text(
            "AutSansMoteur", "The editor runs outside the engine's bundle: there is no engine to authorise.");
    else if (!m_authorization || !m_authorization->isAvailable())
        why = QVEStrings::format(QStringLiteral("AutSansAssistant"),
            QStringLiteral("The helper %1 is not installed: \"sudo cmake --install build\" installs it with its "
                           "polkit policy (see the README)."),
            {QVEAuthorization::installedHelperPath()});
    item->setToolTip(why);
}

// Compares the stored version with the editor's. With "1.2" stored and version "1.3", offered is
// false and "1.3" is written; the next start finds "1.3" and does not offer again.
void QVEAuthorizationCommands::offerOnce()
{
    auto &defaults = qova::UserDefaults::shared();
    const auto bundle = qova::Bundle::bundleWithPath(m_controller.editorBundlePath());
    const QString version = bundle ? bundle->version() : QString();
    const QVariant stored = defaults.objectForKey(QStringLiteral("GEAskAuthenticateVersion"));
    // The validity test keeps a key that was never stored from matching an empty version, as both
    // would convert to an empty string.
    const bool offered = stored.isValid() && stored.toString() == version;
    if (!offered) {
        // Written before the question appears, so an editor that quits while it is open does not
        // ask again at the next start.
        defaults.setObject(version, QStringLiteral("GEAskAuthenticateVersion"));
        defaults.synchronize();
    }
    if (!usable())
        return;
    // polkit's answer may take seconds: the window is up and answering meanwhile.
    m_authorization->refreshInBackground(this, [this, offered] {
        // Runs whether or not the offer was already made, because the item's text depends on
        // polkit's answer.
        updateItem();
        if (!offered && !m_authorization->isAuthenticated())
            toggle();
    });
}

// Decides by the last answer read, without asking polkit again. Withdrawing starts at once;
// authorising first asks the user.
void QVEAuthorizationCommands::toggle()
{
    if (!usable())
        return;
    if (m_authorization->isAuthenticated()) {
        revoke();
        return;
    }
    const int answer = PromptService::current()->alert(
        QVEStrings::text("WantPrivilege", "Let Qova's engine take its privileged steps?"),
        QVEStrings::text("InfoPrivilege",
            "Some actions (network locations, power) need an administrator's approval. An administrator can "
            "approve them once for your engine, so that it does not ask each time."),
        {QVEStrings::text("Authenticate", "Authorise…"), QVEStrings::text("PlusTard", "Later")});
    // Buttons count in the order given, so the first is "Authorise…"; another answer changes
    // nothing and the command stays in the menu.
    if (answer == PromptService::FirstButton)
        grant();
}

void QVEAuthorizationCommands::grant()
{
    if (!usable())
        return;
    // Does not return until pkexec's dialogue is answered and polkit has been asked again, so
    // updateItem() shows the new state on both paths.
    if (m_authorization->grant() != QVEAuthorization::Outcome::Done) {
        updateItem();
        PromptService::current()->alert(QVEStrings::text("AuthenticateBad1", "The engine was not authorised."),
            QVEStrings::text("AuthenticateBad2", "The administrator's approval was not given."),
            {QVEStrings::text("OK", "OK")});
        return;
    }
    updateItem();
    PromptService::current()->alert(
        QVEStrings::text("AuthenticateOK", "The engine is authorised."), QString(), {QVEStrings::text("OK", "OK")});
    // Comes after the alert has returned, so the user has read the result before the launcher
    // restarts.
    m_controller.restartLauncher();
}

void QVEAuthorizationCommands::revoke()
{
    if (!usable())
        return;
    // After a failure the item shows what polkit still answers, so it normally goes on offering
    // the withdrawal.
    if (m_authorization->revoke() != QVEAuthorization::Outcome::Done) {
        updateItem();
        PromptService::current()->alert(
            QVEStrings::text("DeauthenticateBad1", "The engine's authorisation was not withdrawn."),
            QVEStrings::text("AuthenticateBad2", "The administrator's approval was not given."),
            {QVEStrings::text("OK", "OK")});
        return;
    }
    updateItem();
    PromptService::current()->alert(QVEStrings::text("DeauthenticateOK", "The engine's authorisation is withdrawn."),
        QString(), {QVEStrings::text("OK", "OK")});
    m_controller.restartLauncher();
}
