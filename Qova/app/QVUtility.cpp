/*
 * Answers the requests that actions and plug-ins make of the engine: alerts, file panels, icons,
 * floating menus, process and window queries, and privileged steps. Work that needs widgets goes
 * through onMainThread(), which runs it directly on the main thread or queues it and blocks the
 * calling worker until the result is stored. Those waits, and the worker route of the floating
 * menu, share m_waitMutex, m_waitCondition and m_stopped, so stopServingWorkers() releases them
 * together. A separate mutex guards the count of open alerts and the callback that hands the front
 * back. Process, script and X window queries run on the calling thread.
 */
#include "QVUtility.h"

#include "QVAlertService.h"
#include "QVApplLog.h"
#include "QVEngineHooks.h"
#include "QVFloatingMenu.h"
#include "QVRunServices.h"
#include "QVWorkspaceEvents.h"

#include <AdminRights.h>
#include <QVActionRunner.h>

#include <Bundle.h>
#include <DocumentText.h>
#include <FileIcons.h>
#include <FileKinds.h>
#include <KeyText.h>
#include <ProcessTable.h>
#include <Processes.h>
#include <SystemServices.h>
#include <UserDefaults.h>
#include <x11/X11InputPoster.h>
#include <x11/X11WindowTitles.h>

#include <QAction>
#include <QCursor>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>

QVUtility::QVUtility() = default;

std::shared_ptr<QVUtility> QVUtility::sharedUtility()
{
    // Not a QObject child of the application: plug-ins may hold the services past its end.
    static std::shared_ptr<QVUtility> utility(new QVUtility);
    return utility;
}

QString QVUtility::localized(const QString &key)
{
    return qova::Bundle::mainBundle()->localizedString(key, key);
}

int QVUtility::runAlertPanelWithTitle(const QString &title, const QString &message, const QString &button1,
    const QString &button2, const QString &button3, std::shared_ptr<QVAlertDismissal> dismissal)
{
    // The request is captured by value below, because a worker released by stopServingWorkers()
    // returns while the queued call may still be in the event queue.
    const QVAlertRequest request {title, message, button1, button2, button3, std::move(dismissal)};
    const bool onWorker
        = QCoreApplication::instance() && QThread::currentThread() != QCoreApplication::instance()->thread();
    const int answer = onMainThread(
        [this, request] {
            // The count must go up before the alert opens and down after it closes, since the
            // alert's event loop can open another one. With two nested alerts it runs 1, 2, 1, 0:
            // closing the inner one leaves 1 and keeps the engine in front, closing the outer one
            // reaches 0 and hands the front back.
            startShowFrontApp();
            const int result = QVAlertService::current()->runAlert(request);
            stopShowFrontApp();
            // The user was working in another application: it gets the front back once the
            // last open alert of the engine has closed.
            if (frontKeepingCount() == 0)
                activateLastProcess();
            return result;
        },
        int(AlertFirstButton));
    if (onWorker && m_stopped)
        qCInfo(
            lcQVUtility, "QVUtility runAlertPanel: the engine is quitting; alert \"%s\" not shown", qPrintable(title));
    return answer;
}

void QVUtility::showNoticePanel(const QString &title, const QString &message, const QString &button)
{
    // Unlike an alert, a notice has no answer, so a worker queues it and goes on without waiting.
    // Without an application object the text goes to the log instead; once workers are no longer
    // served, a worker's notice is dropped.
    const QVAlertRequest request {title, message, button, {}, {}, nullptr};
    auto show = [request] {
        QVAlertService::current()->showNotice(request);
    };
    auto *app = QCoreApplication::instance();
    if (!app)
        qCWarning(lcQVUtility, "QVUtility: %s: %s", qPrintable(title), qPrintable(message));
    else if (QThread::currentThread() == app->thread())
        show();
    else if (!m_stopped)
        QMetaObject::invokeMethod(this, show, Qt::QueuedConnection);
}

void QVUtility::startShowFrontApp()
{
    std::lock_guard lock(m_frontMutex);
    ++m_frontCount;
}

