/*
 * Builds shortcuts from their dictionaries, activates them and runs their actions. Reading
 * resolves action and launcher IDs to objects; the contexts are linked last, since activation may
 * already start a run. runObject claims the run, then a thread from QVActionThreads goes through
 * runClaimed, runActions and runOneActionInDelay, and interpretActionResult decides what follows.
 * m_goRunning ends a pass, m_forceStop the whole run; both change under m_runMutex, and
 * m_runChanged wakes the waiters. A linked shortcut needs beforeDealloc before its last owner lets
 * it go.
 */
#include "QVShortcut.h"

#include "QVActionRun.h"
#include "QVActionThreads.h"
#include "QVActionsManager.h"
#include "QVAppl.h"
#include "QVEditorLink.h"
#include "QVLauncher.h"
#include "QVLaunchersManager.h"
#include "QVReport.h"
#include "QVRunServices.h"
#include "QVRunnerLog.h"
#include "QVUtility.h"

#include <Bundle.h>
#include <QVAction.h>
#include <QVMainThreadRelease.h>
#include <VariantTypes.h>

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QMetaObject>
#include <QThread>
#include <QTime>

#include <cmath>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

// What a shortcut keeps of its dictionary is its own, not a part of the file's values: those
// are freed once every object is read, which they could not be while a name in their midst is
// still used.
QString ownCopy(const QString &text)
{
    QString copy = text;
    copy.detach();
    return copy;
}

// Longest wait the runner accepts (about 11 days): longer limits and pauses are cut to it.
constexpr double kLongestWaitSeconds = 1.0e6;

QString text(const char *key)
{
    return QVUtility::localized(QString::fromLatin1(key));
}

// A number of a shortcut dictionary: missing reads as 0; another type is logged and read as 0.
QVariant numberValue(const QVariantMap &map, const char *key, const QString &where)
{
    const QVariant value = map.value(QString::fromLatin1(key));
    if (!value.isValid())
        return 0;
    if (!qova::isNumberVariant(value, true)) {
        qCWarning(lcQVShortcut, "QVShortcut %s: \"%s\" is a %s, not a number; read as 0", qPrintable(where), key,
            value.typeName());
        return 0;
    }
    // Handed back unconverted, so that intValue can clamp it and idValue can take the whole
    // number.
    return value;
}

int intValue(const QVariantMap &map, const char *key, const QString &where)
{
    const QVariant value = numberValue(map, key, where);
    const double number = value.toDouble();
    if (!std::isfinite(number))
        return 0;
    // The range is tested on the double, before the cast to int: 3000000000 gives INT_MAX. NaN and
    // infinity were turned into 0 above.
    return number > INT_MAX ? INT_MAX : number < INT_MIN ? INT_MIN : int(value.toLongLong());
}

double secondsValue(const QVariantMap &map, const char *key, const QString &where)
{
    const double number = numberValue(map, key, where).toDouble();
    if (std::isnan(number)) {
        qCWarning(lcQVShortcut, "QVShortcut %s: \"%s\" is not a number; read as 0", qPrintable(where), key);
        return 0;
    }
    // Infinity is cut to the limit as well. Negative values pass; toDuration and the callers'
    // tests for more than 0 treat them as no wait.
    return std::min(number, kLongestWaitSeconds);
}

bool boolValue(const QVariantMap &map, const char *key, const QString &where)
{
    // A missing flag is false, so a reference without its "active" key is skipped; 2 or -1 counts
    // as true.
    return numberValue(map, key, where).toDouble() != 0;
}

quint32 idValue(const QVariantMap &map, const char *key, const QString &where)
{
    // A missing ID gives 0, the one ID that the plain QVShortcutContexts acts on.
    return quint32(numberValue(map, key, where).toLongLong());
}

QVariantMap mapValue(const QVariant &value, const char *what, const QString &where)
{
    if (value.isValid() && value.metaType().id() != QMetaType::QVariantMap)
        qCWarning(lcQVShortcut, "QVShortcut %s: %s is a %s, not a dictionary; left out", qPrintable(where), what,
            value.typeName());
    return value.toMap();
}

QVariantList listValue(const QVariantMap &map, const char *key, const QString &where)
{
    const QVariant value = map.value(QString::fromLatin1(key));
    if (value.isValid() && value.metaType().id() != QMetaType::QVariantList) {
        qCWarning(lcQVShortcut, "QVShortcut %s: \"%s\" is a %s, not an array; read as empty", qPrintable(where), key,
            value.typeName());
        return {};
    }
    return value.toList();
}

