/*
 * Defines the category that the power code logs to, named qova.power.
 */
#include "PowerLog.h"

Q_LOGGING_CATEGORY(lcPower, "qova.power")