void QVUtility::stopShowFrontApp()
{
    std::lock_guard lock(m_frontMutex);
    // An unmatched stop must not take the count below zero. From -1, the next alert would go to 0
    // and back to -1, and the test for 0 that hands the front back would fail.
    if (m_frontCount > 0)
        --m_frontCount;
}

int QVUtility::frontKeepingCount() const
{
    std::lock_guard lock(m_frontMutex);
    return m_frontCount;
}

void QVUtility::activateLastProcess()
{
    // The callback is copied under the lock and called after it is released. m_frontMutex is not
    // recursive, so a callback that used the front count or installed another callback while the
    // lock was held would deadlock.
    std::function<void()> activate;
    {
        std::lock_guard lock(m_frontMutex);
        activate = m_activateLastProcess;
    }
    if (activate)
        activate();
}

void QVUtility::setActivateLastProcess(std::function<void()> activate)
{
    std::lock_guard lock(m_frontMutex);
    m_activateLastProcess = std::move(activate);
}

void QVUtility::displayFloatingMenuInMainThread(QMenu *menu)
{
    QVFloatingMenu::exec(menu);
}

int QVUtility::numberOfProcessLaunchedWithPathName(const QString &name)
{
    return qova::Processes::shared().numberOfProcessLaunchedWithPathName(name);
}

bool QVUtility::isProcessLaunchedWithPath(const QString &path)
{
    return qova::Processes::shared().isProcessLaunchedWithPath(path);
}

void QVUtility::stopServingWorkers()
{
    // The flag is set before the mutex is taken, and the mutex is held for the wake-up. A worker
    // is then either asleep and gets the notification, or has yet to test its condition and sees
    // the flag. Without the lock, the notification could fall between a worker's test and its
    // sleep and be lost.
    m_stopped = true;
    std::lock_guard lock(m_waitMutex);
    m_waitCondition.notify_all();
}

void QVUtility::playClicSound()
{
    qCInfo(lcQVUtility, "QVUtility playClicSound: the engine plays no click sound");
}

QStringList QVUtility::recentAppPathArray()
{
    qCInfo(lcQVUtility, "QVUtility recentAppPathArray: the engine keeps no recent applications");
    return {};
}

QStringList QVUtility::launchedAppPathArray()
{
    qCInfo(lcQVUtility, "QVUtility launchedAppPathArray: the engine keeps no launched applications");
    return {};
}

bool QVUtility::isProcessLaunchedWithPathName(const QString &name)
{
    return qova::Processes::shared().isProcessLaunchedWithPathName(name);
}

int QVUtility::runScript(const QString &source)
{
    // Zero means success. Any other result is logged and still handed to the caller, who decides
    // what a failed script means.
    const int result = qova::SystemServices::runScript(source);
    if (result != 0)
        qCWarning(lcQVUtility, "AppleScript error: %d", result);
    return result;
}

QImage QVUtility::iconImageForPathWithSize(const QString &path, int size)
{
    // A worker asking while the engine quits gets a null image, so callers must cope with an icon
    // that is missing.
    return onMainThread([path, size] { return qova::FileIcons::iconImageForPath(path, size); }, QImage());
}

QByteArray QVUtility::iconDataForPathWithSize(const QString &path, int size)
{
    return onMainThread([path, size] { return qova::FileIcons::iconDataForPath(path, size); }, QByteArray());
}

std::optional<QString> QVUtility::getDocumentOfTypesFromPath(const QStringList &types, const QString &path)
{
    // No value means either that the user cancelled or that the engine is quitting; the caller
    // cannot tell these apart.
    return onMainThread(
        [types, path]() -> std::optional<QString> {
            // Types are bare extensions without a dot: "txt" and "md" give the filter "*.txt
            // *.md". An empty list gives an empty filter, which shows every file.
            QStringList patterns;
            for (const QString &type : types)
                patterns.append(QStringLiteral("*.") + type);
            const QString filter = patterns.isEmpty() ? QString() : patterns.join(QLatin1Char(' '));
            const QString chosen = QFileDialog::getOpenFileName(nullptr, QString(), path, filter);
            if (chosen.isEmpty())
                return std::nullopt;
            return chosen;
        },
        std::optional<QString>());
}

