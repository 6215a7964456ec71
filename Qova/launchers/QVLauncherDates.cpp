// Date launchers: their next dates, their timers and "LaunchersDate.plist".
#include "QVLauncher.h"
#include "QVLaunchersManager.h"

#include "QVAppl.h"
#include "QVEngineFolders.h"
#include "QVLaunchersLog.h"
#include "QVUtility.h"

#include <NotificationCenter.h>
#include <PropertyList.h>
#include <VariantTypes.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace {

// A timer never waits longer than this: a long QTimer would be cut at about 24 days and would
// not count time spent asleep, and a clock that was set meanwhile is seen at the next step.
constexpr int kDateStepMsec = 60 * 1000;
// A date seen this late was not watched (the computer slept, the clock jumped forward): it is
// a passed date, handled as the launcher says, not a firing.
constexpr qint64 kLateDateMsec = 2 * qint64(kDateStepMsec);
// While an alert is open, a queued call may be running inside its event loop, in the middle of
// the start or reload sequence: passed dates wait until it is closed.
constexpr int kAlertRetryMsec = 200;
// Every day of the month occurs at least once a year.
constexpr int kLongestSearchDays = 400;

const QString kFileName = QString::fromLatin1(QVLaunchersManager::kDatesFileName);
const QString kIDKey = QStringLiteral("LauncherID");
const QString kDateKey = QStringLiteral("LauncherDate");
const QString kFileDateFormat = QStringLiteral("dd/MM/yyyy,HH:mm:ss");

std::optional<qint64> wholeNumber(const QVariant &value)
{
    if (qova::isIntegerVariant(value) || value.typeId() == QMetaType::Bool)
        return value.toLongLong();
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
        const double number = value.toDouble();
        if (std::isfinite(number) && number == std::floor(number) && std::fabs(number) < 1e15)
            return qint64(number);
    }
    return std::nullopt;
}

// A number parameter; absent or of another kind reads as 0 (the latter logged).
qint64 numberParam(const QVariantMap &params, const QString &key)
{
    const QVariant value = params.value(key);
    if (!value.isValid())
        return 0;
    if (const auto number = wholeNumber(value))
        return *number;
    qCWarning(lcQVLaunchers, "QVLauncher date: \"%s\" is not a whole number, read as 0", qPrintable(key));
    return 0;
}

int dateType(const QVariantMap &params)
{
    return int(numberParam(params, QStringLiteral("launcherdatetype")));
}

// The numbers of "launcherdatedays" in stored order; entries that are no whole number are left
// out (logged), a value that is no array reads as empty.
QList<qint64> dateDays(const QVariantMap &params)
{
    const QVariant value = params.value(QStringLiteral("launcherdatedays"));
    if (!value.isValid())
        return {};
    if (value.typeId() != QMetaType::QVariantList) {
        qCWarning(lcQVLaunchers, "QVLauncher date: \"launcherdatedays\" is not an array, read as empty");
        return {};
    }
    QList<qint64> days;
    for (const QVariant &entry : value.toList()) {
        if (const auto number = wholeNumber(entry))
            days.append(*number);
        else
            qCWarning(lcQVLaunchers, "QVLauncher date: a day of \"launcherdatedays\" is not a whole number, left out");
    }
    return days;
}

