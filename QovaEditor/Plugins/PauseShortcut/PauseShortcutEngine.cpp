// The engine half of the pause family: pauses for a time, or waits until an application runs or
// has quit, ending early when the run is stopped.
#include "PauseShortcutData.h"

#include <PluginExport.h>
#include <QVAction.h>
#include <QVActionRunner.h>
#include <QVRunWait.h>

#include <QLoggingCategory>
#include <cmath>

Q_LOGGING_CATEGORY(lcPause, "qova.plugins.pause")

namespace {

// The process table is read again this often while an application wait goes on.
constexpr std::chrono::milliseconds kApplicationCheck(250);
// Time the runner allows beyond the pause itself before it counts the action as failed.
constexpr double kPauseMargin = 1.0;

class PauseShortcut : public QVAction
{
public:
    void initWithDictionaryInLauncher(const QVariantMap &dictionary) override
    {
        QVAction::initWithDictionaryInLauncher(dictionary);
        m_actionData = dictionary.value(QStringLiteral("actiondata")).toMap();
        QStringList problems;
        m_data = PauseShortcutData::fromActionData(m_actionData, &problems);
        if (m_data.action == PauseShortcutData::kModelPause
            && !(m_data.seconds >= 0 && std::isfinite(m_data.seconds))) {
            problems.append(QStringLiteral("\"Seconds\" is %1; the pause lasts 0 seconds").arg(m_data.seconds));
            m_data.seconds = 0;
        }
        for (const QString &problem : problems)
            qCWarning(
                lcPause, "PauseShortcut initWithDictionaryInLauncher: action %u: %s", IDValue(), qPrintable(problem));
    }
    std::optional<QVariantMap> dataValue() const override { return m_actionData; }
    int modelID() const override { return m_data.action; }

    // A pause sets its own waiting time, so that the runner's default limit never cuts it
    // short; the waits take the limit the shortcut gives them.
    double runDelay() const override
    {
        return m_data.action == PauseShortcutData::kModelPause ? m_data.seconds + kPauseMargin : 0.0;
    }

protected:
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
            return text("PauseConditionUnavailable", "The engine cannot watch this condition yet: %1.")
                .arg(actionClass()->titleOfModelID(m_data.action));
        }
    }

private:
    QString text(const char *key, const char *english) const
    {
        return actionClass()->localizedString(QString::fromLatin1(key), QString::fromUtf8(english));
    }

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

    QVariantMap m_actionData;
    PauseShortcutData m_data;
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