std::chrono::steady_clock::duration toDuration(double seconds)
{
    // Written as a negated test so that NaN gives zero too, like 0 and negative values.
    if (!(seconds > 0))
        return std::chrono::steady_clock::duration::zero();
    // Without the cut, a very large number of seconds could overflow the clock's integer ticks.
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(std::min(seconds, kLongestWaitSeconds)));
}

// Seconds as the user typed them, always with a decimal: 5 gives "5.0", 0.25 "0.25".
QString secondsText(double seconds)
{
    QString text = QString::number(seconds, 'g', 6);
    // The 'g' format may give an exponent: 1000000 becomes "1e+06", which gets no ".0", while
    // 100000 becomes "100000.0".
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')) && !text.contains(QLatin1String("inf")))
        text += QStringLiteral(".0");
    return text;
}

// Gives out a reference to the shared pointer itself, so callers hold s_contextsMutex while they
// use it. It starts with the plain QVShortcutContexts.
std::shared_ptr<QVShortcutContexts> &installedContexts()
{
    static auto contexts = std::make_shared<QVShortcutContexts>();
    return contexts;
}

std::mutex s_contextsMutex;

} // namespace

// ---- Contexts until the contexts part is installed ----

QVShortcutContexts::~QVShortcutContexts() = default;

// Until other contexts are installed, an ID of 0 activates the shortcut and other IDs do nothing.
// The list 0, 0, 7 activates it twice, and unlinkShortcut takes both back, so the count returns to
// where it was.
void QVShortcutContexts::linkShortcut(QVShortcut &shortcut, const QList<quint32> &contextIDs)
{
    for (quint32 id : contextIDs) {
        if (id == 0)
            shortcut.setObjectActivated(true);
    }
}

void QVShortcutContexts::unlinkShortcut(QVShortcut &shortcut, const QList<quint32> &contextIDs)
{
    for (quint32 id : contextIDs) {
        if (id == 0)
            shortcut.setObjectActivated(false);
    }
}

std::shared_ptr<QVShortcutContexts> QVShortcutContexts::current()
{
    // Returns a copy of the pointer, so a caller can finish with these contexts although install
    // puts others in place.
    std::lock_guard lock(s_contextsMutex);
    return installedContexts();
}

void QVShortcutContexts::install(std::shared_ptr<QVShortcutContexts> contexts)
{
    std::lock_guard lock(s_contextsMutex);
    // Null brings the plain contexts back, so callers of current() need no test for null.
    installedContexts() = contexts ? std::move(contexts) : std::make_shared<QVShortcutContexts>();
}

// ---- Reading ----

QVShortcut::QVShortcut() = default;
QVShortcut::QVShortcut(MadeHere)
    : QVShortcut()
{
}

// The launchers were given the bare this pointer, so beforeDealloc has to release them before this
// point; the warning shows that it did not run.
QVShortcut::~QVShortcut()
{
    if (m_linked)
        qCWarning(lcQVShortcut, "QVShortcut '%s' destroyed while still linked to its launchers", qPrintable(m_name));
}

// Linking the contexts can run the shortcut at once, and runObject calls shared_from_this. So it
// is done here, once a shared pointer owns the object and the dictionary is read, and not in a
// constructor.
std::shared_ptr<QVShortcut> QVShortcut::shortcutWithDictionaryInLauncher(const QVariantMap &dictionary)
{
    // One allocation for the shortcut and its count of owners.
    auto shortcut = std::make_shared<QVShortcut>(MadeHere());
    shortcut->readDictionary(dictionary, true);
    QVShortcutContexts::current()->linkShortcut(*shortcut, shortcut->m_contextIDs);
    if (QVAppl::TraceAppEng())
        qCInfo(lcQVShortcut, "QVShortcut initWithDictionaryInLauncher %s", qPrintable(shortcut->description()));
    return shortcut;
}

// Resolves IDs through references and links to no launcher or context, which lets the reading
// thread do it while the shortcuts in use go on. The object stays inactive until linkBuiltAside.
std::shared_ptr<QVShortcut> QVShortcut::shortcutBuiltAside(const QVariantMap &dictionary, const References &references)
{
    auto shortcut = std::make_shared<QVShortcut>(MadeHere());
    shortcut->readDictionary(dictionary, true, &references);
    return shortcut;
}

