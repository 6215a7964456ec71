/*
 * Switches contexts on and off as applications launch, quit or come to the front, and counts the
 * rules that hold hot keys off. observe() subscribes to the notifications; an observer checks its
 * texts and hands over through onMainThread() to a handler, which reduces paths to names, looks up
 * the matching contexts and calls setContextActivated() on them. Contexts reach back through
 * applyRule(), which touches the hot keys only when a hold count leaves or returns to zero.
 * installInEngine() connects stores, shortcuts and hooks to whichever manager is shared at the
 * time of a call.
 */
#include "QVContextsManager.h"

#include "QVAppl.h"
#include "QVEngineHooks.h"
#include "QVEngineStores.h"
#include "QVLaunchable.h"
#include "QVLaunchersManager.h"
#include "QVShortcut.h"
#include "QVWorkspaceEvents.h"

#include <NotificationCenter.h>
#include <Processes.h>
#include <VariantTypes.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <cmath>
#include <mutex>

namespace {

const QString kFrontAppChanged = QStringLiteral("FrontAppChangedNotification");
// The names must equal what the senders post, so the spelling "Notifcation" can change only
// together with theirs.
const QString kAfterLaunchApp = QStringLiteral("AfterLaunchAppNotifcation");
const QString kAfterTerminateApp = QStringLiteral("AfterTerminateAppNotifcation");
const QString kEndInit = QStringLiteral("EndInitNotification");

// Guards the shared slot only, not the manager in it. It is not recursive, so nothing that runs
// while it is held may call sharedManager().
std::mutex s_sharedMutex;

// Callers hold s_sharedMutex while they use the returned reference.
std::shared_ptr<QVContextsManager> &sharedSlot()
{
    static std::shared_ptr<QVContextsManager> manager;
    return manager;
}

// A text of a notification's userInfo: missing reads as empty; another type is no text.
std::optional<QString> infoText(const QVariantMap &info, const QString &key, const QString &notification)
{
    const QVariant value = info.value(key);
    if (!value.isValid())
        return QString();
    // The exact type is tested because toString() would quietly turn a number such as 5 into the
    // text "5".
    if (value.typeId() != QMetaType::QString) {
        qCWarning(lcQVContexts, "QVContextsManager: \"%s\" of %s is a %s, not a text; notification dropped",
            qPrintable(key), qPrintable(notification), value.typeName());
        return std::nullopt;
    }
    return value.toString();
}

bool isMainThread()
{
    // Without an application object there is no main thread to compare with, so any calling thread
    // counts as main and handlers run at once.
    const QCoreApplication *app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

// Sits in front of the store that was installed before: an override updates the shared manager
// first and then calls the base class with the same data.
class ContextsStores : public QVEngineStores
{
public:
    using QVEngineStores::QVEngineStores;

    void resetContexts() override
    {
        QVContextsManager::sharedManager().resetContexts();
        QVEngineStores::resetContexts();
    }
    void setContexts(const QVariantList &array) override
    {
        QVContextsManager::sharedManager().setContexts(array);
        QVEngineStores::setContexts(array);
    }
};

// Lets shortcuts link to contexts without knowing the manager. The manager is looked up at each
// call, so one replaced through installShared() is picked up.
class ContextsOfShortcuts : public QVShortcutContexts
{
public:
    void linkShortcut(QVShortcut &shortcut, const QList<quint32> &contextIDs) override
    {
        QVContextsManager::sharedManager().linkObject(shortcut, contextIDs);
    }
    void unlinkShortcut(QVShortcut &shortcut, const QList<quint32> &contextIDs) override
    {
        QVContextsManager::sharedManager().unlinkObject(shortcut, contextIDs);
    }
};

class ContextsHooks : public QVContextsHooks
{
public:
    void activateUniversalContext() override { QVContextsManager::sharedManager().activateUniversalContext(); }
};

} // namespace

QVContextsManager::QVContextsManager()
    : QVContextsManager(Services {})
{
}

QVContextsManager::QVContextsManager(Services services)
    : m_services(std::move(services))
    , m_mainThread(std::make_unique<QObject>())
{
    // The object starts out on the constructing thread, and queued handlers run on the thread it
    // belongs to. Moving it makes them arrive on the application's thread even when the manager
    // was first created elsewhere.
    if (QCoreApplication *app = QCoreApplication::instance(); app && m_mainThread->thread() != app->thread())
        m_mainThread->moveToThread(app->thread());
    // Comes last because an observer may fire as soon as it is registered and needs m_mainThread
    // by then.
    observe();
}

// Removes the observers before any member goes, since their lambdas hold a plain this. The centre
// is chosen exactly as in observe(), and one passed in through Services must outlive the manager.
QVContextsManager::~QVContextsManager()
{
    qova::NotificationCenter &center
        = m_services.center ? *m_services.center : qova::NotificationCenter::defaultCenter();
    for (const qova::ObserverToken &token : m_observers)
        center.removeObserver(token);
}

// The manager is built with the lock held, so its constructor must not come back here. The lock
// does not cover the returned reference: installShared() can destroy the manager behind it, so
// fetch it again instead of keeping it.
QVContextsManager &QVContextsManager::sharedManager()
{
    std::lock_guard lock(s_sharedMutex);
    auto &slot = sharedSlot();
    if (!slot)
        slot = std::make_shared<QVContextsManager>();
    return *slot;
}

void QVContextsManager::installShared(std::shared_ptr<QVContextsManager> manager)
{
    std::shared_ptr<QVContextsManager> old;
    {
        std::lock_guard lock(s_sharedMutex);
        // Only the swap happens under the lock. An observer that is still running may need
        // sharedManager(), and destroying the old manager here would then wait for it forever.
        old = std::exchange(sharedSlot(), std::move(manager));
    }
    // Destroyed outside the lock: its destructor waits for its running observers.
}

void QVContextsManager::installInEngine()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    // Creates the manager now, so that it already observes the notifications before the first
    // store or hook call arrives.
    sharedManager();
    QVEngineStores::install(std::make_shared<ContextsStores>(QVEngineStores::currentShared()));
    QVShortcutContexts::install(std::make_shared<ContextsOfShortcuts>());
    QVEngineHooks::shared().contexts = std::make_shared<ContextsHooks>();
}

