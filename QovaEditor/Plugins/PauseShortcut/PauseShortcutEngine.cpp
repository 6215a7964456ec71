// The engine half of the pause family: pauses for a time, or waits for a condition on the
// desktop's applications or on its front window, ending early when the run is stopped.
#include "PauseShortcutData.h"

#include <PluginExport.h>
#include <QVAction.h>
#include <QVActionRunner.h>
#include <QVFamilyAction.h>
#include <QVRunWait.h>

#include <QLoggingCategory>
#include <QMap>
#include <algorithm>
#include <cmath>
#include <functional>

Q_LOGGING_CATEGORY(lcPause, "qova.plugins.pause")

namespace {

// The process table or the desktop is read again this often while a wait goes on.
constexpr std::chrono::milliseconds kApplicationCheck(250);
// Time the runner allows beyond the pause itself before it counts the action as failed.
constexpr double kPauseMargin = 1.0;

class PauseShortcut : public QVFamilyAction<PauseShortcutData>
{
public:
    PauseShortcut()
        : QVFamilyAction("PauseShortcut", lcPause())
    {
    }

    // A pause sets its own waiting time, so that the runner's default limit never cuts it
    // short; the waits take the limit the shortcut gives them.
    double runDelay() const override
    {
        return m_data.action == PauseShortcutData::kModelPause ? m_data.seconds + kPauseMargin : 0.0;
    }

protected:
    void mendData(QStringList *problems) override
    {
        if (m_data.action == PauseShortcutData::kModelPause
            && !(m_data.seconds >= 0 && std::isfinite(m_data.seconds))) {
            problems->append(QStringLiteral("\"Seconds\" is %1; the pause lasts 0 seconds").arg(m_data.seconds));
            m_data.seconds = 0;
        }
    }

    std::optional<QString> runActionFromObject(QVActionRunner &runner) override
    {
        switch (m_data.action) {
        case PauseShortcutData::kModelPause:
            // Ending early because the run stopped is no failure: the pause had no more to do.
            QVRunWait::waitSeconds(runner, m_data.seconds);
            return std::nullopt;
        case PauseShortcutData::kModelAppLaunched:
        case PauseShortcutData::kModelAppQuit:
            return waitForApplication(runner, m_data.action == PauseShortcutData::kModelAppLaunched);
        default:
            if (PauseShortcutData::categoryOfAction(m_data.action) == 0)
                return text("PauseModelUnknown", "This pause action is of an unknown kind (%1).").arg(m_data.action);
            return waitForDesktop(runner);
        }
    }

private:
    std::optional<QString> waitForApplication(QVActionRunner &runner, bool untilRunning)
    {
        if (m_data.application.isEmpty())
            return text("PauseNoApplication", "No application was chosen.");
        const auto services = host();
        const QString name = m_data.application;
        // No deadline of its own: the runner's limit for the action ends the wait.
        const QVRunWaitEnd end = QVRunWait::waitUntil(
            runner, QVRunWait::deadlineIn(HUGE_VAL),
            [&] { return services->isProcessLaunchedWithPathName(name) == untilRunning; }, kApplicationCheck);
        if (end == QVRunWaitEnd::Done)
            return std::nullopt;
        return (untilRunning ? text("PauseAppNotLaunched", "%1 was not started while the shortcut waited.")
                             : text("PauseAppNotQuit", "%1 did not quit while the shortcut waited."))
            .arg(name);
    }

    // One look at the desktop: whether the wait is over, or nothing when the desktop cannot be read.
    using Check = std::function<std::optional<bool>()>;

    std::optional<QString> waitForDesktop(QVActionRunner &runner)
    {
        if (PauseShortcutData::modelNamesApplication(m_data.action) && m_data.application.isEmpty())
            return text("PauseNoApplication", "No application was chosen.");
        const auto services = host();
        const std::optional<Check> check = checkFor(*services);
        bool unreadable = !check;
        QVRunWaitEnd end = QVRunWaitEnd::Done;
        if (check) {
            // No deadline of its own: the runner's limit for the action ends the wait.
            end = QVRunWait::waitUntil(
                runner, QVRunWait::deadlineIn(HUGE_VAL),
                [&] {
                    const std::optional<bool> over = (*check)();
                    unreadable = !over;
                    return !over || *over;
                },
                kApplicationCheck);
        }
        if (unreadable) {
            qCWarning(lcPause, "PauseShortcut runActionFromObject: action %u: the desktop cannot be read", IDValue());
            return text("PauseDesktopUnreadable", "The desktop cannot be read, so the shortcut cannot wait: %1.")
                .arg(actionClass()->titleOfModelID(m_data.action));
        }
        if (end == QVRunWaitEnd::Done)
            return std::nullopt;
        switch (m_data.action) {
        case PauseShortcutData::kModelAppInFront:
            return text("PauseAppNotInFront", "%1 did not come to the front while the shortcut waited.")
                .arg(m_data.application);
        case PauseShortcutData::kModelAppNotInFront:
            return text("PauseAppStillInFront", "%1 did not leave the front while the shortcut waited.")
                .arg(m_data.application);
        default:
            return text("PauseConditionNotMet", "The shortcut stopped waiting before this happened: %1.")
                .arg(actionClass()->titleOfModelID(m_data.action));
        }
    }

