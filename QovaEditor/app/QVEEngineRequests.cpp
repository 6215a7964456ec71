/*
 * Takes the engine's "QVLauncherNotification" posts and turns each into work in the editor, chosen
 * by the post's "action" word. A report line goes to the report window, an action ID to the
 * actions manager and a test request to the window in front. Posts arrive only after
 * connectEngine(), which keeps the observer token that the destructor gives back. A word that
 * matches no branch is dropped without a log line.
 */
#include "QVEEngineRequests.h"

#include "QVEAppLog.h"
#include "QVEController.h"
#include "QVEReportWindow.h"

#include <DistributedNotificationCenter.h>
#include <QVEActionsManager.h>
#include <QVEEditingFrame.h>
#include <QVEEditingWindows.h>
#include <Sounds.h>

#include <QApplication>

QVEEngineRequests::QVEEngineRequests(QObject *parent)
    : QObject(parent)
{
}

QVEEngineRequests::~QVEEngineRequests()
{
    // The observer's closure holds this object, so it goes first; without connectEngine() there is
    // no token.
    if (m_launcherToken.isValid())
        qova::DistributedNotificationCenter::defaultCenter().removeObserver(m_launcherToken);
    delete m_report;
}

void QVEEngineRequests::connectEngine()
{
    // Meant to be called once: a second call would overwrite the first token, which could then not
    // be given back.
    m_launcherToken = qova::DistributedNotificationCenter::defaultCenter().addObserver(
        QStringLiteral("QVLauncherNotification"),
        [this](const QString &, const QVariantMap &userInfo) { launcherNotification(userInfo); }, this);
}

void QVEEngineRequests::launcherNotification(const QVariantMap &userInfo)
{
    const QString word = userInfo.value(QStringLiteral("action")).toString();
    const QVariant param = userInfo.value(QStringLiteral("param0"));
    if (word == QLatin1String("report")) {
        const QVariant line = userInfo.value(QStringLiteral("report"));
        // toString() would turn a missing value into an empty line and a number into digits, so
        // only a real string passes.
        if (line.metaType().id() != QMetaType::QString) {
            qCWarning(lcEditorLink, "QVEController launcherNotification report ignored: no report text");
            return;
        }
        addToReport(line.toString());
    } else if (word == QLatin1String("editaction")) {
        // A missing param0 would otherwise pass as action ID 0.
        bool ok = false;
        const quint32 id = param.toUInt(&ok);
        if (!ok) {
            qCWarning(lcEditorLink, "QVEController launcherNotification editaction ignored: param0 is no action ID");
            return;
        }
        QVEActionsManager::sharedManager().editActionsID({id});
    } else if (word == QLatin1String("testedited")) {
        tryTestEditedObject();
    }
}

QVEReportWindow *QVEEngineRequests::reportWindow()
{
    // The QPointer clears itself when the window is destroyed, so the next line gets a new window.
    if (!m_report)
        m_report = new QVEReportWindow;
    return m_report;
}

void QVEEngineRequests::addToReport(const QString &line)
{
    reportWindow()->addToReport(line);
}

void QVEEngineRequests::tryTestEditedObject()
{
    // An active window that can test itself has the last word; the editing frame is asked only
    // when there is none.
    if (auto *window = dynamic_cast<QVETestableWindow *>(QApplication::activeWindow())) {
        window->testEditedObject();
        return;
    }
    if (QVEEditingFrame *frame = QVEEditingWindows::shared().activeFrame(); frame && frame->testEditedObject())
        return;
    qova::Sounds::playFailSound();
}
