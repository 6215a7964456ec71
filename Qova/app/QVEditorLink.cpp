/*
 * Carries out the commands that the editor posts as distributed notifications, and in the other
 * direction starts the editor, hands it an action or asks it to quit. start() subscribes; from
 * then on editorNotification() reads the command word and its parameter, checks the parameter's
 * type and passes the work to the engine hooks, the update checker or the report. The hot key
 * switch is shared between a command and the watcher on the editor's bus name, so both go through
 * setDeactivateKeyCombo(). Whether the editor runs is judged by that bus name, not by its process.
 */
#include "QVEditorLink.h"

#include "QVAppl.h"
#include "QVApplLog.h"
#include "QVEngineFolders.h"
#include "QVEngineHooks.h"
#include "QVReport.h"
#include "QVUpdateChecker.h"

#include <Bundle.h>
#include <DistributedNotificationCenter.h>
#include <PropertyList.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>
#include <VariantTypes.h>

#include <cmath>
#include <optional>

#include <unistd.h>

namespace {

// The keys of a notification's dictionary, used for commands received and for the one sent to the
// editor.
const QString kAction = QStringLiteral("action");
const QString kParam = QStringLiteral("param0");

// A BOOL of the protocol: a boolean, or a whole number (0 is NO).
std::optional<bool> boolParameter(const QVariant &value)
{
    // The type is tested before converting, because toBool() would also turn a text such as "abc"
    // into true.
    if (value.metaType().id() == QMetaType::Bool)
        return value.toBool();
    if (qova::isIntegerVariant(value))
        return value.toLongLong() != 0;
    return std::nullopt;
}

// Takes a double, a float or a whole number. A text such as "2.5" gives nullopt although QVariant
// could convert it, and so do infinity and NaN.
std::optional<double> numberParameter(const QVariant &value)
{
    const int type = value.metaType().id();
    if (type != QMetaType::Double && type != QMetaType::Float && !qova::isIntegerVariant(value))
        return std::nullopt;
    const double number = value.toDouble();
    if (!std::isfinite(number))
        return std::nullopt;
    return number;
}

// Puts the type name before the value, so that the log tells a text 1 ("QString 1") from a number
// 1 ("int 1"). A dictionary has no text form and shows as its type name alone.
QString describe(const QVariant &value)
{
    if (!value.isValid())
        return QStringLiteral("(none)");
    return QStringLiteral("%1 %2").arg(QString::fromLatin1(value.typeName()), value.toString());
}

// Returns void, so a branch of editorNotification() can log the refusal and leave in a single
// return statement.
void ignoreCommand(const QString &word, const QVariant &param, const char *expected)
{
    qCWarning(lcQVEditorLink, "QVAppl editorNotification %s ignored: param0 must be %s, got %s", qPrintable(word),
        expected, qPrintable(describe(param)));
}

} // namespace

// Created at the first call and not deleted at exit, so no destructor of it runs among the static
// ones.
QVEditorLink &QVEditorLink::shared()
{
    static QVEditorLink *link = new QVEditorLink;
    return *link;
}

void QVEditorLink::start()
{
    // A second call while listening would add another observer, run each command twice and lose
    // the first token, which stop() needs.
    if (m_listening)
        return;
    auto &center = qova::DistributedNotificationCenter::defaultCenter();
    // Anyone on the bus can post; only this user's programs may command the engine.
    center.setAcceptedUnixUser(geteuid());
    // Added after the user filter is set, so that no command reaches the handler unfiltered.
    m_token = center.addObserver(
        QString::fromLatin1(kEditorNotification),
        [this](const QString &, const QVariantMap &userInfo) { editorNotification(userInfo); }, this);
    // An editor that ends while it records keys (a crash, a kill) never sends NO: its bus name
    // going away turns the hot keys back on.
    if (!m_editorWatcher) {
        // Made once and kept through stop(), so a later start() does not connect the handler a
        // second time; the handler itself tests m_listening.
        m_editorWatcher = new QDBusServiceWatcher(QString::fromLatin1(kEditorServiceName),
            QDBusConnection::sessionBus(), QDBusServiceWatcher::WatchForUnregistration, this);
        connect(m_editorWatcher, &QDBusServiceWatcher::serviceUnregistered, this, [this] {
            if (m_listening && m_deactivateKeyCombo) {
                qCInfo(lcQVEditorLink, "QVAppl deactivatekeycombo: the editor has gone; hot keys on again");
                setDeactivateKeyCombo(false);
            }
        });
    }
    m_listening = true;
}