QString dateTimeText(const QVariantMap &params)
{
    const QVariant value = params.value(QStringLiteral("launcherdatetime"));
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

// "%H:%M:%S": hours, minutes and seconds of one or two digits each.
QTime timeOfDay(const QVariantMap &params)
{
    static const QRegularExpression pattern(QStringLiteral("^\\s*(\\d{1,2}):(\\d{1,2}):(\\d{1,2})\\s*$"));
    const QRegularExpressionMatch match = pattern.match(dateTimeText(params));
    if (!match.hasMatch())
        return {};
    return QTime(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
}

// "%d/%m/%Y,%H:%M:%S", local time; invalid when it is not one.
QDateTime parseFileDate(const QString &text)
{
    static const QRegularExpression pattern(
        QStringLiteral("^\\s*(\\d{1,2})/(\\d{1,2})/(\\d{4}),(\\d{1,2}):(\\d{1,2}):(\\d{1,2})\\s*$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return {};
    const QDate date(match.captured(3).toInt(), match.captured(2).toInt(), match.captured(1).toInt());
    const QTime time(match.captured(4).toInt(), match.captured(5).toInt(), match.captured(6).toInt());
    if (!date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time);
}

// A day, then a time of day, in the local time zone. A time that the day skips (the hour
// the clocks are put forward) comes out as the same moment written in the new offset, later
// on that day.
QDateTime localDateTime(const QDate &date, const QTime &time)
{
    QDateTime result(date, time);
    if (!result.isValid())
        result = QDateTime(date, QTime(0, 0)).addSecs(QTime(0, 0).secsTo(time));
    return result;
}

// The date without its time, in the locale's middle length ("Jan 5, 2024").
QString mediumDate(const QDate &date)
{
    const QLocale locale;
    QString format = locale.dateFormat(QLocale::LongFormat);
    static const QRegularExpression weekday(QStringLiteral("d{4}[,\\s]*"));
    format.remove(weekday);
    format.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    return locale.toString(date, format.trimmed());
}

QDateTime nowFor(QVLaunchersManager *manager)
{
    return manager ? manager->scheduler().currentDateTime() : QDateTime::currentDateTime();
}

} // namespace

// QVLauncher

void QVLauncher::readDateParams(const QVariantMap &params)
{
    m_dateDict = params;
    if (m_manager)
        m_nextTimerDate = m_manager->nextDateForLauncherIDNum(m_id);
    programDateLauncher();
}

void QVLauncher::stopDateTimer()
{
    if (m_dateTimer && m_manager)
        m_manager->unqueueDate(m_dateDue, m_dateTimer);
    m_dateTimer = 0;
}

QDateTime QVLauncher::nextDateForDict(const QVariantMap &params, const QDateTime &now)
{
    const QTime time = timeOfDay(params);
    if (!time.isValid()) {
        qCWarning(lcQVLaunchers, "QVLauncher nextDateForDict: \"launcherdatetime\" \"%s\" is no time of day, no date",
            qPrintable(dateTimeText(params)));
        return {};
    }
    const QDateTime localNow = now.toLocalTime();
    QDate day = localNow.date();
    if (localNow > localDateTime(day, time))
        day = day.addDays(1);

    const int type = dateType(params);
    if (type != 1 && type != 2)
        return localDateTime(day, time);

    QList<int> wanted;
    for (qint64 number : dateDays(params)) {
        const bool possible = type == 1 ? number >= 0 && number <= 6 : number >= 1 && number <= 31;
        if (possible)
            wanted.append(int(number));
    }
    if (wanted.isEmpty())
        return {};
    for (int step = 0; step < kLongestSearchDays; ++step, day = day.addDays(1)) {
        // Qt counts Monday 1 to Sunday 7; the stored weekdays count Sunday 0 to Saturday 6.
        const int number = type == 1 ? day.dayOfWeek() % 7 : day.day();
        if (wanted.contains(number))
            return localDateTime(day, time);
    }
    return {};
}

QString QVLauncher::nameOfDateLauncherWithParams(const QVariantMap &params)
{
    QString name;
    const int type = dateType(params);
    if (type == 0) {
        name = QVUtility::localized(QStringLiteral("ChaqueJour"));
    } else if (type == 1 || type == 2) {
        QStringList days;
        for (qint64 number : dateDays(params)) {
            days << (type == 1 ? QVUtility::localized(QStringLiteral("Jour%1").arg(number)) : QString::number(number));
        }
        name = QStringLiteral("%1 (%2)").arg(
            QVUtility::localized(QLatin1String(type == 1 ? "ChaqueSemaine" : "ChaqueMois")),
            days.join(QStringLiteral(", ")));
    }
    return name + QLatin1Char(' ') + QVUtility::localized(QStringLiteral("ADeHeure")) + QLatin1Char(' ')
        + dateTimeText(params);
}

void QVLauncher::programDateLauncher()
{
    if (m_type != Date)
        return;
    // An alert below runs an event loop in which the objects may be read again.
    const auto hold = weak_from_this().lock();
    stopDateTimer();
    if (m_nextTimerDate.isValid() && m_nextTimerDate < nowFor(m_manager)) {
        const QDateTime passed = std::exchange(m_nextTimerDate, {});
        if (m_manager && m_manager->m_readingDates)
            m_manager->addPassedDate(this, passed);
        else
            handlePassedDate(passed);
        if (!m_manager)
            return;
    }
    m_nextTimerDate = {};
    armNextDate(nowFor(m_manager));
}

void QVLauncher::runLauncherFromTimer()
{
    const auto hold = weak_from_this().lock();
    stopDateTimer();
    const QDateTime fired = std::exchange(m_nextTimerDate, {});
    runLauncher();
    if (!m_manager || m_type != Date)
        return;
    // A timer that fires on the very second would find the same date again.
    QDateTime from = nowFor(m_manager);
    if (fired.isValid() && from <= fired)
        from = fired.addMSecs(1);
    stopDateTimer();
    armNextDate(from);
}

void QVLauncher::handlePassedDate(const QDateTime &date)
{
    const qint64 warnOver = numberParam(m_dateDict, QStringLiteral("launcherdatewarnover"));
    if (QVAppl::TraceRun())
        qCInfo(lcQVLaunchers, "QVLauncher programDateLauncher: %s passed for launcher %u, warnover %lld",
            qPrintable(date.toString(kFileDateFormat)), m_id, static_cast<long long>(warnOver));
    if (warnOver == 2) {
        runLauncher();
        return;
    }
    if (warnOver != 1 || m_linkedObjects.isEmpty())
        return;
    const auto hold = weak_from_this().lock();
    const QDateTime local = date.toLocalTime();
    const QString title = QVUtility::localized(QStringLiteral("LanceurDateDepasse"))
                              .arg(nameOfDateLauncherWithParams(m_dateDict), mediumDate(local.date()),
                                  QLocale().toString(local, QLocale().timeFormat(QLocale::LongFormat)));
    const int answer = QVUtility::sharedUtility()->runAlertPanelWithTitle(title,
        QVUtility::localized(QStringLiteral("QuoiFaireLaunceur")),
        QVUtility::localized(QStringLiteral("LancerMaintenant")), QVUtility::localized(QStringLiteral("Ignorer")));
    // Emptied while the alert was open (the objects were read again): its objects are gone.
    if (answer == QVUtility::AlertFirstButton && m_manager)
        runLauncher();
}

void QVLauncher::armNextDate(const QDateTime &from)
{
    m_nextTimerDate = nextDateForDict(m_dateDict, from);
    if (QVAppl::TraceMgrEng())
        qCInfo(lcQVLaunchers, "QVLauncher %u next date %s", m_id,
            m_nextTimerDate.isValid() ? qPrintable(m_nextTimerDate.toString(kFileDateFormat)) : "none");
    armDateTimer();
}

void QVLauncher::armDateTimer()
{
    if (!m_manager || !m_nextTimerDate.isValid())
        return;
    m_dateDue = m_nextTimerDate.toMSecsSinceEpoch();
    m_dateTimer = m_manager->queueDate(this, m_dateDue);
}

void QVLauncher::dateDue(qint64 lateMsec)
{
    if (lateMsec > kLateDateMsec)
        programDateLauncher();
    else
        runLauncherFromTimer();
}

// QVLaunchersManager

quint64 QVLaunchersManager::queueDate(QVLauncher *launcher, qint64 dueMsec)
{
    const quint64 ticket = ++m_dateQueueCount;
    const auto placed = m_dateQueue.emplace(DateKey {dueMsec, ticket}, launcher->weak_from_this()).first;
    if (placed == m_dateQueue.begin())
        armDateQueue();
    return ticket;
}

void QVLaunchersManager::unqueueDate(qint64 dueMsec, quint64 ticket)
{
    m_dateQueue.erase(DateKey {dueMsec, ticket});
    // A timer armed for a date that left early only finds nothing due and waits again.
    if (m_dateQueue.empty() && m_dateQueueTimer) {
        m_services.scheduler->cancel(m_dateQueueTimer);
        m_dateQueueTimer = 0;
    }
}

void QVLaunchersManager::armDateQueue()
{
    if (m_dateQueue.empty())
        return;
    const qint64 first = m_dateQueue.begin()->first.first;
    if (m_dateQueueTimer && m_dateQueueTimerFor <= first)
        return;
    if (m_dateQueueTimer)
        m_services.scheduler->cancel(m_dateQueueTimer);
    // A long QTimer would be cut at about 24 days and would not count time spent asleep, and a
    // clock set meanwhile is seen at the next step.
    const qint64 wait = first - nowFor(this).toMSecsSinceEpoch();
    const int step = int(std::clamp<qint64>(wait, 1, kDateStepMsec));
    std::weak_ptr<int> alive = m_datesAlive;
    m_dateQueueTimerFor = first;
    m_dateQueueTimer = m_services.scheduler->schedule(step, [this, alive] {
        if (alive.lock())
            dateQueueStep();
    });
}

void QVLaunchersManager::dateQueueStep()
{
    m_dateQueueTimer = 0;
    const qint64 now = nowFor(this).toMSecsSinceEpoch();
    // The dates due leave the queue first: running a launcher may queue its next date, show an
    // alert whose event loop reloads the launchers, or program others again.
    std::vector<std::pair<qint64, std::weak_ptr<QVLauncher>>> due;
    while (!m_dateQueue.empty() && m_dateQueue.begin()->first.first <= now) {
        const auto first = m_dateQueue.begin();
        if (const auto launcher = first->second.lock(); launcher && launcher->m_dateTimer == first->first.second) {
            launcher->m_dateTimer = 0;
            due.emplace_back(first->first.first, launcher);
        }
        m_dateQueue.erase(first);
    }
    for (const auto &[at, weak] : due) {
        const auto launcher = weak.lock();
        // Gone, read again, or queued anew while an earlier one ran: its date is no longer this.
        if (!launcher || launcher->m_manager != this || launcher->m_dateTimer != 0)
            continue;
        launcher->dateDue(now - at);
    }
    armDateQueue();
}

void QVLaunchersManager::observeEndOfReading()
{
    m_observers.push_back(m_services.center->addObserver(
        QString::fromLatin1(QVEngineFolders::kEndInitNotification),
        [this](const QString &, const QVariantMap &) {
            m_readingDates = false;
            // Posted under the report lock, before the universal context is active: the
            // passed dates are handled once the start or reload sequence is over.
            if (!m_passedDates.isEmpty())
                schedulePassedDates(0);
        },
        this));
}

void QVLaunchersManager::readSavedDates()
{
    forgetSavedDates();
    // Saved dates belong to a reading of the object files; a store filled otherwise has none.
    m_readingDates = QVEngineFolders::shared().isLoading();
    if (!m_readingDates)
        return;
    const QString folder = QVEngineFolders::shared().prefsPathForDataType(1);
    if (folder.isEmpty())
        return;
    const QString path = folder + QLatin1Char('/') + kFileName;
    if (!QFileInfo::exists(path))
        return;
    bool ok = false;
    QString error;
    const QVariantMap dict = qova::PropertyList::readDictionaryFile(path, &ok, &error);
    if (!ok) {
        qCWarning(lcQVLaunchers, "QVLaunchersManager readSavedDates: %s; no saved dates", qPrintable(error));
        return;
    }
    const QVariant ids = dict.value(kIDKey);
    const QVariant dates = dict.value(kDateKey);
    if (ids.typeId() != QMetaType::QVariantList || dates.typeId() != QMetaType::QVariantList) {
        qCWarning(lcQVLaunchers,
            "QVLaunchersManager readSavedDates: %s lacks the arrays \"%s\" and \"%s\"; no saved "
            "dates",
            qPrintable(path), qPrintable(kIDKey), qPrintable(kDateKey));
        return;
    }
    const QVariantList idList = ids.toList();
    const QVariantList dateList = dates.toList();
    if (idList.size() != dateList.size()) {
        // Which date goes with which launcher cannot be told.
        qCWarning(lcQVLaunchers, "QVLaunchersManager readSavedDates: %s holds %lld IDs and %lld dates; no saved dates",
            qPrintable(path), static_cast<long long>(idList.size()), static_cast<long long>(dateList.size()));
        return;
    }
    for (qsizetype i = 0; i < idList.size(); ++i) {
        const auto id = wholeNumber(idList.at(i));
        if (!id || *id < 0 || *id > std::numeric_limits<quint32>::max()) {
            qCWarning(lcQVLaunchers, "QVLaunchersManager readSavedDates: entry %lld has no launcher ID, left out",
                static_cast<long long>(i));
            continue;
        }
        const QVariant text = dateList.at(i);
        QDateTime date;
        if (text.typeId() == QMetaType::QString)
            date = parseFileDate(text.toString());
        if (!date.isValid())
            qCWarning(lcQVLaunchers, "QVLaunchersManager readSavedDates: the date of launcher %lld is unreadable",
                static_cast<long long>(*id));
        m_launchersDateIDArray.append(quint32(*id));
        m_launchersDateDateArray.append(date);
    }
}

void QVLaunchersManager::forgetSavedDates()
{
    m_launchersDateIDArray.clear();
    m_launchersDateDateArray.clear();
    m_passedDates.clear();
    m_readingDates = false;
}

void QVLaunchersManager::saveDateLaunchersDate()
{
    QVariantList ids;
    QVariantList dates;
    for (const auto &launcher : std::as_const(m_launchers)) {
        if (!launcher->isDateEvent())
            continue;
        // A passed date not handled yet is kept, so that the next reading handles it.
        QDateTime date = passedDateOf(launcher.get());
        if (!date.isValid())
            date = launcher->nextDate();
        if (!date.isValid())
            continue;
        ids.append(launcher->IDValue());
        dates.append(date.toLocalTime().toString(kFileDateFormat));
    }
    const QString folder = QVEngineFolders::shared().prefsPathForDataType(1);
    if (folder.isEmpty()) {
        qCWarning(lcQVLaunchers, "QVLaunchersManager saveDateLaunchersDate: no objects folder, dates not saved");
        return;
    }
    const QString path = folder + QLatin1Char('/') + kFileName;
    QString error;
    if (!qova::PropertyList::writeFile(path, QVariantMap {{kIDKey, ids}, {kDateKey, dates}}, &error))
        qCWarning(lcQVLaunchers, "QVLaunchersManager saveDateLaunchersDate: %s", qPrintable(error));
    else if (QVAppl::TraceMgrEng())
        qCInfo(
            lcQVLaunchers, "QVLaunchersManager saveDateLaunchersDate: %lld dates", static_cast<long long>(ids.size()));
}

QDateTime QVLaunchersManager::nextDateForLauncherIDNum(quint32 id) const
{
    const qsizetype index = m_launchersDateIDArray.indexOf(id);
    return index < 0 ? QDateTime() : m_launchersDateDateArray.value(index);
}

void QVLaunchersManager::reprogramDateLaunchers()
{
    const auto launchers = m_launchers;
    for (const auto &launcher : launchers) {
        if (launcher->isDateEvent())
            launcher->programDateLauncher();
    }
}

void QVLaunchersManager::terminateApp()
{
    saveDateLaunchersDate();
}

void QVLaunchersManager::addPassedDate(QVLauncher *launcher, const QDateTime &date)
{
    for (PassedDate &entry : m_passedDates) {
        if (entry.launcher.lock().get() == launcher) {
            entry.date = date;
            return;
        }
    }
    m_passedDates.append({launcher->weak_from_this(), date});
}

QDateTime QVLaunchersManager::passedDateOf(const QVLauncher *launcher) const
{
    for (const PassedDate &entry : m_passedDates) {
        if (entry.launcher.lock().get() == launcher)
            return entry.date;
    }
    return {};
}

void QVLaunchersManager::schedulePassedDates(int delayMsec)
{
    std::weak_ptr<int> alive = m_datesAlive;
    auto call = [this, alive] {
        if (alive.lock())
            handlePassedDates();
    };
    auto *app = QCoreApplication::instance();
    if (!app)
        call();
    else if (delayMsec <= 0)
        QMetaObject::invokeMethod(app, call, Qt::QueuedConnection);
    else
        QTimer::singleShot(delayMsec, app, call);
}

void QVLaunchersManager::handlePassedDates()
{
    // A new reading has begun: its own end hands them on.
    if (m_readingDates || m_passedDates.isEmpty())
        return;
    if (QVUtility::sharedUtility()->frontKeepingCount() > 0) {
        schedulePassedDates(kAlertRetryMsec);
        return;
    }
    // One at a time: an alert's event loop may save or read the objects meanwhile, and the
    // dates not handled yet must still be found then.
    while (!m_passedDates.isEmpty() && !m_readingDates) {
        const PassedDate entry = m_passedDates.takeFirst();
        const auto launcher = entry.launcher.lock();
        if (launcher && launcher->m_manager == this)
            launcher->handlePassedDate(entry.date);
    }
}