std::optional<QString> QVUtility::getFolderFromPath(const QString &path)
{
    return onMainThread(
        [path]() -> std::optional<QString> {
            const QString chosen = QFileDialog::getExistingDirectory(nullptr, QString(), path);
            if (chosen.isEmpty())
                return std::nullopt;
            return chosen;
        },
        std::optional<QString>());
}

std::optional<QString> QVUtility::getApplicationFromPath(const QString &path)
{
    return onMainThread(
        [path]() -> std::optional<QString> {
            QFileDialog panel;
            panel.setWindowTitle(localized(QStringLiteral("ChoisirApplication")));
            panel.setLabelText(QFileDialog::Accept, localized(QStringLiteral("Choisir")));
            panel.setFileMode(QFileDialog::ExistingFile);
            panel.setNameFilters({QStringLiteral("Applications (*.desktop)"), QStringLiteral("All files (*)")});
            // Without a path the panel opens in the system's folder of desktop entries. Otherwise
            // it opens in the path's folder with that file selected: "/opt/apps/tool.desktop"
            // gives the folder "/opt/apps" and the selection "tool.desktop".
            if (path.isEmpty()) {
                panel.setDirectory(QStringLiteral("/usr/share/applications"));
            } else {
                const QFileInfo info(path);
                panel.setDirectory(info.absolutePath());
                panel.selectFile(info.fileName());
            }
            if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty())
                return std::nullopt;
            return panel.selectedFiles().first();
        },
        std::optional<QString>());
}

QFileDialog *QVUtility::openDocumentPanel()
{
    // The dialog is created on the main thread because widgets must live there. It has no parent
    // and nothing here deletes it, so it belongs to the caller, who must also use it on the main
    // thread. No fallback is given, so a worker gets a null pointer once the engine is quitting.
    return onMainThread([]() -> QFileDialog * {
        auto *panel = new QFileDialog;
        panel->setFileMode(QFileDialog::ExistingFile);
        return panel;
    });
}

int QVUtility::runAlertPanel(const QString &title, const QString &message, const QString &button1,
    const QString &button2, const QString &button3)
{
    return runAlertPanelWithTitle(title, message, button1, button2, button3);
}

std::optional<int> QVUtility::runAlertPanelForRun(QVActionRunner &runner, const QString &title, const QString &message,
    const QString &button1, const QString &button2, const QString &button3)
{
    // Shared ownership lets the stop handler, the alert request and this method each hold the
    // dismissal, whichever of them lets go last.
    auto dismissal = std::make_shared<QVAlertDismissal>();
    // The handler runs on the stopping thread under the runner's lock: it only posts the close.
    const quint64 token = runner.addStopHandler([dismissal] { dismissal->dismiss(); });
    // This test must follow the registration of the handler. A stop that came earlier is caught
    // here and a later one by the handler; testing first would leave a gap in which a stop goes
    // unnoticed and the alert stays open.
    if (!runner.canGoRunning())
        dismissal->dismiss();
    const int answer = runAlertPanelWithTitle(title, message, button1, button2, button3, dismissal);
    if (token)
        runner.removeStopHandler(token);
    // A dismissed alert answers 1, the same as the first button, so the dismissal itself is asked
    // whether the run was stopped. A stop wins even over a button the user did press.
    if (dismissal->isDismissed()) {
        qCInfo(lcQVUtility, "QVUtility runAlertPanel: alert \"%s\" closed, its run was stopped", qPrintable(title));
        return std::nullopt;
    }
    return answer;
}

QString QVUtility::localizedHostString(const QString &key, const QString &defaultValue)
{
    // Unlike localized(), a key missing from the table gives the caller's default here, not the
    // key.
    return qova::Bundle::mainBundle()->localizedString(key, defaultValue);
}

