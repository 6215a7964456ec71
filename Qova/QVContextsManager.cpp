/*
 * Gives the contexts' start-up step an empty body: it changes nothing.
 */
#include "QVContextsManager.h"

void QVContextsManager::installInEngine()
{
}
