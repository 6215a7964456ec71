#pragma once

#include <NotificationCenter.h>

#include <QObject>
#include <QPointer>
#include <QVariantMap>

class QVEReportWindow;

/// What the engine asks of the editor ("QVLauncherNotification": a report line, an action to
/// edit, the front editing window's object to test) and the report window those lines reach.
class QVEEngineRequests : public QObject
{
    Q_OBJECT

public:
    explicit QVEEngineRequests(QObject *parent = nullptr);
    ~QVEEngineRequests() override;

    /// Starts listening to the engine.
    void connectEngine();
    void launcherNotification(const QVariantMap &userInfo);

    /// The report window, made at the first need.
    QVEReportWindow *reportWindow();
    void addToReport(const QString &line);
    /// The front window tests its object; a failure sound when none can.
    static void tryTestEditedObject();

private:
    qova::ObserverToken m_launcherToken;
    QPointer<QVEReportWindow> m_report;
};