void QVContextsManager::observe()
{
    qova::NotificationCenter &center
        = m_services.center ? *m_services.center : qova::NotificationCenter::defaultCenter();
    m_observers.push_back(center.addObserver(kFrontAppChanged, [this](const QString &name, const QVariantMap &info) {
        const std::optional<QString> last = infoText(info, QStringLiteral("LastFrontApp"), name);
        const std::optional<QString> next = infoText(info, QStringLiteral("NewFrontApp"), name);
        // A missing name has become an empty text and still goes on; only a value of the wrong
        // type drops the whole event.
        if (!last || !next)
            return;
        // The names are captured by value because a queued handler can run after the notification
        // and its userInfo are gone.
        onMainThread("frontAppChangedNotification",
            [this, last = *last, next = *next] { frontAppChangedNotification(last, next); });
    }));
    m_observers.push_back(center.addObserver(kAfterLaunchApp, [this](const QString &name, const QVariantMap &info) {
        const std::optional<QString> path = infoText(info, QStringLiteral("AppPathName"), name);
        if (!path)
            return;
        onMainThread("launchAppNotification", [this, path = *path] { launchAppNotification(path); });
    }));
    m_observers.push_back(center.addObserver(kAfterTerminateApp, [this](const QString &name, const QVariantMap &info) {
        const std::optional<QString> path = infoText(info, QStringLiteral("AppPathName"), name);
        if (!path)
            return;
        onMainThread("terminateAppNotification", [this, path = *path] { terminateAppNotification(path); });
    }));
    m_observers.push_back(center.addObserver(kEndInit, [this](const QString &, const QVariantMap &) {
        onMainThread("endInitNotification", [this] { endInitNotification(); });
    }));
}

// On the main thread the handler has finished when this returns; from another thread it has only
// been queued, so the sender must not count on its effects yet. The text in what serves the log
// alone.
void QVContextsManager::onMainThread(const char *what, std::function<void()> handler)
{
    if (isMainThread()) {
        handler();
        return;
    }
    qCWarning(lcQVContexts, "QVContextsManager %s posted off the main thread; handled on the main thread", what);
    QMetaObject::invokeMethod(m_mainThread.get(), std::move(handler), Qt::QueuedConnection);
}

