#pragma once

#include <QObject>
#include <memory>

class QVEAuthorization;
class QVEController;

/// The engine's administrator authorisation as the user meets it: the File menu's item (its
/// text, enabling and the tooltip saying why it is off), the offer made once per editor version
/// at start, granting and withdrawing with their alerts, and the engine's restart after either.
class QVEAuthorizationCommands : public QObject
{
    Q_OBJECT

public:
    explicit QVEAuthorizationCommands(QVEController &controller);
    ~QVEAuthorizationCommands() override;

    /// The authorisation the menu item and the start-up offer use (tests give their own).
    void setAuthorization(std::unique_ptr<QVEAuthorization> authorization);
    QVEAuthorization *authorization() const { return m_authorization.get(); }
    bool isAuthenticated() const;
    /// The menu command: withdraws when authenticated, else offers to authorise.
    void toggle();
    void grant();
    void revoke();
    /// The start-up offer, made once per editor version ("GEAskAuthenticateVersion").
    void offerOnce();
    /// The menu item's text, enabling and tooltip.
    void updateItem();

private:
    bool usable() const;

    QVEController &m_controller;
    std::unique_ptr<QVEAuthorization> m_authorization;
};
