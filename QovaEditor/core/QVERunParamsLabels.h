#pragma once

#include <QString>
#include <QVariantMap>

/// The texts that show run and result parameters in the lists and the editing windows.
namespace QVERunParamsLabels {

/// A blank, then "ExecuterInfiniment" (-1), "ExecuterUneFois" (0) or "ExecuterPlusieursFois"
/// with n; for -1 and n of 2 or more, ", " and "PauseExecuter" with the pause. A missing
/// dictionary or key counts as 0.
QString labelOfRunParametersDict(const QVariantMap &params);
/// "ResultBaseLabel" filled with "ResultLabel<success>", "ResultLabel<failing>" and the delay.
QString labelOfResultParametersDict(const QVariantMap &params);

} // namespace QVERunParamsLabels