QVLaunchersManager &QVContextsManager::launchers() const
{
    return m_services.launchers ? *m_services.launchers : QVLaunchersManager::shared();
}

// Asks three sources in turn: the injected function, the desktop's events, then the process table.
// The first one that has an answer decides.
bool QVContextsManager::isAppRunning(const QString &name) const
{
    if (m_services.isAppRunning)
        return m_services.isAppRunning(name);
    // The desktop's count of running applications, as the launch and quit events see them;
    // without a desktop, any process of this user.
    if (const auto events = QVWorkspaceEvents::shared()) {
        // An engaged false is an answer too and is returned; only an empty optional falls through
        // to the process table.
        if (const std::optional<bool> running = events->isApplicationRunning(name))
            return *running;
    }
    return qova::Processes::shared().isProcessLaunchedWithPathName(name);
}

// "/Applications/Mail.app/" loses its final slash, then its folders, then the extension, and gives
// "Mail". A bare "Mail" comes back unchanged, because lastIndexOf() yields -1 and the cut starts
// at 0. A name that is just ".app" is kept, as removing the extension would leave nothing.
QString QVContextsManager::appNameFromPath(const QString &pathOrName)
{
    QString name = pathOrName;
    while (name.endsWith(QLatin1Char('/')))
        name.chop(1);
    name = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
    if (name.endsWith(QLatin1String(".app")) && name.size() > 4)
        name.chop(4);
    return name;
}

// ---- Store ----

void QVContextsManager::setContexts(const QVariantList &array)
{
    // Must come before the reading: it lifts the old contexts' holds and zeroes the counts, which
    // would otherwise mix with those of the new contexts.
    resetContexts();
    QVEngineStores::forEachDictionary(array, lcQVContexts(), "QVContextsManager setContexts", "contextsarray",
        [this](const QVariantMap &dictionary) { addContextObject(dictionary); });
    if (QVAppl::TraceMgrEng())
        qCInfo(lcQVContexts, "QVContextsManager setContexts: %d contexts", int(m_contexts.size()));
}

void QVContextsManager::addContextObject(const QVariantMap &dictionary)
{
    insertContextObject(dictionary, int(m_contexts.size()));
}

void QVContextsManager::insertContextObject(const QVariantMap &dictionary, int index)
{
    // An index equal to the size is valid and appends, which is how addContextObject() uses it.
    if (index < 0 || index > m_contexts.size()) {
        qCWarning(lcQVContexts, "error insertContextObject %d < %d for %s", index, int(m_contexts.size()),
            qPrintable(dictionary.value(QStringLiteral("contextname")).toString()));
        return;
    }
    if (auto context = QVContext::initWithDictionaryInLauncher(dictionary, this)) {
        m_contexts.insert(index, std::move(context));
        // The insertion moves every later context up by one position, so the index is told right
        // after the list has changed.
        m_index.inserted(m_contexts, index);
    }
}

std::shared_ptr<QVContext> QVContextsManager::contextWithID(quint32 id) const
{
    return m_index.find(m_contexts, id);
}

// Scans in store order and stops at the first match. The pointer is not owning: it stays good only
// while the context is kept alive, normally by m_contexts.
QVContext *QVContextsManager::firstContext(const std::function<bool(const QVContext &)> &matches) const
{
    for (const auto &context : m_contexts) {
        if (matches(*context))
            return context.get();
    }
    return nullptr;
}

QVContext *QVContextsManager::universalContext() const
{
    return firstContext([](const QVContext &context) { return context.isUniversal(); });
}

QVContext *QVContextsManager::contextWithActivatedApp(const QString &name) const
{
    return firstContext([&name](const QVContext &context) { return context.appActivatedIsEqual(name); });
}

QVContext *QVContextsManager::contextWithDeactivatedApp(const QString &name) const
{
    return firstContext([&name](const QVContext &context) { return context.appDeactivatedIsEqual(name); });
}

QVContext *QVContextsManager::contextWithRunningApp(const QString &name) const
{
    return firstContext([&name](const QVContext &context) { return context.appRunningIsEqual(name); });
}