    // The check of the model, with what it compares against read now, when the wait starts;
    // nothing when that first reading fails.
    std::optional<Check> checkFor(QVHostServices &services) const
    {
        const QString application = m_data.application;
        switch (m_data.action) {
        case PauseShortcutData::kModelFrontAppChanged: {
            const std::optional<QString> first = services.frontApplicationName();
            if (!first)
                return std::nullopt;
            // Another application has to come to the front: the first one leaving it with
            // nothing in its place is not yet a change.
            return Check([&services, first = *first]() -> std::optional<bool> {
                const std::optional<QString> front = services.frontApplicationName();
                if (!front)
                    return std::nullopt;
                return !front->isEmpty() && *front != first;
            });
        }
        case PauseShortcutData::kModelAnyAppLaunched:
        case PauseShortcutData::kModelAnyAppQuit: {
            const std::optional<QStringList> first = services.runningApplicationNames();
            if (!first)
                return std::nullopt;
            // Compared with the previous look rather than the first, so that an application that
            // quits and starts again during the wait counts as started.
            const bool launched = m_data.action == PauseShortcutData::kModelAnyAppLaunched;
            auto previous = std::make_shared<QMap<QString, int>>(countNames(*first));
            return Check([&services, previous, launched]() -> std::optional<bool> {
                const std::optional<QStringList> names = services.runningApplicationNames();
                if (!names)
                    return std::nullopt;
                const QMap<QString, int> now = countNames(*names);
                const QMap<QString, int> &before = launched ? *previous : now;
                const QMap<QString, int> &after = launched ? now : *previous;
                bool changed = false;
                for (auto it = after.cbegin(); it != after.cend() && !changed; ++it)
                    changed = it.value() > before.value(it.key());
                *previous = now;
                return changed;
            });
        }
        case PauseShortcutData::kModelAppInFront:
        case PauseShortcutData::kModelAppNotInFront: {
            const bool inFront = m_data.action == PauseShortcutData::kModelAppInFront;
            return Check([&services, application, inFront]() -> std::optional<bool> {
                const std::optional<QString> front = services.frontApplicationName();
                if (!front)
                    return std::nullopt;
                return (*front == application) == inFront;
            });
        }
        case PauseShortcutData::kModelWindowOpen: {
            // The application in front when the wait starts is the one watched, so that the
            // inverted wait ends when it has closed its last window, whichever comes to the
            // front then. With none in front, the first that comes there is taken.
            const std::optional<QString> first = services.frontApplicationName();
            if (!first)
                return std::nullopt;
            auto watched = std::make_shared<QString>(*first);
            const bool invert = m_data.invertCondition;
            return Check([&services, watched, invert]() -> std::optional<bool> {
                if (watched->isEmpty()) {
                    const std::optional<QString> front = services.frontApplicationName();
                    if (!front)
                        return std::nullopt;
                    *watched = *front;
                }
                bool shows = false;
                if (!watched->isEmpty()) {
                    const auto windows = services.openWindows();
                    if (!windows)
                        return std::nullopt;
                    shows = std::any_of(windows->cbegin(), windows->cend(),
                        [&](const QVHostServices::WindowInfo &w) { return w.applicationName == *watched; });
                }
                return shows != invert;
            });
        }
        case PauseShortcutData::kModelTitleIs:
        case PauseShortcutData::kModelTitleContains:
        case PauseShortcutData::kModelTitleBegins:
        case PauseShortcutData::kModelTitleEnds: {
            const PauseShortcutData data = m_data;
            return Check([&services, data]() -> std::optional<bool> {
                const auto front = services.frontWindow();
                if (!front)
                    return std::nullopt;
                // With no window in front no title matches, and an inverted wait is over.
                const bool matches = front->id != 0 && titleMatches(data, front->title);
                return matches != data.invertCondition;
            });
        }
        case PauseShortcutData::kModelFrontWindowChanged: {
            // The editor keeps this model's inversion off: a wait until the front window does
            // not change would be over before it began. A stored switch is not read.
            const auto first = services.frontWindow();
            if (!first)
                return std::nullopt;
            return Check([&services, firstId = first->id]() -> std::optional<bool> {
                const auto front = services.frontWindow();
                if (!front)
                    return std::nullopt;
                return front->id != 0 && front->id != firstId;
            });
        }
        default:
            return std::nullopt;
        }
    }

    static QMap<QString, int> countNames(const QStringList &names)
    {
        QMap<QString, int> counts;
        for (const QString &name : names)
            ++counts[name];
        return counts;
    }

    static bool titleMatches(const PauseShortcutData &data, const QString &title)
    {
        const Qt::CaseSensitivity cs = data.ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive;
        switch (data.action) {
        case PauseShortcutData::kModelTitleIs:
            return title.compare(data.title, cs) == 0;
        case PauseShortcutData::kModelTitleContains:
            return title.contains(data.title, cs);
        case PauseShortcutData::kModelTitleBegins:
            return title.startsWith(data.title, cs);
        case PauseShortcutData::kModelTitleEnds:
            return title.endsWith(data.title, cs);
        default:
            return false;
        }
    }
};

} // namespace

std::shared_ptr<QVAction> PauseShortcutClass::createInstance() const
{
    return std::make_shared<PauseShortcut>();
}

QOVA_REGISTER_PLUGIN(PauseShortcut, registry, bundle)
{
    return registry.registerClass(std::make_shared<PauseShortcutClass>());
}
