#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

class QVReportWindow;

/// The engine's dated report of what its shortcuts did.
///
/// "Report.plist" in the objects folder: a dictionary whose keys are local dates "%Y%m%d" and
/// whose values are the lines of that day, concatenated as given. The report is loaded at its
/// first use in a run (pruning days older than setDaysSaveReport() days), rewritten whole and
/// atomically by a worker thread after every line, shown in the report window, and every line
/// is posted on the session bus as "QVLauncherNotification" {"action": "report", "report": line}.
class QVReport : public QObject
{
    Q_OBJECT

public:
    static constexpr const char *kReportFileName = "Report.plist";
    static constexpr const char *kLauncherNotification = "QVLauncherNotification";

    using Clock = std::function<QDateTime()>;

    static QVReport &shared();

    /// Adds a line to today's text. Meant for the main thread; a call from another thread is
    /// handed to the main thread (lines from many threads are all kept, in arrival order).
    void writeToReport(const QString &line);
    /// Loads "Report.plist" once per run.
    void initReport();
    /// Empties the report, its window and the file.
    void cleanReport();
    /// Brings the report window to the front, scrolled to its end.
    void showReport();

    void setReportEachItem(bool on);
    bool reportEachItem() const;
    /// Days kept at the first load of a run; 0 or less keeps every day.
    void setDaysSaveReport(int days);
    int daysSaveReport() const;

    /// Guards the report in memory and its file; readPrefs holds it while the objects load.
    std::mutex &reportLock();
    /// Holds reportLock() for a reload of the objects; a line asked for on the main thread
    /// meanwhile is written once the reload has let go instead of waiting for the lock.
    class ReloadLock
    {
    public:
        explicit ReloadLock(QVReport &report);
        ~ReloadLock();
        void unlock();
        ReloadLock(const ReloadLock &) = delete;
        ReloadLock &operator=(const ReloadLock &) = delete;

    private:
        QVReport &m_report;
        bool m_locked = true;
    };

    /// The time used for day keys and pruning (tests set a fixed moment).
    void setClock(Clock clock);
    QDateTime now() const;
    /// Called around each writer thread (the engine counts its auxiliary threads).
    void setAuxThreadHooks(std::function<void()> start, std::function<void()> stop);

    /// "%Y%m%d" of a local date-time.
    static QString dayKey(const QDateTime &moment);

    /// The report in memory (tests).
    QVariantMap reportDictionary() const;
    QString reportPath() const;
    QVReportWindow *reportWindow();
    /// Waits until every writer thread started so far has finished.
    void waitForWriters();
    /// Waits for the writers, then forgets everything loaded and the settings.
    void resetForTests();

private:
    QVReport();
    ~QVReport() override;
    void writeReportFileInThread(const QString &line);
    void appendToWindow(const QString &line);
    void writeLine(const QString &line);

    mutable std::mutex m_lock;
    QVariantMap m_dict;
    QString m_path;
    bool m_init = false;
    std::atomic<bool> m_reportEachItem {false};
    std::atomic<int> m_daysSaveReport {0};
    std::atomic<bool> m_reloading {false};
    Clock m_clock;
    std::function<void()> m_auxStart;
    std::function<void()> m_auxStop;
    QVReportWindow *m_window = nullptr;

    std::mutex m_writersMutex;
    std::condition_variable m_writersDone;
    int m_writers = 0;
};