void QVShortcut::linkBuiltAside()
{
    // Launchers before contexts: linking a context may activate the shortcut, and that calls
    // activateObject on its launchers.
    linkToResolvedLaunchers();
    QVShortcutContexts::current()->linkShortcut(*this, m_contextIDs);
    if (QVAppl::TraceAppEng())
        qCInfo(lcQVShortcut, "QVShortcut initWithDictionaryInLauncher %s", qPrintable(description()));
}

std::shared_ptr<QVAction> QVShortcut::actionForReference(quint32 actionID) const
{
    return QVActionsManager::sharedManager().actionWithID(actionID);
}

void QVShortcut::readDictionary(const QVariantMap &dictionary, bool linkToLaunchers, const References *references)
{
    const QVariant nameValue = dictionary.value(QStringLiteral("cutname"));
    if (nameValue.isValid() && nameValue.metaType().id() != QMetaType::QString)
        qCWarning(lcQVShortcut, "QVShortcut: \"cutname\" is a %s, not a text", nameValue.typeName());
    m_name = ownCopy(nameValue.toString());
    const QString where = QStringLiteral("'%1'").arg(m_name);
    m_id = idValue(dictionary, "cutID", where);

    const QVariantList actionReferences = listValue(dictionary, "cutactions", where);
    m_refs.reserve(size_t(actionReferences.size()));
    for (const QVariant &item : actionReferences) {
        const QVariantMap reference = mapValue(item, "an action reference", where);
        if (reference.isEmpty() || !boolValue(reference, "cutactionactive", where))
            continue;
        const quint32 actionID = idValue(reference, "cutactionID", where);
        // An aside build looks in its own set, because the store may still hold the objects of the
        // previous reading.
        std::shared_ptr<QVAction> action = references ? references->action(actionID) : actionForReference(actionID);
        // A reference without its action is logged and dropped, so each entry of m_refs has an
        // action and later code uses ref.action without a test.
        if (!action) {
            QString shown;
            QDebug(&shown) << dictionary;
            qCWarning(lcQVShortcut, "error action %u nil - %s", actionID, qPrintable(shown));
            continue;
        }
        // Read into the reference once: the dictionaries themselves are not kept.
        const QVariantMap runParams
            = mapValue(reference.value(QStringLiteral("cutactionrunparams")), "\"cutactionrunparams\"", where);
        const QVariantMap resultParams
            = mapValue(reference.value(QStringLiteral("cutactionresultparams")), "\"cutactionresultparams\"", where);
        ActionRef ref;
        ref.action = action;
        ref.repeat = intValue(runParams, "runrepeatnum", where);
        ref.pause = secondsValue(runParams, "runrepeatpause", where);
        ref.result.success = intValue(resultParams, "resultsuccess", where);
        ref.result.failing = intValue(resultParams, "resultfailing", where);
        ref.result.delay = secondsValue(resultParams, "resultdelay", where);
        m_refs.push_back(std::move(ref));
    }

    // The icon: its own, else the first action's, else the default one; always shown at 32 points.
    const QByteArray imageData = dictionary.value(QStringLiteral("cutimage")).toByteArray();
    if (!imageData.isEmpty()) {
        m_image = QImage::fromData(imageData);
        if (m_image.isNull())
            qCWarning(lcQVShortcut, "QVShortcut %s: \"cutimage\" is not an image", qPrintable(where));
    }
    if (m_image.isNull() && !m_refs.empty())
        m_image = m_refs.front().action->imageValue();
    if (m_image.isNull())
        m_image = defaultIcon();
    // The proportions are given up for a square: a 128 by 64 image becomes 32 by 32.
    if (!m_image.isNull() && m_image.width() != kIconSize)
        m_image = m_image.scaled(kIconSize, kIconSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);

    if (linkToLaunchers)
        linkLaunchers(listValue(dictionary, "cutlaunchers", where), references);

    const QVariantList contextReferences = listValue(dictionary, "cutcontexts", where);
    m_contextIDs.reserve(contextReferences.size());
    for (const QVariant &item : contextReferences) {
        const QVariantMap reference = mapValue(item, "a context reference", where);
        if (!reference.isEmpty() && boolValue(reference, "cutcontextactive", where))
            m_contextIDs.append(idValue(reference, "cutcontextID", where));
    }

    const QVariantMap runParams = mapValue(dictionary.value(QStringLiteral("cutrunparams")), "\"cutrunparams\"", where);
    m_runRepeatNum = intValue(runParams, "runrepeatnum", where);
    m_runRepeatPause = secondsValue(runParams, "runrepeatpause", where);
}

