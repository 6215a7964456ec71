#pragma once

#include <QList>
#include <QMutex>
#include <QString>
#include <functional>
#include <memory>
#include <mutex>

/// Closing an open alert from outside: an alert shown for an action's run closes when the run
/// is stopped. The service that shows the alert tells how to close it while it is open.
class QVAlertDismissal
{
public:
    /// Closes the alert, at once when it is open, before it shows otherwise. Any thread; short.
    void dismiss();
    bool isDismissed() const;
    /// How to close the open alert, called on the main thread; empty once it has closed. A
    /// closer given after dismiss() is called at once (queued).
    void setCloser(std::function<void()> closer);

private:
    mutable std::mutex m_mutex;
    bool m_dismissed = false;
    std::function<void()> m_closer;
};

/// The texts of one alert, as shown (already localized). Empty second and third buttons are
/// left out.
struct QVAlertRequest
{
    QString title;
    QString message;
    QString button1;
    QString button2;
    QString button3;
    /// When set, the alert closes (answering 1) once it is dismissed.
    std::shared_ptr<QVAlertDismissal> dismissal;
};

/// Shows the engine's alerts. Every alert of the engine goes through the service installed
/// here (by QVUtility::runAlertPanel, which brings it to the main thread first), so that a test
/// can answer alerts instead of a user: the test build of the engine installs a
/// QVScriptedAlertService; the program that ships always shows message boxes.
class QVAlertService
{
public:
    virtual ~QVAlertService();
    /// Shows the alert and answers 1 for the first button, 0 for the second, -1 for the third.
    /// Called on the main thread only.
    virtual int runAlert(const QVAlertRequest &request) = 0;
    /// Shows an alert that only informs (one button, no answer to wait for) and returns at
    /// once: the engine goes on with hot keys, launchers and the bus while it is open. Main
    /// thread only. The default answers it as runAlert does.
    virtual void showNotice(const QVAlertRequest &request);

    /// The service in use; a message-box service until another is installed. Never null.
    static std::shared_ptr<QVAlertService> current();
    /// Installs a service (null goes back to message boxes). Any thread.
    static void install(std::shared_ptr<QVAlertService> service);
};

/// Real alerts: a modal message box kept above other windows, raised and activated when it
/// shows, so the alert stays in front of whatever the user works in while it is open.
class QVMessageBoxAlertService : public QVAlertService
{
public:
    int runAlert(const QVAlertRequest &request) override;
    void showNotice(const QVAlertRequest &request) override;
};

/// Answers alerts from a list and records what they showed, each with one log line:
///   QVAlertService test hook: alert "<title>" / "<message>" [<b1>|<b2>|<b3>] answered <n>
/// (a notice takes an answer from the list too). Once the list is used up every alert gets 1.
class QVScriptedAlertService : public QVAlertService
{
public:
    explicit QVScriptedAlertService(QList<int> answers = {});
    int runAlert(const QVAlertRequest &request) override;

    /// Parses "1,0,-1"; entries that are not 1, 0 or -1 are logged and left out.
    static QList<int> parseAnswers(const QString &text);
    QList<QVAlertRequest> shown() const;
    void setAnswers(QList<int> answers);

private:
    mutable QMutex m_mutex;
    QList<int> m_answers;
    QList<QVAlertRequest> m_shown;
};