void QVEditorLink::stop()
{
    if (!m_listening)
        return;
    qova::DistributedNotificationCenter::defaultCenter().removeObserver(m_token);
    m_listening = false;
}

bool QVEditorLink::isListening() const
{
    return m_listening;
}

void QVEditorLink::editorNotification(const QVariantMap &userInfo)
{
    // A missing key gives an invalid QVariant, so the type test below turns away an absent word as
    // well as one that is not a text.
    const QVariant wordValue = userInfo.value(kAction);
    if (wordValue.metaType().id() != QMetaType::QString) {
        qCWarning(lcQVEditorLink, "QVAppl editorNotification ignored: \"action\" must be a text, got %s",
            qPrintable(describe(wordValue)));
        return;
    }
    const QString word = wordValue.toString();
    const QVariant param = userInfo.value(kParam);
    if (QVAppl::TraceAppEng())
        qCInfo(lcQVEditorLink, "QVAppl editorNotification %s - %s", qPrintable(word), qPrintable(describe(param)));

    auto &hooks = QVEngineHooks::shared();
    if (word == QLatin1String("updatecheck")) {
        QVUpdateChecker::shared().checkNow(true);
    } else if (word == QLatin1String("updateobjects")) {
        updateObjects();
    } else if (word == QLatin1String("palettedelay")) {
        const auto delay = numberParameter(param);
        // Tests whether a number could be read, not its value: a delay of 0 is accepted.
        if (!delay)
            return ignoreCommand(word, param, "a finite number of seconds");
        hooks.palettes->setDeactivateDelay(*delay);
        if (QVAppl::TraceAppEng())
            qCInfo(lcQVEditorLink, "QVAppl palettedelay: palettes deactivate after %g s", *delay);
    } else if (word == QLatin1String("versioncheck")) {
        const auto on = boolParameter(param);
        // An empty optional means that no boolean could be read. NO is a value like YES and passes
        // this test; *on tells them apart.
        if (!on)
            return ignoreCommand(word, param, "a boolean");
        QVUpdateChecker::shared().setCheckVersion(*on);
    } else if (word == QLatin1String("deactivatekeycombo")) {
        const auto on = boolParameter(param);
        if (!on)
            return ignoreCommand(word, param, "a boolean");
        setDeactivateKeyCombo(*on);
    } else if (word == QLatin1String("runaction")) {
        if (param.metaType().id() != QMetaType::QVariantMap)
            return ignoreCommand(word, param, "an action dictionary");
        hooks.tester->runActionInThread(param.toMap());
    } else if (word == QLatin1String("runshortcut")) {
        // toMap() gives an empty map for a type it cannot convert, so the payload can be looked
        // into within the same condition that tests the parameter's own type.
        const QVariantMap payload = param.toMap();
        if (param.metaType().id() != QMetaType::QVariantMap
            || payload.value(QStringLiteral("exportedshortcuts")).metaType().id() != QMetaType::QVariantMap
            || (payload.contains(QStringLiteral("exportedactions"))
                && payload.value(QStringLiteral("exportedactions")).metaType().id() != QMetaType::QVariantList))
            // A shortcut without actions comes without "exportedactions".
            return ignoreCommand(word, param, "{\"exportedshortcuts\": dictionary, \"exportedactions\": array}");
        hooks.tester->runShortcutInThread(payload);
    } else if (word == QLatin1String("reporteachitem")) {
        const auto on = boolParameter(param);
        if (!on)
            return ignoreCommand(word, param, "a boolean");
        QVReport::shared().setReportEachItem(*on);
        if (QVAppl::TraceAppEng())
            qCInfo(lcQVEditorLink, "QVAppl reporteachitem: %s", *on ? "YES" : "NO");
    } else if (word == QLatin1String("stopshortcuts")) {
        hooks.shortcuts->stopAllShortcuts();
    } else if (word == QLatin1String("cleanreport")) {
        QVReport::shared().cleanReport();
        if (QVAppl::TraceAppEng())
            qCInfo(lcQVEditorLink, "QVAppl cleanreport: report emptied");
    } else {
        qCInfo(lcQVEditorLink, "QVAppl editorNotification: unknown command %s ignored", qPrintable(word));
    }
}