QVContext *QVContextsManager::contextWithNotRunningApp(const QString &name) const
{
    return firstContext([&name](const QVContext &context) { return context.appNotRunningIsEqual(name); });
}

void QVContextsManager::resetContexts()
{
    // Contexts that go while active give back what they hold: their objects' activations and
    // their rules' hold on the hot keys.
    const auto contexts = m_contexts;
    // Has to run while the counts are still intact. applyRule() lifts a hold only when its count
    // is above 0, so clearing the counts first would leave the hot keys off. The loop walks a
    // copy, which keeps the contexts alive and the iteration valid whatever happens to m_contexts
    // meanwhile.
    for (const auto &context : contexts)
        context->setContextActivated(false);
    m_contexts.clear();
    m_index.clear();
    m_allOffHolds = 0;
    m_keyOffHolds.clear();
}

// ---- Linked objects ----

void QVContextsManager::linkObject(QVLaunchable &object, const QList<quint32> &contextIDs)
{
    for (quint32 id : contextIDs) {
        const auto context = contextWithID(id);
        if (!context) {
            if (QVAppl::TraceMgrEng())
                qCInfo(lcQVContexts, "QVContextsManager linkObject '%s': no context %u", qPrintable(object.nameValue()),
                    id);
            continue;
        }
        context->addLinkedObject(&object);
        // A context that is already on will not announce itself again, so the object gets its
        // activation here. With two active contexts among the IDs it is activated twice.
        if (context->isActivated())
            object.setObjectActivated(true);
    }
}

void QVContextsManager::unlinkObject(QVLaunchable &object, const QList<quint32> &contextIDs)
{
    for (quint32 id : contextIDs) {
        // IDs without a context are passed over, so unlinking still works after the store has been
        // emptied.
        if (const auto context = contextWithID(id))
            context->removeLinkedObject(&object);
    }
}

// ---- Events ----

void QVContextsManager::launchAppNotification(const QString &appPathName)
{
    const QString name = appNameFromPath(appPathName);
    if (QVAppl::TraceMgrEng())
        qCInfo(lcQVContexts, "QVContextsManager launchAppNotification %s", qPrintable(name));
    // Both contexts are looked up before either is switched, so the first switch cannot influence
    // the second match. Either may be null. The one that becomes true is switched on before the
    // other goes off.
    QVContext *running = contextWithRunningApp(name);
    QVContext *notRunning = contextWithNotRunningApp(name);
    if (running)
        running->setContextActivated(true);
    if (notRunning)
        notRunning->setContextActivated(false);
}

void QVContextsManager::terminateAppNotification(const QString &appPathName)
{
    const QString name = appNameFromPath(appPathName);
    if (QVAppl::TraceMgrEng())
        qCInfo(lcQVContexts, "QVContextsManager terminateAppNotification %s", qPrintable(name));
    // Mirror image of the launch: the context waiting for the application not to run comes on
    // first, then the one that needs it running goes off.
    QVContext *notRunning = contextWithNotRunningApp(name);
    QVContext *running = contextWithRunningApp(name);
    if (notRunning)
        notRunning->setContextActivated(true);
    if (running)
        running->setContextActivated(false);
}

void QVContextsManager::frontAppChangedNotification(const QString &lastFrontApp, const QString &newFrontApp)
{
    const QString last = appNameFromPath(lastFrontApp);
    const QString next = appNameFromPath(newFrontApp);
    if (QVAppl::TraceMgrEng())
        qCInfo(
            lcQVContexts, "QVContextsManager frontAppChangedNotification %s -> %s", qPrintable(last), qPrintable(next));
    // The same application reported again is no change: switching its contexts off and on
    // would run their every-activation launchers for nothing.
    if (last == next)
        return;
    // For a change from Mail to Notes: the context for Mail in front goes off, the one for Notes
    // in front comes on, the one for Mail not in front comes on, and the one for Notes not in
    // front goes off. All four are found before the first switch.
    QVContext *frontLast = contextWithActivatedApp(last);
    QVContext *frontNext = contextWithActivatedApp(next);
    QVContext *notFrontLast = contextWithDeactivatedApp(last);
    QVContext *notFrontNext = contextWithDeactivatedApp(next);
    if (frontLast)
        frontLast->setContextActivated(false);
    if (frontNext)
        frontNext->setContextActivated(true);
    if (notFrontLast)
        notFrontLast->setContextActivated(true);
    if (notFrontNext)
        notFrontNext->setContextActivated(false);
}