void QVShortcut::linkLaunchers(const QVariantList &references, const References *aside)
{
    const QString where = QStringLiteral("'%1'").arg(m_name);
    m_launchers.reserve(size_t(references.size()));
    for (const QVariant &item : references) {
        const QVariantMap reference = mapValue(item, "a launcher reference", where);
        if (reference.isEmpty() || !boolValue(reference, "cutlauncheractive", where))
            continue;
        const quint32 launcherID = idValue(reference, "cutlauncherID", where);
        auto launcher = aside ? aside->launcher(launcherID) : QVLaunchersManager::shared().launcherWithID(launcherID);
        if (!launcher)
            continue;
        // Kept weak, so the shortcut does not hold on to a launcher that its store lets go; the
        // loops over m_launchers lock each one and skip those that are gone.
        m_launchers.push_back(launcher);
        // For a context launcher the event type decides when setObjectActivated starts a run: 0 at
        // the first activation, 1 at each. With both kinds present, each activation does.
        if (launcher->launcherType() == QVLauncher::Context) {
            if (launcher->eventType() == 0)
                m_runActivatedFirst = true;
            else if (launcher->eventType() == 1)
                m_runActivatedAll = true;
        }
    }
    // An aside build stops here with the launchers found but not told; linkBuiltAside tells them
    // later.
    if (!aside)
        linkToResolvedLaunchers();
}

void QVShortcut::linkToResolvedLaunchers()
{
    for (const auto &weak : m_launchers) {
        if (auto launcher = weak.lock())
            launcher->addLinkedObject(this);
    }
    // Set even when the list is empty, so the destructor also warns about a shortcut without
    // launchers that skipped beforeDealloc.
    m_linked = true;
}

void QVShortcut::beforeDealloc()
{
    if (QVAppl::TraceAppEng())
        qCInfo(lcQVShortcut, "QVShortcut beforeDealloc %s", qPrintable(description()));
    // Launchers count the active objects that hold their keys: give the count back first.
    releaseLaunchers(m_launchers, m_isActivated);
    m_linked = false;
    // Unlinking may call setObjectActivated(false). What is left of the count is cleared after it,
    // so a late trigger finds m_isActivated false and runObject returns.
    QVShortcutContexts::current()->unlinkShortcut(*this, m_contextIDs);
    m_activatedCount = 0;
    m_isActivated = false;
}

std::vector<std::shared_ptr<QVAction>> QVShortcut::actionsArray() const
{
    std::vector<std::shared_ptr<QVAction>> actions;
    actions.reserve(m_refs.size());
    for (const ActionRef &ref : m_refs)
        actions.push_back(ref.action);
    return actions;
}

QList<std::shared_ptr<QVLauncher>> QVShortcut::launchersArray() const
{
    QList<std::shared_ptr<QVLauncher>> launchers;
    for (const auto &weak : m_launchers) {
        if (auto launcher = weak.lock())
            launchers.append(launcher);
    }
    return launchers;
}

std::optional<int> QVShortcut::keycodeNumOfLauncher() const
{
    // The first hot key launcher in the order of the dictionary is used; having none gives
    // nullopt, which cannot be mistaken for a key code of 0.
    for (const auto &launcher : launchersArray()) {
        if (launcher->launcherType() == QVLauncher::HotKey)
            return launcher->keycodeKeyEvent();
    }
    return std::nullopt;
}

