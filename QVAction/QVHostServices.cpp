/*
 * Holds the one services object that the whole process shares, and supplies the fallback behaviour
 * of each service. Callers fetch the object with current() and call it; a host replaces it with
 * install(). The method bodies here run when nothing is installed, and also when an installed host
 * leaves a method unoverridden. Nearly all of them log through notInstalled() and return a neutral
 * value, so callers have to treat 0, empty, false and nullopt as ordinary answers.
 */
#include "QVHostServices.h"
#include "QVActionLog.h"

#include <mutex>

namespace {
// Guards s_installed only. It is released before a caller uses the object, so the services
// themselves run unlocked and may run in parallel.
std::mutex s_mutex;
std::shared_ptr<QVHostServices> s_installed;

// Built on first use, so it is ready even when current() is called during static initialisation,
// and kept apart from s_installed so that installing null can bring it back.
std::shared_ptr<QVHostServices> defaults()
{
    static auto services = std::make_shared<QVHostServices>();
    return services;
}
} // namespace

QVHostServices::~QVHostServices() = default;

std::shared_ptr<QVHostServices> QVHostServices::current()
{
    std::lock_guard lock(s_mutex);
    // The caller gets its own shared reference, so a services object replaced by install() in the
    // meantime lives on until that caller lets go of it.
    return s_installed ? s_installed : defaults();
}

void QVHostServices::install(std::shared_ptr<QVHostServices> services)
{
    std::lock_guard lock(s_mutex);
    // If this drops the last reference to the previous services, their destructor runs with the
    // lock held. It must not call current() or install(), because the mutex is not recursive.
    s_installed = std::move(services);
}

void QVHostServices::deactivateKeyCombo()
{
    notInstalled("deactivateKeyCombo");
}

void QVHostServices::activateKeyCombo()
{
    notInstalled("activateKeyCombo");
}

void QVHostServices::notInstalled(const char *operation) const
{
    qCWarning(lcQVAction, "QVHostServices %s: no host services installed", operation);
}

void QVHostServices::playClicSound()
{
    notInstalled("playClicSound");
}

QStringList QVHostServices::recentAppPathArray()
{
    notInstalled("recentAppPathArray");
    return {};
}

QStringList QVHostServices::launchedAppPathArray()
{
    notInstalled("launchedAppPathArray");
    return {};
}

bool QVHostServices::isProcessLaunchedWithPathName(const QString &)
{
    notInstalled("isProcessLaunchedWithPathName");
    return false;
}

void QVHostServices::openPreferencePanel(const QString &)
{
    notInstalled("openPreferencePanel");
}

int QVHostServices::runScript(const QString &)
{
    notInstalled("runScript");
    return kScriptingUnavailable;
}

QString QVHostServices::stringWithPath(const QString &)
{
    notInstalled("stringWithPath");
    return QString();
}

bool QVHostServices::isTextFileAtPath(const QString &)
{
    notInstalled("isTextFileAtPath");
    return false;
}

int QVHostServices::typeForPath(const QString &)
{
    notInstalled("typeForPath");
    return 0;
}

int QVHostServices::typeForTargetPath(const QString &)
{
    notInstalled("typeForTargetPath");
    return 0;
}

QString QVHostServices::targetPath(const QString &path)
{
    notInstalled("targetPath");
    // Giving the path back lets a caller carry on with the path it had, as if it were its own
    // target.
    return path;
}

QString QVHostServices::resolveAliasPath(const QString &path)
{
    notInstalled("resolveAliasPath");
    return path;
}

QByteArray QVHostServices::FSRefForPath(const QString &)
{
    notInstalled("FSRefForPath");
    return {};
}

QString QVHostServices::pathForFSRef(const QByteArray &)
{
    notInstalled("pathForFSRef");
    return QString();
}

QImage QVHostServices::iconImageForPathWithSize(const QString &, int)
{
    notInstalled("iconImageForPathWithSize");
    return {};
}

QByteArray QVHostServices::iconDataForPathWithSize(const QString &, int)
{
    notInstalled("iconDataForPathWithSize");
    return {};
}

std::optional<QString> QVHostServices::getDocumentOfTypesFromPath(const QStringList &, const QString &)
{
    notInstalled("getDocumentOfTypesFromPath");
    // The same answer as a cancelled panel, so a caller needs one branch for both.
    return std::nullopt;
}

