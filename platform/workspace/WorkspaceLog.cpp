/*
 * Defines the logging category that the workspace code writes to.
 */
#include "WorkspaceLog.h"

Q_LOGGING_CATEGORY(lcWorkspace, "qova.workspace")
