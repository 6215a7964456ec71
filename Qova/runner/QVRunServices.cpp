/*
 * Keeps the process-wide state that shortcut runs share, in two groups, each under its own mutex:
 * the count of auxiliary threads, and the missing class names with the last-run slots. Changes of
 * the count wake waitForAuxThreadsAtMost. QVShortcut::runObject fills the slots through
 * addLastCutAction, and running a slot calls runObject again with recording switched off. The
 * alert and runObject are called after m_mutex is released.
 */
#include "QVRunServices.h"

#include "QVAppl.h"
#include "QVEngineFolders.h"
#include "QVRunnerLog.h"
#include "QVShortcut.h"
#include "QVUtility.h"

#include <QCoreApplication>
#include <QThread>

QVRunServices &QVRunServices::shared()
{
    // Made at the first call and not deleted, so a thread still running while the process exits
    // finds it alive.
    static QVRunServices *services = new QVRunServices;
    return *services;
}

void QVRunServices::startAuxThread()
{
    std::lock_guard lock(m_auxLock);
    ++m_auxThreadNumber;
    m_auxChanged.notify_all();
}

void QVRunServices::stopAuxThread()
{
    std::lock_guard lock(m_auxLock);
    if (m_auxThreadNumber > 0)
        --m_auxThreadNumber;
    else
        qCWarning(lcQVRunServices, "QVAppl stopAuxThread without a matching startAuxThread");
    m_auxChanged.notify_all();
}

int QVRunServices::auxThreadNumber() const
{
    std::lock_guard lock(m_auxLock);
    return m_auxThreadNumber;
}

bool QVRunServices::waitForAuxThreadsAtMost(int count, std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_auxLock);
    // Returns at once when the count is low enough already; with two threads running and count 0,
    // two stopAuxThread calls must come before the timeout.
    return m_auxChanged.wait_for(lock, timeout, [&] { return m_auxThreadNumber <= count; });
}

void QVRunServices::addMissingPlugin(const QString &className)
{
    if (QVAppl::TraceAppEng())
        qCInfo(lcQVRunServices, "QVAppl addMissingPlugin '%s'", qPrintable(className));
    {
        std::lock_guard lock(m_mutex);
        if (m_missingPlugins.contains(className))
            return;
        // Recorded before the alert is shown, so of two threads that report the same class the
        // second returns above.
        m_missingPlugins.append(className);
    }
    qCWarning(lcQVRunServices, "QVAppl: the plug-in of the action class '%s' is not loaded", qPrintable(className));
    auto show = [className] {
        const QString title = QVUtility::localized(QStringLiteral("PluginManquant"));
        const QString message = QVUtility::localized(QStringLiteral("ActionInactive"));
        QVEngineFolders::shared().showAlertAfterLoading(
            title.contains(QLatin1String("%1")) ? title.arg(className) : title,
            message.contains(QLatin1String("%1")) ? message.arg(className) : message,
            QVUtility::localized(QStringLiteral("OK")));
    };
    auto *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread())
        show();
    else
        QMetaObject::invokeMethod(app, show, Qt::QueuedConnection);
}

QStringList QVRunServices::missingPlugins() const
{
    std::lock_guard lock(m_mutex);
    return m_missingPlugins;
}

void QVRunServices::addLastCutAction(const std::shared_ptr<QVShortcut> &shortcut)
{
    std::lock_guard lock(m_mutex);
    if (m_notRecordLastCutAction || !shortcut)
        return;
    // Shifted before it is overwritten: running A, then B, leaves B in slot 1 and A in slot 2.
    m_lastCutAction2 = m_lastCutAction1;
    m_lastCutAction1 = shortcut;
}

void QVRunServices::runLastCutAction1()
{
    runLastCutAction(1);
}

void QVRunServices::runLastCutAction2()
{
    runLastCutAction(2);
}

void QVRunServices::runLastCutAction(int slot)
{
    std::shared_ptr<QVShortcut> shortcut;
    {
        std::lock_guard lock(m_mutex);
        shortcut = (slot == 1 ? m_lastCutAction1 : m_lastCutAction2).lock();
        if (!shortcut)
            return;
        m_notRecordLastCutAction = true;
    }
    // runObject reaches addLastCutAction on this same thread, which takes m_mutex and sees the
    // flag; holding the lock here would deadlock.
    shortcut->runObject();
    std::lock_guard lock(m_mutex);
    m_notRecordLastCutAction = false;
}

std::shared_ptr<QVShortcut> QVRunServices::lastCutAction1() const
{
    std::lock_guard lock(m_mutex);
    return m_lastCutAction1.lock();
}

std::shared_ptr<QVShortcut> QVRunServices::lastCutAction2() const
{
    std::lock_guard lock(m_mutex);
    return m_lastCutAction2.lock();
}

void QVRunServices::clearLastCutActions()
{
    std::lock_guard lock(m_mutex);
    m_lastCutAction1.reset();
    m_lastCutAction2.reset();
    m_notRecordLastCutAction = false;
}

void QVRunServices::resetForTests()
{
    // Takes m_mutex itself, so it comes before the lock below.
    clearLastCutActions();
    std::lock_guard lock(m_mutex);
    m_missingPlugins.clear();
}
