/*
 * Keeps one text per day in memory and on disk, and mirrors new lines in a window and as
 * notifications. A line enters through writeToReport, is passed to the object's own thread if
 * needed and joins today's entry in m_dict; a detached worker then saves the report, queues the
 * line for the window and posts it. m_lock guards the dictionary, its path and the file writes,
 * while m_writersMutex guards just the count of running workers. initReport has to run before
 * anything is written, because it sets m_path and loads the earlier days.
 */
#include "QVReport.h"

#include "QVEngineFolders.h"
#include "QVReportWindow.h"

#include "DistributedNotificationCenter.h"
#include "PropertyList.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QThread>
#include <QTimer>
#include <thread>

namespace {

Q_LOGGING_CATEGORY(lcReport, "qova.engine.report")

constexpr int kShowDelayMs = 500;

// Days older than the given number of days before now; keys that are not dates stay.
void prune(QVariantMap &report, const QDateTime &now, int days)
{
    if (days <= 0)
        return;
    const QDateTime limit = now.addDays(-days);
    for (auto it = report.begin(); it != report.end();) {
        const QDate date = QDate::fromString(it.key(), QStringLiteral("yyyyMMdd"));
        // A key stands for the midnight that starts its day. With days = 7 at 15:00 on the 10th,
        // the limit is 15:00 on the 3rd: the 3rd began before that and goes, the 4th stays, which
        // leaves seven days including today.
        if (date.isValid() && QDateTime(date, QTime(0, 0)) < limit)
            it = report.erase(it);
        else
            ++it;
    }
}

QString joinedText(const QVariantMap &report)
{
    QString text;
    // The map iterates in ascending key order, and for yyyyMMdd keys that is also date order, so
    // the oldest day's text comes first.
    for (auto it = report.cbegin(); it != report.cend(); ++it)
        text += it.value().toString();
    return text;
}

} // namespace

QVReport &QVReport::shared()
{
    // Never destroyed: writer threads may still run while the program exits.
    static QVReport *report = new QVReport;
    return *report;
}

QVReport::QVReport()
{
    // The first call of shared() may come from a worker thread. The object moves to the
    // application's thread because writeToReport compares the caller with thread(), and queued
    // calls are delivered there.
    if (QCoreApplication *app = QCoreApplication::instance())
        moveToThread(app->thread());
}

QVReport::~QVReport() = default;

QString QVReport::dayKey(const QDateTime &moment)
{
    return moment.toLocalTime().date().toString(QStringLiteral("yyyyMMdd"));
}

void QVReport::setClock(Clock clock)
{
    m_clock = std::move(clock);
}

QDateTime QVReport::now() const
{
    return m_clock ? m_clock() : QDateTime::currentDateTime();
}

void QVReport::setAuxThreadHooks(std::function<void()> start, std::function<void()> stop)
{
    std::lock_guard lock(m_lock);
    m_auxStart = std::move(start);
    m_auxStop = std::move(stop);
}

void QVReport::setReportEachItem(bool on)
{
    m_reportEachItem = on;
}

bool QVReport::reportEachItem() const
{
    return m_reportEachItem;
}

void QVReport::setDaysSaveReport(int days)
{
    m_daysSaveReport = days;
}

int QVReport::daysSaveReport() const
{
    return m_daysSaveReport;
}

std::mutex &QVReport::reportLock()
{
    return m_lock;
}

QVReport::ReloadLock::ReloadLock(QVReport &report)
    : m_report(report)
{
    m_report.m_lock.lock();
    m_report.m_reloading = true;
}

QVReport::ReloadLock::~ReloadLock()
{
    unlock();
}

void QVReport::ReloadLock::unlock()
{
    if (!m_locked)
        return;
    m_locked = false;
    // Cleared while the lock is still held. After the unlock another ReloadLock could already have
    // set the flag for itself, and a late clear would wipe it.
    m_report.m_reloading = false;
    m_report.m_lock.unlock();
}

void QVReport::initReport()
{
    if (m_init)
        return;
    const QString path
        = QDir(QVEngineFolders::shared().prefsPathForDataType(1)).filePath(QString::fromLatin1(kReportFileName));
    QString error;
    bool ok = false;
    QVariantMap report;
    const QFileInfo info(path);
    if (info.exists() && !info.isFile()) {
        // A FIFO or a device would block the engine in open(); the first line replaces it.
        qCWarning(lcReport, "QVAppl initReport: %s is not a regular file, starting an empty report", qPrintable(path));
    } else if (info.exists()) {
        report = qova::PropertyList::readDictionaryFile(path, &ok, &error);
        if (!ok) {
            // The next line rewrites the file from the empty report: keep the old days aside.
            QString aside = path + QStringLiteral(".damaged");
            if (QFileInfo::exists(aside))
                aside
                    += QLatin1Char('-') + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmsszzz"));
            // QFile::copy does not overwrite an existing file, which is why a second damaged
            // report needs the time stamp in its name.
            if (QFile::copy(path, aside))
                qCWarning(lcReport, "QVAppl initReport: %s; copied to %s, starting an empty report", qPrintable(error),
                    qPrintable(aside));
            else
                qCWarning(lcReport, "QVAppl initReport: %s; it cannot be copied aside to %s, starting an empty report",
                    qPrintable(error), qPrintable(aside));
            report.clear();
        }
    }
    prune(report, now(), m_daysSaveReport);
    {
        std::lock_guard lock(m_lock);
        m_path = path;
        m_dict = report;
        m_init = true;
    }
    QVReportWindow *window = reportWindow();
    // The window gets the loaded days before writeLine adds the new line to m_dict. That line
    // arrives later through appendToWindow, so it is not shown twice.
    window->setReportText(joinedText(report));
    window->centerOnScreen();
}

