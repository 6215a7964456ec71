/*
 * Defines the logging categories under which the runner's sources write their messages.
 */
#include "QVRunnerLog.h"

Q_LOGGING_CATEGORY(lcQVActionsManager, "qova.engine.actions")
Q_LOGGING_CATEGORY(lcQVShortcut, "qova.engine.shortcuts")
Q_LOGGING_CATEGORY(lcQVTester, "qova.engine.tester")
Q_LOGGING_CATEGORY(lcQVRunServices, "qova.engine.runservices")
