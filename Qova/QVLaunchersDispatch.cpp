// The launchers manager's dispatch of application and system events.
#include "QVLaunchersManager.h"

// Empty body: calling it subscribes to nothing.
void QVLaunchersManager::observeSystemEvents()
{
}

void QVLaunchersManager::launchAppNotification(const QString &)
{
}

void QVLaunchersManager::terminateAppNotification(const QString &)
{
}

// Both parameters stay unnamed because the body reads neither; their types must still match the
// declaration in the class.
void QVLaunchersManager::frontAppChangedNotification(const QString &, const QString &)
{
}

void QVLaunchersManager::bootNotification()
{
}

void QVLaunchersManager::sleepNotification()
{
}

void QVLaunchersManager::wakeNotification()
{
}

void QVLaunchersManager::shutdownNotification()
{
}