void QVReport::writeToReport(const QString &line)
{
    // On the main thread while a reload holds the lock (an event loop run during the reload),
    // waiting for the lock would never end: the line is written once the reload is over.
    if (QThread::currentThread() != thread() || m_reloading) {
        QMetaObject::invokeMethod(
            this, [this, line] { writeToReport(line); }, Qt::QueuedConnection);
        return;
    }
    writeLine(line);
}

void QVReport::writeLine(const QString &line)
{
    initReport();
    std::function<void()> auxStart, auxStop;
    {
        std::lock_guard lock(m_lock);
        const QString key = dayKey(now());
        m_dict.insert(key, m_dict.value(key).toString() + line);
        auxStart = m_auxStart;
        auxStop = m_auxStop;
    }
    {
        std::lock_guard lock(m_writersMutex);
        // Counted before the thread starts, so waitForWriters cannot see zero while a writer is
        // about to run. The count drops after auxStop, so the hooks have also returned once the
        // wait ends.
        ++m_writers;
    }
    std::thread([this, line, auxStart, auxStop] {
        if (auxStart)
            auxStart();
        writeReportFileInThread(line);
        if (auxStop)
            auxStop();
        std::lock_guard lock(m_writersMutex);
        --m_writers;
        m_writersDone.notify_all();
    }).detach();

    if (m_reportEachItem)
        QTimer::singleShot(kShowDelayMs, this, [this] { showReport(); });
}

void QVReport::writeReportFileInThread(const QString &line)
{
    {
        // Workers may get the lock in another order than their lines came in. Each one writes the
        // whole of m_dict as it stands at that moment, so the last to run still leaves the
        // complete report on disk.
        std::lock_guard lock(m_lock);
        QString error;
        // A failed write is only logged: the next line writes the whole report again.
        if (!qova::PropertyList::writeFile(m_path, m_dict, &error))
            qCWarning(lcReport, "QVAppl writeReportFileInThread: %s", qPrintable(error));
    }
    // This runs on a worker thread and widgets belong to the GUI thread, so the append is queued
    // to the object's thread.
    QMetaObject::invokeMethod(
        this, [this, line] { appendToWindow(line); }, Qt::QueuedConnection);
    qova::DistributedNotificationCenter::defaultCenter().post(QString::fromLatin1(kLauncherNotification),
        {{QStringLiteral("action"), QStringLiteral("report")}, {QStringLiteral("report"), line}});
}

void QVReport::appendToWindow(const QString &line)
{
    reportWindow()->appendReportText(line);
}

void QVReport::cleanReport()
{
    initReport();
    {
        std::lock_guard lock(m_lock);
        m_dict.clear();
        // Written now, so the cleared days do not come back at the next start.
        QString error;
        if (!qova::PropertyList::writeFile(m_path, m_dict, &error))
            qCWarning(lcReport, "QVAppl cleanReport: %s", qPrintable(error));
    }
    reportWindow()->setReportText(QString());
}

void QVReport::showReport()
{
    initReport();
    QVReportWindow *window = reportWindow();
    window->show();
    window->raise();
    window->activateWindow();
    window->scrollToEnd();
}

QVReportWindow *QVReport::reportWindow()
{
    if (!m_window) {
        m_window = new QVReportWindow;
        connect(m_window, &QVReportWindow::cleanRequested, this, [this] { cleanReport(); });
    }
    return m_window;
}

QVariantMap QVReport::reportDictionary() const
{
    std::lock_guard lock(m_lock);
    return m_dict;
}

QString QVReport::reportPath() const
{
    std::lock_guard lock(m_lock);
    return m_path;
}

void QVReport::waitForWriters()
{
    std::unique_lock lock(m_writersMutex);
    // Waits for the threads only: the appendToWindow calls they queued still need the event loop
    // to run.
    m_writersDone.wait(lock, [this] { return m_writers == 0; });
}

void QVReport::resetForTests()
{
    // Has to come before m_lock is taken: the writers need that lock, so waiting with it held
    // would never end. They also still use m_path, which is cleared below.
    waitForWriters();
    {
        std::lock_guard lock(m_lock);
        m_dict.clear();
        m_path.clear();
        m_init = false;
        m_auxStart = nullptr;
        m_auxStop = nullptr;
    }
    m_clock = nullptr;
    m_reportEachItem = false;
    m_daysSaveReport = 0;
    if (m_window) {
        m_window->hide();
        m_window->setReportText(QString());
    }
}
