// Date launchers: their next dates, their timers and "LaunchersDate.plist".
#include "QVLauncher.h"
#include "QVLaunchersManager.h"

void QVLauncher::readDateParams(const QVariantMap &params)
{
    m_dateDict = params;
}

void QVLauncher::stopDateTimer()
{
}

QDateTime QVLauncher::nextDateForDict(const QVariantMap &, const QDateTime &)
{
    // A default QDateTime is invalid, so callers must test isValid() before using the result.
    return {};
}

QString QVLauncher::nameOfDateLauncherWithParams(const QVariantMap &)
{
    return {};
}

void QVLauncher::programDateLauncher()
{
}

void QVLauncher::runLauncherFromTimer()
{
}

void QVLaunchersManager::observeEndOfReading()
{
}

void QVLaunchersManager::readSavedDates()
{
}

void QVLaunchersManager::forgetSavedDates()
{
    // The two arrays are emptied together so that neither keeps entries after the other has lost
    // them.
    m_launchersDateIDArray.clear();
    m_launchersDateDateArray.clear();
}

void QVLaunchersManager::saveDateLaunchersDate()
{
}

QDateTime QVLaunchersManager::nextDateForLauncherIDNum(quint32) const
{
    // The launcher's number is not read; the answer is an invalid date for each of them.
    return {};
}

void QVLaunchersManager::reprogramDateLaunchers()
{
}

void QVLaunchersManager::terminateApp()
{
    saveDateLaunchersDate();
}