void QVUtility::showHelpWithSubject(const QString &subject)
{
    qCInfo(lcQVUtility, "QVUtility showHelpWithSubject %s: the engine has no help; the editor shows it",
        qPrintable(subject));
}

namespace {

// The engine's process never gains privileges: a privileged step is a call to the system
// service that owns the operation, authorised by polkit; the bracket keeps such steps apart.
qova::AdminRights &adminRights()
{
    // One object serves the can, start and stop calls, so that a start and its stop act on the
    // same state.
    static qova::AdminRights rights;
    return rights;
}

// Length of one wait in startRunAsAdmin(); waiting in slices lets the loop look at the clock and
// report a long wait.
constexpr auto kAuxThreadLook = std::chrono::milliseconds(100);

} // namespace

bool QVUtility::canRunAsAdmin()
{
    return adminRights().canRunAsAdmin();
}

bool QVUtility::startRunAsAdmin()
{
    auto &rights = adminRights();
    // A privileged step waits for the report writers and the actions that count themselves, all
    // but one (the caller may be one of them).
    if (rights.canRunAsAdmin()) {
        // The wait is skipped when there is no administrator route, as no privileged step can
        // follow. Otherwise the loop ends only when at most one auxiliary thread is left. The log
        // line appears once, after more than 1000 ms, which is about ten looks of 100 ms.
        QElapsedTimer waited;
        waited.start();
        bool told = false;
        while (!QVRunServices::shared().waitForAuxThreadsAtMost(1, kAuxThreadLook)) {
            if (!told && waited.elapsed() > 1000) {
                told = true;
                qCInfo(lcQVUtility, "QVUtility startRunAsAdmin: waiting for %d auxiliary threads",
                    QVRunServices::shared().auxThreadNumber());
            }
        }
    }
    const bool started = rights.startRunAsAdmin();
    if (!started)
        qCInfo(lcQVUtility, "QVUtility startRunAsAdmin: no administrator route (polkit) on this system");
    return started;
}

void QVUtility::stopRunAsAdmin()
{
    adminRights().stopRunAsAdmin();
}

void QVUtility::displayFloatingMenu(QMenu *menu)
{
    // The value returned has no meaning: onMainThread() stores a result of the function's type,
    // which cannot be void.
    onMainThread([this, menu] {
        displayFloatingMenuInMainThread(menu);
        return true;
    });
}

std::optional<int> QVUtility::displayFloatingMenuItems(const QList<FloatingMenuItem> &items)
{
    // The answer is the integer stored in the chosen action's data. No value stands for an empty
    // list, a menu closed without a choice, or a quitting engine.
    auto *app = QCoreApplication::instance();
    if (!app || items.isEmpty())
        return std::nullopt;
    if (QThread::currentThread() == app->thread()) {
        std::unique_ptr<QMenu> menu(QVFloatingMenu::buildMenu(items));
        QAction *chosen = nullptr;
        QObject::connect(menu.get(), &QMenu::triggered, menu.get(), [&chosen](QAction *action) { chosen = action; });
        QVFloatingMenu::exec(menu.get());
        // The action is read while the menu still exists; the unique_ptr destroys the menu only
        // after the result has been built.
        return chosen ? std::optional<int>(chosen->data().toInt()) : std::nullopt;
    }
    if (m_stopped)
        return std::nullopt;

    // The worker waits while the main thread shows the menu without a nested event loop: the
    // answer is handed over once the menu has closed and its choice (if any) was delivered.
    struct State
    {
        bool done = false;
        std::optional<int> chosen;
    };
    // The state is shared because a worker released by stopServingWorkers() returns while the
    // menu's handlers on the main thread may still write to it.
    auto state = std::make_shared<State>();
    QMetaObject::invokeMethod(
        this,
        [this, state, items] {
            if (m_stopped)
                return;
            QMenu *menu = QVFloatingMenu::buildMenu(items);
            QObject::connect(menu, &QMenu::triggered, menu, [state, this](QAction *action) {
                // The worker reads the choice under this same mutex, so the write needs it too.
                std::lock_guard lock(m_waitMutex);
                state->chosen = action->data().toInt();
            });
            // Hiding comes before the chosen item's signal; the answer waits one turn of the loop.
            QObject::connect(menu, &QMenu::aboutToHide, this, [this, state, menu] {
                QMetaObject::invokeMethod(
                    this,
                    [this, state, menu] {
                        menu->deleteLater();
                        std::lock_guard lock(m_waitMutex);
                        state->done = true;
                        m_waitCondition.notify_all();
                    },
                    Qt::QueuedConnection);
            });
            QVFloatingMenu::popUp(menu);
            // A menu that did not come up will not announce that it hides, and the worker would
            // stay blocked until the engine quits. It is answered here, with no choice.
            if (!menu->isVisible()) {
                menu->deleteLater();
                std::lock_guard lock(m_waitMutex);
                state->done = true;
                m_waitCondition.notify_all();
            }
        },
        Qt::QueuedConnection);
    std::unique_lock lock(m_waitMutex);
    m_waitCondition.wait(lock, [&] { return state->done || m_stopped; });
    // The mutex is still held here, so done and chosen are read together. When the wait ended only
    // because the engine is stopping, done is false and the worker gets no value.
    return state->done ? state->chosen : std::nullopt;
}