void QVContextsManager::endInitNotification()
{
    if (QVAppl::TraceMgrEng())
        qCInfo(lcQVContexts, "QVContextsManager endInitNotification");
    // A copy of the list, so that the loop and the contexts in it survive a change of m_contexts
    // during endInit().
    const auto contexts = m_contexts;
    for (const auto &context : contexts)
        context->endInit();
}

void QVContextsManager::activateUniversalContext()
{
    if (QVContext *context = universalContext())
        context->setContextActivated(true);
}

// ---- Rules ----

void QVContextsManager::applyRule(const QVariantMap &rule, bool applied, const QVContext &context)
{
    // A rule switched off in its dictionary returns before any count is touched, both when applied
    // and when lifted, so the two calls stay balanced.
    const QVariant active = rule.value(QStringLiteral("ruleactive"));
    if (!qova::isNumberVariant(active, true) || active.toDouble() == 0)
        return;
    const QVariant type = rule.value(QStringLiteral("ruletype"));
    if (!qova::isNumberVariant(type, true)) {
        qCWarning(lcQVContexts, "QVContext %s: a rule has no \"ruletype\" number; ignored",
            qPrintable(context.description()));
        return;
    }
    switch (type.toLongLong()) {
    case 0:
        if (QVAppl::TraceMgrEng())
            qCInfo(lcQVContexts, "QVContext %s: every hot key %s", qPrintable(context.description()),
                applied ? "off" : "back");
        if (applied) {
            // Only the first hold switches the keys off. With two contexts the count goes 0, 1, 2
            // on applying and 2, 1, 0 on lifting, and the keys come back at the last step alone.
            // Lifting without a hold does nothing, so the count never drops below 0.
            if (m_allOffHolds++ == 0)
                launchers().setAllHotkeysActivated(false, QVHotkeySwitch::Rule);
        } else if (m_allOffHolds > 0 && --m_allOffHolds == 0) {
            launchers().setAllHotkeysActivated(true, QVHotkeySwitch::Rule);
            // Switching all on lifts the single-combination holds too: put back those still due.
            for (auto it = m_keyOffHolds.cbegin(); it != m_keyOffHolds.cend(); ++it)
                launchers().setHotkeyActivated(it.key(), false);
        }
        break;
    case 1: {
        const QVariant params = rule.value(QStringLiteral("ruleparams"));
        const QVariant keycode = params.toMap().value(QStringLiteral("ruleexcludekeycode"));
        const double number = keycode.toDouble();
        if (params.typeId() != QMetaType::QVariantMap || !qova::isNumberVariant(keycode) || !std::isfinite(number)
            || number != std::floor(number) || number < INT_MIN || number > INT_MAX) {
            qCWarning(lcQVContexts, "QVContext %s: a key rule has no \"ruleexcludekeycode\" key code; ignored",
                qPrintable(context.description()));
            return;
        }
        const int key = int(keycode.toLongLong());
        if (QVAppl::TraceMgrEng())
            qCInfo(lcQVContexts, "QVContext %s: hot key 0x%x %s", qPrintable(context.description()), unsigned(key),
                applied ? "off" : "back");
        if (applied) {
            // The operator creates a missing entry with 0, so a key's first hold is seen as 0 and
            // switches it off; later holds only count.
            if (m_keyOffHolds[key]++ == 0)
                launchers().setHotkeyActivated(key, false);
        } else if (m_keyOffHolds.value(key) > 0 && --m_keyOffHolds[key] == 0) {
            // Entries at zero must not stay: lifting the last all-keys hold switches off every key
            // still listed here, without looking at its count.
            m_keyOffHolds.remove(key);
            // While all keys are held off, this one stays off as well. It comes back with the
            // others when that hold ends, since its entry is gone by then.
            if (m_allOffHolds == 0)
                launchers().setHotkeyActivated(key, true);
        }
        break;
    }
    default:
        break;
    }
}