std::optional<QString> QVHostServices::getFolderFromPath(const QString &)
{
    notInstalled("getFolderFromPath");
    return std::nullopt;
}

std::optional<QString> QVHostServices::getApplicationFromPath(const QString &)
{
    notInstalled("getApplicationFromPath");
    return std::nullopt;
}

QFileDialog *QVHostServices::openDocumentPanel()
{
    notInstalled("openDocumentPanel");
    return nullptr;
}

QString QVHostServices::modifierStringWithKeycode(quint32)
{
    notInstalled("modifierStringWithKeycode");
    return QString();
}

unsigned char QVHostServices::asciiForKeycode(quint32)
{
    notInstalled("asciiForKeycode");
    return 0;
}

int QVHostServices::runAlertPanel(
    const QString &title, const QString &message, const QString &, const QString &, const QString &)
{
    // Title and message go into the log because the user will not see them. The caller then
    // continues as if the first button had been pressed, so the first button's action is taken
    // without anyone confirming it.
    qCWarning(lcQVAction, "QVHostServices runAlertPanel: no host services installed; alert '%s' - '%s' not shown",
        qPrintable(title), qPrintable(message));
    return AlertFirstButton;
}

void QVHostServices::showNoticePanel(const QString &title, const QString &message, const QString &button)
{
    // The call is virtual: a host that overrides only runAlertPanel() gets its own alert here, and
    // this method then returns when that one does. The button pressed is dropped.
    runAlertPanel(title, message, button);
}

std::optional<int> QVHostServices::runAlertPanelForRun(QVActionRunner &, const QString &title, const QString &message,
    const QString &button1, const QString &button2, const QString &button3)
{
    // The runner is not used, so stopping the run does not close this alert, and the result always
    // holds a button, never nullopt.
    return runAlertPanel(title, message, button1, button2, button3);
}

QString QVHostServices::localizedHostString(const QString &, const QString &defaultValue)
{
    notInstalled("localizedHostString");
    return defaultValue;
}

void QVHostServices::showHelpWithSubject(const QString &)
{
    notInstalled("showHelpWithSubject");
}

bool QVHostServices::debugSwitch(const QString &)
{
    // Unlike the other defaults this one logs nothing; a switch simply reads as off.
    return false;
}

bool QVHostServices::canRunAsAdmin()
{
    notInstalled("canRunAsAdmin");
    return false;
}

bool QVHostServices::startRunAsAdmin()
{
    notInstalled("startRunAsAdmin");
    return false;
}

void QVHostServices::stopRunAsAdmin()
{
    notInstalled("stopRunAsAdmin");
}

int QVHostServices::systemVersion()
{
    notInstalled("systemVersion");
    return 0;
}

void QVHostServices::displayFloatingMenu(QMenu *)
{
    notInstalled("displayFloatingMenu");
}

std::optional<int> QVHostServices::displayFloatingMenuItems(const QList<FloatingMenuItem> &)
{
    notInstalled("displayFloatingMenuItems");
    // Reads as a menu closed without a choice. A tag of 0 is a valid choice, so callers must test
    // for a value and not for zero.
    return std::nullopt;
}

void QVHostServices::restoreModifierState()
{
    notInstalled("restoreModifierState");
}

void QVHostServices::resetModifierState()
{
    notInstalled("resetModifierState");
}

std::optional<QString> QVHostServices::frontApplicationName()
{
    notInstalled("frontApplicationName");
    // Differs from an empty name, which means the desktop was read and no application is in front.
    return std::nullopt;
}

std::optional<QStringList> QVHostServices::runningApplicationNames()
{
    notInstalled("runningApplicationNames");
    return std::nullopt;
}

std::optional<QVHostServices::WindowInfo> QVHostServices::frontWindow()
{
    notInstalled("frontWindow");
    // A WindowInfo with id 0 would say that no window is active; nullopt says that the desktop
    // could not be read.
    return std::nullopt;
}

std::optional<QList<QVHostServices::WindowInfo>> QVHostServices::openWindows()
{
    notInstalled("openWindows");
    // An empty list would claim that no windows are open, and a wait for a window to close could
    // end on it as a success.
    return std::nullopt;
}
