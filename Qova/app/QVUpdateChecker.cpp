/*
 * Asks a web feed for the latest version and tells the user when it is newer than the running one.
 * Checks come from start(), from the repeating timer or from a user's request, and all meet in
 * checkNow, which allows one download at a time. handleReply judges the answer, and finish shows
 * the result and emits checkFinished; a missing or bad feed address goes to finish directly. The
 * user defaults decide whether and how often checks run, so they have to be written before
 * armSchedule reads them.
 */
#include "QVUpdateChecker.h"

#include "QVAppl.h"
#include "QVApplLog.h"
#include "QVUtility.h"

#include <Bundle.h>
#include <UserDefaults.h>

#include <QDesktopServices>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QVersionNumber>

#include <climits>

namespace {

bool isWebAddress(const QUrl &url)
{
    // Applied to the feed address and to the page named in the feed, so a file: or mailto: address
    // from the feed is not handed to the desktop to open. QUrl keeps schemes in lower case, so
    // "HTTPS" passes too.
    return url.isValid() && !url.host().isEmpty()
        && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

} // namespace

QVUpdateChecker &QVUpdateChecker::shared()
{
    static QVUpdateChecker *checker = new QVUpdateChecker;
    return *checker;
}

QVUpdateChecker::QVUpdateChecker()
    : m_network(new QNetworkAccessManager(this))
{
    m_schedule.setSingleShot(false);
    connect(&m_schedule, &QTimer::timeout, this, [this] { checkNow(false); });
}

void QVUpdateChecker::applyPreferencesAtStart(bool checkUpdate)
{
    m_checkVersion = checkUpdate;
    auto &defaults = qova::UserDefaults::shared();
    // The argument only seeds the defaults when no choice is stored yet; a stored one is left as
    // it is. m_checkVersion takes the argument in both cases, and setCheckVersion later compares
    // against it.
    if (!defaults.objectForKey(QString::fromLatin1(kCheckAtStartKey)).isValid()) {
        defaults.setBool(checkUpdate, QString::fromLatin1(kCheckAtStartKey));
        if (checkUpdate)
            defaults.setInteger(kDefaultInterval, QString::fromLatin1(kCheckIntervalKey));
        defaults.synchronize();
    }
}

void QVUpdateChecker::setCheckVersion(bool on)
{
    auto &defaults = qova::UserDefaults::shared();
    if (m_checkVersion && !on) {
        m_checkVersion = false;
        defaults.setBool(false, QString::fromLatin1(kCheckAtStartKey));
        defaults.removeObject(QString::fromLatin1(kCheckIntervalKey));
    } else if (!m_checkVersion && on) {
        m_checkVersion = true;
        defaults.setBool(true, QString::fromLatin1(kCheckAtStartKey));
        defaults.setInteger(kDefaultInterval, QString::fromLatin1(kCheckIntervalKey));
    }
    defaults.synchronize();
    if (QVAppl::TraceAppEng())
        qCInfo(lcQVUpdate, "QVAppl versioncheck: automatic update checks %s", m_checkVersion ? "on" : "off");
    // Runs even when the setting did not change, and after the defaults are written, because
    // armSchedule reads those and not m_checkVersion.
    armSchedule();
}

void QVUpdateChecker::start()
{
    if (qova::UserDefaults::shared().boolForKey(QString::fromLatin1(kCheckAtStartKey)))
        checkNow(false);
    armSchedule();
}

int QVUpdateChecker::scheduledInterval() const
{
    // Reads the running timer, not the stored value, so the cap in armSchedule shows: a stored
    // 2592000 s (30 days) is cut to 2147483647 ms and comes back as 2147483.
    return m_schedule.isActive() ? int(m_schedule.intervalAsDuration().count() / 1000) : 0;
}

void QVUpdateChecker::armSchedule()
{
    auto &defaults = qova::UserDefaults::shared();
    // Stopped before the tests below, so that switching checks off or storing an unusable interval
    // also ends a schedule that is already running.
    m_schedule.stop();
    if (!defaults.boolForKey(QString::fromLatin1(kCheckAtStartKey)))
        return;
    qint64 seconds = kDefaultInterval;
    if (defaults.objectForKey(QString::fromLatin1(kCheckIntervalKey)).isValid())
        seconds = defaults.integerForKey(QString::fromLatin1(kCheckIntervalKey));
    if (seconds <= 0) {
        qCWarning(lcQVUpdate, "QVUpdateChecker: check interval %lld s is not a positive number; no scheduled checks",
            static_cast<long long>(seconds));
        return;
    }
    // QTimer counts milliseconds in an int: about 24 days at most.
    m_schedule.start(std::chrono::milliseconds(std::min<qint64>(seconds * 1000, INT_MAX)));
}

void QVUpdateChecker::setCurrentVersion(const QString &version)
{
    m_currentVersion = version;
}

QString QVUpdateChecker::currentVersion() const
{
    return m_currentVersion.isEmpty() ? qova::Bundle::mainBundle()->version() : m_currentVersion;
}

void QVUpdateChecker::checkNow(bool userRequested)
{
    // The flag only gathers here and is cleared in finish. A user's request made during a
    // scheduled download starts no second one, but it makes the running check show its result.
    m_userRequested = m_userRequested || userRequested;
    if (m_reply)
        return;
    const QString address = qova::UserDefaults::shared().stringForKey(QString::fromLatin1(kFeedURLKey)).trimmed();
    if (address.isEmpty())
        return finish(Outcome::NoFeed, QVUtility::localized(QStringLiteral("UpdateNoFeed")));
    const QUrl url(address, QUrl::StrictMode);
    if (!isWebAddress(url)) {
        qCWarning(lcQVUpdate, "QVUpdateChecker: the feed address \"%s\" is not an http or https address",
            qPrintable(address));
        return finish(Outcome::Failed, QStringLiteral("bad feed address %1").arg(address));
    }
    QNetworkRequest request(url);
    // Without a timeout a silent server would leave m_reply set, and later checks would return
    // early above.
    request.setTransferTimeout(kTransferTimeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    m_reply = m_network->get(request);
    connect(m_reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64) {
        if (received > kMaxFeedBytes && m_reply) {
            // Marked before abort(), which ends the reply with a plain "canceled" error and emits
            // finished. handleReply reads the mark to report the size as the reason.
            m_reply->setProperty("qovaTooLarge", true);
            m_reply->abort();
        }
    });
    connect(m_reply, &QNetworkReply::finished, this, &QVUpdateChecker::handleReply);
}

void QVUpdateChecker::handleReply()
{
    QNetworkReply *reply = m_reply;
    // Cleared before finish is called, so a receiver of checkFinished can start the next check at
    // once.
    m_reply = nullptr;
    if (!reply)
        return;
    // The reply is still emitting its finished signal, so it must not be deleted directly here.
    reply->deleteLater();
    const QString address = reply->url().toString();
    // One byte more than allowed is asked for: a body of exactly the limit passes, and a longer
    // one shows itself by that extra byte.
    const QByteArray body = reply->read(kMaxFeedBytes + 1);
    const bool tooLarge = body.size() > kMaxFeedBytes || reply->property("qovaTooLarge").toBool();
    if (reply->error() != QNetworkReply::NoError || tooLarge) {
        const QString why
            = tooLarge ? QStringLiteral("the feed is larger than %1 bytes").arg(kMaxFeedBytes) : reply->errorString();
        qCWarning(lcQVUpdate, "QVUpdateChecker: update check of %s failed: %s", qPrintable(address), qPrintable(why));
        return finish(Outcome::Failed, why);
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    // A document that failed to parse or is not an object gives an empty object here, so the reads
    // below yield empty values and the combined test rejects them.
    const QJsonObject feed = document.object();
    const QString latest = feed.value(QStringLiteral("version")).toString();
    const QUrl page(feed.value(QStringLiteral("page")).toString(), QUrl::StrictMode);
    const QVersionNumber latestNumber = QVersionNumber::fromString(latest);
    if (parseError.error != QJsonParseError::NoError || !document.isObject() || latestNumber.isNull()
        || !isWebAddress(page)) {
        const QString why = parseError.error != QJsonParseError::NoError
            ? parseError.errorString()
            : QStringLiteral("the feed needs a \"version\" number and an http or https \"page\"");
        qCWarning(
            lcQVUpdate, "QVUpdateChecker: the feed at %s is not usable: %s", qPrintable(address), qPrintable(why));
        return finish(Outcome::Failed, why);
    }
    // Compared number by number, not as text: 1.10 is newer than 1.9.
    if (latestNumber > QVersionNumber::fromString(currentVersion()))
        return finish(Outcome::NewerAvailable, latest, page.toString());
    finish(Outcome::UpToDate, latest);
}

void QVUpdateChecker::finish(Outcome outcome, const QString &detail, const QString &page)
{
    // Taken and cleared before a panel opens. A request made while the panel is up then keeps its
    // own flag, which a later clear would wipe.
    const bool userRequested = m_userRequested;
    m_userRequested = false;
    auto utility = QVUtility::sharedUtility();
    auto text = [](const char *key) {
        return QVUtility::localized(QString::fromLatin1(key));
    };
    switch (outcome) {
    case Outcome::NewerAvailable: {
        qCInfo(lcQVUpdate, "QVUpdateChecker: Qova %s is available (this is %s)", qPrintable(detail),
            qPrintable(currentVersion()));
        // This panel also appears for scheduled checks, unlike the others. The two-argument arg()
        // fills both places in one pass, so a "%2" inside the feed's version text is not replaced.
        const int answer = utility->runAlertPanelWithTitle(text("UpdateAvailable"),
            text("UpdateAvailableMessage").arg(detail, currentVersion()), text("UpdateShowPage"), text("UpdateLater"));
        if (answer == QVHostServices::AlertFirstButton)
            QDesktopServices::openUrl(QUrl(page));
        break;
    }
    case Outcome::UpToDate:
        if (QVAppl::TraceAppEng() || userRequested)
            qCInfo(lcQVUpdate, "QVUpdateChecker: Qova %s is up to date (feed: %s)", qPrintable(currentVersion()),
                qPrintable(detail));
        if (userRequested)
            utility->runAlertPanelWithTitle(
                text("UpdateNone"), text("UpdateNoneMessage").arg(currentVersion()), text("OK"));
        break;
    case Outcome::Failed:
        if (userRequested)
            utility->runAlertPanelWithTitle(text("UpdateFailed"), text("UpdateFailedMessage").arg(detail), text("OK"));
        break;
    case Outcome::NoFeed:
        if (userRequested) {
            qCInfo(lcQVUpdate, "QVUpdateChecker: no feed address is set (%s)", kFeedURLKey);
            utility->runAlertPanelWithTitle(text("UpdateFailed"), detail, text("OK"));
        }
        break;
    }
    // Emitted last, after a panel has been answered. The detail is the feed's version for
    // NewerAvailable and UpToDate, and the reason for Failed and NoFeed.
    Q_EMIT checkFinished(outcome, detail);
}