// Returns without waiting for the reload. whenLoaded may be empty; otherwise it is called last,
// after the new objects are active and the status items verified.
void QVEditorLink::updateObjects(std::function<void()> whenLoaded)
{
    // The files are read off the main thread: hot keys and bus calls keep being served by the
    // objects in place until the new ones are swapped in. The next dates of the date launchers
    // are stored just before their launchers go, so that a date that passes during the read
    // is not run twice. From there until the new objects are active, the keys the old launchers
    // held stay grabbed: the new ones take those they use again, the rest are given up at once.
    // No key event is handled in between, so a key pressed meanwhile reaches the new objects.
    QVEngineFolders::shared().readPrefsInBackground(
        [] {
            auto &launchers = *QVEngineHooks::shared().launchers;
            launchers.saveDateLaunchersDate();
            launchers.holdHotKeyGrabs();
        },
        [whenLoaded = std::move(whenLoaded)] {
            auto &hooks = QVEngineHooks::shared();
            // Must come before the release: the new launchers first take over the held grabs they
            // use, and only the remainder is given up. In the reverse order a key used by both old
            // and new would be free for a moment.
            hooks.contexts->activateUniversalContext();
            hooks.launchers->releaseHeldHotKeyGrabs();
            hooks.statusItems->verifyItems();
            if (QVAppl::TraceAppEng())
                qCInfo(lcQVEditorLink, "QVAppl updateobjects: objects reloaded");
            if (whenLoaded)
                whenLoaded();
        });
}

void QVEditorLink::setDeactivateKeyCombo(bool value)
{
    if (value == m_deactivateKeyCombo) {
        if (QVAppl::TraceAppEng())
            qCInfo(lcQVEditorLink, "QVAppl deactivatekeycombo %s: already so", value ? "YES" : "NO");
        return;
    }
    // The flag has the opposite sense of the launchers' switch: YES passes false and turns the hot
    // keys off, NO passes true.
    QVEngineHooks::shared().launchers->setAllHotkeysActivated(!value);
    m_deactivateKeyCombo = value;
    if (QVAppl::TraceAppEng())
        qCInfo(lcQVEditorLink, "QVAppl deactivatekeycombo %s: hot keys %s", value ? "YES" : "NO",
            value ? "off" : "on again");
}

// Looks for the editor relative to the engine's own bundle. The result is empty when that bundle
// has no path, and the isDir() tests of the callers then fail.
QString QVEditorLink::editorBundlePath()
{
    const QString engine = qova::Bundle::mainBundle()->bundlePath();
    if (engine.isEmpty())
        return {};
    return QDir(engine).filePath(QString::fromLatin1(kEditorBundle));
}

QString QVEditorLink::editorExecutablePath()
{
    const QString bundle = editorBundlePath();
    if (bundle.isEmpty())
        return {};
    return QDir(bundle).filePath(QStringLiteral("Contents/MacOS/") + QString::fromLatin1(kEditorName));
}

bool QVEditorLink::isEditorRunning()
{
    // With no bus interface, or when the query fails, the answer is false.
    auto *bus = QDBusConnection::sessionBus().interface();
    return bus && bus->isServiceRegistered(QString::fromLatin1(kEditorServiceName)).value();
}

bool QVEditorLink::NUEditor()
{
    const QString program = editorExecutablePath();
    if (program.isEmpty() || !QFileInfo(editorBundlePath()).isDir()) {
        qCWarning(lcQVEditorLink, "QVAppl NUEditor: no editor at %s", qPrintable(editorBundlePath()));
        return false;
    }
    const QFileInfo info(program);
    if (!info.isFile() || !info.isExecutable()) {
        qCWarning(lcQVEditorLink, "QVAppl NUEditor: the editor's program %s is missing", qPrintable(program));
        return false;
    }
    qint64 pid = 0;
    // The process is detached and so outlives the engine; its working directory is the folder that
    // holds the editor's bundle. Success means that the process was started, not that its bus name
    // is already registered.
    if (!QProcess::startDetached(program, {}, QFileInfo(editorBundlePath()).absolutePath(), &pid)) {
        qCWarning(lcQVEditorLink, "QVAppl NUEditor: cannot start %s", qPrintable(program));
        return false;
    }
    qCInfo(lcQVEditorLink, "QVAppl NUEditor: started %s (process %lld)", qPrintable(program), pid);
    return true;
}