QImage QVShortcut::imageValueWithSize(int size) const
{
    if (m_image.isNull() || size <= 0)
        return {};
    return m_image.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage QVShortcut::defaultIcon()
{
    static std::mutex mutex;
    static QImage icon;
    static bool loaded = false;
    // Shortcuts built aside ask for the icon from the reading thread, so the cached image has a
    // lock of its own.
    std::lock_guard lock(mutex);
    if (!loaded) {
        const QString path
            = qova::Bundle::mainBundle()->pathForResource(QStringLiteral("default"), QStringLiteral("tiff"));
        if (!path.isEmpty())
            icon = QImage(path);
        // Kept for the life of the process once found; looked for again while it is missing.
        loaded = !icon.isNull();
    }
    return icon;
}

QString QVShortcut::description() const
{
    QStringList launchers;
    for (const auto &launcher : launchersArray())
        launchers << launcher->description();
    // A single arg call with several texts fills the places in one go, so a "%1" inside a name is
    // left as it is.
    return QStringLiteral("QVShortcut (%1) { ID %2, Name:'%3' Launcher(s)(%4)}")
        .arg(QString::number(quintptr(this), 16), QString::number(m_id), m_name, launchers.join(QStringLiteral(", ")));
}

// ---- Activation ----

void QVShortcut::setObjectActivated(bool activated)
{
    // Activations are counted, as several contexts may hold the shortcut: on, on, off leaves a
    // count of 1 and the launchers active; one more off reaches 0 and deactivates them.
    if (activated) {
        if (++m_activatedCount == 1) {
            m_isActivated = true;
            // Straight through the links (activating links or unlinks nothing): a reload
            // activates every shortcut at once, and a list made for each is a cost of its own.
            for (const auto &weak : m_launchers) {
                if (const auto launcher = weak.lock())
                    launcher->activateObject(this);
            }
            // The call goes to the button's own thread, because widgets may be used only on the
            // GUI thread.
            for (const auto &button : std::as_const(m_buttons)) {
                if (button)
                    QMetaObject::invokeMethod(button, [button] { button->setEnabled(true); });
            }
        }
        // Comes after the launchers are active. It looks at calls, not at changes from 0 to 1:
        // with m_runActivatedAll, a second context that activates an active shortcut calls
        // runObject too.
        if (m_firstActivated) {
            m_firstActivated = false;
            if (m_runActivatedFirst || m_runActivatedAll)
                runObject();
        } else if (m_runActivatedAll) {
            runObject();
        }
        return;
    }
    // An off without its on is ignored, so the count does not fall below 0.
    if (m_activatedCount < 1)
        return;
    if (--m_activatedCount == 0) {
        m_isActivated = false;
        for (const auto &weak : m_launchers) {
            if (const auto launcher = weak.lock())
                launcher->deactivateObject(this);
        }
        for (const auto &button : std::as_const(m_buttons)) {
            if (button)
                QMetaObject::invokeMethod(button, [button] { button->setEnabled(false); });
        }
    }
}

void QVShortcut::addButton(QWidget *button)
{
    // The button keeps its enabled state for now; it follows the shortcut from the next change
    // between active and inactive.
    m_buttons.append(button);
}

// ---- Running ----

void QVShortcut::runObject()
{
    // An inactive shortcut is not started here; runObjectInThread makes no such test.
    if (!m_isActivated)
        return;
    if (!claimRun()) {
        if (QVAppl::TraceAppEng())
            qCInfo(lcQVShortcut, "QVShortcut runObject '%s': running, stopping it", qPrintable(m_name));
        forceStopRunning();
        return;
    }
    // Recorded on the calling thread before the run starts, because runLastCutAction lifts its
    // do-not-record flag as soon as runObject returns.
    if (recordsLastRun() && !m_refs.empty() && m_refs.front().action->addToRecent())
        QVRunServices::shared().addLastCutAction(shared_from_this());
    // A thread kept from an earlier run starts at once where a new one waits its turn behind
    // the busy ones; what the run holds (the store may have let the shortcut go meanwhile) is
    // let go on the main thread.
    try {
        QVActionThreads::shared().start([self = shared_from_this()] { self->runClaimed(); });
    } catch (const std::system_error &e) {
        qCWarning(lcQVShortcut, "QVShortcut runObject '%s': no thread for the run: %s", qPrintable(m_name), e.what());
        // No thread will reach runClaimed, so the claim is undone here; otherwise m_running would
        // stay true, and later triggers would try to stop a run that does not exist.
        std::lock_guard lock(m_runMutex);
        m_goRunning = false;
        m_forceStop = false;
        m_running = false;
        m_runChanged.notify_all();
    }
}

bool QVShortcut::claimRun()
{
    std::lock_guard lock(m_runMutex);
    if (m_running)
        return false;
    // Claimed before any thread starts: a second trigger now finds the run and stops it,
    // instead of starting a second one.
    m_running = true;
    m_goRunning = true;
    m_forceStop = false;
    return true;
}

void QVShortcut::runObjectInThread()
{
    // Runs on the caller's thread and returns when the run is over. A run already under way is
    // left alone, where runObject would stop it.
    if (!claimRun()) {
        qCInfo(lcQVShortcut, "QVShortcut runObjectInThread '%s': a run is under way already", qPrintable(m_name));
        return;
    }
    runClaimed();
}

void QVShortcut::runClaimed()
{
    const auto self = shared_from_this();
    if (QVAppl::TraceAppEng())
        qCInfo(lcQVShortcut, "QVShortcut run '%s' starts (repeat %d, pause %g s)", qPrintable(m_name), m_runRepeatNum,
            m_runRepeatPause);
    const int repeat = m_runRepeatNum;
    // -1 repeats until a forced stop, 0 makes one pass, 3 makes passes 0, 1 and 2. A value below
    // -1 makes no pass but still gives up the claim below.
    if (repeat >= -1) {
        for (int pass = 0;; ++pass) {
            if (repeat > 0 && pass >= repeat)
                break;
            if (pass > 0) {
                std::lock_guard lock(m_runMutex);
                if (!m_goRunning) {
                    if (m_forceStop)
                        break;
                    // A "stop" result ends its pass only.
                    m_goRunning = true;
                }
            }
            const bool ranAny = runActions();
            // The pause follows the last pass too: the shortcut counts as running until it is
            // over, and a trigger during it stops the run.
            if (m_runRepeatPause > 0)
                pause(m_runRepeatPause, false);
            if (repeat == 0)
                break;
            if (repeat == -1 && !ranAny && !(m_runRepeatPause > 0)) {
                // Nothing to do until stopped: wait for the stop instead of spinning.
                std::unique_lock lock(m_runMutex);
                // forceStopRunning sets the flag and notifies; stopRunning notifies as well, but
                // does not satisfy this condition.
                m_runChanged.wait(lock, [this] { return m_forceStop.load(); });
                break;
            }
        }
    }
    {
        // Cleared under one lock, so a claimRun that comes next sets its flags after this run has
        // finished with them.
        std::lock_guard lock(m_runMutex);
        m_goRunning = false;
        m_forceStop = false;
        m_running = false;
        ++m_finishedRuns;
        m_runChanged.notify_all();
    }
    if (QVAppl::TraceAppEng())
        qCInfo(lcQVShortcut, "QVShortcut run '%s' ends", qPrintable(m_name));
}

bool QVShortcut::runActions()
{
    bool ranAny = false;
    m_runnedActionIndex = 0;
    for (const ActionRef &ref : m_refs) {
        if (!m_goRunning)
            break;
        const double runDelay = ref.action->runDelay();
        // The action's own limit goes first; 0 means it has none, and the "resultdelay" of the
        // reference serves. An own limit of 0 with a delay of 20 gives 20, and 5 with 20 gives 5.
        const double limit = runDelay == 0 ? ref.result.delay : runDelay;
        if (ref.repeat >= -1) {
            // A repeat of 0 runs the action once, 4 up to four times, -1 until m_goRunning falls.
            // The first run needs no test of its own, since the outer loop has just made it.
            for (int count = 0; ref.repeat <= 0 ? count == 0 || ref.repeat == -1 : count < ref.repeat; ++count) {
                if (count > 0 && !m_goRunning)
                    break;
                // Set for an action that fails as well: it tells runClaimed that the pass was not
                // empty, so that an endless repeat goes on instead of waiting for a stop.
                ranAny = true;
                runOneActionInDelay(ref.action, limit, ref.result);
                if (ref.pause > 0 && m_goRunning)
                    pause(ref.pause, true);
            }
        }
        ++m_runnedActionIndex;
    }
    // Holds how many references were gone through: 3 after a full pass over three, 2 when a stop
    // comes during the second. The -1 that follows marks that no pass is under way.
    m_lastRunnedActionIndex = m_runnedActionIndex.load();
    m_runnedActionIndex = -1;
    return ranAny;
}

bool QVShortcut::runOneActionInDelay(const std::shared_ptr<QVAction> &action, double limit, const ResultParams &params)
{
    const auto self = shared_from_this();
    QVActionRun::Owner owner;
    // The callbacks own the shortcut, because an action that outlives its time limit may still
    // need them after runClaimed has ended.
    owner.canGoRunning = [self] {
        return self->canGoRunning();
    };
    owner.canGoRunningAfterError = [self, action](const QString &error) {
        return self->canGoRunningAfterError(error, action);
    };
    auto run = std::make_shared<QVActionRun>(action, std::move(owner));
    const auto deadline = std::chrono::steady_clock::now() + toDuration(limit);
    bool stopAtOnce = false;
    {
        // Publishing the run and reading m_forceStop under one lock leaves no gap: a forced stop
        // comes either before, and is seen here, or after, and finds m_currentRun.
        std::lock_guard lock(m_runMutex);
        m_currentRun = run;
        stopAtOnce = m_forceStop;
    }
    if (stopAtOnce)
        run->stop();
    // Stays Failed when start returns false, and the error text is then taken from the run.
    ActionOutcome outcome = ActionOutcome::Failed;
    bool stoppedOnPurpose = false;
    if (run->start()) {
        switch (run->waitForReport(deadline)) {
        case QVActionRun::Outcome::Succeeded:
            outcome = ActionOutcome::Succeeded;
            break;
        case QVActionRun::Outcome::Failed:
            outcome = ActionOutcome::Failed;
            break;
        case QVActionRun::Outcome::TimedOut:
            outcome = ActionOutcome::TimedOut;
            break;
        case QVActionRun::Outcome::Stopped:
            stoppedOnPurpose = true;
            break;
        }
    }
    {
        std::lock_guard lock(m_runMutex);
        m_currentRun.reset();
    }
    if (stoppedOnPurpose) {
        // The user stopped the shortcut: how the action ended is no failure of its own.
        if (QVAppl::TraceAppEng())
            qCInfo(lcQVShortcut, "QVShortcut '%s' action '%s' stopped: no result applied", qPrintable(m_name),
                qPrintable(action->nameValue()));
        return false;
    }
    const QString error = outcome == ActionOutcome::Failed ? run->errorText() : QString();
    // A timeout takes the failing result, as an error does, but with an empty error text.
    interpretActionResult(
        outcome == ActionOutcome::Succeeded ? params.success : params.failing, action, outcome, error, params.delay);
    if (outcome == ActionOutcome::TimedOut) {
        bool stopIt = false;
        {
            std::lock_guard lock(m_runMutex);
            // A stop result (or a stop that came meanwhile) ends the action too; otherwise it goes
            // on to its end and an explicit stop of the shortcut may still end it.
            stopIt = !m_goRunning;
            if (!stopIt) {
                // Runs that are gone are swept out first, so the list does not keep an entry for
                // each past timeout. The entries are weak and hold no run alive.
                m_lingeringRuns.remove_if([](const auto &weak) { return weak.expired(); });
                m_lingeringRuns.push_back(run);
            }
        }
        if (stopIt)
            run->stop();
    }
    return outcome == ActionOutcome::Succeeded;
}

QString QVShortcut::statusText(ActionOutcome outcome, const QString &error, double resultDelay) const
{
    switch (outcome) {
    case ActionOutcome::TimedOut:
        return text("NonExecuteDelai").arg(secondsText(resultDelay));
    case ActionOutcome::Failed:
        return text("NonExecuteErreur").arg(error);
    case ActionOutcome::Succeeded:
        break;
    }
    return text("ExecuteSucces");
}

void QVShortcut::interpretActionResult(
    int code, const std::shared_ptr<QVAction> &action, ActionOutcome outcome, const QString &error, double resultDelay)
{
    if (QVAppl::TraceAppEng())
        qCInfo(lcQVShortcut, "QVShortcut '%s' action '%s' %s: result %d", qPrintable(m_name),
            qPrintable(action->nameValue()),
            outcome == ActionOutcome::Succeeded    ? "succeeded"
                : outcome == ActionOutcome::Failed ? "failed"
                                                   : "timed out",
            code);
    auto reportLine = [&] {
        const QString time = QLocale().toString(QTime::currentTime(), QLocale::LongFormat);
        QVReport::shared().writeToReport(
            text("RapportActionRaccourci")
                .arg(time, m_name, action->nameValue(), statusText(outcome, error, resultDelay)));
    };
    auto alert = [&](bool withChoice) {
        const QString title = text("MessageActionRaccourci1").arg(m_name);
        const QString message
            = text("MessageActionRaccourci2").arg(action->nameValue(), statusText(outcome, error, resultDelay));
        if (!withChoice)
            return QVUtility::sharedUtility()->runAlertPanelWithTitle(title, message, text("OK"));
        return QVUtility::sharedUtility()->runAlertPanelWithTitle(
            title, message, text("ArreterRaccourci"), text("ContinuerRaccourci"), text("ArreterEditerRaccourci"));
    };
    // 0 logs the error if there is one, 1 reports, 2 alerts, 3 stops, 4 reports and stops, 5
    // alerts and stops, 6 lets the user choose; other codes do nothing. Stopping here ends the
    // pass, and a shortcut with passes left goes on with the next.
    switch (code) {
    case 0:
        if (!error.isEmpty())
            qCInfo(lcQVShortcut, "action failed with error: '%s'.", qPrintable(error));
        break;
    case 1:
        reportLine();
        break;
    case 2:
        alert(false);
        break;
    case 3:
        stopRunning();
        break;
    case 4:
        reportLine();
        stopRunning();
        break;
    case 5:
        alert(false);
        stopRunning();
        break;
    case 6:
        // The first button stops, the third also hands the action to the editor; another answer
        // lets the shortcut go on.
        switch (alert(true)) {
        case QVHostServices::AlertFirstButton:
            stopRunning();
            break;
        case QVHostServices::AlertThirdButton:
            stopAndEdit(action, true);
            break;
        default:
            break;
        }
        break;
    default:
        break;
    }
}

void QVShortcut::stopAndEdit(const std::shared_ptr<QVAction> &action, bool logMissingEditor)
{
    const QString editor = QVEditorLink::editorBundlePath();
    if (editor.isEmpty() || !QFileInfo(editor).isDir()) {
        if (logMissingEditor)
            qCWarning(lcQVShortcut, "Qova Editor missing %s", qPrintable(editor));
    } else {
        // The ID is copied out, so the call on the main thread does not need the action to be
        // alive.
        const quint32 id = action->IDValue();
        QVUtility::sharedUtility()->onMainThread([id] { return QVEditorLink::handActionToEditor(id); }, false);
    }
    stopRunning();
}

bool QVShortcut::canGoRunningAfterError(const QString &error, const std::shared_ptr<QVAction> &action)
{
    const int answer = QVUtility::sharedUtility()->runAlertPanelWithTitle(text("ActionErreur").arg(action->nameValue()),
        error, text("ArreterRaccourci"), text("ContinuerRaccourci"), text("ArreterEditerRaccourci"));
    // The second button alone goes on. Unlike code 6 in interpretActionResult, an unexpected
    // answer stops the shortcut.
    if (answer == QVHostServices::AlertSecondButton)
        return true;
    if (answer == QVHostServices::AlertThirdButton)
        stopAndEdit(action, false);
    else
        stopRunning();
    return false;
}

void QVShortcut::stopRunning()
{
    std::lock_guard lock(m_runMutex);
    // m_forceStop is left alone and the action under way is not ended: runActions stops at its
    // next test, and a pause between repeats of one action is cut short.
    m_goRunning = false;
    m_runChanged.notify_all();
}

void QVShortcut::forceStopRunning()
{
    // Gathered under the lock but stopped after it is released: the thread that waits for the
    // action takes m_runMutex right after its wait.
    std::vector<std::shared_ptr<QVActionRun>> runs;
    bool wasRunning = false;
    {
        std::lock_guard lock(m_runMutex);
        wasRunning = m_running;
        if (wasRunning) {
            m_goRunning = false;
            m_forceStop = true;
            if (m_currentRun)
                runs.push_back(m_currentRun);
            m_runChanged.notify_all();
        }
        // Actions that outlived their time limit are ended by an explicit stop too.
        for (const auto &weak : m_lingeringRuns) {
            if (auto run = weak.lock())
                runs.push_back(run);
        }
        m_lingeringRuns.clear();
    }
    if (!wasRunning && runs.empty())
        return;
    if (QVAppl::TraceAppEng())
        qCInfo(lcQVShortcut, "QVShortcut forceStopRunning '%s'", qPrintable(m_name));
    for (const auto &run : runs)
        run->stop();
    // Released on this thread, under no lock: the last reference may be here.
    runs.clear();
}

bool QVShortcut::hasLingeringRuns() const
{
    std::lock_guard lock(m_runMutex);
    for (const auto &weak : m_lingeringRuns) {
        // A run that has ended may still be in the list, so being alive is not enough to count.
        if (auto run = weak.lock(); run && run->isUnderWay())
            return true;
    }
    return false;
}

bool QVShortcut::pause(double seconds, bool endOnStopResult)
{
    std::unique_lock lock(m_runMutex);
    // True when the full time passed. A forced stop cuts both kinds of pause; a stop result cuts
    // just the one with endOnStopResult, so the pause between passes keeps its length.
    return !m_runChanged.wait_for(
        lock, toDuration(seconds), [&] { return m_forceStop || (endOnStopResult && !m_goRunning); });
}

bool QVShortcut::waitUntilIdle(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_runMutex);
    // Looks at m_running alone: it gives true at once when no run is claimed, even if an action
    // past its time limit still goes on, which hasLingeringRuns tells.
    return m_runChanged.wait_for(lock, timeout, [this] { return !m_running; });
}
