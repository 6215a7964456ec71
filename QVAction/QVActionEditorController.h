#pragma once

#include "QVActionExport.h"

#include <QImage>
#include <QString>
#include <functional>
#include <memory>

class QKeyEvent;
class QVAction;

/// The editing window of one action, as the action sees it. The editor program implements it;
/// the action keeps the open one and talks to it while the user edits.
class QVACTION_EXPORT QVActionEditorController
{
public:
    virtual ~QVActionEditorController();

    virtual void displayWithAction(const std::shared_ptr<QVAction> &action) = 0;
    virtual void makeFront() = 0;
    /// Closes the window as cancelled.
    virtual void abortEditing() = 0;
    virtual QString possibleActionName() const = 0;
    virtual void setPossibleActionName(const QString &name) = 0;
    virtual void setPossibleActionImage(const QImage &image) = 0;
    virtual void setPossibleActionDescription(const QString &description) = 0;
    virtual bool wantKeyEvent() = 0;
    virtual void keyEvent(QKeyEvent *event) = 0;

    /// The administrator's authorisation of the engine, as the editing side knows it: whether
    /// it is granted, and a request that offers the user to grant it (the editor's own prompts).
    /// The editor installs both; until then nothing is granted and a request is logged.
    struct Authorization
    {
        std::function<bool()> isAuthenticated;
        std::function<void()> requestAuthentication;
    };
    static void setAuthorization(Authorization authorization);
    static bool isAuthenticated();
    static void requestAuthentication();
};