// Uses one of two routes: a running editor gets a notification, otherwise the action is left in a
// file and the editor is started. On the first route true means only that the notification was
// posted.
bool QVEditorLink::handActionToEditor(quint32 actionID)
{
    if (!QFileInfo(editorBundlePath()).isDir()) {
        qCWarning(lcQVEditorLink, "QVAppl handActionToEditor %u: no editor at %s; nothing handed over", actionID,
            qPrintable(editorBundlePath()));
        return false;
    }
    if (isEditorRunning()) {
        return qova::DistributedNotificationCenter::defaultCenter().post(QString::fromLatin1(kLauncherNotification),
            {{kAction, QStringLiteral("editaction")}, {kParam, qint64(actionID)}});
    }
    const QString folder = QVEngineFolders::shared().prefsPathForDataType(1);
    if (folder.isEmpty()) {
        qCWarning(lcQVEditorLink, "QVAppl handActionToEditor %u: no objects folder", actionID);
        return false;
    }
    const QString path = QDir(folder).filePath(QString::fromLatin1(kHandOffFileName));
    QString error;
    // The id travels inside a list: action 12 is written as {"actiontoedit": [12]}.
    const QVariantMap handOff {{QStringLiteral("actiontoedit"), QVariantList {qint64(actionID)}}};
    // Written before the editor is started, so the file is in place when it comes up; if writing
    // fails, the editor is not started.
    if (!qova::PropertyList::writeFile(path, handOff, &error)) {
        qCWarning(lcQVEditorLink, "QVAppl handActionToEditor %u: cannot write %s: %s", actionID, qPrintable(path),
            qPrintable(error));
        return false;
    }
    return NUEditor();
}

// Answers true when the editor is gone, was not running, or there is no bus connection; false when
// the request could not be sent or the limit passed with the name still registered.
bool QVEditorLink::quiteEditor(std::chrono::milliseconds limit)
{
    auto connection = QDBusConnection::sessionBus();
    const QString name = QString::fromLatin1(kEditorServiceName);
    if (!connection.isConnected())
        return true;

    QEventLoop loop;
    bool gone = false;
    // Set up before the check whether the name is registered. The other way round, an editor that
    // left between the two steps would go unnoticed and the wait would last the full limit.
    QDBusServiceWatcher watcher(name, connection, QDBusServiceWatcher::WatchForUnregistration);
    connect(&watcher, &QDBusServiceWatcher::serviceUnregistered, &loop, [&] {
        gone = true;
        loop.quit();
    });
    if (!connection.interface()->isServiceRegistered(name).value())
        return true;

    auto call = QDBusMessage::createMethodCall(
        name, QString::fromLatin1(kEditorObjectPath), QString::fromLatin1(kEditorInterface), QStringLiteral("Quit"));
    // Keeps the bus daemon from launching the editor merely to deliver Quit, should it have ended
    // since the check.
    call.setAutoStartService(false);
    // send() does not wait for a reply; the disappearance of the bus name is what counts as the
    // answer.
    if (!connection.send(call)) {
        qCWarning(lcQVEditorLink, "QVAppl quiteEditor: cannot ask %s to quit: %s", kEditorName,
            qPrintable(connection.lastError().message()));
        return false;
    }

    // The wait runs the event loop: alerts that worker threads bring to the main thread meanwhile
    // are still served.
    QTimer deadline;
    deadline.setSingleShot(true);
    connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    QTimer progress;
    connect(&progress, &QTimer::timeout, &loop, [] { qCInfo(lcQVEditorLink, "waiting for %s to quit", kEditorName); });
    deadline.start(limit);
    // Repeats until the loop ends: with a limit of 10 s the line is logged at about 3.3, 6.6 and
    // 9.9 s.
    progress.start(std::chrono::milliseconds(3300));
    loop.exec();
    // The deadline can end the loop before the watcher's signal is handled, so the daemon is asked
    // once more before the editor is reported as still there.
    if (!gone && !connection.interface()->isServiceRegistered(name).value())
        gone = true;
    if (!gone)
        qCWarning(lcQVEditorLink, "QVAppl quiteEditor: %s did not quit within %lld ms; going on without it",
            kEditorName, static_cast<long long>(limit.count()));
    return gone;
}
