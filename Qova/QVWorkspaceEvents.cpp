/*
 * Gives the workspace events' start-up step an empty body: it changes nothing.
 */
#include "QVWorkspaceEvents.h"

void QVWorkspaceEvents::installInEngine()
{
}
