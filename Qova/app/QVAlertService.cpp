/*
 * Shows alerts through one replaceable service: message boxes by default, or a scripted service
 * that answers from a list. A request may carry a dismissal object, through which another thread
 * can close the open box; the closing itself is queued to the main thread. The installed service
 * and the dismissal state each have their own mutex.
 */
#include "QVAlertService.h"

#include "QVApplLog.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <mutex>

namespace {
std::mutex s_mutex;
std::shared_ptr<QVAlertService> s_service;
} // namespace

namespace {
// Without an application object the call is dropped, since no event loop could run it.
void postToMainThread(const std::function<void()> &f)
{
    if (auto *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, f, Qt::QueuedConnection);
}
} // namespace

void QVAlertDismissal::dismiss()
{
    std::function<void()> closer;
    {
        std::lock_guard lock(m_mutex);
        if (m_dismissed)
            return;
        m_dismissed = true;
        // Copied so that it is posted after the lock is released. Only the first dismiss() gets
        // this far.
        closer = m_closer;
    }
    if (closer)
        postToMainThread(closer);
}

bool QVAlertDismissal::isDismissed() const
{
    std::lock_guard lock(m_mutex);
    return m_dismissed;
}

void QVAlertDismissal::setCloser(std::function<void()> closer)
{
    bool now = false;
    {
        std::lock_guard lock(m_mutex);
        m_closer = closer;
        // Covers a dismissal that came before the closer was known: dismiss() found nothing to
        // post, so it is posted here. An empty closer only clears the old one.
        now = m_dismissed && closer;
    }
    if (now)
        postToMainThread(closer);
}

QVAlertService::~QVAlertService() = default;

void QVAlertService::showNotice(const QVAlertRequest &request)
{
    // The answer is dropped, but the call lasts as long as runAlert() does; a service that must
    // return at once overrides this.
    runAlert(request);
}

std::shared_ptr<QVAlertService> QVAlertService::current()
{
    std::lock_guard lock(s_mutex);
    if (!s_service)
        s_service = std::make_shared<QVMessageBoxAlertService>();
    // Returning a shared pointer keeps the service alive for a caller still showing an alert while
    // install() replaces it.
    return s_service;
}

void QVAlertService::install(std::shared_ptr<QVAlertService> service)
{
    std::lock_guard lock(s_mutex);
    s_service = std::move(service);
}

namespace {

void fillBox(QMessageBox &box, const QVAlertRequest &request)
{
    box.setWindowTitle(request.title);
    box.setText(request.title);
    box.setInformativeText(request.message);
    box.setIcon(QMessageBox::Warning);
    // The engine has no window of its own in front: the alert must not vanish behind the
    // application the user works in.
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
}

} // namespace

void QVMessageBoxAlertService::showNotice(const QVAlertRequest &request)
{
    auto *box = new QMessageBox;
    // Nobody waits for this box, so it deletes itself when closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    fillBox(*box, request);
    box->addButton(request.button1.isEmpty() ? QStringLiteral("OK") : request.button1, QMessageBox::AcceptRole);
    box->show();
    box->raise();
    box->activateWindow();
}

int QVMessageBoxAlertService::runAlert(const QVAlertRequest &request)
{
    QMessageBox box;
    fillBox(box, request);
    QPushButton *first
        = box.addButton(request.button1.isEmpty() ? QStringLiteral("OK") : request.button1, QMessageBox::AcceptRole);
    QPushButton *second = nullptr;
    QPushButton *third = nullptr;
    if (!request.button2.isEmpty())
        second = box.addButton(request.button2, QMessageBox::RejectRole);
    if (!request.button3.isEmpty())
        third = box.addButton(request.button3, QMessageBox::DestructiveRole);
    box.setDefaultButton(first);
    // Makes Esc and the window's close button count as the second button, answer 0.
    if (second)
        box.setEscapeButton(second);
    if (request.dismissal) {
        // Dismissed before it was shown: the box never appears. A dismissal arriving after this
        // test is caught by setCloser(), which queues the closer for exec() to run.
        if (request.dismissal->isDismissed())
            return 1;
        // A closer already queued may run after this function has returned and the box is gone;
        // the guarded pointer is null by then.
        request.dismissal->setCloser([guard = QPointer<QMessageBox>(&box)] {
            if (guard)
                guard->done(0);
        });
    }
    box.show();
    box.raise();
    box.activateWindow();
    box.exec();
    if (request.dismissal)
        request.dismissal->setCloser({});
    // A button clicked before the dismissal took effect still counts; only a box closed without a
    // click answers 1 here.
    if (request.dismissal && request.dismissal->isDismissed() && !box.clickedButton())
        return 1;
    const auto *clicked = box.clickedButton();
    if (clicked && clicked == second)
        return 0;
    if (clicked && clicked == third)
        return -1;
    return 1;
}

QVScriptedAlertService::QVScriptedAlertService(QList<int> answers)
    : m_answers(std::move(answers))
{
}

QList<int> QVScriptedAlertService::parseAnswers(const QString &text)
{
    QList<int> answers;
    const auto parts = text.split(QLatin1Char(','), Qt::SkipEmptyParts);
    // For example "1, 2,,-1" gives 1 and -1: the 2 is logged and left out, the empty part is
    // skipped silently.
    for (const QString &part : parts) {
        bool ok = false;
        const int value = part.trimmed().toInt(&ok);
        if (ok && value >= -1 && value <= 1)
            answers.append(value);
        else
            qCWarning(
                lcQVUtility, "QVAlertService test hook: answer '%s' is not 1, 0 or -1; left out", qPrintable(part));
    }
    return answers;
}

int QVScriptedAlertService::runAlert(const QVAlertRequest &request)
{
    int answer = 1;
    {
        QMutexLocker locker(&m_mutex);
        // Taking the answer and recording the request under one lock keeps the two in the same
        // order. With answers {0}, the first alert gets 0 and the next ones 1.
        if (!m_answers.isEmpty())
            answer = m_answers.takeFirst();
        m_shown.append(request);
    }
    qCInfo(lcQVUtility, "QVAlertService test hook: alert \"%s\" / \"%s\" [%s|%s|%s] answered %d",
        qPrintable(request.title), qPrintable(request.message), qPrintable(request.button1),
        qPrintable(request.button2), qPrintable(request.button3), answer);
    return answer;
}

QList<QVAlertRequest> QVScriptedAlertService::shown() const
{
    QMutexLocker locker(&m_mutex);
    return m_shown;
}

void QVScriptedAlertService::setAnswers(QList<int> answers)
{
    QMutexLocker locker(&m_mutex);
    // Replaces the answers still waiting; the alerts recorded so far stay in shown().
    m_answers = std::move(answers);
}
