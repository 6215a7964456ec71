#pragma once

#include "QVActionExport.h"

#include <QString>
#include <memory>

class QVAction;

/// What runs an action in the engine: a running shortcut or the tester. An action's run ends
/// with exactly one report to its runner. A runner object may stand for one run only, so a
/// late report from a run that timed out never reaches a later run of the same action.
class QVACTION_EXPORT QVActionRunner
{
public:
    virtual ~QVActionRunner();

    virtual void setActionTerminatesWithoutError(const std::shared_ptr<QVAction> &action) = 0;
    virtual void setErrorWhenRunning(const QString &error, const std::shared_ptr<QVAction> &action) = 0;
    /// False once the run is being stopped: the action does no further step.
    virtual bool canGoRunning() = 0;
    /// Asked after a failed step: true to go on with the next step, false to stop.
    virtual bool canGoRunningAfterError(const QString &error) = 0;
};
