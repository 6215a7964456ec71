#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

class QNetworkAccessManager;
#include <QNetworkReply>

/// Tells the user when a newer version of Qova exists.
///
/// The release feed is a small JSON document at the address in the engine's user default
/// kFeedURLKey (http or https; empty by default, which means no check):
///   {"version": "1.2.0", "page": "https://example.org/qova/1.2.0"}
/// "version" is compared with the engine bundle's "CFBundleVersion"; "page" is opened (when the
/// user asks for it) to get the new version.
///
/// Checks run at start when the check-at-start default (kCheckAtStartKey) is on, then every
/// kCheckIntervalKey seconds (86400 when absent) while it stays on, and on request (the editor's
/// "updatecheck"). A newer version is announced by an alert; on request, "up to date" and
/// failures are announced too. Network and feed errors are logged. One check runs at a time.
class QVUpdateChecker : public QObject
{
    Q_OBJECT

public:
    static constexpr const char *kFeedURLKey = "QVUpdateFeedURL";
    static constexpr const char *kCheckAtStartKey = "QVUpdateCheckAtStart";
    static constexpr const char *kCheckIntervalKey = "QVUpdateCheckInterval";
    static constexpr int kDefaultInterval = 86400;
    /// A feed is a few lines; anything larger is not one.
    static constexpr qint64 kMaxFeedBytes = 64 * 1024;
    static constexpr int kTransferTimeoutMs = 30000;

    enum class Outcome { NewerAvailable, UpToDate, Failed, NoFeed };

    /// The engine's checker, living in the main thread.
    static QVUpdateChecker &shared();

    /// "GECheckUpdate" at start: kept as checkVersion(); when the check-at-start default is
    /// absent it takes the value (and, when on, the interval becomes 86400 s). An existing
    /// check-at-start default is left alone.
    void applyPreferencesAtStart(bool checkUpdate);
    /// The editor's "versioncheck": switches automatic checks on or off (interval 86400 s when
    /// on, removed when off). The defaults are synchronised in every case.
    void setCheckVersion(bool on);
    bool checkVersion() const { return m_checkVersion; }

    /// After start-up: checks now when automatic checks are on, and arms the schedule.
    void start();
    /// Checks the feed now. userRequested also announces "up to date" and failures.
    void checkNow(bool userRequested);
    bool isChecking() const { return m_reply != nullptr; }

    /// The version compared with the feed's; the main bundle's "CFBundleVersion" unless set.
    void setCurrentVersion(const QString &version);
    QString currentVersion() const;

    /// The schedule's interval now in force in seconds; 0 when there is no schedule.
    int scheduledInterval() const;

Q_SIGNALS:
    /// A check has ended (after its alert, if any, was answered).
    void checkFinished(QVUpdateChecker::Outcome outcome, const QString &detail);

private:
    QVUpdateChecker();
    void armSchedule();
    void finish(Outcome outcome, const QString &detail, const QString &page = {});
    void handleReply();

    bool m_checkVersion = false;
    bool m_userRequested = false;
    QString m_currentVersion;
    QNetworkAccessManager *m_network = nullptr;
    QPointer<QNetworkReply> m_reply;
    QTimer m_schedule;
};
