/*
 * Defines the logging category that the network code's messages go to.
 */
#include "NetworkLog.h"

Q_LOGGING_CATEGORY(lcNetwork, "qova.network")