namespace {

qova::X11InputPoster &modifierKeys()
{
    static qova::X11InputPoster poster;
    return poster;
}

} // namespace

// Posted mouse steps run with no modifier held: the keys of the hot key that started the
// shortcut would otherwise turn a click into a control-click. They are pressed again after.
void QVUtility::restoreModifierState()
{
    // Despite its name, this call lets the modifiers go; resetModifierState() is the one that
    // presses them again. They are used as a pair in this order, through the same poster.
    modifierKeys().releaseModifiers();
}

void QVUtility::resetModifierState()
{
    // The USB keyboard's modifier record is not touched: it follows that keyboard's own reports,
    // on the main thread.
    modifierKeys().restoreModifiers();
}

std::optional<QString> QVUtility::frontApplicationName()
{
    return onMainThread(
        []() -> std::optional<QString> {
            // Having no workspace events object gives no value, the same answer a worker gets
            // while the engine quits.
            const auto events = QVWorkspaceEvents::shared();
            return events ? events->frontApplicationName() : std::nullopt;
        },
        std::optional<QString>());
}

std::optional<QStringList> QVUtility::runningApplicationNames()
{
    return onMainThread(
        []() -> std::optional<QStringList> {
            const auto events = QVWorkspaceEvents::shared();
            return events ? events->runningApplicationNames() : std::nullopt;
        },
        std::optional<QStringList>());
}

namespace {

qova::X11WindowTitles &windowTitles()
{
    static qova::X11WindowTitles titles;
    return titles;
}

QVHostServices::WindowInfo windowInfo(const qova::TitledWindow &window)
{
    QString application;
    // Without a process id the application name stays empty, and the window is still reported with
    // its title.
    if (window.pid > 0)
        application = QVWorkspaceEvents::appFileName(qova::ProcessTable::system().process(window.pid).executablePath);
    return {window.window, window.title, application};
}

} // namespace

std::optional<QVHostServices::WindowInfo> QVUtility::frontWindow()
{
    QString error;
    const auto active = windowTitles().activeWindow(&error);
    if (!active) {
        qCInfo(lcQVUtility, "QVUtility frontWindow: %s", qPrintable(error));
        return std::nullopt;
    }
    return windowInfo(*active);
}

std::optional<QList<QVHostServices::WindowInfo>> QVUtility::openWindows()
{
    QString error;
    const auto clients = windowTitles().clientWindows(&error);
    if (!clients) {
        qCInfo(lcQVUtility, "QVUtility openWindows: %s", qPrintable(error));
        return std::nullopt;
    }
    // An empty list means that the display was read and has no client windows; a failed read has
    // already returned no value above.
    QList<WindowInfo> windows;
    for (const qova::TitledWindow &client : *clients)
        windows.append(windowInfo(client));
    return windows;
}
